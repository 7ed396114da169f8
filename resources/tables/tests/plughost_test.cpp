// The table documents on the editor framework: the menu editor reaches the file's string table
// and accelerator table through the shell's item site (FindEditorDocument by class identifier,
// then the other document's model), and the documents load and save through the shell's calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "appfw/file.h"
#include "oleglue/oleglue.h"
#include "plughost.h"
#include "preview.h"
#include "tables/accel.h"
#include "tables/hex.h"
#include "tables/menu.h"
#include "tables/strings.h"
#include "tables/version.h"

namespace {

using namespace tables;

// The shell's side: the documents of the file by their editors' class identifiers.
class FakeItemSite : public ::RE_IResourceItemSite {
 public:
  std::map<std::string, RE_IResourceEditorDoc*> docs;  // by the CLSID's bytes

  static std::string Key(const CLSID& c) { return std::string(reinterpret_cast<const char*>(&c), sizeof c); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE NotifyChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FillResourceCombo(HWND, const CLSID*, RE_IResourceID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetComboResource(HWND, RE_IResourceID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDefaultFileName(const char*, char**) override { return E_NOTIMPL; }
  BOOL STDMETHODCALLTYPE IsFileNameUsed(const char*) override { return FALSE; }
  HRESULT STDMETHODCALLTYPE UsesExternalFiles() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE MakeExportFileName(const char*, char**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetResourceFilePath(char**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindEditorDocument(RE_IResourceID*, const CLSID* editor, RE_IResourceEditorDoc** doc) override {
    auto it = editor ? docs.find(Key(*editor)) : docs.end();
    if (it == docs.end()) return E_NOINTERFACE;
    *doc = it->second;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMemoryFlagsText(WORD, char** text) override {
    *text = RE_TaskStrDup("MOVEABLE PURE");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReturnFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResourceTypeText(char** text) override {
    *text = RE_TaskStrDup("MYDATA");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ActivateItem() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Is32Bit() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsExtendedFormat() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequireExtendedFormat() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResourceDirectory(char**) override { return E_NOTIMPL; }
  HWND STDMETHODCALLTYPE GetViewWindow() override { return nullptr; }
};

template <typename TModel>
class CTestTableDoc : public CTableDoc {
 public:
  CTestTableDoc() { SetModel(std::make_unique<TModel>(this, this)); }
  TModel* M() const { return static_cast<TModel*>(Model()); }
  UndoStack* GetUndo() override { return &M()->undo(); }
  void DiscardHints() override { (void)M()->TakeHints(); }
  std::optional<ResourceId> ItemID() override {
    if constexpr (std::is_same_v<TModel, CMenuEditorDoc>) return M()->CurrentId();
    return std::nullopt;
  }
  RE_IResourceEditorDoc* Editor() { return static_cast<RE_IResourceEditorDoc*>(GetInterface(&IID_RE_IResourceEditorDoc)); }
  void Attach(FakeItemSite* site) { Editor()->SetSite(site, nullptr); }
  HRESULT Load(const std::vector<uint8_t>& bytes) {
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    return LoadResourceData(&file, nullptr, static_cast<ULONG>(bytes.size()), nullptr);
  }
  std::vector<uint8_t> Save() {
    CMemFile file;
    EXPECT_EQ(SaveResourceData(&file, nullptr), S_OK);
    const ULONGLONG size = file.GetLength();
    BYTE* data = file.Detach();
    std::vector<uint8_t> out(data, data + size);
    free(data);
    return out;
  }
};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutText16(std::vector<uint8_t>& out, const std::string& text) {
  for (char c : text) Put16(out, static_cast<uint8_t>(c));
  Put16(out, 0);
}

// A menu "&File" with "&Open" (100).
std::vector<uint8_t> FileOpenMenu() {
  std::vector<uint8_t> menu = {0, 0, 0, 0};
  Put16(menu, kMfPopup | kMfEnd);
  PutText16(menu, "&File");
  Put16(menu, kMfEnd);
  Put16(menu, 100);
  PutText16(menu, "&Open");
  return menu;
}

const CLSID kStrings = {0xa00b5ae0, 0x3a6e, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const CLSID kAccels = {0xe70e5300, 0x44b6, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

TEST(TableDocuments, TheMenuEditorFindsTheFilesTablesThroughTheShellsSite) {
  // A menu "&File" with "&Open" (100); strings 100 and 101; Ctrl+O for 100.
  const std::vector<uint8_t> menu = FileOpenMenu();
  std::vector<uint8_t> strings;
  Put16(strings, 2);
  for (auto [id, text] : {std::pair<uint16_t, std::string>{100, "Opens a file"}, {101, "Saves"}}) {
    Put16(strings, id);
    Put16(strings, static_cast<uint16_t>(text.size()));
    strings.insert(strings.end(), text.begin(), text.end());
  }
  const std::vector<uint8_t> accels = {kVirtKey | kControl | kLastEntry, 0, 'O', 0, 100, 0, 0, 0};

  FakeItemSite site;
  auto* menuDoc = new CTestTableDoc<CMenuEditorDoc>;
  auto* stringDoc = new CTestTableDoc<CStringDoc>;
  auto* accelDoc = new CTestTableDoc<CAccelDoc>;
  for (CTableDoc* d : std::initializer_list<CTableDoc*>{menuDoc, stringDoc, accelDoc}) d->m_bAutoDelete = FALSE;
  menuDoc->Attach(&site);
  stringDoc->Attach(&site);
  accelDoc->Attach(&site);
  ASSERT_EQ(menuDoc->Load(menu), S_OK);
  ASSERT_EQ(stringDoc->Load(strings), S_OK);
  ASSERT_EQ(accelDoc->Load(accels), S_OK);
  EXPECT_EQ(menuDoc->Save(), menu);
  EXPECT_EQ(stringDoc->Save(), strings);
  EXPECT_EQ(accelDoc->Save(), accels);
  ASSERT_EQ(menuDoc->M()->SelectElement(2), 0);  // the bar, "&File", "&Open"

  // Neither table in the file yet.
  ConnectPage page = menuDoc->M()->Connect();
  EXPECT_EQ(page.prompt, "No string table");
  EXPECT_EQ(page.key, "No accelerator table");

  site.docs[FakeItemSite::Key(kStrings)] = stringDoc->Editor();
  site.docs[FakeItemSite::Key(kAccels)] = accelDoc->Editor();
  page = menuDoc->M()->Connect();
  EXPECT_EQ(page.prompt, "Opens a file");
  EXPECT_TRUE(page.promptEnabled);
  EXPECT_EQ(page.key, "Ctrl+\"O\"");
  EXPECT_TRUE(page.keyButtons);

  // Next Key... changes the command's entry in the other document, a typed prompt its string.
  ASSERT_EQ(menuDoc->RunEdit("nextkey Ctrl+Shift+VK_F5"), 0);
  ASSERT_EQ(accelDoc->M()->entries().size(), 1u);
  EXPECT_EQ(accelDoc->M()->entries()[0]->key, 0x74u);
  EXPECT_EQ(accelDoc->M()->entries()[0]->flags, kVirtKey | kShift | kControl);
  EXPECT_EQ(accelDoc->M()->undo().UndoDescriptions().front(), "Set key");
  ASSERT_EQ(menuDoc->RunEdit("prompt Opens\\ta file"), 0);
  EXPECT_EQ(stringDoc->M()->GetString(100), "Opens\\ta file");

  for (CTableDoc* d : std::initializer_list<CTableDoc*>{menuDoc, stringDoc, accelDoc}) delete d;
}

// The selected item as the property window sees it: its ID through the document's ID dictionary
// (one of its own while the shell gives none); an ID from the ID field is one undo step of the
// editor. A key the Connect page captures marks the accelerator document changed, so that the
// shell saves it.
TEST(TableDocuments, TheIDFieldAndTheConnectPageChangeTheirDocuments) {
  RE_InitIDManager();  // as the shell does at start-up
  const std::vector<uint8_t> menu = FileOpenMenu();
  const std::vector<uint8_t> accels = {kVirtKey | kControl | kLastEntry, 0, 'O', 0, 100, 0, 0, 0};
  FakeItemSite site;
  auto* menuDoc = new CTestTableDoc<CMenuEditorDoc>;
  auto* accelDoc = new CTestTableDoc<CAccelDoc>;
  menuDoc->m_bAutoDelete = accelDoc->m_bAutoDelete = FALSE;
  menuDoc->Attach(&site);
  accelDoc->Attach(&site);
  site.docs[FakeItemSite::Key(kAccels)] = accelDoc->Editor();
  ASSERT_EQ(menuDoc->Load(menu), S_OK);
  ASSERT_EQ(accelDoc->Load(accels), S_OK);
  ASSERT_EQ(menuDoc->M()->SelectElement(2), 0);

  RE_IPropertyObject* object = menuDoc->ItemObject();
  RE_IResourceID* shown = object->GetResourceID();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetKind(), static_cast<ULONG>(RE_IDKIND_NUMBER));
  EXPECT_EQ(shown->GetValue(), 100);
  RE_IResourceIDDictionary* dictionary = menuDoc->Dictionary();
  ASSERT_NE(dictionary, nullptr);
  UINT error = 0;
  RE_IResourceID* typed = dictionary->ParseText("ID_OPEN2=110", &error, object, 0);
  ASSERT_NE(typed, nullptr) << error;
  EXPECT_EQ(object->SetResourceID(typed), S_OK);
  const CMenuItem* item = menuDoc->M()->current();
  ASSERT_TRUE(item->id);
  EXPECT_EQ(item->id->ScriptName(), "ID_OPEN2");
  EXPECT_EQ(item->id->value, 110);
  EXPECT_EQ(menuDoc->M()->undo().UndoDescriptions().size(), 1u);
  ASSERT_EQ(menuDoc->RunCommand(kCmdUndo), 0);
  EXPECT_EQ(menuDoc->M()->current()->id->value, 100);
  ASSERT_EQ(menuDoc->RunCommand(kCmdRedo), 0);

  EXPECT_FALSE(accelDoc->IsResourceModified());
  ASSERT_TRUE(menuDoc->M()->SetConnectKey(0x74, kVirtKey | kShift | kControl));
  menuDoc->TouchOtherDocument(kAccelEditorClsid);
  EXPECT_TRUE(accelDoc->IsResourceModified());
  ASSERT_EQ(accelDoc->M()->entries().size(), 2u);  // the new ID's key is a new entry
  EXPECT_EQ(accelDoc->M()->entries()[1]->id.value, 110);
  EXPECT_EQ(accelDoc->M()->entries()[1]->key, 0x74u);

  delete menuDoc;
  delete accelDoc;
}

// The model's steps live on the framework's undo manager: the tool bar's drop-down lists them
// newest first, a choice of n undoes (or redoes) n at once, the undo levels of Preferences hold,
// and a new load starts with no steps.
TEST(TableDocuments, StepsLiveOnTheFrameworksUndoManager) {
  const std::vector<uint8_t> menu = FileOpenMenu();
  FakeItemSite site;
  auto* doc = new CTestTableDoc<CMenuEditorDoc>;
  doc->m_bAutoDelete = FALSE;
  doc->Attach(&site);
  ASSERT_EQ(doc->Load(menu), S_OK);
  ASSERT_EQ(doc->M()->SelectElement(2), 0);  // "&Open"
  ASSERT_EQ(doc->RunCommand(kCmdNewItem), 0);
  const std::vector<uint8_t> withItem = doc->Save();
  ASSERT_EQ(doc->RunEdit("text &Print"), 0);
  ASSERT_EQ(doc->RunEdit("flag checked"), 0);
  const std::vector<uint8_t> edited = doc->Save();

  UR_CActionStateHolder& holder = doc->UndoManager().Holder();
  auto listed = [](const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) out.emplace_back(static_cast<const char*>(list.GetNext(pos)));
    return out;
  };
  CStringList undoList, redoList;
  holder.FillUndoList(undoList);
  EXPECT_EQ(listed(undoList), (std::vector<std::string>{"Set flags", "Set text", "New item"}));
  EXPECT_EQ(doc->M()->undo().UndoDescriptions(), listed(undoList));

  doc->UndoSteps(false, 2);
  EXPECT_EQ(doc->Save(), withItem);
  EXPECT_EQ(holder.UndoCount(), 1);
  holder.FillRedoList(redoList);
  EXPECT_EQ(listed(redoList), (std::vector<std::string>{"Set text", "Set flags"}));
  doc->UndoSteps(true, 2);
  EXPECT_EQ(doc->Save(), edited);
  // More than the manager holds: every step there is undone, and no more.
  doc->UndoSteps(false, 5);
  EXPECT_EQ(doc->Save(), menu);
  doc->UndoSteps(true, 3);
  EXPECT_EQ(doc->Save(), edited);

  // Two levels kept: the oldest step leaves, so undoing all comes back to the item alone.
  const int levels = UR_GetUndoLevels();
  UR_SetUndoLevels(2);
  ASSERT_EQ(doc->RunEdit("text &Print all"), 0);
  EXPECT_EQ(doc->UndoManager().Holder().UndoCount(), 2);
  doc->UndoSteps(false, 2);
  EXPECT_EQ(doc->M()->undo().CanUndo(), false);
  EXPECT_NE(doc->Save(), menu);
  UR_SetUndoLevels(levels);

  // A new load starts with no steps.
  ASSERT_EQ(doc->Load(menu), S_OK);
  EXPECT_FALSE(doc->UndoManager().Holder().CanUndo());
  EXPECT_FALSE(doc->UndoManager().Holder().CanRedo());
  delete doc;
}

// A white picture of 400 x 300 to draw previews in, read back by pixel.
struct PreviewPicture {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  PreviewPicture() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 400, 300);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 400, 300};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~PreviewPicture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
  // Whether any pixel of the rows [top, bottom) in the columns [left, right) is not white.
  bool Drawn(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (At(x, y) != RGB(255, 255, 255)) return true;
    return false;
  }
};

// The previews the shell's browser asks for: the string table's and the accelerator table's
// headings with the two rules under them and the rows in the bold font until a row would start
// below the rectangle (a blue line above the first string of a block of 16); the hex dump inside
// the rectangle less 3 pixels. The device context comes back as it was given.
TEST(TablePreviews, ListsAndTheHexDumpAreDrawnInTheirRectangles) {
  TEXTMETRICA bold{}, normal{};
  TableFont(0, &bold);
  TableFont(1, &normal);
  const int rules = 5 + normal.tmHeight + 2, firstRow = 5 + normal.tmHeight + 6;
  FakeItemSite site;

  // Strings 1 to 40: rows from firstRow, one bold height apart, while they start above 120.
  std::vector<uint8_t> strings;
  Put16(strings, 40);
  for (uint16_t id = 1; id <= 40; ++id) {
    const std::string text = "string " + std::to_string(id);
    Put16(strings, id);
    Put16(strings, static_cast<uint16_t>(text.size()));
    strings.insert(strings.end(), text.begin(), text.end());
  }
  auto* stringDoc = new CTestTableDoc<CStringDoc>;
  stringDoc->m_bAutoDelete = FALSE;
  stringDoc->Attach(&site);
  ASSERT_EQ(stringDoc->Load(strings), S_OK);
  {
    PreviewPicture picture;
    const int before = GetBkMode(picture.dc);
    const CRect rect(0, 0, 400, 120);
    DrawStringPreview(CDC::FromHandle(picture.dc), rect, *stringDoc->M());
    EXPECT_EQ(GetBkMode(picture.dc), before);
    EXPECT_TRUE(picture.Drawn(5, 5, 60, 5 + normal.tmHeight)) << "the headings";
    EXPECT_EQ(picture.At(5, rules), GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF) << "the grey rule";
    EXPECT_EQ(picture.At(5, rules + 1), RGB(0, 0, 0)) << "the black rule";
    EXPECT_EQ(picture.At(394, rules + 1), RGB(0, 0, 0)) << "the rule ends 5 pixels in";
    EXPECT_EQ(picture.At(395, rules + 1), RGB(255, 255, 255));
    EXPECT_EQ(picture.At(4, rules + 1), RGB(255, 255, 255));
    EXPECT_TRUE(picture.Drawn(5, firstRow, 400, firstRow + bold.tmHeight)) << "the first string";
    // The last row starts above 120 and may reach below it; nothing starts below it.
    const int rows = (120 - firstRow + bold.tmHeight - 1) / bold.tmHeight;
    const int lastRow = firstRow + (rows - 1) * bold.tmHeight;
    EXPECT_TRUE(picture.Drawn(5, lastRow, 400, lastRow + bold.tmHeight)) << "the last row";
    EXPECT_FALSE(picture.Drawn(0, lastRow + bold.tmHeight, 400, 300)) << "a row started below the rectangle";
  }
  {
    // The whole height: the string 16 (row 15) under a blue line, the string 15 under none.
    PreviewPicture picture;
    DrawStringPreview(CDC::FromHandle(picture.dc), CRect(0, 0, 400, 300), *stringDoc->M());
    const int row16 = firstRow + 15 * bold.tmHeight;
    ASSERT_LT(row16, 300);
    EXPECT_EQ(picture.At(200, row16), RGB(0, 0, 255));
    EXPECT_EQ(picture.At(200, row16 - bold.tmHeight), RGB(255, 255, 255));
  }
  delete stringDoc;

  // Ctrl+A for 40001: "VIRTUAL" in the third column (55 average widths on).
  const std::vector<uint8_t> accels = {kVirtKey | kControl | kLastEntry, 0, 'A', 0, 0x41, 0x9C, 0, 0};
  auto* accelDoc = new CTestTableDoc<CAccelDoc>;
  accelDoc->m_bAutoDelete = FALSE;
  accelDoc->Attach(&site);
  ASSERT_EQ(accelDoc->Load(accels), S_OK);
  {
    PreviewPicture picture;
    DrawAccelPreview(CDC::FromHandle(picture.dc), CRect(0, 0, 400, 120), *accelDoc->M());
    const int third = 5 + 55 * bold.tmAveCharWidth;
    EXPECT_TRUE(picture.Drawn(third, 5, third + 30, 5 + normal.tmHeight)) << "Type:";
    EXPECT_TRUE(picture.Drawn(third, firstRow, third + 40, firstRow + bold.tmHeight)) << "VIRTUAL";
    EXPECT_FALSE(picture.Drawn(0, firstRow + bold.tmHeight, 400, 300)) << "one entry, one row";
  }
  delete accelDoc;

  // 64 bytes: four lines of the dump, inside (3, 3)-(197, 37) of (0, 0)-(200, 40).
  std::vector<uint8_t> bytes(64, 0xAB);
  auto* hexDoc = new CTestTableDoc<CHexEditorDoc>;
  hexDoc->m_bAutoDelete = FALSE;
  hexDoc->Attach(&site);
  ASSERT_EQ(hexDoc->Load(bytes), S_OK);
  {
    PreviewPicture picture;
    DrawHexPreview(CDC::FromHandle(picture.dc), CRect(0, 0, 200, 40), *hexDoc->M());
    EXPECT_TRUE(picture.Drawn(3, 3, 197, 37)) << "the dump";
    EXPECT_FALSE(picture.Drawn(197, 0, 400, 300)) << "right of the rectangle less 3";
    EXPECT_FALSE(picture.Drawn(0, 37, 400, 300)) << "below the rectangle less 3";
    EXPECT_FALSE(picture.Drawn(0, 0, 3, 300)) << "left of it";
  }
  delete hexDoc;

  // A new version resource (one block) with a second block: the header's 5 lines from 5 pixels
  // down with its separator, the first block's 13 lines 4 pixels under the header, the second
  // only where the rectangle still reaches.
  auto* versionDoc = new CTestTableDoc<CVersionDoc>;
  versionDoc->m_bAutoDelete = FALSE;
  versionDoc->Attach(&site);
  ASSERT_EQ(versionDoc->M()->InitNewResource(), 0);
  ASSERT_EQ(versionDoc->RunCommand(kCmdNewBlock), 0);
  ASSERT_EQ(versionDoc->M()->blocks().size(), 2u);
  const int h = normal.tmHeight;
  const int firstBlock = 5 + 5 * h + 4, secondBlock = firstBlock + 13 * h + 6;
  auto title = [](const char* language, const char* charset) { return std::string(language) + ", " + charset; };
  for (const int bottom : {secondBlock, secondBlock + 1}) {
    PreviewPicture picture;
    DrawVersionPreview(CDC::FromHandle(picture.dc), CRect(0, 0, 400, bottom), *versionDoc->M(), title);
    EXPECT_TRUE(picture.Drawn(5, 5, 100, 5 + h)) << "File OS:";
    EXPECT_EQ(picture.At(100, 5 + 5 * h + 1), RGB(0, 0, 0)) << "the header's separator";
    EXPECT_TRUE(picture.Drawn(5, firstBlock, 300, firstBlock + h)) << "the first block's title";
    EXPECT_EQ(picture.At(100, firstBlock + 13 * h + 3), RGB(0, 0, 0)) << "the first block's separator";
    EXPECT_EQ(picture.Drawn(0, secondBlock, 400, 300), bottom > secondBlock) << "the second block, bottom " << bottom;
  }
  {
    // A rectangle too low for any block still shows the first.
    PreviewPicture picture;
    DrawVersionPreview(CDC::FromHandle(picture.dc), CRect(0, 0, 400, 20), *versionDoc->M(), title);
    EXPECT_TRUE(picture.Drawn(5, firstBlock, 300, firstBlock + h));
    EXPECT_FALSE(picture.Drawn(0, secondBlock, 400, 300));
  }
  delete versionDoc;
}

// The menu's preview: the menu bar framed in black at (5, 5), the box of its first popup "&File"
// below its entry, in it the first popup "&Recent" opened beside its row (its box right of the
// File box); the second popup "&Help" stays closed.
TEST(TablePreviews, TheMenuBarIsDrawnWithItsFirstPopupsOpen) {
  std::vector<uint8_t> menu = {0, 0, 0, 0};
  Put16(menu, kMfPopup);
  PutText16(menu, "&File");
  Put16(menu, 0);
  Put16(menu, 100);
  PutText16(menu, "&Open\tCtrl+O");
  Put16(menu, 0);  // a separator
  Put16(menu, 0);
  PutText16(menu, "");
  Put16(menu, kMfPopup | kMfEnd);
  PutText16(menu, "&Recent");
  Put16(menu, kMfEnd);
  Put16(menu, 101);
  PutText16(menu, "first");
  Put16(menu, kMfPopup | kMfEnd);
  PutText16(menu, "&Help");
  Put16(menu, kMfEnd);
  Put16(menu, 102);
  PutText16(menu, "&About");
  FakeItemSite site;
  auto* doc = new CTestTableDoc<CMenuEditorDoc>;
  doc->m_bAutoDelete = FALSE;
  doc->Attach(&site);
  ASSERT_EQ(doc->Load(menu), S_OK);
  PreviewPicture picture;
  DrawMenuPreview(CDC::FromHandle(picture.dc), CRect(0, 0, 400, 300), *doc->M()->menuBar());
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  EXPECT_EQ(picture.At(5, 5), black) << "the bar's frame";
  EXPECT_EQ(picture.At(4, 5), white);
  EXPECT_EQ(picture.At(5, 4), white);
  // The bar's bottom frame: down column 5 from the top.
  int barBottom = 6;
  while (barBottom < 100 && picture.At(6, barBottom) != black) ++barBottom;
  ASSERT_LT(barBottom, 100);
  // The File box starts at the first entry's left (6) on the bar's last row; its right frame.
  EXPECT_EQ(picture.At(6, barBottom + 3), black) << "the File box's left frame";
  EXPECT_EQ(picture.At(5, barBottom + 3), white);
  int fileRight = 8;
  while (fileRight < 400 && picture.At(fileRight, barBottom + 3) != black) ++fileRight;
  ASSERT_LT(fileRight, 400);
  // The Recent box lies to the right of the File box (it starts 5 pixels left of the row's end and
  // reaches past it).
  EXPECT_TRUE(picture.Drawn(fileRight + 1, barBottom, 400, 300)) << "the Recent box";
  // Nothing but the two boxes below the bar: Help's box stays closed, so right of the Recent box
  // and below the bar the picture is white.
  int recentRight = fileRight + 1;
  for (int x = fileRight + 1; x < 400; ++x)
    if (picture.Drawn(x, barBottom + 1, x + 1, 300)) recentRight = x;
  EXPECT_FALSE(picture.Drawn(recentRight + 1, barBottom + 1, 400, 300));
  EXPECT_LT(recentRight, 300);
  delete doc;
}

}  // namespace
