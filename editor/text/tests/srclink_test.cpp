// The buffers' debugger source links: made again for the shown buffers when a debug session
// starts (and only then), refreshed when out of date, dropped with their buffer; the debug state
// the panes see while the links are made.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "edbuffer.h"
#include "ededit.h"
#include "edmarkers.h"
#include "edpane.h"
#include "textfixture.h"

namespace {

struct LinkView final : iEditPaneView {
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

// A link that records being dropped, and can say it is out of date.
class cTestLink final : public iSourceLink {
 public:
  cTestLink(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  int32_t Request(int32_t, int32_t, const std::string&, int32_t) override { return 0; }
  int32_t Evaluate(const std::string&, int32_t) override { return 1; }
  int32_t ExecutionKind(int32_t) override { return 0; }
  int32_t BreakpointKind(int32_t) override { return 0; }
  bool MustRefresh() override { return stale; }
  void Drop() override { m_log->push_back("drop " + m_name); }
  int32_t Connect(const std::string& fileOrKey, bool byName) override {
    m_log->push_back("connect " + fileOrKey + (byName ? " by name" : " by path"));
    return refuse ? 1 : 0;
  }
  bool stale = false;
  bool refuse = false;

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
};

struct SourceLinks : ::testing::Test {
  SourceLinks() {
    // The maker names each link after its buffer and the debug state it was made in.
    edmarkers::SetSourceLinkMaker([this](cEditBuffer* b) -> iSourceLink* {
      const std::string name = b->DisplayName() + "#" + std::to_string(edmarkers::IsDebugSessionActive());
      log.push_back("make " + name);
      if (refuse) return nullptr;
      links.push_back(std::make_unique<cTestLink>(name, &log));
      return links.back().get();
    });
  }
  ~SourceLinks() override {
    edmarkers::SetSourceLinkMaker(nullptr);
    edmarkers::SetDebugSessionActive(0, false);
  }
  // A buffer shown in a pane of the frame.
  cEditPane* Show(cEditBuffer* buffer) {
    panes.push_back(std::make_unique<cEditPane>(&view, buffer, frame));
    MoveWindow(panes.back()->Window(), 0, 0, 280, 150, TRUE);
    ShowWindow(panes.back()->Window(), SW_SHOW);
    return panes.back().get();
  }

  texttest::TestFrame frameWindow{"SourceLinkTestFrame"};
  HWND frame = frameWindow.hwnd;
  LinkView view;
  std::vector<std::string> log;
  std::vector<std::unique_ptr<cTestLink>> links;
  std::vector<std::unique_ptr<cEditPane>> panes;
  bool refuse = false;
};

TEST_F(SourceLinks, ADebugSessionRebuildsTheLinksOfShownBuffersAndItsEndDoesNot) {
  ASSERT_TRUE(frame);
  cEditBuffer file, untitled, hidden, anonymous;
  file.SetPath("C:\\src\\a.cpp");
  texttest::FillLines(file, {"int a;"});
  untitled.SetUntitledNumber(3);
  hidden.SetPath("C:\\src\\b.cpp");
  Show(&file);
  Show(&untitled);
  Show(&anonymous);  // no file spec: not one of the buffer set
  ShowWindow(frame, SW_SHOW);
  // Each buffer makes its link when it gets its first pane, not with another one.
  const std::vector<std::string> shown = {"make C:\\src\\a.cpp#0", "connect C:\\src\\a.cpp by path",
                                          "make Untitled-3#0", "make <anonymous>#0"};
  EXPECT_EQ(log, shown);
  Show(&file);
  EXPECT_EQ(log, shown);
  iSourceLink* anonymousLink = edmarkers::SourceLinkOf(&anonymous);
  EXPECT_NE(anonymousLink, nullptr);
  struct {
    int32_t state;
    std::vector<std::string> log;
  } const steps[] = {
      // A session starts: each shown named buffer gets a new link made while the new state holds;
      // the hidden one gets none.
      // the hidden one gets none. The untitled text's link stays unconnected.
      {1,
       {"drop C:\\src\\a.cpp#0", "make C:\\src\\a.cpp#1", "connect C:\\src\\a.cpp by path", "drop Untitled-3#0",
        "make Untitled-3#1"}},
      // Another kind of session: the old links go and new ones are made.
      {2,
       {"drop C:\\src\\a.cpp#1", "make C:\\src\\a.cpp#2", "connect C:\\src\\a.cpp by path", "drop Untitled-3#1",
        "make Untitled-3#2"}},
      // The session ends: nothing is rebuilt, the links stay.
      {0, {}},
  };
  // The panes are repainted for the new state, once it holds.
  std::vector<int32_t> paintedIn;
  cEditPane::SetPaintRecorder([&](const cEditPane* p, const sEditPaintRun&) {
    if (p == panes[0].get()) paintedIn.push_back(edmarkers::IsDebugSessionActive());
  });
  for (const auto& step : steps) {
    log.clear();
    paintedIn.clear();
    EXPECT_EQ(edmarkers::SetDebugState(step.state), 0);
    EXPECT_EQ(log, step.log) << step.state;
    EXPECT_EQ(edmarkers::IsDebugSessionActive(), step.state);
    EXPECT_FALSE(paintedIn.empty()) << step.state;
    for (int32_t s : paintedIn) EXPECT_EQ(s, step.state);
  }
  cEditPane::SetPaintRecorder(nullptr);
  EXPECT_NE(edmarkers::SourceLinkOf(&file), nullptr);
  EXPECT_EQ(edmarkers::SourceLinkOf(&hidden), nullptr);
  EXPECT_EQ(edmarkers::SourceLinkOf(&anonymous), anonymousLink);
  panes.clear();
}

TEST_F(SourceLinks, ARefreshRebuildsOnlyOutOfDateLinksAndAFailedMakeLeavesNone) {
  ASSERT_TRUE(frame);
  cEditBuffer a, b;
  a.SetPath("C:\\src\\a.cpp");
  b.SetPath("C:\\src\\b.cpp");
  Show(&a);
  Show(&b);
  cTestLink linkA("old a", &log), linkB("old b", &log);
  edmarkers::SetSourceLink(&a, &linkA);
  edmarkers::SetSourceLink(&b, &linkB);
  linkB.stale = true;
  log.clear();
  edmarkers::RefreshBuffers(false);
  EXPECT_EQ(log, (std::vector<std::string>{"drop old b", "make C:\\src\\b.cpp#0", "connect C:\\src\\b.cpp by path"}));
  EXPECT_EQ(edmarkers::SourceLinkOf(&a), &linkA);
  // The host cannot make a link: the buffer is left without one.
  log.clear();
  refuse = true;
  EXPECT_EQ(edmarkers::RebuildSourceLink(&a), static_cast<int32_t>(0x80000008u));
  EXPECT_EQ(log, (std::vector<std::string>{"drop old a", "make C:\\src\\a.cpp#0"}));
  EXPECT_EQ(edmarkers::SourceLinkOf(&a), nullptr);
  panes.clear();
}

TEST_F(SourceLinks, AJavaSourceConnectsByItsPackageAndFileName) {
  ASSERT_TRUE(frame);
  struct {
    const char* path;
    std::vector<std::string> lines;
    bool refused;
    int32_t result;
    const char* connect;
  } const cases[] = {
      {"C:\\src\\Shape.JAVA", {"/* shapes */", "package geo.flat;", "class Shape {}"}, false, 0,
       "connect geo.flat.Shape.JAVA by name"},
      {"C:\\src\\Main.java", {"class Main {}"}, false, 0, "connect Main.java by name"},
      {"C:\\src\\main.cpp", {"package x;"}, false, 0, "connect C:\\src\\main.cpp by path"},
      // The debugger does not know the file: the link stays, the answer says so.
      {"C:\\src\\Lost.java", {"package gone;"}, true, static_cast<int32_t>(0x80000008u), "connect gone.Lost.java by name"},
  };
  for (const auto& c : cases) {
    cEditBuffer buffer;
    buffer.SetPath(c.path);
    texttest::FillLines(buffer, c.lines);
    edmarkers::SetSourceLinkMaker([&](cEditBuffer*) -> iSourceLink* {
      links.push_back(std::make_unique<cTestLink>("java", &log));
      links.back()->refuse = c.refused;
      return links.back().get();
    });
    log.clear();
    Show(&buffer);  // the first pane makes the link
    EXPECT_EQ(log, std::vector<std::string>{c.connect}) << c.path;
    log.clear();
    EXPECT_EQ(edmarkers::RebuildSourceLink(&buffer), c.result) << c.path;
    EXPECT_EQ(log, (std::vector<std::string>{"drop java", c.connect})) << c.path;
    EXPECT_NE(edmarkers::SourceLinkOf(&buffer), nullptr) << c.path;
    panes.clear();
  }
}

TEST(JavaPackage, TheFirstWordOutsideCommentsDecides) {
  struct {
    std::vector<std::string> lines;
    const char* package;
  } const cases[] = {
      {{"package com.acme;"}, "com.acme"},
      {{"/* header", " */", "package a.b;", "class X {}"}, "a.b"},
      {{"/* outer /* inner */ still outer */ package p;"}, "p"},
      {{"// note /* not a comment", "package q.r;"}, "q.r"},
      {{"\tPACKAGE  up;"}, "up"},
      {{"package x.y;z"}, "x.y"},
      {{"package\tt;"}, "t"},
      {{"package", "  nl;"}, "nl"},
      {{"import java.io.*;", "package a;"}, ""},
      {{"package a.b"}, ""},
      {{"package a .b;"}, ""},
      {{"package"}, ""},
      {{"packages a;"}, ""},
      {{"/* never closed", "package a;"}, ""},
      {{"*/ package a;"}, ""},
      {{""}, ""},
  };
  for (const auto& c : cases) {
    cEditBuffer buffer;
    texttest::FillLines(buffer, c.lines);
    EXPECT_EQ(edmarkers::JavaPackageOf(buffer), c.package) << c.lines[0];
  }
}

// A link that keeps the breakpoints of a file while no program is debugged and moves them as the
// editor asks.
class cKeptLink final : public iSourceLink {
 public:
  int32_t Request(int32_t, int32_t, const std::string&, int32_t) override { return 0; }
  int32_t Evaluate(const std::string&, int32_t) override { return 1; }
  int32_t ExecutionKind(int32_t) override { return 0; }
  int32_t BreakpointKind(int32_t) override { return 0; }
  void MoveBreakpoints(const std::function<int32_t(int32_t)>& to, int32_t last) override {
    std::set<int32_t> moved;
    for (int32_t line : kept) moved.insert(line <= last && to(line) > 0 ? to(line) : line);
    kept = moved;
  }
  std::set<int32_t> kept;
};

// While a program is debugged the debugger keeps the lines of the text it was built from: a line
// typed since has none, a line taken away goes to the line before the gap. Lines split at their
// start move down with their text; whole lines deleted and lines joined go away. The session's
// end moves the kept breakpoints to where their lines are now, and after it they move at once.
TEST_F(SourceLinks, TheDebuggersLinesFollowTheEditsOfTheTextAndTheKeptBreakpointsWithThem) {
  cEditBuffer buffer;
  buffer.SetPath("C:\\src\\moved.c");
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) lines.push_back("line" + std::to_string(i % 10));
  texttest::FillLines(buffer, lines);
  edmarkers::SetDebugState(2);
  cKeptLink link;
  link.kept = {9, 10};
  edmarkers::SetSourceLink(&buffer, &link);
  EXPECT_EQ(edmarkers::DebuggerLineOf(&buffer, 8), 8);
  ASSERT_TRUE(ededit::SplitLine(buffer, 7, 5));  // a new line after line 7
  ASSERT_TRUE(ededit::SplitLine(buffer, 9, 0));  // the old line 8 goes down with its text
  ASSERT_TRUE(ededit::JoinWithNext(buffer, 0));  // the old line 1 goes
  ededit::DeleteForward(buffer, 3, 0, 12);       // the old lines 4 and 5, whole
  std::vector<int64_t> debuggerLines;
  for (uint32_t l = 0; l < buffer.Lines().Count(); ++l) debuggerLines.push_back(edmarkers::DebuggerLineOf(&buffer, l));
  EXPECT_EQ(debuggerLines, (std::vector<int64_t>{0, 2, 3, 6, 7, -1, -1, 8, 9, 10, 11}));
  std::vector<uint32_t> bufferLines;
  for (uint32_t l = 0; l < 12; ++l) bufferLines.push_back(edmarkers::BufferLineOf(&buffer, l));
  EXPECT_EQ(bufferLines, (std::vector<uint32_t>{0, 0, 1, 2, 2, 2, 3, 4, 7, 8, 9, 10}));
  // A typed line stands in the scope of the nearest line above it that the program has.
  EXPECT_EQ(edmarkers::NearestDebuggerLine(&buffer, 6), 7u);
  EXPECT_EQ(link.kept, (std::set<int32_t>{9, 10}));
  edmarkers::SetDebugState(0);
  EXPECT_EQ(link.kept, (std::set<int32_t>{8, 9}));
  EXPECT_EQ(edmarkers::DebuggerLineOf(&buffer, 5), 5);
  ASSERT_TRUE(ededit::SplitLine(buffer, 0, 5));
  EXPECT_EQ(link.kept, (std::set<int32_t>{9, 10}));
  ededit::DeleteForward(buffer, 8, 0, 6);  // line 9 (from 1), whole: its breakpoint goes to line 8
  EXPECT_EQ(link.kept, (std::set<int32_t>{8, 9}));
  edmarkers::SetSourceLink(&buffer, nullptr);
}

TEST_F(SourceLinks, ABufferDropsItsLinkOnceWhenItGoes) {
  cTestLink link("only", &log);
  {
    cEditBuffer buffer;
    buffer.SetPath("C:\\src\\gone.cpp");
    edmarkers::SetSourceLink(&buffer, &link);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"drop only"}));
}

}  // namespace
