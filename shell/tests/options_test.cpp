// The configuration file: its bytes through our own listing against golden text, a round trip,
// the one-byte save-flag patch, the failure paths of loading, the workspace entries kept equal
// across the sets, and the recent programs with their Debug menu items.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

#include "cfgbytes.h"
#include "cfgdump.h"
#include "dbgsettings_rules.h"
#include "envoptions.h"
#include "exclist.h"
#include "options.h"
#include "pftest.h"
#include "workspace_sets.h"
#include "workspace_toolbox.h"

namespace {

using namespace atrium;

std::vector<uint8_t> OptTestRead(const std::string& host) {
  std::ifstream f(host, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void OptTestWrite(const std::string& host, const std::vector<uint8_t>& bytes) {
  std::ofstream f(host, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string OptGolden(const std::string& name) {
  std::ifstream f(std::string(GOLDEN_DIR) + "/" + name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A private configuration directory and program directory per test.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.mkdir("cfg");
    dir_.mkdir("prog");
    Options::SetDirectories(dir_.win("cfg"), dir_.win("prog"));
    Options::ClearRecentExes();
    Options::PaletteState().clear();
    Workspace::SetScreenWidth(800);
    // The Workspace toolbox's default tabs follow the number of sets: one.
    Workspace::Reset();
    WorkspaceToolbox::Refresh();
    Options::SetDefaults();
    Options::Apply();
  }
  void TearDown() override {
    Workspace::SetScreenWidth(0);
    Options::PaletteState().clear();
    Options::SetDefaults();
  }
  std::string Cfg() const { return dir_.host("cfg/QOV32.CFG"); }
  std::string Def() const { return dir_.host("prog/QOVDEF32.CFG"); }
  pftest::TempDir dir_;
};

TEST_F(ConfigFile, DefaultsAreWrittenByteExactAndListedFieldByField) {
  Options::Init();
  EXPECT_FALSE(Options::WasRead());  // nothing to read: the defaults were written
  const std::vector<uint8_t> bytes = OptTestRead(Cfg());
  ASSERT_GT(bytes.size(), 180u);
  // Header, then the 172-byte block, then the Java list of 33 entries.
  EXPECT_EQ(bytes[0], 0x6D);
  EXPECT_EQ(bytes[1], 0x73);
  EXPECT_EQ(bytes[2], 0x93);
  EXPECT_EQ(bytes[3], 0x03);
  EXPECT_EQ(bytes[4 + 172], 33);
  EXPECT_EQ(bytes[4 + 172 + 1], 0);
  // The first Java entry: code 1, action 1, then its name's length and bytes.
  const uint8_t first[] = {1, 0, 0, 0, 1, 21, 0, 'j', 'a', 'v', 'a', '.'};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 178, bytes.begin() + 178 + sizeof first),
            std::vector<uint8_t>(first, first + sizeof first));
  const std::string dump = CfgDump::Dump(bytes, 0);
  const std::string golden = OptGolden("config_defaults.dump");
  if (dump != golden) std::ofstream(std::string(GOLDEN_DIR) + "/config_defaults.dump.actual") << dump;
  EXPECT_EQ(dump, golden);
}

// The default file the build places beside the program holds exactly the built-in defaults, and
// a first start copies it as the user's file.
TEST_F(ConfigFile, ShippedDefaultFileIsTheBuiltInDefaults) {
  const std::vector<uint8_t> shipped = OptTestRead(ATRIUM_DEFCFG_PATH);
  ASSERT_GT(shipped.size(), 180u);
  Workspace::SetScreenWidth(0);  // the layer's standard screen, as in the build
  Options::SetDefaults();
  Options::Apply();
  EXPECT_EQ(Options::Serialise(), shipped);
  OptTestWrite(Def(), shipped);
  Options::Init();
  EXPECT_TRUE(Options::WasRead());
  EXPECT_EQ(OptTestRead(Cfg()), shipped);
  EXPECT_EQ(Workspace::Count(), 1);
  EXPECT_EQ(Workspace::Name(1), "Editing");
}

TEST_F(ConfigFile, RoundTripKeepsEveryByteAndTheAddressFieldsAreWrittenZero) {
  BYTE* block = EnvOptions::Block();
  block[6] = 0x5A;
  block[152] = 0x05;
  block[160] = 0xEE;  // an address once: never written
  block[171] = 0xEE;
  Options::Live().tabWidth = 3;
  ExcList::Select(ExcList::kNative);
  std::vector<ExcList::ExceptionEntry> list = ExcList::Get();
  list.push_back({0xC0001234, 0, "Mine"});
  ExcList::Set(list);
  Options::PaletteState().assign({1, 2, 3, 4, 5});
  ASSERT_TRUE(Workspace::Add("Debugging", false));
  Workspace::WindowEntry source = Workspace::DefaultEntry(Workspace::kKindSource, 800);
  source.path = "C:\\src\\main.c";
  source.line = 42;
  Workspace::AddWindow(Workspace::kKindSource, &source);
  Workspace::Entry(1, Workspace::kKindRegister, 0)->regByte = 7;
  ASSERT_TRUE(Options::Save(true));

  const std::vector<uint8_t> written = OptTestRead(Cfg());
  EXPECT_EQ(written[4 + 160], 0);
  EXPECT_EQ(written[4 + 171], 0);
  EXPECT_EQ(written[4 + 8], 3);  // the live tab width was collected
  ASSERT_TRUE(Options::Parse(written));
  EXPECT_EQ(Options::Serialise(), written);
  EXPECT_EQ(Workspace::Count(), 2);
  ASSERT_EQ(Workspace::EntryCount(2, Workspace::kKindSource), 1);
  EXPECT_EQ(Workspace::Entry(2, Workspace::kKindSource, 0)->path, "C:\\src\\main.c");
  EXPECT_EQ(Workspace::Entry(2, Workspace::kKindSource, 0)->line, 42);
  ExcList::Select(ExcList::kNative);
  EXPECT_EQ(ExcList::Get().back().name, "Mine");
  const std::string dump = CfgDump::Dump(written, 5);
  EXPECT_NE(dump.find("palette state 0102030405"), std::string::npos);
  EXPECT_NE(dump.find("kind 6 path \"C:\\\\src\\\\main.c\" line 42"), std::string::npos);
  EXPECT_NE(dump.find("kind 9 byte 7"), std::string::npos);
  EXPECT_EQ(dump.find("trailing"), std::string::npos);
  EXPECT_EQ(dump.find("short"), std::string::npos);
}

TEST_F(ConfigFile, OldVersionTakesTheJavaDefaultsAndIsWrittenBackAsTheNewOne) {
  ExcList::Select(ExcList::kJava);
  ExcList::Set({{7, 0, "only.One"}});
  Options::Collect();
  std::vector<uint8_t> bytes = Options::Serialise();
  bytes[2] = 0x92;  // version 914
  bytes[4 + 8] = 0;  // tab width 0
  bytes[4 + 9] = 0;
  OptTestWrite(Cfg(), bytes);
  Options::SetDefaults();
  Options::Init();
  ASSERT_TRUE(Options::WasRead());
  ExcList::Select(ExcList::kJava);
  EXPECT_EQ(ExcList::Get().size(), 33u);
  EXPECT_EQ(Options::Live().tabWidth, 8);
  ASSERT_TRUE(Options::Save(true));
  const std::vector<uint8_t> again = OptTestRead(Cfg());
  EXPECT_EQ(again[2], 0x93);
  EXPECT_EQ(again[4 + 164], 33);
}

TEST_F(ConfigFile, FailedLoadsTakeTheirPaths) {
  std::vector<uint8_t> good = Options::Serialise();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool read;  // the file counts as read
  };
  std::vector<uint8_t> otherVersion = good, otherMagic = good, shortFile(good.begin(), good.end() - 30);
  otherVersion[2] = 0x94;  // 916
  otherMagic[0] = 0x6E;
  // The workspace count follows the two lists.
  CfgBytes::Writer lists;
  ExcList::Select(ExcList::kJava);
  ExcList::Write(lists);
  ExcList::Select(ExcList::kNative);
  ExcList::Write(lists);
  const size_t setsAt = 4 + 172 + lists.Data().size();
  std::vector<uint8_t> noSets(good.begin(), good.begin() + static_cast<long>(setsAt));
  noSets.insert(noSets.end(), {0, 0});
  std::vector<uint8_t> noCurrent = good;
  noCurrent[4 + 56] = 3;  // names a set the file does not hold
  const Case cases[] = {
      {"another version", otherVersion, false},
      {"another magic", otherMagic, false},
      {"short file", shortFile, false},
      {"no workspace", noSets, false},
      {"no current workspace", noCurrent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options::SetDefaults();
    std::vector<uint8_t> marked = c.bytes;
    marked[4 + 1] = 1;
    OptTestWrite(Cfg(), marked);
    OptTestWrite(dir_.host("cfg/qov.ini"), {});
    WritePrivateProfileStringA("DebugMRUList32", "LastEXE0", dir_.win("prog\\QOVDEF32.CFG").c_str(),
                               Options::IniPath().c_str());
    std::vector<uint8_t> shipped = good;
    shipped[4 + 1] = 1;  // the default file is never consulted on these paths
    OptTestWrite(Def(), shipped);
    Options::ClearRecentExes();
    Options::Init();
    EXPECT_EQ(Options::WasRead(), c.read);
    EXPECT_EQ(Options::Live().flipScreen, 0);  // the built-in defaults
    EXPECT_TRUE(Options::RecentExes().empty());  // not loaded without a file read
    EXPECT_EQ(OptTestRead(Cfg()), good);
  }
}

TEST_F(ConfigFile, MissingFileIsCopiedFromTheDefaultFileAndAnUnreadableOneIsLeftAlone) {
  std::vector<uint8_t> shipped = Options::Serialise();
  shipped[4 + 1] = 1;  // flip screen on in the shipped file
  OptTestWrite(Def(), shipped);
  Options::Init();
  EXPECT_TRUE(Options::WasRead());
  EXPECT_EQ(Options::Live().flipScreen, 1);
  EXPECT_EQ(OptTestRead(Cfg()), shipped);

  // A configuration file that exists but cannot be read: built-in defaults, the file untouched.
  ASSERT_EQ(remove(Cfg().c_str()), 0);
  ASSERT_EQ(mkdir(Cfg().c_str(), 0700), 0);
  Options::Init();
  EXPECT_FALSE(Options::WasRead());
  EXPECT_EQ(Options::Live().flipScreen, 0);
  EXPECT_FALSE(Options::Save(true));
  struct stat st {};
  ASSERT_EQ(stat(Cfg().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  rmdir(Cfg().c_str());
}

TEST_F(ConfigFile, WithSaveOnExitOffExitChangesExactlyOneByte) {
  ASSERT_TRUE(Options::Save(true));
  const std::vector<uint8_t> before = OptTestRead(Cfg());
  // Changes that a full save would write.
  Options::Live().tabWidth = 5;
  ASSERT_TRUE(Workspace::Add("Other", false));
  EnvOptions::Block()[0] = 0;
  ASSERT_TRUE(Options::Save(false));
  const std::vector<uint8_t> after = OptTestRead(Cfg());
  ASSERT_EQ(after.size(), before.size());
  size_t differing = 0;
  for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  EXPECT_EQ(differing, 1u);
  EXPECT_EQ(after[4], 0);
  EXPECT_FALSE(dir_.exists("cfg/QOV32.$FG"));  // the temporary is gone
  // With the flag on, the whole file is written again.
  EnvOptions::Block()[0] = 1;
  ASSERT_TRUE(Options::Save(false));
  EXPECT_GT(OptTestRead(Cfg()).size(), before.size());
}

TEST_F(ConfigFile, DisagreeingWorkspaceSetsAreDiscardedForTheDefaultFile) {
  std::vector<uint8_t> shipped = Options::Serialise();
  OptTestWrite(Def(), shipped);
  // A file whose second set lacks the first set's source window.
  ASSERT_TRUE(Workspace::Add("Second", false));
  Workspace::WindowEntry source = Workspace::DefaultEntry(Workspace::kKindSource, 800);
  source.path = "C:\\a.c";
  Workspace::AddWindow(Workspace::kKindSource, &source);
  EXPECT_EQ(Workspace::EntryCount(1, Workspace::kKindSource), 1);
  EXPECT_EQ(Workspace::EntryCount(2, Workspace::kKindSource), 1);
  EXPECT_EQ(Workspace::Entry(2, Workspace::kKindSource, 0)->place.invisible, 1);
  EXPECT_EQ(Workspace::Entry(1, Workspace::kKindSource, 0)->place.invisible, 0);
  Workspace::Entry(2, Workspace::kKindSource, 0)->path = "C:\\b.c";
  ASSERT_TRUE(Options::Save(true));
  Options::Init();
  EXPECT_TRUE(Options::WasRead());
  EXPECT_EQ(Workspace::Count(), 1);
  EXPECT_EQ(OptTestRead(Cfg()), shipped);

  // Agreeing sets: a source file that no longer exists keeps its slot, blanked everywhere.
  ASSERT_TRUE(Workspace::Add("Second", true));
  Workspace::AddWindow(Workspace::kKindSource, &source);
  ASSERT_TRUE(Options::Save(true));
  Options::Init();
  ASSERT_EQ(Workspace::Count(), 2);
  ASSERT_EQ(Workspace::EntryCount(2, Workspace::kKindSource), 1);
  EXPECT_EQ(Workspace::Entry(1, Workspace::kKindSource, 0)->path, "");
  EXPECT_EQ(Workspace::Entry(2, Workspace::kKindSource, 0)->path, "");
  // Closing the window takes its entry from every set.
  EXPECT_TRUE(Workspace::RemoveWindow(Workspace::kKindSource, 0));
  EXPECT_EQ(Workspace::EntryCount(1, Workspace::kKindSource), 0);
  EXPECT_EQ(Workspace::EntryCount(2, Workspace::kKindSource), 0);
  EXPECT_FALSE(Workspace::RemoveWindow(Workspace::kKindSource, 0));
}

TEST_F(ConfigFile, ResetTakesTheStoredSetOfTheSameName) {
  ASSERT_TRUE(Workspace::Add("Debugging", false));
  ASSERT_TRUE(Workspace::Switch(2, false));
  Workspace::Entry(2, 4, 0)->place.x = 10;
  ASSERT_TRUE(Options::Save(true));
  Workspace::Entry(2, 4, 0)->place.x = 99;
  Workspace::Entry(1, 4, 0)->place.x = 77;
  ASSERT_TRUE(Options::ResetWorkspace());
  EXPECT_EQ(Workspace::Entry(2, 4, 0)->place.x, 10);
  EXPECT_EQ(Workspace::Entry(1, 4, 0)->place.x, 77);  // only the current set is reset
  EXPECT_EQ(Workspace::CurrentNumber(), 2);
  // No stored set of the name: nothing changes.
  ASSERT_TRUE(Workspace::Rename(2, "Elsewhere"));
  Workspace::Entry(2, 4, 0)->place.x = 55;
  EXPECT_FALSE(Options::ResetWorkspace());
  EXPECT_EQ(Workspace::Entry(2, 4, 0)->place.x, 55);
  EXPECT_EQ(Workspace::Name(2), "Elsewhere");
}

TEST_F(ConfigFile, RecentProgramsListIniAndDebugMenu) {
  std::vector<std::string> programs;
  for (int i = 0; i < 9; ++i) {
    const std::string name = "prog\\P" + std::to_string(i) + ".EXE";
    dir_.write("prog/P" + std::to_string(i) + ".EXE", "x");
    programs.push_back(dir_.win(name));
  }
  for (const std::string& p : programs) Options::AddRecentExe(p);
  ASSERT_EQ(Options::RecentExes().size(), 8u);
  EXPECT_EQ(Options::RecentExes().front(), programs[1]);  // the oldest was dropped
  // A listed path in another letter case is only moved; "\.\" is folded.
  std::string lower = programs[2];
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  Options::AddRecentExe(lower);
  EXPECT_EQ(Options::RecentExes().size(), 8u);
  EXPECT_EQ(Options::RecentExes().back(), programs[2]);
  Options::AddRecentExe(dir_.win("prog\\.\\P3.EXE"));
  EXPECT_EQ(Options::RecentExes().back(), programs[3]);

  Options::SaveRecentExes();
  char value[300];
  GetPrivateProfileStringA("DebugMRUList32", "LastEXE7", "", value, sizeof value, Options::IniPath().c_str());
  EXPECT_EQ(std::string(value), programs[3]);
  Options::ClearRecentExes();
  ASSERT_EQ(remove(dir_.host("prog/P5.EXE").c_str()), 0);
  Options::LoadRecentExes();
  EXPECT_EQ(Options::RecentExes().size(), 7u);  // the deleted one is not taken back
  EXPECT_EQ(Options::RecentExes().back(), programs[3]);

  HMENU debug = CreatePopupMenu();
  AppendMenuA(debug, MF_STRING, 101, "&Run");
  Options::BuildRecentExeMenu(debug, true);
  ASSERT_EQ(GetMenuItemCount(debug), 2 + 7);
  char text[300];
  GetMenuStringA(debug, 2, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text).substr(0, 3), "&1 ");
  EXPECT_EQ(GetMenuItemID(debug, 2), 326u);  // the newest: last in the list
  GetMenuStringA(debug, 8, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text).substr(0, 3), "&7 ");
  EXPECT_EQ(GetMenuItemID(debug, 8), 320u);
  // A deleted program goes at the next build; the numbers stay consecutive.
  ASSERT_EQ(remove(dir_.host("prog/P3.EXE").c_str()), 0);
  Options::BuildRecentExeMenu(debug, false);
  ASSERT_EQ(GetMenuItemCount(debug), 2 + 6);
  GetMenuStringA(debug, 2, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text).substr(0, 3), "&1 ");
  EXPECT_EQ(GetMenuState(debug, 320, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  std::string path;
  ASSERT_TRUE(Options::RecentExeById(320, &path));
  EXPECT_EQ(path, Options::RecentExes().back());
  EXPECT_FALSE(Options::RecentExeById(327, &path));
  EXPECT_EQ(path, "");
  DestroyMenu(debug);
}

TEST(DebuggerSettingsRules, TipDelayRemoteAgentAndExceptionNumbers) {
  struct Delay {
    const char* text;
    bool valid;
    const char* after;
  };
  const Delay delays[] = {{"100", false, "250"}, {"9000", false, "5000"}, {"abc", false, "250"}, {"", false, "250"},
                          {"250", true, "250"},  {"5000", true, "5000"}, {"1200 ", false, "250"}};
  for (const Delay& d : delays) {
    std::string text = d.text;
    EXPECT_EQ(DbgSettingsRules::CheckTipDelay(&text), d.valid) << d.text;
    EXPECT_EQ(text, d.after) << d.text;
  }
  // The Java page refuses OK with the message; remote debugging needs both values, whatever the delay.
  DbgSettingsRules::JavaGeneral page;
  std::string message;
  page.tipDelay = "100";
  EXPECT_FALSE(DbgSettingsRules::QueryJavaGeneral(&page, &message));
  EXPECT_EQ(message, "Value Tip delay must be a whole number between 250 and 5000.");
  EXPECT_EQ(page.tipDelay, "250");
  page.remote = true;
  page.host = "agent.example";
  EXPECT_FALSE(DbgSettingsRules::QueryJavaGeneral(&page, &message));
  EXPECT_EQ(message, "Remote debugging requires both an agent password and a host address");
  page.password = "secret";
  EXPECT_TRUE(DbgSettingsRules::QueryJavaGeneral(&page, &message));
  page.valueTips = false;
  page.tipDelay = "x";
  EXPECT_TRUE(DbgSettingsRules::QueryJavaGeneral(&page, &message));  // not checked with tips off

  struct Code {
    const char* text;
    bool valid;
    uint32_t code;
  };
  const Code codes[] = {{"c0000005 ", true, 0xC0000005}, {"c0000005\t", true, 0xC0000005}, {"c0000005x", false, 0},
                        {" c0000005", false, 0},        {"", false, 0},                   {"  ", false, 0},
                        {"100000000", false, 0},        {"FFFFFFFF", true, 0xFFFFFFFF}};
  for (const Code& c : codes) {
    uint32_t code = 0;
    EXPECT_EQ(DbgSettingsRules::ParseCode(c.text, &code), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }

  // Add for a new code, Replace for a listed one; Reset keeps the user's lines.
  std::vector<std::string> lines;
  for (const auto& e : ExcList::Defaults(ExcList::kNative)) lines.push_back(DbgSettingsRules::FormatLine(e));
  EXPECT_EQ(lines[0], "c0000005\tAccess Violation\tAlways Stop");
  DbgSettingsRules::ButtonStates b = DbgSettingsRules::Buttons("c0000005 ", lines);
  EXPECT_FALSE(b.add);
  EXPECT_TRUE(b.replace);
  b = DbgSettingsRules::Buttons("e0001234", lines);
  EXPECT_TRUE(b.add);
  EXPECT_FALSE(b.replace);
  b = DbgSettingsRules::Buttons("c0000005x", lines);
  EXPECT_FALSE(b.add || b.replace);
  DbgSettingsRules::AddOrReplace(lines, DbgSettingsRules::FormatLine({0xE0001234, 0, "Mine"}));
  DbgSettingsRules::AddOrReplace(lines, DbgSettingsRules::FormatLine({0xC0000005, 1, "Renamed"}));
  EXPECT_EQ(lines.size(), 24u);
  DbgSettingsRules::Reset(lines, ExcList::kNative);
  EXPECT_EQ(lines.size(), 24u);
  std::vector<ExcList::ExceptionEntry> list = DbgSettingsRules::FromLines(lines);
  ASSERT_EQ(list.size(), 24u);
  EXPECT_EQ(list[0].code, 0xC0000005u);  // reset to its default: action 0 first
  EXPECT_EQ(list[0].name, "Access Violation");
  EXPECT_EQ(list[1].code, 0xE0001234u);
  EXPECT_EQ(list[1].name, "Mine");
  EXPECT_EQ(list[1].action, 0u);
  EXPECT_EQ(list[2].code, 0x40010005u);
}

// The configuration file's rule for a file that ends early: a value cut by the end keeps the bytes
// that are there, what is missing reads as zeros, and the stream says it ran short.
TEST(CfgBytesReader, AFileThatEndsEarlyReadsZerosForWhatIsMissing) {
  const uint8_t bytes[] = {0x34, 0x12, 0x78, 'a', 'b'};
  struct Case {
    const char* what;
    size_t size;
    std::function<std::string(CfgBytes::Reader&)> read;
    std::string expected;
    bool isShort;
  };
  auto hex = [](uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return std::string(text);
  };
  const Case kCases[] = {
      {"a word", 5, [&](CfgBytes::Reader& r) { return hex(r.U16()); }, "1234", false},
      {"a word cut after its first byte", 3, [&](CfgBytes::Reader& r) { r.U16(); return hex(r.U16()); }, "78", true},
      {"a long cut inside", 3, [&](CfgBytes::Reader& r) { return hex(r.U32()); }, "781234", true},
      {"bytes past the end", 5,
       [](CfgBytes::Reader& r) {
         r.U16();
         r.U8();
         char got[4] = {'x', 'x', 'x', 'x'};
         r.Bytes(got, 4);
         return std::string(got, 4);
       },
       std::string("ab\0\0", 4), true},
      {"a fixed field cut by the end", 5, [](CfgBytes::Reader& r) { r.U16(); r.U8(); return r.Fixed(8); }, "ab", true},
      {"nothing at all", 0, [&](CfgBytes::Reader& r) { return hex(r.U8()); }, "0", true},
  };
  for (const Case& c : kCases) {
    CfgBytes::Reader r(bytes, c.size);
    EXPECT_EQ(c.read(r), c.expected) << c.what;
    EXPECT_EQ(r.Short(), c.isShort) << c.what;
    EXPECT_EQ(r.Left(), 0u + (c.isShort ? 0u : c.size - 2)) << c.what;
  }
}

}  // namespace
