/*
 * Writes script lines to the game and parses its replies into rows. Query blocks until the closing
 * "end" line, so each answer is read before the next command goes out. Once either stream fails,
 * the link stays dead and later sends do nothing.
 */
#include "Link.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace lp {

long long Row::Int(const std::string& key, long long def) const {
  auto it = fields.find(key);
  if (it == fields.end()) return def;
  char* end = nullptr;
  long long v = std::strtoll(it->second.c_str(), &end, 10);
  // Trailing characters reject the number: "12px" gives def, but an empty value gives 0.
  return end && *end == 0 ? v : def;
}

std::string Row::Str(const std::string& key) const {
  auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

Row ParseRow(const std::string& line) {
  Row r;
  std::istringstream in(line);
  std::string w;
  bool first = true;
  while (in >> w) {
    size_t eq = w.find('=');
    if (eq == std::string::npos) {
      if (first)
        r.word = w;
      else
        r.fields[w] = "";
    } else {
      // A leading "id=5" sets word to "id" and also stores field id as "5".
      if (first) r.word = w.substr(0, eq);
      r.fields[w.substr(0, eq)] = w.substr(eq + 1);
    }
    first = false;
  }
  return r;
}

void Link::Send(const std::string& line) {
  if (!alive_) return;
  std::cout << line << '\n' << std::flush;
  if (!std::cout) alive_ = false;
}

bool Link::Query(const std::string& what, std::vector<Row>& rows) {
  rows.clear();
  Send("query " + what);
  std::string line;
  while (alive_ && std::getline(std::cin, line)) {
    if (line.rfind("= ", 0) != 0) continue;
    std::string body = line.substr(2);
    if (body == "end") return true;
    rows.push_back(ParseRow(body));
  }
  // Input ended before "end"; rows may hold a partial answer.
  alive_ = false;
  return false;
}

void Link::Click(int x, int y) { Send("click " + std::to_string(x) + " " + std::to_string(y)); }

void Link::Wait(int ms) {
  Send("wait " + std::to_string(ms));
  // Counts requested time, even on a dead link.
  waited_ += ms;
}

}  // namespace lp
