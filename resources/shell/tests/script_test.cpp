// Resource scripts read through the compiler library: the argument vector, the define filters,
// the symbols' files and spans, the resources' spans and records, the first error, the missing
// library; and the edit list of an in-place save applied to a file.
#include <windows.h>

#include <gtest/gtest.h>

#include <pf/hostpath.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "atelier/scriptedit.h"
#include "atelier/scriptfile.h"
#include "pftest.h"

namespace {

using namespace atelier;

// The library's name stands first, as a program's name would, and the script last. Between them
// come the output file, -32 for a 32-bit script only, the defines and the include folders, each
// group in the order given. The third case shows the splitting at semicolons: " A ;; B=2;" loses
// its blanks and its empty pieces and leaves -DA and -DB=2.
TEST(ScriptCompiler, TheArgumentVector) {
  struct Case {
    bool is32;
    const char* defines;
    const char* includes;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {true, "A;B=2", "C:\\inc", {"kiln.DLL", "-oRESaaaa.tmp", "-32", "-DA", "-DB=2", "-IC:\\inc", "app.rc"}},
      {true, "", "", {"kiln.DLL", "-oRESaaaa.tmp", "-32", "app.rc"}},
      {false, " A ;; B=2;", "C:\\one;C:\\two", {"kiln.DLL", "-oRESaaaa.tmp", "-DA", "-DB=2", "-IC:\\one", "-IC:\\two", "app.rc"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompilerArguments("RESaaaa.tmp", c.is32, c.defines, c.includes, "app.rc"), c.expected) << c.defines;
}

// Only a text that is one whole literal counts as a number, which decides whether a define can
// become a symbol. Suffixes, expressions, other names and lone signs or prefixes are refused.
TEST(ScriptCompiler, IntegerLiteralsOnly) {
  struct Case {
    const char* text;
    bool ok;
    LONG value;
  };
  // 017 is octal and gives 15, so 08 is no number at all. 0xFFFFFFFF fills the 32 bits of a LONG
  // and reads as -1, while 0x100000000 needs a 33rd bit and is refused.
  const Case cases[] = {{"100", true, 100},       {"0x1F", true, 31},     {"017", true, 15},   {"-5", true, -5},
                        {"+7", true, 7},          {"0", true, 0},         {"0xFFFFFFFF", true, -1},
                        {"\"text\"", false, 0},   {"100L", false, 0},     {"08", false, 0},    {"0x", false, 0},
                        {"1+2", false, 0},        {"IDOK", false, 0},     {"-", false, 0},     {"0x100000000", false, 0}};
  for (const Case& c : cases) {
    // Set to a value that no case expects, so a parser that returns true without storing a result
    // would be caught.
    LONG v = 12345;
    EXPECT_EQ(ParseIntegerLiteral(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(ScriptCompiler, FileNamesAndHeaders) {
  EXPECT_EQ(FileNamePart("C:\\src\\app.rc"), "app.rc");
  // The colon of a drive ends the folder part even without a backslash.
  EXPECT_EQ(FileNamePart("C:app.rc"), "app.rc");
  // The extension decides, in either case of letters: .h, .k and .rh are headers. In "h.rc" the
  // letter is in the wrong place, and .hh does not count.
  for (const char* h : {"resource.h", "RESOURCE.K", "a\\b.rh", "x.H"}) EXPECT_TRUE(IsHeaderFileName(h)) << h;
  for (const char* s : {"app.rc", "noext", "h.rc", "a.hh"}) EXPECT_FALSE(IsHeaderFileName(s)) << s;
  // Known by the bare name, so the folder in front and the case of the letters make no difference.
  for (const char* s : {"C:\\inc\\Windows.h", "afxres.h", "VER.H", "dlgs.h", "winver.h", "qndefs.h", "winres.h"})
    EXPECT_TRUE(IsSystemHeaderName(s)) << s;
  EXPECT_FALSE(IsSystemHeaderName("resource.h"));
  // Files of the system's header folder, however the path is spelt.
  const char* folder = "C:\\prog\\bin\\..\\crt32\\include";
  // Both sides are reduced before they are compared: "bin\.." drops out and case is ignored, so
  // the two spellings name one folder.
  for (const char* in : {"C:\\prog\\crt32\\include\\winresrc.h", "c:\\PROG\\bin\\..\\crt32\\include\\appfw\\stdids.h"})
    EXPECT_TRUE(IsInFolder(in, folder)) << in;
  // A shared beginning is not enough, as "includes" shows, and the folder does not lie inside
  // itself. An empty folder name, checked below, contains nothing.
  for (const char* out : {"C:\\prog\\crt32\\includes\\a.h", "C:\\prog\\crt32\\include", "C:\\src\\resource.h", ""})
    EXPECT_FALSE(IsInFolder(out, folder)) << out;
  EXPECT_FALSE(IsInFolder("C:\\src\\resource.h", ""));
}

// What the load told the shell around it.
class RecordingHost : public ScriptLoadHost {
 public:
  // Progress texts are dropped: the tests look only at messages and compile errors, which are kept
  // in the order they arrive.
  void ShowStatus(const std::string&) override {}
  void ShowMessage(UINT id, const std::string& argument) override { messages.push_back({id, argument}); }
  void ReportCompileError(const CompileError& error) override { errors.push_back(error); }
  std::vector<std::pair<UINT, std::string>> messages;
  std::vector<CompileError> errors;
};

std::string ReadText(const std::string& path) {
  // Opened as binary so that \r\n stays two characters. Spans are byte offsets, and a translated
  // line end would shift every one after it.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One load of a script in a folder of its own, which is the current one meanwhile.
class ScriptLoad : public ::testing::Test {
 protected:
  // The dictionary is given the file list, so the list is made first and, in TearDown, released
  // last. The compiler's path is built as a host path and then turned into the Windows form.
  void SetUp() override {
    char previous[1024] = {};
    // The current folder belongs to the whole process, so the old one is kept and put back for the
    // tests that follow.
    GetCurrentDirectoryA(sizeof previous, previous);
    previous_ = previous;
    SetCurrentDirectoryA(dir.win().c_str());
    RE_CreateSourceFileList(&files);
    RE_CreateResourceIDDictionary(TRUE, &dictionary);
    dictionary->SetSourceFileList(files);
    settings.compilerPath = pftest::ProgramDir() + "/kiln.DLL";
    settings.compilerPath = pf::WindowsFileName(settings.compilerPath);
  }
  void TearDown() override {
    // Leaves the temporary folder before the fixture's members, and dir with them, are destroyed.
    // Script objects are locals of the test bodies and are gone by the time this runs, so nothing
    // uses the dictionary or the list any more.
    SetCurrentDirectoryA(previous_.c_str());
    dictionary->Release();
    files->ReleaseAll();
    files->Release();
  }
  // Loads the script; the result of Load.
  bool Load(CScriptResourceFile& script, const std::string& name) {
    // The path is set before opening, and Load runs only if opening succeeded. The error itself is
    // not returned; tests look at what the host recorded.
    script.SetPathName(dir.win(name));
    auto r = script.OpenForRead(dir.win(name));
    if (r) r = script.Load();
    return r.ok();
  }
  RE_IResourceID* Symbol(const char* name) { return dictionary->FindByName(name); }
  // The RES*.tmp files left in the folder.
  int Leftovers() {
    // rfind with position 0 tests whether the name begins with "RES". The case of letters counts,
    // so resource.h in the same folder is not taken for a leftover.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.host()))
      n += e.path().filename().string().rfind("RES", 0) == 0;
    return n;
  }

  pftest::TempDir dir;
  RecordingHost host;
  ScriptSettings settings;
  RE_ISourceFileList* files = nullptr;
  RE_IResourceIDDictionary* dictionary = nullptr;
  std::string previous_;
};

// One definition of each kind: decimal and hexadecimal numbers, a quoted text that is no number,
// and one inside a hidden block. Tests search this text for spans, so any change to its spacing
// must be made in the expected strings too.
const char kHeader[] =
    "// symbols\r\n"
    "#define IDD_ABOUT                       100\r\n"
    "#define IDR_MAIN                        0x65\r\n"
    "#define IDS_HELLO                       1000\r\n"
    "#define IDS_BYE                         1001\r\n"
    "#define IDC_OK                          1002\r\n"
    "#define IDS_QUOTED                      \"text\"\r\n"
    "#define APSTUDIO_HIDDEN_SYMBOLS\r\n"
    "#define IDC_HIDDEN                      7\r\n"
    "#undef APSTUDIO_HIDDEN_SYMBOLS\r\n";

// Two string tables, and a dialog with a DLGINIT block, give resources that come from more than
// one statement. The read-only block defines a symbol in the script itself.
const char kScript[] =
    "#include <windows.h>\r\n"
    "#include \"resource.h\"\r\n"
    "#define APSTUDIO_READONLY_SYMBOLS\r\n"
    "#define IDC_FIXED 9\r\n"
    "#undef APSTUDIO_READONLY_SYMBOLS\r\n"
    "\r\n"
    "STRINGTABLE\r\nBEGIN\r\n    IDS_HELLO \"Hello\"\r\nEND\r\n"
    "\r\n"
    "IDD_ABOUT DIALOG 0, 0, 100, 50\r\nBEGIN\r\n    PUSHBUTTON \"OK\", IDC_OK, 10, 10, 40, 14\r\nEND\r\n"
    "\r\n"
    "IDD_ABOUT DLGINIT\r\nBEGIN\r\n    IDC_OK, 0x403, 2, 0\r\n    0x0041\r\n    0\r\nEND\r\n"
    "\r\n"
    "IDR_MAIN RCDATA\r\nBEGIN\r\n    0x1211\r\nEND\r\n"
    "\r\n"
    "STRINGTABLE\r\nBEGIN\r\n    IDS_BYE \"Bye\"\r\nEND\r\n";

// The offset range of `text` inside `in` (its first occurrence).
std::pair<int32_t, int32_t> Span(const std::string& in, const std::string& text, size_t from = 0) {
  // The end is one past the last character. Without a match the start becomes -1, so the text must
  // occur in `in`, and where it occurs more than once the first place is taken.
  size_t at = in.find(text, from);
  return {static_cast<int32_t>(at), static_cast<int32_t>(at + text.size())};
}

TEST_F(ScriptLoad, SymbolsAndResourcesAreBoundToTheirFilesAndSpans) {
  // A windows.h of the test's own, reached through the include path, so the symbols expected from
  // a system header are known exactly.
  dir.write("inc/windows.h", "#define IDOK 1\r\n#define WS_VISIBLE 0x10000000L\r\n#define WIN_SYMBOL 77\r\n");
  dir.write("resource.h", kHeader);
  dir.write("app.rc", std::string("#include \"fixed.h\"\r\n") + kScript);
  dir.write("fixed.h", "#define IDC_LOCKED 55\r\n");
  // The attribute is set after the text is written. It is what makes IDC_LOCKED predefined below
  // and keeps fixed.h out of the headers for new symbols.
  ASSERT_TRUE(SetFileAttributesA(dir.win("fixed.h").c_str(), FILE_ATTRIBUTE_READONLY));
  settings.includePath = dir.win("inc");
  CScriptResourceFile script(host, settings, dictionary, files, false);
  ASSERT_TRUE(Load(script, "app.rc")) << (host.errors.empty() ? "" : host.errors[0].text);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(Leftovers(), 0);
  const std::vector<std::string>& args = script.LastArguments();
  // Five: the library, the output file, -32, one include folder and the script, with no defines
  // set.
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "kiln.DLL");
  EXPECT_EQ(args[1].rfind("-o", 0), 0u);
  EXPECT_NE(args[1].find("RES"), std::string::npos);
  EXPECT_EQ(args[2], "-32");
  EXPECT_EQ(args[3], "-I" + dir.win("inc"));

  // The header's definitions: bound to resource.h with the definition's span.
  RE_IResourceID* about = Symbol("IDD_ABOUT");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->GetValue(), 100);
  EXPECT_EQ(SourceFileName(about->GetSourceFile()), dir.win("resource.h"));
  int start = 0, end = 0;
  about->GetSourcePosition(&start, &end);
  // The span runs from the # to the last digit, without the line end, and counts from the start of
  // resource.h and not of the script that includes it.
  EXPECT_EQ(std::make_pair(start, end), Span(kHeader, "#define IDD_ABOUT                       100"));
  // S_OK stands for yes and S_FALSE for no. Both are success codes, so the tests compare with the
  // exact value.
  EXPECT_EQ(about->IsPredefined(), S_FALSE);
  EXPECT_EQ(about->IsDirty(), S_FALSE);
  EXPECT_EQ(Symbol("IDR_MAIN")->GetValue(), 0x65);
  // Not numbers, hidden, read-only blocks, system headers.
  EXPECT_EQ(Symbol("IDS_QUOTED"), nullptr);
  EXPECT_EQ(Symbol("IDC_HIDDEN"), nullptr);
  ASSERT_NE(Symbol("IDC_FIXED"), nullptr);
  // Predefined and read-only are separate marks: a symbol from a read-only block has only the
  // first, one from a system header has both.
  EXPECT_EQ(Symbol("IDC_FIXED")->IsPredefined(), S_OK);
  EXPECT_EQ(Symbol("IDC_FIXED")->IsReadOnly(), S_FALSE);
  // A header that cannot be written: its symbols are kept but never written back.
  ASSERT_NE(Symbol("IDC_LOCKED"), nullptr);
  EXPECT_EQ(Symbol("IDC_LOCKED")->IsPredefined(), S_OK);
  ASSERT_NE(Symbol("WIN_SYMBOL"), nullptr);
  EXPECT_EQ(Symbol("WIN_SYMBOL")->IsPredefined(), S_OK);
  EXPECT_EQ(Symbol("WIN_SYMBOL")->IsReadOnly(), S_OK);
  EXPECT_EQ(Symbol("WS_VISIBLE"), nullptr);  // "0x10000000L" is no whole literal

  // Candidates: the script for new resources, resource.h (not windows.h, not a file that cannot be
  // written) for new symbols.
  ASSERT_EQ(script.Scripts()->GetCount(), 1);
  ASSERT_EQ(script.Headers()->GetCount(), 1);  // not the read-only fixed.h
  RE_ISourceFile* first = nullptr;
  script.Headers()->GetAt(&first, 0);
  EXPECT_EQ(SourceFileName(first), dir.win("resource.h"));
  RE_ISourceFile* newScript = nullptr;
  RE_ISourceFile* newHeader = nullptr;
  script.ChooseTargetFiles(&newScript, &newHeader);
  EXPECT_EQ(newScript, script.MainFile());
  EXPECT_EQ(newHeader, first);
  // ChooseTargetFiles hands out its two files with references that the caller must release.
  newScript->Release();
  newHeader->Release();

  // Resources: the one string table takes the first statement's span and the second as a record;
  // the dialog carries its DLGINIT block's span.
  const std::string text = std::string("#include \"fixed.h\"\r\n") + kScript;
  std::vector<std::string> seen;
  for (CResourceEntry* e : script.EditEntries()) {
    seen.push_back(e->type.GetText() + " " + e->name.GetText());
    EXPECT_EQ(e->sourceFile, script.MainFile()) << seen.back();
    if (e->type.IsEqual(STRTABLE_ID())) {
      // The entry covers the statement from its keyword to END, without the line break. Both
      // STRINGTABLE statements feed this one entry, so the second needs a record for a save to
      // find it.
      EXPECT_EQ(std::make_pair(e->startPos, e->endPos), Span(text, "STRINGTABLE\r\nBEGIN\r\n    IDS_HELLO \"Hello\"\r\nEND"));
      ASSERT_EQ(e->records.size(), 1u);
      EXPECT_EQ(std::make_pair(e->records[0].start, e->records[0].end),
                Span(text, "STRINGTABLE\r\nBEGIN\r\n    IDS_BYE \"Bye\"\r\nEND"));
      EXPECT_EQ(e->records[0].file, script.MainFile());
      ASSERT_GT(e->symbols.size(), 4u);
      EXPECT_EQ(e->symbols[0], 2);
      // The names start after 4 bytes, and the first of those bytes is 2 for the two names here.
      // The length 18 is given because the text holds zeros: 10 for IDS_HELLO and 8 for IDS_BYE
      // with their ends.
      EXPECT_EQ(std::string(e->symbols.begin() + 4, e->symbols.end()), std::string("IDS_HELLO\0IDS_BYE\0", 18));
    } else if (e->type.IsEqual(RT_DIALOG_ID())) {
      EXPECT_EQ(std::make_pair(e->startPos, e->endPos),
                std::make_pair(Span(text, "IDD_ABOUT DIALOG").first, Span(text, "14\r\nEND").second));
      ASSERT_EQ(e->records.size(), 1u);
      EXPECT_EQ(std::make_pair(e->records[0].start, e->records[0].end),
                std::make_pair(Span(text, "IDD_ABOUT DLGINIT").first, Span(text, "    0\r\nEND").second));
      EXPECT_EQ(std::string(e->symbols.begin() + 4, e->symbols.end()), std::string("IDC_OK\0", 7));
    } else {
      EXPECT_EQ(std::make_pair(e->startPos, e->endPos), Span(text, "IDR_MAIN RCDATA\r\nBEGIN\r\n    0x1211\r\nEND"));
      EXPECT_TRUE(e->records.empty());
    }
  }
  // In the order the compiler reported them (the string blocks come last).
  EXPECT_EQ(seen, (std::vector<std::string>{"5 IDD_ABOUT", "10 IDR_MAIN", "STRTABLE 1"}));
}

// With no header to offer, the load says so once, naming the script, and puts the script itself in
// the list of headers.
TEST_F(ScriptLoad, WithoutAHeaderTheScriptItselfTakesNewSymbols) {
  dir.write("app.rc", "#define IDR_ONE 5\r\nIDR_ONE RCDATA { 1 }\r\n");
  CScriptResourceFile script(host, settings, dictionary, files, false);
  ASSERT_TRUE(Load(script, "app.rc"));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, IDS_SCRIPT_NO_HEADER);
  EXPECT_EQ(host.messages[0].second, dir.win("app.rc"));
  ASSERT_EQ(script.Headers()->GetCount(), 1);
  RE_ISourceFile* header = nullptr;
  script.Headers()->GetAt(&header, 0);
  EXPECT_EQ(header, script.MainFile());
  // A definition in the script is bound to the script.
  ASSERT_NE(Symbol("IDR_ONE"), nullptr);
  EXPECT_EQ(Symbol("IDR_ONE")->GetSourceFile(), script.MainFile());
}

TEST_F(ScriptLoad, TheFirstErrorHaltsTheCompileAndIsReportedOnce) {
  dir.write("bad.rc", "#define IDR_ONE 5\r\n1 RCDATA { 1 }\r\n2 NOSUCH {\r\n3 ALSOBAD {\r\n#define IDR_LATE 6\r\n");
  CScriptResourceFile script(host, settings, dictionary, files, false);
  EXPECT_FALSE(Load(script, "bad.rc"));
  EXPECT_TRUE(script.CompileFailed());
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].captionId, IDS_SCRIPT_ERROR);
  EXPECT_EQ(host.errors[0].line, 4);  // "ALSOBAD" inside the raw data opened on line 3
  EXPECT_NE(host.errors[0].file.find("bad.rc"), std::string::npos);
  EXPECT_FALSE(host.errors[0].text.empty());
  EXPECT_EQ(Symbol("IDR_LATE"), nullptr);
  EXPECT_TRUE(script.EditEntries().empty());
  EXPECT_EQ(script.Scripts()->GetCount(), 0);
  EXPECT_EQ(Leftovers(), 0);
}

TEST_F(ScriptLoad, AMissingCompilerOrEntryPointGives561) {
  dir.write("app.rc", "1 RCDATA { 1 }\r\n");
  // A library of the program's folder without the compiler's entry points.
  const std::string other = pf::WindowsFileName(pftest::ProgramDir() + "/pfkernel.DLL");
  // Loading the library by hand first shows that it can be loaded. The failure below is then due
  // to its missing entry points and not to the file.
  HMODULE probe = LoadLibraryA(other.c_str());
  ASSERT_NE(probe, nullptr) << other;
  FreeLibrary(probe);
  for (const std::string& path : {dir.win("kiln.DLL"), other}) {
    // Both rounds share the fixture's host, so the first message has to go before the second is
    // counted.
    host.messages.clear();
    settings.compilerPath = path;
    CScriptResourceFile script(host, settings, dictionary, files, false);
    EXPECT_FALSE(Load(script, "app.rc"));
    ASSERT_EQ(host.messages.size(), 1u) << path;
    EXPECT_EQ(host.messages[0].first, IDS_SCRIPT_NO_COMPILER);
    // The mark is for errors in the script. Here the compiler never ran, so the caller can tell
    // the two apart.
    EXPECT_FALSE(script.CompileFailed());
    EXPECT_EQ(Leftovers(), 0);
  }
}

// ---- The edit list ----

TEST(ScriptEdits, PlacedByStartEqualStartsInOrderUnplacedLast) {
  CScriptEditList list;
  // Only the addresses matter: they tell the records apart, and the numbers are never read.
  int a, b, c, d, e, f;
  list.AddMove(50, 60, &a, 0);
  list.AddReplace(kNoText, kNoText, &b, 1);
  list.AddMove(10, 20, &c, 0);
  list.AddDelete(30, 40);
  list.AddMove(10, 20, &d, 1);
  list.AddReplace(kNoText, kNoText, &e, 0);
  list.AddMove(5, 8, &f, 0);
  std::vector<std::pair<uint32_t, void*>> order;
  // Two edits that start at 10 stay in the order they were added, c before d. Those without a
  // place, b and e, go last, again in the order added, although e was added before f.
  for (const SCRIPTEDIT& r : list.Records()) order.push_back({r.nStart, r.pObject});
  EXPECT_EQ(order, (std::vector<std::pair<uint32_t, void*>>{
                       {5, &f}, {10, &c}, {10, &d}, {30, nullptr}, {50, &a}, {kNoText, &b}, {kNoText, &e}}));
  EXPECT_TRUE(list.Changed());
  CScriptEditList moves;
  moves.AddMove(1, 2, &a, 0);
  // A move alone changes no text, so a list made only of moves does not count as changed.
  EXPECT_FALSE(moves.Changed());
}

struct Spanned {
  // Stands in for a resource or symbol with a place in the script. A start of kNoText means it has
  // no text there yet.
  uint32_t start, end;
  std::string text;  // the new text a replace writes
};

class ScriptApply : public ::testing::Test {
 protected:
  // The texts FAIL and NOTHING let a test choose the outcome, and both return before anything is
  // added to `out`.
  CScriptEditList::WriteFn Writer() {
    return [this](std::string& out, void* object, int, CScriptEditList::Commits& commits) -> HRESULT {
      auto* s = static_cast<Spanned*>(object);
      if (s->text == "FAIL") return E_ABORT;
      if (s->text == "NOTHING") return kNothingWritten;
      const uint32_t start = static_cast<uint32_t>(out.size());
      const bool wasNew = s->start == kNoText;
      out += s->text;
      const uint32_t end = static_cast<uint32_t>(out.size());
      // The new span is not stored at once but left to the commit, so a later edit that fails
      // finds the object unchanged. Start and end are captured by value because `out` keeps
      // growing.
      commits.push_back([s, start, end] {
        s->start = start;
        s->end = end;
      });
      // An added object needs its own line break, while a replaced one finds the old break still
      // behind it. It is written after the end was taken, so it is not part of the span.
      if (wasNew) out += "\r\n";
      return S_OK;
    };
  }
  CScriptEditList::MoveFn Mover() {
    return [](uint32_t to, void* object, int) -> HRESULT {
      auto* s = static_cast<Spanned*>(object);
      // Keeps the length, and must run before the start is overwritten. The subtraction is
      // unsigned and also works towards the end: from 5..8 to 9 the difference wraps round, and
      // the end still becomes 12.
      s->end -= s->start - to;
      s->start = to;
      return S_OK;
    };
  }
  CScriptEditList::ReportFn Reporter() {
    return [this](UINT id, const std::string& file) { reports.push_back(std::to_string(id) + " " + file); };
  }
  pftest::TempDir dir;
  std::vector<std::string> reports;
};

// The edits are added out of order on purpose. Replaced, deleted, moved and new pieces meet in one
// file, and everything between them, the #if 0 lines included, must be copied as it is.
TEST_F(ScriptApply, ReplacesDeletesMovesAndAppendsCopyingEverythingElse) {
  const std::string text = "// head\r\nAAA\r\n/* keep */\r\nBBBB\r\n#if 0\r\nCC\r\n#endif\r\nDD\r\n";
  const std::string path = dir.write("app.rc", text);
  auto span = [&](const char* t) { return Span(text, t); };
  Spanned a{static_cast<uint32_t>(span("AAA").first), static_cast<uint32_t>(span("AAA").second), "A2"};
  Spanned b{static_cast<uint32_t>(span("BBBB").first), static_cast<uint32_t>(span("BBBB").second), ""};
  Spanned d{static_cast<uint32_t>(span("DD").first), static_cast<uint32_t>(span("DD").second), ""};
  Spanned added{kNoText, kNoText, "NEW"};
  RE_IRecordList* records = nullptr;
  ASSERT_EQ(RE_CreateRecordList(&records), S_OK);
  // Gives the list one record whose last two numbers are the span of CC, so that a moved record
  // can be checked like a moved object.
  records->Add(0, 0, span("CC").first, span("CC").second);
  CScriptEditList list;
  list.AddMove(d.start, d.end, &d, 0);
  list.AddReplace(a.start, a.end, &a, 1);
  list.AddReplace(added.start, added.end, &added, 1);
  list.AddRecordMove(span("CC").first, span("CC").second, records, 1);
  list.AddMove(b.start, b.end, &b, 1);
  list.AddDelete(span("/* keep */").first, span("/* keep */").second);
  ASSERT_EQ(list.Apply(dir.win("app.rc"), Writer(), Mover(), Reporter()), S_OK);
  const std::string now = ReadText(path);
  // The deleted comment leaves its line break, hence the empty line. A2 is 1 character shorter
  // than AAA and the comment was 10 long, so BBBB moves from 26 to 15.
  EXPECT_EQ(now, "// head\r\nA2\r\n\r\nBBBB\r\n#if 0\r\nCC\r\n#endif\r\nDD\r\nNEW\r\n");
  // Every span names its text in the new file.
  for (const Spanned* s : {&a, &b, &d, &added}) {
    // Moved objects carry no text of their own, so theirs is named here.
    const std::string expected = s == &b ? "BBBB" : s == &d ? "DD" : s->text;
    EXPECT_EQ(now.substr(s->start, s->end - s->start), expected);
  }
  int at = 1, r0, r1, r2, r3;
  records->GetNext(&at, &r0, &r1, &r2, &r3);
  EXPECT_EQ(now.substr(r2, r3 - r2), "CC");
  records->Release();
  EXPECT_TRUE(reports.empty());
}

// kNothingWritten is no failure: the old BBB is copied in its place, its span stays as it was, and
// the edit after it is still carried out.
TEST_F(ScriptApply, AnObjectThatWritesNothingKeepsItsOldText) {
  const std::string path = dir.write("app.rc", "AAA\r\nBBB\r\nCCC\r\n");
  Spanned b{5, 8, "NOTHING"}, c{10, 13, "C2"};
  CScriptEditList list;
  list.AddReplace(b.start, b.end, &b, 1);
  list.AddReplace(c.start, c.end, &c, 1);
  ASSERT_EQ(list.Apply(dir.win("app.rc"), Writer(), Mover(), Reporter()), S_OK);
  EXPECT_EQ(ReadText(path), "AAA\r\nBBB\r\nC2\r\n");
  EXPECT_EQ(std::make_pair(b.start, b.end), std::make_pair(5u, 8u));
}

// Applying such a list succeeds without touching the file, and the object keeps its start at 5.
TEST_F(ScriptApply, OnlyMovesLeaveTheFileAndTheSpansAlone) {
  const std::string path = dir.write("app.rc", "AAA\r\nBBB\r\n");
  Spanned b{5, 8, ""};
  CScriptEditList list;
  list.AddMove(b.start, b.end, &b, 0);
  ASSERT_EQ(list.Apply(dir.win("app.rc"), Writer(), Mover(), Reporter()), S_OK);
  EXPECT_EQ(ReadText(path), "AAA\r\nBBB\r\n");
  EXPECT_EQ(b.start, 5u);
}

// The failing edit is the last one in the file, so a has been written and b passed by the time it
// stops. Neither the file nor the spans of those two may show it.
TEST_F(ScriptApply, FailuresLeaveTheFileAndTheSpansUnchanged) {
  const std::string text = "AAA\r\nBBB\r\nCCC\r\n";
  const std::string path = dir.write("app.rc", text);
  Spanned a{0, 3, "LONGER"}, c{10, 13, "FAIL"}, b{5, 8, ""};
  CScriptEditList list;
  list.AddReplace(a.start, a.end, &a, 1);
  list.AddMove(b.start, b.end, &b, 1);
  list.AddReplace(c.start, c.end, &c, 1);
  EXPECT_EQ(list.Apply(dir.win("app.rc"), Writer(), Mover(), Reporter()), E_ABORT);
  EXPECT_EQ(ReadText(path), text);
  EXPECT_EQ(std::make_pair(a.start, a.end), std::make_pair(0u, 3u));
  EXPECT_EQ(std::make_pair(b.start, b.end), std::make_pair(5u, 8u));
  // A file gone since the load, and a file another program holds.
  EXPECT_EQ(list.Apply(dir.win("gone.rc"), Writer(), Mover(), Reporter()), static_cast<HRESULT>(0x80070003));
  // A share mode of 0 keeps others from opening the file until this handle is closed.
  HANDLE held = CreateFileA(dir.win("app.rc").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The writer would now succeed, so the failure that follows can only come from the held file.
  c.text = "C2";
  EXPECT_EQ(list.Apply(dir.win("app.rc"), Writer(), Mover(), Reporter()), static_cast<HRESULT>(0x80070002));
  CloseHandle(held);
  // One report in all, for the held file. The aborted write and the missing file are told only
  // through the returned code.
  EXPECT_EQ(reports, std::vector<std::string>{"538 " + dir.win("app.rc")});
  EXPECT_EQ(ReadText(path), text);
}

}  // namespace
