// The data view's native form on the kit's C++ program stopped under the emulator back end: the
// painted lines of the locals, of an object's parts through its virtual base, of an array (next
// and previous element) and of what a pointer points to; Parent at the top, hex display and back,
// the level kept over the next stop with the values that stop has, the inspector and the globals.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datawin.h"
#include "kit_session.h"
#include "dbgtext.h"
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
    const std::string program = kitsession::Start(dir, "objects.exe");
    ASSERT_TRUE(Session::LoadProgram(program, ""));
    bool ok = false;
    ASSERT_TRUE(Breakpoints::Toggle("objects.cpp", 44, &ok));
    ASSERT_TRUE(Breakpoints::Toggle("objects.cpp", 50, &ok));
    ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
    DbgViews::AfterStop();
    view = std::make_unique<ViewRec>();
    view->kind = 5;
    ViewKinds::CreateView(view.get());
    ViewKinds::SetCurrentView(view.get());
    view->redraw(*view);
  }
  void TearDown() override {
    Session::EndProgram();
    ViewKinds::Reset();
  }
  std::vector<std::string> Lines() { return ViewHost::Paint(*view, 40); }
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
                                                DkLine("Flags::high", "13", "bitfield:4"),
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
  auto inspector = std::make_unique<ViewRec>();
  inspector->kind = 19;
  ViewKinds::CreateView(inspector.get());
  inspector->redraw(*inspector);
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

TEST_F(DataViewKit, AStopThatChangesNoValueLeavesTheViewClean) {
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  DbgViews::AfterStop();
  view->dirty = 0;
  // The same stop again: the same lines with the same values, nothing to repaint.
  DbgViews::AfterStop();
  EXPECT_EQ(view->dirty, 0u);
  Session::EndProgram();
  DbgViews::AfterEnd();
  EXPECT_EQ(Lines(), std::vector<std::string>{"No data context selected"});
}

}  // namespace
