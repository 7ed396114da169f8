// The linker's command lines and response texts as the environment's makefiles give them, and the
// host linker's messages in the build's form.
#include <gtest/gtest.h>

#include <map>

#include "linkcmd.h"
#include "linker.h"

namespace {

using bindtool::LinkRequest;
using Strings = std::vector<std::string>;

// One command line together with the request it should parse to. Parse reads only args and files;
// the other members are expected values. The table fills the struct by position, so a member added
// anywhere but at the end shifts every row, while a row that stops early leaves the rest at their
// defaults.
struct Case {
  const char* what = "";
  Strings args;
  std::map<std::string, std::string> files;  // response files
  // Five neighbours of one type: two lists swapped in a row still compile and show up only as
  // failed comparisons.
  Strings objects, libraries, libraryDirs, resources, ignored;
  std::string output, map, defFile, entry;
  // A row's trailing booleans follow this order: "false, false, false, true, true" in the DLL row
  // means win32 and dll alone.
  bool debug = false, noDefaultLibs = false, mapFile = false, win32 = false, dll = false;
};

// Runs the parser with a reader that looks response files up in the case's map, so no test touches
// the disk. The lookup is exact, case included: "@P.LNK" needs the key "P.LNK".
pf::Result<LinkRequest> Parse(const Case& c) {
  return bindtool::ParseLinkCommand(c.args, [&](const std::string& name) -> pf::Result<std::string> {
    auto it = c.files.find(name);
    // BadCommandLinesSayWhatIsWrong looks for this text in the parser's error, which shows that a
    // reader's failure reaches the caller.
    if (it == c.files.end()) return pf::MakeError("cannot open the response file " + name, 1);
    return it->second;
  });
}

TEST(LinkCommand, TheDialectAndTheResponseTexts) {
  // The fields run objects, output, map, libraries, definitions, parted by commas or line ends. In
  // "a", "b,out,nul,lib1+lib2;" the blank and the plus both join items of one field, missing
  // extensions are filled in, "nul" gives an empty map name, and the semicolon leaves the
  // definitions at their default.
  const Case cases[] = {
      {"the generated link of a console program",
       {"/CO", "/NOD", "/NOI", "/M:ADDRESS", ":GROUP", "/NT", "/ENTRY:mainCRTStartup", "/VERS:1.2", "/BAS:0x400000",
        "/A:512", "@P.LNK"},
       {{"P.LNK",
         "HELLO.OBJ+\nUTIL.OBJ\n$QOV$.EXE\nP.MAP\nC:\\LIBS\\ EXTRA.LIB KERNEL32.LIB GDI32.LIB USER32.LIB \n\"P.DEF\";\n"}},
       {"HELLO.OBJ", "UTIL.OBJ"}, {"EXTRA.LIB", "KERNEL32.LIB", "GDI32.LIB", "USER32.LIB"}, {"C:\\LIBS\\"}, {}, {},
       "$QOV$.EXE", "P.MAP", "P.DEF", "mainCRTStartup", true, true, true, true, false},
      {"fields on the command line, defaults after the semicolon",
       {"a", "b,out,nul,lib1+lib2;"}, {},
       {"a.OBJ", "b.OBJ"}, {"lib1.LIB", "lib2.LIB"}, {}, {}, {}, "out.EXE", "", "", ""},
      {"the output defaults to the first object's name",
       {"sub\\first.obj+second.obj"}, {},
       {"sub\\first.obj", "second.obj"}, {}, {}, {}, {}, "first.EXE", "", "", ""},
      {"no map, no libraries, no definitions, an empty first line after a plus",
       {"@R"}, {{"R", "A.OBJ+\nB.OBJ+\n\nX.EXE\nNUL\n\n;\n"}},
       {"A.OBJ", "B.OBJ"}, {}, {}, {}, {}, "X.EXE", "", "", ""},
      {"quoted names with blanks",
       {"@R"}, {{"R", "\"my dir\\a b.obj\"+\n\"c.obj\"\n\"out dir\\p q.exe\"\nNUL\n\"lib dir\\\" \"x y.lib\"\n;"}},
       {"my dir\\a b.obj", "c.obj"}, {"x y.lib"}, {"lib dir\\"}, {}, {}, "out dir\\p q.exe", "", "", ""},
      {"a DLL with its import library",
       {"/NT", "/ENTRY:_DllMainCRTStartup", "/IMPL:.\\$QOV$.LIB", "@R"}, {{"R", "D.OBJ\n$QOV$.DLL\nNUL\n\nD.DEF;\n"}},
       {"D.OBJ"}, {}, {}, {}, {}, "$QOV$.DLL", "", "D.DEF", "_DllMainCRTStartup", false, false, false, true, true},
      {"switches without meaning for a 32-bit image are named once each",
       {"/PACKD:4096", "/F", "/DO", "/F", "/XU", "/FROB", "x.obj;"}, {},
       {"x.obj"}, {}, {}, {}, {"/PACKD", "/F", "/DO", "/XU", "/FROB"}, "x.EXE", "", "", ""},
      // What a new console project's release set writes: /DE deletes the image on an error and /E
      // asks for a packed image; neither asks for debug information or is named as ignored.
      {"the release set of a console program",
       {"/NOI", "/DE", "/E", "/PACKF", "/NT", "/ENTRY:mainCRTStartup", "/VERS:1.0", "/BAS:4194304", "/A:512", "@R"},
       {{"R", "A.OBJ\n$QOV$.EXE\nNUL\nKERNEL32.LIB \n\"P.DEF\";\n"}},
       {"A.OBJ"}, {"KERNEL32.LIB"}, {}, {}, {}, "$QOV$.EXE", "", "P.DEF", "mainCRTStartup", false, false, false, true},
      {"/DEBUG and its abbreviations down to /DEB ask for debug information, /EXEPACK is taken",
       {"/DEB", "/DEBUG", "/EXEP", "/EXEPACK", "x.obj;"}, {},
       {"x.obj"}, {}, {}, {}, {}, "x.EXE", "", "", "", true},
      {"full switch names and abbreviations",
       {"/CODEVIEW", "/NODEFAULT", "/MAP", "x.obj;"}, {},
       {"x.obj"}, {}, {}, {}, {}, "x.EXE", "", "", "", true, true, true},
      {"resource bindings of the flags line",
       {"/NT", "/RC", "-31", "P.RES", ":-k", "/RC", "Q.RES", ":", "@R"}, {{"R", "A.OBJ\nA.EXE\nNUL\n\n;"}},
       {"A.OBJ"}, {}, {}, {"P.RES", "Q.RES"}, {}, "A.EXE", "", "", "", false, false, false, true},
      {"nested response files",
       {"@OUTER"}, {{"OUTER", "@INNER\nOUT.EXE;"}, {"INNER", "ONE.OBJ+TWO.OBJ"}},
       {"ONE.OBJ", "TWO.OBJ"}, {}, {}, {}, {}, "OUT.EXE", "", "", ""},
  };
  for (const Case& c : cases) {
    // All rows share the checks below, so this label is what tells which row failed.
    SCOPED_TRACE(c.what);
    auto r = Parse(c);
    // Stops the whole test, as r holds no request to read after an error; later rows then do not
    // run.
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->objects, c.objects);
    EXPECT_EQ(r->libraries, c.libraries);
    EXPECT_EQ(r->libraryDirs, c.libraryDirs);
    EXPECT_EQ(r->resources, c.resources);
    // Order of first appearance, without values: "/PACKD:4096" is listed as "/PACKD", and the
    // second "/F" adds nothing.
    EXPECT_EQ(r->ignored, c.ignored);
    EXPECT_EQ(r->output, c.output);
    EXPECT_EQ(r->map, c.map);
    EXPECT_EQ(r->defFile, c.defFile);
    EXPECT_EQ(r->entry, c.entry);
    EXPECT_EQ(r->debug, c.debug);
    EXPECT_EQ(r->noDefaultLibs, c.noDefaultLibs);
    // Separate from the map's name: "/MAP" with "x.obj;" sets this flag and leaves map empty.
    EXPECT_EQ(r->mapFile, c.mapFile);
    EXPECT_EQ(r->win32, c.win32);
    EXPECT_EQ(r->dll, c.dll);
  }
}

TEST(LinkCommand, ValuesOfTheSwitchesThatCarryThem) {
  Case c;
  c.args = {"/VERS:2.5", "/BAS:0x10000000", "/A:4096", "/IMPL:x.lib", "/ST:65536", "a.obj;"};
  auto r = Parse(c);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // Switch values stay text exactly as written; the base keeps its 0x prefix and nothing is
  // converted to a number.
  EXPECT_EQ(r->version, "2.5");
  EXPECT_EQ(r->base, "0x10000000");
  EXPECT_EQ(r->align, "4096");
  EXPECT_EQ(r->implib, "x.lib");
  EXPECT_EQ(r->stack, "65536");
  // Three states: -1 when neither switch is given, 0 after /NOPACKF, 1 after /PACKF.
  EXPECT_EQ(r->packFunctions, -1);
  // What the environment writes for a console program's debug set: every switch is taken, none
  // is reported as ignored (/XN asks for export names as written, which is the host's way).
  c.args = {"/CO", "/NOI", "/DE", "/NOPACKF", "/XN", "/NT", "/ENTRY:mainCRTStartup", "/BAS:4194304", "/A:512", "a.obj;"};
  r = Parse(c);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->debug);
  EXPECT_TRUE(r->exportsAsWritten);
  EXPECT_EQ(r->packFunctions, 0);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(r->ignored.empty()) << r->ignored.front();
  c.args = {"/PACKF", "a.obj;"};
  r = Parse(c);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->packFunctions, 1);
}

TEST(LinkCommand, BadCommandLinesSayWhatIsWrong) {
  struct Bad {
    const char* what;
    Strings args;
    std::map<std::string, std::string> files;
    const char* message;
  };
  // With five fields known, the "f" of "a,b,c,d,e,f;" is one too many. The file naming itself
  // needs a depth limit in the parser, or reading it would never end.
  const Bad bad[] = {
      {"no objects", {"/CO", ";"}, {}, "no object files"},
      {"entry without a name", {"/ENTRY", "a.obj;"}, {}, "/ENTRY needs a value"},
      {"a missing response file", {"@NONE.LNK"}, {}, "cannot open the response file NONE.LNK"},
      {"a response file naming itself", {"@SELF"}, {{"SELF", "@SELF"}}, "nest too deep"},
      {"an open quote", {"\"a.obj"}, {}, "no closing quote"},
      {"two outputs", {"a.obj,b.exe c.exe;"}, {}, "more than one output"},
      {"a sixth field", {"a,b,c,d,e,f;"}, {}, "too many fields"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    Case c;
    c.args = b.args;
    c.files = b.files;
    const char* message = b.message;
    auto r = Parse(c);
    ASSERT_FALSE(r.ok());
    // A fragment is enough, so the wording around it may change without breaking the row.
    EXPECT_NE(r.error().message.find(message), std::string::npos) << r.error().message;
  }
}

TEST(LinkerMessages, InTheBuildsForm) {
  // Host paths and the names that replace them in messages. The folder paired with an empty name
  // strips the prefix, turning '/home/u/p/NONE.LIB' into 'NONE.LIB'.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"/tmp/x/bindtool-1/HELLO.obj", "HELLO.OBJ"}, {"/home/u/p/", ""}, {"/home/u/p/$QOV$.EXE", "$QOV$.EXE"}};
  const std::string text =
      "lld-link: error: undefined symbol: _missing\n"
      ">>> referenced by /tmp/x/bindtool-1/HELLO.obj:(_main)\n"
      ">>> referenced by /tmp/x/bindtool-1/HELLO.obj:(_other)\n"
      "lld-link: warning: /home/u/p/UTIL.obj: locally defined symbol imported: _f\n"
      "lld-link-14: error: could not open '/home/u/p/NONE.LIB': No such file or directory\n";
  // The second argument names the file for messages that are not placed at an object.
  bindtool::MessageSummary s = bindtool::TranslateLinkerOutput(text, "$QOV$.EXE", names);
  // Five lines give three messages, since both ">>> referenced by" lines fold into the error above
  // them. The count must hold before the indexing below.
  ASSERT_EQ(s.messages.size(), 3u);
  // The first reference supplies the object and "_main"; the second is only counted.
  EXPECT_EQ(s.messages[0].Line(), "HELLO.OBJ : error undefined symbol: _missing (referenced by _main) and 1 more references");
  EXPECT_EQ(s.messages[1].Line(), "$QOV$.EXE : warning UTIL.obj: locally defined symbol imported: _f");
  EXPECT_EQ(s.messages[2].Line(), "$QOV$.EXE : error could not open 'NONE.LIB': No such file or directory");
  EXPECT_TRUE(s.output.empty());
  // The undefined symbol and the unopened library count, the latter despite its "lld-link-14"
  // prefix; the warning does not.
  EXPECT_EQ(s.errors, 2);
  EXPECT_EQ(s.undefined, Strings{"_missing"});
}

}  // namespace
