// The graphics panes' coordinates and the palette bar's colour areas, without windows.
#include <gtest/gtest.h>

#include <oleglue/oleglue.h>
#include <pf/hostpath.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/geframe.h"
#include "pftest.h"

namespace {

// A pane whose layout the test sets: the image rectangle and zoom a real layout would give.
struct LaidOutView : GE_CView {
  LaidOutView(int zoom, CSize image, CPoint scroll = CPoint(0, 0)) {
    m_nZoom = zoom;
    m_sizeImage = image;
    m_sizeZoomed = CSize(image.cx * zoom, image.cy * zoom);
    m_rectImage = CRect(7, 7, 7 + m_sizeZoomed.cx, 7 + m_sizeZoomed.cy);
    m_rectImage.OffsetRect(-scroll.x, -scroll.y);
  }
};

TEST(GraphicsView, ViewPointsMapToPixelsFromTheSevenPixelOrigin) {
  struct Case {
    int zoom;
    CPoint scroll, point;
    BOOL clamp;
    BOOL inside;
    CPoint pixel;
  } cases[] = {
      // At zoom 8 the first view pixel of image pixel (3, 2) is (7 + 24, 7 + 16).
      {8, {0, 0}, {31, 23}, FALSE, TRUE, {3, 2}},
      {8, {0, 0}, {38, 30}, FALSE, TRUE, {3, 2}},  // its last view pixel
      {8, {0, 0}, {39, 31}, FALSE, TRUE, {4, 3}},
      {1, {0, 0}, {7, 7}, FALSE, TRUE, {0, 0}},
      // Scrolled by (16, 8) at zoom 4: the origin moved up and left.
      {4, {16, 8}, {7, 7}, FALSE, TRUE, {4, 2}},
      // Outside, unclamped: the division as it is (a drag past the edge keeps its direction).
      {4, {0, 0}, {6, 6}, FALSE, FALSE, {-1, -1}},
      {4, {0, 0}, {7 + 4 * 20 + 5, 10}, FALSE, FALSE, {21, 0}},
      // Outside, clamped: 0 before the image, the last pixel after it.
      {4, {0, 0}, {0, 500}, TRUE, FALSE, {0, 9}},
      {4, {0, 0}, {500, 0}, TRUE, FALSE, {19, 0}},
  };
  for (const Case& c : cases) {
    LaidOutView view(c.zoom, CSize(20, 10), c.scroll);
    CPoint pixel;
    EXPECT_EQ(view.ViewToImage(c.point, pixel, c.clamp), c.inside) << c.point.x << "," << c.point.y;
    EXPECT_EQ(pixel, c.pixel) << "zoom " << c.zoom << " at " << c.point.x << "," << c.point.y;
    if (c.inside) {
      // Back to the view: the first view pixel of that image pixel.
      CPoint back = view.ImageToView(pixel);
      EXPECT_LE(back.x, c.point.x);
      EXPECT_GT(back.x + c.zoom, c.point.x);
    }
  }
}

TEST(GraphicsPalette, CellsAreFilledColumnByColumnAndClicksFindThem) {
  const UINT tools[15] = {38003, 38010, 38001, 38002, 38015, 38009, 38005, 38004,
                          38006, 38011, 38013, 38007, 38012, 38014, 38008};
  GE_CPaletteBar bar(nullptr, FALSE, 4);
  bar.SetButtons(tools, 15, 3);
  ASSERT_EQ(bar.GetColorCount(), 16);
  const CRect grid = bar.GetGridRect();
  EXPECT_EQ(grid.Width(), grid.Height()) << "the grid is square";
  EXPECT_EQ(bar.GetColorsRect().top, RE_CPaletteBar::kTopMargin + 5 * (RE_CPaletteBar::kButtonHeight - 1) + 1 + 4);
  auto centre = [&](int column, int row) {
    return CPoint(grid.left + column * grid.Width() / 4 + 2, grid.top + row * grid.Height() / 4 + 2);
  };
  struct Case {
    int column, row;
    COLORREF color;
  } cases[] = {
      {0, 0, RGB(0, 0, 0)},       {0, 1, RGB(0, 0, 128)},     {0, 3, RGB(0, 128, 128)},
      {1, 0, RGB(128, 0, 0)},     {2, 0, RGB(192, 192, 192)}, {3, 0, RGB(255, 0, 0)},
      {3, 2, RGB(255, 255, 0)},   {3, 3, RGB(255, 255, 255)}, {2, 2, RGB(0, 255, 0)},
  };
  for (const Case& c : cases) {
    const int cell = bar.HitColorCell(centre(c.column, c.row));
    ASSERT_GE(cell, 0);
    EXPECT_EQ(bar.GetCellColor(cell), c.color) << "column " << c.column << " row " << c.row;
  }
  EXPECT_EQ(bar.HitColorCell(CPoint(grid.left - 1, grid.top)), -1);
  EXPECT_EQ(bar.HitColorCell(CPoint(grid.left, grid.bottom)), -1);

  // Two colours for depth 1 (one column), eight for depth 3 (two columns of four).
  bar.SetColorMode(1);
  EXPECT_EQ(bar.GetColorCount(), 2);
  EXPECT_EQ(bar.GetCellColor(bar.HitColorCell(CPoint(grid.left + 1, grid.bottom - 2))), RGB(255, 255, 255));
  bar.SetColorMode(3);
  EXPECT_EQ(bar.GetColorCount(), 8);
  EXPECT_EQ(bar.GetCellColor(bar.HitColorCell(CPoint(grid.right - 2, grid.top + 1))), RGB(255, 0, 0));
}

TEST(GraphicsPalette, TheColoursAreaShowsTheScreenColoursOnlyForIconsAndCursors) {
  const UINT tools[3] = {38010, 38001, 38009};
  GE_CPaletteBar bitmap(nullptr, FALSE, 4), icon(nullptr, TRUE, 4);
  bitmap.SetButtons(tools, 3, 3);
  icon.SetButtons(tools, 3, 3);
  const CRect area = bitmap.GetColorsRect();
  const int step = (area.Width() - 6) / 4 + 2;
  const int expectBitmap[4] = {-1, 0, 1, -1}, expectIcon[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    const CPoint p(area.left + i * step + 3, area.top + 4);
    EXPECT_EQ(bitmap.HitColorsArea(p), expectBitmap[i]) << i;
    EXPECT_EQ(icon.HitColorsArea(p), expectIcon[i]) << i;
  }
}

TEST(GraphicsPalette, PenAndPatternSettingsGiveTheToolsTheirPenAndBrush) {
  GE_CPaletteBar bar(nullptr, FALSE, 4);
  const COLORREF fg = RGB(255, 0, 0), bg = RGB(0, 0, 255);
  struct PenCase {
    int setting;
    UINT style;
    int width;
  } pens[] = {{1, PS_INSIDEFRAME, 1}, {6, PS_INSIDEFRAME, 6}, {1001, PS_DASH, 1}, {1003, PS_DASHDOT, 1},
              {1004, PS_DASHDOTDOT, 1}};
  bar.SetPenSetting(5);
  for (const PenCase& c : pens) {
    // Whatever width was chosen before, a styled pen is one pixel wide.
    bar.SetPenSetting(c.setting);
    const LOGPEN pen = bar.GetPen(fg);
    EXPECT_EQ(pen.lopnStyle, c.style) << c.setting;
    EXPECT_EQ(pen.lopnWidth.x, c.width) << c.setting;
    EXPECT_EQ(pen.lopnWidth.y, c.width) << c.setting;
    EXPECT_EQ(pen.lopnColor, fg);
  }
  // Solid: filled with the background colour; a hatch in the foreground colour.
  LOGBRUSH brush = bar.GetBrush(fg, bg);
  EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(brush.lbColor, bg);
  bar.SetPatternSetting(HS_CROSS);
  brush = bar.GetBrush(fg, bg);
  EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(brush.lbColor, fg);
  EXPECT_EQ(brush.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
  // The areas below the grid: pen and pattern side by side, the options under them.
  const CRect grid = bar.GetGridRect(), pen = bar.GetPenRect(), pattern = bar.GetPatternRect(), options = bar.GetOptionsRect();
  EXPECT_EQ(pen.top, grid.bottom + 4);
  EXPECT_EQ(pen.Height(), 20);
  EXPECT_EQ(pattern.left, pen.right + 4);
  EXPECT_EQ(pattern.right, grid.right);
  EXPECT_EQ(options.top, grid.bottom + 28);
  EXPECT_EQ(options.Height(), 24);
  EXPECT_EQ(bar.GetExtraHeight(), options.bottom - bar.GetColorsRect().top + 4);
}

// The shell's side as the statement writer asks it: external files, the proposed name, the memory
// flags and the resource file's folder.
class ScriptSite : public RE_IResourceItemSite {
 public:
  std::string directory, proposed = "LOGO.BMP";
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE NotifyChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FillResourceCombo(HWND, const CLSID*, RE_IResourceID*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetComboResource(HWND, RE_IResourceID**) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetDefaultFileName(const char*, char** name) override {
    *name = RE_TaskStrDup(proposed.c_str());
    return S_OK;
  }
  BOOL STDMETHODCALLTYPE IsFileNameUsed(const char*) override { return FALSE; }
  HRESULT STDMETHODCALLTYPE UsesExternalFiles() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MakeExportFileName(const char*, char**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetResourceFilePath(char**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindEditorDocument(RE_IResourceID*, const CLSID*, RE_IResourceEditorDoc**) override {
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetMemoryFlagsText(WORD, char** text) override {
    *text = RE_TaskStrDup("MOVEABLE PURE");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReturnFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResourceTypeText(char**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ActivateItem() override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE Is32Bit() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsExtendedFormat() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE RequireExtendedFormat() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResourceDirectory(char** dir) override {
    *dir = RE_TaskStrDup(directory.c_str());
    return S_OK;
  }
  HWND STDMETHODCALLTYPE GetViewWindow() override { return nullptr; }
};

// A graphics document whose image file is the bytes "IMAGE", answering its questions from a list.
class ScriptDoc : public GE_CDocument {
 public:
  explicit ScriptDoc(ScriptSite* site) { m_pSite = site; }
  std::vector<std::string> asked;
  bool answer = true;
  GE_CImage* GetImage() override { return nullptr; }
  const char* GetPreferenceSection() const override { return "Pref: Test"; }
  void GetDefaultZooms(int& left, int& right) const override { left = 1, right = 4; }
  void RecordPixelChange(UINT) override {}
  HRESULT LoadBytes(const std::vector<uint8_t>&) override { return S_OK; }
  HRESULT SaveBytes(std::vector<uint8_t>&) override { return S_OK; }
  HRESULT SaveFileData(std::vector<uint8_t>& out) override {
    out = {'I', 'M', 'A', 'G', 'E'};
    return S_OK;
  }
  HRESULT WriteScript(CFile* file, IStream*) override { return WriteScriptWithFile(file, 1106, 1107); }
  bool AskYesNo(UINT id, const std::string& text) override {
    asked.push_back(std::to_string(id) + "? " + text);
    return answer;
  }
  void ShowMessage(UINT id, const std::string& text) override { asked.push_back(std::to_string(id) + ": " + text); }
};

std::string ScriptOf(CMemFile& file) {
  const ULONGLONG size = file.GetLength();
  std::string text(static_cast<size_t>(size), '\0');
  file.SeekToBegin();
  if (size) file.Read(text.data(), static_cast<UINT>(size));
  return text;
}

std::string HostText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(GraphicsScript, TheStatementNamesTheImageFileWrittenBesideTheScript) {
  pftest::TempDir dir;
  std::filesystem::create_directories(dir.host("sub"));
  ScriptSite site;
  site.directory = pf::WindowsFileName(dir.host());
  struct Case {
    const char* fileName;  // the document's own name; empty: the one the shell proposes
    const char* written;   // the host file under the folder
    const char* statement;
  } cases[] = {
      {"", "LOGO.BMP", " BITMAP MOVEABLE PURE \"LOGO.BMP\"\r\n"},
      // A file in a folder below: every backslash doubled in the statement.
      {"sub\\PIC.BMP", "sub/PIC.BMP", " BITMAP MOVEABLE PURE \"sub\\\\PIC.BMP\"\r\n"},
  };
  for (const Case& c : cases) {
    ScriptDoc doc(&site);
    if (*c.fileName) doc.SetFileName(c.fileName);
    CMemFile script;
    EXPECT_EQ(doc.WriteScript(&script, nullptr), S_OK) << c.fileName;
    EXPECT_EQ(ScriptOf(script), c.statement);
    EXPECT_EQ(HostText(dir.host(c.written)), "IMAGE");
    EXPECT_TRUE(doc.asked.empty());
    // Saving again writes the file anew.
    std::ofstream(dir.host(c.written), std::ios::binary) << "OLD CONTENTS";
    CMemFile again;
    EXPECT_EQ(doc.WriteScript(&again, nullptr), S_OK);
    EXPECT_EQ(HostText(dir.host(c.written)), "IMAGE");
  }
}

// Each tool's cursor comes from the module's cursors: the pointing tools have their hot spot at
// their tip, the shape tools at the cross's centre, the text tool in its I-beam.
TEST(GraphicsTools, EachToolLoadsItsOwnCursor) {
  ScriptSite site;
  ScriptDoc doc(&site);
  const struct {
    UINT command;
    POINT hot;
  } cases[] = {{38010, {1, 30}}, {38004, {1, 30}}, {38009, {2, 29}}, {38011, {15, 15}},
               {38005, {15, 15}}, {38001, {15, 15}}, {38006, {15, 16}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(doc.OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr));
    doc.LoadToolCursor();
    ASSERT_NE(doc.GetToolCursor(), nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(doc.GetToolCursor(), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, static_cast<DWORD>(c.hot.x));
    EXPECT_EQ(info.yHotspot, static_cast<DWORD>(c.hot.y));
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
}

// The preview: the image centred in the rectangle, a frame one pixel outside it (left and top
// white, right and bottom grey); an image larger than the rectangle starts at its corner and is
// clipped to it.
TEST(GraphicsPreview, TheImageIsCentredInAFrame) {
  struct PreviewDoc : ScriptDoc {
    explicit PreviewDoc(ScriptSite* site) : ScriptDoc(site) {}
    GE_CImage image{TRUE};
    GE_CImage* GetImage() override { return &image; }
  };
  ScriptSite site;
  PreviewDoc doc(&site);
  ASSERT_TRUE(doc.image.Create(4, 3, 4));
  ASSERT_TRUE(doc.image.ToDevice());
  doc.image.ClearRect(RECT{0, 0, 4, 3}, RGB(255, 0, 0));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, target);
  const RECT all{0, 0, 20, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RE_IResourcePreview* preview = nullptr;
  ASSERT_EQ(doc.InternalQueryInterface(&IID_RE_IResourcePreview, reinterpret_cast<void**>(&preview)), S_OK);
  const RECT place{2, 2, 12, 11};  // 10 x 9: the image at (5, 5)
  EXPECT_EQ(preview->DrawPreview(dc, &place), S_OK);
  auto at = [&](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(at(8, 7), RGB(255, 0, 0));
  EXPECT_EQ(at(4, 4), RGB(255, 255, 255)) << "top left of the frame";
  EXPECT_EQ(at(6, 4), RGB(255, 255, 255)) << "top";
  EXPECT_EQ(at(4, 6), RGB(255, 255, 255)) << "left";
  EXPECT_EQ(at(9, 6), RGB(128, 128, 128)) << "right";
  EXPECT_EQ(at(6, 8), RGB(128, 128, 128)) << "bottom";
  EXPECT_EQ(at(3, 3), RGB(0, 0, 0)) << "nothing outside the frame";
  // Too large for a 2 x 2 rectangle at (14, 14): from its corner, clipped.
  const RECT small{14, 14, 16, 16};
  EXPECT_EQ(preview->DrawPreview(dc, &small), S_OK);
  EXPECT_EQ(at(14, 14), RGB(255, 0, 0));
  EXPECT_EQ(at(16, 16), RGB(0, 0, 0)) << "clipped";
  EXPECT_EQ(at(13, 13), RGB(0, 0, 0)) << "the frame clipped too";
  preview->Release();
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

// An icon's preview: its transparent pixels show what is behind, its opaque ones their colour,
// whatever colours the caller's DC holds (the browser's highlighted row leaves white text on dark
// blue, which once turned every transparent pixel dark blue), in the edit form and the storage
// form alike.
TEST(GraphicsPreview, TransparentPixelsShowTheBackground) {
  struct PreviewDoc : ScriptDoc {
    explicit PreviewDoc(ScriptSite* site) : ScriptDoc(site) {}
    GE_CImage image{TRUE};
    GE_CImage* GetImage() override { return &image; }
  };
  for (bool storage : {false, true}) {
    SCOPED_TRACE(storage ? "storage form" : "edit form");
    ScriptSite site;
    PreviewDoc doc(&site);
    ASSERT_TRUE(doc.image.Create(4, 3, 4));
    ASSERT_TRUE(doc.image.CreateMaskFilled(0xFF));
    ASSERT_TRUE(doc.image.ToDevice());
    SetPixel(doc.image.GetImageDC(), 1, 1, RGB(255, 0, 0));
    SetPixel(doc.image.GetMaskDC(), 1, 1, RGB(0, 0, 0));
    // Transparent: black in the picture; the rest of the new image is white there, the screen's
    // inverse.
    SetPixel(doc.image.GetImageDC(), 0, 0, RGB(0, 0, 0));
    SetPixel(doc.image.GetImageDC(), 3, 2, RGB(0, 0, 0));
    if (storage) {
      ASSERT_TRUE(doc.image.ToDib());
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 20, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    const RECT all{0, 0, 20, 20};
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 128));
    RE_IResourcePreview* preview = nullptr;
    ASSERT_EQ(doc.InternalQueryInterface(&IID_RE_IResourcePreview, reinterpret_cast<void**>(&preview)), S_OK);
    const RECT place{2, 2, 12, 11};  // the image at (5, 5)
    EXPECT_EQ(preview->DrawPreview(dc, &place), S_OK);
    auto at = [&](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(6, 6), RGB(255, 0, 0)) << "opaque";
    EXPECT_EQ(at(5, 5), RGB(192, 192, 192)) << "transparent";
    EXPECT_EQ(at(8, 7), RGB(192, 192, 192)) << "transparent";
    EXPECT_EQ(at(7, 5), RGB(63, 63, 63)) << "inverse";
    preview->Release();
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
  }
}

TEST(GraphicsScript, AFileThatCannotBeCreatedAsksWhetherToSkipTheResource) {
  pftest::TempDir dir;
  ScriptSite site;
  site.directory = pf::WindowsFileName(dir.host());
  site.proposed = "missing\\LOGO.BMP";  // its folder does not exist
  for (bool skip : {true, false}) {
    ScriptDoc doc(&site);
    doc.answer = skip;
    CMemFile script;
    EXPECT_EQ(doc.WriteScript(&script, nullptr), skip ? static_cast<HRESULT>(0x00070000) : E_ABORT);
    EXPECT_EQ(ScriptOf(script), "") << "no statement for a skipped resource";
    ASSERT_EQ(doc.asked.size(), 1u);
    EXPECT_EQ(doc.asked[0], "1529? Error creating file " + site.directory + "\\missing\\LOGO.BMP.\n"
                            "Would you like to skip this resource and continue saving?");
  }
}

TEST(GraphicsScript, AnImageFileOutsideTheResourceFilesFolderIsWrittenOnlyWhenConfirmed) {
  pftest::TempDir dir;
  std::filesystem::create_directories(dir.host("project"));
  ScriptSite site;
  site.directory = pf::WindowsFileName(dir.host("project"));
  for (bool confirm : {false, true}) {
    ScriptDoc doc(&site);
    doc.answer = confirm;
    doc.SetFileName("..\\OUT.BMP");
    CMemFile script;
    EXPECT_EQ(doc.WriteScript(&script, nullptr), confirm ? S_OK : E_ABORT);
    ASSERT_EQ(doc.asked.size(), 1u);
    EXPECT_NE(doc.asked[0].find("outside the folder of the resource file"), std::string::npos) << doc.asked[0];
    EXPECT_EQ(std::filesystem::exists(dir.host("OUT.BMP")), confirm);
  }
}

// A step that logs what is done to it.
struct LoggedStep : GE_CUndoAction {
  LoggedStep(std::string* log, UINT id, const char* name) : log(log), name(name) { description = id; }
  ~LoggedStep() override { *log += std::string("~") + name + " "; }
  void Undo() override { *log += std::string("undo ") + name + " "; }
  void Redo() override { *log += std::string("redo ") + name + " "; }
  std::string* log;
  const char* name;
};

TEST(GraphicsUndo, TheLibrarysStepsGoToTheFrameworksManager) {
  UR_InitLibrary();
  const int levels = UR_GetUndoLevels();
  UR_SetUndoLevels(2);
  std::string log;
  BOOL modified = FALSE;
  {
    GE_CFrameworkUndo manager(&modified);
    GE_CUndoList list;
    list.UseManager(&manager);
    list.Perform(std::make_unique<LoggedStep>(&log, 1506, "line"));
    EXPECT_TRUE(modified);
    list.Perform(std::make_unique<LoggedStep>(&log, 1508, "rect"));
    // The third step drops the oldest at the level limit.
    list.Perform(std::make_unique<LoggedStep>(&log, 1507, "pencil"));
    EXPECT_EQ(log, "~line ");
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.LastDescription(), 1507u);
    CStringList names;
    manager.Holder().FillUndoList(names);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_STREQ(names.GetHead(), "Pencil") << "the step's string, most recent first";
    EXPECT_STREQ(names.GetTail(), "Rectangle");
    log.clear();
    EXPECT_TRUE(list.Undo());
    EXPECT_TRUE(list.CanRedo());
    EXPECT_TRUE(list.Redo());
    EXPECT_EQ(log, "undo pencil redo pencil ");
    // A cancelled stroke: undone and forgotten, nothing left to redo.
    log.clear();
    list.Revoke();
    EXPECT_EQ(log, "undo pencil ~pencil ");
    EXPECT_FALSE(list.CanRedo());
    EXPECT_EQ(list.LastDescription(), 1508u);
    // New data: every step goes.
    log.clear();
    list.Clear();
    EXPECT_EQ(log, "~rect ");
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.Undo());
  }
  UR_SetUndoLevels(levels);
}

TEST(GraphicsPalette, AColourDroppedOnTheBarBecomesTheForeground) {
  ScriptSite site;
  ScriptDoc doc(&site);
  GE_CPaletteBar bar(&doc, FALSE, 4);
  GE_CColorDataSource colour(RGB(12, 34, 56));
  COleDataObject carried;
  carried.Attach(colour.GetDataObject(), FALSE);
  COleDataSource plain;
  COleDataObject other;
  other.Attach(plain.GetDataObject(), FALSE);
  COleDropTarget& target = bar.GetDropTarget();
  // A colour is offered as a copy with Ctrl held, else as a move, the bar highlighted; other data
  // is refused.
  EXPECT_EQ(target.OnDragEnter(nullptr, &carried, MK_CONTROL, CPoint(5, 5)), static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  EXPECT_TRUE(bar.IsHighlighted());
  EXPECT_EQ(target.OnDragOver(nullptr, &carried, 0, CPoint(6, 6)), static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  target.OnDragLeave(nullptr);
  EXPECT_FALSE(bar.IsHighlighted());
  EXPECT_EQ(target.OnDragEnter(nullptr, &other, 0, CPoint(5, 5)), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  EXPECT_FALSE(target.OnDrop(nullptr, &other, DROPEFFECT_MOVE, CPoint(5, 5)));
  EXPECT_EQ(doc.GetForegroundColor(), RGB(0, 0, 0));
  EXPECT_TRUE(target.OnDrop(nullptr, &carried, DROPEFFECT_MOVE, CPoint(5, 5)));
  EXPECT_FALSE(bar.IsHighlighted());
  EXPECT_EQ(doc.GetForegroundColor(), RGB(12, 34, 56));
  carried.Detach();
  other.Detach();
}

}  // namespace
