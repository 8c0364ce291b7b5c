// The screens' makers and the script's queries: what a test adds, removes or
// clears under a scope is as it was once the scope goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gamemgr/ScriptQueries.h"
#include "shell/gamemgr/StateFactory.h"

namespace {

// Checks that a scope object restores the registry it found, for the screen makers and for the
// script answers. Both tests open an outer scope to undo their own changes, set a known start,
// then alter and clear the registry inside an inner scope and look at what is left after it.
class CRegistryPlainState : public CGameState {};
class COtherState : public CGameState {};

CGameState* MakeRegistryPlain() { return new CRegistryPlainState; }

std::vector<std::string> Answer(const std::string& sWhat) {
  std::vector<std::string> lines;
  if (!AnswerScriptQueryLine(sWhat, lines)) lines.push_back("<none>");
  return lines;
}

void AddLine(const char* sName, const char* sLine) {
  AddScriptQuery(sName,
                 [sLine](const std::vector<std::string>&, std::vector<std::string>& lines) { lines.push_back(sLine); });
}

}  // namespace

TEST(StateMakersScope, PutsBackEveryMakerItFound) {
  const CStateMakersScope outer;
  ASSERT_TRUE(RegisterStateMaker(STATE_TITLE, MakeRegistryPlain));
  // An empty slot is part of the state to restore: null must come back after the inner scope has
  // filled it.
  ASSERT_TRUE(RegisterStateMaker(STATE_MENU, nullptr));
  {
    const CStateMakersScope scope;
    RegisterState<COtherState>(STATE_MENU);
    RegisterStateMaker(STATE_TITLE, nullptr);
    EXPECT_EQ(GetStateMaker(STATE_TITLE), nullptr);
    EXPECT_NE(GetStateMaker(STATE_MENU), nullptr);
    ResetStateMakers();
    RegisterState<COtherState>(STATE_GLOBE);
  }
  EXPECT_EQ(GetStateMaker(STATE_TITLE), &MakeRegistryPlain);
  EXPECT_EQ(GetStateMaker(STATE_MENU), nullptr);
  CGameState* p = CreateState(STATE_TITLE);
  EXPECT_NE(dynamic_cast<CRegistryPlainState*>(p), nullptr);
  delete p;
}

TEST(ScriptQueriesScope, PutsBackTheAnswersItFound) {
  const CScriptQueriesScope outer;
  ClearScriptQueries();
  AddLine("kept", "one");
  {
    const CScriptQueriesScope scope;
    AddLine("kept", "two");
    AddLine("added", "three");
    // A second answer under the same name adds to the first, in order of registration.
    EXPECT_EQ(Answer("kept"), (std::vector<std::string>{"one", "two"}));
    ClearScriptQueries();
    EXPECT_EQ(Answer("kept"), std::vector<std::string>{"<none>"});
  }
  EXPECT_EQ(Answer("kept"), std::vector<std::string>{"one"});
  EXPECT_EQ(Answer("added"), std::vector<std::string>{"<none>"});
  EXPECT_EQ(Answer("names"), std::vector<std::string>{"kept"});
}
