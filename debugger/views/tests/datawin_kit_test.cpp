// The data view's native form on the kit's C++ program stopped under the emulator back end: the
// painted lines of the locals, of an object's parts through its virtual base, of an array (next
// and previous element) and of what a pointer points to; Parent at the top, hex display and back,
// the level kept over the next stop with the values that stop has, the inspector and the globals.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bptwin.h"
#include "datawin.h"
#include "memwin.h"
#include "kit_session.h"
#include "dbgtext.h"
#include "modcmd.h"
#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "pftest.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/modtable.h"
#include "viewhost.h"

namespace {

// A line as the view writes it: name padded to 20, a blank, value padded to 20, two blanks,
// type padded to 30, after the view's marker column ("/" on a line shown in hex).
std::string DkLine(const std::string& name, const std::string& value, const std::string& type, char marker = ' ') {
  auto pad = [](std::string s, size_t n) { return s + std::string(n - s.size(), ' '); };
  return std::string(1, marker) + pad(name, 20) + " " + pad(value, 20) + "  " + pad(type, 30);
}

struct DataViewKit : ::testing::Test {
  pftest::TempDir dir;
  std::unique_ptr<ViewRec> view;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    kitsession::Start();
    ASSERT_TRUE(kitsession::Load(dir, "objects.exe"));
    bool ok = false;
    ASSERT_TRUE(Breakpoints::Toggle("objects.cpp", 44, &ok));
    ASSERT_TRUE(Breakpoints::Toggle("objects.cpp", 50, &ok));
    ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
    view = kitsession::OpenDataView();
  }
  void TearDown() override {
    Session::EndProgram();
    DbgViews::AfterEnd();  // the views forget the program's data
    ViewKinds::Reset();
  }
  std::vector<std::string> Lines() { return ViewHost::Paint(*view, 40); }
  // An inspector view, made and drawn, with no items: the inspector keeps what was sent to it for
  // the program's life, so the items an earlier case sent are deleted first, from the top level.
  std::unique_ptr<ViewRec> OpenInspector() {
    auto inspector = std::make_unique<ViewRec>();
    inspector->kind = 19;
    ViewKinds::CreateView(inspector.get());
    inspector->redraw(*inspector);
    ViewKinds::SetCurrentView(inspector.get());
    for (int i = 0; i < 100 && !ViewHost::Paint(*inspector, 10).empty(); ++i) {
      DataWin::Parent();
      inspector->currentLine = 1;
      DataWin::DeleteInspected();
    }
    ViewMgr::ClearRequest();
    ViewKinds::SetCurrentView(view.get());
    return inspector;
  }
  // The code symbols of the program's image by their decorated names (llvm-nm); empty without it.
  std::map<std::string, uint32_t> CodeSymbols() {
    std::map<std::string, uint32_t> symbols;
    if (!pftest::HaveTool("llvm-nm")) return symbols;
    const pftest::RunResult nm = pftest::Run({"llvm-nm", "--defined-only", dir.host("objects.exe")});
    std::istringstream in(nm.out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string address, kind, name;
      if (words >> address >> kind >> name && (kind == "T" || kind == "t"))
        symbols[name] = uint32_t(std::stoul(address, nullptr, 16));
    }
    return symbols;
  }
  // The line of the current level whose name is `name` (0: none).
  uint16_t LineOf(const std::string& name) {
    const std::vector<std::string> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].substr(1, 21) == (name + std::string(21, ' ')).substr(0, 21)) return uint16_t(i + 1);
    return 0;
  }
  // Address of line n as the note shows it ("004011E0h"), read as a number.
  uint32_t NotedAddress(uint16_t n) {
    ViewMgr::ClearRequest();
    At(n, DataWin::ShowAddress);
    char note[DbgText::kMessageWidth + 1] = {};
    DbgText::GetMessage(DbgText::kCustomMessage, DbgText::kMessageWidth, note);
    const std::string text = note;
    EXPECT_FALSE(ViewMgr::PendingRequest().error) << text;
    if (text.size() != 9 || text.back() != 'h') return ADD_FAILURE() << text, 0;
    return uint32_t(std::stoul(text.substr(0, 8), nullptr, 16));
  }
  // Makes line n current and runs a command of the view.
  void At(uint16_t n, void (*command)()) {
    view->currentLine = n;
    command();
  }
};

TEST_F(DataViewKit, LocalsObjectsArraysAndPointersLevelByLevel) {
  // At line 44 flags is not set yet; entered, the level stays over the stop at line 50 and shows
  // the values set meanwhile.
  At(7, DataWin::Child);
  EXPECT_EQ(ViewHost::Header(*view), "flags");
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  DbgViews::AfterStop();
  EXPECT_EQ(ViewHost::Header(*view), "flags");
  EXPECT_EQ(Lines(), (std::vector<std::string>{DkLine("Flags::low", "5", "bitfield:3"),
                                                DkLine("Flags::mid", "17", "bitfield:5"),
                                                DkLine("Flags::high", "-3", "bitfield:4"),  // a signed field
                                                DkLine("Flags::tag", "'F'", "char")}));
  At(1, DataWin::Parent);
  EXPECT_EQ(view->currentLine, 7);
  EXPECT_EQ(ViewHost::Header(*view), "start");
  const std::vector<std::string> locals = Lines();
  EXPECT_EQ(locals, (std::vector<std::string>{
                        DkLine("d", "", "struct D"), DkLine("shade", "kLight", "enum Shade"),
                        DkLine("done", "TRUE", "8-bit boolean"), DkLine("greeting", "00402000h", "char *"),
                        DkLine("squares", "", "int [10]"), DkLine("ratio", "2.50E+00", "double"),
                        DkLine("flags", "", "struct Flags"), DkLine("r", "157", "int"),
                        DkLine("block", "lines 41-41", "Nested block")}));
  ViewMgr::ClearRequest();
  DataWin::Parent();
  EXPECT_TRUE(ViewMgr::PendingRequest().pending);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 15);  // "Already at top level"
  EXPECT_EQ(Lines(), locals);

  // The inherited b once, the virtual base's v, the class's own d.
  At(1, DataWin::Child);
  EXPECT_EQ(Lines(), (std::vector<std::string>{DkLine("B::b", "10", "int"), DkLine("V::v", "-20", "int"),
                                                DkLine("D::d", "30", "int")}));
  EXPECT_EQ(DataWin::PathText(), "d");
  ViewMgr::ClearRequest();
  At(2, DataWin::Child);  // an int has no parts
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 13);
  DataWin::Parent();

  At(5, DataWin::Child);
  std::vector<std::string> squares = Lines();
  ASSERT_EQ(squares.size(), 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(squares[size_t(i)], DkLine("[" + std::to_string(i) + "]", std::to_string(i * i), "int"));
  At(3, DataWin::NextElement);
  EXPECT_EQ(view->currentLine, 4);
  ViewMgr::ClearRequest();
  At(10, DataWin::NextElement);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 17);  // "End of this array"
  At(1, DataWin::PreviousElement);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 18);
  DataWin::Parent();
  EXPECT_EQ(view->currentLine, 5);
  ViewMgr::ClearRequest();
  At(8, DataWin::NextElement);  // r is no element
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 16);

  At(4, DataWin::Child);
  EXPECT_EQ(Lines(), std::vector<std::string>{DkLine("*(greeting)", "'h'", "char")});
  DataWin::Parent();
  ViewMgr::ClearRequest();
  At(4, DataWin::ExamineString);
  char note[DbgText::kMessageWidth + 1] = {};
  DbgText::GetMessage(DbgText::kCustomMessage, DbgText::kMessageWidth, note);
  EXPECT_EQ(ViewMgr::PendingRequest().error, false);
  EXPECT_EQ(std::string(note), "\"hello, objects of the kit\"");
  At(8, DataWin::ExamineString);  // r is no pointer
  EXPECT_TRUE(ViewMgr::PendingRequest().error);

  // r in hex and back; a double is no integer.
  At(8, DataWin::ToggleHex);
  EXPECT_EQ(Lines()[7], DkLine("r", "0000009D", "unsigned int", '/'));
  DataWin::ToggleHex();
  EXPECT_EQ(Lines()[7], DkLine("r", "157", "int"));
  ViewMgr::ClearRequest();
  At(6, DataWin::ToggleHex);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 82);
  EXPECT_EQ(Lines()[5], DkLine("ratio", "2.50E+00", "double"));
}

// A member sent to the inspector shows there by the expression that reaches it and is read again
// at the next stop; an object sent there opens into its parts.
TEST_F(DataViewKit, InspectedItemsFollowTheStops) {
  std::unique_ptr<ViewRec> inspector = OpenInspector();
  EXPECT_TRUE(ViewHost::Paint(*inspector, 10).empty());
  At(7, DataWin::Child);  // flags, not set yet at line 44
  At(2, DataWin::Inspect);
  DataWin::Parent();
  At(1, DataWin::Inspect);  // d
  EXPECT_EQ(ViewHost::Header(*inspector), "inspector");
  EXPECT_EQ(ViewHost::Paint(*inspector, 10), (std::vector<std::string>{DkLine("flags.mid", "0", "bitfield:5"),
                                                                        DkLine("d", "", "struct D")}));
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  DbgViews::AfterStop();
  EXPECT_EQ(ViewHost::Paint(*inspector, 10)[0], DkLine("flags.mid", "17", "bitfield:5"));
  ViewKinds::SetCurrentView(inspector.get());
  inspector->currentLine = 2;
  DataWin::Child();
  EXPECT_EQ(ViewHost::Paint(*inspector, 10), (std::vector<std::string>{DkLine("B::b", "10", "int"),
                                                                        DkLine("V::v", "-20", "int"),
                                                                        DkLine("D::d", "30", "int")}));
  // Delete! only at the top level: the first item goes, d stays.
  DataWin::DeleteInspected();
  EXPECT_EQ(ViewHost::Paint(*inspector, 10).size(), 3u);
  DataWin::Parent();
  inspector->currentLine = 1;
  DataWin::DeleteInspected();
  EXPECT_EQ(ViewHost::Paint(*inspector, 10), std::vector<std::string>{DkLine("d", "", "struct D")});
  Session::EndProgram();
  DbgViews::AfterEnd();
  EXPECT_EQ(ViewHost::Paint(*inspector, 10), std::vector<std::string>{"No data context selected"});
  ViewKinds::Remove(inspector.get());
}

// A pointer sent to the inspector is followed there as in the data view: Child shows what it
// points to, by the expression that reaches it, and Parent comes back to the pointer.
TEST_F(DataViewKit, AnInspectedPointerIsFollowedByChild) {
  std::unique_ptr<ViewRec> inspector = OpenInspector();
  At(4, DataWin::Inspect);  // greeting
  ViewKinds::SetCurrentView(inspector.get());
  inspector->currentLine = 1;
  ViewMgr::ClearRequest();
  DataWin::Child();
  EXPECT_FALSE(ViewMgr::PendingRequest().pending) << ViewMgr::PendingRequest().reason;
  EXPECT_EQ(ViewHost::Paint(*inspector, 10), std::vector<std::string>{DkLine("*(greeting)", "'h'", "char")});
  DataWin::Parent();
  ASSERT_EQ(ViewHost::Paint(*inspector, 10).size(), 1u);
  EXPECT_EQ(ViewHost::Paint(*inspector, 10)[0].substr(0, 21), DkLine("greeting", "", "").substr(0, 21));
  ViewKinds::Remove(inspector.get());
}

// Watchpoints from the data view: the current variable is watched by its name over its size; a
// structure larger than the debug registers cover is refused ("Watchpoint too large"); Clear removes the one at the variable's address (a second Clear finds
// none) and Clear All every one.
TEST_F(DataViewKit, AVariableIsWatchedAndClearedFromTheDataView) {
  Lines();
  ::Watchpoints::ClearAll();
  ViewMgr::ClearRequest();
  At(1, ModCmd::WatchData);  // d, a structure of three ints and a virtual base
  EXPECT_TRUE(ViewMgr::PendingRequest().error);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 69);
  EXPECT_EQ(::Watchpoints::Count(), 0);
  DataWin::Reread();
  DataTree::Node r;
  uint16_t line = 0;
  view->currentLine = 8;
  ASSERT_TRUE(DataWin::CurrentNode(&r, &line));
  ViewMgr::ClearRequest();
  ModCmd::WatchData();
  ASSERT_EQ(::Watchpoints::Count(), 1);
  const WatchRec* w = ::Watchpoints::First();
  EXPECT_STREQ(w->expression, "r");
  EXPECT_EQ(w->size, 4);
  EXPECT_EQ(w->addr.offset, r.rec.addr.offset);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 70);  // r lives on the stack
  EXPECT_FALSE(ViewMgr::PendingRequest().error);
  ModCmd::ClearDataWatch();
  EXPECT_EQ(::Watchpoints::Count(), 0);
  ViewMgr::ClearRequest();
  ModCmd::ClearDataWatch();
  EXPECT_TRUE(ViewMgr::PendingRequest().error);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 24);
  ModCmd::WatchData();
  At(4, ModCmd::WatchData);  // greeting
  EXPECT_EQ(::Watchpoints::Count(), 2);
  ModCmd::ClearAllDataWatches();
  EXPECT_EQ(::Watchpoints::Count(), 0);
}

// The class of the current line, for the class browser's drop: a class, a structure, a pointer
// to one; the other lines have none.
TEST_F(DataViewKit, TheClassOfTheCurrentLine) {
  Lines();
  const struct {
    uint16_t line;
    const char* cls;
  } rows[] = {{1, "D"}, {7, "Flags"}, {2, ""}, {4, ""}, {5, ""}, {8, ""}};
  for (const auto& r : rows) {
    view->currentLine = r.line;
    EXPECT_EQ(DataWin::CurrentItemClass(), r.cls) << r.line;
  }
  // Inside d its members are no classes.
  At(1, DataWin::Child);
  view->currentLine = 1;
  EXPECT_EQ(DataWin::CurrentItemClass(), "");
}

// Local/Global Data: the module's global data, then the call's locals again.
TEST_F(DataViewKit, GlobalDataOfTheModuleAndBack) {
  DataWin::ToggleGlobal();
  const std::string header = ViewHost::Header(*view);
  EXPECT_EQ(header.substr(header.size() - 11), "objects.cpp") << header;
  const std::vector<std::string> globals = Lines();
  ASSERT_EQ(globals.size(), 1u);
  EXPECT_EQ(globals[0], DkLine("_fltused", "0", "int"));
  DataWin::ToggleGlobal();
  EXPECT_EQ(ViewHost::Header(*view), "start");
  EXPECT_EQ(Lines().size(), 9u);
}

// The answers the commands that ask are given, one a prompt, with the prompts and the texts
// offered; an index is an integer typed in decimal (4 bytes), "'c'" a character (1 byte), any
// other text no integer.
struct DkAsker {
  std::vector<std::string> answers;
  std::vector<std::pair<int, std::string>> asked;
  DkAsker() {
    DataWin::SetAskHost({[this](int prompt, const std::string& offered, std::string* answer) {
                           asked.emplace_back(prompt, offered);
                           if (answers.empty()) return false;
                           *answer = answers.front();
                           answers.erase(answers.begin());
                           return true;
                         },
                         [](const std::string& text, int64_t* value, unsigned* size) {
                           if (text.size() == 3 && text[0] == '\'') {
                             *value = text[1];
                             *size = 1;
                             return true;
                           }
                           size_t used = 0;
                           try {
                             *value = std::stoll(text, &used);
                           } catch (...) {
                             used = 0;
                           }
                           *size = used == text.size() ? 4 : 0;
                           return true;
                         }});
  }
  ~DkAsker() { DataWin::SetAskHost({}); }
};

// The request the last command left: its reason and whether it is an error (0: none).
std::pair<uint16_t, bool> DkRequest() {
  const auto& r = ViewMgr::PendingRequest();
  return r.pending ? std::make_pair(uint16_t(r.reason), bool(r.error)) : std::make_pair(uint16_t(0), false);
}

// Specific Index on the array's level: the element typed becomes the current line; an index of
// another kind, outside the bounds or away from an array is refused with its text.
TEST_F(DataViewKit, SpecificIndexTakesTheElementTyped) {
  DkAsker asker;
  At(5, DataWin::Child);  // squares
  const struct {
    const char* typed;
    uint16_t line;  // the current line after it
    uint16_t reason;
    bool error;
  } rows[] = {
      {"7", 8, 0, false},  {"0", 1, 0, false},   {"9", 10, 0, false},  {"10", 10, 32, true},
      {"-1", 10, 32, true}, {"1.5", 10, 50, true}, {"'a'", 10, 32, true}, {"3", 4, 0, false},
  };
  for (const auto& r : rows) {
    ViewMgr::ClearRequest();
    asker.answers = {r.typed};
    DataWin::SpecificIndex();
    EXPECT_EQ(view->currentLine, r.line) << r.typed;
    EXPECT_EQ(DkRequest(), std::make_pair(r.reason, r.error)) << r.typed;
  }
  EXPECT_EQ(Lines()[3], DkLine("[3]", "9", "int"));
  // The prompt offers the current index.
  ASSERT_EQ(asker.asked.size(), std::size(rows));
  EXPECT_EQ(asker.asked[0], std::make_pair(35, std::string("0")));
  EXPECT_EQ(asker.asked[1], std::make_pair(35, std::string("7")));
  // Cancelled: nothing changes.
  ViewMgr::ClearRequest();
  DataWin::SpecificIndex();
  EXPECT_EQ(view->currentLine, 4);
  EXPECT_EQ(DkRequest().first, 0);
  DataWin::Parent();
  ViewMgr::ClearRequest();
  asker.answers = {"2"};
  At(8, DataWin::SpecificIndex);  // r is no element
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(16), false));
  EXPECT_EQ(asker.answers.size(), 1u);  // and nothing was asked
}

// Show Value with Type: a basic type of the language and a type of the program, marked "/", kept
// over the next stop; Show as Original Type gives the line back; an unknown name is refused.
TEST_F(DataViewKit, ValuesShownAsAnotherType) {
  DkAsker asker;
  const std::vector<std::string> before = Lines();
  asker.answers = {"int"};
  At(2, DataWin::TypeTransfer);  // shade
  EXPECT_EQ(asker.asked.back().first, 6);
  EXPECT_EQ(Lines()[1], DkLine("shade", "4", "int", '/'));
  asker.answers = {"Flags"};
  At(1, DataWin::TypeTransfer);  // d
  EXPECT_EQ(Lines()[0], DkLine("d", "", "struct Flags", '/'));
  ViewMgr::ClearRequest();
  asker.answers = {"NoSuchType"};
  At(8, DataWin::TypeTransfer);
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(21), true));
  EXPECT_EQ(Lines()[7], before[7]);

  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  DbgViews::AfterStop();
  EXPECT_EQ(Lines()[1], DkLine("shade", "4", "int", '/'));
  // d seen as Flags: its parts are the structure's members.
  At(1, DataWin::Child);
  EXPECT_EQ(ViewHost::Header(*view), "d");
  EXPECT_EQ(Lines().size(), 4u);
  EXPECT_EQ(Lines()[0].substr(0, 12), " Flags::low ");
  DataWin::Parent();
  At(2, DataWin::OriginalType);
  At(1, DataWin::OriginalType);
  EXPECT_EQ(Lines()[0], before[0]);
  EXPECT_EQ(Lines()[1], before[1]);
}

// Find: a name of the current level, its next line of that name, none left; a global found in
// the modules switches the root to that module's global data.
TEST_F(DataViewKit, FindVariablesHereAndInTheModules) {
  DkAsker asker;
  ViewMgr::ClearRequest();
  asker.answers = {"r"};
  At(1, DataWin::FindInScope);
  EXPECT_EQ(view->currentLine, 8);
  EXPECT_EQ(asker.asked.back(), std::make_pair(32, std::string()));
  EXPECT_EQ(DkRequest().first, 0);
  DataWin::FindNext();  // r once only
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(63), false));
  ViewMgr::ClearRequest();
  At(1, DataWin::FindNext);  // from the start again
  EXPECT_EQ(view->currentLine, 8);
  EXPECT_EQ(DkRequest().first, 0);
  EXPECT_EQ(asker.asked.size(), 1u);  // Next does not ask

  // In an object the members are found by their own names.
  At(1, DataWin::Child);
  asker.answers = {"v"};
  At(1, DataWin::FindInScope);
  EXPECT_EQ(view->currentLine, 2);
  asker.answers = {"nothing"};
  DataWin::FindInScope();
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(63), false));
  DataWin::Parent();

  ViewMgr::ClearRequest();
  asker.answers = {"_fltused"};
  DataWin::FindInModules();
  EXPECT_EQ(DkRequest().first, 0);
  const std::string header = ViewHost::Header(*view);
  EXPECT_EQ(header.substr(header.size() - 11), "objects.cpp") << header;
  EXPECT_EQ(Lines(), std::vector<std::string>{DkLine("_fltused", "0", "int")});
  EXPECT_EQ(view->currentLine, 1);
  DataWin::FindNext();  // no other module holds it
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(63), false));
  DataWin::ToggleGlobal();
  EXPECT_EQ(ViewHost::Header(*view), "start");
}

// Methods in Class: an object's level lists its member functions too, then no longer; the level
// entered stays.
TEST_F(DataViewKit, MethodsInClassShowsTheMemberFunctions) {
  At(1, DataWin::Child);
  const std::vector<std::string> members = Lines();
  ASSERT_EQ(members.size(), 3u);
  DataWin::ToggleMethods();
  EXPECT_TRUE(DataWin::MethodsShown());
  EXPECT_EQ(ViewHost::Header(*view), "d");
  // The data members as before, and the methods of the classes (an overloaded one once, the
  // constructors the compiler made for the virtual base), each with its code: a method's value
  // text is empty, its address that of its procedure in the image.
  std::vector<std::string> data, methods;
  for (const std::string& line : Lines()) (line.find("method") != std::string::npos ? methods : data).push_back(line);
  EXPECT_EQ(data, members);
  EXPECT_EQ(methods, (std::vector<std::string>{DkLine("V::V", "", "method"), DkLine("D::scaled", "", "method"),
                                               DkLine("D::D", "", "method")}));
  // against the image's symbols (llvm-nm; without it only that each has an address); D::scaled
  // is shown as its first overload, scaled() const
  const std::map<std::string, uint32_t> code = CodeSymbols();
  const struct {
    const char* line;
    const char* symbol;
  } rows[] = {{"V::V", "??0V@@QAE@XZ"}, {"D::scaled", "?scaled@D@@QBEHXZ"}, {"D::D", "??0D@@QAE@XZ"}};
  for (const auto& row : rows) {
    const uint16_t n = LineOf(row.line);
    ASSERT_NE(n, 0) << row.line;
    const uint32_t at = NotedAddress(n);
    EXPECT_NE(at, 0u) << row.line;
    if (code.empty()) continue;
    ASSERT_EQ(code.count(row.symbol), 1u) << row.symbol;
    EXPECT_EQ(at, code.at(row.symbol)) << row.line;
  }
  DataWin::ToggleMethods();
  EXPECT_FALSE(DataWin::MethodsShown());
  EXPECT_EQ(Lines(), members);
}

// The value texts of the data view against the host's printf: the program's own values (d's
// v is -20, r is 157, ratio is 2.5 by its source) shown as the language's basic types, and in hex,
// give the texts printf gives for the same values in those C types.
TEST_F(DataViewKit, ValueTextsAgreeWithPrintf) {
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);  // line 50: every local set
  DbgViews::AfterStop();
  DkAsker asker;
  auto f = [](const char* format, auto x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return std::string(text);
  };
  const int32_t v = -20, r = 157;
  const double ratio = 2.5;
  const struct {
    uint16_t parent;  // the line entered first (0: none)
    uint16_t line;
    const char* type;
    bool hex;
    std::string want;
  } rows[] = {
      {1, 2, "int", false, f("%d", v)},
      {1, 2, "unsigned int", false, f("%u", uint32_t(v))},
      {1, 2, "short", false, f("%d", int16_t(v))},
      {1, 2, "unsigned short", false, f("%u", unsigned(uint16_t(v)))},
      {1, 2, "int", true, f("%08X", uint32_t(v))},
      {1, 2, "short", true, f("%04X", unsigned(uint16_t(v)))},
      {0, 8, "unsigned int", false, f("%u", uint32_t(r))},
      {0, 8, "short", true, f("%04X", unsigned(uint16_t(r)))},
      {0, 6, "double", false, f("%.2E", ratio)},
      {0, 6, "float", false, f("%.2E", double(float(0)))},  // the low half of 2.5's bits is zero
  };
  for (const auto& row : rows) {
    if (row.parent) At(row.parent, DataWin::Child);
    asker.answers = {row.type};
    At(row.line, DataWin::TypeTransfer);
    if (row.hex) DataWin::ToggleHex();
    const std::string line = Lines()[row.line - 1];
    EXPECT_EQ(line.substr(22, 20), (row.want + std::string(20, ' ')).substr(0, 20)) << row.type << ": " << line;
    if (row.hex) DataWin::ToggleHex();
    DataWin::OriginalType();
    if (row.parent) DataWin::Parent();
  }
}

// Variable Level goes back to the level of the variables; Address shows where the current line's
// value lives: the pointer greeting's address holds the address it shows; Memory shows it there.
TEST_F(DataViewKit, VariableLevelAddressAndMemory) {
  At(1, DataWin::Child);
  At(2, DataWin::VariableLevel);
  EXPECT_EQ(ViewHost::Header(*view), "start");
  EXPECT_EQ(view->currentLine, 1);
  ViewMgr::ClearRequest();
  DataWin::VariableLevel();
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(15), false));

  ViewMgr::ClearRequest();
  At(4, DataWin::ShowAddress);
  char note[DbgText::kMessageWidth + 1] = {};
  DbgText::GetMessage(DbgText::kCustomMessage, DbgText::kMessageWidth, note);
  const std::string text = note;
  ASSERT_EQ(text.size(), 9u) << text;
  EXPECT_EQ(text.back(), 'h');
  EXPECT_FALSE(ViewMgr::PendingRequest().error);
  uint32_t held = 0;
  Kernel::ReadLong(dbg::FlatAddr(uint32_t(std::stoul(text.substr(0, 8), nullptr, 16))), &held);
  char shown[16];
  std::snprintf(shown, sizeof shown, "%08Xh", held);
  EXPECT_EQ(Lines()[3].substr(22, 9), shown);

  // Memory: the memory views at that address, the memory view brought forward; a method's at the
  // address of its code.
  std::vector<unsigned> gone;
  DataWin::SetGotoView([&](unsigned id) { gone.push_back(id); });
  At(4, DataWin::ShowMemory);
  EXPECT_EQ(MemWin::MemoryAddress().offset, std::stoul(text.substr(0, 8), nullptr, 16));
  EXPECT_EQ(gone, std::vector<unsigned>{212});
  DataWin::ToggleMethods();
  At(1, DataWin::Child);
  const uint16_t scaled = LineOf("D::scaled");
  ASSERT_NE(scaled, 0);
  const uint32_t scaledCode = NotedAddress(scaled);
  ViewMgr::ClearRequest();
  At(scaled, DataWin::ShowMemory);
  EXPECT_FALSE(ViewMgr::PendingRequest().error);
  EXPECT_EQ(MemWin::MemoryAddress().offset, scaledCode);
  EXPECT_EQ(gone.size(), 2u);
  const std::map<std::string, uint32_t> code = CodeSymbols();
  if (!code.empty()) {
    EXPECT_EQ(scaledCode, code.at("?scaled@D@@QBEHXZ"));
  }
  // Source of Method: the host gets the method's code address; a line that is no method.
  std::vector<uint32_t> opened;
  DataWin::SetMethodSourceHost([&](dbg::TargetAddrRec at) { return opened.push_back(at.offset), true; });
  ViewMgr::ClearRequest();
  At(scaled, DataWin::SourceOfMethod);
  EXPECT_FALSE(ViewMgr::PendingRequest().pending);
  EXPECT_EQ(opened, std::vector<uint32_t>{scaledCode});
  ViewMgr::ClearRequest();
  At(1, DataWin::SourceOfMethod);
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(83), true));
  DataWin::SetMethodSourceHost([](dbg::TargetAddrRec) { return false; });
  ViewMgr::ClearRequest();
  At(scaled, DataWin::SourceOfMethod);
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(84), true));
  EXPECT_EQ(opened.size(), 1u);
  DataWin::SetMethodSourceHost({});
  DataWin::ToggleMethods();
  DataWin::SetGotoView({});
}

// Breakpoints on a method of the current line: Set/Clear Breakpoint on Method sets one at the
// method's code (where the program then stops) and takes it away again; Set Conditional
// Breakpoint on Method asks the breakpoint details for that address. A line that is no method
// says "Not a method" and changes nothing.
TEST_F(DataViewKit, BreakpointsOnTheMethodOfTheCurrentLine) {
  DataWin::ToggleMethods();
  At(1, DataWin::Child);
  const uint16_t scaled = LineOf("D::scaled");
  ASSERT_NE(scaled, 0);
  const uint32_t scaledCode = NotedAddress(scaled);
  const size_t before = Breakpoints::All().size();
  ViewMgr::ClearRequest();
  At(1, DataWin::ToggleMethodBreakpoint);
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(83), true));
  ViewMgr::ClearRequest();
  At(1, DataWin::MethodBreakpoint);
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(83), true));
  EXPECT_EQ(Breakpoints::All().size(), before);

  ViewMgr::ClearRequest();
  At(scaled, DataWin::ToggleMethodBreakpoint);
  EXPECT_FALSE(ViewMgr::PendingRequest().error);
  ASSERT_NE(Breakpoints::At(scaledCode), nullptr);
  EXPECT_NE(Breakpoints::At(scaledCode)->module, 0);
  At(scaled, DataWin::ToggleMethodBreakpoint);
  EXPECT_EQ(Breakpoints::At(scaledCode), nullptr);
  EXPECT_EQ(Breakpoints::All().size(), before);

  std::vector<uint32_t> asked;
  BptWin::Host host;
  host.details = [&](uint32_t address) { return asked.push_back(address), false; };
  BptWin::SetHost(host);
  At(scaled, DataWin::MethodBreakpoint);
  EXPECT_EQ(asked, std::vector<uint32_t>{scaledCode});
  BptWin::SetHost({});

  At(scaled, DataWin::ToggleMethodBreakpoint);
  DataWin::ToggleMethods();
  // The program runs on from line 44 into the method (its breakpoint is hit before line 50's).
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  EXPECT_EQ(Session::Position().eip, scaledCode);
  EXPECT_EQ(Session::Position().proc, "D::scaled");
}

// Show Pointer as Array: greeting shown as the characters it points to (as many as an array of
// unknown size holds), kept over the next stop, entered element by element; again it is the
// pointer. Lines that hold no pointer refuse.
TEST_F(DataViewKit, PointerAsArrayShowsTheTargetsElements) {
  const std::string pointer = Lines()[3];
  const uint32_t target = uint32_t(std::stoul(pointer.substr(22, 8), nullptr, 16));
  ViewMgr::ClearRequest();
  At(4, DataWin::PointerAsArray);
  EXPECT_FALSE(ViewMgr::PendingRequest().pending);
  EXPECT_EQ(Lines()[3], DkLine("greeting", "", "char [16384]", '/'));
  EXPECT_EQ(NotedAddress(4), target);
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  DbgViews::AfterStop();
  EXPECT_EQ(Lines()[3], DkLine("greeting", "", "char [16384]", '/'));
  At(4, DataWin::Child);
  EXPECT_EQ(view->lineCount, 16384);
  const std::string text = "hello, objects of the kit";
  const std::vector<std::string> elements = Lines();
  ASSERT_GE(elements.size(), text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_EQ(elements[i], DkLine("[" + std::to_string(i) + "]", std::string("'") + text[i] + "'", "char"));
  EXPECT_EQ(DataWin::PathText(), "greeting");
  DataWin::Parent();
  At(4, DataWin::PointerAsArray);
  EXPECT_EQ(Lines()[3], pointer);
  At(4, DataWin::PointerAsArray);
  DataWin::OriginalType();  // undoes it too
  EXPECT_EQ(Lines()[3], pointer);

  const struct {
    uint16_t line;
    std::pair<uint16_t, bool> request;
  } refused[] = {{8, {81, false}}, {1, {81, false}}, {5, {81, false}}};  // an int, a struct, an array
  for (const auto& row : refused) {
    const std::vector<std::string> before = Lines();
    ViewMgr::ClearRequest();
    At(row.line, DataWin::PointerAsArray);
    EXPECT_EQ(DkRequest(), row.request) << row.line;
    EXPECT_EQ(Lines(), before);
  }
}

// A second data view shows the same tree: a level entered in one is the level of both.
TEST_F(DataViewKit, TheDataViewsShowOneTree) {
  auto second = std::make_unique<ViewRec>();
  second->kind = 5;
  ViewKinds::CreateView(second.get());
  second->redraw(*second);
  At(5, DataWin::Child);  // squares, in the first view
  At(4, DataWin::NextElement);
  EXPECT_EQ(ViewHost::Header(*second), "squares");
  EXPECT_EQ(ViewHost::Paint(*second, 40), Lines());
  EXPECT_EQ(second->currentLine, 5);
  DataWin::Parent();
  EXPECT_EQ(ViewHost::Paint(*second, 40).size(), 9u);
  ViewKinds::Remove(second.get());
}

// Show Char Ptrs as Strings: greeting shows the first 13 characters of its text, then its address
// again.
TEST_F(DataViewKit, CharacterPointersAsStrings) {
  const std::string text = "hello, objects of the kit";
  const std::string address = Lines()[3].substr(22, 20);
  DataWin::ToggleCharPtrs();
  EXPECT_EQ(Lines()[3].substr(22, 20), ("\"" + text.substr(0, 13) + ".." + std::string(20, ' ')).substr(0, 20));
  EXPECT_EQ(Lines()[4], DkLine("squares", "", "int [10]"));
  DataWin::ToggleCharPtrs();
  EXPECT_EQ(Lines()[3].substr(22, 20), address);
}

TEST_F(DataViewKit, AStopThatChangesNoValueLeavesTheViewClean) {
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  DbgViews::AfterStop();
  view->dirty = 0;
  // The same stop again: the same lines with the same values, nothing to repaint.
  DbgViews::AfterStop();
  EXPECT_EQ(view->dirty, 0u);
  Session::EndProgram();
  DbgViews::AfterEnd();
  // Nothing of the ended program's data stays, nor a header.
  EXPECT_EQ(Lines(), std::vector<std::string>{""});
  EXPECT_EQ(ViewHost::Header(*view), "");
}

}  // namespace

namespace {

// Modify! on the data view's lines: the typed value goes into the variable (a one-byte character
// given 300 keeps 44, the low byte), a double takes a real, an integer refuses a real and a real
// an integer ("Types incompatible"), an object and a nested block are refused whole.
TEST_F(DataViewKit, ModifyStoresTheValueCutToTheVariable) {
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);  // line 50: every local set
  DbgViews::AfterStop();
  ModCmd::Value typed;
  int asked = 0;
  ModCmd::Host host;
  host.ask = [&](int prompt, const std::string&, std::string* answer) {
    ++asked;
    EXPECT_EQ(prompt, 34);
    *answer = "value";
    return true;
  };
  host.compile = [&](const std::string&, uint8_t* kind) {
    *kind = typed.kind;
    return true;
  };
  host.evaluate = [&](ModCmd::Value* out) {
    *out = typed;
    return true;
  };
  host.release = [] {};
  ModCmd::SetHost(host);
  auto number = [](uint8_t kind, uint32_t n) {
    ModCmd::Value v;
    v.kind = kind;
    for (int i = 0; i < 4; ++i) v.bytes[i] = uint8_t(n >> (8 * i));
    return v;
  };
  auto real = [](double d) {
    ModCmd::Value v;
    v.kind = 12;
    memcpy(v.bytes, &d, 8);
    return v;
  };
  struct Row {
    uint16_t line;
    ModCmd::Value value;
    uint16_t refused;     // the message, 0 when the value is stored
    std::string shown;    // the line afterwards
  } rows[] = {
      {8, number(8, 300), 0, DkLine("r", "300", "int")},
      {6, real(7.25), 0, DkLine("ratio", "7.25E+00", "double")},
      {6, number(8, 7), 50, DkLine("ratio", "7.25E+00", "double")},
      {8, real(1.5), 50, DkLine("r", "300", "int")},
      {1, number(8, 1), 31, DkLine("d", "", "struct D")},
      {9, number(8, 1), 28, DkLine("block", "lines 41-41", "Nested block")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shown);
    typed = r.value;
    ViewMgr::ClearRequest();
    At(r.line, ModCmd::ModifyData);
    if (r.refused) {
      EXPECT_TRUE(ViewMgr::PendingRequest().pending);
      EXPECT_EQ(ViewMgr::PendingRequest().reason, r.refused);
    }
    EXPECT_EQ(Lines()[r.line - 1], r.shown);
  }
  // A record or block is refused before anything is asked.
  EXPECT_EQ(asked, 4);
  // flags.tag, a char: 300 keeps its low byte, 44 (',').
  At(7, DataWin::Child);
  typed = number(8, 300);
  At(4, ModCmd::ModifyData);
  EXPECT_EQ(Lines()[3], DkLine("Flags::tag", "','", "char"));
  ModCmd::SetHost({});
}

// Show Pointer as Array on the kit's linked data: a pointer to a structure gives an array of
// structures that open into their members; a null pointer points to no memory.
TEST(DataViewLinkedKit, PointerAsArrayOfStructuresAndOfANullPointer) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  pftest::TempDir dir;
  kitsession::Start();
  ASSERT_TRUE(kitsession::Load(dir, "linked.exe"));
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("linked.cpp", 54, &ok));
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  std::unique_ptr<ViewRec> view = kitsession::OpenDataView();
  auto lineOf = [&](const std::string& name) {
    const std::vector<std::string> lines = ViewHost::Paint(*view, 40);
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].substr(1, name.size() + 1) == name + " ") return uint16_t(i + 1);
    return uint16_t(0);
  };
  view->currentLine = lineOf("ring");
  ASSERT_NE(view->currentLine, 0);
  DataWin::PointerAsArray();
  EXPECT_EQ(ViewHost::Paint(*view, 40)[view->currentLine - 1], DkLine("ring", "", "struct Node [2048]", '/'));
  DataWin::Child();
  EXPECT_EQ(view->lineCount, 2048);
  view->currentLine = 1;
  DataWin::Child();  // ring[0] is first
  EXPECT_EQ(ViewHost::Paint(*view, 40)[0], DkLine("Node::value", "1", "int"));
  DataWin::VariableLevel();

  view->currentLine = lineOf("low");
  ASSERT_NE(view->currentLine, 0);
  DataWin::Child();
  const std::vector<std::string> members = ViewHost::Paint(*view, 40);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[1].substr(0, 30), DkLine("Tree::left", "00000000h", "").substr(0, 30));
  ViewMgr::ClearRequest();
  view->currentLine = 2;
  DataWin::PointerAsArray();
  EXPECT_EQ(DkRequest(), std::make_pair(uint16_t(48), true));
  EXPECT_EQ(ViewHost::Paint(*view, 40), members);
  Session::EndProgram();
  DbgViews::AfterEnd();
  ViewKinds::Reset();
}

// The data view's value texts against the program's own printf: printed.exe (built with the
// environment's C runtime) formats its locals with sprintf into its global `printed`; stopped at
// its return, the data view shows the same variables with the same texts.
TEST(DataViewPrintf, ValuesAgreeWithTheProgramsOwnPrintf) {
  if (std::string(PRINTED_EXE).empty()) GTEST_SKIP() << "the runtime's program is not built";
  if (!pftest::HaveTool("llvm-nm")) GTEST_SKIP() << "llvm-nm is missing";
  pftest::TempDir dir;
  kitsession::Start();
  {
    std::ifstream in(PRINTED_EXE, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    dir.write("printed.exe", bytes.str());
  }
  // Where the program keeps its text (the linker's symbol of the C name `printed`).
  uint32_t at = 0;
  {
    const pftest::RunResult nm = pftest::Run({"llvm-nm", "--defined-only", dir.host("printed.exe")});
    std::istringstream in(nm.out);
    for (std::string address, kind, name; in >> address >> kind >> name;)
      if (name == "_printed") at = uint32_t(std::stoul(address, nullptr, 16));
  }
  ASSERT_NE(at, 0u) << "no _printed in printed.exe";
  ASSERT_TRUE(Session::LoadProgram(dir.win("printed.exe"), ""));
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("printed.c", 21, &ok));  // return 0
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  char text[161] = {};
  Kernel::ReadBytes(dbg::FlatAddr(at), text, 160);
  std::vector<std::string> fields;
  std::stringstream split(text);
  for (std::string f; std::getline(split, f, '|');) fields.push_back(f);
  ASSERT_EQ(fields.size(), 6u) << text;

  std::unique_ptr<ViewRec> view = kitsession::OpenDataView();
  auto value = [&](const std::string& name) {
    for (const std::string& line : ViewHost::Paint(*view, 40))
      if (line.substr(1, name.size() + 1) == name + " ") {
        std::string v = line.substr(22, 20);
        return v.erase(v.find_last_not_of(' ') + 1);
      }
    return std::string("(no line " + name + ")");
  };
  auto lineOf = [&](const std::string& name) {
    const std::vector<std::string> lines = ViewHost::Paint(*view, 40);
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].substr(1, name.size() + 1) == name + " ") return uint16_t(i + 1);
    return uint16_t(0);
  };
  EXPECT_EQ(value("s"), fields[2]);
  EXPECT_EQ(value("ratio"), fields[3]);
  EXPECT_EQ(value("small"), fields[4]);
  view->currentLine = lineOf("p");
  ASSERT_NE(view->currentLine, 0);
  DataWin::Child();
  EXPECT_EQ(value("Pair::v"), fields[0]);
  EXPECT_EQ(value("Pair::r"), fields[1]);
  view->currentLine = lineOf("Pair::v");
  DataWin::ToggleHex();
  EXPECT_EQ(value("Pair::v"), fields[5]);
  Session::EndProgram();
  DbgViews::AfterEnd();
  ViewKinds::Reset();
}

}  // namespace
