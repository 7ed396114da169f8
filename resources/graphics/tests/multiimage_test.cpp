// Icons and cursors: new resources, the directory checks, writing and reading back, undo over
// several images, and icotool as the oracle of our files.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "easel/multiimage.h"
#include "easel/tools.h"
#include "easel_testutil.h"
#include "pfi/gdi_internal.h"
#include "pftest.h"

namespace {

using easel_test::Le;

using easel_test::MaskPixel;
using easel_test::Pixel;

using Site = easel_test::RecordingSite;


// Draws one pixel: a press and a release with no move between them. The options go on the tool
// before the stroke is built, and nothing here records an undo step, so a test that wants to undo
// the pixel calls RecordPixelChange first.
void Pencil(GE_CImage& im, POINT p, COLORREF c) {
  CDrawingTool* pen = GE_GetTool(38010);
  LOGPEN lp{PS_SOLID, {1, 1}, c};
  LOGBRUSH lb{BS_SOLID, RGB(255, 255, 255), 0};
  pen->SetDrawingOptions(lp, lb, c, RGB(255, 255, 255));
  GE_CStroke s(*pen, im);
  s.Press(p, false);
  s.Release();
}

// The byte counts follow from the file layout for one 32 x 32 image: 6 (directory) + 16 (entry) +
// 40 (header) + colour table + colour rows + 128 (mask). The cursor has 2 table entries and 128
// bytes of rows, 326 in all; the icon has 16 entries and 512 bytes, 766 in all.
TEST(EaselIcons, NewResources) {
  struct Case {
    GE_IconKind kind;
    size_t bytes;
    int depth;
  } cases[] = {{GE_IconKind::kCursor, 326, 1}, {GE_IconKind::kIcon, 766, 4}};
  for (const Case& c : cases) {
    Site site;
    GE_CMultiImageDoc doc(c.kind, site);
    EXPECT_EQ(doc.InitNewResource(), 1);
    GE_CImage* im = doc.GetCurrentImage();
    ASSERT_TRUE(im);
    EXPECT_EQ(im->GetBitDepth(), c.depth);
    // Black under a white mask is what transparent means: ANDing with white keeps the screen and
    // XORing with black changes nothing.
    EXPECT_EQ(Pixel(*im, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(MaskPixel(*im, 5, 5), RGB(255, 255, 255));  // fully transparent
    std::vector<uint8_t> out;
    ASSERT_EQ(doc.SaveResourceData(out), 0);
    EXPECT_EQ(out.size(), c.bytes);
    // The word at 2 is the file's type, 1 for icons and 2 for cursors; everything else in the
    // directory header is alike for both.
    EXPECT_EQ(Le(out, 2, 2), c.kind == GE_IconKind::kIcon ? 1u : 2u);
    // The entry starts at 6 and its data offset lies 12 bytes into it, so with a single entry the
    // image must begin at 22.
    EXPECT_EQ(Le(out, 18, 4), 6u + 16);
    // The header's height counts the colour rows and the mask rows together: 32 + 32.
    EXPECT_EQ(Le(out, 6 + 16 + 8, 4), 64u) << "height twice the image's";
    EXPECT_TRUE(site.boxes.empty());
  }
}

// A saved icon of two images reads back to the same bytes; offsets follow each other.
TEST(EaselIcons, TwoImagesRoundTrip) {
  Site site;
  GE_CMultiImageDoc doc(GE_IconKind::kIcon, site);
  doc.InitNewResource();
  Pencil(*doc.GetCurrentImage(), {3, 4}, RGB(255, 0, 0));
  // Depth 3 is not a depth that bitmaps store, so this image tests that the editor's eight-colour
  // form survives a save and a load.
  GE_CImage* eight = doc.NewImage(16, 16, 3);
  ASSERT_TRUE(eight);
  Pencil(*eight, {1, 2}, RGB(0, 0, 128));
  std::vector<uint8_t> out;
  ASSERT_EQ(doc.SaveResourceData(out), 0);
  const size_t first = GE_CMultiImageDoc::ImageResourceSize(*doc.GetImage(0));
  // With two entries the first image starts at 6 + 2 * 16 = 38, and the second directly after the
  // first, with no gap.
  EXPECT_EQ(Le(out, 6 + 12, 4), 38u);
  // The second entry starts at 6 + 16 = 22; adding 12 reaches its data offset.
  EXPECT_EQ(Le(out, 22 + 12, 4), 38u + first);
  EXPECT_EQ(out[22 + 2], 8);   // eight colours
  EXPECT_EQ(Le(out, 22 + 6, 2), 3u);  // bit count 3
  GE_CMultiImageDoc back(GE_IconKind::kIcon, site);
  ASSERT_EQ(back.LoadResourceData(out.data(), out.size()), 0);
  ASSERT_EQ(back.GetImageCount(), 2u);
  // The depth must come back as 3, not rounded up to the 4 of a 16-colour image.
  EXPECT_EQ(back.GetImage(1)->GetBitDepth(), 3);
  EXPECT_EQ(Pixel(*back.GetImage(0), 3, 4), RGB(255, 0, 0));
  // Drawing a pixel also clears its mask bit: the new icon was transparent all over, and the drawn
  // pixel is now opaque.
  EXPECT_EQ(MaskPixel(*back.GetImage(0), 3, 4), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(*back.GetImage(1), 1, 2), RGB(0, 0, 128));
  // Saving the reloaded document covers whatever the pixel checks above don't look at, such as the
  // tables and the padding.
  std::vector<uint8_t> again;
  ASSERT_EQ(back.SaveResourceData(again), 0);
  EXPECT_EQ(again, out);
  EXPECT_TRUE(site.boxes.empty());
}

// The directory checks in their order, for both kinds.
TEST(EaselIcons, DirectoryChecks) {
  // Two good files are made first, and each row of the table spoils one field of a copy. A row
  // expects either a clean load of one image or the failing HRESULT together with exactly one
  // message box, so the box number shows which check fired first.
  Site site;
  GE_CMultiImageDoc maker(GE_IconKind::kIcon, site);
  maker.InitNewResource();
  std::vector<uint8_t> icon;
  maker.SaveResourceData(icon);
  GE_CMultiImageDoc cursorMaker(GE_IconKind::kCursor, site);
  cursorMaker.InitNewResource();
  std::vector<uint8_t> cursor;
  cursorMaker.SaveResourceData(cursor);
  struct Case {
    const char* name;
    GE_IconKind kind;
    // Offset of the first byte to overwrite: 0 to 5 is the directory header, 6 to 21 the only
    // entry, and from 22 on the image's bitmap header, where +4 is the width and +14 the bit
    // count.
    size_t at;
    int bytes;
    // Written little-endian over the given number of bytes; the bytes around them keep their good
    // values, so one row tests one field.
    uint32_t value;
    std::string box;  // empty: read
    size_t kept = 0;  // images read before the error stay
  } cases[] = {
      {"icon reserved", GE_IconKind::kIcon, 0, 2, 1, "1606: Invalid icon directory data"},
      {"cursor read as icon", GE_IconKind::kIcon, 2, 2, 2, "1606: Invalid icon directory data"},
      {"17 images", GE_IconKind::kIcon, 4, 2, 17, "1606: Invalid icon directory data"},
      {"entry missing", GE_IconKind::kIcon, 4, 2, 2, "1606: Invalid icon directory data", 1},
      {"width 65", GE_IconKind::kIcon, 6, 1, 65, "1607: Invalid icon size is found in the icon header"},
      {"colour count 6", GE_IconKind::kIcon, 8, 1, 6, "1608: Invalid color count specified in the icon resource header"},
      {"colour count 32", GE_IconKind::kIcon, 8, 1, 32, "1608: Invalid color count specified in the icon resource header"},
      {"colour count 0", GE_IconKind::kIcon, 8, 1, 0, ""},
      {"count equal to bit count", GE_IconKind::kIcon, 8, 1, 4, ""},  // with the bit count word set to 4 below
      {"header width 48", GE_IconKind::kIcon, 22 + 4, 4, 48,
       "1511: The icon contains an image with invalid bitmap header information:\nWidth: 48; Height 64; Color count: 16"},
      {"header depth 2 bits", GE_IconKind::kIcon, 22 + 14, 2, 2,
       "1511: The icon contains an image with invalid bitmap header information:\nWidth: 32; Height 64; Color count: 4"},
      {"entry depth against header", GE_IconKind::kIcon, 8, 1, 2,
       "1511: The icon contains an image with invalid bitmap header information:\nWidth: 32; Height 64; Color count: 16"},
      {"offset outside", GE_IconKind::kIcon, 18, 4, 5000, "1606: Invalid icon directory data"},
      {"icon read as cursor", GE_IconKind::kCursor, 2, 2, 1, "1904: Invalid cursor directory data"},
      {"cursor height 80", GE_IconKind::kCursor, 7, 1, 80, "1905: Invalid cursor size is found in the cursor header"},
      {"cursor colour count 3", GE_IconKind::kCursor, 8, 1, 3,
       "1906: Invalid color count specified in the cursor resource header"},
      {"cursor colour count 0", GE_IconKind::kCursor, 8, 1, 0, ""},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row, so that no change carries over into the next one.
    std::vector<uint8_t> b = c.kind == GE_IconKind::kIcon ? icon : cursor;
    // The lowest byte goes first: 5000 is 0x1388, so the offset field at 18 gets 0x88, 0x13, 0, 0.
    for (int i = 0; i < c.bytes; ++i) b[c.at + i] = (uint8_t)(c.value >> (8 * i));
    // Byte 12 is the low byte of the entry's bit count word (6 + 6). This row needs two fields
    // changed, and the table can hold only one.
    if (std::string(c.name) == "count equal to bit count") b[12] = 4;
    // The site is shared by all the documents here, so boxes left by an earlier row would upset
    // the count below.
    site.boxes.clear();
    GE_CMultiImageDoc doc(c.kind, site);
    HRESULT hr = doc.LoadResourceData(b.data(), b.size());
    if (c.box.empty()) {
      EXPECT_EQ(hr, 0) << c.name;
      EXPECT_TRUE(site.boxes.empty()) << c.name << ": " << (site.boxes.empty() ? "" : site.boxes[0]);
      EXPECT_EQ(doc.GetImageCount(), 1u) << c.name;
    } else {
      // The failure bit and the Win32 facility with an error code of 0: the HRESULT says only that
      // the load failed, and the box carries the reason.
      EXPECT_EQ(hr, (HRESULT)0x80070000) << c.name;
      // An ASSERT, because the next line indexes the first box.
      ASSERT_EQ(site.boxes.size(), 1u) << c.name;
      EXPECT_EQ(site.boxes[0], c.box) << c.name;
      // Nonzero only for the row that claims two images in a file of one: the first image is
      // loaded before the second entry is found bad, and it stays in the document.
      EXPECT_EQ(doc.GetImageCount(), c.kept) << c.name;
    }
  }
  // The 48 x 48 icon the common tools make: the box names its header.
  std::vector<uint8_t> b = icon;
  // Single bytes are enough, since the good values 32 and 64 leave the upper bytes of both fields
  // zero. The directory entry still says 32 x 32, so it is the header that the box must quote,
  // with the height doubled: 2 * 48 = 96.
  b[22 + 4] = 48;
  b[22 + 8] = 96;
  site.boxes.clear();
  GE_CMultiImageDoc doc(GE_IconKind::kIcon, site);
  EXPECT_NE(doc.LoadResourceData(b.data(), b.size()), 0);
  ASSERT_EQ(site.boxes.size(), 1u);
  EXPECT_NE(site.boxes[0].find("Width: 48; Height 96; Color count: 16"), std::string::npos);
}

// Undo over several images: each step brings back its own image as the current one.
TEST(EaselIcons, UndoAcrossImages) {
  Site site;
  GE_CMultiImageDoc doc(GE_IconKind::kCursor, site);
  doc.InitNewResource();
  GE_CImage* mono = doc.GetCurrentImage();
  // Must come before the stroke: undo has to bring back the pixels as they were when the change
  // was recorded.
  doc.RecordPixelChange(1507);
  Pencil(*mono, {2, 2}, RGB(255, 255, 255));
  GE_CImage* color = doc.NewImage(32, 32, 4);
  ASSERT_TRUE(color);
  EXPECT_EQ(doc.GetImageCount(), 2u);
  EXPECT_EQ(doc.NewImage(32, 32, 4), color) << "an existing image is only selected";
  EXPECT_EQ(doc.GetImageCount(), 2u);
  // Applies to the current image, which is the colour one since NewImage selected it.
  doc.SetHotspot({7, 9});
  // Moves away from the colour image on purpose, so that the undo below has to switch back to it.
  // The selection itself is no undo step, as the next description shows.
  doc.SetCurrentImage(mono);
  EXPECT_EQ(doc.UndoDescription(), "Hotspot");
  ASSERT_TRUE(doc.Undo());  // the hot spot, on the colour image
  EXPECT_EQ(doc.GetCurrentImage(), color);
  EXPECT_EQ(color->GetHotSpot().x, 0);
  ASSERT_TRUE(doc.Undo());  // the new image
  // Undoing the creation takes the image out of the document, and the monochrome one becomes
  // current again.
  EXPECT_EQ(doc.GetImageCount(), 1u);
  EXPECT_EQ(doc.GetCurrentImage(), mono);
  EXPECT_EQ(doc.UndoDescription(), "Pencil");
  // The two undone steps belonged to the other image or to the list of images, so the stroke on
  // this one must still be there.
  EXPECT_EQ(Pixel(*mono, 2, 2), RGB(255, 255, 255));
  ASSERT_TRUE(doc.Undo());  // the stroke
  EXPECT_EQ(Pixel(*mono, 2, 2), RGB(0, 0, 0));
  // The mask is restored along with the colour: the pixel is transparent again, not an opaque
  // black one.
  EXPECT_EQ(MaskPixel(*mono, 2, 2), RGB(255, 255, 255));
  // Three steps were recorded and three undone. Asking NewImage for a form that already existed
  // added none.
  EXPECT_FALSE(doc.Undo());
  // Redo all three.
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(Pixel(*mono, 2, 2), RGB(255, 255, 255));
  // Redo puts the mask bit back as well, so the white pixel is opaque. With the mask left white it
  // would invert the screen instead.
  EXPECT_EQ(MaskPixel(*mono, 2, 2), RGB(0, 0, 0));
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(doc.GetImageCount(), 2u);
  // The hot spot comes last, as redo replays the steps in the order they were made; it needs the
  // colour image that the step before it brought back.
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(doc.GetCurrentImage()->GetHotSpot().y, 9);
  EXPECT_FALSE(doc.Redo());
  // Deleting an image and undoing it brings its pixels back.
  GE_CImage* c = doc.GetCurrentImage();
  // Drawn without RecordPixelChange, so this pixel has no step of its own: only the undo of the
  // deletion can bring it back.
  Pencil(*c, {5, 6}, RGB(0, 255, 0));
  ASSERT_TRUE(doc.DeleteCurrentImage());
  EXPECT_EQ(doc.GetImageCount(), 1u);
  ASSERT_TRUE(doc.Undo());
  ASSERT_EQ(doc.GetImageCount(), 2u);
  EXPECT_EQ(Pixel(*doc.GetCurrentImage(), 5, 6), RGB(0, 255, 0));
  // The hot spot returns with the image, not just the pixels.
  EXPECT_EQ(doc.GetCurrentImage()->GetHotSpot().x, 7);
  // A cancelled stroke is revoked: no undo step stays.
  size_t steps = doc.UndoCount();
  doc.RecordPixelChange(1507);
  Pencil(*doc.GetCurrentImage(), {1, 1}, RGB(255, 0, 0));
  doc.RevokeLastAction();
  EXPECT_EQ(doc.UndoCount(), steps);
  // Revoking also puts the pixels back; otherwise a red pixel would remain with no step to undo
  // it.
  EXPECT_EQ(Pixel(*doc.GetCurrentImage(), 1, 1), RGB(0, 0, 0));
}

// icotool lists our icons and cursors as we wrote them, and extracts the pixels we drew.
TEST(EaselIcons, IcotoolReadsOurFiles) {
  // The oracle is an outside program, so a mistake made alike in our writer and our reader can't
  // hide here as it could in a round trip.
  if (!pftest::HaveTool("icotool")) GTEST_SKIP() << "icoutils (icotool) is not installed";
  const std::string dir = pftest::Tree() + "/ico";
  std::filesystem::create_directories(dir);
  Site site;
  GE_CMultiImageDoc icon(GE_IconKind::kIcon, site);
  icon.InitNewResource();
  Pencil(*icon.GetCurrentImage(), {3, 4}, RGB(255, 0, 0));
  icon.NewImage(16, 16, 8);
  GE_CMultiImageDoc cursor(GE_IconKind::kCursor, site);
  cursor.InitNewResource();
  cursor.SetHotspot({5, 11});
  struct Case {
    GE_CMultiImageDoc* doc;
    const char* file;
    std::vector<std::string> lines;
  } cases[] = {
      {&icon, "a.ico", {"--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16",
                        "--icon --index=2 --width=16 --height=16 --bit-depth=8 --palette-size=256"}},
      {&cursor, "a.cur", {"--cursor --index=1 --width=32 --height=32 --bit-depth=1 --palette-size=2 --hotspot-x=5 --hotspot-y=11"}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(c.doc->SaveResourceData(bytes), 0);
    std::string path = dir + "/" + c.file;
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before icotool opens it.
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    pftest::RunResult r = pftest::Run({"icotool", "-l", path});
    ASSERT_TRUE(r.ok()) << r.out;
    // icotool prints one line for each image, and the text is compared whole, so an extra image or
    // another order fails too.
    std::string want;
    for (const auto& l : c.lines) want += l + "\n";
    EXPECT_EQ(r.out, want);
  }
  std::string py = easel_test::PilPython();
  // Comes after the listing checks, which have already run and keep their failures even when the
  // rest is skipped.
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed: the extracted pixels are not compared";
  std::string png = dir + "/x.png";
  ASSERT_TRUE(pftest::Run({"icotool", "-x", "--index=1", "-o", png, dir + "/a.ico"}).ok());
  // Prints the size, the drawn pixel with its alpha, and the alpha alone of a corner nobody drew
  // on. Alpha stands for the mask here: 255 where the stroke made the pixel opaque, 0 where it is
  // still transparent.
  pftest::RunResult r = pftest::Run(
      {py, "-c",
       "import sys, PIL.Image\n"
       "im = PIL.Image.open(sys.argv[1]).convert('RGBA')\n"
       "print(im.size, im.getpixel((3, 4)), im.getpixel((0, 0))[3])\n",
       png});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, "(32, 32) (255, 0, 0, 255) 0\n");
}

}  // namespace

namespace {

// Reads in binary mode, byte for byte. A file that can't be opened gives an empty vector, not an
// error, so the caller's own checks have to notice it.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Replaces an existing file. The temporary stream is closed on return, so a program started next
// sees all the bytes; a failed write is not reported.
void WriteAll(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

// An icon of two images and a cursor compiled into a .RES by llvm-rc, reached in the form the
// shell's resource files give (resfile extract), edited, put back (resfile replace) and read out
// again: icotool lists what we wrote, with the cursor's new hot spot.
TEST(EaselIcons, ThroughACompiledResourceFile) {
  if (!pftest::HaveTool("llvm-rc-14") || !pftest::HaveTool("icotool"))
    GTEST_SKIP() << "llvm-rc-14 or icoutils (icotool) is not installed";
  const std::string dir = pftest::Tree() + "/icores";
  std::filesystem::create_directories(dir);
  Site site;
  GE_CMultiImageDoc icon(GE_IconKind::kIcon, site);
  icon.InitNewResource();
  icon.NewImage(16, 16, 1);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(icon.SaveResourceData(bytes), 0);
  WriteAll(dir + "/a.ico", bytes);
  GE_CMultiImageDoc cursor(GE_IconKind::kCursor, site);
  cursor.InitNewResource();
  ASSERT_EQ(cursor.SaveResourceData(bytes), 0);
  WriteAll(dir + "/a.cur", bytes);
  // The numbers 1 and 2 are the resource names that the table below asks for. The file names are
  // relative, so the compiler has to run in this directory.
  std::ofstream(dir + "/a.rc") << "1 ICON \"a.ico\"\n2 CURSOR \"a.cur\"\n";
  pftest::RunOptions here;
  here.cwd = dir;
  // Without preprocessing llvm-rc needs no C compiler beside it; the script uses no macros or
  // includes.
  ASSERT_TRUE(pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", dir + "/a.res", dir + "/a.rc"}, here).ok());
  struct Case {
    GE_IconKind kind;
    // Resource types by number: 14 is an icon group and 12 a cursor group, the directories that
    // tie the single images together.
    const char* type;
    const char* name;
    std::string listing;
  } cases[] = {
      {GE_IconKind::kIcon, "14", "1",
       "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
       "--icon --index=2 --width=16 --height=16 --bit-depth=1 --palette-size=2\n"},
      {GE_IconKind::kCursor, "12", "2",
       "--cursor --index=1 --width=32 --height=32 --bit-depth=1 --palette-size=2 --hotspot-x=4 --hotspot-y=6\n"},
  };
  for (const Case& c : cases) {
    // Each round replaces into b.res starting from the untouched a.res, so the icon's edit plays
    // no part in the cursor's round.
    const std::string got = dir + "/got" + c.name, edited = dir + "/edited" + c.name, res = dir + "/b.res";
    ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir + "/a.res", c.type, c.name, got}).ok());
    GE_CMultiImageDoc doc(c.kind, site);
    std::vector<uint8_t> in = ReadAll(got);
    ASSERT_EQ(doc.LoadResourceData(in.data(), in.size()), 0) << (site.boxes.empty() ? "" : site.boxes[0]);
    if (c.kind == GE_IconKind::kIcon) {
      ASSERT_EQ(doc.GetImageCount(), 2u);
      // This pixel doesn't show in icotool's listing; the comparison of the bytes after the second
      // extract is what covers it.
      Pencil(*doc.GetImage(0), {1, 1}, RGB(0, 0, 255));
    } else {
      doc.SetHotspot({4, 6});
    }
    ASSERT_EQ(doc.SaveResourceData(bytes), 0);
    WriteAll(edited, bytes);
    ASSERT_TRUE(pftest::Run({RESFILE_PATH, "replace", dir + "/a.res", c.type, c.name, edited, res}).ok());
    ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", res, c.type, c.name, got + ".back"}).ok());
    // The file was split into a group and its images and put together again, and must still match
    // byte for byte, offsets included.
    EXPECT_EQ(ReadAll(got + ".back"), bytes);
    pftest::RunResult r = pftest::Run({"icotool", "-l", got + ".back"});
    ASSERT_TRUE(r.ok()) << r.out;
    EXPECT_EQ(r.out, c.listing);
  }
  EXPECT_TRUE(site.boxes.empty());
}

}  // namespace

namespace {

// An icon drawn as the screen shows it: transparent pixels in the screen colour, inverting ones
// inverted; kept 8 times enlarged as a screenshot.
TEST(EaselIcons, IconOverTheScreenColour) {
  Site site;
  GE_CMultiImageDoc doc(GE_IconKind::kIcon, site);
  doc.InitNewResource();
  GE_CImage& im = *doc.GetCurrentImage();
  // Runs one stroke: a press at the first point, a move to each further one, then the release, so
  // the list needs at least one point. Pen and brush share the colour, which makes a filled shape
  // plain.
  auto stroke = [&](UINT command, std::vector<POINT> points, COLORREF fore) {
    CDrawingTool* tool = GE_GetTool(command);
    LOGPEN pen{PS_SOLID, {1, 1}, fore};
    LOGBRUSH brush{BS_SOLID, fore, 0};
    tool->SetDrawingOptions(pen, brush, fore, RGB(255, 255, 255));
    GE_CStroke s(*tool, im);
    s.Press(points[0], false);
    for (size_t i = 1; i < points.size(); ++i) s.Move(points[i], false);
    s.Release();
  };
  stroke(38008, {{4, 4}, {27, 27}}, RGB(255, 255, 0));    // a filled yellow disc
  stroke(38011, {{10, 10}, {21, 21}}, RGB(255, 0, 0));    // a red square outline on it
  stroke(38005, {{0, 31}, {31, 0}}, GE_INVERSE_COLOR);    // an inverting diagonal
  // Each icon pixel becomes a block of 8 x 8, so the picture is 256 pixels wide and high, and icon
  // pixel (x, y) starts at (8x, 8y).
  const int k = 8, n = 32 * k;
  HBITMAP shot = CreateBitmap(n, n, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  // The DC's first bitmap is kept to be selected back at the end, since a bitmap should not be
  // deleted while a DC holds it.
  HGDIOBJ old = SelectObject(dc, shot);
  HBRUSH screen = CreateSolidBrush(GE_GetDisplayColor(GE_SCREEN_COLOR));
  // The bitmap was created without initial bits, so all of it has to be filled before the mask is
  // ANDed onto it.
  RECT all{0, 0, n, n};
  FillRect(dc, &all, screen);
  // FillRect takes the brush as an argument and it is never selected into the DC, so it can go at
  // once.
  DeleteObject(screen);
  // The AND has to come before the XOR. It blacks out the opaque pixels and keeps the screen under
  // the transparent ones; the XOR then puts colours onto the black and inverts the screen where
  // both mask and image are white.
  StretchBlt(dc, 0, 0, n, n, im.GetMaskDC(), 0, 0, 32, 32, SRCAND);
  StretchBlt(dc, 0, 0, n, n, im.GetImageDC(), 0, 0, 32, 32, SRCINVERT);
  EXPECT_EQ(GetPixel(dc, 0, 0) & 0xFFFFFF, GE_GetDisplayColor(GE_SCREEN_COLOR));
  // Icon pixel (16, 20): inside the disc and inside the red square's outline, away from the
  // diagonal, where x + y is 31.
  EXPECT_EQ(GetPixel(dc, 16 * k, 16 * k + 4 * k) & 0xFFFFFF, RGB(255, 255, 0));
  // x = 84 falls in column 10 and y = 112 in row 14: the left side of the square. Two columns
  // further right the disc shows again, so the square is hollow.
  EXPECT_EQ(GetPixel(dc, 10 * k + 4, 14 * k) & 0xFFFFFF, RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 12 * k, 14 * k) & 0xFFFFFF, RGB(255, 255, 0));
  // Pixel (1, 30) lies on the diagonal but outside the disc, so it is the screen colour that is
  // inverted.
  EXPECT_EQ(GetPixel(dc, 1 * k, 30 * k) & 0xFFFFFF, GE_GetDisplayColor(GE_SCREEN_COLOR) ^ 0xFFFFFF);
  // Released before the picture is written and deleted; the bitmap itself has to live until
  // WritePng is done.
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(pf::gdi::WritePng(shot, pftest::SnapshotDir("easel") + "/icon.png"));
  DeleteObject(shot);
}

}  // namespace

namespace {

// Icon and cursor images as another writer lays them out: the system's 16-colour order (silver
// before grey), a 256-colour table of its own, the XOR rows' padding bytes set to 0xA5 and the AND
// mask's padding set.
struct Form {
  // The height is the image's own; ForeignImage doubles it for the header. Depths of 1, 4 and 8
  // are the ones the colour table code below has branches for.
  int width, height, bits;
  // Used for cursors only; icons leave it empty because the same two words of their entry hold
  // planes and bit count.
  POINT hotspot;
};

// Builds header, colour table, colour rows and mask rows in that order. The seed shifts the pixel
// bytes, so images of one form within a file still differ.
std::vector<uint8_t> ForeignImage(const Form& f, int seed) {
  // Listed as red, green, blue, but written below as blue, green, red and a zero, the order of a
  // bitmap's colour table.
  static const uint8_t vga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                     {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                     {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  std::vector<uint8_t> out;
  const int stride = GE_DibStride(f.width, f.bits), maskStride = GE_DibStride(f.width, 1);
  GE_AppendLe(out, 40, 4);
  GE_AppendLe(out, static_cast<uint32_t>(f.width), 4);
  GE_AppendLe(out, static_cast<uint32_t>(f.height * 2), 4);
  GE_AppendLe(out, 1, 2);
  GE_AppendLe(out, static_cast<uint32_t>(f.bits), 2);
  // The fields so far take 16 bytes; this fills the other 24 of the header with zeros.
  out.resize(40, 0);  // no image size, resolutions or colour counts: as many writers leave them
  for (int i = 0; i < (1 << f.bits); ++i) {
    if (f.bits == 1) out.insert(out.end(), {static_cast<uint8_t>(i * 255), static_cast<uint8_t>(i * 255), static_cast<uint8_t>(i * 255), 0});
    else if (f.bits == 4) out.insert(out.end(), {vga[i][2], vga[i][1], vga[i][0], 0});
    else out.insert(out.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 0});
  }
  // Bytes of a row that hold pixels, rounded up. A monochrome row of 16 pixels uses 2 bytes, and
  // the rest up to the stride is padding.
  const int used = (f.width * f.bits + 7) / 8;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < stride; ++x) out.push_back(x < used ? static_cast<uint8_t>(x * 37 + y * 11 + seed) : 0xA5);
  // Every third mask row is 0xF0, which makes the left four of each eight pixels transparent; the
  // other rows are opaque.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < maskStride; ++x) out.push_back(x < (f.width + 7) / 8 ? static_cast<uint8_t>(y % 3 ? 0 : 0xF0) : 0xFF);
  return out;
}

// The images are gathered apart from the entries, since all entries stand before the first image
// in the file.
std::vector<uint8_t> ForeignDirectory(GE_IconKind kind, const std::vector<Form>& forms) {
  std::vector<uint8_t> out, images;
  GE_AppendLe(out, 0, 2);
  GE_AppendLe(out, kind == GE_IconKind::kIcon ? 1 : 2, 2);
  GE_AppendLe(out, static_cast<uint32_t>(forms.size()), 2);
  for (size_t i = 0; i < forms.size(); ++i) {
    const Form& f = forms[i];
    const std::vector<uint8_t> image = ForeignImage(f, static_cast<int>(i) * 5 + 1);
    out.push_back(static_cast<uint8_t>(f.width));
    out.push_back(static_cast<uint8_t>(f.height));
    // The count is a single byte and can't hold 256, so such an image says 0.
    out.push_back(static_cast<uint8_t>(f.bits == 8 ? 0 : 1 << f.bits));
    out.push_back(0);
    // The same two words mean different things: planes and bit count in an icon, the hot spot's x
    // and y in a cursor.
    GE_AppendLe(out, kind == GE_IconKind::kIcon ? 1 : static_cast<uint32_t>(f.hotspot.x), 2);
    GE_AppendLe(out, kind == GE_IconKind::kIcon ? static_cast<uint32_t>(f.bits) : static_cast<uint32_t>(f.hotspot.y), 2);
    GE_AppendLe(out, static_cast<uint32_t>(image.size()), 4);
    // Must run before this image is appended, while the gathered size is still that of the images
    // before it. With five forms the first starts at 6 + 80 = 86, and after its 744 bytes (32 x
    // 32, 4 bits) the second at 830.
    GE_AppendLe(out, static_cast<uint32_t>(6 + 16 * forms.size() + images.size()), 4);
    images.insert(images.end(), image.begin(), image.end());
  }
  out.insert(out.end(), images.begin(), images.end());
  return out;
}

// Finds image i through its entry, size at +8 and offset at +12. A range that runs past the file's
// end gives an empty vector.
std::vector<uint8_t> ImageBytes(const std::vector<uint8_t>& file, size_t i) {
  const size_t size = Le(file, 6 + 16 * i + 8, 4), at = Le(file, 6 + 16 * i + 12, 4);
  return at + size <= file.size() ? std::vector<uint8_t>(file.begin() + at, file.begin() + at + size) : std::vector<uint8_t>();
}

// Every pixel's colour and mask bit of each image of a document.
std::vector<std::vector<COLORREF>> Colours(const GE_CMultiImageDoc& doc) {
  std::vector<std::vector<COLORREF>> out;
  for (size_t i = 0; i < doc.GetImageCount(); ++i) {
    GE_CImage& im = *doc.GetImage(i);
    std::vector<COLORREF> px;
    // Row by row from the top, so pixel (x, y) stands at y * width + x. The mask goes into bit 24,
    // above the three colour bytes, so one comparison covers both.
    for (int y = 0; y < im.GetHeight(); ++y)
      for (int x = 0; x < im.GetWidth(); ++x) px.push_back(Pixel(im, x, y) | (MaskPixel(im, x, y) ? 0x01000000u : 0));
    out.push_back(std::move(px));
  }
  return out;
}

}  // namespace

// Each file is saved four ways: unedited, with one pixel painted, after undoing that, and for
// cursors with the hot spot moved. Images keep the bytes they were read with until their pixels
// change, and undo brings those bytes back as well.
TEST(EaselIcons, ImagesNotEditedAreWrittenAsTheyWereRead) {
  const struct Case {
    const char* name;
    GE_IconKind kind;
    std::vector<Form> forms;
  } cases[] = {
      {"monochrome 16 x 16 icon", GE_IconKind::kIcon, {{16, 16, 1, {}}}},
      {"16-colour 32 x 32 icon", GE_IconKind::kIcon, {{32, 32, 4, {}}}},
      {"icon of five images", GE_IconKind::kIcon, {{32, 32, 4, {}}, {16, 16, 8, {}}, {32, 32, 1, {}}, {64, 64, 4, {}}, {16, 16, 4, {}}}},
      {"monochrome cursor", GE_IconKind::kCursor, {{32, 32, 1, {5, 7}}}},
      {"cursor of 16 and 256 colours", GE_IconKind::kCursor, {{32, 32, 4, {2, 30}}, {32, 32, 8, {16, 16}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> in = ForeignDirectory(c.kind, c.forms);
    Site site;
    GE_CMultiImageDoc doc(c.kind, site);
    ASSERT_EQ(doc.LoadResourceData(in.data(), in.size()), 0);
    // Taken before the edit, as the measure for the images read back later.
    const auto colours = Colours(doc);
    std::vector<uint8_t> out;
    ASSERT_EQ(doc.SaveResourceData(out), 0);
    EXPECT_TRUE(out == in) << "saved without an edit";

    // A pixel of the current (last) image painted: that image is written in the editor's form,
    // the others as read; read back, every pixel but the painted one has its colour.
    const size_t last = c.forms.size() - 1;
    const Form& f = c.forms[last];
    // A colour of the image's own table other than the pixel's.
    const COLORREF was = Pixel(*doc.GetCurrentImage(), 3, 2);
    // The colour has to differ from the pixel's, or nothing would change, and has to be in the
    // table, or it would be mapped to a near one. For 256 colours the two choices are entries 10
    // and 11 of ForeignImage's table.
    const COLORREF painted = f.bits == 1 ? (was == RGB(0, 0, 0) ? RGB(255, 255, 255) : RGB(0, 0, 0))
                             : f.bits == 4 ? (was == RGB(255, 0, 0) ? RGB(0, 0, 255) : RGB(255, 0, 0))
                                           : (was == RGB(10, 245, 70) ? RGB(11, 244, 77) : RGB(10, 245, 70));
    doc.RecordPixelChange(38010);
    Pencil(*doc.GetCurrentImage(), {3, 2}, painted);
    ASSERT_EQ(doc.SaveResourceData(out), 0);
    for (size_t i = 0; i < last; ++i) EXPECT_TRUE(ImageBytes(out, i) == ImageBytes(in, i)) << "image " << i;
    const std::vector<uint8_t> edited = ImageBytes(out, last);
    const uint32_t xorBytes = f.height * GE_DibStride(f.width, f.bits), andBytes = f.height * GE_DibStride(f.width, 1);
    // The shift is 4 bytes times the number of colours. For the 32 x 32 image of 8 bits: 40 + 1024
    // + 1024 + 128 = 2216.
    ASSERT_EQ(edited.size(), 40u + (4u << f.bits) + xorBytes + andBytes);
    EXPECT_EQ(Le(edited, 14, 2), static_cast<uint32_t>(f.bits));
    // The foreign file left this image size field zero; a filled one shows that the editor wrote
    // the header anew.
    EXPECT_EQ(Le(edited, 20, 4), xorBytes + andBytes);
    GE_CMultiImageDoc back(c.kind, site);
    ASSERT_EQ(back.LoadResourceData(out.data(), out.size()), 0);
    auto expected = colours;
    // Pixel (3, 2) by the row order of Colours. The plain colour without bit 24 also states that
    // painting made the pixel opaque.
    expected[last][2 * static_cast<size_t>(f.width) + 3] = painted;
    EXPECT_TRUE(Colours(back) == expected) << "colours of the images read back";
    if (c.kind == GE_IconKind::kCursor) {
      // Reads both hot spot words as one value: painting must not move it.
      EXPECT_EQ(Le(out, 6 + 16 * last + 4, 4), Le(in, 6 + 16 * last + 4, 4)) << "hot spot";
    }

    // Undone, the file is the one read again.
    ASSERT_TRUE(doc.Undo());
    ASSERT_EQ(doc.SaveResourceData(out), 0);
    EXPECT_TRUE(out == in) << "saved after the edit was undone";
    if (c.kind == GE_IconKind::kCursor) {
      doc.SetHotspot({9, 3});
      ASSERT_EQ(doc.SaveResourceData(out), 0);
      std::vector<uint8_t> moved = in;
      const size_t entry = 6 + 16 * last;
      // x is the word at +4 of the entry and y the one at +6, low byte first. Everything else is
      // expected as read, so moving the hot spot must not rewrite the image.
      moved[entry + 4] = 9, moved[entry + 5] = 0, moved[entry + 6] = 3, moved[entry + 7] = 0;
      EXPECT_TRUE(out == moved) << "only the hot spot moved";
    }
    EXPECT_TRUE(site.boxes.empty());
  }
}
