// The translation core: replacement modes, table order, the line limit, GUID tokens and output names.
#include "sprout/xlit.h"

#include <gtest/gtest.h>

#include <pf/com.h>

#include <set>
#include <string>

#include "pftest.h"

namespace {

using sprout::TokenEntry;
using sprout::TokenTable;

// Checks the translation from the inside out: ReplaceToken puts one entry into one line,
// TranslateLine applies a whole TokenTable in order, and BuildTokenTable makes such a table from a
// scanned description. The line passes from one entry to the next, so a replacement can itself be
// replaced by a later entry, and a line that reaches the length limit makes the call fail. The
// last tests cover the GUID texts, SetGuidTokens and the check on output names.
TEST(SproutXlit, ReplacementModes) {
  struct Case {
    const char* line;
    const char* name;
    const char* replacement;
    int mode;
    const char* want;
  };
  // Quoted mode takes in the name and at most one extension: NAME.c.d becomes "hello.c".d, with
  // the second dot outside. Identifier mode turns the space and the hyphen into underscores, so My
  // App-2 gives My_App_2.
  const Case cases[] = {
      {"NAME.exe\n", "NAME", "hello", sprout::kModePlain, "hello.exe\n"},
      {"NAME.exe x\n", "NAME", "hello", sprout::kModeQuoted, "\"hello.exe\" x\n"},
      {"NAME x\n", "NAME", "hello", sprout::kModeQuoted, "\"hello\" x\n"},
      {"NAME.c.d\n", "NAME", "hello", sprout::kModeQuoted, "\"hello.c\".d\n"},
      {"class @C_App@ : x\n", "@C_App@", "My App-2", sprout::kModeIdentifier, "class My_App_2 : x\n"},
      // Occurrences inside a replacement just written are not searched again.
      {"aXa\n", "a", "aa", sprout::kModePlain, "aaXaa\n"},
      // Names are searched with case.
      {"app.cpp APP.CPP\n", "APP.CPP", "hello.cpp", sprout::kModePlain, "app.cpp hello.cpp\n"},
      {"none here\n", "NAME", "hello", sprout::kModeQuoted, "none here\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string out;
    ASSERT_TRUE(sprout::ReplaceToken(c.line, TokenEntry{c.name, c.replacement, 0}, c.mode, &out));
    EXPECT_EQ(out, c.want);
  }
}

TEST(SproutXlit, TheLineLimit) {
  TokenEntry grow{"X", "xxxxxxxxxx", 0};
  std::string out;
  // 1094 bytes fit, 1095 reach the limit.
  EXPECT_TRUE(sprout::ReplaceToken(std::string(1094, 'a'), grow, sprout::kModePlain, &out));
  EXPECT_FALSE(sprout::ReplaceToken(std::string(1095, 'a'), grow, sprout::kModePlain, &out));
  // The one-byte X goes and ten bytes come in: 1084 + 10 = 1094 still fits, while 1085 + 10 = 1095
  // fails below.
  EXPECT_TRUE(sprout::ReplaceToken(std::string(1084, 'a') + "X", grow, sprout::kModePlain, &out));
  EXPECT_EQ(out.size(), 1094u);
  EXPECT_FALSE(sprout::ReplaceToken(std::string(1085, 'a') + "X", grow, sprout::kModePlain, &out));

  TokenTable table;
  // A matches nothing in a line of small letters, so the first entry passes and the failure
  // pointer must name the second, X.
  table.entries = {{"A", "B", 0}, grow};
  const TokenEntry* failed = nullptr;
  EXPECT_FALSE(sprout::TranslateLine(table, std::string(1085, 'a') + "X", sprout::kModePlain, &out, &failed));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->name, "X");
}

TEST(SproutXlit, TableOrderAndFileModes) {
  TokenTable table;
  table.entries = {
      {"@C_PRJ_App@", "C Hello App", sprout::kTokClass},
      {"NAME", "hello", sprout::kTokToken},
      {"_FIRST_", "_SECOND_", sprout::kTokToken},  // its replacement is the name of a later entry
      {"_SECOND_", "done", sprout::kTokToken},
  };
  struct Case {
    const char* line;
    int mode;
    const char* want;
  };
  // Quoting is decided for the whole line: an OPN file after NAME.exe leaves both names bare, as
  // DEF and PRJ do for theirs. The entry flagged kTokClass is written as an identifier in both
  // modes, so its spaces become underscores even where NAME is quoted.
  const Case cases[] = {
      {"_FIRST_\n", sprout::kModePlain, "done\n"},
      {"NAME.exe: NAME.obj\n", sprout::kModeQuoted, "\"hello.exe\": \"hello.obj\"\n"},
      {"NAME.DEF\n", sprout::kModeQuoted, "hello.DEF\n"},
      {"NAME.exe NAME.OPN\n", sprout::kModeQuoted, "hello.exe hello.OPN\n"},
      {"MAIN = NAME.PRJ\n", sprout::kModeQuoted, "MAIN = hello.PRJ\n"},
      {"@C_PRJ_App@ NAME\n", sprout::kModeQuoted, "C_Hello_App \"hello\"\n"},
      {"@C_PRJ_App@ NAME\n", sprout::kModePlain, "C_Hello_App hello\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string out;
    ASSERT_TRUE(sprout::TranslateLine(table, c.line, c.mode, &out));
    EXPECT_EQ(out, c.want);
  }
  std::string out;
  ASSERT_TRUE(sprout::TranslateLine(TokenTable{}, "NAME\n", sprout::kModePlain, &out));
  EXPECT_EQ(out, "NAME\n");
}

// Each box is answered with IDOK and not recorded; the table test reads the error from the
// returned result instead.
class QuietHost : public sprout::EngineHost {
 public:
  int ShowMessage(std::string_view, std::string_view, unsigned) override { return IDOK; }
  int CurrentPlatform() const override { return sprout::kWinNT; }
  std::string ProgramDirectory() const override { return "C:\\bin"; }
  std::optional<int> LocalYear() const override { return 2001; }
};

TEST(SproutXlit, TokenTableFromTheDescription) {
  QuietHost host;
  sprout::CIniScan scan(host);
  // The class value CApp takes the project name after its C, giving CHelloApp. [FileNames] stands
  // last so that the lines appended below fall into it.
  std::string text = "[ModuleInfo]\n_PROJECT_=Hello,token\n[ClassNames]\n@C_PRJ_App@=CApp,class\n[FileNames]\n";
  scan.ReadFromBytes(text);
  auto table = sprout::BuildTokenTable(scan);
  ASSERT_TRUE(table.ok());
  ASSERT_EQ(table->entries.size(), 2u);
  EXPECT_EQ(table->entries[1].replacement, "CHelloApp");
  EXPECT_EQ(table->entries[1].flags, uint32_t(sprout::kTokClass));
  // Lookup by name ignores case, unlike the search for names within a line.
  EXPECT_EQ(table->FindByName("@c_prj_app@"), &table->entries[1]);

  for (int i = 0; i < 126; ++i) text += "f" + std::to_string(i) + "=x,text\n";
  scan.ReadFromBytes(text);
  EXPECT_TRUE(sprout::BuildTokenTable(scan).ok());  // 128 tokens
  // The 129th token is one too many and fails the whole build, rather than being dropped.
  scan.ReadFromBytes(text + "one=more,text\n");
  auto over = sprout::BuildTokenTable(scan);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "Unable to initialize token symbols.");
}

TEST(SproutXlit, GuidTokens) {
  GUID g{0x01234567, 0x89ab, 0x4def, {0x8f, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xa7}};
  EXPECT_EQ(sprout::GuidInitializer(g), "{0x01234567,0x89ab,0x4def,{0x8f,0x01,0x02,0x03,0x04,0x05,0x06,0xa7}}");
  EXPECT_EQ(sprout::GuidRegistryForm(g), "{01234567-89AB-4DEF-8F01-0203040506A7}");

  TokenTable table;
  table.entries = {{"x", "1", 0}, {"@_guiid2_@", "old", 0}, {"@_GUIID2_@", "keep", 0}};
  sprout::SetGuidTokens(&table, g);  // only one of the two: that one is set, the first of its name
  EXPECT_EQ(table.entries[1].replacement, sprout::GuidRegistryForm(g));
  EXPECT_EQ(table.entries[2].replacement, "keep");

  // Fresh GUIDs are random (version 4) GUIDs in uuidgen's form, all different.
  std::set<std::string> seen;
  // Python's uuid reports a version only when the variant bits are right too, so the assert covers
  // both fields.
  std::string script = "import uuid,sys\nfor a in sys.argv[1:]:\n  u=uuid.UUID(a)\n  assert u.version==4, a\n";
  std::vector<std::string> argv = {"python3", "-c", script};
  for (int i = 0; i < 8; ++i) {
    GUID fresh{};
    ASSERT_EQ(CoCreateGuid(&fresh), S_OK);
    std::string form = sprout::GuidRegistryForm(fresh);
    EXPECT_TRUE(seen.insert(form).second);
    // The registry form has 38 characters; without its braces 36 remain, with hyphens at 8, 13, 18
    // and 23.
    std::string bare = form.substr(1, 36);
    for (size_t k = 0; k < bare.size(); ++k)
      EXPECT_TRUE((k == 8 || k == 13 || k == 18 || k == 23) ? bare[k] == '-' : std::isxdigit(bare[k])) << form;
    argv.push_back(bare);
  }
  // The form and uniqueness checks have run by now, so a machine without Python loses only the
  // version check.
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  EXPECT_TRUE(pftest::Run(argv).ok());
}

TEST(SproutXlit, PlainFileNames) {
  for (const char* good : {"hello.cpp", "Hello.prj", "a b.txt", "x..y"}) EXPECT_TRUE(sprout::IsPlainFileName(good)) << good;
  // Refused are the empty name, the two directory names, names with a slash, backslash or colon,
  // and a control character such as the tab. Spaces and inner dots pass, as the line above shows.
  for (const char* bad : {"", ".", "..", "..\\x.c", "a/b.c", "c:x.c", "\\x.c", "a\tb"})
    EXPECT_FALSE(sprout::IsPlainFileName(bad)) << bad;
}

}  // namespace
