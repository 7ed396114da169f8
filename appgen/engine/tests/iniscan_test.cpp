// The template description reader: token lines, sections and platform names, default names and
// the page look-ups, on tokens.ini texts written here.
#include "sprout/iniscan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pftest.h"

namespace {

using sprout::CIniScan;
using sprout::CIniToken;

// Checks the reader on template texts held in the tests, and on one small file, with a host that
// records instead of asking Windows. RecordingHost answers with a fixed folder and a settable
// platform and year, and keeps each message box as one string, title first. Comparing that list as
// a whole also catches an extra, missing or misplaced message. Some tests clear it after the first
// read, because kTemplate contains a faulty line on purpose.
class RecordingHost : public sprout::EngineHost {
 public:
  int ShowMessage(std::string_view text, std::string_view title, unsigned) override {
    boxes.push_back(std::string(title) + ": " + std::string(text));
    return IDOK;
  }
  int CurrentPlatform() const override { return platform; }
  // The mixed case lets a test see that SetExecutablePath lowers it.
  std::string ProgramDirectory() const override { return "C:\\Tools\\Atrium\\BIN"; }
  std::optional<int> LocalYear() const override { return year; }

  int platform = sprout::kWinNT;
  std::optional<int> year = 2001;
  std::vector<std::string> boxes;
};

TEST(SproutTokenLine, ItemsFlagsAndFaults) {
  struct Case {
    const char* line;
    bool ok;
    const char* name;
    const char* replacement;
    uint32_t flags;
    const char* description;
    const char* source;
    const char* header;
    const char* fault;  // the first box's text after a fault
  };
  // Flags are sums of bits: text is 0x01 and binary adds 0x04 to make 0x05. In 0x3a class gives
  // 0x02, and token, ignore and docclass together the other 0x38. The yeartext row expects 2001
  // from the host and not 1994 from the line.
  const Case cases[] = {
      {"a=b,text", true, "a", "b", 0x01, "", "", "", nullptr},
      {"x = y,text", true, "x ", " y", 0x01, "", "", "", nullptr},
      {"a=b,Text,BINARY", true, "a", "b", 0x05, "", "", "", nullptr},
      {"a=b,text,", true, "a", "b", 0x01, "", "", "", nullptr},
      {"a=b,token,ignore,DocClass,class", true, "a", "b", 0x3a, "", "", "", nullptr},
      {"a==b,text", true, "a", "=b", 0x01, "", "", "", nullptr},
      {"y=1994,yeartext,\"CopyrightYear\"", true, "y", "2001", 0x01, "CopyrightYear", "", "", nullptr},
      {"@C_PRJ_App@=CApp,class,\"Application Class\",[appsrc,apphdr]", true, "@C_PRJ_App@", "CApp", 0x02,
       "Application Class", "appsrc", "apphdr", nullptr},
      {"@C_PRJ_App@=CApp,class,[appsrc,apphdr],\"late\"", false, "", "", 0, "", "", "", "Token type not recognized."},
      {"a=b,text,\"Hello, world\"", false, "", "", 0, "", "", "", "Closing quote is missing."},
      {"ab,text", false, "", "", 0, "", "", "", "= Missing in token"},
      {"a=b", false, "", "", 0, "", "", "", "Replacement token missing in token"},
      {"a=b,texts", false, "", "", 0, "", "", "", "Token type not recognized."},
      {"a=b,,text", false, "", "", 0, "", "", "", "Token type not recognized."},
      {"a=b,class,[appsrc", false, "", "", 0, "", "", "", "Class's Header Filename  is Missing"},
      {"a=b,class,[appsrc,apphdr", false, "", "", 0, "", "", "", "Class's Header Filename  is Missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RecordingHost host;
    CIniScan scan(host);
    CIniToken token;
    EXPECT_EQ(scan.ParseTokenLine(c.line, &token), c.ok);
    // Holds for faulty lines too, because the parser sets both before it looks at the text.
    EXPECT_EQ(token.gridRow, -1);
    EXPECT_EQ(token.gridColumn, -1);
    // The fields are compared only after success, since a fault may leave some of them filled.
    if (c.ok) {
      EXPECT_EQ(token.name, c.name);
      EXPECT_EQ(token.replacement, c.replacement);
      EXPECT_EQ(token.flags, c.flags);
      EXPECT_EQ(token.description, c.description);
      EXPECT_EQ(token.sourceToken, c.source);
      EXPECT_EQ(token.headerToken, c.header);
      EXPECT_TRUE(host.boxes.empty());
    } else {
      // The fault, then the whole line in a second box.
      ASSERT_EQ(host.boxes.size(), 2u);
      EXPECT_EQ(host.boxes[0], std::string("Fatal Error: ") + c.fault);
      EXPECT_EQ(host.boxes[1], std::string("Line parsed: ") + c.line);
    }
  }
}

// The year fault returns directly instead of through the parser's fault helper, so no "Line
// parsed" box follows.
TEST(SproutTokenLine, YearWithoutLocalTimeStopsWithOneBox) {
  RecordingHost host;
  host.year.reset();
  CIniScan scan(host);
  CIniToken token;
  EXPECT_FALSE(scan.ParseTokenLine("y=1994,yeartext", &token));
  EXPECT_EQ(host.boxes, std::vector<std::string>{"Fatal Error: Out of Memory."});
}

// The oddities serve the checks: main.32 in ClassNames lies outside the platform filter, broken
// has no comma, and late sits in a second FileNames section. The path c:\old must give way to the
// host's folder.
const char kTemplate[] =
    "[ModuleInfo]\r\n"
    "_PROJECT_=Project,token,\"ProgramName\"\r\n"
    "_EXEPATH_=c:\\old,token,\"Executable Path\"\r\n"
    "_STACK_=8192,token,\"StackSize\"\r\n"
    "\r\n"
    "[ClassNames]\r\n"
    "@C_PRJ_App@=CApp,class,\"Application Class\",[appsrc,apphdr]\r\n"
    "@C_PRJ_View@=CView,class,\"View Class\",[viewsrc,viewhdr]\r\n"
    "@CAboutDlg@=CDlg,class,\"About Dialog Class Name\"\r\n"
    "main.32=x,token\r\n"
    "[FileNames]\r\n"
    "appsrc=_PRJ_.cpp,text\r\n"
    "apphdr=_PRJ_.h,text\r\n"
    "viewsrc=_PRJ_vw.cpp,text\r\n"
    "viewhdr=_PRJ_vw.h,text\r\n"
    "docsrc=_PRJ_doc.cpp,text\r\n"
    "def=_PROJEC_.def,text\r\n"
    "prj=_PROJEC_.prj,text\r\n"
    "main.32=main32.c,text\r\n"
    "main.16=main16.c,text\r\n"
    "broken=oops\r\n"
    "stdafx.h=stdafx.h,text\r\n"
    "[HelpNames]\r\n"
    "hlp\\_PROJEC_.hpj=_PROJEC_.hpj,text\r\n"
    "[FileNames]\r\n"
    "late=late.c,text\r\n";

TEST(SproutIniScan, SectionsPlatformNamesAndDefaults) {
  // The text is read anew for each platform, since the filter runs while tokens are added and a
  // dropped token is not kept anywhere.
  for (int platform : {sprout::kWin16, sprout::kWinNT, sprout::kWin95}) {
    SCOPED_TRACE(platform);
    RecordingHost host;
    host.platform = platform;
    CIniScan scan(host);
    scan.ReadFromBytes(kTemplate);

    // Five, because the two FileNames headers are kept apart.
    ASSERT_EQ(scan.Sections().size(), 5u);
    EXPECT_EQ(scan.Sections()[0]->name, "ModuleInfo");
    // The broken line showed its two boxes, added nothing, and reading went on.
    EXPECT_EQ(host.boxes, (std::vector<std::string>{"Fatal Error: Replacement token missing in token",
                                                    "Line parsed: broken=oops"}));
    EXPECT_EQ(scan.FindToken("FileNames", "broken", sprout::kMatchName), nullptr);

    // Platform names only in FileNames; ClassNames keeps its .32 token.
    EXPECT_NE(scan.FindToken("ClassNames", "main.32", sprout::kMatchName), nullptr);
    EXPECT_EQ(scan.FindToken("FileNames", "main.32", sprout::kMatchName) != nullptr, platform != sprout::kWin16);
    EXPECT_EQ(scan.FindToken("FileNames", "main.16", sprout::kMatchName) != nullptr, platform == sprout::kWin16);

    // Two sections of one name: look-ups find the first, in any case.
    EXPECT_EQ(scan.FindSection("filenames"), scan.Sections()[2].get());
    // The token exists, but in the second section, where a look-up by name does not reach.
    EXPECT_EQ(scan.FindToken("FileNames", "late", sprout::kMatchName), nullptr);

    // The program's folder, lower case, and the folder above it.
    EXPECT_EQ(scan.FindToken("ModuleInfo", "executable path", sprout::kMatchDescription)->replacement,
              "c:\\tools\\atrium\\bin\\..");
  }
}

TEST(SproutIniScan, DefaultNamesFollowTheProjectName) {
  RecordingHost host;
  CIniScan scan(host);
  scan.ReadFromBytes(kTemplate);
  // Drops the boxes of the broken line, so the check at the end covers only the derivations.
  host.boxes.clear();
  auto rep = [&](const char* section, const char* name) {
    CIniToken* t = scan.FindToken(section, name, sprout::kMatchName);
    return t ? t->replacement : std::string("<none>");
  };
  // The template's own project name "Project".
  EXPECT_EQ(rep("ClassNames", "@C_PRJ_App@"), "CProjectApp");
  EXPECT_EQ(rep("FileNames", "def"), "Project.def");

  // The pointer stays good through the loop, because ComputeDefaultNames changes tokens in place
  // and rebuilds nothing.
  CIniToken* project = scan.FindToken("ModuleInfo", "_PROJECT_", sprout::kMatchName);
  struct Step {
    const char* project;
    const char* app;
    const char* view;
    const char* appsrc;
    const char* viewsrc;
    const char* docsrc;
    const char* def;
    const char* prj;
    const char* hpj;
  };
  // PRJ with its two underscores is 5 wide, so HelloWorld is cut to Hello in the .cpp names but
  // stays whole in class names and in .def, .prj and .hpj. Ab is shorter than 5 and is used whole.
  const Step steps[] = {
      {"Hello", "CHelloApp", "CHelloView", "hello.cpp", "hellovw.cpp", "hellodoc.cpp", "Hello.def", "Hello.prj",
       "Hello.hpj"},
      {"HelloWorld", "CHelloWorldApp", "CHelloWorldView", "hello.cpp", "hellovw.cpp", "hellodoc.cpp",
       "HelloWorld.def", "HelloWorld.prj", "HelloWorld.hpj"},
      // Each derivation starts again from the template's names.
      {"World", "CWorldApp", "CWorldView", "world.cpp", "worldvw.cpp", "worlddoc.cpp", "World.def", "World.prj",
       "World.hpj"},
      {"Ab", "CAbApp", "CAbView", "ab.cpp", "abvw.cpp", "abdoc.cpp", "Ab.def", "Ab.prj", "Ab.hpj"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.project);
    project->replacement = s.project;
    scan.ComputeDefaultNames();
    EXPECT_EQ(rep("ClassNames", "@C_PRJ_App@"), s.app);
    EXPECT_EQ(rep("ClassNames", "@C_PRJ_View@"), s.view);
    EXPECT_EQ(rep("ClassNames", "@CAboutDlg@"), "CAboutDlg");
    EXPECT_EQ(rep("FileNames", "appsrc"), s.appsrc);
    EXPECT_EQ(rep("FileNames", "viewsrc"), s.viewsrc);
    EXPECT_EQ(rep("FileNames", "docsrc"), s.docsrc);
    EXPECT_EQ(rep("FileNames", "def"), s.def);
    EXPECT_EQ(rep("FileNames", "prj"), s.prj);
    EXPECT_EQ(rep("FileNames", "stdafx.h"), "stdafx.h");
    EXPECT_EQ(rep("HelpNames", "hlp\\_PROJEC_.hpj"), s.hpj);
  }
  EXPECT_TRUE(host.boxes.empty());
}

TEST(SproutIniScan, BadNamesAreReportedAndKept) {
  RecordingHost host;
  CIniScan scan(host);
  scan.ReadFromBytes(
      "[ModuleInfo]\n_PROJECT_=Hello,token\n"
      "[ClassNames]\nxNoMarker=CKeep,class\n@C_PRJ@=CHalf,class\nplain=CPlain,token\n"
      "[FileNames]\nlong=_ABCDEFGH_x.c,text\nseven=_ABCDEFG_x.c,text\n");
  // The class token without '@' gives two boxes, and the marker of eight characters gives one with
  // the pattern as its text. The other tokens pass in silence.
  EXPECT_EQ(host.boxes, (std::vector<std::string>{"Fatal Error: Tokens.ini is corrupted",
                                                  "Bad Line in Tokens.ini: xNoMarker", "Bad Line in ini: _ABCDEFGH_x.c"}));
  EXPECT_EQ(scan.FindToken("ClassNames", "xNoMarker", sprout::kMatchName)->replacement, "CKeep");
  // There is only one underscore, so the template's name stays and no message is shown.
  EXPECT_EQ(scan.FindToken("ClassNames", "@C_PRJ@", sprout::kMatchName)->replacement, "CHalf");
  // Without the class flag the token is skipped before its name is looked at.
  EXPECT_EQ(scan.FindToken("ClassNames", "plain", sprout::kMatchName)->replacement, "CPlain");
  EXPECT_EQ(scan.FindToken("FileNames", "long", sprout::kMatchName)->replacement, "_ABCDEFGH_x.c");
  // Seven is the longest marker allowed: 7 + 2 lets in nine characters, Hello has five, and x.c
  // follows.
  EXPECT_EQ(scan.FindToken("FileNames", "seven", sprout::kMatchName)->replacement, "hellox.c");
}

TEST(SproutIniScan, ClassAndFileLookUpsAndRenames) {
  RecordingHost host;
  CIniScan scan(host);
  scan.ReadFromBytes(kTemplate);
  CIniToken* project = scan.FindToken("ModuleInfo", "_PROJECT_", sprout::kMatchName);
  project->replacement = "Hello";
  scan.ComputeDefaultNames();
  host.boxes.clear();

  std::string desc, src, hdr, value;
  // The key is the derived name CHelloView in another case, which the look-up ignores.
  ASSERT_TRUE(scan.GetClassDescription("chelloview", &desc));
  EXPECT_EQ(desc, "View Class");
  ASSERT_TRUE(scan.GetClassFiles("CHelloView", &src, &hdr));
  EXPECT_EQ(src, "hellovw.cpp");
  EXPECT_EQ(hdr, "hellovw.h");
  EXPECT_FALSE(scan.GetClassFiles("CAboutDlg", &src, &hdr));  // no file tokens of its own
  EXPECT_FALSE(scan.GetClassDescription("CNobody", &desc));
  ASSERT_TRUE(scan.GetFileTokenValue("prj", &value));
  EXPECT_EQ(value, "Hello.prj");

  // A free name is taken; a name held by another class is refused; a class keeps its own name.
  EXPECT_TRUE(scan.RenameClass("CMainView", "View Class"));
  // The rename leaves the description and the file tokens alone, so the new name leads to the same
  // files.
  EXPECT_TRUE(scan.GetClassFiles("CMainView", &src, &hdr));
  EXPECT_FALSE(scan.RenameClass("CHelloApp", "View Class"));
  EXPECT_TRUE(scan.RenameClass("CMainView", "View Class"));

  EXPECT_TRUE(scan.RenameClassFile("mainvw.cpp", "View Class", "SourceFile"));
  EXPECT_TRUE(scan.RenameClassFile("mainvw.h", "View Class", "HeaderFile"));
  // Asks by the class name set above, which shows that both file renames reached the tokens this
  // class points to.
  ASSERT_TRUE(scan.GetClassFiles("CMainView", &src, &hdr));
  EXPECT_EQ(src, "mainvw.cpp");
  EXPECT_EQ(hdr, "mainvw.h");
  EXPECT_TRUE(scan.RenameClassFile("mainvw.cpp", "View Class", "SourceFile"));   // its own name
  EXPECT_FALSE(scan.RenameClassFile("hello.cpp", "View Class", "SourceFile"));   // another file's
  EXPECT_FALSE(scan.RenameClassFile("Hello.hpj", "View Class", "HeaderFile"));   // a help file's
  // A refused name shows no box; only the return value tells.
  EXPECT_TRUE(host.boxes.empty());
  // The kind is checked before anything is looked up, so an unknown one shows its box whatever the
  // names are.
  EXPECT_FALSE(scan.RenameClassFile("x.rc", "View Class", "ResourceFile"));
  EXPECT_EQ(host.boxes, std::vector<std::string>{"Fatal Error: Invalid File Type sent"});

  // This text has a project but no ClassNames section, which RenameClass reports, whereas an
  // unknown description would only give false.
  CIniScan empty(host);
  empty.ReadFromBytes("[ModuleInfo]\n_PROJECT_=Hello,token\n");
  host.boxes.clear();
  EXPECT_FALSE(empty.RenameClass("CX", "View Class"));
  EXPECT_EQ(host.boxes, std::vector<std::string>{"Fatal Error: Error in Finding ClassNames Section"});
}

TEST(SproutIniScan, ReadsTheFileAndReportsAMissingOne) {
  pftest::TempDir dir;
  // LF and CR LF line ends, and a line over 511 characters read as two.
  std::string longName(511, 'n');
  // The 511 characters fill one line to the limit exactly, so the cut falls just before q.
  dir.write("SDIAPP/tokens.ini", "[ModuleInfo]\n_PROJECT_=Hello,token\r\n[Other]\n" + longName + "q=r,text\n");
  RecordingHost host;
  CIniScan scan(host);
  scan.SetFileName(dir.win("SDIAPP\\tokens.ini"));
  // The result is 1 although the long line gives a fault, because 0 is kept for a file that cannot
  // be read.
  EXPECT_EQ(scan.Read(), 1);
  ASSERT_EQ(scan.Sections().size(), 2u);
  EXPECT_NE(scan.FindToken("ModuleInfo", "_PROJECT_", sprout::kMatchName), nullptr);
  // The first 511 characters hold no '=', the rest "q=r,text" is a token of its own.
  EXPECT_EQ(host.boxes, (std::vector<std::string>{"Fatal Error: = Missing in token", "Line parsed: " + longName}));
  // The text after the cut lands in the same section, since no header came between.
  EXPECT_NE(scan.FindToken("Other", "q", sprout::kMatchName), nullptr);

  host.boxes.clear();
  CIniScan missing(host);
  // Prefix and file name are simply joined, so the prefix must bring its own backslash.
  missing.SetDirectoryPrefix(dir.win("") + "\\");
  missing.SetFileName("MDIAPP\\tokens.ini");
  EXPECT_EQ(missing.Read(), 0);
  EXPECT_TRUE(missing.Sections().empty());
  EXPECT_EQ(host.boxes, std::vector<std::string>{"Fatal Error: This project is not ready yet. [Missing " +
                                                 dir.win("") + "\\MDIAPP\\tokens.ini.]"});
  // A look-up after a failed read gives null, because FindSection finds no section and FindToken
  // accepts that.
  EXPECT_EQ(missing.FindToken("ModuleInfo", "_PROJECT_", sprout::kMatchName), nullptr);
}

}  // namespace
