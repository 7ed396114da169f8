// The member list's row pictures: which picture each kind of row shows under each grouping, and
// that a picture painted over any background leaves that background where the picture is the
// transparent grey.
#include <gtest/gtest.h>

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
