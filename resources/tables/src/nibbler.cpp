// The hex editor's plug-in for custom resources: the editor descriptor, the document on the
// framework and the hex view (the framework's hex dump over a copy of the model's bytes; every
// typed nibble or character becomes the model's "Data change" step). The model is
// tables::CHexEditorDoc; `FillEditorInfo` with the table descriptor also serves hosts without the
// framework (rehost).
#include <pf/module.h>

#include <algorithm>
#include <cstring>

#include "groundwork/hexview.h"
#include "plughost.h"
#include "preview.h"
#include "tables/hex.h"

namespace {

using namespace tables;

// {64DA71A0-4242-101B-AFE9-04021C007002}
const CLSID kClsidHex = {0x64da71a0, 0x4242, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const UINT kToolBar[3] = {57643, 57644, 0};

RE_IEditorDocument* CreateDocument(reedit::RE_IResourceItemSite* site, reedit::RE_IPropertyWindow* window) {
  return new CHexEditorDoc(site, window);
}

}  // namespace

class CHexResourceDoc : public CTableDoc {
  DECLARE_DYNCREATE(CHexResourceDoc)

 public:
  CHexResourceDoc() { SetModel(std::make_unique<CHexEditorDoc>(this, this)); }
  // The resource's name in the property window's caption and in the lists of an ID's users.
  void GetCaption(CString& caption) override { caption.LoadString(3001); }
  CHexEditorDoc* Hex() const { return static_cast<CHexEditorDoc*>(Model()); }
  tables::UndoStack* GetUndo() override { return &Hex()->undo(); }
  void DiscardHints() override { (void)Hex()->TakeHints(); }
  // The hex editor's clipboard commands and Select All are not built: only Undo and Redo run.
  bool CommandAvailable(UINT id) override { return id == tables::kCmdUndo || id == tables::kCmdRedo; }
  // The shell's preview: the hex dump of the data.
  HRESULT DrawPreview(HDC dc, const RECT* rect) override {
    if (!dc || !rect) return E_INVALIDARG;
    DrawHexPreview(CDC::FromHandle(dc), CRect(*rect), *Hex());
    return S_OK;
  }
};

IMPLEMENT_DYNCREATE(CHexResourceDoc, CTableDoc)

class CHexEditView : public CHexView {
  DECLARE_DYNCREATE(CHexEditView)

 public:
  ~CHexEditView() override {
    if (m_stream) m_stream->Release();
  }
  CHexResourceDoc* Doc() const { return static_cast<CHexResourceDoc*>(m_pDocument); }

  void GetStream(COleStreamFile& file) override {
    if (!m_stream) Refill();
    if (m_stream) file.Attach(m_stream);
  }
  void OnByteChanged(int index, BYTE value) override {
    if (!Doc() || index < 0) return;
    Doc()->Hex()->ChangeByte(static_cast<uint32_t>(index), value);
    m_typing = true;
    Doc()->ModelTouched();
    m_typing = false;
  }
  void OnUpdate(CView* sender, LPARAM hint, CObject* object) override {
    Refill();
    // An undone or redone byte takes the caret (its high nibble).
    for (const auto& [kind, offset] : Doc()->Hex()->TakeHints()) {
      if (kind == kHintCaretTo && !m_typing) {
        m_caret.current = offset;
        m_caret.highNibble = true;
      }
    }
    // While a typed value is written the framework's view draws the one cell itself.
    if (!m_typing) CHexView::OnUpdate(sender, hint, object);
  }

 protected:
  IStream* m_stream = nullptr;
  bool m_typing = false;

  // The stream holds the model's bytes as they are now.
  void Refill() {
    if (!Doc()) return;
    if (!m_stream && CreateStreamOnHGlobal(nullptr, TRUE, &m_stream) != S_OK) m_stream = nullptr;
    if (!m_stream) return;
    const std::vector<uint8_t>& bytes = Doc()->Hex()->data();
    ULARGE_INTEGER size{};
    size.QuadPart = bytes.size();
    m_stream->SetSize(size);
    LARGE_INTEGER start{};
    m_stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG written = 0;
    if (!bytes.empty()) m_stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    m_stream->Seek(start, STREAM_SEEK_SET, nullptr);
  }
};

IMPLEMENT_DYNCREATE(CHexEditView, CHexView)

void FillEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  info->clsid = kClsidHex;
  info->nIDResource = 3000;
  info->pDocClass = RUNTIME_CLASS(CHexResourceDoc);
  info->pViewClass = RUNTIME_CLASS(CHexEditView);
  info->nIDToolBarBitmap = 3004;
  info->pToolBarIDs = kToolBar;
  info->nToolBarIDs = 3;
  info->nIDOleInPlace = 3003;
}

extern "C" PFAPI void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::memcpy(info->clsid, &kClsidHex, 16);
  info->templateId = 3000;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 3004;
  info->toolBarCommands = reinterpret_cast<const uint32_t*>(kToolBar);
  info->toolBarCount = 3;
  info->menuId = 3003;
  info->inPlaceMenuId = 3003;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", RE_EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", RE_EditorDllTerminate)
PF_EXPORTS_END
