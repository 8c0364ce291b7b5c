// The level player's side of the live script: commands go out on standard
// output, the game's query answers come back on standard input.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lp {

// One answer line: its first word and its key=value fields.
struct Row {
  std::string word;
  std::map<std::string, std::string> fields;
  long long Int(const std::string& key, long long def = 0) const;
  std::string Str(const std::string& key) const;
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

Row ParseRow(const std::string& line);

class Link {
 public:
  // Sends one script line.
  void Send(const std::string& line);
  // Asks and reads the answer; false when the game is gone.
  bool Query(const std::string& what, std::vector<Row>& rows);
  void Click(int x, int y);
  void Wait(int ms);
  bool Alive() const { return alive_; }
  // Game time the player has waited in all.
  long long Waited() const { return waited_; }

 private:
  bool alive_ = true;
  long long waited_ = 0;
};

}  // namespace lp
