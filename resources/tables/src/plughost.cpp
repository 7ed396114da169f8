// The table editors' document base on the editor framework: the model's bytes in and out through
// the shell's streams, its site answered from the shell's item site, its commands routed from the
// frame's menus, tool bar and accelerators.
#include "plughost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "oleglue/oleglue.h"
#include "sundries/dialogfont.h"

// The id by which table documents recognise each other across editors: TouchOtherDocument and
// FindResourceDocument query for it and pass over a document that does not answer. `extern` is
// needed because a const object at namespace scope otherwise has internal linkage.
extern const IID IID_ITableModelSource = {0x3f6c2a41, 0x8e0b, 0x4d57, {0xa1, 0xc9, 0x5b, 0x2e, 0x7d, 0x40, 0xc9, 0x13}};

namespace {

// The bytes of a stream from its current position, `size` of them.
bool ThReadAll(CFile* file, ULONG size, std::vector<uint8_t>& out) {
  // The buffer is sized first, so a short read returns false with the full `size` bytes still in
  // `out`. A size of 0 succeeds without touching the file.
  out.assign(size, 0);
  return size == 0 || file->Read(out.data(), size) == size;
}

// An empty block is skipped because the data pointer of an empty vector may be null. Nothing is
// returned, so the callers report only the model's own failures.
void ThWriteAll(CFile* file, const void* data, size_t size) {
  if (size) file->Write(data, static_cast<UINT>(size));
}

// "{A00B5AE0-3A6E-101B-AFE9-04021C007002}" as a class identifier.
bool ThParseClsid(const char* text, CLSID& out) {
  // The length check comes first, so the fixed offsets below stay inside the text.
  if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') return false;
  // Reads `digits` hex digits of either case from offset `at` into `v`, and gives up at the first
  // character that is not one.
  auto hex = [&](int at, int digits, uint64_t& v) {
    v = 0;
    for (int i = 0; i < digits; ++i) {
      char c = text[at + i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + static_cast<uint64_t>(d);
    }
    return true;
  };
  // For the text above, offset 1 gives Data1 0xA00B5AE0, offset 10 gives Data2 0x3A6E and offset
  // 15 gives Data3 0x101B. A false return can leave the earlier fields already written, so callers
  // use `out` only on true.
  uint64_t v = 0;
  if (!hex(1, 8, v)) return false;
  out.Data1 = static_cast<uint32_t>(v);
  if (!hex(10, 4, v)) return false;
  out.Data2 = static_cast<uint16_t>(v);
  if (!hex(15, 4, v)) return false;
  out.Data3 = static_cast<uint16_t>(v);
  // The last eight bytes are read pair by pair, stepping over the dash at offset 24: AF at 20, E9
  // at 22, then 04 at 25 and on to 02 at 35.
  const int at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(at[i], 2, v)) return false;
    out.Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}

}  // namespace

IMPLEMENT_DYNAMIC(CTableDoc, RE_CDocument)

BEGIN_INTERFACE_MAP(CTableDoc, RE_CDocument)
  INTERFACE_PART(CTableDoc, IID_ITableModelSource, ModelSource)
END_INTERFACE_MAP()

IMPLEMENT_INTERFACE_PART_UNKNOWN(CTableDoc, ModelSource)

reedit::RE_IEditorDocument* CTableDoc::XModelSource::GetModel() {
  // The interface part is nested in the document; METHOD_PROLOGUE works out `pThis`, the document
  // around it, from the part's own address.
  METHOD_PROLOGUE(CTableDoc, ModelSource)
  return pThis->model_.get();
}

reedit::RE_IResourceItemSite* CTableDoc::XModelSource::GetModelSite() {
  METHOD_PROLOGUE(CTableDoc, ModelSource)
  return pThis;
}

// Reached from another document's TouchOtherDocument after it has changed this model directly. No
// snapshot is compared here: the call itself is taken as proof of a change, so the resource is
// marked edited and the views are updated.
void CTableDoc::XModelSource::ModelChanged() {
  METHOD_PROLOGUE(CTableDoc, ModelSource)
  pThis->ModelTouched();
  pThis->UpdateViews();
}

// ---- The model's steps on the framework's undo manager ----

namespace {

// Adapts one step of the model to the framework's action type. The step carries its own undo and
// redo callables, so this class needs no knowledge of what changed.
class CTableAction : public UR_CAction {
 public:
  CTableAction(UR_CActionStateHolder* holder, tables::UndoAction step) : UR_CAction(holder), step_(std::move(step)) {}
  void GetDescription(CString& out) override { out = step_.description.c_str(); }
  BOOL OnUndo() override {
    step_.undo();
    return TRUE;
  }
  BOOL OnRedo() override {
    step_.redo();
    return TRUE;
  }

 private:
  tables::UndoAction step_;
};

// The editor's tool bar: the drop-downs of Undo and Redo list the model's steps and undo or redo
// the chosen ones through the document.
class CTableUndoToolBar : public UR_CToolBar {
 public:
  explicit CTableUndoToolBar(CTableDoc* doc) : UR_CToolBar(&doc->UndoManager().Holder()), doc_(doc) {}

 protected:
  // Both drop-downs arrive here; `id` tells them apart, and `n` is the number of steps to take
  // from the newest one on.
  void OnActionsChosen(UINT id, int n) override { doc_->UndoSteps(id == UR_ID_EDIT_REDO, n); }
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point) {
    // The manager's lists are made anew when the document reloads: the bar follows them.
    SetStateHolder(&doc_->UndoManager().Holder());
    UR_CToolBar::OnRButtonDown(nFlags, point);
  }
  // Windows reports the second press of a quick pair as a double-click, so it is treated as an
  // ordinary press and also gets the current holder.
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point) { OnRButtonDown(nFlags, point); }
  // A press on the bar leaves the active window active: where the bar sits in the shell's main
  // window, the document window keeps the keyboard (the bar's commands go to the document).
  afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }
  DECLARE_MESSAGE_MAP()

 private:
  // Not owned. The bar must not be used after the document is gone.
  CTableDoc* doc_;
};

BEGIN_MESSAGE_MAP(CTableUndoToolBar, UR_CToolBar)
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONDBLCLK()
  ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

}  // namespace

CTableUndo::CTableUndo() : holder_(std::make_unique<UR_CActionStateHolder>()) {}

CTableUndo::~CTableUndo() = default;

void CTableUndo::Record(tables::UndoAction action) {
  // The step's change is made: doing the action only hands it to the manager.
  (new CTableAction(holder_.get(), std::move(action)))->Do();
}

bool CTableUndo::CanUndo() const { return holder_->CanUndo(); }

bool CTableUndo::CanRedo() const { return holder_->CanRedo(); }

bool CTableUndo::Undo() {
  if (!holder_->CanUndo()) return false;
  holder_->UndoActions(1);
  return true;
}

bool CTableUndo::Redo() {
  if (!holder_->CanRedo()) return false;
  holder_->RedoActions(1);
  return true;
}

std::vector<std::string> CTableUndo::UndoDescriptions() const {
  CStringList list;
  holder_->FillUndoList(list);
  std::vector<std::string> out;
  // GetNext returns the string at `pos` and moves `pos` on, to null after the last one. Each text
  // is copied, since the list dies with this call.
  for (POSITION pos = list.GetHeadPosition(); pos;) out.emplace_back(static_cast<const char*>(list.GetNext(pos)));
  return out;
}

// Emptying the lists replaces the holder object, so a pointer taken to the old one is dead
// afterwards. That is why the tool bar sets its holder again on each right press.
void CTableUndo::Clear() { holder_ = std::make_unique<UR_CActionStateHolder>(); }

CTableDoc::CTableDoc() = default;

UR_CToolBar* CTableDoc::CreateUndoToolBar() { return new CTableUndoToolBar(this); }

// The property window holds the document while it shows the document's object and pages.
CTableDoc::~CTableDoc() = default;

// ---- The property pages ----

CTablePage::CTablePage(CTableDoc* doc, UINT templateId, UINT captionId, int pageId)
    : RE_CStdPropertyPage(templateId, captionId), doc_(doc), pageId_(pageId) {}

// The page has no field variables of its own. The document moves the data in both directions, with
// `pDX` telling whether it is loading or saving.
void CTablePage::DoDataExchange(CDataExchange* pDX) {
  RE_CStdPropertyPage::DoDataExchange(pDX);
  doc_->ExchangePage(this, pDX);
}

// Control notifications and the commands of option lists (sent without a control) go to the
// document first.
BOOL CTablePage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // TRUE stops the routing, so the base page sees only what the document declined.
  if (doc_->PageCommand(this, id, code)) return TRUE;
  return RE_CStdPropertyPage::OnCommand(wParam, lParam);
}

void CTablePage::SetControlText(UINT id, const std::string& text) {
  // This helper and the ones below do nothing when the page has no such control, so the document
  // can address a control without checking first; ControlText then gives an empty string.
  if (CWnd* c = Control(id)) c->SetWindowText(text.c_str());
}

std::string CTablePage::ControlText(UINT id) {
  CString text;
  if (CWnd* c = Control(id)) c->GetWindowText(text);
  return static_cast<LPCTSTR>(text);
}

void CTablePage::ShowControl(UINT id, bool show) {
  // SW_SHOWNA makes the control visible without activating it, so the focus stays where the user
  // is typing.
  if (CWnd* c = Control(id)) c->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

void CTablePage::EnableControl(UINT id, bool enable) {
  if (CWnd* c = Control(id)) c->EnableWindow(enable);
}

void CTablePage::SetCheck(UINT id, bool on) {
  if (CWnd* c = Control(id)) c->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

bool CTableDoc::KeyToProperties(const MSG* msg) {
  ::RE_IPropertyWindow* window = GetPropertyWindow();
  // Keys are diverted only while the property window shows this document's object. Otherwise false
  // lets the view handle the message as usual.
  if (!window || !pageShown_ || window->GetPropertyObject() != &itemObject_) return false;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    window->ShowAndActivate();
    return true;
  }
  const UINT ch = static_cast<UINT>(msg->wParam);
  // Takes printable characters only: 'A' (0x41) passes, Tab (0x09), Backspace (0x08) and Delete
  // (0x7F) do not. GetKeyState is negative while Ctrl is down, which leaves shortcuts alone, and a
  // `focus_` of 0 means the object names no field to type into.
  if (msg->message == WM_CHAR && ch >= 0x20 && ch != 0x7F && ::GetKeyState(VK_CONTROL) >= 0 && focus_ != 0) {
    // Characters typed ahead of the move follow the first one into the field.
    HWND focus = ::GetFocus();
    // The focus differs from the message's window when it moved after the character was queued.
    // Typing "ab" quickly, 'a' activates the property window and 'b', still addressed to the view,
    // is sent on to the focused field.
    if (focus && focus != msg->hwnd && window->GetPropertyObject() == &itemObject_ && CPropertyWindow::GetPropertyWindow() &&
        ::IsChild(CPropertyWindow::GetPropertyWindow()->m_hWnd, focus)) {
      ::SendMessageA(focus, WM_CHAR, ch, msg->lParam);
      return true;
    }
    // The first character: the window has to be active before TypeChar hands it the character that
    // caused the move.
    window->ShowAndActivate();
    window->TypeChar(ch);
    return true;
  }
  return false;
}

// Keeps one page per `pageId`: a second call returns the existing page and ignores the template
// and caption passed. The pages are held by unique_ptr, so the returned pointers stay good when
// the vector grows.
CTablePage* CTableDoc::AddOwnPage(UINT templateId, UINT captionId, int pageId) {
  for (const auto& page : pages_)
    if (page->PageId() == pageId) return page.get();
  pages_.push_back(std::make_unique<CTablePage>(this, templateId, captionId, pageId));
  return pages_.back().get();
}

void CTableDoc::SetNoSelection() {
  // The caption is stored even when the window shows something else, since GetCaption reads it
  // later. The window itself is changed only while it shows this document's object, so another
  // editor's selection is left alone.
  caption_ = "No selection";
  ::RE_IPropertyWindow* window = GetPropertyWindow();
  if (window && pageShown_ && window->GetPropertyObject() == &itemObject_) window->SetNoSelection();
}

void CTableDoc::SetMultipleSelection() {
  caption_ = "Multiple selection";
  ::RE_IPropertyWindow* window = GetPropertyWindow();
  if (window && pageShown_ && window->GetPropertyObject() == &itemObject_) window->SetMultipleSelection();
}

// The model's object is shown anew once its first page is added (the pages come right after).
void CTableDoc::SetObject(const std::string& caption, unsigned focus, unsigned field) {
  caption_ = caption;
  focus_ = focus;
  field_ = field;
  // Until AddPage sets this again, UpdateObject, HasPage and KeyToProperties act as though the
  // window were not showing this document.
  pageShown_ = false;
}

void CTableDoc::UpdateObject(const std::string& caption) {
  caption_ = caption;
  ::RE_IPropertyWindow* window = GetPropertyWindow();
  // With another object in the window only the stored caption changes. The focus and field sent
  // below are still those of the last SetObject.
  if (!window || !pageShown_ || window->GetPropertyObject() != &itemObject_) return;
  window->UpdateObject(&m_xEditorDoc, &itemObject_, focus_, field_, ObjectFlags());
}

bool CTableDoc::HasPage(int pageId) {
  ::RE_IPropertyWindow* window = GetPropertyWindow();
  CTablePage* page = PageFor(pageId);
  return window && page && pageShown_ && window->GetPropertyObject() == &itemObject_ &&
         window->HasPage(page->GetPageInterface()) == S_OK;
}

// Only a document edited in a view shows its pages: one whose model another editor changes (the
// menu editor's prompts and keys) leaves the window to that editor.
void CTableDoc::AddPage(const std::string&, int pageId, bool) {
  ::RE_IPropertyWindow* window = GetPropertyWindow();
  CTablePage* page = PageFor(pageId);
  if (!window || !page || GetFirstViewPosition() == nullptr) return;
  if (!pageShown_) {
    // Called for its effect: it makes sure the document has an ID dictionary before the window
    // receives the object.
    Dictionary();
    window->SetIDFieldFlags(IDFieldFlags());
    window->SetObject(&m_xEditorDoc, &itemObject_, focus_, field_, ObjectFlags());
    // Further pages of the same object skip this block and are only added, until SetObject clears
    // the flag for the next object.
    pageShown_ = true;
  }
  window->AddPage(page->GetPageInterface());
}

std::string CTableDoc::GetCurrentPageCaption() {
  ::RE_IPropertyWindow* window = GetPropertyWindow();
  RE_IPropertyPage* page = window ? window->GetCurrentPage() : nullptr;
  // Zero-filled, so the result is an empty string when there is no window or no current page.
  char text[129] = {};
  if (page) page->GetCaption(text, sizeof text);
  return text;
}

void CTableDoc::SelectPageByCaption(const std::string& caption) {
  if (::RE_IPropertyWindow* window = GetPropertyWindow()) window->SelectPageByCaption(caption.c_str());
}

// Uses the dictionary the document already has and creates one only when there is none. The result
// can still be null if creation fails, which GetResourceID checks for.
RE_IResourceIDDictionary* CTableDoc::Dictionary() {
  if (!GetIDDictionary()) {
    RE_IResourceIDDictionary* own = nullptr;
    if (RE_CreateResourceIDDictionary(TRUE, &own) == S_OK && own) {
      m_xEditorDoc.SetIDDictionary(own);
      // Drops the reference from the creation; the document's own reference, taken by
      // SetIDDictionary, keeps the dictionary alive.
      own->Release();
    }
  }
  return GetIDDictionary();
}

int CTableDoc::PageEdit(const std::string& request) {
  // A counter instead of a flag, so a page edit nested in another does not end the outer one's
  // state early.
  ++pageSaving_;
  const int r = RunEdit(request);
  --pageSaving_;
  return r;
}

void CTableDoc::TouchOtherDocument(const char* clsidText) {
  CLSID clsid{};
  ::RE_IResourceItemSite* site = GetSite();
  RE_IResourceEditorDoc* doc = nullptr;
  // A missing site, an unreadable identifier or no open document of that editor means there is
  // nobody to tell, and the call quietly does nothing.
  if (!site || !ThParseClsid(clsidText, clsid) || site->FindEditorDocument(nullptr, &clsid, &doc) != S_OK || !doc) return;
  ITableModelSource* source = nullptr;
  if (doc->QueryInterface(IID_ITableModelSource, reinterpret_cast<void**>(&source)) == S_OK && source) {
    source->ModelChanged();
    source->Release();
  }
}

HRESULT CTableItemObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_RE_IPropertyObject)) {
    *out = this;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The object is a part of the document and has no count of its own. A reference held on it keeps
// the whole document alive.
ULONG CTableItemObject::AddRef() { return static_cast<ULONG>(doc_->ExternalAddRef()); }
ULONG CTableItemObject::Release() { return static_cast<ULONG>(doc_->ExternalRelease()); }

// The element's ID as an object of the dictionary (which keeps it).
RE_IResourceID* CTableItemObject::GetResourceID() {
  std::optional<reedit::ResourceId> id = doc_->ItemID();
  RE_IResourceIDDictionary* dictionary = doc_->Dictionary();
  if (!id || !dictionary) return nullptr;
  if (id->kind == RE_IDKIND_SYMBOL) return dictionary->FindOrAdd(RE_IDKIND_SYMBOL, id->name.c_str(), id->value);
  // A string ID has no number, so 0 is passed for the value; a numeric ID below has no name, so
  // null is passed for that.
  if (id->kind == RE_IDKIND_STRING) return dictionary->FindOrAdd(RE_IDKIND_STRING, id->name.c_str(), 0);
  return dictionary->FindOrAdd(RE_IDKIND_NUMBER, nullptr, id->value);
}

HRESULT CTableItemObject::GetCaption(char** caption) {
  if (!caption) return E_POINTER;
  *caption = RE_TaskStrDup(doc_->PropertyCaption().c_str());
  return S_OK;
}

int CTableItemObject::GetRange() { return doc_->ItemRange(); }

// An ID typed into the ID field: the editor's "id" edit, one undo step.
HRESULT CTableItemObject::SetResourceID(RE_IResourceID* id) {
  // "[None]", where the element may have no ID.
  if (!id) return doc_->ObjectFlags() & RE_PROP_NONEALLOWED ? (doc_->PageEdit("noid") == 0 ? S_OK : S_FALSE) : E_INVALIDARG;
  char* name = nullptr;
  std::string text;
  if (id->GetKind() == RE_IDKIND_SYMBOL && id->GetName(&name) == S_OK && name && *name) {
    // A symbol travels with its value: name IDC_LIST and value 101 become the edit "id
    // IDC_LIST=101". Without a symbol name the number alone is sent, as "id 101".
    text = std::string(name) + "=" + std::to_string(id->GetValue());
  } else {
    text = std::to_string(id->GetValue());
  }
  RE_TaskFree(name);
  // A nonzero result means the model did not take the ID. S_FALSE reports that, and the pages are
  // not shown anew.
  if (doc_->PageEdit("id " + text) != 0) return S_FALSE;
  // The pages show what belongs to the new ID (the Connect page its prompt and key).
  doc_->ShowProperties();
  return S_OK;
}

// After Enter applied the page the editor's view has the focus again.
HRESULT CTableItemObject::ReturnFocus() {
  if (RE_CMainView* main = doc_->GetMainView()) {
    CView* view = main->GetEditorView();
    (view ? view : static_cast<CView*>(main))->SetFocus();
  }
  return S_OK;
}

// A byte image of the model, used to find out whether a command changed anything. Without a model
// it is empty.
std::vector<uint8_t> CTableDoc::ModelState() {
  std::vector<uint8_t> state;
  if (model_) model_->SaveState(state);
  return state;
}

int CTableDoc::Changed(int result, const std::vector<uint8_t>& before) {
  // The bytes decide whether the resource counts as edited, not the result code. A command that
  // leaves the state as it was only refreshes the views.
  if (ModelState() != before) {
    ModelTouched();
  } else {
    UpdateViews();
  }
  return result;
}

void CTableDoc::UpdateViews() {
  // A null sender means that no view is left out. The hints are discarded only after the views
  // have had their update.
  UpdateAllViews(nullptr);
  DiscardHints();
}

int CTableDoc::RunCommand(unsigned id) {
  // 2 is the code for "not handled": OnCmdMsg turns it into FALSE so that the command can be
  // routed further.
  if (!model_) return 2;
  // The snapshot has to be taken before the command runs, or Changed would have nothing older to
  // compare with.
  const std::vector<uint8_t> before = ModelState();
  return Changed(model_->OnCommand(id), before);
}

void CTableDoc::UndoSteps(bool redo, int n) {
  if (!model_) return;
  const std::vector<uint8_t> before = ModelState();
  // Stops at the first step the model refuses, so an `n` larger than the list is harmless. One
  // snapshot covers the whole run: undoing five steps is reported as one change.
  for (int i = 0; i < n; ++i)
    if (model_->OnCommand(redo ? tables::kCmdRedo : tables::kCmdUndo) != 0) break;
  Changed(0, before);
  // The pages (when the window shows this document's element) show it as the steps left it.
  ::RE_IPropertyWindow* window = GetPropertyWindow();
  if (window && pageShown_ && window->GetPropertyObject() == &itemObject_) ShowProperties();
}

int CTableDoc::RunEdit(const std::string& request) {
  if (!model_) return 2;
  const std::vector<uint8_t> before = ModelState();
  return Changed(model_->Edit(request), before);
}

int CTableDoc::RunSelect(int index) {
  if (!model_) return 1;
  const int r = model_->SelectElement(index);
  // Selecting compares no states and does not mark the resource edited; only the views follow.
  UpdateViews();
  return r;
}

void CTableDoc::ModelTouched() {
  ResourceEdited();
  DiscardHints();
}

HRESULT CTableDoc::InitNewResource() {
  RE_CDocument::InitNewResource();
  if (!model_) return E_FAIL;
  const int r = model_->InitNewResource();
  // A negative result is a failure code and is passed on to the caller as it is; the load and save
  // methods below follow the same rule.
  if (r < 0) return r;
  // A new resource starts out modified because it has not been saved yet, whereas LoadResourceData
  // clears the mark.
  SetResourceModified(TRUE);
  UpdateViews();
  return S_OK;
}

HRESULT CTableDoc::LoadResourceData(CFile* file, IStream*, ULONG size, const void* symbols) {
  if (!model_) return E_FAIL;
  std::vector<uint8_t> data, names;
  if (!ThReadAll(file, size, data)) return E_FAIL;
  if (symbols) {
    // {u32 count, zero-terminated names}: the count, then as many names.
    const auto* p = static_cast<const uint8_t*>(symbols);
    uint32_t count = 0;
    // The count is copied out bytewise because the block need not be aligned for a 32-bit read.
    std::memcpy(&count, p, 4);
    size_t at = 4;
    // The block does not state its length, so it is found by walking the names. With count 2 and
    // the names "A" and "BC", `at` goes from 4 to 6 to 9, and 9 bytes are copied.
    for (uint32_t i = 0; i < count; ++i) at += std::strlen(reinterpret_cast<const char*>(p + at)) + 1;
    names.assign(p, p + at);
  }
  // Must be cleared before the load: a model that calls RequireExtendedFormat while reading sets
  // it again, and clearing it afterwards would lose that.
  extended_ = false;
  const int r = model_->LoadFromFile(data, names);
  if (r < 0) return r;
  SetResourceModified(FALSE);
  UpdateViews();
  return S_OK;
}

HRESULT CTableDoc::SaveResourceData(CFile* file, IStream*) {
  if (!model_) return E_FAIL;
  std::vector<uint8_t> data;
  // The model writes into memory first, so a failure leaves the shell's stream untouched.
  const int r = model_->SaveToFile(data);
  if (r < 0) return r;
  ThWriteAll(file, data.data(), data.size());
  return S_OK;
}

HRESULT CTableDoc::WriteScript(CFile* file, IStream*) {
  if (!model_) return E_FAIL;
  std::string text;
  const int r = model_->WriteScript(text);
  if (r < 0) return r;
  ThWriteAll(file, text.data(), text.size());
  return S_OK;
}

BOOL CTableDoc::SaveState(CFile* file, IStream*) {
  if (!model_) return FALSE;
  std::vector<uint8_t> state;
  if (model_->SaveState(state) < 0) return FALSE;
  // The state is preceded by its length in four bytes, which LoadState needs to know where it
  // ends.
  const uint32_t size = static_cast<uint32_t>(state.size());
  ThWriteAll(file, &size, 4);
  ThWriteAll(file, state.data(), state.size());
  return TRUE;
}

BOOL CTableDoc::LoadState(CFile* file, IStream*, ULONG size) {
  // At least the length field must be there. This also keeps `size - 4` below from wrapping round:
  // with size 20, a length of up to 16 is accepted.
  if (!model_ || size < 4) return FALSE;
  uint32_t length = 0;
  if (file->Read(&length, 4) != 4 || length > size - 4) return FALSE;
  std::vector<uint8_t> state;
  if (!ThReadAll(file, length, state) || model_->LoadState(state) < 0) return FALSE;
  UpdateViews();
  return TRUE;
}

// The editor's own commands (its menu, tool bar, palette and accelerators) go to the model once
// the class library's maps have had them; the update pass enables what the model knows.
BOOL CTableDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (RE_CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // A non-null `pHandlerInfo` means the framework only asks who would handle the command, so
  // nothing may be run.
  if (!model_ || pHandlerInfo || !IsEditorCommand(nID)) return FALSE;
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    auto* ui = static_cast<CCmdUI*>(pExtra);
    const tables::UndoStack* undo = GetUndo();
    // An unavailable command is greyed but still answered with TRUE, so that the state set here
    // stands and routing ends.
    if (!CommandAvailable(nID)) {
      ui->Enable(FALSE);
    } else if (nID == tables::kCmdUndo) {
      ui->Enable(undo && undo->CanUndo());
    } else if (nID == tables::kCmdRedo) {
      ui->Enable(undo && undo->CanRedo());
    } else {
      ui->Enable(TRUE);
    }
    return TRUE;
  }
  if (nCode != CN_COMMAND || !CommandAvailable(nID)) return FALSE;
  // Undo and redo do not go through RunCommand, because UndoSteps also shows the property pages
  // again after the step.
  if (nID == tables::kCmdUndo || nID == tables::kCmdRedo) {
    UndoSteps(nID == tables::kCmdRedo, 1);
    return TRUE;
  }
  return RunCommand(nID) != 2;
}

// The commands of the editor's in-place menu (the tool bar's are among them).
bool CTableDoc::IsEditorCommand(UINT id) {
  if (!commandsRead_) {
    // Set before the menu is looked for, so the search happens once even if there is no template
    // or menu; the list then stays empty and no command is taken.
    commandsRead_ = true;
    CDocTemplate* tmpl = GetDocTemplate();
    // A std::function, because the lambda calls itself for each submenu.
    std::function<void(HMENU)> collect = [&](HMENU menu) {
      for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
          // Separators report the ID 0 and are left out, as is the value -1 that GetMenuItemID
          // returns when an item has no ID.
          collect(sub);
        } else if (UINT item = ::GetMenuItemID(menu, i); item != 0 && item != static_cast<UINT>(-1)) {
          commands_.push_back(item);
        }
      }
    };
    if (tmpl && tmpl->m_hMenuInPlaceServer) collect(tmpl->m_hMenuInPlaceServer);
  }
  return std::find(commands_.begin(), commands_.end(), id) != commands_.end();
}

bool CTableDoc::Is32Bit() { return RE_CDocument::Is32Bit() != FALSE; }
// The extended form is the resource's own: read from an extended header or required since (the
// shell's platform then offers the extended formats too).
bool CTableDoc::IsExtendedFormat() { return extended_; }
void CTableDoc::RequireExtendedFormat() {
  extended_ = true;
  RE_CDocument::RequireExtendedFormat();
}

std::string CTableDoc::GetMemoryFlagsText() {
  CString text;
  RE_CDocument::GetMemoryFlagsText(text);
  return static_cast<LPCTSTR>(text);
}

// The resource's ID as the script writes it: the symbol's or string's name, else the value;
// empty while the shell has given the document no ID object.
std::string CTableDoc::GetResourceName() {
  RE_IResourceID* id = GetResourceIDObject();
  if (!id) return std::string();
  char* name = nullptr;
  std::string out;
  if (id->GetName(&name) == S_OK && name && *name) {
    out = name;
  } else {
    out = std::to_string(id->GetValue());
  }
  RE_TaskFree(name);
  return out;
}

std::string CTableDoc::GetResourceTypeText() {
  char* text = nullptr;
  // The type used when there is no site or the site gives no text.
  std::string out = "RCDATA";
  if (GetSite() && GetSite()->GetResourceTypeText(&text) == S_OK && text) out = text;
  RE_TaskFree(text);
  return out;
}

void CTableDoc::ShowMessage(unsigned, const std::string& text) { AfxMessageBox(text.c_str(), MB_OK); }

int CTableDoc::GetProfileValue(const char* section, const char* key, int defaultValue) {
  CWinApp* app = AfxGetApp();
  return app ? static_cast<int>(app->GetProfileInt(section, key, defaultValue)) : defaultValue;
}

void CTableDoc::WriteProfileValue(const char* section, const char* key, int value) {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(section, key, value);
}

// Another table editor's document of the same file, through the shell's item site: the first
// resource of that editor, taken when its name is the one asked for (or either name is not known).
reedit::RE_IEditorDocument* CTableDoc::FindResourceDocument(const char* clsidText, const std::string* name) {
  CLSID clsid{};
  ::RE_IResourceItemSite* site = GetSite();
  if (!site || !ThParseClsid(clsidText, clsid)) return nullptr;
  RE_IResourceEditorDoc* doc = nullptr;
  if (site->FindEditorDocument(nullptr, &clsid, &doc) != S_OK || !doc) return nullptr;
  ITableModelSource* source = nullptr;
  if (doc->QueryInterface(IID_ITableModelSource, reinterpret_cast<void**>(&source)) != S_OK || !source) return nullptr;
  // Both pointers are borrowed from the other document. Releasing the interface does not free
  // them, but they are good only as long as that document is open.
  reedit::RE_IEditorDocument* model = source->GetModel();
  reedit::RE_IResourceItemSite* other = source->GetModelSite();
  source->Release();
  // A null or empty `name` accepts whatever document was found.
  if (name && other && !name->empty()) {
    const std::string otherName = other->GetResourceName();
    if (!otherName.empty() && otherName != *name) return nullptr;
  }
  return model;
}

CFont* TableFont(int index, TEXTMETRICA* metrics) {
  // The shared font comes first, and on this path it is RU_GetSharedFont that receives `metrics`.
  if (CFont* shared = RU_GetSharedFont(index, metrics, nullptr)) return shared;
  static CFont* fallback[2] = {nullptr, nullptr};
  const int i = index == 0 ? 0 : 1;
  if (!fallback[i]) {
    // Made once per style and kept for the life of the program, so callers may hold the pointer
    // and must not delete it. Index 0 is bold, any other index normal; the negative height asks
    // for 11 pixels of character height rather than cell height.
    fallback[i] = new CFont;
    fallback[i]->CreateFont(-11, 0, 0, 0, i == 0 ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  }
  if (metrics) {
    // Metrics can only be read from a device context with the font selected. The old font goes
    // back in before the context is released.
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, fallback[i]->GetSafeHandle());
    ::GetTextMetricsA(dc, metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
  }
  return fallback[i];
}

void TableFillRow(CDC* dc, const DRAWITEMSTRUCT* item, COLORREF& text) {
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  dc->FillSolidRect(&item->rcItem, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  text = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  dc->SetTextColor(text);
  // The row's background is already painted, so the text must not fill its own box over it.
  dc->SetBkMode(TRANSPARENT);
}

IMPLEMENT_DYNAMIC(CTableListView, CView)

BEGIN_MESSAGE_MAP(CTableListBox, CListBox)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CTableListBox::OnLButtonDown(UINT flags, CPoint point) {
  CListBox::OnLButtonDown(flags, point);
  // The list box tracks the mouse itself after a press. Sending it the button-up at once ends that
  // tracking and completes the selection, so the row under the mouse is current before the watch
  // for a drag begins.
  SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
  if (view && GetCurSel() >= 0) view->WatchForDrag(point);
}

BEGIN_MESSAGE_MAP(CTableListView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CTableListView::CTableListView(CTableListBox& list, const char* const* headings, int second, int third, UINT listId,
                               bool leading)
    : m_list(list), m_headings(headings), m_secondWidths(second), m_thirdWidths(third), m_listId(listId), m_leading(leading) {}

void CTableListView::OnDraw(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(192, 192, 192));
  pDC->SetBkMode(TRANSPARENT);
  CFont* old = pDC->SelectObject(TableFont(1));
  // The offsets come from OnCreate, so the headings stand above the columns the list uses.
  const int columns[3] = {0, m_list.second, m_list.third};
  for (int i = 0; i < 3; ++i) pDC->TextOut(5 + columns[i], 5, m_headings[i]);
  pDC->SelectObject(old);
}

void CTableListView::Refill() {
  if (!m_list.m_hWnd || !TableDoc()) return;
  m_list.SetRedraw(FALSE);
  m_list.ResetContent();
  // Only the number of rows matters: the box is owner-drawn and does not store strings, so the
  // text is a filler.
  for (int i = 0, n = RowCount(); i < n; ++i) m_list.AddString("xxx");
  // Setting the selection from code sends no LBN_SELCHANGE, so this does not loop back into the
  // model.
  m_list.SetCurSel(CurrentRow());
  m_list.SetRedraw(TRUE);
  m_list.Invalidate();
}

int CTableListView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  TEXTMETRICA bold{}, normal{};
  TableFont(0, &bold);
  TableFont(1, &normal);
  m_headerHeight = normal.tmHeight;
  // Widths are given in characters and turned into pixels with the bold font's average width: 10
  // characters at 7 pixels each put the second column at 70.
  m_list.second = m_secondWidths * bold.tmAveCharWidth;
  m_list.third = m_thirdWidths * bold.tmAveCharWidth;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                      LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL;
  // Created without a size; OnSize places it.
  if (!m_list.Create(style, CRect(0, 0, 0, 0), this, m_listId)) return -1;
  m_list.SetFont(TableFont(0));
  m_list.SetItemHeight(0, bold.tmHeight + (m_leading ? bold.tmExternalLeading : 0));
  m_list.view = this;
  m_dropTarget.host = this;
  // Returning -1 makes the creation of the window fail, so there is no view without a working drop
  // target.
  return m_dropTarget.Register(this) ? 0 : -1;
}

void CTableListView::OnDestroy() {
  // Done while the window still exists, since the registration belongs to its handle.
  m_dropTarget.Revoke();
  CView::OnDestroy();
}

namespace {
// Two pixels in either direction are enough: (0, -2) starts a drag, (1, 1) does not.
bool ThListDragStarts(int dx, int dy) { return std::abs(dx) >= 2 || std::abs(dy) >= 2; }
}  // namespace

void CTableListView::WatchForDrag(CPoint press) {
  if (!TableWatchForDrag(&m_list, press, ThListDragStarts)) return;
  // Tells a drop on this same view apart from one elsewhere. OnTableDrop clears it during the
  // drag, so a flag still set afterwards means that the rows went to another target.
  m_bDragHere = true;
  const DROPEFFECT effect = TableDoDragDrop(TransferIID(), CurrentBlock());
  // Only a move that ended elsewhere removes the dragged rows here; a copy or a cancelled drag
  // leaves the model alone.
  if (effect == DROPEFFECT_MOVE && m_bDragHere) {
    RemoveDragged();
    TableDoc()->ModelTouched();
  }
  m_bDragHere = false;
}

DROPEFFECT CTableListView::OnTableDragOver(COleDataObject* data, DWORD keys, CPoint) {
  std::vector<uint8_t> block;
  // The block is fetched only to see whether the data is of this table's kind; its contents are
  // not used until the drop.
  if (!TableTransferred(data, TransferIID(), block)) return DROPEFFECT_NONE;
  TableDropFrame(this, &m_list, true);
  return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CTableListView::OnTableDragLeave() { TableDropFrame(this, &m_list, false); }

BOOL CTableListView::OnTableDrop(COleDataObject* data, DROPEFFECT effect, CPoint) {
  TableDropFrame(this, &m_list, false);
  std::vector<uint8_t> block;
  if (!TableTransferred(data, TransferIID(), block)) return FALSE;
  // A move onto the view it started from changes nothing.
  if ((effect != DROPEFFECT_MOVE || !m_bDragHere) && DropBlock(block)) TableDoc()->ModelTouched();
  // When the drag began here, this keeps WatchForDrag from removing rows after its DoDragDrop call
  // returns.
  m_bDragHere = false;
  return TRUE;
}

void CTableListView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  // With a header height of 13 and a client area of 200 by 150, the list goes to (5, 23) and
  // measures 190 by 117. The lower bound of 0 covers a window smaller than its margins, and the
  // handle test covers a size message that comes before the list exists.
  if (m_list.m_hWnd) m_list.MoveWindow(5, m_headerHeight + 10, std::max(0, cx - 10), std::max(0, cy - m_headerHeight - 20));
}

BOOL CTableListView::PreTranslateMessage(MSG* msg) {
  // The property window gets its chance at a key before the list box can use it for its own search
  // or movement.
  if (TableDoc() && TableDoc()->KeyToProperties(msg)) return TRUE;
  return CView::PreTranslateMessage(msg);
}

void CTableListView::OnSetFocus(CWnd*) {
  if (TableDoc()) TableDoc()->ShowProperties();
  // The view itself takes no keyboard input; the focus is handed on to the list.
  if (m_list.m_hWnd) m_list.SetFocus();
}

BOOL CTableListView::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == m_listId && HIWORD(wParam) == LBN_DBLCLK) {
    if (::RE_IPropertyWindow* window = TableDoc() ? TableDoc()->ShellPropertyWindow() : nullptr) window->ShowAndActivate();
    return TRUE;
  }
  if (LOWORD(wParam) == m_listId && HIWORD(wParam) == LBN_SELCHANGE) {
    const int at = m_list.GetCurSel();
    // Acts only on a real row that is not yet the model's current one, so a click on the selected
    // row does not select it again.
    if (at >= 0 && at != CurrentRow() && TableDoc() && TableDoc()->Model()) TableDoc()->Model()->SelectElement(at);
    return TRUE;
  }
  return CView::OnCommand(wParam, lParam);
}

// ---- Drag and drop ----

CTableDataSource::CTableDataSource(const IID& iid, const std::vector<uint8_t>& block) : m_iid(iid) {
  // TRUE ties the memory to the stream, so the last Release frees both. On failure the stream
  // stays null, and TableTransferred then reports false.
  if (CreateStreamOnHGlobal(nullptr, TRUE, &m_stream) != S_OK) {
    m_stream = nullptr;
    return;
  }
  ULONG written = 0;
  if (!block.empty()) m_stream->Write(block.data(), static_cast<ULONG>(block.size()), &written);
}

CTableDataSource::~CTableDataSource() {
  if (m_stream) m_stream->Release();
}

LPUNKNOWN CTableDataSource::GetInterfaceHook(const void* iid) {
  // The interface id is chosen for each source at run time, so it cannot stand in a static
  // interface map. As the class library expects of this hook, the pointer is returned without
  // adding a reference.
  if (std::memcmp(iid, &m_iid, sizeof m_iid) == 0) return &m_xTransfer;
  return COleDataSource::GetInterfaceHook(iid);
}

IMPLEMENT_INTERFACE_PART_UNKNOWN(CTableDataSource, Transfer)

IStream* CTableDataSource::XTransfer::GetStream() {
  METHOD_PROLOGUE(CTableDataSource, Transfer)
  return pThis->m_stream;
}

bool TableTransferred(COleDataObject* data, const IID& iid, std::vector<uint8_t>& block) {
  // FALSE means that no reference is added, so `object` is not released here.
  IDataObject* object = data ? data->GetIDataObject(FALSE) : nullptr;
  ITableTransfer* transfer = nullptr;
  if (!object || object->QueryInterface(iid, reinterpret_cast<void**>(&transfer)) != S_OK || !transfer) return false;
  IStream* stream = transfer->GetStream();
  block.clear();
  if (stream) {
    LARGE_INTEGER start{};
    // Writing the block left the stream position at its end, so it has to go back to the start
    // before reading.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    // A block of 5000 bytes arrives as 4096 and then 904; the read that brings nothing ends the
    // loop.
    uint8_t chunk[4096];
    ULONG got = 0;
    while (stream->Read(chunk, sizeof chunk, &got) == S_OK && got > 0) block.insert(block.end(), chunk, chunk + got);
  }
  transfer->Release();
  // An empty block still counts as transferred; only a missing stream does not.
  return stream != nullptr;
}

DROPEFFECT TableDoDragDrop(const IID& iid, const std::vector<uint8_t>& block) {
  auto* source = new CTableDataSource(iid, block);
  const DROPEFFECT effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  // The source is reference counted, so the creator gives up its own reference instead of deleting
  // an object that others may still hold. DoDragDrop has returned by then, so the drag is over.
  source->InternalRelease();
  return effect;
}

bool TableWatchForDrag(CWnd* wnd, CPoint press, bool (*starts)(int dx, int dy)) {
  wnd->SetCapture();
  MSG msg;
  bool drag = false;
  // A small message loop that runs until the button is released, Escape is pressed or the drag
  // starts. Losing the capture to another window also ends it, with false.
  while (::GetCapture() == wnd->m_hWnd) {
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's own loop
      break;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
    // The message is passed on before leaving, so the window still sees the button change.
    if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN) {
      ::DispatchMessageA(&msg);
      break;
    }
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == wnd->m_hWnd) {
      // Under capture the mouse may be left of or above the window, where coordinates are
      // negative. The cast to short keeps the sign: 0xFFFE becomes -2, not 65534.
      const CPoint at(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
      if (starts(at.x - press.x, at.y - press.y)) {
        drag = true;
        break;
      }
      // Smaller movements are swallowed, so the control does not react to them while the press is
      // being watched.
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  // After Escape or the start of a drag the capture is still held and must be given back before
  // DoDragDrop begins its own tracking.
  if (::GetCapture() == wnd->m_hWnd) ::ReleaseCapture();
  return drag;
}

void TableDropFrame(CWnd* view, CWnd* list, bool show) {
  if (!view->m_hWnd || !list->m_hWnd) return;
  CRect r;
  list->GetWindowRect(&r);
  view->ScreenToClient(&r);
  // The frame lies outside the list: three pixels out and two thick, which leaves one pixel free
  // between frame and list.
  r.InflateRect(3, 3);
  CClientDC dc(view);
  // Hiding paints over the frame with the same grey that OnDraw uses for the background; the two
  // colours have to stay equal or a trace remains.
  const COLORREF c = show ? RGB(0, 0, 0) : RGB(192, 192, 192);
  dc.FillSolidRect(r.left, r.top, r.Width(), 2, c);
  dc.FillSolidRect(r.left, r.bottom - 2, r.Width(), 2, c);
  dc.FillSolidRect(r.left, r.top, 2, r.Height(), c);
  dc.FillSolidRect(r.right - 2, r.top, 2, r.Height(), c);
}
