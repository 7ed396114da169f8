// tagbench: a test program of the resource editor's common libraries. It opens a symbol header,
// makes one test object (an "edit control") for every IDC_ symbol in it, and shows them in a
// list (Edit > New Dialog adds a "dialog", an object of the Resource range); the selected object's properties show in the property window on two pages (General: the
// resource ID field and the caption; Styles: two check boxes). A new edit control, an ID typed
// into the ID field and a changed caption are actions of the undo manager, undone and redone
// from the Edit menu or the tool bar's drop-down lists. Edit > Resource Symbols opens the
// Resource ID Browser; File > Save Header writes the header back (to OUTPUT when given).
//
//   tagbench HEADER.H [OUTPUT.H]
#include <appfw/appfw.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchdoc.h"
#include "oleglue/oleglue.h"
#include "rewind/rewind.h"
#include "rewind/undobar.h"
#include "sundries/dialogfont.h"
#include "tagbench_res.h"
#include "tagbook/propwnd.h"
#include "tagbook/tagbook.h"

namespace {

// Runs a frame window whose list, property window and undo manager work on one set of test
// controls. main stores the arguments and enters the framework, InitInstance starts the libraries
// and builds the frame, and Open turns the header into IDs and controls. Edits arrive through the
// property pages or a control's property interface, become undo actions, and the actions change
// the control and call the frame back to redraw. IDs are shared by reference, while the actions
// remember them as stream records. OnDestroy takes it all down in a fixed order, before
// ExitInstance ends the libraries.
std::vector<std::string> g_args;

// Takes over a task-allocated string: copies it, then frees the original, so a call that returns
// such a string can be used inside an expression. NULL gives an empty string.
CString TbTake(char* text) {
  CString s(text != nullptr ? text : "");
  RE_TaskFree(text);
  return s;
}

class CBenchFrame;
// Set while a frame exists. Pages and control interfaces reach the undo manager and the list
// through it, and they check it for NULL first.
CBenchFrame* g_frame = nullptr;

// ---------------------------------------------------------------- the test object

class CTestControl : public CCmdTarget {
 public:
  CTestControl() = default;
  // Gives the ID back, so that it does not keep a user pointer to m_xObject, which goes away with
  // this control.
  ~CTestControl() override { Take(nullptr); }

  RE_IPropertyObject* Object() { return &m_xObject; }
  RE_IResourceID* ID() const { return m_pID; }

  // The object's ID from now on: referenced and used, the old one let go.
  void Take(RE_IResourceID* id) {
    // Needed for more than speed: the old ID is released before the new one is referenced, so
    // taking the same ID again could destroy it in between.
    if (id == m_pID) return;
    if (m_pID != nullptr) {
      // The use is removed while the reference is still held, since Release may end the ID's life.
      m_pID->RemoveUser(&m_xObject);
      m_pID->Release();
    }
    m_pID = id;
    if (m_pID != nullptr) {
      m_pID->AddRef();
      m_pID->AddUser(&m_xObject);
    }
  }

  CString m_strCaption;
  // Decides the kind shown in the list, the action's name and whether the control joins the group,
  // so it has to be set before the control is inserted.
  int m_nRange = RE_RANGE_CONTROL;  // an edit control, or a dialog (RE_RANGE_RESOURCE)
  BOOL m_bDisabled = FALSE;
  const char* Kind() const { return m_nRange == RE_RANGE_RESOURCE ? "Dialog" : "Edit"; }
  BOOL m_bTabStop = TRUE;

  BEGIN_INTERFACE_PART(Object, RE_IPropertyObject)
    RE_IResourceID* STDMETHODCALLTYPE GetResourceID() override;
    RE_IResourceIDGroup* STDMETHODCALLTYPE GetIDGroup() override;
    HRESULT STDMETHODCALLTYPE GetCaption(char** caption) override;
    int STDMETHODCALLTYPE GetRange() override;
    HRESULT STDMETHODCALLTYPE AllowsStringID() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetResourceID(RE_IResourceID* id) override;
    HRESULT STDMETHODCALLTYPE ReturnFocus() override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
  END_INTERFACE_PART(Object)
  DECLARE_INTERFACE_MAP()

 private:
  // Holds one reference and one use while not NULL; change it through Take alone, which keeps the
  // two in step.
  RE_IResourceID* m_pID = nullptr;
};

BEGIN_INTERFACE_MAP(CTestControl, CCmdTarget)
  INTERFACE_PART(CTestControl, IID_RE_IPropertyObject, Object)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(CTestControl, Object)

// ---------------------------------------------------------------- the pages

class CGeneralPage : public RE_CStdPropertyPage {
 public:
  CGeneralPage() : RE_CStdPropertyPage(IDD_PAGE_GENERAL, IDS_PAGE_GENERAL) {}
  // The control being shown, not owned. While it is NULL the page exchanges no data of its own.
  CTestControl* m_pControl = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CStylesPage : public RE_CStdPropertyPage {
 public:
  CStylesPage() : RE_CStdPropertyPage(IDD_PAGE_STYLES, IDS_PAGE_STYLES) {}
  CTestControl* m_pControl = nullptr;

 protected:
  // DDX_Check works in both directions, so saving writes the two flags straight into the control.
  // No undo action is made for them, unlike the caption.
  void DoDataExchange(CDataExchange* pDX) override {
    RE_CStdPropertyPage::DoDataExchange(pDX);
    if (m_pControl == nullptr) return;
    DDX_Check(pDX, IDC_DISABLED, m_pControl->m_bDisabled);
    DDX_Check(pDX, IDC_TABSTOP, m_pControl->m_bTabStop);
  }
};

// A page dialog over the selected object's pages.
class COptionsDialog : public CPropertyPageDialog {
 public:
  // The dialog has page objects of its own, so the frame's two pages can stay in the property
  // window while it runs. Both are pointed at the control before the dialog is created.
  COptionsDialog(CWnd* parent, CTestControl* control) : CPropertyPageDialog(IDD_OPTIONS, parent) {
    m_general.m_pControl = control;
    m_styles.m_pControl = control;
  }
  BOOL OnInitDialog() override {
    CPropertyPageDialog::OnInitDialog();
    AddPage(m_general.GetPageInterface());
    AddPage(m_styles.GetPageInterface());
    return TRUE;
  }

 private:
  CGeneralPage m_general;
  CStylesPage m_styles;
};

// ---------------------------------------------------------------- the actions

// Writes an ID's record to a stream from its start (none: an empty stream).
void TbWriteInfo(IStream* stream, RE_IResourceID* id) {
  if (stream == nullptr) return;
  LARGE_INTEGER zero{};
  // The position goes back as well as the size, because SetSize does not move it. Without
  // truncating, a shorter record would leave the tail of a longer one behind it.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER size{};
  stream->SetSize(size);
  if (id != nullptr) id->WriteIDInfo(stream);
}

// The ID a stream's record names, found or made again in the dictionary (none: NULL).
RE_IResourceID* TbReadInfo(IStream* stream, RE_IResourceIDDictionary* dictionary) {
  if (stream == nullptr) return nullptr;
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  RE_IDINFO info;
  // An unreadable record counts as no ID, so the control that takes the result ends up without
  // one.
  if (FAILED(RE_ReadIDInfo(stream, &info))) return nullptr;
  // The lookup has to come before RE_FreeIDInfo, which gives up what the record holds.
  RE_IResourceID* id = dictionary->FindOrAddInfo(&info);
  RE_FreeIDInfo(&info);
  return id;
}

class CBenchFrame : public CFrameWnd {
 public:
  CBenchFrame();
  ~CBenchFrame() override;

  BOOL Open(const std::string& path);
  void ShowSelection();
  void Select(CTestControl* control);
  void Insert(CTestControl* control, int index);
  int Remove(CTestControl* control);
  void Refresh();
  BOOL SaveHeader(const std::string& path);

  // Must stay declared before m_bar, whose initializer uses it: members are initialized in the
  // order of their declaration. OnDestroy deletes it.
  UR_CActionStateHolder* m_pUndo = new UR_CActionStateHolder;
  RE_CBenchDocument m_doc;
  RE_IResourceIDGroup* m_pGroup = nullptr;
  RE_ISourceFileList* m_pFiles = nullptr;
  RE_ISourceFile* m_pFile = nullptr;
  // In the same order as the lines of m_list, so a list index is also an index here. The frame
  // owns a control while it is in this vector; one taken out by undo belongs to its action.
  std::vector<CTestControl*> m_controls;
  CListBox m_list;
  UR_CToolBar m_bar{m_pUndo};
  CPropertyWindow* m_pProperties = nullptr;
  CGeneralPage m_general;
  CStylesPage m_styles;
  std::string m_path;

 protected:
  int OnCreateFrame();
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnSelChange();
  afx_msg void OnNewControl();
  afx_msg void OnNewDialog();
  afx_msg void OnProperties();
  afx_msg void OnSymbols();
  afx_msg void OnRenumber();
  afx_msg void OnResolve();
  afx_msg void OnPageDialog();
  afx_msg void OnSave();
  afx_msg void OnUndo() { m_pUndo->UndoActions(1); }
  afx_msg void OnRedo() { m_pUndo->RedoActions(1); }
  afx_msg void OnUpdateUndo(CCmdUI* ui) { m_pUndo->OnUpdateUndo(ui, IDS_UR_UNDOFORMAT); }
  afx_msg void OnUpdateRedo(CCmdUI* ui) { m_pUndo->OnUpdateRedo(ui, IDS_UR_REDOFORMAT); }
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

// A control made by Edit > New Edit Control: undoing takes it out of the list (its ID leaves
// with it), redoing puts it back with the same ID made again from the record in its streams.
class CNewControlAction : public UR_CAction {
 public:
  CNewControlAction(CBenchFrame* frame, CTestControl* control) : UR_CAction(frame->m_pUndo), m_pFrame(frame), m_pControl(control) {}
  // A control in the list is released by the frame. One that was undone is in no list, so the
  // action holds the last hold on it and lets it go here.
  ~CNewControlAction() override {
    if (!m_bInList) m_pControl->ExternalRelease();
  }
  void GetDescription(CString& out) override { out = m_pControl->m_nRange == RE_RANGE_RESOURCE ? "New Dialog" : "New Control"; }
  BOOL OnDo() override {
    // Redo alone needs the record, since undo just drops the ID. It is written now, while the
    // control still has its ID.
    if (OpenStateStorage()) TbWriteInfo(m_pRedoStream, m_pControl->ID());
    m_pFrame->Insert(m_pControl, -1);
    m_bInList = TRUE;
    return TRUE;
  }
  BOOL OnUndo() override {
    // The place is kept for redo. The third of three controls gives index 2; when redo inserts at
    // 2 into the remaining two, it is third again.
    m_nIndex = m_pFrame->Remove(m_pControl);
    m_pControl->Take(nullptr);
    m_bInList = FALSE;
    return TRUE;
  }
  BOOL OnRedo() override {
    // The ID comes before the insertion, because Insert adds the control to the group and draws
    // its line with the ID's name and value.
    m_pControl->Take(TbReadInfo(m_pRedoStream, m_pFrame->m_doc.m_pDictionary));
    m_pFrame->Insert(m_pControl, m_nIndex);
    m_bInList = TRUE;
    return TRUE;
  }

 private:
  CBenchFrame* m_pFrame;
  CTestControl* m_pControl;
  BOOL m_bInList = FALSE;
  int m_nIndex = -1;
};

// An ID given to a control: the old and the new ID are kept as records in the action's streams.
class CChangeIDAction : public UR_CAction {
 public:
  CChangeIDAction(CBenchFrame* frame, CTestControl* control, RE_IResourceID* id)
      : UR_CAction(frame->m_pUndo), m_pFrame(frame), m_pControl(control), m_pNew(id) {}
  void GetDescription(CString& out) override { out = "Change ID"; }
  BOOL OnDo() override {
    if (!OpenStateStorage()) {
      // The fresh ID nobody took goes back.
      if (m_pNew != nullptr && m_pNew->GetUserCount() == 0 && m_pNew->GetAutoRelease()) m_pNew->Release();
      return FALSE;
    }
    // Both records are written before Take, which may give up the last use of the old ID;
    // afterwards there might be nothing left to record.
    TbWriteInfo(m_pUndoStream, m_pControl->ID());
    TbWriteInfo(m_pRedoStream, m_pNew);
    m_pControl->Take(m_pNew);
    // Redraws the list and leaves the property window alone, whereas undo and redo go through
    // Select, which updates the pages too.
    m_pFrame->Refresh();
    return TRUE;
  }
  BOOL OnUndo() override { return Give(m_pUndoStream); }
  BOOL OnRedo() override { return Give(m_pRedoStream); }

 private:
  // Undo and redo differ just in the stream they read. The ID is looked up in the dictionary again
  // instead of being kept as a pointer, because it may have been destroyed and remade since.
  BOOL Give(IStream* stream) {
    m_pControl->Take(TbReadInfo(stream, m_pFrame->m_doc.m_pDictionary));
    m_pFrame->Select(m_pControl);
    return TRUE;
  }
  CBenchFrame* m_pFrame;
  CTestControl* m_pControl;
  // Used in OnDo and not after it: the action holds no reference, so the pointer may be stale once
  // the control has taken another ID.
  RE_IResourceID* m_pNew;
};

class CCaptionAction : public UR_CAction {
 public:
  // The old caption is read from the control here, so the action must be constructed before the
  // control's text changes.
  CCaptionAction(CBenchFrame* frame, CTestControl* control, const CString& text)
      : UR_CAction(frame->m_pUndo), m_pFrame(frame), m_pControl(control), m_strOld(control->m_strCaption), m_strNew(text) {}
  void GetDescription(CString& out) override { out = "Change Caption"; }
  BOOL OnDo() override { return OnDoFirst(); }
  BOOL OnUndo() override { return Set(m_strOld); }
  BOOL OnRedo() override { return Set(m_strNew); }

 private:
  // Select redraws the list and brings the control's pages up to date, since the change did not
  // come from them.
  BOOL Set(const CString& text) {
    m_pControl->m_strCaption = text;
    m_pFrame->Select(m_pControl);
    return TRUE;
  }
  BOOL OnDoFirst() {
    // Done from the page's own data exchange: the page shows the text already.
    m_pControl->m_strCaption = m_strNew;
    m_pFrame->Refresh();
    return TRUE;
  }
  CBenchFrame* m_pFrame;
  CTestControl* m_pControl;
  CString m_strOld, m_strNew;
};

void CGeneralPage::DoDataExchange(CDataExchange* pDX) {
  RE_CStdPropertyPage::DoDataExchange(pDX);
  if (m_pControl == nullptr) return;
  // The exchange works on a copy, so the control keeps its old text until the action runs.
  // Changing "Edit" to "Name" constructs the action while the control still says "Edit", which
  // becomes the text that undo restores.
  CString caption = m_pControl->m_strCaption;
  DDX_Text(pDX, IDC_CAPTION, caption);
  // The comparison keeps a save with an unchanged caption, such as one after ticking a check box,
  // from adding an empty undo step.
  if (pDX->m_bSaveAndValidate && caption != m_pControl->m_strCaption && g_frame != nullptr)
    (new CCaptionAction(g_frame, m_pControl, caption))->Do();
}

// ---------------------------------------------------------------- the object's interface

#define THIS_CONTROL METHOD_PROLOGUE(CTestControl, Object)

// The pointer is lent without a new reference, and is NULL while the control has no ID.
RE_IResourceID* CTestControl::XObject::GetResourceID() {
  THIS_CONTROL
  return pThis->m_pID;
}

// The edit controls are one group (the controls of one dialog); dialogs belong to none.
RE_IResourceIDGroup* CTestControl::XObject::GetIDGroup() {
  THIS_CONTROL
  return g_frame != nullptr && pThis->m_nRange == RE_RANGE_CONTROL ? g_frame->m_pGroup : nullptr;
}

int CTestControl::XObject::GetRange() {
  THIS_CONTROL
  return pThis->m_nRange;
}

// An edit control with the caption IDC_OK answers Edit "IDC_OK". The caller gets its own copy to
// free.
HRESULT CTestControl::XObject::GetCaption(char** caption) {
  THIS_CONTROL
  CString text = CString(pThis->Kind()) + " \"" + pThis->m_strCaption + "\"";
  *caption = RE_TaskStrDup(text);
  return S_OK;
}

// With a frame the change becomes an undoable action; without one there is no undo manager, and
// the control takes the ID directly.
HRESULT CTestControl::XObject::SetResourceID(RE_IResourceID* id) {
  THIS_CONTROL
  if (g_frame == nullptr) {
    pThis->Take(id);
    return S_OK;
  }
  // The dictionary's fresh ID keeps its creation reference until the control uses it.
  (new CChangeIDAction(g_frame, pThis, id))->Do();
  return S_OK;
}

HRESULT CTestControl::XObject::ReturnFocus() {
  if (g_frame != nullptr) g_frame->m_list.SetFocus();
  return S_OK;
}

HRESULT CTestControl::XObject::ShowObject() {
  THIS_CONTROL
  if (g_frame != nullptr) g_frame->Select(pThis);
  return S_OK;
}

// ---------------------------------------------------------------- the frame

BEGIN_MESSAGE_MAP(CBenchFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_SETFOCUS()
  ON_WM_DESTROY()
  ON_CONTROL(LBN_SELCHANGE, AFX_IDW_PANE_FIRST, OnSelChange)
  ON_COMMAND(ID_NEW_CONTROL, OnNewControl)
  ON_COMMAND(ID_NEW_DIALOG, OnNewDialog)
  ON_COMMAND(ID_PROPERTIES, OnProperties)
  ON_COMMAND(ID_SYMBOLS, OnSymbols)
  ON_COMMAND(ID_RENUMBER, OnRenumber)
  ON_COMMAND(ID_RESOLVE, OnResolve)
  ON_COMMAND(ID_PAGE_DIALOG, OnPageDialog)
  ON_COMMAND(ID_FILE_SAVE, OnSave)
  ON_COMMAND(UR_ID_EDIT_UNDO, OnUndo)
  ON_COMMAND(UR_ID_EDIT_REDO, OnRedo)
  ON_UPDATE_COMMAND_UI(UR_ID_EDIT_UNDO, OnUpdateUndo)
  ON_UPDATE_COMMAND_UI(UR_ID_EDIT_REDO, OnUpdateRedo)
END_MESSAGE_MAP()

CBenchFrame::CBenchFrame() {
  g_frame = this;
  // The group and the dictionary are made before the window exists, so Open and the commands can
  // count on them. OnDestroy releases them, not the destructor.
  RE_CreateResourceIDGroup(&m_pGroup);
  RE_CreateResourceIDDictionary(TRUE, &m_doc.m_pDictionary);
}

CBenchFrame::~CBenchFrame() {
  g_frame = nullptr;
}

// Undo steps, then the controls, then the symbols: each lets go of what the next one owns.
void CBenchFrame::OnDestroy() {
  // The property window goes first, because it shows pages and an object that belong to a control
  // released further down.
  if (m_pProperties != nullptr) m_pProperties->SetNoSelection();
  delete m_pProperties;
  m_pProperties = nullptr;
  // The tool bar is a member and outlives the state holder, so it must forget the pointer before
  // the delete.
  m_bar.SetStateHolder(nullptr);
  // Deleting the undo manager lets actions release the controls that were undone; those still in
  // the list are released by the loop below.
  delete m_pUndo;
  m_pUndo = nullptr;
  for (CTestControl* c : m_controls) {
    // The group drops its pointer to the object before the release that may delete the control.
    m_pGroup->Remove(c->Object());
    c->ExternalRelease();
  }
  m_controls.clear();
  CFrameWnd::OnDestroy();
  if (m_pGroup != nullptr) m_pGroup->Release();
  m_pGroup = nullptr;
  if (m_doc.m_pDictionary != nullptr) m_doc.m_pDictionary->Release();
  m_doc.m_pDictionary = nullptr;
  if (m_pFiles != nullptr) {
    m_pFiles->ReleaseAll();
    m_pFiles->Release();
  }
  m_pFiles = nullptr;
}

// A tool bar picture of two 16 x 15 images: an arrow to the left (Undo) and to the right (Redo).
HBITMAP TbToolBarBitmap() {
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // Made for the screen's DC, not the memory DC: a new memory DC holds a monochrome bitmap, and a
  // bitmap compatible with it would have no colours.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 32, 15);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  RECT all{0, 0, 32, 15};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
  for (int image = 0; image < 2; ++image) {
    const int x0 = image * 16;
    for (int i = 0; i < 5; ++i) {
      // The arrow's head: a triangle 5 pixels deep, then its shaft.
      const int col = image == 0 ? x0 + 3 + i : x0 + 12 - i;
      // Each column is 1 + 2i pixels high: i = 0 fills row 7 alone, i = 4 fills rows 3 to 11, as
      // RECT leaves out its bottom edge. The first image runs from column 3 right to 7, the second
      // from 28 left to 24, so the tips point outwards.
      RECT head{col, 7 - i, col + 1, 8 + i};
      ::FillRect(dc, &head, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    RECT shaft = image == 0 ? RECT{x0 + 8, 6, x0 + 13, 9} : RECT{x0 + 3, 6, x0 + 8, 9};
    ::FillRect(dc, &shaft, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return bitmap;
}

int CBenchFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  static const UINT buttons[] = {UR_ID_EDIT_UNDO, UR_ID_EDIT_REDO};
  if (!m_bar.Create(this)) return -1;
  m_bar.SetBitmap(TbToolBarBitmap());
  m_bar.SetButtons(buttons, 2);
  CRect r(0, 0, 10, 10);
  // The 10 by 10 size is provisional. The pane ID lets the frame's layout stretch the list over
  // the client area that the tool bar leaves free.
  if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, r, this, AFX_IDW_PANE_FIRST))
    return -1;
  // The shared font has to exist already, which is why InitInstance calls RU_CreateSharedFonts
  // before LoadFrame.
  m_list.SetFont(RU_GetSharedFont(1, nullptr, nullptr));
  return 0;
}

void CBenchFrame::OnSetFocus(CWnd*) {
  if (m_list.m_hWnd != nullptr) m_list.SetFocus();
}

BOOL CBenchFrame::Open(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return FALSE;
  m_path = path;
  RE_CreateSourceFileList(&m_pFiles);
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name. "inc/res.h" gives "res.h".
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  RE_CreateSourceFile(m_pFiles, name.c_str(), FALSE, FALSE, &m_pFile);
  RE_IResourceIDDictionary* dictionary = m_doc.m_pDictionary;
  dictionary->SetSourceFileList(m_pFiles);
  dictionary->SetSourceFile(m_pFile);
  std::string line;
  std::vector<RE_IResourceID*> controls;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string define, symbol, value;
    // The first three words decide, so a comment after the value is ignored and a #define without
    // a value is skipped. Reading words also drops the carriage return that binary mode leaves at
    // the line's end.
    if (!(words >> define >> symbol >> value) || define != "#define") continue;
    char* end = nullptr;
    // Base 0 follows the C prefixes: 0x10 is 16 and 010 is 8.
    long number = std::strtol(value.c_str(), &end, 0);
    // The whole word must be a number, so values like (100) or 100L are passed over, as are names
    // the dictionary does not accept.
    if (end == value.c_str() || *end != '\0' || !dictionary->IsValidName(symbol.c_str())) continue;
    RE_IResourceID* id = dictionary->FindOrAdd(RE_IDKIND_SYMBOL, symbol.c_str(), number);
    if (id == nullptr) continue;
    id->SetAutoRelease(FALSE);  // the header's symbols stay while nothing uses them
    id->SetDirty(FALSE);
    if (symbol.rfind("IDC_", 0) == 0) controls.push_back(id);
  }
  dictionary->SetSourceFile(m_pFile);  // the counters from the header's symbols
  dictionary->SetModified(FALSE);
  for (RE_IResourceID* id : controls) {
    auto* control = new CTestControl;
    control->Take(id);
    control->m_strCaption = TbTake([&] {
      char* n = nullptr;
      id->GetName(&n);
      return n;
    }());
    // Inserted without an action, so the header's own controls are not undo steps.
    Insert(control, -1);
  }
  return TRUE;
}

void CBenchFrame::Insert(CTestControl* control, int index) {
  // A negative index or one past the end appends: -1 from a new control becomes 3 when the list
  // holds three.
  if (index < 0 || index > static_cast<int>(m_controls.size())) index = static_cast<int>(m_controls.size());
  m_controls.insert(m_controls.begin() + index, control);
  // The same condition as in GetIDGroup, so a control names the group exactly when it was added to
  // it; keep the two alike.
  if (control->m_nRange == RE_RANGE_CONTROL) m_pGroup->Add(control->Object());
  Select(control);
}

int CBenchFrame::Remove(CTestControl* control) {
  auto it = std::find(m_controls.begin(), m_controls.end(), control);
  if (it == m_controls.end()) return -1;
  const int index = static_cast<int>(it - m_controls.begin());
  // The property window must let go of the object before the control leaves the list, or it would
  // go on showing and applying to it.
  if (m_pProperties != nullptr && m_pProperties->GetPropertyObject() == control->Object()) m_pProperties->SetNoSelection();
  m_controls.erase(it);
  m_pGroup->Remove(control->Object());
  Refresh();
  // The line above the removed one is selected next: removing index 2 selects 1, and removing
  // index 0 selects the new first line.
  if (!m_controls.empty()) Select(m_controls[index > 0 ? index - 1 : 0]);
  return index;
}

// The list's lines: "NAME = VALUE  Edit "CAPTION"".
void CBenchFrame::Refresh() {
  if (m_list.m_hWnd == nullptr) return;
  // Saved because ResetContent clears the selection along with the lines.
  int selected = m_list.GetCurSel();
  m_list.ResetContent();
  for (CTestControl* c : m_controls) {
    char* name = nullptr;
    if (c->ID() != nullptr) c->ID()->GetDisplayText(&name);
    CString line;
    // Format takes variable arguments, so the strings need the LPCSTR casts. The temporary from
    // TbTake lives until the call is over. A control without an ID shows an empty name and -1.
    line.Format("%s = %ld   %s \"%s\"", (LPCSTR)TbTake(name), c->ID() != nullptr ? static_cast<long>(c->ID()->GetValue()) : -1L,
                c->Kind(), (LPCSTR)c->m_strCaption);
    m_list.AddString(line);
  }
  // With the last of three lines selected (2) and two controls left, the selection moves to 1.
  // With none left it becomes -1 and nothing is selected.
  if (selected >= static_cast<int>(m_controls.size())) selected = static_cast<int>(m_controls.size()) - 1;
  if (selected >= 0) m_list.SetCurSel(selected);
}

void CBenchFrame::Select(CTestControl* control) {
  Refresh();
  auto it = std::find(m_controls.begin(), m_controls.end(), control);
  if (it == m_controls.end()) return;
  // SetCurSel sends no LBN_SELCHANGE, so ShowSelection is called by hand below. A control that is
  // not in the list got no further than the redraw.
  m_list.SetCurSel(static_cast<int>(it - m_controls.begin()));
  ShowSelection();
}

void CBenchFrame::ShowSelection() {
  if (m_pProperties == nullptr) return;
  const int index = m_list.GetCurSel();
  if (index < 0 || index >= static_cast<int>(m_controls.size())) {
    m_pProperties->SetNoSelection();
    return;
  }
  CTestControl* control = m_controls[static_cast<size_t>(index)];
  // The pages are pointed at the control before the property window is updated, as their data
  // exchange reads from it.
  m_general.m_pControl = control;
  m_styles.m_pControl = control;
  // For the object already on show the pages stay and are brought up to date; another object, or
  // another state of the window, has both pages added anew.
  if (m_pProperties->GetPropertyObject() == control->Object() && m_pProperties->GetState() == CPropertyWindow::kObject) {
    m_pProperties->UpdateObject(&m_doc, control->Object(), IDC_CAPTION, RE_IDC_RESOURCEID, 0);
    return;
  }
  m_pProperties->SetObject(&m_doc, control->Object(), IDC_CAPTION, RE_IDC_RESOURCEID, 0);
  m_pProperties->AddPage(m_general.GetPageInterface());
  m_pProperties->AddPage(m_styles.GetPageInterface());
}

void CBenchFrame::OnSelChange() { ShowSelection(); }

void CBenchFrame::OnNewControl() {
  RE_IResourceID* id = m_doc.m_pDictionary->CreateForResource("IDC_EDIT", RE_RANGE_CONTROL, m_pGroup);
  if (id == nullptr) return;
  auto* control = new CTestControl;
  // The control has its ID before the action runs, because OnDo records that ID for redo.
  control->Take(id);
  control->m_strCaption = "Edit";
  (new CNewControlAction(this, control))->Do();
}

void CBenchFrame::OnNewDialog() {
  RE_IResourceID* id = m_doc.m_pDictionary->CreateForResource("IDD_DIALOG", RE_RANGE_RESOURCE, nullptr);
  if (id == nullptr) return;
  auto* dialog = new CTestControl;
  // Set before the action is done, as Insert would otherwise add the dialog to the group of the
  // edit controls.
  dialog->m_nRange = RE_RANGE_RESOURCE;
  dialog->Take(id);
  dialog->m_strCaption = "Dialog";
  (new CNewControlAction(this, dialog))->Do();
}

void CBenchFrame::OnProperties() {
  if (m_pProperties == nullptr) return;
  m_pProperties->Show(TRUE);
  m_pProperties->SetFocus();
}

void CBenchFrame::OnSymbols() {
  const int index = m_list.GetCurSel();
  RE_IResourceID* initial = index >= 0 && index < static_cast<int>(m_controls.size()) ? m_controls[static_cast<size_t>(index)]->ID() : nullptr;
  m_doc.m_pDictionary->Browse(initial);
  // The browser works on the dictionary itself, while the list and the ID field show copies of
  // names and values, so both are read again.
  Refresh();
  if (m_pProperties != nullptr) m_pProperties->RefreshIDField();
}

void CBenchFrame::OnRenumber() {
  m_doc.m_pDictionary->RenumberAll();
  Refresh();
  if (m_pProperties != nullptr) m_pProperties->RefreshIDField();
}

void CBenchFrame::OnResolve() {
  m_pGroup->ResolveDuplicates();
  Refresh();
  if (m_pProperties != nullptr) m_pProperties->RefreshIDField();
}

void CBenchFrame::OnPageDialog() {
  const int index = m_list.GetCurSel();
  if (index < 0 || index >= static_cast<int>(m_controls.size())) return;
  COptionsDialog dialog(this, m_controls[static_cast<size_t>(index)]);
  dialog.RunModal();
  Refresh();
  // The check boxes write to the control without an action, so the property window would go on
  // showing the old state without this call.
  ShowSelection();
}

// The header again: the file's symbols by value, the counter symbols after them.
BOOL CBenchFrame::SaveHeader(const std::string& path) {
  std::string text = "// Symbols of the resource script.\r\n//\r\n";
  // Read-only IDs are collected here, apart from the rest, so they can be written as a block at
  // the end whatever their order in the iteration.
  std::string counters;
  RE_IResourceIDIterator* it = nullptr;
  m_doc.m_pDictionary->CreateIterator(1, TRUE, &it);
  RE_IResourceID* id = nullptr;
  while (it != nullptr && it->Next(&id) == S_OK && id != nullptr) {
    if (id->GetSourceFile() != m_pFile || id->IsPredefined() == S_OK) continue;
    IStream* line = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &line))) continue;
    id->WriteDefine(line);
    STATSTG stat{};
    line->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER zero{};
    // Writing left the position at the end of the stream, so reading has to start over from the
    // beginning.
    line->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    line->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    line->Release();
    bytes.resize(got);
    (id->IsReadOnly() == S_OK ? counters : text) += bytes + "\r\n";
  }
  if (it != nullptr) it->Release();
  if (!counters.empty()) text += "\r\n// The next values of new symbols.\r\n" + counters;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test, since a buffered write may fail only when it is flushed. The one test
  // then covers opening, writing and closing.
  out.close();
  if (!out) {
    AfxMessageBox(CString("The header could not be written: ") + path.c_str(), MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  // Cleared after a successful write only; a failed save returns earlier and leaves the
  // dictionary's flag as it was.
  m_doc.m_pDictionary->SetModified(FALSE);
  return TRUE;
}

void CBenchFrame::OnSave() { SaveHeader(g_args.size() > 1 ? g_args[1] : m_path); }

class CBenchApp : public CWinApp {
 public:
  CBenchApp() : CWinApp("tagbench") {}
  BOOL InitInstance() override {
    if (g_args.empty()) {
      AfxMessageBox("usage: tagbench HEADER.H [OUTPUT.H]");
      return FALSE;
    }
    SetRegistryKey("Tagbench");
    // The libraries come before the frame: its constructor makes a dictionary and an undo manager,
    // and its list uses a shared font.
    RE_InitIDManager();
    UR_InitLibrary();
    RU_CreateSharedFonts();
    auto* frame = new CBenchFrame;
    std::string name = g_args[0].substr(g_args[0].find_last_of("/\\") + 1);
    CString title = CString("tagbench - ") + name.c_str();
    if (!frame->LoadFrame(IDR_TAGBENCH, WS_OVERLAPPEDWINDOW)) return FALSE;
    m_pMainWnd = frame;
    frame->SetWindowText(title);
    frame->SetWindowPos(nullptr, 20, 20, 360, 260, SWP_NOZORDER);
    // Created once the frame has its place, since the property window opens beside its owner, and
    // before Open, whose insertions already show the selection in it.
    frame->m_pProperties = new CPropertyWindow(frame);
    if (!frame->Open(g_args[0])) {
      AfxMessageBox(CString("The header could not be read: ") + g_args[0].c_str(), MB_OK | MB_ICONSTOP);
      return FALSE;
    }
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    frame->m_pProperties->Show(TRUE);
    // Each insertion selected its own control, so after loading the last one is current; this
    // moves the selection to the first.
    if (!frame->m_controls.empty()) frame->Select(frame->m_controls.front());
    frame->m_list.SetFocus();
    return TRUE;
  }
  // Runs after the message loop, when the frame's OnDestroy has given up its undo manager and
  // controls.
  int ExitInstance() override {
    UR_TermLibrary();
    RU_DeleteSharedFonts();
    return CWinApp::ExitInstance();
  }
};

// The framework finds the application through this object, so it must be constructed before main
// calls AfxWinMain.
CBenchApp theApp;

}  // namespace

int main(int argc, char** argv) {
  // Starts at 1 to leave out the program's name, so g_args[0] is the header and g_args[1] the
  // output. It must be filled before AfxWinMain, as InitInstance reads it.
  for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);
  return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
