// The editor's tools on buffers: conditional classes and literal states of lines, the function
// finder (against ctags where it is installed), block writes (replacing through a temporary file,
// appending, failures on a full disk), line marks following edits; and the pane scripts of
// matching, bookmarks, Goto Function, block write and pane switching (commands below).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "edbkmark.h"
#include "edbuffer.h"
#include "ededit.h"
#include "edfunc.h"
#include "editprompt.h"
#include "edbufspec.h"
#include "edmarkers.h"
#include "edmatch.h"
#include "edpdrag.h"
#include "edtips.h"
#include "edwblock.h"
#include "dragdata.h"
#include "winman.h"
#include "linesrv.h"
#include "panescript.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include <filesystem>

namespace toolstest {

// A buffer over a text ('\n' between lines).
std::unique_ptr<cEditBuffer> BufferOf(const pftest::TempDir& dir, const std::string& name, const std::string& text,
                                      int language = kLanguageCpp) {
  dir.write(name, text);
  auto b = std::make_unique<cEditBuffer>();
  EXPECT_TRUE(b->LoadFromFile(dir.win(name), 0));
  sFileTypeOptions o = b->Options();
  o.language = language;
  b->ImportRecord(o);
  return b;
}

sLineRec* LineOf(const std::string& text, std::unique_ptr<cEditBuffer>* keep, const pftest::TempDir& dir) {
  *keep = BufferOf(dir, "line.txt", text);
  return (*keep)->Lines().First();
}

// ---- matching: the line tests ----

TEST(Matching, ClassifiesConditionalLines) {
  pftest::TempDir dir;
  struct {
    const char* line;
    int cls;
    int hash;
  } cases[] = {
      {"#if X", edmatch::kCondIf, 0},        {"  #ifdef X", edmatch::kCondIf, 2},  {"\t#ifndef X", edmatch::kCondIf, 1},
      {"#elif Y", edmatch::kCondElif, 0},    {"#else", edmatch::kCondElse, 0},     {"#endif // X", edmatch::kCondEndif, 0},
      {"# if X", 0, 0},                      {"#IF X", 0, 0},                      {"#include <a.h>", 0, 0},
      {"#ifdefined", 0, 0},                  {"#error", 0, 0},                     {"x = 1; #if", 0, -1},
      {"", 0, -1},                           {"   ", 0, -1},                        {"#", 0, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<cEditBuffer> keep;
    sLineRec* l = LineOf(c.line, &keep, dir);
    EXPECT_EQ(edmatch::ClassifyLine(l), c.cls) << c.line;
    EXPECT_EQ(edmatch::DirectiveOffset(l), c.hash) << c.line;
  }
}

TEST(Matching, TellsTheLiteralOfAnOffset) {
  pftest::TempDir dir;
  struct {
    const char* line;
    uint16_t offset;
    char quote;
  } cases[] = {
      {R"(f("(", x))", 3, '"'},  {R"(f("(", x))", 6, 0},    {R"(c = ')';)", 5, '\''}, {R"(s = "a\"b(";)", 9, '"'},
      {R"(s = "a\\"; (x))", 12, '"'}, {R"(s = "it's";)", 8, '"'}, {R"(x(1))", 4, 0},       {R"("open)", 20, '"'},
  };
  for (const auto& c : cases) {
    std::unique_ptr<cEditBuffer> keep;
    sLineRec* l = LineOf(c.line, &keep, dir);
    EXPECT_EQ(edmatch::InLiteral(l, c.offset), c.quote) << c.line << " at " << c.offset;
  }
}

// ---- the function finder ----

struct sFound {
  std::string name;
  int32_t line;
  bool operator==(const sFound& o) const { return name == o.name && line == o.line; }
};

class cCollector final : public cFunctionFinder {
 public:
  int OnFunction() override {
    found.push_back({Name(), Line()});
    return 1;
  }
  std::vector<sFound> found;
};

std::vector<sFound> ListOf(cEditBuffer* b, bool reversed) {
  cCollector c;
  c.SetBuffer(b);
  c.SetReversed(reversed);
  c.ListAll();
  return c.found;
}

std::string Show(const std::vector<sFound>& v) {
  std::string s;
  for (const sFound& f : v) s += f.name + "@" + std::to_string(f.line) + "; ";
  return s;
}

const char kCppSample[] =
    "int A::f(int x) const {\n"
    "  return x;\n"
    "}\n"
    "A::A() : m(0) {\n"
    "}\n"
    "void g(int);\n"
    "static int h(void)\n"
    "{\n"
    "  g(1);\n"
    "  return 0;\n"
    "}\n"
    "int k(int a,\n"
    "      int b) { return a + b; }\n"
    "int\n"
    "late\n"
    "(int z) { return z; }\n"
    "namespace N { void v() {} }\n"
    "#define M(x) { x }\n"
    "class C { public: int w() { return 1; } };\n"
    "bool operator==(const A& a, const A& b) { return true; }\n"
    "struct { void u() {} } anon;\n"
    "const char* s = \"f(\"; /* void c() { } */ // void d() {}\n"
    "void X::operator()(int) volatile {}\n"
    "void tail() {}";

TEST(FunctionFinder, ListsDefinitionsOfCpp) {
  pftest::TempDir dir;
  auto b = BufferOf(dir, "s.cpp", kCppSample);
  std::vector<sFound> expected = {{"A::f const", 1}, {"A::A", 4},         {"h", 7},
                                  {"k", 12},         {"late", 16},        {"v", 17},
                                  {"w", 19},         {"operator ==", 20}, {"u", 21},
                                  {"X::operator () volatile", 23},        {"tail", 24}};
  EXPECT_EQ(Show(ListOf(b.get(), false)), Show(expected));
  std::vector<sFound> reversed = ListOf(b.get(), true);
  ASSERT_EQ(reversed.size(), expected.size());
  EXPECT_EQ(reversed[0].name, "f::A const");
  EXPECT_EQ(reversed[1].name, "A::A");
  EXPECT_EQ(reversed[9].name, "operator ()::X volatile");
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(cFunctionFinder::Unreverse(reversed[i].name, cFunctionFinder::kKindCpp), expected[i].name);
}

TEST(FunctionFinder, FindsByNameOrPrefix) {
  pftest::TempDir dir;
  auto b = BufferOf(dir, "s.cpp", kCppSample);
  cFunctionFinder f;
  f.SetBuffer(b.get());
  int32_t line = 0;
  EXPECT_TRUE(f.Find("A::A", false, &line));
  EXPECT_EQ(line, 4);
  EXPECT_FALSE(f.Find("A::f", false, &line));
  EXPECT_TRUE(f.Find("A::f", true, &line));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(f.Name(), "A::f const");
  EXPECT_TRUE(f.Find("ta", true, &line));
  EXPECT_EQ(line, 24);
  EXPECT_FALSE(f.Find("g", false, &line));  // a prototype and a call
  // No buffer, an empty one.
  cFunctionFinder none;
  EXPECT_EQ(none.ListAll(), 0);
  auto empty = BufferOf(dir, "e.cpp", "");
  cCollector c;
  c.SetBuffer(empty.get());
  EXPECT_EQ(c.ListAll(), 0);
  EXPECT_TRUE(c.found.empty());
}

// Directives in the first column are skipped to their line's end, braces and all; an indented "#"
// is an ordinary character; a "//" comment swallows its line end.
TEST(FunctionFinder, SkipsDirectivesAndComments) {
  pftest::TempDir dir;
  auto b = BufferOf(dir, "d.cpp",
                    "#define BODY { int x(1); }\n"
                    "  #define f(x) { x }\n"
                    "{ g(1) {} }\n"
                    "int a(int) // note\n"
                    "{ }\n"
                    "#if X // (\n"
                    "void b() {}\n"
                    "void c(char q = '(') { \"}\"; }\n"
                    "void d() {}\n");
  EXPECT_EQ(Show(ListOf(b.get(), false)), "f@2; a@4; c@8; d@9; ");
}

TEST(FunctionFinder, LongNamesAreCutNotOverrun) {
  pftest::TempDir dir;
  std::string cls(300, 'C'), member(300, 'm');
  auto b = BufferOf(dir, "long.cpp", "int " + cls + "::" + member + "(int) const {}\n");
  std::vector<sFound> found = ListOf(b.get(), true);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, cls.substr(0, 255) + " const");
  found = ListOf(b.get(), false);
  EXPECT_EQ(found[0].name, cls.substr(0, 255) + " const");
}

TEST(FunctionFinder, ListsMethodsOfJavaClasses) {
  pftest::TempDir dir;
  auto b = BufferOf(dir, "A.java",
                    "public class A {\n"
                    "  int x = count(3);\n"
                    "  public void f(int a) throws E {\n"
                    "  }\n"
                    "  abstract void g();\n"
                    "  class Inner { void h() {} }\n"
                    "  static int k(String[] s)\n"
                    "  { return 0; }\n"
                    "}\n"
                    "class B extends A implements I, J {\n"
                    "  void lost() {}\n"
                    "}\n"
                    "class D {\n"
                    "  void m() { if (x) { y(); } }\n"
                    "}\n",
                    kLanguageJava);
  EXPECT_EQ(Show(ListOf(b.get(), false)), "A.f@3; A.k@7; D.m@14; ");
  EXPECT_EQ(Show(ListOf(b.get(), true)), "f.A@3; k.A@7; m.D@14; ");
}

// The finder's unreversed names against ctags on the same file: every function ctags reports is
// found on the same line (under its qualified name, or its plain one when ctags qualifies by a
// namespace or an unnamed struct), except the specified misses.
TEST(FunctionFinder, AgreesWithCtags) {
  // Universal ctags (scripts/dev setup installs it); another ctags knows none of these options.
  if (!pftest::HaveTool("ctags")) GTEST_SKIP() << "ctags is not installed";
  if (pftest::Run({"ctags", "--version"}).out.find("Universal Ctags") == std::string::npos)
    GTEST_SKIP() << "the installed ctags is not Universal Ctags";
  pftest::TempDir dir;
  auto b = BufferOf(dir, "s.cpp", kCppSample);
  pftest::RunResult tags =
      pftest::Run({"ctags", "-x", "--kinds-C++=f", "--extras=+q", "--language-force=C++", dir.host("s.cpp")});
  ASSERT_EQ(tags.code, 0);
  std::map<std::string, std::set<int>> ctags;
  std::istringstream rows(tags.out);
  for (std::string r; std::getline(rows, r);) {
    std::size_t kind = r.find(" function ");
    if (kind == std::string::npos) continue;
    std::string name = r.substr(0, r.find_last_not_of(' ', kind) + 1);
    ctags[name].insert(std::atoi(r.c_str() + kind + 10));
  }
  ASSERT_FALSE(ctags.empty());
  // Specified misses: a name on the line before its "(" is reported with the line of the "(".
  const std::map<std::string, std::pair<int, int>> misses = {{"late", {15, 16}}};
  std::map<std::string, int> finder;
  for (const sFound& f : ListOf(b.get(), false)) {
    std::string name = f.name;
    for (const char* suffix : {" const", " volatile"})
      if (name.size() > strlen(suffix) && name.compare(name.size() - strlen(suffix), strlen(suffix), suffix) == 0)
        name.resize(name.size() - strlen(suffix));
    finder[name] = f.line;
  }
  for (const auto& [name, lines] : ctags) {
    int line = *lines.begin();
    auto miss = misses.find(name);
    if (miss != misses.end()) {
      EXPECT_EQ(line, miss->second.first) << name;
      EXPECT_EQ(finder[name], miss->second.second) << name;
      continue;
    }
    // ctags names members twice (plain and qualified) and qualifies by namespaces and unnamed
    // structs, which the finder does not see.
    std::string plain = name.substr(name.rfind("::") == std::string::npos ? 0 : name.rfind("::") + 2);
    bool seen = (finder.count(name) && finder[name] == line) || (finder.count(plain) && finder[plain] == line);
    for (const auto& [mine, at] : finder)
      if (at == line && mine.size() > plain.size() && mine.compare(mine.size() - plain.size() - 2, std::string::npos, "::" + plain) == 0)
        seen = true;
    EXPECT_TRUE(seen) << name << " at " << line;
  }
  for (const auto& [name, line] : finder) {
    if (misses.count(name)) continue;
    std::string plain = name.substr(name.rfind("::") == std::string::npos ? 0 : name.rfind("::") + 2);
    // ctags 5.9 does not list "operator ()" of the sample; it is no function of the finder's miss list.
    if (plain == "operator ()") continue;
    EXPECT_TRUE(ctags.count(name) || ctags.count(plain)) << name << " at " << line;
  }
}

// ---- block write ----

struct sBlockCase {
  sBlockCase(uint32_t l1, uint16_t o1, uint32_t l2, uint16_t o2) : block{l1, o1, l2, o2} {}
  edwblock::sStreamBlock block;
};

class RecordingPrompts final : public iEditPrompts {
 public:
  RecordingPrompts() : m_previous(SetEditPrompts(this)) {}
  ~RecordingPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { said.push_back(text); }
  bool AskYesNo(const std::string& text) override {
    said.push_back(text);
    return yes;
  }
  void Beep(UINT) override { said.push_back("beep"); }
  void PaneMessage(const std::string& text) override { said.push_back("pane: " + text); }
  std::vector<std::string> said;
  bool yes = false;

 private:
  iEditPrompts* m_previous;
};

TEST(BlockWrite, WritesTheStreamBetweenTwoPositions) {
  pftest::TempDir dir;
  auto b = BufferOf(dir, "src.txt", "abcdef\nghij\nklmnop", kLanguageNone);
  struct {
    edwblock::sStreamBlock block;
    bool append;
    const char* before;  // null: no file yet
    const char* after;
  } cases[] = {
      {{0, 3, 2, 2}, false, nullptr, "def\r\nghij\r\nkl"},
      {{0, 3, 2, 2}, true, "XY", "XYdef\r\nghij\r\nkl"},
      {{0, 3, 2, 2}, false, "old text", "def\r\nghij\r\nkl"},
      {{0, 0, 2, 0}, false, nullptr, "abcdef\r\nghij\r\n"},
      {{1, 1, 1, 3}, false, nullptr, "hi"},
      {{1, 2, 1, 2}, false, "gone", ""},
      {{0, 3, 2, 2}, true, nullptr, "def\r\nghij\r\nkl"},
      {{2, 6, 2, 6}, true, "keep", "keep"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "out" + std::to_string(++n) + ".txt";
    if (c.before) dir.write(name, c.before);
    RecordingPrompts prompts;
    EXPECT_TRUE(edwblock::WriteBlockToFile(*b, c.block, dir.win(name), c.append)) << name;
    EXPECT_EQ(dir.read(name), c.after) << name;
    EXPECT_TRUE(prompts.said.empty()) << name;
  }
  // No temporary file is left behind.
  for (int i = 1; i <= n; ++i) EXPECT_TRUE(dir.exists("out" + std::to_string(i) + ".txt"));
  for (const auto& entry : std::filesystem::directory_iterator(dir.host())) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.rfind("out", 0) == 0 || name.rfind("src", 0) == 0) << name;
  }
}

TEST(BlockWrite, AFullDiskNeverCostsTheOldFile) {
  pftest::TempDir dir;
  std::string big(200, 'x');
  auto b = BufferOf(dir, "src.txt", big + "\n" + big + "\n" + big, kLanguageNone);
  dir.write("replace.txt", "precious");
  dir.write("append.txt", "precious");
  struct rlimit was {};
  getrlimit(RLIMIT_FSIZE, &was);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  RecordingPrompts prompts;
  bool replaced = edwblock::WriteBlockToFile(*b, {0, 0, 2, 200}, dir.win("replace.txt"), false);
  bool appended = edwblock::WriteBlockToFile(*b, {0, 0, 2, 200}, dir.win("append.txt"), true);
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(replaced);
  EXPECT_FALSE(appended);
  EXPECT_EQ(dir.read("replace.txt"), "precious");
  // The appended file keeps the user's text (and what fitted after it).
  EXPECT_EQ(dir.read("append.txt").substr(0, 8), "precious");
  EXPECT_EQ(prompts.said, (std::vector<std::string>{"Error writing to file: disk may be full",
                                                    "Error writing to file: disk may be full"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.host()), std::filesystem::directory_iterator()), 3);
  // A folder that does not exist.
  RecordingPrompts more;
  EXPECT_FALSE(edwblock::WriteBlockToFile(*b, {0, 0, 0, 1}, dir.win("no/such.txt"), false));
  EXPECT_FALSE(edwblock::WriteBlockToFile(*b, {0, 0, 0, 1}, dir.win("no/such.txt"), true));
  EXPECT_EQ(more.said, (std::vector<std::string>{"Error creating file", "Error creating file"}));
}

// ---- line marks ----

TEST(LineMarks, FollowEditsSavesAndTheBuffersEnd) {
  pftest::TempDir dir;
  auto b = BufferOf(dir, "m.txt", "0\n1\n2\n3\n4\n5", kLanguageNone);
  cFileSpec spec = edbufspec::SpecOf(*b);
  ASSERT_EQ(spec.GetKind(), cFileSpec::kFile);
  iMarkedFile* set = edbufspec::Markers()->GetFile(spec);
  iLineMarker* at2 = set->CreateMarker(2, 1, 1);
  iLineMarker* at4 = set->CreateMarker(4, 0, 1);
  set->Release();
  ASSERT_TRUE(at2->HasFile());
  cEditPaneState pane;
  ededit::SplitLine(*b, 0, 1);  // a line inserted above both
  EXPECT_EQ(at2->GetPos(1), 3);
  EXPECT_EQ(at4->GetPos(1), 5);
  EXPECT_EQ(at2->GetPos(0), 2);
  ededit::InsertStream(*b, 1, 0, "a\nb\nc");  // two more
  EXPECT_EQ(at2->GetPos(1), 5);
  ededit::JoinWithNext(*b, 4);  // the line above at2 takes its line: at2 goes with it
  EXPECT_EQ(at2->GetPos(1), 4);
  EXPECT_EQ(at4->GetPos(1), 6);
  // A deleted stream from the start of line 3 across three line ends.
  ededit::DeleteForward(*b, 3, 0, static_cast<uint32_t>(ededit::TextForward(*b, 3, 0, 1000).find("3") + 1));
  EXPECT_EQ(at2->GetPos(1), 3);
  EXPECT_EQ(at4->GetPos(1), 4);
  EXPECT_EQ(b->Lines().LineAt(4)->Text(), "4");
  b->SetModified(true);
  ASSERT_TRUE(b->SaveBuffer());
  EXPECT_EQ(at4->GetPos(0), 4);
  ededit::SplitLine(*b, 0, 0);
  EXPECT_EQ(at4->GetPos(1), 5);
  // The buffer's end: back to the lines of the last save.
  b.reset();
  EXPECT_EQ(at4->GetPos(1), 4);
  EXPECT_TRUE(at4->HasFile());
  at2->Release();
  at4->Release();
  EXPECT_EQ(LineMarkerFileCount(edbufspec::Markers()), 0);
}

// An untitled buffer holds bookmarks ("Untitled-N", kind 2), valid while it is loaded; saved under
// a file name its marks move to that name.
TEST(Bookmarks, UntitledBuffersHoldThemWhileLoaded) {
  pftest::TempDir dir;
  auto b = std::make_unique<cEditBuffer>();
  b->EmptyContents();
  cFileSpec spec = edbufspec::SpecOf(*b);
  ASSERT_EQ(spec.GetKind(), cFileSpec::kUntitled);
  EXPECT_EQ(std::string(spec.GetPathPtr()).rfind("Untitled-", 0), 0u);
  EXPECT_EQ(edbufspec::FindOpenBuffer(spec), b.get());
  iMarkedFile* set = edbufspec::Markers()->GetFile(spec);
  iLineMarker* mark = set->CreateMarker(0, 0, 1);
  set->Release();
  cBookmarkManager manager;
  manager.SetBookmark(0, mark, true);
  mark->Release();
  EXPECT_TRUE(manager.IsBookmarkValid(0, true));
  EXPECT_EQ(manager.RowText(0), "1: " + std::string(spec.GetPathPtr()) + " -- Line 1, Col 1");
  EXPECT_FALSE(manager.IsBookmarkValid(1, false));
  EXPECT_FALSE(manager.IsBookmarkValid(10, false));
  EXPECT_FALSE(manager.ClearBookmark(10, true));
  EXPECT_EQ(manager.GetMark(10), nullptr);
  // Saved under a name: the marks follow the file.
  auto named = std::make_unique<cEditBuffer>();
  named->EmptyContents();
  cFileSpec second = edbufspec::SpecOf(*named);
  set = edbufspec::Markers()->GetFile(second);
  iLineMarker* created = set->CreateMarker(0, 0, 1);
  manager.SetBookmark(1, created, true);
  created->Release();  // the slot holds a mark of its own
  set->Release();
  named->SetPath(dir.win("named.txt"));
  dir.write("named.txt", "");
  EXPECT_EQ(edbufspec::SpecOf(*named).GetKind(), cFileSpec::kFile);
  iLineMarker* moved = manager.GetMark(1);
  ASSERT_NE(moved, nullptr);
  cFileSpec movedSpec;
  moved->GetSpec(movedSpec);
  EXPECT_EQ(movedSpec.GetKind(), cFileSpec::kFile);
  moved->Release();
  EXPECT_TRUE(manager.IsBookmarkValid(1, false));
  // The untitled buffer's end: its bookmark no longer holds.
  b.reset();
  EXPECT_FALSE(manager.IsBookmarkValid(0, true));
  EXPECT_EQ(manager.GetCount(), 10);
}

}  // namespace toolstest

// ---- pane script commands ----

namespace panetest {

namespace ui = pf::uidriver;

namespace {

std::vector<std::string>* g_out = nullptr;

std::string CursorText(cEditPane* p) {
  const cEditPaneState& s = p->State();
  return "  cursor " + std::to_string(s.cursorLine + 1) + ":" + std::to_string(s.cursorCol);
}

std::string ComboItems(HWND combo) {
  std::string items;
  LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[512] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items += std::string(i ? " | " : "") + text + " @" +
             std::to_string(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  }
  return items;
}

void ListRows(HWND list, std::vector<std::string>* out) {
  LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[600] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out->push_back("  row \"" + std::string(text) + "\"");
  }
}

void Register() {
  auto& commands = ExtraCommands();
  // bufopt checkDelim|wordWrap VALUE
  commands["bufopt"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    std::string name;
    int value = 0;
    args >> name >> value;
    sFileTypeOptions o = c.pane->Buffer()->Options();
    if (name == "checkDelim") o.checkDelim = value;
    else if (name == "wordWrap") o.wordWrap = value;
    c.pane->Buffer()->ImportRecord(o);
  };
  // flashes: the opener flashes are logged (with a snapshot of the inverted cell's pane).
  commands["flashes"] = [](sScriptContext& c, std::istringstream&, const std::string&) {
    g_out = c.out;
    edmatch::SetFlashWaiter([](cEditPane* pane, const RECT& cell, DWORD ms) {
      g_out->push_back("  flash cell " + std::to_string(cell.left) + "," + std::to_string(cell.top) + "-" +
                       std::to_string(cell.right) + "," + std::to_string(cell.bottom) + " for " + std::to_string(ms) +
                       " ms");
      const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
      std::string folder = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quilltext-snapshots";
      mkdir(folder.c_str(), 0755);
      g_out->push_back(ui::SnapshotWindow(GetParent(pane->Window()), folder + "/matching-flash.png") ? "  snapshot"
                                                                                                  : "  no snapshot");
    });
  };
  commands["match"] = [](sScriptContext& c, std::istringstream&, const std::string&) {
    bool moved = edmatch::MatchDelimiter(c.pane);
    c.out->push_back(std::string(moved ? "  moved" : "  not moved") + CursorText(c.pane).substr(1));
  };
  // goto LINE OFFSET: puts the cursor (1-based line, byte offset).
  commands["goto"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    uint32_t line = 1;
    uint16_t offset = 0;
    args >> line >> offset;
    c.pane->MoveCursorTo(line - 1, offset);
  };
  // mark L1 O1 L2 O2: a stream block by byte offsets.
  commands["mark"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    uint32_t l1, l2;
    int32_t o1, o2;
    args >> l1 >> o1 >> l2 >> o2;
    c.pane->MarkBlock(kSelectStream, l1 - 1, o1, l2 - 1, o2);
  };
  commands["functions"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    std::string mode;
    args >> mode;
    struct cLister final : cFunctionFinder {
      std::vector<std::string>* out;
      int OnFunction() override {
        out->push_back("  " + Name() + " @" + std::to_string(Line()));
        return 1;
      }
    } lister;
    lister.out = c.out;
    lister.SetBuffer(c.pane->Buffer());
    lister.SetReversed(mode == "reversed");
    lister.ListAll();
  };
  // gotofunction NAME: the command form.
  commands["gotofunction"] = [](sScriptContext& c, std::istringstream&, const std::string& rest) {
    bool moved = edfunc::GotoFunction(c.pane, &rest);
    c.out->push_back(std::string(moved ? "  moved" : "  not moved") + CursorText(c.pane).substr(1));
  };
  // functiondialog [toggle] [type TEXT]: the dialog, with its list shown, the box clicked, the
  // name typed and OK pressed.
  commands["functiondialog"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    std::vector<std::string> words;
    for (std::string w; args >> w;) words.push_back(w);
    ui::DialogSession session;
    ui::AnswerDialog("Goto Function", [&](HWND dlg) {
      HWND combo = GetDlgItem(dlg, 610);
      char edit[256] = {};
      GetWindowTextA(combo, edit, sizeof edit);
      c.out->push_back(std::string("  box ") + (IsDlgButtonChecked(dlg, 611) ? "checked" : "clear") + " edit \"" + edit +
                       "\" list " + ComboItems(combo));
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "toggle") {
          ui::ClickItem(dlg, 611);
          GetWindowTextA(combo, edit, sizeof edit);
          c.out->push_back(std::string("  box ") + (IsDlgButtonChecked(dlg, 611) ? "checked" : "clear") + " edit \"" +
                           edit + "\" list " + ComboItems(combo));
        } else if (words[i] == "type" && i + 1 < words.size()) {
          SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
          SetWindowTextA(combo, words[++i].c_str());
        } else if (words[i] == "cancel") {
          ui::ClickItem(dlg, IDCANCEL);
          return;
        }
      }
      ui::ClickItem(dlg, IDOK);
    });
    bool moved = edfunc::GotoFunction(c.pane, nullptr);
    c.out->push_back(std::string(moved ? "  moved" : "  not moved") + CursorText(c.pane).substr(1));
  };
  // bookmark drop|goto|clear N, bookmark valid: the commands of the slots (1 to 10).
  commands["bookmark"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    std::string what;
    int n = 0;
    args >> what >> n;
    cBookmarkManager& m = Bookmarks();
    cBookmarkManager::SetViewOpener([open = c.openPane](cEditBuffer* b) {
      open(b, 8, 40);
      return cEditPane::FirstPaneOf(b);
    });
    if (what == "drop") {
      c.out->push_back(std::string("  can drop ") + (m.CanDrop() ? "yes" : "no"));
      m.DropBookmark(n - 1, true);
    } else if (what == "goto") {
      c.out->push_back(std::string("  enabled ") + (m.IsBookmarkValid(n - 1, false) ? "yes" : "no"));
      bool moved = m.GotoBookmark(n - 1);
      cEditPane* p = cEditPane::Current();
      c.out->push_back(std::string(moved ? "  jumped" : "  not jumped") + (p ? CursorText(p).substr(1) : ""));
    } else if (what == "clear") {
      c.out->push_back(m.ClearBookmark(n - 1, true) ? "  cleared" : "  not cleared");
    } else if (what == "reset") {
      for (int i = 0; i < cBookmarkManager::kCount; ++i) m.ClearBookmark(i, true);
    }
  };
  // bookmarks [goto N|clear N|drop N|done]...: the dialog, its rows shown after each step.
  commands["bookmarks"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    std::vector<std::string> words;
    for (std::string w; args >> w;) words.push_back(w);
    ui::DialogSession session;
    ui::AnswerDialog("Bookmarks", [&](HWND dlg) {
      HWND list = GetDlgItem(dlg, 624);
      // Where it opened: across the middle of the screen, its top in the upper half.
      RECT r{}, screen{};
      GetWindowRect(dlg, &r);
      GetWindowRect(GetDesktopWindow(), &screen);
      const bool across = std::abs((r.left + r.right) - (screen.left + screen.right)) <= 1;
      const bool upper = r.top > screen.top && r.top < (screen.bottom - (r.bottom - r.top)) / 2;
      c.out->push_back(across && upper ? "  centred on the screen"
                                       : "  at " + std::to_string(r.left) + "," + std::to_string(r.top));
      c.out->push_back(std::string("  drop ") + (IsWindowEnabled(GetDlgItem(dlg, 623)) ? "enabled" : "disabled") +
                       ", selected " + std::to_string(SendMessageA(list, LB_GETCURSEL, 0, 0)));
      ListRows(list, c.out);
      for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(std::stoi(words[i + 1]) - 1), 0);
        int id = words[i] == "goto" ? IDOK : words[i] == "clear" ? 621 : words[i] == "drop" ? 623 : IDCANCEL;
        ui::ClickItem(dlg, id);
        if (!IsWindow(dlg)) return;
        if (id == 621) {
          c.out->push_back("  after clear:");
          ListRows(list, c.out);
        }
      }
      if (IsWindow(dlg)) ui::ClickItem(dlg, IDCANCEL);
    });
    bool went = Bookmarks().ShowBookmarksDialog();
    cEditPane* p = cEditPane::Current();
    c.out->push_back(std::string(went ? "  ended with goto" : "  ended") + (p ? CursorText(p).substr(1) : ""));
  };
  commands["delete"] = [](sScriptContext& c, std::istringstream&, const std::string& rest) {
    DeleteFileA(c.dir->win(rest).c_str());
  };
  // writeblock NAME [append] [cancel]: the Write Block command with the dialog answered.
  commands["writeblock"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    std::string name, word;
    bool append = false, cancel = false;
    args >> name;
    while (args >> word) {
      if (word == "append") append = true;
      if (word == "cancel") cancel = true;
    }
    edwblock::SetWriteBlockDialog([&](HWND, edwblock::sWriteBlockChoice* choice) {
      if (cancel) return false;
      choice->path = c.dir->win(name);
      choice->append = append;
      return true;
    });
    std::string chosen;
    bool ok = edwblock::WriteBlockCommand(c.pane, &chosen);
    edwblock::SetWriteBlockDialog(nullptr);
    c.out->push_back(std::string(ok ? "  written" : "  not written") + (chosen.empty() ? "" : " to " + chosen));
  };
  commands["nextpane"] = [](sScriptContext&, std::istringstream&, const std::string&) {
    edwblock::NextPane();
    ui::Pump();
  };
  commands["prevpane"] = [](sScriptContext&, std::istringstream&, const std::string&) {
    edwblock::PrevPane();
    ui::Pump();
  };
  commands["zoom"] = [](sScriptContext& c, std::istringstream&, const std::string&) {
    edwblock::ZoomPane(c.pane);
    RECT r{}, desk{};
    GetWindowRect(c.frame, &r);
    GetWindowRect(GetDesktopWindow(), &desk);
    c.out->push_back("  frame " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                     std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " on " +
                     std::to_string(desk.right - desk.left) + "x" + std::to_string(desk.bottom - desk.top));
  };
}

// The debugger's side of a source link: breakpoints, the execution point, lines without code
// (where no breakpoint can be set), and the requests it got.
class cFakeLink final : public iSourceLink {
 public:
  int32_t Request(int32_t command, int32_t line, const std::string& context, int32_t perform) override {
    out->push_back("  request " + std::to_string(command) + " line " + std::to_string(line) + " context \"" + context +
                   "\" perform " + std::to_string(perform));
    if (command == edmarkers::kCmdToggleBreakpoint && !noCode.count(line)) {
      if (!breakpoints.erase(line)) breakpoints.insert(line);
    }
    if (command == edmarkers::kCmdSkipToLine) execution = line;
    return 0;
  }
  int32_t Evaluate(const std::string& text, int32_t line) override {
    out->push_back("  evaluate \"" + text + "\" line " + std::to_string(line));
    return 0;
  }
  int32_t ExecutionKind(int32_t line) override { return line == execution ? 3 : 0; }
  int32_t BreakpointKind(int32_t line) override { return breakpoints.count(line) ? 1 : 0; }
  std::set<int32_t> breakpoints, noCode;
  int32_t execution = 0;
  std::vector<std::string>* out = nullptr;
};
cFakeLink g_link;

void RegisterMarkers() {
  auto& commands = ExtraCommands();
  // debug FLAG: the debugging flag (every pane repainted); the margin pictures are put in place.
  commands["debug"] = [](sScriptContext&, std::istringstream& args, const std::string&) {
    int flag = 0;
    args >> flag;
    edmarkers::Install(true);
    edmarkers::SetDebugSessionActive(flag, true);
    ui::Pump();
  };
  // link [breakpoint L]... [execution L] [nocode L]...: the current buffer's source link.
  commands["link"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    g_link.out = c.out;
    for (std::string what; args >> what;) {
      int32_t line = 0;
      args >> line;
      if (what == "breakpoint") g_link.breakpoints.insert(line);
      else if (what == "execution") g_link.execution = line;
      else if (what == "nocode") g_link.noCode.insert(line);
    }
    edmarkers::SetSourceLink(c.pane->Buffer(), &g_link);
    InvalidateRect(c.pane->Window(), nullptr, FALSE);
    ui::Pump();
  };
  commands["breakpoints"] = [](sScriptContext& c, std::istringstream&, const std::string&) {
    std::string s = "  breakpoints";
    for (int32_t l : g_link.breakpoints) s += " " + std::to_string(l);
    c.out->push_back(s + " execution " + std::to_string(g_link.execution));
  };
  // zone X ROW: the marker under a point of the margin, in both zones.
  commands["zone"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    int x = 0, row = 0;
    args >> x >> row;
    POINT p{x, row * cEditPane::LineHeight() + cEditPane::LineHeight() / 2};
    c.out->push_back("  breakpoint zone " + std::to_string(edmarkers::MarkerAtPoint(c.pane, p, 1)) +
                     " execution zone " + std::to_string(edmarkers::MarkerAtPoint(c.pane, p, 2)));
  };
  // markerdrag LINE breakpoint|execution ROW move|copy|outside|otherpane: a marker dragged from
  // a line (from 1) and dropped on a row of the pane (or outside it).
  commands["markerdrag"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    uint32_t line = 1;
    int row = 0;
    std::string kind, effect;
    args >> line >> kind >> row >> effect;
    edmarkers::BeginMarkerDrag(c.pane, line - 1, kind == "breakpoint" ? 1 : 2);
    cMarkerDragData data(c.pane);
    std::unique_ptr<sDragRecord> record = data.Render(kDragMarginMarker);
    auto* marker = static_cast<sMarginMarkerRecord*>(record.get());
    uint32_t taken = 0;
    c.out->push_back("  record line " + std::to_string(marker ? marker->line : 0) + " breakpoint " +
                     std::to_string(marker ? marker->breakpoint : 0) + " kinds " +
                     std::to_string(marker ? marker->breakpointKind : 0) + "/" +
                     std::to_string(marker ? marker->executionKind : 0) + " taken " +
                     (data.GetTakenFormat(&taken) ? std::to_string(taken) : std::string("none")));
    bool handled;
    if (effect == "outside") {
      handled = edmarkers::DropMarkerOutside(c.pane, marker, edmarkers::kDropMove);
    } else {
      POINT screen{cEditPane::LeftMargin() + 4, row * cEditPane::LineHeight() + 2};
      ClientToScreen(c.pane->Window(), &screen);
      handled = edmarkers::DropMarker(c.pane, marker, screen, effect == "copy" ? edmarkers::kDropCopy : edmarkers::kDropMove);
    }
    edmarkers::EndMarkerDrag();
    ui::Pump();
    c.out->push_back(std::string(handled ? "  handled" : "  not handled") + CursorText(c.pane));
  };
  // markerpress FROMROW TOROW|outside [ctrl] [esc]: the mouse pressed on the margin marker of a
  // row, moved to the text of another row (or off the pane) and released there (Control held, or
  // Escape pressed before the release); TOROW equal to FROMROW presses and releases in place.
  commands["markerpress"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    int from = 0;
    std::string to, word;
    bool ctrl = false, esc = false;
    args >> from >> to;
    while (args >> word) {
      ctrl = ctrl || word == "ctrl";
      esc = esc || word == "esc";
    }
    const int lh = cEditPane::LineHeight();
    const POINT press = ui::ClientPoint(c.pane->Window(), 3, from * lh + lh / 2);
    POINT release = press;
    if (to == "outside") {
      RECT pane{};
      GetWindowRect(c.pane->Window(), &pane);
      release = POINT{pane.left + 5, pane.top - 4};
    } else if (std::stoi(to) != from) {
      release = ui::ClientPoint(c.pane->Window(), cEditPane::LeftMargin() + 4, std::stoi(to) * lh + lh / 2);
    }
    if (ctrl) ui::KeyDown(VK_CONTROL);
    ui::MouseMove(press);
    ui::MouseDown(press);
    if (release.x != press.x || release.y != press.y) {
      ui::MouseMove(POINT{(press.x + release.x) / 2, (press.y + release.y) / 2});
      ui::MouseMove(release);
    }
    if (esc) ui::Key(VK_ESCAPE);
    ui::MouseUp(release);
    if (ctrl) ui::KeyUp(VK_CONTROL);
    ui::Pump();
    // The next press is never taken for the second of a double click.
    ui::Advance(1000);
    c.out->push_back(CursorText(c.pane) + (c.pane->BlockMarked() ? " marked" : ""));
  };
  commands["showexec"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    uint32_t line = 0;
    args >> line;
    edmarkers::ShowExecutionLine(c.pane, line);
    ui::Pump();
    c.out->push_back("  top " + std::to_string(c.pane->TopLine() + 1) + CursorText(c.pane).substr(1));
  };
  // dbgcmd NAME LINE: a debugger command of the pane for a line (from 1).
  commands["dbgcmd"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    std::string name;
    uint32_t line = 1;
    args >> name >> line;
    g_link.out = c.out;
    if (name == "toggle") edmarkers::ToggleBreakpoint(c.pane, line - 1);
    else if (name == "go") edmarkers::GoUntilLine(c.pane, line - 1);
    else if (name == "data") edmarkers::ShowData(c.pane, line - 1);
    else if (name == "set") edmarkers::SetBreakpointState(c.pane, line - 1, true);
    else if (name == "evaluate")
      c.out->push_back(edmarkers::EvaluateAtLine(c.pane, "count", line - 1) ? "  passed on" : "  not passed on");
  };
}

// The window manager's drag loop as a script plays it: the panes' windows register with it as
// drop targets; a drag asked for by the pane drops at the planned point (on the pane window
// under it, when one registered) with the effect of Control, or never starts.
class cScriptWindows final : public iPlugInWindows {
 public:
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t CreateWindowContext(uint32_t, HWND, PlugView*, iWindowContext** out) override {
    *out = nullptr;
    return kQuillNotAvailable;
  }
  const char* GetWindowClassName() override { return ""; }
  int32_t DoDragDrop(iUnknown* data, iDropSource* source, uint32_t* effect, iShellDropTarget*) override {
    std::string line = "  drag allows " + std::string(*effect == 1 ? "copy" : *effect == 2 ? "move" : "nothing");
    if (iDragData* drag = DragDataOf(data)) {
      cStr file;
      int32_t at = 0;
      if (DragFile(drag, &file)) line += ", file \"" + std::string(file.GetText()) + "\"";
      if (DragFileLine(drag, &file, &at))
        line += ", place \"" + std::string(file.GetText()) + "\" line " + std::to_string(at);
      drag->Release();
    }
    if (!started) {
      out->push_back(line + "; not started");
      return 1;
    }
    uint32_t asked = ctrl ? 1 : 2;
    if (source) source->GiveFeedback(asked);
    iViewDropTarget* target = nullptr;
    FindDropTarget(WindowFromPoint(drop), &target);
    if (!target) {
      *effect = 0;
      out->push_back(line + "; no target");
      return kQuillOk;
    }
    target->DragEnter(data, drop, &asked);
    line += "; enter " + std::to_string(asked);
    if (asked) {
      target->Drop(data, drop, &asked);
      line += ", drop " + std::to_string(asked);
    } else {
      target->DragLeave();
    }
    *effect = asked;
    out->push_back(line);
    return kQuillOk;
  }
  int32_t RegisterWindow(HWND window, iViewDropTarget* target) override {
    windows.emplace_back(window, target);
    return kQuillOk;
  }
  int32_t UnregisterWindow(HWND window) override {
    for (auto it = windows.begin(); it != windows.end(); ++it)
      if (it->first == window) {
        windows.erase(it);
        return kQuillOk;
      }
    return kQuillFailed;
  }
  HWND GetMainWindow() override { return GetDesktopWindow(); }
  PlugView* OpenViewOfKind(iWindowSet*, uint32_t, const RECT*) override { return nullptr; }
  PlugView* OpenFileView(iWindowSet*, const cFileSpec*, const RECT*) override { return nullptr; }
  int32_t GetWorkArea(RECT*) override { return kQuillNotAvailable; }
  int32_t ShowCaptionStatus(const char*) override { return kQuillOk; }
  int32_t ShowWindowList() override { return kQuillOk; }
  int32_t IsDebugging() override { return 0; }
  void MakeUntitledSpec(cFileSpec*) override {}
  void Destroy() override {}
  int32_t FindDropTarget(HWND window, iViewDropTarget** out) override {
    *out = nullptr;
    for (auto& w : windows)
      if (w.first == window) *out = w.second;
    return *out ? 1 : 0;
  }

  std::vector<std::pair<HWND, iViewDropTarget*>> windows;
  std::vector<std::string>* out = nullptr;
  bool started = true;
  bool ctrl = false;
  POINT drop{};
};
cScriptWindows g_windows;

void RegisterDrags() {
  auto& commands = ExtraCommands();
  // hostwindows on|off: the panes opened from now on register with the script's drag loop.
  commands["hostwindows"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    std::string on;
    args >> on;
    g_windows.windows.clear();
    g_windows.out = c.out;
    edpdrag::SetWindowManager(on == "on" ? &g_windows : nullptr);
  };
  // hostdrag COL ROW TOCOL TOROW [N] [ctrl] [still] [outside]: a press on a cell (a quarter into it) of the current
  // pane whose drag drops on a cell of the Nth registered pane (the current one without), off
  // every pane, or never starts (still).
  commands["hostdrag"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    int col = 0, row = 0, toCol = 0, toRow = 0;
    args >> col >> row >> toCol >> toRow;
    HWND target = c.pane->Window();
    g_windows.ctrl = false;
    g_windows.started = true;
    bool outside = false;
    for (std::string word; args >> word;) {
      if (word == "ctrl") g_windows.ctrl = true;
      else if (word == "still") g_windows.started = false;
      else if (word == "outside") outside = true;
      else if (const size_t n = std::strtoul(word.c_str(), nullptr, 10); n >= 1 && n <= g_windows.windows.size())
        target = g_windows.windows[n - 1].first;
    }
    auto cell = [](HWND pane, int x, int y) {
      const panetext::sPaneGeometry geometry = panetext::MeasurePaneGeometry(pane);
      // A quarter into the cell: the gap before it.
      POINT p = panetext::CellClientPoint(geometry, x, y, 1, 4);
      return ui::ClientPoint(pane, p.x, p.y);
    };
    g_windows.drop = outside ? POINT{2, 2} : cell(target, toCol, toRow);
    if (g_windows.ctrl) ui::KeyDown(VK_CONTROL);
    ui::Click(cell(c.pane->Window(), col, row));
    ui::Pump();
    if (g_windows.ctrl) ui::KeyUp(VK_CONTROL);
    ui::Advance(1000);
  };
  // debugselect FLAG: "Normal Selection for Debugging".
  commands["debugselect"] = [](sScriptContext&, std::istringstream& args, const std::string&) {
    args >> EditPaneOptions().debugNormalSelect;
  };
}

// The main window's side of data tips: the requests and cancels it gets.
std::vector<std::string>* g_tipOut = nullptr;
HWND g_tipMain = nullptr;

LRESULT CALLBACK TipMainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == edtips::kMsgDataTipRequest) {
    auto record = reinterpret_cast<HGLOBAL>(wp);
    auto* r = reinterpret_cast<edtips::sTipRequest*>(record);
    std::string expression = reinterpret_cast<const char*>(r->expression);
    std::string word = reinterpret_cast<const char*>(r->word);
    GlobalFree(r->expression);
    GlobalFree(r->word);
    GlobalFree(record);
    if (g_tipOut) g_tipOut->push_back("  0x847 expression \"" + expression + "\" word \"" + word + "\"");
    return 0;
  }
  if (msg == edtips::kMsgDataTipCancel) {
    if (g_tipOut) g_tipOut->push_back("  0x848");
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void RegisterTips() {
  auto& commands = ExtraCommands();
  // tips DELAY: data tips tracked, with a main window that logs what it gets.
  commands["tips"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    uint32_t delay = 500;
    args >> delay;
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = TipMainProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "TipTestMain";
      RegisterClassA(&wc);
      registered = true;
    }
    if (!g_tipMain) g_tipMain = CreateWindowExA(0, "TipTestMain", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                                GetModuleHandleA(nullptr), nullptr);
    g_tipOut = c.out;
    edtips::SetMainWindow(g_tipMain);
    edtips::SetDataTipDelay(delay);
    edtips::SetShowDataTip(true);
    edtips::Install(true);
  };
  commands["showtips"] = [](sScriptContext&, std::istringstream& args, const std::string&) {
    int on = 1;
    args >> on;
    edtips::SetShowDataTip(on != 0);
  };
  // tipsword SHOW DELAY: the editor state record's two words as the bridge sets them (the tips
  // follow them); tipsword off: the tips' own settings again.
  commands["tipsword"] = [](sScriptContext&, std::istringstream& args, const std::string&) {
    static int32_t show = 1, delay = 1000;
    std::string first;
    args >> first;
    if (first == "off") {
      edtips::BindSettings(nullptr, nullptr);
      return;
    }
    show = std::stoi(first);
    args >> delay;
    edtips::BindSettings(&show, &delay);
  };
  // hover COL ROW: the mouse moves over a cell of the text.
  commands["hover"] = [](sScriptContext& c, std::istringstream& args, const std::string&) {
    int col = 0, row = 0;
    args >> col >> row;
    int cw = cEditPane::CharWidth(), lh = cEditPane::LineHeight();
    ui::MouseMove(ui::ClientPoint(c.pane->Window(), cEditPane::LeftMargin() + col * cw + cw / 2, row * lh + lh / 2));
    ui::Pump();
  };
  commands["wait"] = [](sScriptContext&, std::istringstream& args, const std::string&) {
    ULONGLONG ms = 0;
    args >> ms;
    ui::Advance(ms);
    ui::Pump();
  };
  commands["selexpr"] = [](sScriptContext& c, std::istringstream&, const std::string&) {
    c.out->push_back("  selection expression \"" + edtips::GetSelectionExpression(c.pane) + "\"");
  };
}

}  // namespace

class ToolScript : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    Register();
    RegisterMarkers();
    RegisterTips();
    RegisterDrags();
  }
  void TearDown() override {
    edmatch::SetFlashWaiter(nullptr);
    cBookmarkManager::SetViewOpener(nullptr);
    for (int i = 0; i < cBookmarkManager::kCount; ++i) Bookmarks().ClearBookmark(i, true);
    g_out = nullptr;
    edmarkers::Install(false);
    edmarkers::SetDebugSessionActive(0, false);
    edpdrag::SetWindowManager(nullptr);
    g_windows.windows.clear();
    EditPaneOptions().debugNormalSelect = 1;
    g_link = cFakeLink();
    edtips::Install(false);
    edtips::SetMainWindow(nullptr);
    if (g_tipMain) DestroyWindow(g_tipMain);
    g_tipMain = nullptr;
    g_tipOut = nullptr;
  }
};

TEST_P(ToolScript, TranscriptMatchesGolden) { RunScriptFile(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tools, ToolScript, ::testing::Values("matching", "functions", "bookmarks", "writeblock", "markers", "datatips", "drags"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace panetest
