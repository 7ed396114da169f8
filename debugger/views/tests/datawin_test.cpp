// The data view's Java form through its painted lines and header: the current frame's items as
// name, type and value columns, an empty scope, items out of scope, the view frozen while the
// program runs, and empty in a native session.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datawin.h"
#include "dbg/kernel.h"
#include "pfi/journal.h"
#include "viewhost.h"

namespace {

struct DataViews : ::testing::Test {
  bool javaSession = true;
  DataWin::JavaData data;
  std::unique_ptr<ViewRec> view;
  void SetUp() override {
    ViewKinds::Reset();
    Kernel::Init();
    DbgViews::Init();
    DataWin::SetJavaSource({[this] { return javaSession; }, [this] { return data; }});
    view = std::make_unique<ViewRec>();
    view->kind = 5;
    ViewKinds::CreateView(view.get());
  }
  void TearDown() override {
    DataWin::SetJavaSource({});
    ViewKinds::Reset();
  }
  std::vector<std::string> Refresh() {
    ViewMgr::RefreshKinds(1u << 5);
    return ViewHost::Paint(*view, 40);
  }
};

std::string DvPad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// The first word of each line painted, each followed by a blank.
std::string DvNames(const std::vector<std::string>& lines) {
  std::string names;
  for (const std::string& line : lines) names += line.substr(1, line.find(' ', 1) - 1) + " ";
  return names;
}

TEST_F(DataViews, JavaItemsShowNameTypeAndValue) {
  data = {true, "main",
          {{"args", "java.lang.String[]", "instance of java.lang.String[0] (id=414)"},
           {"total", "int", "3"},
           {"aVariableNameLongerThanTwenty", "", "x"},
           {"later", "int", "", false}}};
  const std::vector<std::string> lines = Refresh();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " " + DvPad("args", 21) + DvPad("java.lang.String[]", 21) + "instance of java.lang.String[0] (id=414)");
  EXPECT_EQ(lines[1], " " + DvPad("total", 21) + DvPad("int", 21) + "3");
  EXPECT_EQ(lines[2], " aVariableNameLongerT " + DvPad("(unknown type)", 21) + "x");
  EXPECT_EQ(lines[3], " " + DvPad("later", 21) + "(not in scope)");
  EXPECT_EQ(ViewHost::Header(*view), "main");
}

TEST_F(DataViews, EmptyScopeRunningAndNativeSession) {
  struct Case {
    const char* name;
    bool java, stopped;
    std::vector<std::string> lines;
    std::string header;
    bool ended = false;
  } cases[] = {
      {"empty scope", true, true, {" (no data in this scope)"}, "<method>"},
      {"running", true, false, {"No data context selected"}, ""},
      {"native session, no program", false, true, {"No data context selected"}, ""},
      // the program has ended, its session not yet: nothing of it stays, not even a message
      {"ended", true, false, {""}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stop with data first, so the case shows what it leaves of it.
    javaSession = true;
    data = {true, "main", {{"i", "int", "1"}}};
    ASSERT_EQ(Refresh().size(), 1u);
    javaSession = c.java;
    data = {c.stopped, "", {}};
    data.ended = c.ended;
    EXPECT_EQ(Refresh(), c.lines);
    EXPECT_EQ(ViewHost::Header(*view), c.header);
  }
  // Stopped again, the frozen view shows its data again.
  javaSession = true;
  data = {true, "add", {{"i", "int", "1"}}};
  EXPECT_EQ(Refresh(), std::vector<std::string>{" " + DvPad("i", 21) + DvPad("int", 21) + "1"});
  EXPECT_TRUE(view->contentShown);
}

// The data view's Java levels: the host lists a level by the path of lines entered from the
// frame's list.
struct DataLevels : DataViews {
  std::vector<std::vector<uint16_t>> asked;
  bool walkable = true, deep = true;
  void SetUp() override {
    DataViews::SetUp();
    data = {true, "main",
            {{"args", "java.lang.String[]", "instance of java.lang.String[2]", true, true},
             {"n", "int", "4", true, false},
             {"nothing", "Point", "null", true, false}}};
    DataWin::SetJavaSource({[this] { return javaSession; }, [this] { return data; },
                            [this](const std::vector<uint16_t>& path, const DataWin::JavaRange&, DataWin::JavaData* level) {
                              asked.push_back(path);
                              if (!walkable) return 2;
                              if (path == std::vector<uint16_t>{1}) {
                                *level = {true, "", {{"[0]", "java.lang.String", "\"a\"", true, true},
                                                     {"[1]", "java.lang.String", "\"b\"", true, true}}};
                                return 0;
                              }
                              if (path == std::vector<uint16_t>{1, 2} && deep) {
                                *level = {true, "", {{"value", "byte[]", "instance of byte[1]", true, true}}};
                                return 0;
                              }
                              return 1;
                            }});
    ViewKinds::SetCurrentView(view.get());
    Refresh();
  }
  std::string Names() { return DvNames(Refresh()); }
};

TEST_F(DataLevels, ChildParentAndVariableLevelWalkTheLocals) {
  // an int and a null object have no members: the list stays, its line too
  for (uint16_t line : {2, 3}) {
    view->currentLine = line;
    DataWin::Child();
    EXPECT_EQ(Names(), "args n nothing ");
    EXPECT_EQ(view->currentLine, line);
  }
  EXPECT_TRUE(asked.empty());
  view->currentLine = 1;
  DataWin::Child();
  EXPECT_EQ(Names(), "[0] [1] ");
  EXPECT_EQ(ViewHost::Header(*view), "main.args");
  EXPECT_EQ(view->currentLine, 1);
  view->currentLine = 2;
  DataWin::Child();
  EXPECT_EQ(Names(), "value ");
  EXPECT_EQ(ViewHost::Header(*view), "main.args.[1]");
  DataWin::Parent();
  EXPECT_EQ(Names(), "[0] [1] ");
  EXPECT_EQ(view->currentLine, 2);
  DataWin::Child();
  DataWin::VariableLevel();
  EXPECT_EQ(Names(), "args n nothing ");
  EXPECT_EQ(ViewHost::Header(*view), "main");
  EXPECT_EQ(view->currentLine, 1);
  DataWin::Parent();  // already at the top: nothing changes
  EXPECT_EQ(Names(), "args n nothing ");
  // the native data view's levels are not the Java ones: a native session shows no Java level
  DataWin::Child();
  javaSession = false;
  Refresh();
  javaSession = true;
  EXPECT_EQ(Names(), "args n nothing ");
}

TEST_F(DataLevels, AStopEntersTheLevelsAgainWhileTheyStillStand) {
  struct Case {
    const char* name;
    std::string method, firstName;
    bool walkable, deep;
    std::string names, header;
    uint16_t line;
    bool ended = false;  // the program ended in between (and started again): the levels went with it
  } cases[] = {
      {"same method", "main", "args", true, true, "value ", "main.args.[1]", 1},
      {"the program ended in between", "main", "args", true, true, "args n nothing ", "main", 1, true},
      {"nothing can be walked now", "main", "args", false, true, "args n nothing ", "main", 1},
      {"the inner level is gone", "main", "args", true, false, "[0] [1] ", "main.args", 2},
      {"another local on the line", "main", "other", true, true, "other n nothing ", "main", 1},
      {"another method", "add", "args", true, true, "args n nothing ", "add", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data.title = "main";
    data.items[0].name = "args";
    walkable = deep = true;
    DataWin::VariableLevel();
    Refresh();
    view->currentLine = 1;
    DataWin::Child();
    view->currentLine = 2;
    DataWin::Child();
    ASSERT_EQ(Names(), "value ");
    // the program runs (the view freezes), or ends (an empty line), and stops again
    data.stopped = false;
    data.ended = c.ended;
    EXPECT_EQ(Refresh(), c.ended ? std::vector<std::string>{""} : std::vector<std::string>{"No data context selected"});
    data = {true, c.method, data.items};
    data.items[0].name = c.firstName;
    walkable = c.walkable;
    deep = c.deep;
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(ViewHost::Header(*view), c.header);
    EXPECT_EQ(view->currentLine, c.line);
  }
}

// An array of 2,000 objects in the frame's list: the host gives the elements asked for of it,
// and each element's members.
struct ArrayLevels : DataViews {
  static constexpr uint32_t kLength = 2000;
  std::vector<DataWin::JavaRange> ranges;
  std::vector<std::vector<uint16_t>> walks;
  void SetUp() override {
    DataViews::SetUp();
    data = {true, "main",
            {{"big", "Point[]", "instance of Point[2000]", true, true, true},
             {"none", "Point", "null", true, false, true},
             {"n", "int", "4", true, false, false}}};
    DataWin::SetJavaSource({[this] { return javaSession; }, [this] { return data; },
                            [this](const std::vector<uint16_t>& path, const DataWin::JavaRange& r, DataWin::JavaData* level) {
                              walks.push_back(path);
                              if (path.size() == 1 && path[0] == 1) {
                                ranges.push_back(r);
                                *level = {true, "", {}, true, kLength, r.first};
                                for (uint32_t i = r.first; i <= std::min(r.last, kLength - 1); ++i)
                                  level->items.push_back({"[" + std::to_string(i) + "]", "Point", "instance of Point", true, true, true});
                                return 0;
                              }
                              if (path.size() == 2 && path[0] == 1 && path[1] >= 1 && path[1] <= kLength) {
                                *level = {true, "", {{"x", "int", std::to_string(path[1] - 1), true, false, false}}};
                                return 0;
                              }
                              return 1;
                            }});
    ViewKinds::SetCurrentView(view.get());
    Refresh();
  }
  std::string Names() { return DvNames(Refresh()); }
  // The names painted with the view's first line at `first`.
  std::string NamesFrom(uint16_t first, int rows) {
    view->firstLine = first;
    std::vector<std::string> lines = ViewHost::Paint(*view, rows);
    return DvNames(lines);
  }
};

TEST_F(ArrayLevels, AnArrayLevelFetchesOnlyTheElementsAroundTheLinesShown) {
  view->currentLine = 1;
  DataWin::Child();
  Refresh();
  EXPECT_EQ(view->lineCount, kLength);
  EXPECT_EQ(ViewHost::Header(*view), "main.big");
  struct Case {
    uint16_t first;
    std::string names;
  } cases[] = {
      {1, "[0] [1] [2] [3] "},
      {1500, "[1499] [1500] [1501] [1502] "},
      {1997, "[1996] [1997] [1998] [1999] "},
      {700, "[699] [700] [701] [702] "},
      {2, "[1] [2] [3] [4] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    ranges.clear();
    EXPECT_EQ(NamesFrom(c.first, 4), c.names);
    // every line shown came from one window of at most 513 elements holding the lines shown
    for (const DataWin::JavaRange& r : ranges) {
      EXPECT_LE(r.first, r.last);
      EXPECT_LE(r.last - r.first + 1, 513u);
    }
    EXPECT_LE(ranges.size(), 1u);
    // painted again where it stands: nothing is fetched
    ranges.clear();
    EXPECT_EQ(NamesFrom(c.first, 4), c.names);
    EXPECT_TRUE(ranges.empty());
  }
  // a window taller than 513 lines is painted from more than one fetch (the 513 elements fetched
  // last, then two more windows)
  ranges.clear();
  view->firstLine = 1;
  const std::vector<std::string> lines = ViewHost::Paint(*view, 1200);
  ASSERT_EQ(lines.size(), 1200u);
  EXPECT_EQ(DvNames({lines[1199]}), "[1199] ");
  EXPECT_GE(ranges.size(), 2u);
  for (const DataWin::JavaRange& r : ranges) EXPECT_LE(r.last - r.first + 1, 513u);
}

TEST_F(ArrayLevels, AnElementFarDownIsEnteredAndEnteredAgainAtTheNextStop) {
  view->currentLine = 1;
  DataWin::Child();
  Refresh();
  ASSERT_EQ(NamesFrom(1500, 4), "[1499] [1500] [1501] [1502] ");
  view->currentLine = 1502;
  DataWin::Child();
  view->firstLine = 1;  // the window scrolls to the level's first line
  std::vector<std::string> shown = Refresh();
  EXPECT_EQ(ViewHost::Header(*view), "main.big.[1501]");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], " " + DvPad("x", 21) + DvPad("int", 21) + "1501");
  EXPECT_EQ(walks.back(), (std::vector<uint16_t>{1, 1502}));
  // the next stop walks to the element again, asking the array for that element alone
  ranges.clear();
  data.stopped = false;
  Refresh();
  data.stopped = true;
  shown = Refresh();
  EXPECT_EQ(ViewHost::Header(*view), "main.big.[1501]");
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].first, 1501u);
  EXPECT_EQ(ranges[0].last, 1501u);
  // Parent goes back to the element's line of the array
  DataWin::Parent();
  Refresh();
  EXPECT_EQ(view->currentLine, 1502);
  EXPECT_EQ(view->lineCount, kLength);
}

TEST_F(ArrayLevels, ANullReferenceOnlyBeeps) {
  struct Case {
    const char* name;
    uint16_t line;
    size_t beeps;
    int note;
  } cases[] = {
      {"null reference", 2, 1, 0},
      {"int", 3, 0, 13},  // "This data is not structured"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::ClearJournal("beep");
    ViewMgr::ClearRequest();
    walks.clear();
    view->currentLine = c.line;
    DataWin::Child();
    EXPECT_EQ(pf::JournalEntries("beep").size(), c.beeps);
    EXPECT_EQ(ViewMgr::PendingRequest().pending, c.note != 0);
    if (c.note) {
      EXPECT_EQ(ViewMgr::PendingRequest().reason, c.note);
    }
    EXPECT_TRUE(walks.empty());
    EXPECT_EQ(Names(), "big none n ");
  }
}

}  // namespace

// The Java watch window walked level by level: the host lists a level by the path of lines
// entered (a watch, then the lines of the levels below it).
struct WatchViews : ::testing::Test {
  std::unique_ptr<ViewRec> view;
  std::vector<std::vector<uint16_t>> asked;
  std::vector<uint16_t> removed;
  bool walkable = true;
  bool ended = false;  // the program has ended, its session not yet
  void SetUp() override {
    ViewKinds::Reset();
    Kernel::Init();
    DbgViews::Init();
    DataWin::JavaWatchSource source;
    source.active = [] { return true; };
    source.watches = [this] {
      DataWin::JavaData list{!ended, "", {{"n", "int", "4", true, false}, {"pts", "Point[]", "instance of Point[2]", true, true}}};
      if (ended) list = {false, "", {}};
      list.ended = ended;
      return list;
    };
    source.remove = [this](uint16_t n) { removed.push_back(n); };
    source.members = [this](const std::vector<uint16_t>& path, const DataWin::JavaRange&, DataWin::JavaData* level) {
      asked.push_back(path);
      if (!walkable) return 2;
      if (path == std::vector<uint16_t>{2}) {
        *level = {true, "", {{"[0]", "Point", "null", true, false, true}, {"[1]", "Point", "instance of Point", true, true, true}}};
        return 0;
      }
      if (path == std::vector<uint16_t>{2, 2}) {
        *level = {true, "", {{"x", "int", "3", true, false}}};
        return 0;
      }
      return 1;
    };
    DataWin::SetJavaWatchSource(source);
    view = std::make_unique<ViewRec>();
    view->kind = 19;
    ViewKinds::CreateView(view.get());
    ViewKinds::SetCurrentView(view.get());
    ViewMgr::RefreshKinds(1u << 19);
  }
  void TearDown() override {
    DataWin::SetJavaWatchSource({});
    ViewKinds::Reset();
  }
  std::string Names() { return DvNames(ViewHost::Paint(*view, 40)); }
};

TEST_F(WatchViews, ChildParentAndVariableLevelWalkTheMembers) {
  // an int has no members: the list stays
  DataWin::WatchChild();
  EXPECT_EQ(Names(), "n pts ");
  EXPECT_EQ(ViewHost::Header(*view), "");
  view->currentLine = 2;
  DataWin::WatchChild();
  EXPECT_EQ(Names(), "[0] [1] ");
  EXPECT_EQ(ViewHost::Header(*view), "pts");
  view->currentLine = 2;
  DataWin::WatchChild();
  EXPECT_EQ(Names(), "x ");
  EXPECT_EQ(ViewHost::Header(*view), "pts.[1]");
  // Clear Watch inside a watch's members does nothing
  DataWin::DeleteInspected();
  EXPECT_TRUE(removed.empty());
  DataWin::WatchParent();
  EXPECT_EQ(Names(), "[0] [1] ");
  EXPECT_EQ(view->currentLine, 2);
  DataWin::WatchChild();
  DataWin::WatchTop();
  EXPECT_EQ(Names(), "n pts ");
  EXPECT_EQ(view->currentLine, 2);
  DataWin::WatchParent();  // already at the top: nothing changes
  EXPECT_EQ(Names(), "n pts ");
  DataWin::DeleteInspected();
  EXPECT_EQ(removed, std::vector<uint16_t>{2});
}

TEST_F(WatchViews, ANullMemberOnlyBeeps) {
  view->currentLine = 2;
  DataWin::WatchChild();
  ASSERT_EQ(Names(), "[0] [1] ");
  pf::ClearJournal("beep");
  ViewMgr::ClearRequest();
  asked.clear();
  view->currentLine = 1;
  DataWin::WatchChild();
  EXPECT_EQ(pf::JournalEntries("beep").size(), 1u);
  EXPECT_FALSE(ViewMgr::PendingRequest().pending);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Names(), "[0] [1] ");
  EXPECT_EQ(ViewHost::Header(*view), "pts");
}

TEST_F(WatchViews, AStopWhereTheLevelsCannotBeEnteredShowsTheWatchList) {
  view->currentLine = 2;
  DataWin::WatchChild();
  view->currentLine = 2;
  DataWin::WatchChild();
  ASSERT_EQ(Names(), "x ");
  walkable = false;
  ViewMgr::RefreshKinds(1u << 19);
  EXPECT_EQ(Names(), "n pts ");
  EXPECT_EQ(ViewHost::Header(*view), "");
  EXPECT_EQ(view->currentLine, 2);
}

// The program's end empties the watch window (not even a message) and takes the levels entered
// with it: the next program's watches are listed from the top.
TEST_F(WatchViews, TheProgramsEndForgetsTheLevelsEntered) {
  view->currentLine = 2;
  DataWin::WatchChild();
  view->currentLine = 2;
  DataWin::WatchChild();
  ASSERT_EQ(ViewHost::Header(*view), "pts.[1]");
  ended = true;
  ViewMgr::RefreshKinds(1u << 19);
  EXPECT_EQ(ViewHost::Paint(*view, 40), std::vector<std::string>{""});
  asked.clear();
  ended = false;
  ViewMgr::RefreshKinds(1u << 19);
  EXPECT_EQ(Names(), "n pts ");
  EXPECT_EQ(ViewHost::Header(*view), "");
  EXPECT_EQ(view->currentLine, 1);
  EXPECT_TRUE(asked.empty());
}
