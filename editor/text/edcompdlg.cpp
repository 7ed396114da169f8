// The Compare Files dialog and FileCompare's sequence.
#include "edcompdlg.h"

#include <commdlg.h>

#include "edbufcmd.h"
#include "edcompwin.h"
#include "edfiledlg.h"
#include "linesrv.h"
#include "winutil.h"

namespace edcompdlg_local {

const char kClass[] = "QuillCompareFiles";
enum : int { kName1 = 700, kName2 = 701, kBrowse1 = 702, kBrowse2 = 703, kLine1 = 704, kLine2 = 705, kHorizontal = 706, kVertical = 707 };
// The Browse buttons' file dialog: its help context and run flags (the chosen file is opened as a
// buffer from inside the dialog).
constexpr UINT kBrowseHelp = 20019;
constexpr uint32_t kBrowseRunFlags = 0x347;

std::string Text(HWND w) {
  char buffer[1024];
  int n = w ? GetWindowTextA(w, buffer, sizeof buffer) : 0;
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace edcompdlg_local

cCompareFilesDialog::cCompareFilesDialog(std::vector<std::string>* history)
    : m_history(history ? history : &m_shared), m_usesShared(!history) {}

cCompareFilesDialog::~cCompareFilesDialog() {
  for (cEditBuffer*& held : m_buffers) {
    if (held) linesrv::ReleaseBuffer(held);
    held = nullptr;
  }
  if (m_hwnd && IsWindow(m_hwnd)) {
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
}

bool cCompareFilesDialog::Create(HWND owner) {
  using namespace edcompdlg_local;
  m_result = 0;
  m_hwnd = CreateCentredPopup(kClass, WndProc, "Compare Files", WS_POPUP | WS_CAPTION | WS_SYSMENU, 470, 200, owner, this);
  if (!m_hwnd) return false;
  auto add = [&](const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    return AddChildControl(m_hwnd, cls, text, style, id, x, y, w, h);
  };
  const DWORD combo = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
  add("STATIC", "File &1:", SS_LEFT, -1, 10, 14, 50, 16);
  add("COMBOBOX", "", combo, kName1, 60, 10, 220, 140);
  add("STATIC", "&Line:", SS_LEFT, -1, 290, 14, 35, 16);
  add("EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kLine1, 325, 10, 45, 22);
  add("BUTTON", "&Browse...", WS_TABSTOP | BS_PUSHBUTTON, kBrowse1, 380, 9, 76, 24);
  add("STATIC", "File &2:", SS_LEFT, -1, 10, 46, 50, 16);
  add("COMBOBOX", "", combo, kName2, 60, 42, 220, 140);
  add("STATIC", "L&ine:", SS_LEFT, -1, 290, 46, 35, 16);
  add("EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kLine2, 325, 42, 45, 22);
  add("BUTTON", "Br&owse...", WS_TABSTOP | BS_PUSHBUTTON, kBrowse2, 380, 41, 76, 24);
  add("BUTTON", "Display", BS_GROUPBOX, -1, 10, 76, 270, 48);
  add("BUTTON", "&Horizontal", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kHorizontal, 20, 96, 110, 18);
  add("BUTTON", "&Vertical", BS_AUTORADIOBUTTON, kVertical, 140, 96, 110, 18);
  add("BUTTON", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, 290, 132, 76, 24);
  add("BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 380, 132, 76, 24);
  if (m_usesShared) m_shared = EditorHistory(kHistoryCompareFiles).Items();
  LoadCompareFilesFields(fields, *m_history);
  ShowFields();
  ShowWindow(m_hwnd, SW_SHOW);
  SetFocus(GetDlgItem(m_hwnd, kName1));
  return true;
}

void cCompareFilesDialog::ShowFields() {
  using namespace edcompdlg_local;
  for (int id : {kName1, kName2}) {
    HWND c = GetDlgItem(m_hwnd, id);
    SendMessageA(c, CB_RESETCONTENT, 0, 0);
    for (const std::string& s : *m_history) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }
  SetDlgItemTextA(m_hwnd, kName1, fields.name1.c_str());
  SetDlgItemTextA(m_hwnd, kName2, fields.name2.c_str());
  SetDlgItemTextA(m_hwnd, kLine1, fields.line1.c_str());
  SetDlgItemTextA(m_hwnd, kLine2, fields.line2.c_str());
  CheckRadioButton(m_hwnd, kHorizontal, kVertical, fields.orientation ? kVertical : kHorizontal);
}

void cCompareFilesDialog::ReadFields() {
  using namespace edcompdlg_local;
  fields.name1 = Text(GetDlgItem(m_hwnd, kName1));
  fields.name2 = Text(GetDlgItem(m_hwnd, kName2));
  fields.line1 = Text(GetDlgItem(m_hwnd, kLine1));
  fields.line2 = Text(GetDlgItem(m_hwnd, kLine2));
  fields.orientation = IsDlgButtonChecked(m_hwnd, kVertical) == BST_CHECKED ? 1 : 0;
}

int cCompareFilesDialog::DoModal(HWND owner) {
  // The owner is disabled before the dialog exists: a frame disabled for a modal state disables
  // the pop-ups it owns at that moment, and the dialog must not be one of them.
  if (owner) EnableWindow(owner, FALSE);
  if (!Create(owner)) {
    if (owner) EnableWindow(owner, TRUE);
    return IDCANCEL;
  }
  RunPopupModal(m_hwnd, &m_result);
  if (owner) {
    // As a dialog's end does: the owner takes the activation back (hiding the dialog gave it to
    // whichever window came next).
    EnableWindow(owner, TRUE);
    if (IsWindow(owner)) SetActiveWindow(owner);
  }
  // The dialog is gone already when its owner was closed while it was up.
  if (m_hwnd && IsWindow(m_hwnd)) {
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
  m_hwnd = nullptr;
  return m_result ? m_result : IDCANCEL;
}

void cCompareFilesDialog::OnOK() {
  using namespace edcompdlg_local;
  ReadFields();
  std::string message;
  eCompareFilesField field = kCompareFieldNone;
  bool saved = SaveCompareFilesFields(fields, *m_history, &args, &message, &field);
  // The names went into the history even when a file cannot be opened.
  if (m_usesShared) EditorHistory(kHistoryCompareFiles).Assign(m_shared);
  if (saved) {
    End(IDOK);
    return;
  }
  UINT style = MB_OK;
  if (message.compare(0, 15, "Unable to open ") == 0) style |= MB_ICONEXCLAMATION;
  MessageBoxA(m_hwnd, message.c_str(), nullptr, style);
  int id = field == kCompareFieldLine1 ? kLine1 : field == kCompareFieldLine2 ? kLine2 : field == kCompareFieldName2 ? kName2 : kName1;
  SetFocus(GetDlgItem(m_hwnd, id));
}

void cCompareFilesDialog::OnCancel() { End(IDCANCEL); }

void cCompareFilesDialog::End(int result) {
  m_result = result;
  if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
}

void cCompareFilesDialog::Browse(int side) {
  // The editor's file dialog, which opens the chosen file as a buffer while it is up: the dialog
  // keeps that buffer until another file is chosen for the side or the dialog goes.
  std::vector<std::string> history = edbufcmd::FileHistory();
  cFileTypeDialog dialog(true, &history, 0, edfiledlg::DefaultFileFilter(), side == 1 ? "Compare File 1" : "Compare File 2",
                         edcompdlg_local::kBrowseHelp);
  dialog.SetParentWindow(m_hwnd);
  std::string path;
  cEditBuffer* opened = nullptr;
  if (dialog.RunOpen(&path, &opened, edcompdlg_local::kBrowseRunFlags) != 0) {
    if (opened) linesrv::ReleaseBuffer(opened);
    return;
  }
  cEditBuffer*& held = m_buffers[side == 1 ? 0 : 1];
  if (held) linesrv::ReleaseBuffer(held);
  held = opened;
  ReadFields();
  std::string chosen = path;
  CharLowerBuffA(chosen.data(), static_cast<DWORD>(chosen.size()));
  (side == 1 ? fields.name1 : fields.name2) = chosen;
  ShowFields();
}

LRESULT CALLBACK cCompareFilesDialog::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  using namespace edcompdlg_local;
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<cCompareFilesDialog*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    switch (LOWORD(wp)) {
      case IDOK: return self->OnOK(), 0;
      case IDCANCEL: return self->OnCancel(), 0;
      case kBrowse1: return self->Browse(1), 0;
      case kBrowse2: return self->Browse(2), 0;
      default: break;
    }
  }
  if (self && msg == WM_CLOSE) return self->OnCancel(), 0;
  if (msg == WM_NEXTDLGCTL) return NextPopupControl(hwnd, wp, lp), 0;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void FileCompareCommand(HWND owner) {
  cCompareFilesDialog dialog;
  dialog.fields = CompareFieldsFromArgs(RememberedCompareArgs());
  if (dialog.DoModal(owner) != IDOK) return;
  RememberedCompareArgs() = dialog.args;
  RunFileCompare(dialog.args);
}
