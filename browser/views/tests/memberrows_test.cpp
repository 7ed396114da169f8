// The member list's row pictures: which picture each kind of row shows under each grouping, and
// that a picture painted over any background leaves that background where the picture is the
// transparent grey.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "bmpbox.h"
#include "classpv.h"
#include "pf/module.h"

namespace memberrowstest {

TEST(MemberRows, EachRowShowsThePictureOfItsGroupOrAccess) {
  const struct {
    bool member;
    int order;
    bool global;
    int access;
    int picture;
  } cases[] = {
      // group rows: the access groups their own open pictures, the others open folders
      {false, 0, false, 1, kPicturePublicOpen},
      {false, 0, false, 2, kPictureProtectedOpen},
      {false, 0, false, 3, kPicturePrivateOpen},
      {false, 0, false, 4, kPictureFolderOpen},
      {false, 0, false, 5, kPictureFolderOpen},
      {false, 1, false, 4, kPictureFolderOpen},
      // member rows under access groups, or of the global scope, show no access picture
      {true, 0, false, 1, -1},
      {true, 0, false, 3, -1},
      {true, 1, true, 1, -1},
      // grouped by kind, a member shows its access; the other access codes have no picture
      {true, 1, false, 1, kPicturePublic},
      {true, 1, false, 2, kPictureProtected},
      {true, 1, false, 3, kPicturePrivate},
      {true, 1, false, 0x12, kPictureProtected},
      {true, 1, false, 0, -1},
      {true, 1, false, 4, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MemberRowPicture(c.member, c.order, c.global, c.access), c.picture)
        << c.member << " order " << c.order << " global " << c.global << " access " << c.access;
  // A closed group shows its closed picture; a member row is the same in any group.
  const struct {
    bool member;
    int order;
    int access;
    int picture;
  } closed[] = {
      {false, 0, 1, kPicturePublicClosed},
      {false, 0, 2, kPictureProtectedClosed},
      {false, 0, 3, kPicturePrivateClosed},
      {false, 0, 4, kPictureFolder},
      {false, 1, 4, kPictureFolder},
      {true, 1, 2, kPictureProtected},
  };
  for (const auto& c : closed)
    EXPECT_EQ(MemberRowPicture(c.member, c.order, false, c.access, false), c.picture)
        << c.member << " order " << c.order << " access " << c.access;
}

TEST(MemberRows, APictureLeavesTheBackgroundWhereItIsGrey) {
  for (int p = 0; p < kMemberPictureCount; ++p) {
    cMaskedBitmapBox box;
    ASSERT_TRUE(box.Load(pf::ThisModule(), kMemberPictureResources[p], RGB(192, 192, 192))) << kMemberPictureResources[p];
    EXPECT_EQ(box.Width(), 16);
    EXPECT_EQ(box.Height(), 16);
  }
  // The public member picture: a green diamond with a black edge on grey.
  cMaskedBitmapBox box;
  ASSERT_TRUE(box.Load(pf::ThisModule(), kMemberPictureResources[kPicturePublic], RGB(192, 192, 192)));
  for (COLORREF background : {RGB(255, 255, 255), RGB(0, 0, 128), RGB(10, 200, 30)}) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 24, 24);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, 24, 24};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    box.Paint(dc, 4, 4);
    EXPECT_EQ(GetPixel(dc, 4, 4), background);      // the picture's grey corner
    EXPECT_EQ(GetPixel(dc, 2, 2), background);      // outside the picture
    EXPECT_EQ(GetPixel(dc, 4 + 7, 4 + 7), RGB(0, 160, 0));  // the diamond
    EXPECT_EQ(GetPixel(dc, 4 + 7, 4 + 1), RGB(0, 0, 0));    // its edge
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
  }
}

TEST(MemberRows, AMissingResourceLeavesAnEmptyBoxThatPaintsNothing) {
  cMaskedBitmapBox box;
  EXPECT_FALSE(box.Load(pf::ThisModule(), 32100, RGB(192, 192, 192)));
  EXPECT_FALSE(box.Loaded());
  HDC dc = CreateCompatibleDC(nullptr);
  box.Paint(dc, 0, 0);
  DeleteDC(dc);
}

}  // namespace memberrowstest

namespace memberrowstest {

// The outline of a class's members under each choice of the member options: access, file and
// kind groups nest in that order, each only when asked, empty groups are left out, the members
// stand in the order defined or alphabetically, and the global scope is never grouped by access.
TEST(MemberRows, TheOutlineNestsAccessFileAndKindGroupsAsTheOptionsSay) {
  // A class declared in pet.h whose functions are defined in pet.cpp.
  const std::vector<std::string> files = {"pet.h", "pet.cpp"};
  const std::vector<sMemberOutlineItem> items = {
      {1, 4, "Walk", {0, 1}},   // public function
      {3, 2, "age", {0}},       // private data
      {1, 2, "Name", {0}},      // public data
      {2, 5, "feed", {0, 1}},   // protected function (virtual)
      {1, 3, "tKind", {0}},     // public typedef
  };
  auto opts = [](int access, int file, int kind, int sort) {
    sMemberViewOptions o;
    o.groupByAccess = access;
    o.groupByFile = file;
    o.groupByKind = kind;
    o.sortOrder = sort;
    return o;
  };
  struct Case {
    const char* what;
    sMemberViewOptions options;
    bool global, java;
    // each row: group label (depth as leading spaces) or the member's name
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"no grouping, order defined", opts(0, 0, 0, 0), false, false, {"Walk", "age", "Name", "feed", "tKind"}},
      {"no grouping, alphabetical", opts(0, 0, 0, 1), false, false, {"age", "feed", "Name", "tKind", "Walk"}},
      {"by kind (the default)", sMemberViewOptions{}, false, false,
       {"Functions:", " feed", " Walk", "Data:", " age", " Name", "Typedefs:", " tKind"}},
      {"by access", opts(1, 0, 0, 0), false, false,
       {"Public:", " Walk", " Name", " tKind", "Protected:", " feed", "Private:", " age"}},
      {"by access then kind", opts(1, 0, 1, 0), false, false,
       {"Public:", " Functions:", "  Walk", " Data:", "  Name", " Typedefs:", "  tKind", "Protected:", " Functions:",
        "  feed", "Private:", " Data:", "  age"}},
      {"by file", opts(0, 1, 0, 0), false, false,
       {"pet.h", " Walk", " age", " Name", " feed", " tKind", "pet.cpp", " Walk", " feed"}},
      {"by file then kind", opts(0, 1, 1, 1), false, false,
       {"pet.h", " Functions:", "  feed", "  Walk", " Data:", "  age", "  Name", " Typedefs:", "  tKind", "pet.cpp",
        " Functions:", "  feed", "  Walk"}},
      {"by access, file and kind", opts(1, 1, 1, 0), false, false,
       {"Public:", " pet.h", "  Functions:", "   Walk", "  Data:", "   Name", "  Typedefs:", "   tKind", " pet.cpp",
        "  Functions:", "   Walk", "Protected:", " pet.h", "  Functions:", "   feed", " pet.cpp", "  Functions:",
        "   feed", "Private:", " pet.h", "  Data:", "   age"}},
      {"by access and file", opts(1, 1, 0, 0), false, false,
       {"Public:", " pet.h", "  Walk", "  Name", "  tKind", " pet.cpp", "  Walk", "Protected:", " pet.h", "  feed",
        " pet.cpp", "  feed", "Private:", " pet.h", "  age"}},
      {"the global scope is not grouped by access", opts(1, 0, 0, 0), true, false,
       {"Walk", "age", "Name", "feed", "tKind"}},
      {"the global scope still groups by kind", opts(1, 0, 1, 0), true, false,
       {"Functions:", " Walk", " feed", "Data:", " age", " Name", "Typedefs:", " tKind"}},
      // A Java class has methods and data; a member of no group follows the groups.
      {"java by kind", opts(0, 0, 1, 0), false, true, {"Methods:", " Walk", " feed", "Data:", " age", " Name", "tKind"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> rows;
    std::set<std::string> keys;
    for (const sMemberOutlineRow& r : MemberOutline(items, files, c.options, c.global, c.java)) {
      const std::string text = r.item >= 0 ? items[static_cast<size_t>(r.item)].name : r.label;
      rows.push_back(std::string(static_cast<size_t>(r.depth), ' ') + text);
      // Every group has a key of its own, so closing one closes no other of the same label.
      if (r.item < 0) EXPECT_TRUE(keys.insert(r.key).second) << r.key;
    }
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace memberrowstest
