// The project window's models: the column layout, the file list's column texts and row order,
// typing a prefix, the document's look-ups and the debugged program's modules.
#include <gtest/gtest.h>

#include "pftest.h"
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "columnlayout.h"
#include "filecmds.h"
#include "framelook.h"
#include "treerows.h"
#include "headerrules.h"
#include "imagestrip.h"
#include "listlayout.h"
#include "parserlink_recorder.h"
#include "parsestate.h"
#include "prjframe.h"
#include "prjhelpers.h"
#include "filecolumns.h"
#include "prjmodules.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "splitter.h"

namespace prjwin_test {

// ---- ColumnLayout

std::string Orders(const ColumnLayout& l) { return l.OrderText(); }

TEST(ColumnLayout, MovesHidesAndRecalculates) {
  struct Case {
    const char* name;
    const char* setup;  // order text before the step
    int column, position;
    bool hide;
    const char* order;  // order text after
  };
  const Case cases[] = {
      {"visible column left", "0 1 2 3 ", 3, 1, false, "0 2 3 1 "},
      {"visible column right", "0 1 2 3 ", 0, 2, false, "2 0 1 3 "},
      {"past the last visible", "0 1 2 -1 ", 0, 7, false, "2 0 1 -1 "},
      {"hidden appended", "0 1 -1 -1 ", 3, 9, false, "0 1 -1 2 "},
      {"hidden inserted", "0 1 -1 -1 ", 3, 1, false, "0 2 -1 1 "},
      {"same place", "0 1 2 3 ", 2, 2, false, "0 1 2 3 "},
      {"hide shifts the rest", "0 1 2 3 ", 1, 0, true, "0 -1 1 2 "},
      {"hide of a hidden one", "0 -1 1 2 ", 1, 0, true, "0 -1 1 2 "},
  };
  for (const Case& c : cases) {
    ColumnLayout l;
    l.Init(4, 10);
    l.ReadOrder(c.setup, "");
    l.Recalc();
    if (c.hide)
      l.HideColumn(c.column);
    else
      l.MoveColumn(c.column, c.position);
    EXPECT_EQ(Orders(l), c.order) << c.name;
    // The display table and starts follow the order.
    int sum = 0;
    for (int p = 0; p < l.VisibleCount(); ++p) {
      int col = l.ColumnAt(p);
      ASSERT_GE(col, 0) << c.name;
      EXPECT_EQ(l.Order(col), p) << c.name;
      EXPECT_EQ(l.Start(col), sum) << c.name;
      sum += l.Width(col);
    }
  }
}

TEST(ColumnLayout, WidthsHitTestAndOrderAt) {
  ColumnLayout l;
  l.Init(3, 100);
  l.SetWidth(1, 0);
  EXPECT_EQ(l.Width(1), 1);
  l.SetWidth(1, -5);
  EXPECT_EQ(l.Width(1), 1);
  l.SetUnit(4);
  l.SetWidthPixels(1, 41);  // (2 + 41) / 4 = 10 units
  EXPECT_EQ(l.Width(1), 10);
  l.SetOrigin(16);
  // Column 0: 16..415, column 1: 416..455, column 2: 456..855.
  struct {
    int x, hit, order;
  } cases[] = {{15, -2, -1}, {16, 0, 0}, {415, 0, 0}, {416, 1, 1}, {455, 1, 1}, {456, 2, 2}, {855, 2, 2}, {856, -3, 1000}};
  for (auto c : cases) {
    EXPECT_EQ(l.HitTest(c.x), c.hit) << c.x;
    EXPECT_EQ(l.OrderAt(c.x), c.order) << c.x;
  }
  l.HideColumn(0);
  EXPECT_EQ(l.HitTest(16), 1);
  EXPECT_EQ(l.Start(0), -1);
}

TEST(ColumnLayout, TextsRoundTripAndShortTextsFallBack) {
  ColumnLayout l;
  l.Init(8, 50);
  const std::string def = "0 1 2 -1 -1 -1 -1 -1 ";
  l.ReadOrder("", def);
  l.Recalc();
  EXPECT_EQ(l.OrderText(), def);
  EXPECT_EQ(l.VisibleCount(), 3);
  // Fewer numbers than columns: the whole default text is used.
  l.ReadOrder("2 1", "1 0 -1 -1 -1 -1 -1 2 ");
  l.Recalc();
  EXPECT_EQ(l.OrderText(), "1 0 -1 -1 -1 -1 -1 2 ");
  l.ReadWidths("5 6 7 8 9 10 11 12 ", "");
  EXPECT_EQ(l.WidthsText(), "5 6 7 8 9 10 11 12 ");
  l.ReadWidths("0 0 0", "3 3 3 3 3 3 3 3 ");
  EXPECT_EQ(l.WidthsText(), "3 3 3 3 3 3 3 3 ");
  // Damaged stored orders neither overrun nor leave stale starts.
  l.ReadOrder("0 0 9 -1 -1 -1 -1 -1 ", "");
  l.Recalc();
  EXPECT_EQ(l.Order(2), -1);
  l.sortColumn = 4;
  l.Free();
  EXPECT_EQ(l.sortColumn, 4);
  EXPECT_EQ(l.Count(), 0);
}

TEST(ColumnLayout, KeptInTheIniFile) {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  const std::string ini = std::string(dir) + "\\QOV.INI";
  DeleteFileA(ini.c_str());
  const std::vector<std::string> titles = listlayout::SplitTitles("Name|Ext|Path|Date|Time|Parsed|EXE/DLL|Virtual");
  ASSERT_EQ(titles.size(), 8u);
  EXPECT_EQ(titles[6], "EXE/DLL");
  // Widths: margins 6 and one pixel per sample character; the extension column as wide as ".JAVA".
  const listlayout::Defaults defaults = listlayout::DefaultTexts(titles, 6, [](const std::string& s) { return int(s.size()); });
  EXPECT_EQ(defaults.widths, "18 11 11 14 14 13 14 14 ");
  EXPECT_EQ(defaults.order, "0 1 2 -1 -1 -1 -1 -1 ");
  const listlayout::Keys keys;
  ColumnLayout l;
  l.Init(8, 100);
  l.sortColumn = 5;
  listlayout::Load(l, ini, keys, defaults);
  EXPECT_EQ(l.VisibleCount(), 3);
  EXPECT_EQ(l.ColumnAt(0), 0);
  EXPECT_EQ(l.ColumnAt(2), 2);
  EXPECT_EQ(l.sortColumn, 1);
  listlayout::Save(l, ini, keys);
  // The file holds the texts as written, each number followed by one blank.
  std::string file;
  {
    HANDLE h = CreateFileA(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[1024];
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf, &got, nullptr);
    CloseHandle(h);
    file.assign(buf, got);
  }
  EXPECT_NE(file.find("[ViewInitialization32]"), std::string::npos) << file;
  EXPECT_NE(file.find("FileViewOrder=0 1 2 -1 -1 -1 -1 -1 \r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("FileViewColumnSortOrder=1\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("FileViewColumnWidths=18 11 11 14 14 13 14 14 \r\n"), std::string::npos) << file;
  // A changed layout comes back; a damaged order key falls back to the default order.
  l.MoveColumn(5, 0);
  l.SetWidth(5, 77);
  l.sortColumn = 3;
  listlayout::Save(l, ini, keys);
  ColumnLayout back;
  back.Init(8, 100);
  listlayout::Load(back, ini, keys, defaults);
  EXPECT_EQ(back.OrderText(), "1 2 3 -1 -1 0 -1 -1 ");
  EXPECT_EQ(back.Width(5), 77);
  EXPECT_EQ(back.sortColumn, 3);
  WritePrivateProfileStringA("ViewInitialization32", "FileViewOrder", "4 3", ini.c_str());
  listlayout::Load(back, ini, keys, defaults);
  EXPECT_EQ(back.OrderText(), defaults.order);
  DeleteFileA(ini.c_str());
}

// ---- The header strip

// Eight columns 50 pixels wide from x = 16, all shown.
ColumnLayout HrLayout() {
  ColumnLayout l;
  l.Init(8, 50);
  l.SetOrigin(16);
  return l;
}

TEST(HeaderStrip, ColumnMenu) {
  ColumnLayout l = HrLayout();
  EXPECT_EQ(headerrules::MenuItemStates(l), std::vector<bool>(8, false));
  // Dragged out of the strip (below it): hidden, and only its item is enabled.
  EXPECT_FALSE(headerrules::DropHeader(l, 2, RECT{116, 30, 166, 50}, 20, true));
  std::vector<bool> want(8, false);
  want[2] = true;
  EXPECT_EQ(headerrules::MenuItemStates(l), want);
  // Choosing it shows it again at the end.
  EXPECT_FALSE(headerrules::ChooseColumn(l, headerrules::kColumnCommandBase + 8));
  EXPECT_TRUE(headerrules::ChooseColumn(l, headerrules::kColumnCommandBase + 2));
  EXPECT_EQ(l.OrderText(), "0 1 7 2 3 4 5 6 ");
  EXPECT_EQ(headerrules::MenuItemStates(l), std::vector<bool>(8, false));
  // Outside the strip sideways also hides.
  EXPECT_FALSE(headerrules::DropHeader(l, 0, RECT{16, 0, 66, 20}, 20, false));
  EXPECT_EQ(l.Order(0), -1);
}

TEST(HeaderStrip, WhereADraggedHeaderLands) {
  struct {
    const char* name;
    int column, left;
    int to;
  } cases[] = {
      {"onto itself", 2, 116, 2},
      {"a little right: middle still home", 2, 130, 2},
      {"right edge in the neighbour, middle too", 2, 145, 3},
      {"left edge rule", 2, 80, 1},
      {"far right: left and right edge neighbours, moving right", 2, 330, 6},
      {"past the last column", 2, 500, 7},
      {"left of the origin", 2, -40, 0},
      {"left and right edge neighbours, moving left", 5, 130, 3},
  };
  for (auto& c : cases) {
    ColumnLayout l = HrLayout();
    EXPECT_EQ(headerrules::DropPosition(l, c.column, c.left, 50), c.to) << c.name;
  }
  // The right-edge rule with a wide column next to a narrow one: the middle has not reached the
  // neighbour's middle, the right edge is in the next column: one position right.
  ColumnLayout l = HrLayout();
  l.SetWidth(3, 200);  // column 3: 166..365
  // Column 2 (50 wide) moved 40 right: left 156 (in 3), middle 181 (in 3), right 206 (in 3).
  EXPECT_EQ(headerrules::DropPosition(l, 2, 156, 50), 3);
  // Column 3 (200 wide) moved 60 right: middle 326 still in 3: it stays.
  EXPECT_EQ(headerrules::DropPosition(l, 3, 226, 200), 3);
  // Column 3 moved 120 right: middle 386 in 4, right edge 486 in column 6 (position 6), left in
  // 3: the left edge's position when left + 1 = right does not hold: the middle's.
  EXPECT_EQ(headerrules::DropPosition(l, 3, 286, 200), 4);
  // A dropped header that stays put changes nothing.
  EXPECT_TRUE(headerrules::DropHeader(l, 2, RECT{116, -5, 166, 15}, 20, true));
  EXPECT_EQ(l.OrderText(), "0 1 2 3 4 5 6 7 ");
  EXPECT_TRUE(headerrules::DropHeader(l, 2, RECT{156, 0, 206, 20}, 20, true));
  EXPECT_EQ(l.OrderText(), "0 1 3 2 4 5 6 7 ");
}

TEST(HeaderStrip, PressesGripsAndWidths) {
  ColumnLayout l = HrLayout();
  const POINT press{100, 10};
  struct {
    POINT now;
    bool drag;
  } moves[] = {{{103, 10}, false}, {{104, 10}, true}, {{96, 10}, true}, {{97, 13}, false}, {{100, 14}, true}};
  for (auto m : moves) EXPECT_EQ(headerrules::StartsDrag(press, m.now, 4, 4), m.drag) << m.now.x << "," << m.now.y;
  // Column 1 spans 66..115; its grip is the last 4 pixels.
  EXPECT_FALSE(headerrules::OnGrip(l, 1, 111, 4));
  EXPECT_TRUE(headerrules::OnGrip(l, 1, 112, 4));
  EXPECT_TRUE(headerrules::OnGrip(l, 1, 115, 4));
  EXPECT_FALSE(headerrules::OnGrip(l, 1, 116, 4));
  // A width drag: ending left of the column or where it started changes nothing.
  EXPECT_FALSE(headerrules::DropWidth(l, 1, 60, 115));
  EXPECT_FALSE(headerrules::DropWidth(l, 1, 115, 115));
  EXPECT_TRUE(headerrules::DropWidth(l, 1, 146, 115));
  EXPECT_EQ(l.Width(1), 80);
  EXPECT_EQ(l.LeftEdge(2), 146);
  // Fitting: the widest entry plus 14; nothing without texts.
  EXPECT_EQ(headerrules::BestWidth({30, 72, 5}), 86);
  EXPECT_EQ(headerrules::BestWidth({}), 0);
  EXPECT_EQ(headerrules::BestWidth({0, 0}), 0);
}

// ---- Column texts and row order

class Rows : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  CPrjFileItem* Item(const char* name, uint32_t stamp = 0, uint32_t flags = 0) {
    items_.push_back(std::make_unique<CPrjFileItem>(name));
    CPrjFileItem* i = items_.back().get();
    i->node.timeStamp = stamp;
    i->node.flags |= flags;
    return i;
  }
  std::vector<std::unique_ptr<CPrjFileItem>> items_;
};

TEST_F(Rows, ColumnTexts) {
  // 1996-03-07 14:05:09 UTC.
  const uint32_t stamp = 826207509;
  CPrjFileItem* full = Item("C:\\w\\src\\Main.Cpp", stamp);
  CPrjFileItem* bare = Item("README", 0);
  full->parserFile = full;
  full->node.flags |= kNodeParsed;
  bare->node.moduleState = 1;
  bare->imageName = "C:\\w\\APP.EXE";
  bare->node.flags |= kNodeSymbols;
  struct {
    CPrjFileItem* item;
    int column;
    const char* text;
  } cases[] = {
      {full, filecols::kName, "Main.Cpp"}, {full, filecols::kExt, ".Cpp"},   {full, filecols::kPath, "C:\\w\\src"},
      {full, filecols::kDate, "3/7/96"},   {full, filecols::kTime, "14:05:09"}, {full, filecols::kParsed, "Yes"},
      {full, filecols::kModule, "N/A"},    {full, filecols::kVirtual, "N/A"},
      {bare, filecols::kName, "README"},   {bare, filecols::kExt, ""},       {bare, filecols::kPath, ""},
      {bare, filecols::kDate, " "},        {bare, filecols::kTime, " "},     {bare, filecols::kParsed, "N/A"},
      {bare, filecols::kModule, "C:\\w\\APP.EXE"}, {bare, filecols::kVirtual, "Yes"},
  };
  for (auto& c : cases) EXPECT_EQ(filecols::ColumnText(*c.item, c.column), c.text) << c.item->node.name << " " << c.column;
  full->node.flags &= ~kNodeParsed;
  EXPECT_EQ(filecols::ColumnText(*full, filecols::kParsed), "No");
  bare->node.flags &= ~kNodeSymbols;
  EXPECT_EQ(filecols::ColumnText(*bare, filecols::kVirtual), "No");
  // A directory with a dot does not make an extension.
  EXPECT_EQ(filecols::ColumnText(*Item("C:\\a.b\\MAKEFILE"), filecols::kExt), "");
}

std::vector<std::string> Order(const filecols::SortedRows& rows) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < rows.Size(); ++i) out.push_back(filecols::ColumnText(*rows.At(i), filecols::kName) + "@" +
                                                              filecols::ColumnText(*rows.At(i), filecols::kPath));
  return out;
}

TEST_F(Rows, SortingByEveryColumn) {
  // Days 2, 0, 1, 3 after the epoch; times of day 10:00, 09:00, 11:00, 09:00.
  CPrjFileItem* a = Item("C:\\z\\a.c", 2 * 86400 + 36000, kNodeParsed);
  CPrjFileItem* b = Item("C:\\y\\b.h", 32400);
  CPrjFileItem* c = Item("C:\\x\\c.asm", 86400 + 39600, kNodeParsed | kNodeSymbols);
  CPrjFileItem* d = Item("C:\\y\\A.C", 3 * 86400 + 32400);
  a->imageName = "C:\\B.DLL";
  b->imageName = "C:\\A.EXE";
  c->imageName = "C:\\A.EXE";
  d->imageName = "C:\\C.EXE";
  struct {
    int column;
    std::vector<std::string> order;
  } cases[] = {
      // Equal names (a.c, A.C) keep their insertion order.
      {filecols::kName, {"a.c@C:\\z", "A.C@C:\\y", "b.h@C:\\y", "c.asm@C:\\x"}},
      {filecols::kExt, {"c.asm@C:\\x", "a.c@C:\\z", "A.C@C:\\y", "b.h@C:\\y"}},
      {filecols::kPath, {"c.asm@C:\\x", "b.h@C:\\y", "A.C@C:\\y", "a.c@C:\\z"}},
      {filecols::kDate, {"b.h@C:\\y", "c.asm@C:\\x", "a.c@C:\\z", "A.C@C:\\y"}},
      // Equal times of day go by file name.
      {filecols::kTime, {"A.C@C:\\y", "b.h@C:\\y", "a.c@C:\\z", "c.asm@C:\\x"}},
      {filecols::kParsed, {"a.c@C:\\z", "c.asm@C:\\x", "A.C@C:\\y", "b.h@C:\\y"}},
      {filecols::kModule, {"b.h@C:\\y", "c.asm@C:\\x", "a.c@C:\\z", "A.C@C:\\y"}},
      {filecols::kVirtual, {"c.asm@C:\\x", "a.c@C:\\z", "b.h@C:\\y", "A.C@C:\\y"}},
  };
  for (auto& k : cases) {
    // Inserted one by one in sorted place, and re-sorted from another column: the same order.
    filecols::SortedRows inserted(k.column);
    for (CPrjFileItem* i : {a, b, c, d}) inserted.Insert(i);
    EXPECT_EQ(Order(inserted), k.order) << "insert, column " << k.column;
    filecols::SortedRows resorted(k.column == 0 ? 1 : 0);
    for (CPrjFileItem* i : {a, b, c, d}) resorted.Insert(i);
    resorted.Resort(k.column);
    EXPECT_EQ(Order(resorted), k.order) << "resort, column " << k.column;
    for (CPrjFileItem* i : {a, b, c, d}) EXPECT_GE(resorted.IndexOf(i), 0);
    // Added in bulk (sorted once and merged), partly after rows already in place: the same.
    filecols::SortedRows bulk(k.column);
    bulk.Add(a);
    bulk.Add(b);
    EXPECT_EQ(bulk.Size(), 2u);
    bulk.At(0);
    bulk.Add(c);
    bulk.Add(d);
    EXPECT_EQ(Order(bulk), k.order) << "bulk, column " << k.column;
  }
  // The comparison itself, as the list asks it: equal names answer -1 both ways.
  EXPECT_EQ(filecols::CompareRows(*a, *d, filecols::kName), -1);
  EXPECT_EQ(filecols::CompareRows(*d, *a, filecols::kName), -1);
  EXPECT_EQ(filecols::CompareRows(*a, *a, filecols::kName), 0);
  EXPECT_EQ(filecols::CompareRows(*a, *b, 9), -1);
}

TEST_F(Rows, RemovingRows) {
  filecols::SortedRows rows(filecols::kName);
  std::vector<CPrjFileItem*> all;
  for (const char* n : {"C:\\d.c", "C:\\b.c", "C:\\a.c", "C:\\c.c", "C:\\e.c"}) all.push_back(Item(n));
  for (CPrjFileItem* i : all) rows.Insert(i);
  EXPECT_TRUE(rows.Remove(all[1]));
  EXPECT_FALSE(rows.Remove(all[1]));
  EXPECT_EQ(rows.RemoveIf([&](CPrjFileItem* i) { return i == all[0] || i == all[4]; }), 2u);
  EXPECT_EQ(Order(rows), (std::vector<std::string>{"a.c@C:", "c.c@C:"}));
  // A row whose sort key changed after it was placed is still found.
  all[2]->node.name[3] = 'z';
  EXPECT_EQ(rows.IndexOf(all[2]), 0);
}

TEST_F(Rows, TypingAPrefix) {
  filecols::SortedRows rows(filecols::kName);
  for (const char* n : {"C:\\w\\main.c", "C:\\w\\Makefile.mak", "C:\\w\\mak2.c", "C:\\w\\kbd.c"}) rows.Insert(Item(n));
  // Rows by name: kbd.c, main.c, mak2.c, Makefile.mak.
  std::vector<bool> starts;
  filecols::TypeAhead typing([&](bool first) { starts.push_back(first); });
  EXPECT_EQ(typing.Char('m', rows), 1);
  EXPECT_EQ(typing.Char('a', rows), 1);
  EXPECT_EQ(typing.Char('k', rows), 2);
  EXPECT_EQ(typing.Char('e', rows), 3);
  EXPECT_EQ(typing.Prefix(), "MAKE");
  EXPECT_EQ(starts, (std::vector<bool>{true, false, false, false}));
  typing.TimerFired();
  EXPECT_FALSE(typing.Typing());
  EXPECT_EQ(typing.Char('k', rows), 0);
  EXPECT_EQ(typing.Char('x', rows), -1);
  // The prefix search walks on from a start and wraps.
  EXPECT_EQ(filecols::FindByPrefix(rows, "MA", 2), 2);
  EXPECT_EQ(filecols::FindByPrefix(rows, "ma", 3), 3);
  EXPECT_EQ(filecols::FindByPrefix(rows, "ma", 4), 1);
  EXPECT_EQ(filecols::FindByPrefix(rows, "q", 0), -1);
  EXPECT_EQ(filecols::FindByPrefix(filecols::SortedRows(), "m", 0), -1);
}

// ---- The document and the modules

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    roster::SetProjectFile("C:\\w\\P.PRJ");
    doc = roster::CreateProjectDocument();
    doc->OnNewDocument();
    roster::SetProjectOpen(true);
    for (const char* n : {"A.CPP", "B.H", "X.LIB"}) ASSERT_NE(roster::AddMemberItem(n, nullptr, false), nullptr);
  }
  void TearDown() override {
    roster::SetProjectOpen(false);
    roster::DestroyProjectDocument();
    roster::SetProjectFile(nullptr);
  }
  static PrjModuleRec Rec(uint16_t index, const char* source, const char* image, uint8_t flags) {
    PrjModuleRec r;
    r.module = index;
    std::snprintf(r.source, sizeof r.source, "%s", source);
    std::snprintf(r.symbolFile, sizeof r.symbolFile, "%s", image);
    r.absent = flags;
    return r;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (CPrjItem* i = doc->currentGroup->firstChild; i; i = i->next) {
      auto* f = static_cast<CPrjFileItem*>(i);
      out.push_back(std::string(f->node.name) + " " + std::to_string(f->node.moduleState) + " " +
                    std::to_string(f->node.moduleId) + ((f->node.flags & kNodeSymbols) ? " v " : " - ") + f->imageName);
    }
    return out;
  }
  CProjectmDoc* doc = nullptr;
};

TEST_F(Modules, FindFileItem) {
  CPrjFileItem* a = doc->FindFileItem("a.cpp");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->node.name, "C:\\w\\A.CPP");
  EXPECT_EQ(doc->FindFileItem("C:\\W\\a.Cpp"), a);
  EXPECT_EQ(doc->FindFileItem("sub\\..\\A.cpp"), a);
  a->node.flags &= ~kNodeMark;
  doc->FindFileItem("A.CPP");
  EXPECT_TRUE(a->node.flags & kNodeMark);
  // A library is looked up as given, never made absolute.
  EXPECT_NE(doc->FindFileItem("x.lib"), nullptr);
  EXPECT_EQ(doc->FindFileItem("C:\\w\\X.LIB"), nullptr);
  EXPECT_EQ(doc->FindFileItem("C.CPP"), nullptr);
  EXPECT_TRUE(doc->HasFileItems());
  EXPECT_EQ(doc->FindFileItemIn("A.CPP", 0, nullptr), a);
  const char* missing[] = {"SUB.PRJ"};
  EXPECT_EQ(doc->FindFileItemIn("A.CPP", 1, missing), nullptr);
}

TEST_F(Modules, FillAndClear) {
  CLEARMODULELIST();
  SETMODULELISTREDRAW(0);
  PrjModuleRec recs[] = {Rec(1, "C:\\W\\A.CPP", "C:\\w\\APP.EXE", 0), Rec(2, "c:\\w\\lib\\util.c", "C:\\w\\UTIL.DLL", 1),
                         Rec(3, "b.h", "", 1)};
  for (const PrjModuleRec& r : recs) ADDENTRYTOPRJMODLIST(&r);
  SETMODULELISTREDRAW(1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C:\\w\\A.CPP 2 1 - C:\\w\\APP.EXE", "C:\\w\\B.H 2 3 v ", "X.LIB 0 -1 - ",
                                              "c:\\w\\lib\\util.c 1 2 v C:\\w\\UTIL.DLL"}));
  // Added again: the member takes the newer image name; the module-only row stays module-only.
  PrjModuleRec again[] = {Rec(1, "a.cpp", "C:\\w\\NEW.EXE", 1), Rec(4, "c:\\w\\lib\\util.c", "C:\\w\\U2.DLL", 0)};
  for (const PrjModuleRec& r : again) ADDENTRYTOPRJMODLIST(&r);
  EXPECT_EQ(Rows()[0], "C:\\w\\A.CPP 2 1 v C:\\w\\NEW.EXE");
  EXPECT_EQ(Rows()[3], "c:\\w\\lib\\util.c 1 4 - C:\\w\\U2.DLL");
  EXPECT_EQ(Rows().size(), 4u);
  // A dependency member is reset like any other.
  doc->FindFileItem("B.H")->node.flags |= kNodeParserDep;
  CLEARMODULELIST();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C:\\w\\A.CPP 0 -1 - ", "C:\\w\\B.H 0 -1 - ", "X.LIB 0 -1 - "}));
  EXPECT_EQ(doc->FindFileItem("c:\\w\\lib\\util.c"), nullptr);
  // No project open: nothing is added.
  roster::SetProjectOpen(false);
  ADDENTRYTOPRJMODLIST(&recs[1]);
  EXPECT_EQ(Rows().size(), 3u);
}


// ---- The frame

// The splitter's geometry: the tree's column as set, never pushing the file view out of a narrow
// window; a tracker left of the minimum gives the tree's column nothing.
TEST(Frame, SplitterLayout) {
  struct Case {
    int ideal, width;
    RECT left, right, bar;
  };
  const Case cases[] = {
      {120, 600, {2, 2, 122, 198}, {129, 2, 598, 198}, {122, 0, 129, 200}},
      {120, 100, {2, 2, 91, 198}, {98, 2, 98, 198}, {91, 0, 98, 200}},
      {0, 300, {2, 2, 2, 198}, {9, 2, 298, 198}, {2, 0, 9, 200}},
  };
  for (const Case& c : cases) {
    prjwin::SplitLayout l;
    l.ideal = c.ideal;
    auto same = [](const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; };
    EXPECT_TRUE(same(l.Pane(0, c.width, 200), c.left)) << c.ideal << " in " << c.width;
    EXPECT_TRUE(same(l.Pane(1, c.width, 200), c.right)) << c.ideal << " in " << c.width;
    EXPECT_TRUE(same(l.Bar(c.width, 200), c.bar)) << c.ideal << " in " << c.width;
    EXPECT_TRUE(l.OnBar(POINT{c.bar.left, 50}, c.width, 200));
    EXPECT_FALSE(l.OnBar(POINT{c.bar.right, 50}, c.width, 200));
  }
  prjwin::SplitLayout l;
  l.min = 20;
  EXPECT_EQ(l.WidthForTracker(82), 80);
  EXPECT_EQ(l.WidthForTracker(21), 0);
  EXPECT_EQ(prjwin::SplitLayout::TrackerLeft(-30, 300), 0);
  EXPECT_EQ(prjwin::SplitLayout::TrackerLeft(400, 300), 293);
}

TEST(Frame, HiddenByteFollowsTheWindowEvents) {
  prjframe::ViewPlacementRec rec{10, 20, 300, 200, 0, 0};
  const RECT moved{40, 50, 440, 350};
  // Moves and sizes copy the rectangle while shown.
  EXPECT_FALSE(prjframe::OnMove(rec, moved).hide);
  EXPECT_EQ(rec.left, 40);
  EXPECT_EQ(rec.height, 300);
  const RECT sized{40, 50, 140, 150};
  prjframe::OnSize(rec, SIZE_MINIMIZED, sized);
  EXPECT_EQ(rec.width, 400);  // a minimizing size copies nothing
  // Minimizing hides without the default handling; while hidden, moves copy nothing and hide
  // again, sizes still copy and hide.
  prjframe::PlacementStep min = prjframe::OnSysCommand(rec, SC_MINIMIZE);
  EXPECT_TRUE(min.hide);
  EXPECT_FALSE(min.passOn);
  EXPECT_EQ(rec.hidden, 1);
  EXPECT_TRUE(prjframe::OnMove(rec, RECT{0, 0, 5, 5}).hide);
  EXPECT_EQ(rec.left, 40);
  EXPECT_TRUE(prjframe::OnSize(rec, SIZE_RESTORED, sized).hide);
  EXPECT_EQ(rec.width, 100);
  EXPECT_EQ(rec.hidden, 1);
  // Showing clears it; closing sets it again without the default handling (never destroyed).
  prjframe::OnShowWindow(rec, true);
  EXPECT_EQ(rec.hidden, 0);
  prjframe::PlacementStep close = prjframe::OnClose(rec);
  EXPECT_TRUE(close.hide);
  EXPECT_FALSE(close.passOn);
  EXPECT_EQ(rec.hidden, 1);
  prjframe::OnQueryOpen(rec);
  EXPECT_EQ(rec.hidden, 0);
  prjframe::OnSysCommand(rec, SC_MAXIMIZE);
  EXPECT_EQ(rec.maximized, 1);
  prjframe::OnShowWindow(rec, false);
  prjframe::OnSysCommand(rec, SC_RESTORE | 2);
  EXPECT_EQ(rec.maximized, 0);
  EXPECT_EQ(rec.hidden, 0);
  EXPECT_TRUE(prjframe::OnEndSession(rec, true).hide);
  EXPECT_EQ(rec.hidden, 1);
}

// A maximized window fills the host's free rectangle; the record keeps the normal rectangle with
// the maximized byte, and restoring copies the normal one again.
TEST(Frame, TheRecordKeepsTheNormalRectangleWhileMaximized) {
  prjframe::ViewPlacementRec rec{10, 20, 300, 200, 0, 0};
  const RECT free{0, 40, 632, 434};
  prjframe::OnSysCommand(rec, SC_MAXIMIZE);
  prjframe::OnMove(rec, free);
  prjframe::OnSize(rec, SIZE_MAXIMIZED, free);
  EXPECT_EQ(rec.maximized, 1);
  EXPECT_EQ(rec.left, 10);
  EXPECT_EQ(rec.top, 20);
  EXPECT_EQ(rec.width, 300);
  EXPECT_EQ(rec.height, 200);
  // Made again from the record (a restart): sizes of the maximized window copy nothing either.
  prjframe::OnSize(rec, SIZE_RESTORED, free);
  EXPECT_EQ(rec.width, 300);
  prjframe::OnSysCommand(rec, SC_RESTORE);
  const RECT normal{12, 22, 312, 222};
  prjframe::OnMove(rec, normal);
  prjframe::OnSize(rec, SIZE_RESTORED, normal);
  EXPECT_EQ(rec.maximized, 0);
  EXPECT_EQ(rec.left, 12);
  EXPECT_EQ(rec.width, 300);
}

TEST(Frame, ContextHelpHitCodes) {
  struct {
    int hit;
    bool consumed;
    DWORD context;
  } cases[] = {{HTCAPTION, true, 0x1A},  {HTHSCROLL, true, 0x18}, {HTVSCROLL, true, 0x18}, {HTREDUCE, true, SC_MINIMIZE},
               {HTZOOM, true, SC_MAXIMIZE}, {HTLEFT, true, 0x14},  {HTBOTTOMRIGHT, true, 0x14}, {HTBORDER, true, 0x14},
               {HTSYSMENU, false, 0},   {HTMENU, false, 0},      {HTCLIENT, true, 0x35},   {19, true, 0x35},
               {HTNOWHERE, true, 0x35}, {4, true, 0x35}};
  for (auto c : cases) {
    DWORD ctx = 0;
    EXPECT_EQ(prjframe::HelpContextForHit(c.hit, ctx), c.consumed) << c.hit;
    if (c.consumed) {
      EXPECT_EQ(ctx, c.context) << c.hit;
    }
  }
}

TEST(Frame, UpdateHandlers) {
  prjframe::FrameState ready;
  ready.rootHasChild = ready.projectOpen = true;
  ready.optionWord1732 = 1;
  ready.vcsConfigNamed = true;
  struct Case {
    const char* name;
    void (*change)(prjframe::FrameState&);
    std::vector<UINT> on, off;
  };
  const Case cases[] = {
      {"ready", [](prjframe::FrameState&) {}, {32797, 32799, 32800, 32803, 32807, 32808, 32809, 32812, 32813, 32814, 32815, 32816, 32817}, {32811}},
      {"debugging", [](prjframe::FrameState& s) { s.debugging = true; }, {32803, 32807, 32812}, {32797, 32799, 32800, 32808, 32809}},
      {"build running", [](prjframe::FrameState& s) { s.buildRunning = true; s.kelmMode = 4; }, {32812}, {32797, 32803, 32807, 32809}},
      {"parsing", [](prjframe::FrameState& s) { s.kelmMode = 1; }, {32811, 32797}, {32808, 32809}},
      {"empty root", [](prjframe::FrameState& s) { s.rootHasChild = false; }, {32807}, {32797, 32803}},
      {"options forbid", [](prjframe::FrameState& s) { s.optionWord1732 = 0; s.optionWord1708 = 1; }, {32803, 32813}, {32797, 32800, 32815}},
      {"without C/C++", [](prjframe::FrameState& s) { s.cppEdition = false; }, {32797, 32809}, {32800}},
      {"limited without C/C++", [](prjframe::FrameState& s) { s.cppEdition = false; s.limitedEdition = true; }, {32797}, {32808, 32809}},
      {"limited with C/C++", [](prjframe::FrameState& s) { s.limitedEdition = true; }, {32808, 32809}, {}},
      {"no version control", [](prjframe::FrameState& s) { s.vcsConfigNamed = false; }, {32812}, {32813, 32814, 32815, 32816, 32817}},
      {"no project", [](prjframe::FrameState& s) { s.projectOpen = false; }, {32797}, {32807, 32808, 32809}},
  };
  for (const Case& c : cases) {
    prjframe::FrameState s = ready;
    c.change(s);
    for (UINT id : c.on) EXPECT_EQ(prjframe::CommandEnabled(id, s), 1) << c.name << " " << id;
    for (UINT id : c.off) EXPECT_EQ(prjframe::CommandEnabled(id, s), 0) << c.name << " " << id;
  }
  EXPECT_EQ(prjframe::CommandEnabled(226, ready), -1);
}

// ---- The frame look

std::vector<std::string> g_lookCalls;
DWORD WINAPI LtSetMetric(DWORD v, int i, HWND) {
  g_lookCalls.push_back("metric " + std::to_string(i) + "=" + std::to_string(v));
  return 7;
}
DWORD WINAPI LtGetMetric(int i, HWND) { return i == 2 ? 0x80000001u : 40u + i; }
DWORD WINAPI LtSbar(DWORD v, HWND) {
  g_lookCalls.push_back("sbar " + std::to_string(v));
  return 0;
}
BOOL WINAPI LtColor(COLORREF c, HWND) {
  g_lookCalls.push_back("color " + std::to_string(c));
  return 1;
}
BOOL WINAPI LtBrush(HBRUSH b, HWND) {
  g_lookCalls.push_back("brush " + std::to_string(reinterpret_cast<uintptr_t>(b)));
  return 1;
}
BOOL WINAPI LtFont(HFONT f, HWND) {
  g_lookCalls.push_back("font " + std::to_string(reinterpret_cast<uintptr_t>(f)));
  return 1;
}
BOOL WINAPI LtBitmap(HBITMAP b, HWND) {
  g_lookCalls.push_back("bitmap " + std::to_string(reinterpret_cast<uintptr_t>(b)));
  return 1;
}
BOOL WINAPI LtDelete(HGDIOBJ h) {
  g_lookCalls.push_back("delete " + std::to_string(reinterpret_cast<uintptr_t>(h)));
  return 1;
}

LookPainter LtPainter() {
  LookPainter p;
  p.setMetric = LtSetMetric;
  p.getMetric = LtGetMetric;
  p.setSbarStyle = LtSbar;
  p.setColor = LtColor;
  p.setBrush = LtBrush;
  p.setFont = LtFont;
  p.setBitmap = LtBitmap;
  p.deleteObject = LtDelete;
  return p;
}

TEST(FrameLook, KeyComparison) {
  struct {
    LookKey a, b;
    int sign;
  } cases[] = {
      {{1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 0},
      {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, -1},
      {{0x8000, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 1},   // unsigned: 0x8000 is the greatest element
      {{1, 2, 0, 0, 0}, {1, 1, 9, 9, 9}, 1},
      {{1, 1, 3, 0, 0}, {1, 1, 4, 0, 0}, -1},
      {{1, 1, 1, 0, 2}, {1, 1, 1, 0, 1}, 1},        // state before the value
      {{1, 1, 1, 9, 1}, {1, 1, 1, 3, 2}, -1},
      {{1, 1, 1, 5, 1}, {1, 1, 1, 3, 1}, 1},
      {{1, 1, 1, 0x8000, 1}, {1, 1, 1, 3, 1}, 0},   // the value wildcard, either side
      {{1, 1, 1, 3, 1}, {1, 1, 1, 0x8000, 1}, 0},
      {{1, 1, 1, 0x8000, 2}, {1, 1, 1, 3, 1}, 1},   // but not for the other fields
  };
  for (auto& c : cases) {
    int r = CompareLookKeys(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.element << "/" << c.a.value << " vs " << c.b.element << "/" << c.b.value;
  }
}

TEST(FrameLook, MetricsAndApplying) {
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  LookPainter painter = LtPainter();
  g_lookCalls.clear();
  {
    CFrameLook look(nullptr, 0, &painter);
    EXPECT_EQ(look.SetMetric(8, 1), kLookUnset);
    EXPECT_EQ(look.GetMetric(8), kLookUnset);
    // Without a window the previous value is the answer.
    EXPECT_EQ(look.SetMetric(1, 4), kLookUnset);
    EXPECT_EQ(look.SetMetric(1, 5), 4u);
    look.SetOwner(owner);
    EXPECT_EQ(look.SetMetric(3, 12), 7u);
    EXPECT_EQ(look.GetMetric(0), 40u);
    EXPECT_EQ(look.GetMetric(2), kLookUnset);  // an error answer is not kept
    g_lookCalls.clear();
    look.scrollBarStyle = 9;
    look.ApplyMetrics();
    EXPECT_EQ(g_lookCalls, (std::vector<std::string>{"metric 0=40", "metric 1=5", "metric 3=12", "sbar 9"}));
    g_lookCalls.clear();
    look.SetColor(LookKey{0x6, 0, 0, 0, 1}, 0x123);
    look.SetBrush(LookKey{0x2, 0, 0, 0, 1}, reinterpret_cast<HBRUSH>(uintptr_t{500}));
    LookKey k{2, 0, 0, 0, 1};
    look.ApplyElement(owner, &k);
    EXPECT_EQ(g_lookCalls, (std::vector<std::string>{"color 291", "brush 500"}));
    g_lookCalls.clear();
    look.ApplyElement(nullptr, &k);
    LookKey none{0x10, 0, 0, 0, 1};
    look.ApplyElement(owner, &none);
    EXPECT_TRUE(g_lookCalls.empty());
  }
  // The owned brush is deleted with the look.
  EXPECT_EQ(g_lookCalls, (std::vector<std::string>{"delete 500"}));
  DestroyWindow(owner);
}

TEST(FrameLook, OneOwnerPerHandle) {
  LookPainter painter = LtPainter();
  g_lookCalls.clear();
  auto brush = [](uintptr_t v) { return reinterpret_cast<HBRUSH>(v); };
  auto ownerOf = [](const CFrameLook& look, uintptr_t handle) {
    std::string out;
    for (const CFrameLook::Element& e : look.Elements())
      if (reinterpret_cast<uintptr_t>(e.brush) == handle) out += (e.owned & 1) ? "O" : "s";
    return out;
  };
  {
    CFrameLook look(nullptr, 0, &painter);
    // Three elements (bits 1, 2, 4) by two states: six elements share the brush, the first owns it.
    look.SetBrush(LookKey{0x7, 0, 0, 0, 0x3}, brush(100));
    EXPECT_EQ(look.Elements().size(), 6u);
    EXPECT_EQ(ownerOf(look, 100), "Osssss");
    EXPECT_EQ(look.Elements()[0].key.element, 1);
    EXPECT_EQ(look.Elements()[0].key.state, 1);
    // Replacing it in the owner passes the ownership on to another holder.
    look.SetBrush(LookKey{0x1, 0, 0, 0, 0x1}, brush(200));
    EXPECT_EQ(ownerOf(look, 200), "O");
    EXPECT_EQ(ownerOf(look, 100), "Ossss");
    EXPECT_TRUE(g_lookCalls.empty());
    // Replacing it everywhere deletes it once the last holder lets go.
    look.SetBrush(LookKey{0x7, 0, 0, 0, 0x3}, brush(300));
    EXPECT_EQ(g_lookCalls, (std::vector<std::string>{"delete 200", "delete 100"}));
    EXPECT_EQ(ownerOf(look, 300), "Osssss");
    // Setting the same handle again neither deletes it nor gives it two owners.
    g_lookCalls.clear();
    look.SetBrush(LookKey{0x7, 0, 0, 0, 0x3}, brush(300));
    EXPECT_TRUE(g_lookCalls.empty());
    EXPECT_EQ(ownerOf(look, 300), "Osssss");
    // Colours are never owned.
    look.SetColor(LookKey{0, 0, 0, 0, 0}, 5);
    EXPECT_EQ(look.Find(LookKey{0, 0, 0, 0, 0})->owned, 0);
    EXPECT_EQ(look.Find(LookKey{0, 0, 0, 0x8000, 0})->color, 5u);
  }
  EXPECT_EQ(g_lookCalls, (std::vector<std::string>{"delete 300"}));
}

TEST(Frame, ServicesDirectoryAndTargetMenu) {
  // The services' library stays loaded once the project model used it: with it loaded by an
  // earlier case, the case runs where it is not.
  if (GetModuleHandleA("concierge") && pftest::RanInAFreshProcess()) return;
  char dir[260] = "x";
  EXPECT_EQ(GetServicesDllDirectory(dir), 0);
  EXPECT_STREQ(dir, ".\\");
  HMODULE services = LoadLibraryA("concierge");
  if (services) {
    EXPECT_EQ(GetServicesDllDirectory(dir), 1);
    std::size_t n = std::strlen(dir);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(dir[n - 1], '\\');
    char full[MAX_PATH];
    GetModuleFileNameA(services, full, sizeof full);
    EXPECT_EQ(std::string(full).substr(0, n), dir);
    FreeLibrary(services);
  }
  // The target command of the main window's menu.
  HWND main = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 7425, "&Target");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Project");
  SetMenu(main, bar);
  roster::SetMainWindow(main);
  EXPECT_EQ(EnableTargetMenuCommand(0), static_cast<int>(MF_ENABLED));
  EXPECT_EQ(GetMenuState(popup, 7425, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(EnableTargetMenuCommand(1), static_cast<int>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(popup, 7425, MF_BYCOMMAND) & MF_GRAYED, 0u);
  roster::SetMainWindow(nullptr);
  DestroyWindow(main);
}


// ---- The Parsed state

// A notification holder of either kind that keeps its sinks with a reference each.
struct PsHolder : iDocAdviseHolder, iAppAdviseHolder {
  int32_t QueryInterface(uint16_t, void**) override { return kQuillNotAvailable; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t Advise(iDocNotifySink* s) override {
    s->AddRef();
    docSinks.push_back(s);
    return 0;
  }
  int32_t Unadvise(iDocNotifySink* s) override {
    auto it = std::find(docSinks.begin(), docSinks.end(), s);
    if (it == docSinks.end()) return kQuillFailed;
    docSinks.erase(it);
    s->Release();
    return 0;
  }
  int32_t Advise(iNotifySink* s) override {
    s->AddRef();
    appSinks.push_back(s);
    return 0;
  }
  int32_t Unadvise(iNotifySink* s) override {
    auto it = std::find(appSinks.begin(), appSinks.end(), s);
    if (it == appSinks.end()) return kQuillFailed;
    appSinks.erase(it);
    s->Release();
    return 0;
  }
  int32_t BroadcastFirst(intptr_t a, intptr_t b) override {
    for (iDocNotifySink* s : docSinks) s->OnFirst(a, b);
    return 0;
  }
  int32_t BroadcastSecond(intptr_t, intptr_t) override { return 0; }
  int32_t BroadcastThird(intptr_t) override { return 0; }
  int32_t BroadcastFourth() override {
    for (iDocNotifySink* s : docSinks)
      if (s->GetVersion() >= 2) s->OnFourth();
    return 0;
  }
  int32_t BroadcastEvent(intptr_t, intptr_t, intptr_t) override { return 0; }
  int32_t Query() override { return 0; }
  int32_t BroadcastChange(uint32_t) override { return 0; }
  int32_t Collect(intptr_t, intptr_t, iNotifySet**) override { return 0; }
  std::vector<iDocNotifySink*> docSinks;
  std::vector<iNotifySink*> appSinks;
};

class ParsedState : public Modules {
 protected:
  void SetUp() override {
    Modules::SetUp();
    roster::SetParserLink(&parser);
    doc->observers.push_back([this](const char* what) { refreshes += std::string(what) == "update"; });
    ASSERT_TRUE(parsestate::RegisterParserSinks(&holder, &holder));
  }
  void TearDown() override {
    parsestate::UnregisterParserSinks(&holder, &holder);
    roster::SetParserLink(nullptr);
    Modules::TearDown();
  }
  parserlink_recorder::RecordingParser parser;
  PsHolder holder;
  int refreshes = 0;
};

TEST_F(ParsedState, EventsAreRefreshedOnceAtIdle) {
  ASSERT_EQ(holder.docSinks.size(), 1u);
  ASSERT_EQ(holder.appSinks.size(), 1u);
  EXPECT_FALSE(parsestate::RegisterParserSinks(&holder, &holder));
  // An idle call without an event, and events of other codes, refresh nothing.
  holder.BroadcastFourth();
  holder.BroadcastFirst(0, 2);
  holder.BroadcastFourth();
  EXPECT_EQ(refreshes, 0);
  parser.fileState = 0;
  for (int i = 0; i < 10; ++i) holder.BroadcastFirst(0, 1);
  holder.BroadcastFourth();
  holder.BroadcastFourth();
  EXPECT_EQ(refreshes, 1);
  CPrjFileItem* a = doc->FindFileItem("A.CPP");
  EXPECT_EQ(filecols::ColumnText(*a, filecols::kParsed), "Yes");
  EXPECT_EQ(parser.references, 0);  // the parser object is given back after each refresh
  parser.fileState = 2;
  parsestate::MarkParserStatePending();
  holder.BroadcastFourth();
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(filecols::ColumnText(*a, filecols::kParsed), "No");
  // Without a parser object nothing changes.
  parser.handsOutProject = false;
  parser.fileState = 0;
  holder.BroadcastFirst(0, 1);
  holder.BroadcastFourth();
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(filecols::ColumnText(*a, filecols::kParsed), "No");
}

TEST_F(ParsedState, SinksAnswerTheirIdsAndCountReferences) {
  iDocNotifySink* ps = holder.docSinks[0];
  iNotifySink* as = holder.appSinks[0];
  struct {
    iUnknown* sink;
    uint16_t id;
    bool answers;
  } cases[] = {{ps, 41, true}, {ps, 1, true}, {ps, 39, false}, {ps, 42, false},
               {as, 39, true}, {as, 1, true}, {as, 41, false}, {as, 28, false}};
  for (auto& c : cases) {
    void* out = reinterpret_cast<void*>(uintptr_t{0x1234});
    int32_t r = c.sink->QueryInterface(c.id, &out);
    if (c.answers) {
      EXPECT_EQ(r, 0) << c.id;
      EXPECT_EQ(out, c.sink) << c.id;
      EXPECT_EQ(c.sink->Release(), 2u) << c.id;  // the holder's and ours
    } else {
      EXPECT_EQ(r, static_cast<int32_t>(0x80000001u)) << c.id;
      EXPECT_EQ(out, reinterpret_cast<void*>(uintptr_t{0x1234})) << c.id;
    }
  }
  // Unregistering leaves the holders empty; the sinks' own references go with them.
  parsestate::UnregisterParserSinks(&holder, &holder);
  EXPECT_TRUE(holder.docSinks.empty());
  EXPECT_TRUE(holder.appSinks.empty());
  EXPECT_EQ(parsestate::CurrentParserSink(), nullptr);
  parsestate::MarkParserStatePending();  // harmless without a sink
}


// ---- The project tree

// Root > P (A, B > (B1, B2 > B21), C), with files among them.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    root = new CPrjNamedItem("Root");
    p = Group(root, "C:\\w\\P.PRJ");
    (new CPrjFileItem("C:\\w\\x.c"))->AttachToParent(p, false);
    a = Group(p, "C:\\w\\A.PRJ");
    b = Group(p, "C:\\w\\B.PRJ");
    (new CPrjFileItem("C:\\w\\y.c"))->AttachToParent(p, false);
    Group(b, "C:\\w\\B1.PRJ");
    b2 = Group(b, "C:\\w\\B2.PRJ");
    Group(b2, "C:\\w\\B21.PRJ");
    c = Group(p, "C:\\w\\C.PRJ");
    rows.FillFromRoot(root);
  }
  void TearDown() override { delete root; }
  CPrjNamedItem* Group(CPrjNamedItem* parent, const char* name) {
    auto* g = new CPrjNamedItem(name);
    g->AttachToParent(parent, false);
    return g;
  }
  std::string Shown() {
    std::string out;
    for (std::size_t i = 0; i < rows.Size(); ++i) {
      std::string n = rows.At(i)->GetName();
      treerows::Sign sign = treerows::BoxSign(rows.At(i));
      out += n.substr(n.rfind('\\') + 1) + (sign == treerows::Sign::kPlus ? "+ " : sign == treerows::Sign::kMinus ? "- " : " ");
    }
    return out;
  }
  CPrjNamedItem *root = nullptr, *p = nullptr, *a = nullptr, *b = nullptr, *b2 = nullptr, *c = nullptr;
  treerows::TreeRows rows;
};

TEST_F(Tree, DoubleClickCollapsesAndExpands) {
  EXPECT_EQ(Shown(), "P.PRJ+ ");
  rows.Toggle(0);
  EXPECT_EQ(Shown(), "P.PRJ- A.PRJ B.PRJ+ C.PRJ ");
  rows.Toggle(2);
  rows.Toggle(4);
  EXPECT_EQ(Shown(), "P.PRJ- A.PRJ B.PRJ- B1.PRJ B2.PRJ- B21.PRJ C.PRJ ");
  // Collapsing the top removes every row below it; expanding again shows direct sub-groups only.
  rows.Toggle(0);
  EXPECT_EQ(Shown(), "P.PRJ+ ");
  EXPECT_FALSE(b->expanded);
  EXPECT_FALSE(b2->expanded);
  rows.Toggle(0);
  EXPECT_EQ(Shown(), "P.PRJ- A.PRJ B.PRJ+ C.PRJ ");
  // A row past the end does nothing.
  rows.Toggle(9);
  // A new sub-group below an expanded parent appears just below it; a removed one goes.
  auto* d = new CPrjNamedItem("C:\\w\\D.PRJ");
  rows.InsertItem(d, p, root);
  EXPECT_EQ(Shown(), "P.PRJ- D.PRJ A.PRJ B.PRJ+ C.PRJ ");
  rows.RemoveItem(d);
  delete d;
  EXPECT_EQ(Shown(), "P.PRJ- A.PRJ B.PRJ+ C.PRJ ");
  auto* e = new CPrjNamedItem("C:\\w\\E.PRJ");
  rows.InsertItem(e, b, root);  // below a collapsed group: no row
  EXPECT_EQ(Shown(), "P.PRJ- A.PRJ B.PRJ+ C.PRJ ");
  rows.RemoveItem(p);
  EXPECT_EQ(Shown(), "");
}

// A group without sub-groups has nothing to expand: no box. Filling the rows again (as a change
// of the tree does) keeps the expanded groups open instead of collapsing the tree.
TEST_F(Tree, NoBoxWithoutSubGroupsAndARefillKeepsTheTreeOpen) {
  EXPECT_EQ(treerows::BoxSign(a), treerows::Sign::kNone);
  EXPECT_EQ(treerows::BoxSign(c), treerows::Sign::kNone);
  EXPECT_EQ(treerows::BoxSign(p), treerows::Sign::kPlus);
  rows.Toggle(0);
  rows.Toggle(2);
  EXPECT_EQ(treerows::BoxSign(p), treerows::Sign::kMinus);
  const std::string open = Shown();
  EXPECT_EQ(open, "P.PRJ- A.PRJ B.PRJ- B1.PRJ B2.PRJ+ C.PRJ ");
  rows.Clear();
  rows.FillFromRoot(root);
  EXPECT_EQ(Shown(), open);
}

TEST_F(Tree, ConnectorLines) {
  rows.Toggle(0);
  rows.Toggle(2);
  rows.Toggle(4);
  struct {
    CPrjItem* entry;
    bool down, upper, lower;
    std::vector<int> levels;
  } cases[] = {
      {p, true, false, false, {}},
      {a, false, true, true, {}},                                          // A: B and C follow
      {b, true, true, true, {}},                                           // B: C follows
      {c, false, true, false, {}},                                         // C: the last
      {b->firstChild, false, true, true, {2}},                             // B1: B2 follows; B's line passes
      {b2, true, true, false, {2}},                                        // B2
      {b2->firstChild, false, true, false, {2}},                           // B21: B's line passes
  };
  for (auto& k : cases) {
    treerows::Lines l = treerows::RowLines(k.entry);
    EXPECT_EQ(l.down, k.down) << k.entry->GetName();
    EXPECT_EQ(l.upper, k.upper) << k.entry->GetName();
    EXPECT_EQ(l.lower, k.lower) << k.entry->GetName();
    EXPECT_EQ(l.levels, k.levels) << k.entry->GetName();
  }
}


// ---- File commands without a window

std::vector<std::string> g_boxes;
int FcBox(const char* text, const char* caption, UINT type) {
  g_boxes.push_back(std::string(text) + "|" + (caption ? caption : "") + "|" + std::to_string(type));
  return IDOK;
}

TEST(FileCommands, SubProjectNames) {
  roster::SetBoxHook(FcBox);
  g_boxes.clear();
  struct {
    const char* typed;
    bool refused;
    const char* chosen;
  } cases[] = {{"sub", false, "sub.prj"},      {"SUB.PRJ", false, "SUB.PRJ"}, {"c:\\w.x\\sub", false, "c:\\w.x\\sub.prj"},
               {"sub.mak", true, "sub.mak"},   {"sub.prj.bak", true, "sub.prj.bak"}};
  for (auto& c : cases) {
    std::string chosen;
    EXPECT_EQ(filecmds::SubProjectNameRefused(c.typed, chosen), c.refused) << c.typed;
    EXPECT_EQ(chosen, c.chosen) << c.typed;
  }
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], std::string("Project names must have .PRJ extension|") + roster::ProductCaption() + "|" +
                            std::to_string(MB_OK | MB_ICONINFORMATION));
  roster::SetBoxHook(nullptr);
}

TEST(FileCommands, ReadOnlyAndReadWrite) {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  const std::string ro = std::string(dir) + "\\RO.C", rw = std::string(dir) + "\\RW.C", missing = std::string(dir) + "\\NONE.C";
  for (const std::string& f : {ro, rw}) {
    SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE h = CreateFileA(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  std::vector<std::string> told;
  auto notify = [&](const std::string& f) { told.push_back(f); };
  EXPECT_EQ(filecmds::SetReadOnly({ro, missing}, true, notify), 1);
  EXPECT_EQ(told, std::vector<std::string>{ro});
  EXPECT_TRUE(GetFileAttributesA(ro.c_str()) & FILE_ATTRIBUTE_READONLY);
  struct {
    std::vector<std::string> files;
    bool roChecked, roEnabled, rwChecked, rwEnabled;
  } cases[] = {
      {{ro}, true, false, false, true},
      {{rw}, false, true, true, false},
      {{ro, rw}, true, false, true, false},  // mixed: both checked, both disabled
      {{missing}, false, true, false, true},
      {{}, false, true, false, true},
  };
  for (auto& c : cases) {
    filecmds::AttributeStates s = filecmds::AttributeMenuStates(c.files);
    EXPECT_EQ(s.readOnlyChecked, c.roChecked) << c.files.size();
    EXPECT_EQ(s.readOnlyEnabled, c.roEnabled) << c.files.size();
    EXPECT_EQ(s.readWriteChecked, c.rwChecked) << c.files.size();
    EXPECT_EQ(s.readWriteEnabled, c.rwEnabled) << c.files.size();
  }
  told.clear();
  EXPECT_EQ(filecmds::SetReadOnly({ro, rw}, false, notify), 2);
  EXPECT_EQ(told, (std::vector<std::string>{ro, rw}));
  EXPECT_FALSE(GetFileAttributesA(ro.c_str()) & FILE_ATTRIBUTE_READONLY);
  DeleteFileA(ro.c_str());
  DeleteFileA(rw.c_str());
}

// The picture of each kind of row: files, dependencies, modules with and without a debug
// session, the host's status and its module mark.
TEST(RowPictures, ImageOfEachRow) {
  struct Case {
    uint32_t flags;
    int32_t moduleState;
    bool debugging, statusBlank, marked, mainClass;
    int image;
  };
  const Case cases[] = {
      {0, 0, false, true, false, false, 0},
      {kNodeParserDep, 0, false, true, false, false, 1},
      {kNodeCompilerDep, 0, true, false, true, false, 1},
      {0, 0, false, true, false, true, 10},
      {kNodeParserDep, 0, false, true, false, true, 1},
      {0, 1, false, true, false, false, 2},
      {0, 2, false, false, false, false, 2},  // no session: the status is not asked
      {0, 1, true, true, false, false, 2},
      {0, 1, true, false, false, false, 4},
      {0, 1, false, true, true, false, 3},
      {0, 2, true, false, true, false, 5},
      {kNodeParserDep, 1, true, false, false, false, 4},
  };
  for (const Case& c : cases) {
    CPrjFileItem item("C:\\W\\A.CPP");
    item.node.flags = c.flags;
    item.node.moduleState = c.moduleState;
    item.node.moduleId = c.moduleState ? 1 : 0;
    filecols::RowImageFacts facts;
    facts.debugging = c.debugging;
    facts.statusBlank = c.statusBlank;
    facts.moduleMarked = c.marked;
    facts.mainClass = c.mainClass;
    EXPECT_EQ(filecols::RowImage(item, facts), c.image) << c.flags << " " << c.moduleState << " " << c.debugging << c.statusBlank << c.marked;
  }
}

// A masked strip: cells numbered row by row, the top-left pixel's colour transparent: drawn on
// a background the transparent pixels take the background colour, drawn masked they keep what
// was there, and the other pixels are the picture's.
TEST(RowPictures, MaskedStripCells) {
  const COLORREF clear = RGB(255, 0, 255), ink = RGB(0, 0, 128), paper = RGB(255, 255, 255);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // 4 by 4 cells of 3 by 2 pixels: cell i has one ink pixel at (1, 0) and, for cell 5 only, a
  // paper pixel at (2, 1); everything else is clear.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 12, 8);
  HGDIOBJ old = SelectObject(mem, bitmap);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) SetPixel(mem, x, y, clear);
  for (int cell = 0; cell < 16; ++cell) SetPixel(mem, (cell % 4) * 3 + 1, (cell / 4) * 2, ink);
  SetPixel(mem, 1 * 3 + 2, 1 * 2 + 1, paper);
  SelectObject(mem, old);
  MaskedImageStrip strip;
  strip.SetBitmap(bitmap);
  strip.SetGrid(4, 4);
  ASSERT_TRUE(strip.PrepareCells());
  EXPECT_EQ(strip.CellWidth(), 3);
  EXPECT_EQ(strip.CellHeight(), 2);
  POINT at{};
  ASSERT_TRUE(strip.CellOrigin(5, at));
  EXPECT_EQ(at.x, 3);
  EXPECT_EQ(at.y, 2);
  EXPECT_FALSE(strip.CellOrigin(16, at));

  const COLORREF back = RGB(10, 200, 30), under = RGB(90, 90, 90);
  HBITMAP target = CreateCompatibleBitmap(screen, 8, 4);
  old = SelectObject(mem, target);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(mem, x, y, under);
  SetBkColor(mem, back);
  SetTextColor(mem, RGB(1, 2, 3));
  strip.DrawOnBackground(mem, 5, 0, 0);
  strip.DrawMasked(mem, 5, 4, 0);
  EXPECT_EQ(GetTextColor(mem), RGB(1, 2, 3));  // restored
  struct Pixel {
    int x, y;
    COLORREF want;
  };
  const Pixel pixels[] = {
      {0, 0, back}, {1, 0, ink}, {2, 0, back}, {0, 1, back}, {2, 1, paper},  // on the background
      {4, 0, under}, {5, 0, ink}, {6, 0, under}, {4, 1, under}, {6, 1, paper},  // masked
      {3, 0, under}, {7, 1, under}, {0, 2, under},  // outside the cells drawn
  };
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(mem, p.x, p.y), p.want) << p.x << "," << p.y;
  SelectObject(mem, old);
  DeleteObject(target);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// The lists' pictures in the project manager's resources: the file list's 16 in a 4 by 4 grid
// and the project list's 6 in 2 by 3, each grid of whole cells of the size the lists' columns
// and indents were laid out for.
TEST(RowPictures, ResourcesOfTheLists) {
  HMODULE self = GetModuleHandleA("roster");
  ASSERT_NE(self, nullptr);
  struct Want {
    WORD id;
    int columns, rows, cellWidth, cellHeight;
  };
  for (const Want& w : {Want{103, 4, 4, 18, 16}, Want{102, 2, 3, 16, 13}}) {
    HBITMAP b = LoadBitmapA(self, MAKEINTRESOURCEA(w.id));
    ASSERT_NE(b, nullptr) << w.id;
    BITMAP bm{};
    GetObjectA(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, w.columns * w.cellWidth) << w.id;
    EXPECT_EQ(bm.bmHeight, w.rows * w.cellHeight) << w.id;
    DeleteObject(b);
  }
}

}  // namespace prjwin_test
