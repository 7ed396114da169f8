// The importers' helpers: word scanning, lists, the message sink's cut, the compiler INI's paths,
// the copy of one option set to the other and auxiliary makefile names.
#include <gtest/gtest.h>

#include <windows.h>

#include <pf/crt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace helpers_test {

// Keeps the text before the end that FindWordEnd reports; an end at the very start gives an empty
// string, as for "=value".
std::string WordOf(const char* text) { return std::string(text, rimp::FindWordEnd(text)); }

TEST(ImportScan, WordsStopWhereMakefileSyntaxBegins) {
  // In "a:b:c" the first colon follows one leading letter and has no blank after it, so it passes
  // as a drive colon; the second one ends the word, leaving "a:b".
  const struct { const char* text; const char* word; } cases[] = {
      {"C:\\x.c", "C:\\x.c"},          // the drive colon stays
      {"x: y", "x"},                    // a rule's colon ends the word
      {"C: y", "C"},                    // a colon followed by a blank is not a drive
      {"CPP_PROJ=/nologo", "CPP_PROJ"},
      {"NAME (x)", "NAME"},
      {"=value", ""},
      {" leading", ""},
      {"\"a \"\"b\"\" c\" rest", "\"a \"\"b\"\" c\""},  // two quotes stand for one
      {"\"open", "\"open"},
      {".\\Debug\\x.obj : .\\x.cpp", ".\\Debug\\x.obj"},
      {"a:b:c", "a:b"},
  };
  for (const auto& c : cases) EXPECT_EQ(WordOf(c.text), c.word) << c.text;
}

TEST(ImportScan, BlanksLinesListsAndEmptyValues) {
  EXPECT_STREQ(rimp::SkipBlanks(" \t x"), "x");
  EXPECT_STREQ(rimp::SkipBlanks("x "), "x ");
  EXPECT_STREQ(rimp::EndOfNonBlank("abc def"), " def");
  EXPECT_STREQ(rimp::SkipLines("a\nb\nc", 2), "c");
  // Asking for more lines than the text has stops at its terminator instead of running past it.
  EXPECT_STREQ(rimp::SkipLines("a\nb", 5), "");
  const char* list = "C:\\INC; c:\\other ;D:\\x";
  EXPECT_EQ(rimp::FindInList("c:\\inc", list), 0);
  // The offset is that of the entry's start just after the semicolon, so the blank at 7 counts
  // although the path itself begins at 8. Case and the blanks around an entry don't matter.
  EXPECT_EQ(rimp::FindInList("C:\\OTHER", list), 7);
  // A mere prefix of an entry is no match; the whole entry must agree.
  EXPECT_EQ(rimp::FindInList("C:\\OTH", list), -1);
  EXPECT_EQ(rimp::FindInList("D:\\x", list), 18);
  EXPECT_TRUE(rimp::IsBlankOrQuotedEmpty(""));
  EXPECT_TRUE(rimp::IsBlankOrQuotedEmpty("  "));
  EXPECT_TRUE(rimp::IsBlankOrQuotedEmpty("\"\""));
  EXPECT_FALSE(rimp::IsBlankOrQuotedEmpty("\"x\""));
  EXPECT_TRUE(rimp::IsFileNameChar('~'));
  EXPECT_TRUE(rimp::IsFileNameChar(200));
  EXPECT_FALSE(rimp::IsFileNameChar('|'));
  EXPECT_FALSE(rimp::IsFileNameChar('<'));
  EXPECT_FALSE(rimp::IsFileNameChar(9));
  // The dot belongs to the folder "a.b", so the name "c" has no extension.
  EXPECT_STREQ(rimp::Extension("a.b\\c"), "");
  EXPECT_STREQ(rimp::Extension("dir\\x.Def"), "Def");
}

// One message as the hook received it, held in owned strings so that the checks don't depend on
// how long the sink's buffers live.
struct ViewEntry {
  int kind, line;
  std::string file, text, prefix;
};
std::vector<ViewEntry> g_view;
// Null pointers become empty strings, because a std::string must not be built from null.
void Record(const char* prefix, const char* file, int line, const char* text, int kind) {
  g_view.push_back({kind, line, file ? file : "", text ? text : "", prefix ? prefix : ""});
}

TEST(ImportMessages, LongTextsAreCutNotDropped) {
  roster::SetErrorViewHook(Record);
  g_view.clear();
  std::string big(1000, 'x');
  rimp::Message(1, "a.mak", 12, "%s", big.c_str());
  rimp::OutOfMemory("a.mak", 3);
  // Unhooked before the checks: a failing ASSERT_EQ leaves the test at once and would otherwise
  // leave Record installed for later tests.
  roster::SetErrorViewHook(nullptr);
  ASSERT_EQ(g_view.size(), 2u);
  EXPECT_EQ(g_view[0].kind, 1);
  EXPECT_EQ(g_view[0].line, 12);
  EXPECT_EQ(g_view[0].file, "a.mak");
  // 1000 characters go in and the first 389 arrive.
  EXPECT_EQ(g_view[0].text, std::string(389, 'x'));
  EXPECT_EQ(g_view[1].prefix, "Error: ");
  EXPECT_EQ(g_view[1].text, "out of memory");
}

// Windows gives the folder without a trailing backslash (a drive's root excepted), so callers
// append their own.
std::string Cwd() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return cwd;
}

TEST(ImportPaths, EnvironmentPathsOfTheCompilerIni) {
  CreateDirectoryA("ini", nullptr);
  // The INI gets a full path because the expected values replace %@P% with the folder that holds
  // it.
  std::string ini = Cwd() + "\\ini\\QN.INI";
  FILE* f = pf_fopen(ini.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("[Environment]\nINCLUDE=%@P%\\INCLUDE;%@P%\\..\\MFC\\INCLUDE\nLIB=\n", f);
  std::fclose(f);
  rimp::SetEnvironmentIniPath(ini.c_str());
  char buf[1024];
  int n = rimp::ReadEnvironmentPath("INCLUDE", buf, sizeof buf, "C:\\SRC\\");
  // The current folder and the given source folder come first, then the INI's entries in their
  // order. In the second entry "ini\.." folds away, which leaves MFC directly under the working
  // folder.
  std::string want = ".;C:\\SRC\\;" + Cwd() + "\\ini\\INCLUDE;" + Cwd() + "\\MFC\\INCLUDE";
  EXPECT_EQ(std::string(buf), want);
  EXPECT_EQ(n, static_cast<int>(want.size()));
  // A buffer too small for the whole list yields 0, not a shortened list.
  EXPECT_EQ(rimp::ReadEnvironmentPath("INCLUDE", buf, 10, "C:\\SRC\\"), 0);
  EXPECT_EQ(rimp::ReadEnvironmentPath("INCLUDE", buf, 3, "C:\\SRC\\"), 0);
  rimp::SetEnvironmentIniPath(nullptr);
}

TEST(ImportPaths, JoinedAndRelativeNames) {
  std::string out;
  EXPECT_TRUE(rimp::JoinToDir(out, "C:\\M\\", "\"x y.c\"", true));
  EXPECT_EQ(out, "C:\\M\\x y.c");
  // 300 characters exceed MAX_PATH (260), so the join reports failure.
  EXPECT_FALSE(rimp::JoinToDir(out, "C:\\M\\", std::string(300, 'a').c_str(), false));
  std::string dir = Cwd() + "\\";
  EXPECT_EQ(rimp::RelativeTo(".\\sub\\x.cpp", dir.c_str(), dir.c_str()), "sub\\x.cpp");
  // A name on another drive has no anchored form: it stays whole (and nothing of the attempt is
  // left behind).
  EXPECT_EQ(rimp::RelativeTo("Q:\\lib\\x.c", dir.c_str(), "C:\\"), "Q:\\lib\\x.c");
  ASSERT_TRUE(rimp::DirectoryForm(out, ".\\Debug", dir.c_str(), dir.c_str()));
  EXPECT_EQ(out, "Debug");
  char small[4];
  // Without its quotes the name still needs four characters and a terminator, one byte more than
  // the buffer has; the next case needs three and fits.
  EXPECT_FALSE(rimp::CopyNoQuotes(small, sizeof small, "\"abcd\""));
  EXPECT_TRUE(rimp::CopyNoQuotes(small, sizeof small, "\"a\"b"));
  EXPECT_STREQ(small, "ab");
}

TEST(ImportOptions, DebugSetCopiedToReleaseRenamesItsDirectories) {
  // The current set always sits in slot 0 (selecting swaps the contents); the other is slot 1.
  SETPROJECTOPTIONS(2, 1);
  tagOPTION_SETS& sets = roster::Options();
  ASSERT_EQ(sets.current, &sets.slot[0]);
  sets.slot[0].var.SetText(varopt::kOutputDir, "obj\\Debug");
  sets.slot[0].var.SetText(varopt::kTargetDir, "bin\\Debug\\");
  sets.slot[0].opt.libraryFlags = 3;
  // The identity words are saved before the copy, since afterwards they must still tell the two
  // sets apart.
  uint16_t debugId = sets.slot[0].opt.isDebugSet, otherId = sets.slot[1].opt.isDebugSet;
  rimp::CopyOptionSet(true, true);
  // Only the last folder name changes, from "Debug" to "Rel"; a trailing backslash, as in the
  // target folder, survives.
  EXPECT_STREQ(sets.slot[1].var.Text(varopt::kOutputDir), "obj\\Rel");
  EXPECT_STREQ(sets.slot[1].var.Text(varopt::kTargetDir), "bin\\Rel\\");
  EXPECT_EQ(sets.slot[1].opt.libraryFlags, 3u);
  EXPECT_EQ(sets.slot[1].opt.isDebugSet, otherId);  // each set keeps its identity word
  EXPECT_EQ(sets.slot[0].opt.isDebugSet, debugId);
  EXPECT_EQ(std::strstr(sets.slot[1].var.Text(varopt::kDefines), "_DEBUG"), nullptr);
  // And back: the release set copied to the debug set gets "Debug" again and the _DEBUG define.
  roster::Select(1 - static_cast<int>(sets.currentIndex));
  // After the switch slot 0 holds the release set and slot 1 the debug set, so the copy again runs
  // from slot 0 to slot 1.
  sets.slot[0].var.SetText(varopt::kOutputDir, "out\\Rel");
  rimp::CopyOptionSet(false, true);
  EXPECT_STREQ(sets.slot[1].var.Text(varopt::kOutputDir), "out\\Debug");
  EXPECT_NE(std::strstr(sets.slot[1].var.Text(varopt::kDefines), "_DEBUG=1"), nullptr);
  EXPECT_EQ(sets.slot[1].opt.debug.debugInfo, 2);
}

TEST(ImportNames, AuxiliaryMakefileNumberedWhileTaken) {
  CreateDirectoryA("aux", nullptr);
  std::string dir = Cwd() + "\\aux\\";
  // Removes what an earlier run left behind, because the first expectation needs this name to be
  // free.
  DeleteFileA((dir + "LONGPRO_.prj").c_str());
  // The base name is cut to seven characters so that the underscore makes eight.
  EXPECT_EQ(rimp::AuxiliaryMakefileName((dir + "LONGPROJECT.PRJ").c_str()), dir + "LONGPRO_.mak");
  // An existing project file, not a makefile, is what makes the name count as taken.
  std::fclose(pf_fopen((dir + "LONGPRO_.prj").c_str(), "wb"));
  EXPECT_EQ(rimp::AuxiliaryMakefileName((dir + "LONGPROJECT.PRJ").c_str()), dir + "LONGPRO1.mak");  // the number stays within eight characters
  EXPECT_EQ(rimp::AuxiliaryMakefileName((dir + "AB.PRJ").c_str()), dir + "AB_.mak");
}

TEST(ImportPredicates, TargetTypeGroups) {
  // The range runs past 23, the highest type in any group, so 24 and 25 check that unlisted values
  // belong to none.
  for (int t = 0; t < 26; ++t) {
    EXPECT_EQ(rimp::IsDllType(t), t == 1 || t == 3 || t == 11 || t == 17 || t == 21) << t;
    EXPECT_EQ(rimp::IsConsoleType(t), t == 4 || t == 19 || t == 23) << t;
    // The groups overlap: types 3, 17 and 21 are DLLs here too, while DLL types 1 and 11 are not
    // in this group. Each console type is also in it.
    EXPECT_EQ(rimp::IsWin32OrNT(t), t == 2 || t == 3 || t == 4 || t == 13 || (t >= 16 && t <= 23)) << t;
  }
}

}  // namespace helpers_test
