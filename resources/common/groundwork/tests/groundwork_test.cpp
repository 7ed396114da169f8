// The editor framework's palette: its size, button rectangles and hit test, where it goes first,
// which palette shows; and the server item's extent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "groundwork/groundwork.h"
#include "groundwork/hexview.h"
#include "oleglue/oleglue.h"
#include "pftest.h"

namespace {

// Checks the editor framework from pure arithmetic up to live windows and COM interfaces. The
// palette and hex view tests first compare computed positions with fixed numbers, then drive real
// windows with messages and look at visibility or at the bytes in a memory stream. The document
// tests run a minimal document against a fake site whose public fields each test sets, and read
// the message boxes shown from a log file. Documents are created with new and ended through
// OnCloseDocument, after the test has released its interface pointers.
TEST(PaletteBar, RowsSizeAndButtonRectangles) {
  const UINT ids[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  RE_CPaletteBar three, two;
  three.SetButtons(ids, 15, 3);
  two.SetButtons(ids, 15, 2);
  EXPECT_EQ(three.GetRows(15), 5);
  EXPECT_EQ(two.GetRows(15), 8);
  // Neighbouring buttons share their one-pixel border.
  EXPECT_EQ(three.CalcSize(15), CSize(3 + 3 + 3 * 22 + 1, 11 + 3 + 5 * 21 + 1));
  // The first button starts at the margins, 3 and 11, and is 23 by 22 pixels; the next one starts
  // 22 to the right or 21 down.
  EXPECT_EQ(three.GetItemRect(0), CRect(3, 11, 26, 33));
  EXPECT_EQ(three.GetItemRect(4), CRect(25, 32, 48, 54));
  // Index 14 in two columns is column 0 of row 7, so its top is 11 + 7 * 21 = 158.
  EXPECT_EQ(two.GetItemRect(14), CRect(3, 158, 26, 180));
}

TEST(PaletteBar, HitTestFindsTheButtonUnderThePoint) {
  const UINT ids[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  RE_CPaletteBar bar;
  // The points sit on both sides of each limit. A shared border pixel belongs to the button on its
  // right: x = 24 is still button 0, x = 25 is button 1. At (47, 95) the place exists in the grid,
  // but its index 14 is past the last button.
  bar.SetButtons(ids, 14, 3);  // 5 rows, the last with two buttons
  struct Case {
    int x, y, index;
  } cases[] = {
      {3, 11, 0},    {2, 11, -1},  {3, 10, -1},  {24, 11, 0},  {25, 11, 1},  {69, 11, 2},
      {70, 11, -1},  {3, 32, 3},   {30, 95, 13}, {47, 95, -1}, {3, 121, -1}, {69, 32, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(bar.HitTest(c.x, c.y), c.index) << c.x << "," << c.y;
}

// The three views cover a palette that fits, one that would cross the right and bottom edges, and
// one that would start left of and above the screen. In the first, the corner is (400 + 25, 100 +
// 15).
TEST(PaletteBar, FirstPlacementBesideTheMainViewInsideTheScreen) {
  const CSize screen(1024, 768), size(72, 130);
  struct Case {
    CRect view;
    CPoint at;
  } cases[] = {
      {CRect(100, 100, 400, 300), CPoint(425, 115)},
      {CRect(600, 700, 980, 760), CPoint(1024 - 10 - 72, 768 - 10 - 130)},
      {CRect(-500, -200, -120, 100), CPoint(0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(RE_CPaletteBar::FirstPlacement(c.view, size, screen), c.at);
}

TEST(PaletteBar, OnlyThePlacedCurrentPaletteShows) {
  const UINT ids[2] = {1, 2};
  RE_CPaletteBar a, b;
  ASSERT_TRUE(a.Create(nullptr, 10, 10));
  ASSERT_TRUE(b.Create(nullptr, 50, 10));
  a.SetButtons(ids, 2, 2);
  b.SetButtons(ids, 2, 2);
  RE_CPaletteBar::MakeCurrent(&a);  // never placed: stays hidden
  EXPECT_FALSE(a.IsWindowVisible());
  a.ShowPaletteWindow(TRUE);
  // Hiding b still marks it as placed, which is why making it current shows it below.
  b.ShowPaletteWindow(FALSE);
  RE_CPaletteBar::MakeCurrent(&b);
  EXPECT_FALSE(a.IsWindowVisible());
  EXPECT_TRUE(b.IsWindowVisible());
  RE_CPaletteBar::MakeCurrent(&a);
  EXPECT_TRUE(a.IsWindowVisible());
  EXPECT_FALSE(b.IsWindowVisible());
  // After this no palette is current, so a later MakeCurrent of any palette is a real change and
  // not skipped as a repeat.
  RE_CPaletteBar::HideAll();
  EXPECT_FALSE(a.IsWindowVisible());
  EXPECT_EQ(RE_CPaletteBar::GetCurrent(), nullptr);
}

// Extents are in HIMETRIC units, hundredths of a millimetre, so 3000 is 30 mm. The item has no
// document here, so the answer cannot depend on one.
TEST(ServerItem, TheExtentIs3000SquareForEveryAspect) {
  RE_CServerItem item(nullptr);
  for (DWORD aspect : {DVASPECT_CONTENT, DVASPECT_ICON, DVASPECT_THUMBNAIL}) {
    CSize size;
    EXPECT_TRUE(item.OnGetExtent(aspect, size));
    EXPECT_EQ(size, CSize(3000, 3000));
  }
}

TEST(HexView, TheColumnsOfTheDump) {
  // The arguments are an 8-pixel character, a 13-pixel line and 16 bytes to a row. The hex column
  // starts at 10 * 8 + 5 = 85 and ends after 16 cells of 18 and 15 gaps of 4, at 433; the
  // characters start 5 further on and take 16 * 8 pixels, up to 566.
  RE_HEXLAYOUT l = RE_HEXLAYOUT::Compute(8, 13, 16);
  EXPECT_EQ(l.offsetX, 5);
  EXPECT_EQ(l.hexX, 85);
  EXPECT_EQ(l.cellWidth, 18);
  EXPECT_EQ(l.gap, 4);
  EXPECT_EQ(l.hexEnd, 433);
  EXPECT_EQ(l.asciiX, 438);
  EXPECT_EQ(l.asciiEnd, 566);
  EXPECT_EQ(l.lineHeight, 13);
}

TEST(HexView, TypingHexDigitsAndCharacters) {
  RE_CHexCaret caret;
  BYTE value = 0x00, next = 0;
  bool advance = true;
  // A hex digit replaces one half of the byte, the high one first, so two keys are needed before
  // the caret may advance.
  ASSERT_TRUE(caret.Type('4', value, &next, &advance));
  EXPECT_EQ(next, 0x40);
  EXPECT_FALSE(advance);
  value = next;
  ASSERT_TRUE(caret.Type('1', value, &next, &advance));
  EXPECT_EQ(next, 0x41);
  EXPECT_TRUE(advance);  // the caret moves once, after the low digit
  // The caret is back on the high digit, so only that half of 0x41 changes and the low 1 stays.
  EXPECT_TRUE(caret.Type('f', 0x41, &next, &advance));
  EXPECT_EQ(next, 0xF1);
  EXPECT_FALSE(caret.Type('g', 0xF1, &next, &advance));  // not a digit: ignored
  // In the character column one key replaces the whole byte and advances at once.
  caret.hexColumn = false;
  ASSERT_TRUE(caret.Type('z', 0x00, &next, &advance));
  EXPECT_EQ(next, 'z');
  EXPECT_TRUE(advance);
  EXPECT_FALSE(caret.Type(0x09, 0x00, &next, &advance));  // below 32: ignored
  EXPECT_EQ(RE_HexDisplayChar(0x0A), '\x03');
  EXPECT_EQ(RE_HexDisplayChar('A'), 'A');
}

// With 40 bytes in rows of 16 the last row holds bytes 32 to 39. A move that would leave the data
// is dropped, not shortened: down from 30 would be 46, so the caret stays at 30. Home and End go
// to the ends of the data, not of the row.
TEST(HexView, CaretKeysStayInsideTheData) {
  struct Case {
    int from;
    UINT key;
    int to;
  } cases[] = {
      {16, VK_UP, 0},     {5, VK_UP, 5},     {0, VK_LEFT, 0},   {3, VK_BACK, 2},  {39, VK_RIGHT, 39},
      {38, VK_RIGHT, 39}, {20, VK_DOWN, 36}, {30, VK_DOWN, 30}, {17, VK_HOME, 0}, {2, VK_END, 39},
  };
  for (const Case& c : cases) {
    RE_CHexCaret caret;
    caret.current = c.from;
    // Starting on the low digit shows that a key resets the caret to the high one, even when the
    // position does not change.
    caret.highNibble = false;
    EXPECT_TRUE(caret.Key(c.key, 40, 16));
    EXPECT_EQ(caret.current, c.to) << c.from << " key " << c.key;
    EXPECT_TRUE(caret.highNibble);
  }
  RE_CHexCaret caret;
  EXPECT_TRUE(caret.Key(VK_TAB, 40, 16));
  EXPECT_FALSE(caret.hexColumn);
  EXPECT_FALSE(caret.Key('A', 40, 16));
  caret.current = 50;
  caret.Clamp(40);
  EXPECT_EQ(caret.current, 39);
  // Empty data leaves the caret at 0, not at -1.
  caret.Clamp(0);
  EXPECT_EQ(caret.current, 0);
}

TEST(HexView, AClickFindsTheByteInEitherColumn) {
  const RE_HEXLAYOUT l = RE_HEXLAYOUT::Compute(8, 13, 16);
  bool hex = false;
  EXPECT_EQ(RE_CHexCaret::HitTest(l, CPoint(85, 1), 40, &hex), 0);
  EXPECT_TRUE(hex);
  // Rows start at y = 1, so y = 14 is row 13 / 13 = 1; one cell and gap are 22 pixels wide, so the
  // byte is 16 + 1 = 17.
  EXPECT_EQ(RE_CHexCaret::HitTest(l, CPoint(85 + 22, 14), 40, &hex), 17);
  EXPECT_EQ(RE_CHexCaret::HitTest(l, CPoint(438 + 8 * 3, 27), 40, &hex), 35);
  EXPECT_FALSE(hex);
  EXPECT_EQ(RE_CHexCaret::HitTest(l, CPoint(438 + 8 * 9, 27), 40, &hex), -1);  // beyond the data
  EXPECT_EQ(RE_CHexCaret::HitTest(l, CPoint(40, 5), 40, &hex), -1);            // the offsets
  EXPECT_EQ(RE_CHexCaret::HitTest(l, CPoint(85, 0), 40, &hex), -1);
}

// A hex view over a memory stream, as an editor derives it.
class TestHexView : public CHexView {
 public:
  IStream* stream = nullptr;
  std::vector<std::pair<int, BYTE>> changes;
  // The view works on the test's own stream, and the test keeps the reference it releases at the
  // end.
  void GetStream(COleStreamFile& file) override { file.Attach(stream); }
  void OnByteChanged(int index, BYTE value) override { changes.emplace_back(index, value); }
};

std::vector<BYTE> StreamContents(IStream* stream) {
  std::vector<BYTE> out(64);
  LARGE_INTEGER zero{};
  // The view moves the same stream's position, so reading has to begin with a seek to the start.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  stream->Read(out.data(), static_cast<ULONG>(out.size()), &got);
  // The buffer is cut to the bytes really read, so its size tells the stream's length, up to 64.
  out.resize(got);
  return out;
}

TEST(HexView, KeysAndTypingInTheWindowChangeTheStream) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  BYTE data[20] = {};
  ULONG written = 0;
  stream->Write(data, sizeof data, &written);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "hex", WS_POPUP, 0, 0, 600, 200, nullptr, nullptr));
  auto* view = new TestHexView;
  view->stream = stream;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 200), &parent, 1, nullptr));
  view->OnInitialUpdate();
  // The character width depends on the font in use, so the relation is checked and not a fixed
  // pixel number.
  EXPECT_EQ(view->Layout().hexX, 10 * view->Layout().charWidth + 5);
  view->SendMessage(WM_CHAR, '4', 0);
  view->SendMessage(WM_CHAR, '1', 0);
  EXPECT_EQ(view->Caret().current, 1);
  // SendMessage returns only after the view has handled the key, so each step builds on the caret
  // the last one left: 1 + 16 = 17.
  view->SendMessage(WM_KEYDOWN, VK_DOWN, 0);  // byte 17
  view->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  view->SendMessage(WM_CHAR, 'Z', 0);
  view->SendMessage(WM_KEYDOWN, VK_END, 0);
  view->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  view->SendMessage(WM_CHAR, 'a', 0);
  view->SendMessage(WM_CHAR, 'b', 0);  // the last byte: the caret stays
  EXPECT_EQ(view->Caret().current, 19);
  std::vector<BYTE> bytes = StreamContents(stream);
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes[0], 0x41);
  EXPECT_EQ(bytes[17], 'Z');
  EXPECT_EQ(bytes[19], 0xAB);
  // There is one notice for each accepted key, not for each finished byte: two for byte 0, one for
  // byte 17 and two for byte 19.
  ASSERT_EQ(view->changes.size(), 5u);
  EXPECT_EQ(view->changes[0], std::make_pair(0, BYTE(0x40)));
  parent.DestroyWindow();  // the view goes with it
  stream->Release();
}

// ---- The document base against a recording site ----

// The shell's side as a test sets it up: external files on or off, names in use, a directory.
class FakeSite : public RE_IResourceItemSite {
 public:
  bool external = true;
  std::string used, directory;
  int changed = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE NotifyChanged() override { ++changed; return S_OK; }
  HRESULT STDMETHODCALLTYPE FillResourceCombo(HWND, const CLSID*, RE_IResourceID*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetComboResource(HWND, RE_IResourceID**) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetDefaultFileName(const char* ext, char** name) override {
    *name = RE_TaskStrDup((std::string("LOGO") + ext).c_str());
    return S_OK;
  }
  // The comparison is exact, so "used.bmp" matches "USED.BMP" only if the document has put the
  // name in capitals before asking.
  BOOL STDMETHODCALLTYPE IsFileNameUsed(const char* name) override { return used == name; }
  HRESULT STDMETHODCALLTYPE UsesExternalFiles() override { return external ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE MakeExportFileName(const char*, char**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetResourceFilePath(char**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindEditorDocument(RE_IResourceID*, const CLSID*, RE_IResourceEditorDoc**) override {
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetMemoryFlagsText(WORD, char** text) override {
    *text = RE_TaskStrDup("MOVEABLE");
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

// The smallest concrete document: the name lives in a string, an empty one counts as no name, and
// loading, saving and script writing succeed without doing anything.
class NamedDoc : public RE_CDocument {
 public:
  CString m_name;
  BOOL GetFileName(CString& name) override {
    if (m_name.IsEmpty()) return FALSE;
    name = m_name;
    return TRUE;
  }
  void SetFileName(LPCTSTR name) override { m_name = name; }
  HRESULT LoadResourceData(CFile*, IStream*, ULONG, const void*) override { return S_OK; }
  HRESULT SaveResourceData(CFile*, IStream*) override { return S_OK; }
  HRESULT WriteScript(CFile*, IStream*) override { return S_OK; }
};

// The message boxes shown since the last call (the layer logs each one as a line).
std::vector<std::string> TakeBoxes(const std::string& log) {
  std::vector<std::string> lines;
  FILE* f = std::fopen(log.c_str(), "r");
  // A missing log means that no box was shown, since the file is removed after each reading.
  if (!f) return lines;
  char line[2048];
  while (std::fgets(line, sizeof line, f)) lines.emplace_back(line);
  std::fclose(f);
  std::remove(log.c_str());
  return lines;
}

RE_IResourceEditorDoc* EditorOf(RE_CDocument* doc) {
  void* p = nullptr;
  // GetInterface adds no reference, but QueryInterface does, so the caller has to release the
  // result. It is NULL when the interface is not supported.
  static_cast<IUnknown*>(doc->GetInterface(&IID_IUnknown))->QueryInterface(IID_RE_IResourceEditorDoc, &p);
  return static_cast<RE_IResourceEditorDoc*>(p);
}

TEST(EditorDocument, ANewDocumentAndItsFlagsThroughTheInterface) {
  auto* doc = new NamedDoc;
  RE_IResourceEditorDoc* editor = EditorOf(doc);
  ASSERT_NE(editor, nullptr);
  WORD flags = 0;
  EXPECT_EQ(editor->GetMemoryFlags(&flags), S_OK);
  EXPECT_EQ(flags, 0x1010);
  EXPECT_EQ(editor->IsModified(), S_FALSE);
  EXPECT_EQ(editor->SetMemoryFlags(0x0030), S_OK);
  // Setting the flags through the interface is enough to mark the document as modified.
  EXPECT_EQ(editor->IsModified(), S_OK);
  EXPECT_EQ(editor->HasExternalFile(), S_FALSE);
  EXPECT_EQ(editor->Reserved(7), 0);
  // Every interface of the document answers the others and shares the one count.
  void* preview = nullptr;
  EXPECT_EQ(editor->QueryInterface(IID_RE_IResourcePreview, &preview), S_OK);
  void* property = nullptr;
  EXPECT_EQ(static_cast<IUnknown*>(preview)->QueryInterface(IID_RE_IPropertyObject, &property), S_OK);
  static_cast<IUnknown*>(property)->Release();
  static_cast<IUnknown*>(preview)->Release();
  editor->Release();
  doc->OnCloseDocument();
}

TEST(EditorDocument, TheFrameworkOperationsAreFoundByTheirNumbers) {
  HMODULE module = GetModuleHandleA("groundwork");
  ASSERT_NE(module, nullptr);
  // Callers that link by ordinal depend on these numbers, so renumbering an export breaks them
  // even if its name stays.
  for (int ordinal : {111, 113, 121, 122, 131, 133, 134, 136, 139, 143, 150, 152, 153, 157, 158, 301, 509, 512, 513, 514,
                      516, 601, 604, 605, 606})
    EXPECT_NE(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  auto* doc = new NamedDoc;
  // The exports are plain functions that take the document as their first argument.
  auto setModified = reinterpret_cast<void (*)(RE_CDocument*, BOOL)>(GetProcAddress(module, MAKEINTRESOURCEA(158)));
  auto is32Bit = reinterpret_cast<BOOL (*)(RE_CDocument*)>(GetProcAddress(module, MAKEINTRESOURCEA(150)));
  ASSERT_NE(setModified, nullptr);
  setModified(doc, TRUE);
  EXPECT_TRUE(doc->IsResourceModified());
  EXPECT_FALSE(is32Bit(doc));  // no site: not 32-bit
  doc->OnCloseDocument();
}

TEST(EditorDocument, ChangeFileNameTakesOnlyAFreshValidName) {
  pftest::TempDir dir;
  FakeSite site;
  site.directory = dir.win("") + "\\";
  site.used = "USED.BMP";
  auto* doc = new NamedDoc;
  RE_IResourceEditorDoc* editor = EditorOf(doc);
  editor->SetSite(&site, nullptr);
  const std::string log = dir.host("boxes.log");
  // The Windows environment and the C library's are set separately; both are cleared at the end so
  // that later tests do not write to this log.
  SetEnvironmentVariableA("PF_MSGBOX_LOG", log.c_str());
  setenv("PF_MSGBOX_LOG", log.c_str(), 1);

  EXPECT_FALSE(doc->ChangeFileName("logo", 0, nullptr));  // no current name: nothing, no message
  EXPECT_TRUE(TakeBoxes(log).empty());
  doc->m_name = "OLD.BMP";
  struct Case {
    const char* name;
    bool taken;
    const char* message;  // part of the message shown, or "" for none
  } cases[] = {
      {"", false, "Empty filenames are not allowed"},
      {"used.bmp", false, "is already being used by another item"},
      {"nodir\\x.bmp", false, "is not valid"},
      {"OLD.BMP", false, ""},
      {"new.bmp", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order of the cases matters: the refused names must leave OLD.BMP in place for the fourth
    // case to be a name equal to the current one.
    EXPECT_EQ(doc->ChangeFileName(c.name, 0, nullptr) != FALSE, c.taken);
    std::vector<std::string> boxes = TakeBoxes(log);
    if (*c.message) {
      EXPECT_EQ(boxes.size(), 1u);
      if (!boxes.empty()) {
        EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
      }
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  EXPECT_EQ(std::string(doc->m_name), "NEW.BMP");
  // Once the name was set, no default is proposed.
  CString proposed;
  EXPECT_FALSE(doc->GetDefaultFileName(0, proposed));

  // Without external files a name has no meaning: the change is refused silently, even for the
  // empty name that brought a message before, and the text becomes "N/A".
  site.external = false;
  EXPECT_FALSE(doc->ChangeFileName("", 0, nullptr));
  EXPECT_TRUE(TakeBoxes(log).empty());
  CString text;
  doc->InitFileNameControls(nullptr, 0, 0, text);
  EXPECT_EQ(std::string(text), "N/A");
  unsetenv("PF_MSGBOX_LOG");
  SetEnvironmentVariableA("PF_MSGBOX_LOG", nullptr);
  editor->Release();
  doc->OnCloseDocument();
}

}  // namespace
