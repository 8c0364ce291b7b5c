// Host names for the server post's attempts: one fixed name, or a rotating
// set "try%i.srv%i.<base>" (tries 1..3 on servers 1..12) that remembers the
// last good and the last failed name.
#pragma once

#include <string>

class CServerNameProvider {
 public:
  virtual ~CServerNameProvider() = default;
  virtual bool Init(const char* sName) = 0;
  virtual void Term() = 0;
  // Null when no name can be given. lastTried and triedBefore may be null.
  virtual const char* GetName(const char* sLastTried, const char* sTriedBefore) = 0;
  virtual void OnSuccess(const char* sName) = 0;
  virtual void OnFailure(const char* sName) = 0;
};

class CFixedServerName : public CServerNameProvider {
 public:
  bool Init(const char* sName) override;
  void Term() override;
  const char* GetName(const char*, const char*) override;
  void OnSuccess(const char*) override {}
  void OnFailure(const char*) override {}

 private:
  std::string m_sHost;
  bool m_bInitialized = false;
};

class CRotatingServerName : public CServerNameProvider {
 public:
  static constexpr int kServers = 12;
  static constexpr int kTries = 3;

  bool Init(const char* sName) override;
  void Term() override;
  const char* GetName(const char* sLastTried, const char* sTriedBefore) override;
  void OnSuccess(const char* sName) override;
  void OnFailure(const char* sName) override;

  // "try%i.srv%i.%s"; empty for numbers outside 1..3 and 1..12.
  std::string FormatName(int nTry, int nServer) const;
  // The first run of digits is the try, the second the server; 0 when missing.
  static void ParseName(const char* sName, int* pTry, int* pServer);
  void NextServer();
  int GetCurrentServer() const { return m_nServer; }
  void SetCurrentServer(int n) { m_nServer = n; }
  const std::string& GetGoodName() const { return m_sGood; }
  const std::string& GetFailedName() const { return m_sFailed; }

 private:
  const char* Make(int nTry, int nServer);
  // Lowest try of 1..3 not excluded; 0 when all are.
  int FreeTry(int nServer, int nExcludeA, int nExcludeB) const;

  std::string m_sBase;
  int m_nServer = 1;
  std::string m_sName;
  std::string m_sFailed;
  std::string m_sGood;
  int m_nGoodServer = 0, m_nGoodTry = 0;
  int m_nFailedServer = 0, m_nFailedTry = 0;
  bool m_bInitialized = false;
};

// One shared provider per host name and kind.
class CServerNameEntry {
 public:
  virtual ~CServerNameEntry() = default;
  virtual CServerNameProvider* GetProvider() = 0;
  virtual bool IsFixed() const = 0;
  std::string sHost;
};

class CFixedServerNameEntry : public CServerNameEntry {
 public:
  CServerNameProvider* GetProvider() override { return &m_Provider; }
  bool IsFixed() const override { return true; }

 private:
  CFixedServerName m_Provider;
};

class CRotatingServerNameEntry : public CServerNameEntry {
 public:
  CServerNameProvider* GetProvider() override { return &m_Provider; }
  bool IsFixed() const override { return false; }

 private:
  CRotatingServerName m_Provider;
};
