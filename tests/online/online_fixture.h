// A local HTTP server mapped under test host names, and a log that keeps its lines.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/inet/localserver.h"
#include "platform/inet/wininet.h"
#include "zuv32/libs/Util/QorLog.h"

class MemoryLog : public CQorLogSink {
 public:
  void Write(const char* sText) override {
    std::lock_guard<std::mutex> lk(m_Mutex);
    m_Lines.push_back(sText);
  }
  bool Contains(const std::string& s) {
    std::lock_guard<std::mutex> lk(m_Mutex);
    for (auto& l : m_Lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
  std::string All() {
    std::lock_guard<std::mutex> lk(m_Mutex);
    std::string out;
    for (auto& l : m_Lines) out += l;
    return out;
  }

 private:
  std::mutex m_Mutex;
  std::vector<std::string> m_Lines;
};

class OnlineServerTest : public ::testing::Test {
 protected:
  using Handler = std::function<qwin::LocalHttpReply(const qwin::LocalHttpRequest&)>;

  // Answers with the handler; every name under sHost (and sHost itself,
  // including the rotating "try%i.srv%i." names) reaches it.
  void Serve(const std::string& sHost, Handler h) {
    m_Server = std::make_unique<qwin::LocalHttpServer>(std::move(h));
    ASSERT_TRUE(m_Server->Start());
    MapAll(sHost, m_Server->Port());
  }
  void MapAll(const std::string& sHost, int nPort) {
    qwin::InetSetConnectTo(sHost, "127.0.0.1", nPort);
    for (int t = 1; t <= 3; ++t)
      for (int s = 1; s <= 12; ++s)
        qwin::InetSetConnectTo("try" + std::to_string(t) + ".srv" + std::to_string(s) + "." + sHost, "127.0.0.1",
                               nPort);
  }
  void TearDown() override {
    if (m_Server) m_Server->Stop();
    qwin::InetClearConnectTo();
  }
  // Polls until pred holds, at most nMs.
  static bool WaitUntil(const std::function<bool()>& pred, int nMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
  }

  std::unique_ptr<qwin::LocalHttpServer> m_Server;
  MemoryLog m_Log;
};
