// Guards that install a host or set a global for their life and put back
// what they found:
// HostGuard<CUserListHost> g(GetUserListHost, SetUserListHost, &mine);
// ValueGuard<int> m(GetGameMode, SetGameMode, 1);
// RestoreGuard r([kept] { SetX(kept); }) for a global kept by copy.
#pragma once

#include <functional>
#include <utility>

template <class Host>
class HostGuard {
 public:
  HostGuard(Host& (*pfnGet)(), void (*pfnSet)(Host*), Host* pHost) : m_pfnSet(pfnSet), m_pBefore(&pfnGet()) {
    pfnSet(pHost);
  }
  // For a getter that answers null when nothing is installed.
  HostGuard(Host* (*pfnGet)(), void (*pfnSet)(Host*), Host* pHost) : m_pfnSet(pfnSet), m_pBefore(pfnGet()) {
    pfnSet(pHost);
  }
  ~HostGuard() { m_pfnSet(m_pBefore); }
  HostGuard(const HostGuard&) = delete;
  HostGuard& operator=(const HostGuard&) = delete;

 private:
  void (*m_pfnSet)(Host*);
  Host* m_pBefore;
};

template <class T>
class ValueGuard {
 public:
  ValueGuard(T (*pfnGet)(), void (*pfnSet)(T), T value) : m_pfnSet(pfnSet), m_Before(pfnGet()) { pfnSet(value); }
  ~ValueGuard() { m_pfnSet(m_Before); }
  ValueGuard(const ValueGuard&) = delete;
  ValueGuard& operator=(const ValueGuard&) = delete;

 private:
  void (*m_pfnSet)(T);
  T m_Before;
};

// Runs its function when it goes: puts back a global the code keeps a copy
// of (a name, a palette), which a getter's pointer would not hold.
class RestoreGuard {
 public:
  explicit RestoreGuard(std::function<void()> fnRestore) : m_fnRestore(std::move(fnRestore)) {}
  ~RestoreGuard() {
    if (m_fnRestore) m_fnRestore();
  }
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;

 private:
  std::function<void()> m_fnRestore;
};
