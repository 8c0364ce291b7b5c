// The default browser's command line (the BROWSER value): any text is cut at
// its first option and split into words, and a link opened through it gives
// the program its words and the link as its one last argument, never a word
// that starts an option. Links shell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/dialogs/WebLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string command(reinterpret_cast<const char*>(data), size);
  std::string cut;
  const bool bCut = CutBrowserCommand(command, cut);
  if (bCut && (cut.size() > command.size() || command.compare(0, cut.size(), cut) != 0)) std::abort();
  const std::vector<std::string> words = SplitCommandWords(bCut ? cut : command);
  size_t chars = 0;
  for (const std::string& w : words) {
    if (w == "%s") std::abort();
    chars += w.size();
  }
  if (chars > command.size()) std::abort();

  const char* kUrl = "http://www.example.test/a?b=1";
  // The browser's command is the input; nothing is started.
  struct Browser : CWebLinkHost {
    explicit Browser(const std::string& s) : command(s) {}
    std::string BrowserCommand() override { return command; }
    bool SpawnProgram(const std::vector<std::string>& a) override {
      argv = a;
      spawned = true;
      return true;
    }
    const std::string& command;
    std::vector<std::string> argv;
    bool spawned = false;
  } links(command);
  SetWebLinkHost(&links);
  const bool bOpened = OpenUrlInDefaultBrowser(kUrl);
  SetWebLinkHost(nullptr);
  const std::vector<std::string>& argv = links.argv;
  const bool spawned = links.spawned;
  if (bOpened != spawned) std::abort();
  if (spawned) {
    if (!bCut || argv.size() < 2 || argv.back() != kUrl || argv.size() != words.size() + 1) std::abort();
    for (size_t i = 0; i + 1 < argv.size(); ++i)
      if (argv[i] != words[i]) std::abort();
  }
  return 0;
}
