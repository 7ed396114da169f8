// The project generator on small template trees written here: the walk and its failures, the
// overwrite question, output names, whole lines and the line limit, the finishing steps and their
// order, the type-library source, and the LZ line reader.
#include "sprout/generator.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <pf/com.h>

#include <optional>
#include <string>
#include <vector>

#include "pftest.h"
#include "sprout/odl.h"

namespace {

using sprout::CIniScan;
using sprout::CProjectGenerator;

// Runs the generator on template trees written to a temporary directory and compares the files it
// leaves in "out". The fixture writes the tree with Template, then its Generate scans tokens.ini,
// prepares the generator and runs it. What the run says to the user lands in this host's boxes,
// and what it asks of the environment lands in RecordingLink's calls, so a test can check
// messages, files and requests together. The last tests use the line reader, the type-library
// writer and the project file lookup directly, without a generator.
class ScriptHost : public sprout::EngineHost {
 public:
  int ShowMessage(std::string_view text, std::string_view title, unsigned style) override {
    boxes.push_back("[" + std::string(title) + "] " + std::string(text));
    // The mask leaves only the button bits, so an icon flag in the style does not hide an
    // OK/Cancel question. Other boxes get IDOK whatever okCancelAnswer holds.
    if ((style & MB_TYPEMASK) == MB_OKCANCEL) return okCancelAnswer;
    return IDOK;
  }
  int CurrentPlatform() const override { return platform; }
  std::string ProgramDirectory() const override { return "C:\\ATRIUM\\BIN"; }
  std::optional<int> LocalYear() const override { return 2001; }

  int platform = sprout::kWinNT;
  int okCancelAnswer = IDOK;
  std::vector<std::string> boxes;
};

// Records the requests to the environment, and which files were there when each came.
class RecordingLink : public sprout::EnvironmentLink {
 public:
  explicit RecordingLink(const pftest::TempDir& d) : dir(d) {}
  bool GenerateOptionFile(const std::string& optionFile, int platform, int kind) override {
    // The suffix is taken at the moment of the call: " after odl" appears only if the type-library
    // source was already on disk, which is how a test proves the order.
    calls.push_back("options " + optionFile + " " + std::to_string(platform) + " " + std::to_string(kind) +
                    (dir.exists("out/Hello.odl") ? " after odl" : ""));
    return true;
  }
  bool OpenProject(const std::string& projectFile) override {
    calls.push_back("open " + projectFile + (dir.exists("out/Hello.odl") ? " after odl" : ""));
    return true;
  }
  // A reference, so the directory must outlive the recorder.
  const pftest::TempDir& dir;
  std::vector<std::string> calls;
};

// [FileNames] comes last because Template appends its extra tokens to this text, and they have to
// land in that section.
const char kBaseTokens[] =
    "[ModuleInfo]\r\n"
    "_PROJECT_=Hello,token,\"ProgramName\"\r\n"
    "[ClassNames]\r\n"
    "@C_PRJ_Doc@=CDoc,class,docclass,\"Document Class\",[doc.cpp,doc.h]\r\n"
    "[FileNames]\r\n"
    "_PROJEC_.PRJ=_PROJEC_.prj,text\r\n"
    "_PROJEC_.def=_PROJEC_.def,text\r\n"
    "doc.cpp=_PRJ_doc.cpp,token\r\n";

class Generator : public ::testing::Test {
 protected:
  // Declared before link, which is built from it: members are initialized in this order.
  pftest::TempDir dir;
  ScriptHost host;
  RecordingLink link{dir};
  std::optional<CIniScan> scan;
  std::vector<std::string> shown;

  // S_FALSE, COM already initialized on this thread, passes as well, and like S_OK it calls for
  // the matching CoUninitialize in TearDown.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }

  // A template "tpl" with these tokens (after the base ones) and files.
  void Template(const std::string& moreTokens, const std::vector<std::pair<std::string, std::string>>& files) {
    dir.write("tpl/tokens.ini", kBaseTokens + moreTokens);
    dir.write("tpl/_PROJEC_.PRJ", "82572\r\nHello.PRJ\r\n0 0 0 0 0 doc.cpp \"\"\r\n");
    dir.write("tpl/_PROJEC_.def", "NAME _PROJECT_\r\n");
    // Written last, so a file given here under the name of a base file replaces it. A slash in the
    // name puts the file in a subdirectory.
    for (const auto& [name, text] : files) dir.write("tpl/" + name, text);
  }
  bool Generate(CProjectGenerator& gen, int kind = 2) {
    // A new scan for each run, so that nothing read from an earlier tokens.ini remains. It is a
    // member, so it also outlives the call while the generator is still in use.
    scan.emplace(host);
    scan->SetFileName(dir.win("tpl\\tokens.ini"));
    if (!scan->Read()) return false;
    // The second setting asks for the help files; the test of skipped entries turns it off to see
    // hlp left out.
    if (!gen.Prepare(dir.win("out"), dir.win("tpl"), *scan, {kind, true})) return false;
    // The status texts pile up in shown over all runs of a test; nothing here clears them.
    return gen.Generate([this](std::string_view s) { shown.emplace_back(s); });
  }
};

TEST_F(Generator, MissingTokensAreAllReportedAndNothingAfterTheFirstIsWritten) {
  // n.txt and sub.txt have tokens and could be written; they stay out only because m.txt failed
  // before them. main.16 has no token either, yet it is passed over without a report.
  Template("a.txt=a.txt,text\r\nn.txt=n.txt,text\r\nsub.txt=sub.txt,text\r\n",
           {{"a.txt", "a _PROJECT_\r\n"}, {"m.txt", "m\r\n"}, {"n.txt", "n\r\n"}, {"readme.txt", "r\r\n"},
            {"z/sub.txt", "s\r\n"}, {"main.16", "16\r\n"}});
  CProjectGenerator gen(host, link);
  EXPECT_FALSE(Generate(gen));
  // Both missing names are reported, in listing order: the first failure stops the writing but not
  // the search for further ones.
  EXPECT_EQ(host.boxes, (std::vector<std::string>{"[Error] Lookup Failed : m.txt missing in token table.",
                                                  "[Error] Lookup Failed : readme.txt missing in token table."}));
  EXPECT_EQ(dir.read("out/a.txt"), "a Hello\r\n");
  EXPECT_FALSE(dir.exists("out/n.txt"));
  EXPECT_FALSE(dir.exists("out/z"));  // no subdirectory is walked after the failure
  // The listing went on: the status still showed the later file.
  EXPECT_NE(std::find(shown.begin(), shown.end(), dir.win("out\\n.txt")), shown.end());
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(Generator, HiddenEntriesAndExamplesAreSkippedAndTheListingGoesOn) {
  // The token for nofile is of type token, not text or binary, so the file of that name is not
  // copied, neither as nofile nor as x.
  Template("b.txt=b.txt,text\r\nhelp.txt=help.txt,text\r\ns.bin=s.bin,binary\r\nnofile=x,token\r\n",
           {{".aaa", "hidden\r\n"}, {"b.txt", "b\r\n"}, {"example/e.txt", "e\r\n"}, {"hlp/help.txt", "h\r\n"},
            {"nofile", "never\r\n"}, {"deep/s.bin", std::string("\x00\x01\r\n", 4)}});
  CProjectGenerator gen(host, link);
  ASSERT_TRUE(Generate(gen)) << testing::PrintToString(host.boxes);
  EXPECT_TRUE(host.boxes.empty()) << testing::PrintToString(host.boxes);
  EXPECT_EQ(dir.read("out/b.txt"), "b\r\n");
  EXPECT_EQ(dir.read("out/hlp/help.txt"), "h\r\n");
  // The NUL and the line end come through byte for byte. The length 4 is needed, as the literal
  // would otherwise end at its first byte.
  EXPECT_EQ(dir.read("out/deep/s.bin"), std::string("\x00\x01\r\n", 4));
  EXPECT_FALSE(dir.exists("out/.aaa"));
  EXPECT_FALSE(dir.exists("out/example"));
  EXPECT_FALSE(dir.exists("out/x"));
  EXPECT_FALSE(dir.exists("out/nofile"));
  // Without help the hlp folder stays out.
  pftest::RemoveTree(dir.host("out"));
  // The output tree was removed first, so an hlp folder found below could only come from this
  // second run. The steps are spelled out because the fixture's Generate asks for help each time.
  scan.emplace(host);
  scan->SetFileName(dir.win("tpl\\tokens.ini"));
  ASSERT_TRUE(scan->Read());
  ASSERT_TRUE(gen.Prepare(dir.win("out"), dir.win("tpl"), *scan, {2, false}));
  ASSERT_TRUE(gen.Generate());
  EXPECT_FALSE(dir.exists("out/hlp"));
  EXPECT_TRUE(dir.exists("out/b.txt"));
}

TEST_F(Generator, FinishingOrderStaleFilesAndTheTypeLibrarySource) {
  Template("", {});
  CProjectGenerator gen(host, link);
  // Left over from an earlier build: a successful run has to delete it, together with the
  // Hello.def it has just made from the template.
  dir.write("out/Hello.bro", "old browse data");
  ASSERT_TRUE(Generate(gen, 2));
  EXPECT_FALSE(dir.exists("out/Hello.def"));
  EXPECT_FALSE(dir.exists("out/Hello.bro"));
  // doc.cpp in the project line becomes _PRJ_doc.cpp, and _PRJ_ is the project name in small
  // letters, so the result is hellodoc.cpp, in quotes.
  EXPECT_EQ(dir.read("out/Hello.prj"), "82572\r\nHello.PRJ\r\n0 0 0 0 0 \"hellodoc.cpp\" \"\"\r\n");
  ASSERT_TRUE(dir.exists("out/Hello.odl"));
  // The library is named after the docclass token: CDoc becomes CHelloDoc, and Library is added.
  EXPECT_NE(dir.read("out/Hello.odl").find("library CHelloDocLibrary"), std::string::npos);
  // The numbers are platform, then kind. Both requests must come after the type-library source,
  // and the option file before the project is opened.
  EXPECT_EQ(link.calls, (std::vector<std::string>{"options " + dir.win("out\\Hello.opn") + " 2 2 after odl",
                                                  "open " + dir.win("out\\Hello.prj") + " after odl"}));
  // An OCX control gets no option file; its project is still handed over.
  link.calls.clear();
  // This run finds the files of the first one; the default answer IDOK lets it overwrite them.
  ASSERT_TRUE(Generate(gen, 3));
  EXPECT_EQ(link.calls, (std::vector<std::string>{"open " + dir.win("out\\Hello.prj") + " after odl"}));
}

TEST_F(Generator, AMissingProjectFileIsReportedAndNothingIsHandedOver) {
  // The token names a project file, but the template directory holds none, so Hello.prj is never
  // written.
  dir.write("tpl/tokens.ini", "[ModuleInfo]\r\n_PROJECT_=Hello,token\r\n[FileNames]\r\n_PROJEC_.prj=_PROJEC_.prj,token\r\n"
                              "a.c=a.c,text\r\n");
  dir.write("tpl/a.c", "int a;\r\n");
  CProjectGenerator gen(host, link);
  // The run still counts as a success: the missing project file brings up a box and keeps the
  // project from being handed over, but does not change the result.
  EXPECT_TRUE(Generate(gen));
  EXPECT_EQ(host.boxes, (std::vector<std::string>{"[Assert] Program Error : Project file '" +
                                                  dir.win("out\\Hello.prj") + "' not found"}));
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(Generator, OverwriteIsAskedOncePerRunAndCancelFails) {
  Template("a.txt=a.txt,text\r\nb.bin=b.bin,binary\r\n", {{"a.txt", "new a\r\n"}, {"b.bin", "new b"}});
  dir.write("out/a.txt", "old a");
  dir.write("out/b.bin", "old b");
  {
    CProjectGenerator refused(host, link);
    // Hello.def and Hello.prj do not exist yet, so a.txt is the first file to raise the question.
    // Cancel there must leave its old text untouched.
    host.okCancelAnswer = IDCANCEL;
    EXPECT_FALSE(Generate(refused));
    EXPECT_EQ(host.boxes, (std::vector<std::string>{"[Warning] Output file 'a.txt' already exists. Overwrite All ?"}));
    EXPECT_EQ(dir.read("out/a.txt"), "old a");
  }
  host.boxes.clear();
  host.okCancelAnswer = IDOK;
  CProjectGenerator gen(host, link);
  ASSERT_TRUE(Generate(gen));
  // The refused run left its first files; the first of them is the one asked about.
  EXPECT_EQ(host.boxes, (std::vector<std::string>{"[Warning] Output file 'Hello.def' already exists. Overwrite All ?"}));
  EXPECT_EQ(dir.read("out/a.txt"), "new a\r\n");
  EXPECT_EQ(dir.read("out/b.bin"), "new b");
  EXPECT_TRUE(gen.OverwriteAnswered());
  // The next generation of the run overwrites without asking.
  host.boxes.clear();
  // Cancel is set as a trap: if the question came up again, this run would fail.
  host.okCancelAnswer = IDCANCEL;
  ASSERT_TRUE(Generate(gen));
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Generator, OutputNamesStayInTheProjectDirectory) {
  // In turn: a step up, a drive prefix, a subdirectory, the parent directory itself and a control
  // character.
  const char* names[] = {"..\\evil.txt", "C:evil.txt", "sub/evil.txt", "..", "a\x01.txt"};
  for (const char* bad : names) {
    SCOPED_TRACE(bad);
    host.boxes.clear();
    // Each name starts from empty trees; otherwise files of the previous case would bring up the
    // overwrite question and add a second box.
    pftest::RemoveTree(dir.host("tpl"));
    pftest::RemoveTree(dir.host("out"));
    Template(std::string("a.txt=") + bad + ",text\r\n", {{"a.txt", "a\r\n"}});
    CProjectGenerator gen(host, link);
    EXPECT_FALSE(Generate(gen));
    ASSERT_EQ(host.boxes.size(), 1u) << testing::PrintToString(host.boxes);
    EXPECT_EQ(host.boxes[0], std::string("[Error] Lookup Failed : ") + bad + " is not a file name in the project directory.");
    // From out, the first name would land here, in the directory above.
    EXPECT_FALSE(dir.exists("evil.txt"));
  }
}

TEST_F(Generator, WholeLinesTheLineLimitAndEmptyFiles) {
  // A token at the far end of a long line is found; a line that grows to the limit fails.
  const std::string longLine = std::string(600, '.') + "_PROJECT_ and NAME\r\n";
  // With its line end this line has 1085 + 8 + 1 = 1094 bytes and still fits. Each NAME turned
  // into hello adds one byte, and 1096 is over the limit.
  const std::string tooLong = std::string(1085, '.') + "NAMENAME\r\n";
  Template("NAME=_PRJ_,token,ignore\r\nlong.txt=long.txt,text\r\nz.txt=z.txt,text\r\nempty.txt=empty.txt,text\r\n",
           {{"long.txt", "first\n" + longLine + tooLong + "never\r\n"}, {"z.txt", "z\r\n"}});
  CProjectGenerator gen(host, link);
  EXPECT_FALSE(Generate(gen));
  // The box carries the name of the token that failed as its title, not the word Error.
  EXPECT_EQ(host.boxes, (std::vector<std::string>{"[NAME] Failed to xlate token"}));
  // Lines finished before the failure stay in the output file. The first one ended in a bare
  // newline and is written with CR LF.
  EXPECT_EQ(dir.read("out/long.txt"), "first\r\n" + std::string(600, '.') + "Hello and hello\r\n");
  EXPECT_FALSE(dir.exists("out/z.txt"));

  pftest::RemoveTree(dir.host("tpl"));
  pftest::RemoveTree(dir.host("out"));
  host.boxes.clear();
  Template("empty.txt=empty.txt,text\r\n", {{"empty.txt", ""}});
  CProjectGenerator second(host, link);
  // An empty input file counts as one that cannot be opened, so the run fails instead of writing
  // an empty output.
  EXPECT_FALSE(Generate(second));
  EXPECT_EQ(host.boxes, (std::vector<std::string>{"[Fatal Error] Failed to open input file " +
                                                  dir.win("tpl\\empty.txt") + "."}));
}

TEST_F(Generator, PrepareRefusesAMissingTemplateAndTooManyTokens) {
  CIniScan empty(host);
  CProjectGenerator gen(host, link);
  EXPECT_FALSE(gen.Prepare(dir.win("out"), dir.win("nothere"), empty, {}));
  std::string tokens = "[ModuleInfo]\r\n_PROJECT_=Hello,token\r\n[FileNames]\r\n";
  // With _PROJECT_ this makes 130 tokens, above the 128 that a token table holds. Reading them
  // succeeds; only Prepare refuses them.
  for (int i = 0; i < 129; ++i) tokens += "t" + std::to_string(i) + "=x,token\r\n";
  dir.write("big/tokens.ini", tokens);
  CIniScan big(host);
  big.SetFileName(dir.win("big\\tokens.ini"));
  ASSERT_TRUE(big.Read());
  EXPECT_FALSE(gen.Prepare(dir.win("out"), dir.win("big"), big, {}));
  EXPECT_EQ(host.boxes, (std::vector<std::string>{"[Fatal Error] Seedwright database directory " + dir.win("nothere") +
                                                      " does not exist.",
                                                  "[Warning] Unable to initialize token symbols."}));
}

TEST(SproutLineReader, LinesAsTheTranslationSeesThem) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Line ends are reduced to a bare newline, and a last line without one is returned without one.
  // A single 0x1a at the very end is dropped, but two of them followed by more text are kept as
  // data. The 700-byte line must come back whole, not in pieces.
  const Case cases[] = {
      {"a\r\nb\n\r\nc", {"a\n", "b\n", "\n", "c"}},
      {"x\r\n\x1a", {"x\n"}},
      {"x\r\n\x1a\x1a\r\nafter", {"x\n", "\x1a\x1a\n", "after"}},
      {std::string(700, 'w') + "\r\n", {std::string(700, 'w') + "\n"}},
  };
  pftest::TempDir dir;
  for (const Case& c : cases) {
    dir.write("f.txt", c.bytes);
    sprout::CLzLineReader reader;
    ASSERT_TRUE(reader.Open(dir.win("f.txt")));
    std::vector<std::string> got;
    for (std::string line; reader.ReadLine(&line);) got.push_back(line);
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes);
  }
  dir.write("empty.txt", "");
  sprout::CLzLineReader reader;
  // Open refuses an empty file just as it does a missing one, so a caller cannot tell the two
  // apart by the result.
  EXPECT_FALSE(reader.Open(dir.win("empty.txt")));
  EXPECT_FALSE(reader.Open(dir.win("none.txt")));
}

TEST(SproutOdl, TheSourceForBothFormsAndItsName) {
  pftest::TempDir dir;
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  GUID lib{0x01234567, 0x89AB, 0x4CDE, {0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}};
  // The flag picks the imported library: false gives stdole.tlb, true gives stdole32.tlb.
  sprout::COdlWriter w16(dir.win("HELLO.PRJ"), false);
  EXPECT_EQ(w16.FilePath(), dir.win("HELLO.odl"));
  ASSERT_TRUE(w16.Write("CHelloDoc", lib));
  const std::string text = dir.read("HELLO.odl");
  // Searching backwards from position 0 can match only at the start, so this tests how the text
  // begins.
  EXPECT_EQ(text.rfind("/*\r\n *HELLO.odl\r\n*/\r\n\r\n[\r\n\tuuid(01234567-89AB-4CDE-F012-3456789ABCDE),\r\n", 0), 0u);
  EXPECT_NE(text.find("\timportlib(\"stdole.tlb\");\r\n"), std::string::npos);
  EXPECT_NE(text.find("library CHelloDocLibrary\r\n"), std::string::npos);
  EXPECT_NE(text.find("\tcoclass _CHelloDoc\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t//{{AFX_ODL_METHOD(CHelloDoc)\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");
  // A dollar sign left in the text would mean a placeholder that was not filled in.
  EXPECT_EQ(text.find('$'), std::string::npos);
  sprout::COdlWriter w32(dir.win("v1.2\\proj"), true);
  // The dot in v1.2 belongs to the directory, not to an extension, so .odl is added after proj and
  // nothing is cut off.
  EXPECT_EQ(w32.FilePath(), dir.win("v1.2\\proj.odl"));
  EXPECT_NE(w32.ExpandPlaceholders("C", lib).find("importlib(\"stdole32.tlb\")"), std::string::npos);
  // Write does not create missing directories; it returns false.
  EXPECT_FALSE(sprout::COdlWriter(dir.win("no\\such\\dir\\x.prj"), true).Write("C", lib));
  CoUninitialize();
}

TEST(SproutProjectFile, TheProjectTokenByPlatform) {
  class Host : public sprout::EngineHost {
   public:
    int ShowMessage(std::string_view, std::string_view, unsigned) override { return IDOK; }
    int CurrentPlatform() const override { return platform; }
    std::string ProgramDirectory() const override { return "C:\\BIN"; }
    std::optional<int> LocalYear() const override { return 2001; }
    int platform = 1;
  } host;
  const std::string module = "[ModuleInfo]\r\n_PROJECT_=Hello,token\r\n";
  const std::string both = module + "[FileNames]\r\nproject.16=_PROJEC_.p16,text\r\nproject.32=_PROJEC_.p32,text\r\n";
  struct Case {
    int platform;
    std::string tokens;
    const char* name;
    const char* spec;
  };
  // The last case has no project.32: platform 3 must then fall back to _PROJEC_.PRJ and not take
  // the project.16 entry, although that comes first.
  const Case cases[] = {
      {1, both, "project.16", "Hello.p16"},
      {3, both, "project.32", "Hello.p32"},
      {3, module + "[FileNames]\r\nproject.16=a,text\r\n_PROJEC_.PRJ=b,text\r\n", "_PROJEC_.PRJ", "b"},
  };
  for (const Case& c : cases) {
    // FindProjectFileSpec takes no platform argument, so the host has to carry the same one that
    // is passed to FindProjectFileTokenName.
    host.platform = c.platform;
    CIniScan scan(host);
    scan.ReadFromBytes(c.tokens);
    std::string name, spec;
    EXPECT_TRUE(sprout::FindProjectFileTokenName(scan, c.platform, &name));
    EXPECT_EQ(name, c.name);
    EXPECT_TRUE(sprout::FindProjectFileSpec(scan, &spec));
    EXPECT_EQ(spec, c.spec);
  }
}

}  // namespace
