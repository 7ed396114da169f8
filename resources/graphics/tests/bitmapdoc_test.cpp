// The bitmap document: its DIB forms and "Save Compressed", the questions and refusals, the
// tool-bar wizard, the change of colour depth with undo, and a bitmap cut from a compiled .RES.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "easel/bitmapdoc.h"
#include "easel/tools.h"
#include "easel_testutil.h"
#include "pfi/gdi_internal.h"
#include "pftest.h"

namespace {

using easel_test::Le;
using easel_test::Pixel;

using Site = easel_test::RecordingSite;

// Draws a filled rectangle with the tool, as a stroke.
void FilledRect(CBitmapEditorDoc& doc, RECT r, COLORREF fore, COLORREF back) {
  CDrawingTool* tool = GE_GetTool(38012);
  LOGPEN pen{PS_SOLID, {1, 1}, fore};
  LOGBRUSH brush{BS_SOLID, back, 0};
  tool->SetDrawingOptions(pen, brush, fore, back);
  doc.RecordPixelChange(tool->GetName());
  GE_CStroke s(*tool, *doc.GetImage());
  s.Press({r.left, r.top}, false);
  s.Move({r.right, r.bottom}, false);
  s.Release();
}

TEST(EaselBitmap, ToolbarWizardAndRefusals) {
  Site site;
  CBitmapEditorDoc doc(site);
  ASSERT_EQ(doc.InitNewResource(80, 50, 4, true, 5), 0);
  EXPECT_EQ(doc.GetImage()->GetWidth(), 80);
  EXPECT_EQ(doc.GetImage()->GetHeight(), 15);
  EXPECT_EQ(doc.GetImage()->GetBitDepth(), 4);
  EXPECT_TRUE(doc.PixelGrid() && doc.ButtonGrid());
  EXPECT_TRUE(doc.CanEdit());
  // Bad data: box 1113, the document keeps its image.
  EXPECT_EQ(doc.LoadResourceData({1, 2, 3}), E_FAIL);
  ASSERT_EQ(site.boxes.size(), 1u);
  EXPECT_EQ(site.boxes[0], "1113: Could not load the DIB: Invalid bitmap data");
  EXPECT_EQ(doc.GetImage()->GetWidth(), 80);
  // A 24-bit bitmap loads for the preview only.
  std::vector<uint8_t> deep;
  GE_AppendLe(deep, 40, 4);
  GE_AppendLe(deep, 2, 4);
  GE_AppendLe(deep, 2, 4);
  GE_AppendLe(deep, 1, 2);
  GE_AppendLe(deep, 24, 2);
  deep.resize(40 + 16, 0x40);
  for (size_t i = 14 + 2; i < 40; ++i) deep[i] = 0;
  ASSERT_EQ(doc.LoadResourceData(deep), 0);
  EXPECT_FALSE(doc.CanEdit());
  EXPECT_EQ(site.boxes.back(), "1114: This is a TrueColor (24-bit) bitmap.  You cannot edit it, but only preview.");
  std::vector<uint8_t> out;
  ASSERT_EQ(doc.SaveResourceData(out), 0);
  EXPECT_EQ(out, deep);
}

// "Save Compressed" follows the loaded data, gives RLE4 and RLE8, and depths without a
// run-length form clear it.
TEST(EaselBitmap, SaveCompressed) {
  for (int depth : {4, 8}) {
    Site site;
    CBitmapEditorDoc doc(site);
    ASSERT_EQ(doc.InitNewResource(30, 10, depth), 0);
    FilledRect(doc, {2, 2, 20, 7}, RGB(255, 0, 0), RGB(0, 0, 128));
    doc.SetSaveCompressed(true);
    std::vector<uint8_t> packed, plain;
    ASSERT_EQ(doc.SaveResourceData(packed), 0);
    ASSERT_EQ(doc.SaveEditorData(plain), 0);  // the editor's data: always uncompressed, with a header
    EXPECT_EQ(Le(packed, 16, 4), depth == 4 ? 2u : 1u);
    EXPECT_EQ(plain[0], 'B');
    EXPECT_EQ(Le(plain, 14 + 16, 4), 0u);
    EXPECT_LT(packed.size(), plain.size() - 14);
    // Loaded again, the flag is on and the pixels are those drawn.
    CBitmapEditorDoc back(site);
    ASSERT_EQ(back.LoadResourceData(packed), 0);
    EXPECT_TRUE(back.GetSaveCompressed());
    EXPECT_EQ(Pixel(*back.GetImage(), 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(*back.GetImage(), 5, 5), RGB(0, 0, 128));
    EXPECT_EQ(Pixel(*back.GetImage(), 25, 5), RGB(255, 255, 255));
    // Mono has no compressed form: the box is cleared and the next save is plain.
    back.ChangeBitDepth(1);
    EXPECT_FALSE(back.GetSaveCompressed());
    std::vector<uint8_t> mono;
    ASSERT_EQ(back.SaveResourceData(mono), 0);
    EXPECT_EQ(Le(mono, 14, 2), 1u);
    EXPECT_EQ(Le(mono, 16, 4), 0u);
    EXPECT_TRUE(site.boxes.empty());
  }
}

// A driver without compression: question 1112; Yes saves uncompressed, No fails with 1510.
TEST(EaselBitmap, CompressionUnavailable) {
  for (bool yes : {true, false}) {
    Site site;
    site.answer = yes;
    CBitmapEditorDoc doc(site);
    ASSERT_EQ(doc.InitNewResource(16, 16, 8), 0);
    doc.SetSaveCompressed(true);
    pf::gdi::SetRleEncodingOffered(false);
    std::vector<uint8_t> out;
    HRESULT hr = doc.SaveResourceData(out);
    pf::gdi::SetRleEncodingOffered(true);
    ASSERT_GE(site.boxes.size(), 1u);
    EXPECT_EQ(site.boxes[0],
              "1112? The installed Windows video driver does not support compression.\n"
              "Would you like to retry saving with compression turned off?");
    if (yes) {
      EXPECT_EQ(hr, 0);
      EXPECT_EQ(Le(out, 16, 4), 0u);
      EXPECT_EQ(out.size(), 40u + 1024 + 256);
    } else {
      EXPECT_EQ(hr, E_FAIL);
      ASSERT_EQ(site.boxes.size(), 2u);
      EXPECT_EQ(site.boxes[1], "1510: Out of memory while converting bitmap to a DIB");
    }
  }
}

// Changing 256 colours to 16 and undoing gives back the very bytes; redo applies it again; a
// stroke's undo restores its pixels.
TEST(EaselBitmap, DepthChangeAndPixelUndo) {
  Site site;
  CBitmapEditorDoc doc(site);
  ASSERT_EQ(doc.InitNewResource(12, 9, 8), 0);
  HDC dc = doc.GetImage()->GetImageDC();
  for (int x = 0; x < 12; ++x) SetPixel(dc, x, 3, PALETTEINDEX(20 + x * 7));
  std::vector<uint8_t> before;
  ASSERT_EQ(doc.SaveResourceData(before), 0);
  doc.ChangeBitDepth(4);
  EXPECT_EQ(doc.UndoDescription(), "Set color depth");
  std::vector<uint8_t> four;
  ASSERT_EQ(doc.SaveResourceData(four), 0);
  EXPECT_EQ(Le(four, 14, 2), 4u);
  ASSERT_TRUE(doc.Undo());
  std::vector<uint8_t> undone;
  ASSERT_EQ(doc.SaveResourceData(undone), 0);
  EXPECT_EQ(undone, before);
  ASSERT_TRUE(doc.Redo());
  std::vector<uint8_t> redone;
  ASSERT_EQ(doc.SaveResourceData(redone), 0);
  EXPECT_EQ(redone, four);
  ASSERT_TRUE(doc.Undo());
  FilledRect(doc, {1, 1, 4, 4}, RGB(0, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(doc.UndoDescription(), "Rectangle");
  EXPECT_EQ(Pixel(*doc.GetImage(), 2, 2), RGB(0, 0, 0));
  ASSERT_TRUE(doc.Undo());
  std::vector<uint8_t> again;
  ASSERT_EQ(doc.SaveResourceData(again), 0);
  EXPECT_EQ(again, before);
}

// The canvas resized and the resize undone: the old size and pixels come back (the snapshot's
// BITMAP record differs, so the bitmap is made anew); sizes outside 8-4096 are refused.
TEST(EaselBitmap, CanvasResizeUndone) {
  Site site;
  CBitmapEditorDoc doc(site);
  ASSERT_EQ(doc.InitNewResource(10, 8, 4), 0);
  SetPixel(doc.GetImage()->GetImageDC(), 9, 7, RGB(255, 0, 0));
  std::vector<uint8_t> before;
  ASSERT_EQ(doc.SaveResourceData(before), 0);
  ASSERT_TRUE(doc.Resize(20, 12, RGB(0, 0, 128)));
  EXPECT_EQ(doc.UndoDescription(), "Resize");
  EXPECT_EQ(doc.GetImage()->GetWidth(), 20);
  EXPECT_EQ(Pixel(*doc.GetImage(), 9, 7), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(*doc.GetImage(), 15, 10), RGB(0, 0, 128));
  EXPECT_FALSE(doc.Resize(7, 12, RGB(0, 0, 0)));
  EXPECT_FALSE(doc.Resize(20, 4097, RGB(0, 0, 0)));
  ASSERT_TRUE(doc.Undo());
  std::vector<uint8_t> after;
  ASSERT_EQ(doc.SaveResourceData(after), 0);
  EXPECT_EQ(after, before);
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(doc.GetImage()->GetHeight(), 12);
  EXPECT_EQ(Pixel(*doc.GetImage(), 15, 10), RGB(0, 0, 128));
}

// A TrueColor bitmap, shown but not edited, given 16 colours: its picture takes the new depth
// with the default palette (`file` and Pillow read a 4-bit bitmap with the picture's colours)
// and the bitmap can be edited; undo gives back the very bytes read, redo the 4-bit bitmap.
TEST(EaselBitmap, SixteenColorsForATrueColorBitmapConvertItsPicture) {
  Site site;
  CBitmapEditorDoc doc(site);
  const std::vector<uint8_t> deep = easel_test::TrueColorBmp();
  ASSERT_EQ(doc.LoadFileData(deep), 0);
  ASSERT_FALSE(doc.CanEdit());
  doc.ChangeBitDepth(4);
  EXPECT_EQ(doc.GetImage()->GetBitDepth(), 4);
  EXPECT_EQ(doc.UndoDescription(), "Set color depth");
  std::vector<uint8_t> four;
  ASSERT_EQ(doc.SaveFileData(four), 0);
  ASSERT_GE(four.size(), 14u + 40u + 64u);
  EXPECT_EQ(Le(four, 14 + 14, 2), 4u) << "biBitCount";
  EXPECT_TRUE(doc.CanEdit());
  const std::string dir = pftest::Tree() + "/truecolor";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/sixteen.bmp", std::ios::binary).write(reinterpret_cast<const char*>(four.data()), four.size());
  if (pftest::HaveTool("file")) {
    pftest::RunResult kind = pftest::Run({"file", "-b", dir + "/sixteen.bmp"});
    ASSERT_TRUE(kind.ok()) << kind.out;
    EXPECT_NE(kind.out.find("8 x 8 x 4"), std::string::npos) << kind.out;
  }
  if (std::string py = easel_test::PilPython(); !py.empty())
    EXPECT_EQ(easel_test::PillowArt(py, dir + "/sixteen.bmp"), easel_test::kTrueColorArt);
  ASSERT_TRUE(doc.Undo());
  std::vector<uint8_t> undone;
  ASSERT_EQ(doc.SaveFileData(undone), 0);
  EXPECT_TRUE(undone == deep) << "the TrueColor bitmap as read";
  ASSERT_TRUE(doc.Redo());
  std::vector<uint8_t> redone;
  ASSERT_EQ(doc.SaveFileData(redone), 0);
  EXPECT_TRUE(redone == four);
}

// A 4-bit bitmap compiled into a .RES by llvm-rc and cut out by the shell's resource-file tool:
// drawn on, saved compressed, and Pillow reads the pixels we mean from the saved file.
TEST(EaselBitmap, BitmapFromACompiledResourceFile) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  const std::string dir = pftest::Tree() + "/res";
  std::filesystem::create_directories(dir);
  pftest::RunResult r = pftest::Run(
      {py, "-c",
       // A 4-bit BMP written field by field (Pillow writes 8 bits for palette images), then
       // checked by Pillow itself.
       "import sys, struct, PIL.Image\n"
       "pal = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (255, 255, 255)] + [(0, 0, 0)] * 12\n"
       "rows = b''\n"
       "for y in reversed(range(12)):\n"
       "  px = [3 if x < 12 else 1 + (x + y) % 2 for x in range(24)]\n"
       "  rows += bytes(px[i] << 4 | px[i + 1] for i in range(0, 24, 2)) + b'\\0' * 0\n"
       "table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in pal)\n"
       "info = struct.pack('<IiiHHIIiiII', 40, 24, 12, 1, 4, 0, len(rows), 0, 0, 16, 0)\n"
       "off = 14 + 40 + len(table)\n"
       "open(sys.argv[1], 'wb').write(b'BM' + struct.pack('<IHHI', off + len(rows), 0, 0, off) + info + table + rows)\n"
       "assert PIL.Image.open(sys.argv[1]).convert('RGB').getpixel((20, 0)) == (128, 0, 0)\n",
       dir + "/pic.bmp"});
  ASSERT_TRUE(r.ok()) << r.out;
  std::ofstream(dir + "/pic.rc") << "7 BITMAP \"pic.bmp\"\n";
  r = pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", dir + "/pic.res", dir + "/pic.rc"},
                  pftest::RunOptions{.cwd = dir});
  ASSERT_TRUE(r.ok()) << r.out;
  r = pftest::Run({RESFILE_PATH, "extract", dir + "/pic.res", "BITMAP", "7", dir + "/pic.bin"});
  ASSERT_TRUE(r.ok()) << r.out;
  std::ifstream in(dir + "/pic.bin", std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  Site site;
  CBitmapEditorDoc doc(site);
  ASSERT_EQ(doc.LoadResourceData(data), 0) << (site.boxes.empty() ? "" : site.boxes[0]);
  EXPECT_EQ(doc.GetImage()->GetBitDepth(), 4);
  FilledRect(doc, {2, 2, 6, 5}, RGB(0, 128, 0), RGB(128, 0, 0));
  doc.SetSaveCompressed(true);
  std::vector<uint8_t> file;
  ASSERT_EQ(doc.SaveFileData(file), 0);
  EXPECT_EQ(Le(file, 14 + 16, 4), 2u);
  std::ofstream(dir + "/out.bmp", std::ios::binary).write((const char*)file.data(), (std::streamsize)file.size());
  r = pftest::Run({py, "-c",
                   "import sys, PIL.Image\n"
                   "im = PIL.Image.open(sys.argv[1])\n"
                   "px = im.convert('RGB')\n"
                   "print(im.info['compression'], px.getpixel((0, 0)), px.getpixel((2, 2)), px.getpixel((4, 4)), "
                   "px.getpixel((20, 0)), px.getpixel((21, 0)))\n",
                   dir + "/out.bmp"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, "2 (255, 255, 255) (0, 128, 0) (128, 0, 0) (128, 0, 0) (0, 128, 0)\n");
}

}  // namespace

namespace {

// The user's road on a 4-bit bitmap: a line, a filled rectangle, a flood fill, a stroke undone,
// saved compressed; the picture is kept as a screenshot (8 times enlarged) and its pixels checked.
TEST(EaselBitmap, DrawingSession) {
  Site site;
  CBitmapEditorDoc doc(site);
  ASSERT_EQ(doc.InitNewResource(24, 16, 4), 0);
  GE_CImage& im = *doc.GetImage();
  auto stroke = [&](UINT command, std::vector<POINT> points, COLORREF fore, COLORREF back) {
    CDrawingTool* tool = GE_GetTool(command);
    LOGPEN pen{PS_SOLID, {1, 1}, fore};
    LOGBRUSH brush{BS_SOLID, back, 0};
    tool->SetDrawingOptions(pen, brush, fore, back);
    doc.RecordPixelChange(tool->GetName());
    GE_CStroke s(*tool, im);
    s.Press(points[0], false);
    for (size_t i = 1; i < points.size(); ++i) s.Move(points[i], false);
    s.Release();
  };
  stroke(38005, {{0, 15}, {23, 0}}, RGB(0, 0, 0), RGB(255, 255, 255));           // line
  stroke(38012, {{3, 3}, {10, 9}}, RGB(0, 0, 128), RGB(255, 255, 0));            // filled rectangle
  stroke(38009, {{20, 14}}, RGB(0, 128, 0), RGB(255, 255, 255));                 // fill below the line
  stroke(38010, {{12, 12}, {16, 12}}, RGB(255, 0, 0), RGB(255, 255, 255));       // a pencil stroke...
  EXPECT_EQ(Pixel(im, 14, 12), RGB(255, 0, 0));
  ASSERT_TRUE(doc.Undo());                                                       // ...undone
  EXPECT_EQ(Pixel(im, 14, 12), RGB(0, 128, 0));
  EXPECT_EQ(Pixel(im, 5, 5), RGB(255, 255, 0));
  EXPECT_EQ(Pixel(im, 3, 3), RGB(0, 0, 128));
  EXPECT_EQ(Pixel(im, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(im, 23, 15), RGB(0, 128, 0));
  HBITMAP shot = CreateBitmap(24 * 8, 16 * 8, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  StretchBlt(dc, 0, 0, 24 * 8, 16 * 8, im.GetImageDC(), 0, 0, 24, 16, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(pf::gdi::WritePng(shot, pftest::SnapshotDir("easel") + "/drawing.png"));
  DeleteObject(shot);
  doc.SetSaveCompressed(true);
  std::vector<uint8_t> out;
  ASSERT_EQ(doc.SaveFileData(out), 0);
  EXPECT_EQ(Le(out, 14 + 16, 4), 2u);
  CBitmapEditorDoc back(site);
  ASSERT_EQ(back.LoadFileData(out), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(Pixel(*back.GetImage(), x, y), Pixel(im, x, y)) << x << "," << y;
}

}  // namespace

namespace {

// A DIB as another writer lays it out: odd widths, the rows' padding bytes set to 0xA5, the
// resolution fields filled, the system's 16-colour order and a 256-colour table of its own.
std::vector<uint8_t> ForeignDib(int width, int height, int bits) {
  static const uint8_t vga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                     {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                     {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  const int stride = GE_DibStride(width, bits), used = (width * bits + 7) / 8;
  std::vector<uint8_t> out;
  for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) GE_AppendLe(out, v, 4);
  GE_AppendLe(out, 1, 2);
  GE_AppendLe(out, static_cast<uint32_t>(bits), 2);
  for (uint32_t v : {0u, static_cast<uint32_t>(stride * height), 2835u, 2835u, 0u, 0u}) GE_AppendLe(out, v, 4);
  for (int i = 0; bits <= 8 && i < (1 << bits); ++i) {
    if (bits == 1) out.insert(out.end(), {static_cast<uint8_t>(i * 255), static_cast<uint8_t>(i * 255), static_cast<uint8_t>(i * 255), 0});
    else if (bits == 4) out.insert(out.end(), {vga[i][2], vga[i][1], vga[i][0], 0});
    else out.insert(out.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 0});
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < stride; ++x) out.push_back(x < used ? static_cast<uint8_t>(x * 29 + y * 13 + 3) : 0xA5);
  return out;
}

std::vector<COLORREF> BitmapColours(CBitmapEditorDoc& doc) {
  std::vector<COLORREF> out;
  GE_CImage& im = *doc.GetImage();
  for (int y = 0; y < im.GetHeight(); ++y)
    for (int x = 0; x < im.GetWidth(); ++x) out.push_back(Pixel(im, x, y));
  return out;
}

}  // namespace

TEST(EaselBitmap, BitmapsNotEditedAreWrittenAsTheyWereRead) {
  const struct Case {
    int width, height, bits;
    COLORREF paint;  // a colour of the bitmap's table
  } cases[] = {{13, 7, 1, RGB(255, 255, 255)}, {21, 9, 4, RGB(192, 192, 192)}, {7, 5, 8, RGB(10, 245, 70)}, {5, 3, 24, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " of " + std::to_string(c.bits) + " bits");
    const std::vector<uint8_t> dib = ForeignDib(c.width, c.height, c.bits);
    // The file form with a file header another writer made (its reserved words set).
    std::vector<uint8_t> file{'B', 'M'};
    GE_AppendLe(file, static_cast<uint32_t>(dib.size() + 14), 4);
    GE_AppendLe(file, 0x00070001, 4);
    GE_AppendLe(file, static_cast<uint32_t>(14 + 40 + (c.bits <= 8 ? 4 << c.bits : 0)), 4);
    file.insert(file.end(), dib.begin(), dib.end());
    Site site;
    CBitmapEditorDoc doc(site);
    ASSERT_EQ(doc.LoadFileData(file), 0);
    std::vector<uint8_t> out;
    ASSERT_EQ(doc.SaveFileData(out), 0);
    EXPECT_EQ(out, file) << "the file saved without an edit";
    ASSERT_EQ(doc.SaveResourceData(out), 0);
    EXPECT_EQ(out, dib) << "as resource data";
    ASSERT_EQ(doc.LoadResourceData(dib), 0);
    ASSERT_EQ(doc.SaveFileData(out), 0);
    ASSERT_GE(out.size(), 14u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 14, out.end()), dib) << "resource data saved as a file";
    EXPECT_EQ(Le(out, 10, 4), Le(file, 10, 4)) << "the bits' offset";
    if (c.bits == 24) continue;  // shown, not edited

    // A pixel painted: written anew, every other pixel of its colour; undone: as read again.
    const auto colours = BitmapColours(doc);
    const COLORREF paint = c.bits == 1 && colours[2 * static_cast<size_t>(c.width) + 3] == c.paint ? RGB(0, 0, 0) : c.paint;
    ASSERT_NE(colours[2 * static_cast<size_t>(c.width) + 3], paint);
    CDrawingTool* pen = GE_GetTool(38010);
    pen->SetDrawingOptions(LOGPEN{PS_SOLID, {1, 1}, paint}, LOGBRUSH{BS_SOLID, paint, 0}, paint, paint);
    doc.RecordPixelChange(pen->GetName());
    {
      GE_CStroke stroke(*pen, *doc.GetImage());
      stroke.Press({3, 2}, false);
      stroke.Release();
    }
    ASSERT_EQ(doc.SaveResourceData(out), 0);
    EXPECT_NE(out, dib);
    CBitmapEditorDoc back(site);
    ASSERT_EQ(back.LoadResourceData(out), 0);
    auto expected = colours;
    expected[2 * static_cast<size_t>(c.width) + 3] = paint;
    EXPECT_EQ(BitmapColours(back), expected);
    ASSERT_TRUE(doc.Undo());
    ASSERT_EQ(doc.SaveResourceData(out), 0);
    EXPECT_EQ(out, dib) << "saved after the edit was undone";
    EXPECT_TRUE(site.boxes.empty());
  }
}
