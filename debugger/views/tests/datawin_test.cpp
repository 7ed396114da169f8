// The data view's Java form through its painted lines and header: the current frame's items as
// name, type and value columns, an empty scope, items out of scope, the view frozen while the
// program runs, and empty in a native session.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datawin.h"
#include "dbg/kernel.h"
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
  } cases[] = {
      {"empty scope", true, true, {" (no data in this scope)"}, "<method>"},
      {"running", true, false, {"No data context selected"}, ""},
      {"native session, no program", false, true, {"No data context selected"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stop with data first, so the case shows what it leaves of it.
    javaSession = true;
    data = {true, "main", {{"i", "int", "1"}}};
    ASSERT_EQ(Refresh().size(), 1u);
    javaSession = c.java;
    data = {c.stopped, "", {}};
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
                            [this](const std::vector<uint16_t>& path, DataWin::JavaData* level) {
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
  } cases[] = {
      {"same method", "main", "args", true, true, "value ", "main.args.[1]", 1},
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
    // the program runs (the view freezes) and stops again
    data.stopped = false;
    Refresh();
    data = {true, c.method, data.items};
    data.items[0].name = c.firstName;
    walkable = c.walkable;
    deep = c.deep;
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(ViewHost::Header(*view), c.header);
    EXPECT_EQ(view->currentLine, c.line);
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
  void SetUp() override {
    ViewKinds::Reset();
    Kernel::Init();
    DbgViews::Init();
    DataWin::JavaWatchSource source;
    source.active = [] { return true; };
    source.watches = [] {
      return DataWin::JavaData{true, "", {{"n", "int", "4", true, false}, {"pts", "Point[]", "instance of Point[2]", true, true}}};
    };
    source.remove = [this](uint16_t n) { removed.push_back(n); };
    source.members = [this](const std::vector<uint16_t>& path, DataWin::JavaData* level) {
      asked.push_back(path);
      if (!walkable) return 2;
      if (path == std::vector<uint16_t>{2}) {
        *level = {true, "", {{"[0]", "Point", "null", true, false}, {"[1]", "Point", "instance of Point", true, true}}};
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
