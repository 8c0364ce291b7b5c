/*
 * Feeds settings text to the parser and checks what can be looked up again by type, block and
 * entry name. Most cases follow one path: a text goes through Parse into a fresh CQorInfo, and
 * getters are then asked with a default that shows whether the value was found. A load adds to
 * what the object already holds, so a reused object carries earlier blocks into later checks until
 * RemoveAll. The load test takes the same path from an archive, from disk and from a process-wide
 * resource table, which it clears before and after use. LogLines captures the messages where their
 * wording or order matters.
 */
#include "zuv32/libs/QorInfo/QorInfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/TempDir.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

// Keeps one element per Write call, so a test can check the number and order of messages. The text
// is copied into a string, so the caller's buffer need not outlive the call.
struct LogLines : CQorLogSink {
  std::vector<std::string> lines;
  void Write(const char* s) override { lines.push_back(s); }
};

// The length is passed explicitly, so a NUL byte inside the text reaches the parser instead of
// ending the input. A null sWanted reads the whole text, an empty one the lines outside named
// parts, and any other value one "[[part]]".
bool Parse(CQorInfo& info, const std::string& text, const char* sWanted = nullptr) {
  return info.LoadFromBuffer(text.data(), int(text.size()), sWanted);
}

// A looked-up value against the expected one (null: missing).
void ExpectValue(const char* v, const char* expected, const std::string& what) {
  // Missing and empty are different results: "colour=#FF" leaves an entry with the value "", while
  // a dropped line gives back the null default of the getter.
  if (!expected) {
    EXPECT_EQ(v, nullptr) << what;
  } else
    EXPECT_STREQ(v, expected) << what;
}

// Values looked up by type and name (expected null: missing).
struct ValueRow {
  const char* type;
  const char* name;
  const char* expected;
};
// Rows are checked against one object that is already loaded, so later rows also show that earlier
// lookups changed nothing. The type and name form the failure label and must not be null.
void ExpectValues(const CQorInfo& info, std::initializer_list<ValueRow> rows) {
  for (const ValueRow& r : rows)
    ExpectValue(info.GetString(r.type, r.name, nullptr), r.expected, std::string(r.type) + " " + r.name);
}

// Each row holds one rule of the syntax and the single lookup that shows it. Blanks around names
// do not count, but those in a value do: "k=v  " gives "v  ". An unknown escape such as \q gives
// the bare letter q.
TEST(QorInfo, SyntaxTable) {
  struct Row {
    const char* what;
    // A std::string and not a char pointer, because the last row has a NUL inside: its ten bytes
    // are given by count, and "v\0w" must come out as "vw".
    std::string text;
    const char* type;
    const char* name;
    const char* expected;  // null: missing
  } rows[] = {
      {"plain entry", "[font]\nname=Arial\n", "font", "name", "Arial"},
      {"type and name ignore case and blanks", "[Font]\nName=Arial\n", " FONT ", " name ", "Arial"},
      {"first entry wins", "[b]\na=1\nA = 2\n", "b", "A", "1"},
      {"comment removes the rest", "[b]\ncolour=#FF\n", "b", "colour", ""},
      {"escaped comment character", "[b]\ncolour=\\#FF\n", "b", "colour", "#FF"},
      {"escapes", "[b]\nv=\\a\\b\\f\\n\\r\\t\\v\\\\\\q\n", "b", "v", "\a\b\f\n\r\t\v\\q"},
      {"escaped equals still splits", "[b]\nk\\=v=w\n", "b", "k", "v=w"},
      {"trailing backslash dropped", "[b]\nk=v\\\nx=y\n", "b", "k", "v"},
      {"trailing blanks kept", "[b]\nk=v  \n", "b", "k", "v  "},
      {"blank before equals", "[b]\nkey   =v\n", "b", "key", "v"},
      {"leading blanks and empty lines", "\n\n   [b]\n\t\t  k=v\r\n\r\n", "b", "k", "v"},
      {"line without equals dropped", "[b]\njunk\nk=v\n", "b", "junk", nullptr},
      {"line beginning with equals dropped", "[b]\n=v\n", "b", "", nullptr},
      {"entries before a block dropped", "k=v\n[b]\n", "b", "k", nullptr},
      {"unclosed bracket drops until the next block", "[b]\nk=1\n[c\nk2=2\n[b]\nk3=3\n", "b", "k2", nullptr},
      {"comment-only last line without line end", "[b]\nk=v\n# done", "b", "k", "v"},
      {"missing last line end", "[b]\nk=v", "b", "k", "v"},
      {"CR line ends", "[b]\rk=v\rj=w", "b", "j", "w"},
      {"utf-8 carried through", "[b]\nk=caf\xC3\xA9\n", "b", "k", "caf\xC3\xA9"},
      {"signature is part of the first line", "\xEF\xBB\xBF[b]\nk=v\n", "b", "k", nullptr},
      {"nul bytes vanish", std::string("[b]\nk=v\0w\n", 10), "b", "k", "vw"},
  };
  // A new object for each row is needed because loads add up and the first entry of a name wins.
  // With a shared one, the many rows that use [b] and k would answer with the value of an earlier
  // row.
  for (const Row& r : rows) {
    CQorInfo info;
    // The load succeeds for the malformed rows too: a line that cannot be used is dropped and does
    // not fail the parse.
    EXPECT_TRUE(Parse(info, r.text)) << r.what;
    ExpectValue(info.GetString(r.type, r.name, nullptr), r.expected, r.what);
  }
}

// Covers the two ways to reach a value: by type alone, which looks in the first block of the type,
// and by type plus the value of a selecting entry, which can reach later blocks.
TEST(QorInfo, TypesBlocksAndSelection) {
  CQorInfo info;
  ASSERT_TRUE(Parse(info,
                    "[font]\nid=title\nsize=20\n"
                    "[font]\nid=Body \nsize=12\nbold=true\n"
                    "[other]\nx=1\n"
                    "[b]\na=1\n[b]\nA = 2\n"));
  // Five headings make three types, since a repeated heading adds a block to the existing type.
  ASSERT_EQ(info.GetTypeCount(), 3u);
  CQorInfoType* pFont = info.FindType("FONT");
  ASSERT_NE(pFont, nullptr);
  EXPECT_EQ(pFont->GetBlockCount(), 2u);
  EXPECT_EQ(info.GetInt("font", "size", 0), 20);  // the first block only
  // The entry bold stands in the second font block, so a lookup by type alone gives the default
  // even though the type has such an entry.
  EXPECT_FALSE(info.GetBool("font", "bold", false));
  // The stored value is "Body " with a blank at its end. The default comparison ignores both that
  // blank and the case, so "body" selects the second block.
  EXPECT_EQ(info.GetInt("font", "id", "body", "size", 0), 12);
  EXPECT_EQ(info.GetInt("font", "id", "body", "size", 0, false), 0);
  // Asking for exact case still ignores the outer blanks: "Body" matches "Body ", while "body" on
  // the line before does not.
  EXPECT_EQ(info.GetInt("font", "id", "Body", "size", 0, false), 12);
  EXPECT_EQ(info.GetInt("font", "id", nullptr, "size", -1), -1);
  EXPECT_EQ(info.GetInt("font", "id", "none", "size", -1), -1);
  EXPECT_EQ(info.FindBlock("font", "id", "title"), pFont->GetBlock(0));
  // The std::string on the right makes this compare characters; two plain char pointers would be
  // compared by address.
  EXPECT_EQ(info.GetString(nullptr, "x", "d"), std::string("d"));
  EXPECT_EQ(info.GetString("other", nullptr, "d"), std::string("d"));
  // In two blocks both stay.
  EXPECT_EQ(info.FindType("b")->GetBlockCount(), 2u);
  // The text was "A = 2": the blank before the equals sign is trimmed from the name, the one after
  // it belongs to the value.
  EXPECT_STREQ(info.FindType("b")->GetBlock(1)->GetString("a", nullptr), " 2");
  // Loading again adds to what is there; RemoveAll empties.
  ASSERT_TRUE(Parse(info, "[font]\nsize=99\n"));
  // pFont was fetched before the second load and is used again here, so a load must extend the
  // type object in place and not replace it.
  EXPECT_EQ(pFont->GetBlockCount(), 3u);
  EXPECT_EQ(info.GetInt("font", "size", 0), 20);
  // RemoveAll ends the use of pFont: from here on the test asks through info alone.
  info.RemoveAll();
  EXPECT_EQ(info.GetTypeCount(), 0u);
  EXPECT_EQ(info.GetInt("font", "size", 7), 7);
}

// Blocks of many keys and files of many types are looked up through an
// index: the same answers as the short ones, the first of a name winning.
TEST(QorInfo, LongBlocksAndManyTypesAnswerAsShortOnes) {
  std::string text = "[long]\n";
  for (int i = 0; i < 40; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  // " K3 =again" repeats k3 once trimmed and lowered, so it must not replace the value 3. The name
  // k40 ends in a tab, which has to be trimmed before it is indexed.
  text += " K3 =again\nk40\t=40\n";
  for (int i = 0; i < 300; ++i) text += "[t" + std::to_string(i) + "]\nv=" + std::to_string(i) + "\n";
  text += "[ T7 ]\nv=later\nw=only here\n";
  CQorInfo info;
  ASSERT_TRUE(Parse(info, text));
  ExpectValues(info, {{"long", "k0", "0"},
                      {"LONG", " K39 ", "39"},
                      {"long", "k3", "3"},
                      {"long", "k40", "40"},
                      {"long", "k41", nullptr},
                      {"t0", "v", "0"},
                      {"T299", "v", "299"},
                      {" t7", "v", "7"},
                      {"t7", "w", nullptr},
                      {"t300", "v", nullptr}});
  // The block has 42 lines with an equals sign: 40 from the loop, the repeated K3 and k40. The
  // repeat is not stored, which leaves 41.
  EXPECT_EQ(info.FindType("long")->GetBlock(0)->GetEntryCount(), 41u);
  // "[ T7 ]" is a second block of the type t7.
  EXPECT_EQ(info.GetTypeCount(), 301u);
  EXPECT_STREQ(info.FindType("t7")->GetBlock(1)->GetString("w", nullptr), "only here");
  // Any index must be emptied together with the blocks. A stale one would still find t7 here, or
  // give the old value 7 instead of "new" after the reload.
  info.RemoveAll();
  EXPECT_EQ(info.FindType("t7"), nullptr);
  ASSERT_TRUE(Parse(info, "[t7]\nv=new\n"));
  EXPECT_STREQ(info.GetString("t7", "v", nullptr), "new");
}

// Names found through the indexes compare as the trimmed, case-free
// comparison does: blanks, tabs and bytes from 0x80 at either end do not
// count, letters match in either case, and the first of a name wins.
TEST(QorInfo, IndexedNamesMatchTheTrimmedComparison) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "[type" + std::to_string(i) + "]\nv=" + std::to_string(i) + "\n";
  // The heading has a byte from 0x80 in front and a tab behind. Both fall away in the comparison,
  // so "wide" and even "\xFFWIDE" find it.
  text += "[\xC3Wide\t]\nv=w\n[big]\n";
  for (int i = 0; i < 5000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  // The first two names repeat key7 and key8 after trimming and lose to them. In the third the
  // high byte stands inside the name, where it counts, so "namex" must not find it.
  text += "KEY7=dup\n\tkey8\xA0=dup\nname\xE9x=inner\n";
  CQorInfo info;
  ASSERT_TRUE(Parse(info, text));
  ExpectValues(info, {{"TYPE0", "V", "0"},
                      {" type19999\t", "v", "19999"},
                      {"type20000", "v", nullptr},
                      {"wide", "v", "w"},
                      {"\xFFWIDE", "v", "w"},
                      {"big", "key0", "0"},
                      {"big", "KEY4999", "4999"},
                      {"big", "key7", "7"},
                      {"big", "key8", "8"},
                      {"big", "key5000", nullptr},
                      {"big", "NAME\xE9X", "inner"},
                      {"big", "namex", nullptr}});
  // The 20000 numbered types plus the wide one and big.
  EXPECT_EQ(info.GetTypeCount(), 20002u);
  // 5000 numbered keys plus the name with the inner byte; the two repeats add nothing.
  EXPECT_EQ(info.FindType("big")->GetBlock(0)->GetEntryCount(), 5001u);
}

// Blocks selected by the value of one of their entries, as the texts are.
TEST(QorInfo, KeyedSelectionKeepsTheFirstAndSeesLaterChanges) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "[string]\nid=S" + std::to_string(i) + "\nval=v" + std::to_string(i) + "\n";
  // The first added block has the id " s3 ", equal to S3 apart from case and blanks. The second
  // has no id at all and must not be selected, not even by an empty id.
  text += "[string]\nID = s3 \nval=second\n[string]\nval=no id\n";
  CQorInfo info;
  ASSERT_TRUE(Parse(info, text));
  struct Row {
    const char* id;
    bool bNoCase;
    const char* expected;  // null: missing
  } rows[] = {{"S0", true, "v0"},  {"s499", true, "v499"}, {" S3 ", true, "v3"},    {"s3", false, "second"},
              {"S3", false, "v3"}, {"s3 ", true, "v3"},    {"S500", true, nullptr}, {"", true, nullptr}};
  // For the id s3 the case-free search stops at the earlier S3 and gives v3, while the exact one
  // passes over it and gives "second". One index that ignores case could not answer both.
  for (const Row& r : rows)
    ExpectValue(info.GetString("string", "id", r.id, "val", nullptr, r.bNoCase), r.expected,
                std::string(r.id) + (r.bNoCase ? " case-free" : ""));
  // A later load and a replacement are seen by the next lookup.
  ASSERT_TRUE(Parse(info, "[string]\nid=S500\nval=late\n"));
  EXPECT_STREQ(info.GetString("string", "id", "s500", "val", nullptr), "late");
  // With a null list of kept characters each character of an id becomes X, so S0 to S9 all turn
  // into "XX". The first of them wins, which is why the answer is v0.
  info.ReplaceCharacters("string", "id", 'X', nullptr);
  EXPECT_EQ(info.GetString("string", "id", "S0", "val", nullptr), nullptr);
  EXPECT_STREQ(info.GetString("string", "id", "XX", "val", nullptr), "v0");
}

// Numbers are read from the front after blanks, and what follows the digits is ignored: "  42abc"
// gives 42. A text without digits gives the default, and a number too large for an int stops at
// the nearest limit instead of wrapping.
TEST(QorInfo, ValueConversions) {
  struct Row {
    const char* value;
    // No row holds the number -99, so getting it back can only mean that the default was used.
    int asInt;   // with default -99
    int asBool;  // 1 true, 0 false, -1 default
  } rows[] = {
      {"  42abc", 42, -1},
      {"-", -99, -1},
      {"", -99, -1},
      {"+", -99, -1},
      {" TRUE ", -99, 1},
      {"false", -99, 0},
      {"yes", -99, -1},
      {"-17", -17, -1},
      {"+8", 8, -1},
      {"99999999999", 2147483647, -1},
      {"-99999999999", -2147483647 - 1, -1},
  };
  for (const Row& r : rows) {
    CQorInfo info;
    ASSERT_TRUE(Parse(info, std::string("[v]\nx=") + r.value + "\n"));
    EXPECT_EQ(info.GetInt("v", "x", -99), r.asInt) << r.value;
    // A bool has no spare value to mark the default, so the entry is read with both defaults.
    // Equal answers come from the text itself; different ones mean it was not recognised: "yes"
    // gives true, then false, and counts as -1.
    bool bTrue = info.GetBool("v", "x", true), bFalse = info.GetBool("v", "x", false);
    int nBool = bTrue == bFalse ? int(bTrue) : -1;
    EXPECT_EQ(nBool, r.asBool) << r.value;
  }
}

// One text can hold several named parts, each opened by a "[[name]]" line. The cases below read
// the same text with a different wanted part, and each uses its own object so that parts cannot
// mix.
TEST(QorInfo, MetaFileParts) {
  const std::string meta =
      "[top]\nk=0\n"
      // A backslash in a heading is written twice, like everywhere else.
      "[[info\\\\lang-english.qxf]]\n[string]\nid=A\nval=english\n"
      "[[info\\\\lang-french.qxf]]\n[string]\nid=A\nval=french\nmore=1\n"
      "[[x]]\nafter=short heading\n";
  {
    CQorInfo info;
    // The part name is compared without regard to case. Reading stops at the next heading, so
    // neither the top block before it nor the line after "[[x]]" gets in.
    ASSERT_TRUE(Parse(info, meta, "INFO\\LANG-FRENCH.QXF"));
    EXPECT_STREQ(info.GetString("string", "val", nullptr), "french");
    EXPECT_EQ(info.FindType("top"), nullptr);
    EXPECT_EQ(info.GetString("string", "after", nullptr), nullptr);
  }
  {
    CQorInfo info;  // lines before the first heading, and after a short heading
    ASSERT_TRUE(Parse(info, meta, ""));
    EXPECT_STREQ(info.GetString("top", "k", nullptr), "0");
    // The short heading brings the reader back to the unnamed lines. The block [top] is still the
    // current one there, so the entry joins it.
    EXPECT_STREQ(info.GetString("top", "after", nullptr), "short heading");
    EXPECT_EQ(info.FindType("string"), nullptr);
  }
  {
    CQorInfo info;
    // A wanted part that does not exist is no error: the load returns true and leaves no types. A
    // caller that needs the part has to check for its content.
    EXPECT_TRUE(Parse(info, meta, "info\\none.qxf"));
    EXPECT_EQ(info.GetTypeCount(), 0u);
  }
  {
    CQorInfo info;  // without a wanted part, "[[" lines are ordinary block lines
    ASSERT_TRUE(Parse(info, meta));
    // The outer bracket opens an ordinary block and the first closing one ends its name, so the
    // second opening bracket stays as part of the type name.
    EXPECT_NE(info.FindType("[info\\lang-english.qxf"), nullptr);
    EXPECT_EQ(info.FindType("string")->GetBlockCount(), 2u);
  }
  {
    CQorInfo info;  // an unclosed heading stops the parse; what was read stays
    // Both calls fill the same object. The first wants part x, so the entry found below comes from
    // the second, which reads the unnamed lines up to the broken heading.
    EXPECT_FALSE(Parse(info, "[a]\nk=v\n[[broken\n[b]\nj=w\n", "x"));
    EXPECT_FALSE(Parse(info, "[a]\nk=v\n[[broken\n[b]\nj=w\n", ""));
    EXPECT_STREQ(info.GetString("a", "k", nullptr), "v");
    EXPECT_EQ(info.FindType("b"), nullptr);
  }
}

// The limit counts the whole line: "k=" uses two characters of it, and the value keeps the rest.
// What is cut off must be skipped up to the line end and not read as a new line, or j would not be
// found intact.
TEST(QorInfo, LongLinesAreCut) {
  std::string big(20000, 'x');
  CQorInfo info;
  ASSERT_TRUE(Parse(info, "[b]\nk=" + big + "\nj=1\n"));
  EXPECT_EQ(std::string(info.GetString("b", "k", "")).size(), size_t(kQorInfoMaxLine - 2));
  EXPECT_STREQ(info.GetString("b", "j", nullptr), "1");
}

TEST(QorInfo, LoadFromArchiveDiskAndResource) {
  RezBuilder b;
  RezBuilder::Dir root{"",
                       {},
                       {RezBuilder::Dir{"INFO",
                                        {{"GAME", kTypeQXF, "[game]\nname=rez\n"},
                                         {"META", kTypeQXF, "[[part1]]\n[p]\nv=1\n[[part2]]\n[p]\nv=2\n"},
                                         {"EMPTY", kTypeQXF, ""}},
                                        {}}}};
  // Declared before mgr, so the archive bytes are destroyed after the manager and the file source
  // that read from them.
  std::string blob = b.Build(root);
  CRezMgr mgr;
  ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
  CRezFileSource files(&mgr);
  LogLines log;
  CQorInfo info;
  info.SetLog(&log);
  ASSERT_TRUE(info.Load("info\\game.qxf", &files));
  EXPECT_STREQ(info.GetString("game", "name", nullptr), "rez");
  ASSERT_FALSE(log.lines.empty());
  // The message ends with a pointer value that differs between runs, so its start is compared:
  // rfind with position 0 matches at the beginning or not at all.
  EXPECT_EQ(log.lines[0].rfind("CQorInfo::Load file name = info\\game.qxf pRez = ", 0), 0u);
  EXPECT_EQ(log.lines[0].back(), 'n');
  EXPECT_EQ(log.lines[1], "CQorInfo::Load line = [game]\n");
  // With a third argument the first one names a part and the third the file that holds it. Forward
  // slashes and lower case find the same archive items as backslashes do.
  ASSERT_TRUE(info.Load("PART2", &files, "info/meta.qxf"));
  EXPECT_EQ(info.GetInt("p", "v", 0), 2);
  EXPECT_EQ(log.lines.back(), "CQorInfo::Load including line = v=2\n");
  // An empty file counts as a failed load, just like a missing one, although a part that is not
  // found inside a file does not.
  EXPECT_FALSE(info.Load("info/empty.qxf", &files));
  EXPECT_FALSE(info.Load("info/missing.qxf", &files));
  EXPECT_FALSE(info.Load("", &files));
  EXPECT_FALSE(info.Load(nullptr, &files));

  const TempDir tmp(false);
  const std::filesystem::path dir = tmp.Path();
  std::string path = (dir / "loose.qxf").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load opens it.
  std::ofstream(path, std::ios::binary) << "[loose]\nk=disk\n";
  CQorInfo disk;
  disk.SetLog(&log);
  ASSERT_TRUE(disk.Load(path.c_str()));
  EXPECT_STREQ(disk.GetString("loose", "k", nullptr), "disk");
  // Cleared so that the count below covers the failed load alone: one message before the failure
  // message.
  log.lines.clear();
  EXPECT_FALSE(disk.Load((dir / "missing.qxf").string().c_str()));
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[1].rfind("CQorInfo::Load failed error = ", 0), 0u);
  // Opening the stream and destroying it at once leaves a file of zero bytes on the disk.
  std::ofstream((dir / "empty.qxf").string(), std::ios::binary);
  EXPECT_FALSE(disk.Load((dir / "empty.qxf").string().c_str()));

  const char sStartup[] = "[startup]\nnowindowmenu=true\n";
  // The resource table belongs to the process and not to this test, so it is emptied here and
  // again at the end to keep entries from reaching other tests.
  qwin::ClearResources();
  qwin::AddResource("STARTUP", "QXFFILE", sStartup, sizeof(sStartup) - 1);
  // The length is written out and must follow the text: 8 bytes for the heading line, 4 for [p]
  // and 4 for v=1, each with its line end, make 16.
  qwin::AddResource("BUNDLE", "QXFFILE", "[[one]]\n[p]\nv=1\n", 16);
  // A made-up handle that is merely not null. The load with a null handle is refused although the
  // resource exists.
  HINSTANCE h = reinterpret_cast<HINSTANCE>(uintptr_t(1));
  CQorInfo res;
  EXPECT_FALSE(res.LoadFromResource("STARTUP", "QXFFILE", nullptr));
  EXPECT_FALSE(res.LoadFromResource("STARTUP", nullptr, h));
  EXPECT_FALSE(res.LoadFromResource("NONE", "QXFFILE", h));
  ASSERT_TRUE(res.LoadFromResource("STARTUP", "QXFFILE", h));
  EXPECT_TRUE(res.GetBool("STARTUP", "nowindowmenu", false));
  ASSERT_TRUE(res.LoadFromResource("one", "QXFFILE", h, "BUNDLE"));
  EXPECT_EQ(res.GetInt("p", "v", 0), 1);
  qwin::ClearResources();
}

TEST(QorInfo, DumpAndReplace) {
  CQorInfo info;
  ASSERT_TRUE(Parse(info, "[text]\nid=A\nval=Hello, World\n[other]\nval=abc\n"));
  // The last argument lists characters to leave alone: the comma and the blank of "Hello, World"
  // survive, the ten letters become X.
  info.ReplaceCharacters("text", "val", 'X', " ,");
  EXPECT_STREQ(info.GetString("text", "val", nullptr), "XXXXX, XXXXX");
  EXPECT_STREQ(info.GetString("text", "id", nullptr), "A");
  // Null for type and name reaches all entries, and a null keep list spares nothing, so the comma
  // and blank kept above are now replaced too.
  info.ReplaceCharacters(nullptr, nullptr, '-', nullptr);
  EXPECT_STREQ(info.GetString("other", "val", nullptr), "---");
  LogLines log;
  info.DumpToLog();  // no log: nothing
  info.SetLog(&log);
  info.DumpToLog();
  // The full list is compared, so it also fixes the order: types and entries as they were read,
  // with a "---" line ahead of each block.
  std::vector<std::string> expected = {"CQorInfo::DumpToLog start\n",
                                       "  type = text\n",
                                       "    ---\n",
                                       "      name = id val = -\n",
                                       "      name = val val = ------------\n",
                                       "  type = other\n",
                                       "    ---\n",
                                       "      name = val val = ---\n",
                                       "CQorInfo::DumpToLog end\n"};
  EXPECT_EQ(log.lines, expected);
}

// The bytes come from a fixed seed, so a failure repeats with the same round. Sizes grow from 1 to
// 1394 bytes, and odd rounds ask for a part to take the heading path as well.
TEST(QorInfo, RandomBytesDoNotCrash) {
  unsigned x = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string s(1 + round * 7, '\0');
    for (char& c : s) {
      // Unsigned arithmetic wraps by definition, which the generator relies on; a signed type
      // would make the overflow undefined.
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 16);
    }
    CQorInfo info;
    // The result is ignored on purpose, since random bytes may or may not parse. Getting through
    // the call is what counts.
    info.LoadFromBuffer(s.data(), int(s.size()), (round & 1) ? "a" : nullptr);
  }
  CQorInfo info;
  // A null buffer is refused even with a length, and so is a valid buffer with a length of 0.
  EXPECT_FALSE(info.LoadFromBuffer(nullptr, 5));
  EXPECT_FALSE(info.LoadFromBuffer("x", 0));
}

}  // namespace
