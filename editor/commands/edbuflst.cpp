// The buffer dialogs that list and pick the loaded buffers (see edbuflst.h).
#include "edbuflst.h"

#include "edfiledlg.h"

#include <algorithm>
#include <cctype>

#include "datetime.h"
#include "dbgutil.h"
#include "edappcom.h"
#include "edbuffer.h"
#include "edoptbas.h"
#include "edpane.h"
#include "edstate.h"
#include "fnamutil.h"
#include "pf/module.h"
#include "str.h"

namespace edbuflst_local {

// Runs two modal dialogs over the editor's loaded buffers: one edits the options of a single
// buffer, the other lists the buffers of a context and edits, saves, closes or switches to the
// selected ones. In the list dialog, Merge reads the selected buffers into member values that then
// fill the controls, and Apply carries the controls back to the buffers. Apply works on the
// selection stored by the last read, so it has to run before ReadSelection replaces it.
// RunBufferListCommand acts on a switch, open or find request once the list has closed. Both
// dialogs share the check table and the language helpers.
constexpr int kOptionsTemplate = 20023, kListTemplate = 20027;
constexpr int kContextBox = 268, kBufferList = 265;
constexpr int kSwitchTo = 255, kOpen = 256, kSave = 257, kSaveAll = 258, kFind = 259, kCloseAll = 260, kClose = 261,
              kSaveAs = 262;
constexpr int kTabs = 108, kMargin = 109, kColumn = 276, kLanguage = 274, kUseDefault = 451, kPersistent = 264;
constexpr int kFileName = 455, kStatus = 453;
constexpr int kLabels[] = {300, 301, 275};
constexpr UINT kGlobalFindCommand = 4272;

// The ten check values with their controls and their places among the verb's values (-1: use as
// default, which is no buffer property).
struct sCheck {
  int control;
  int value;
};
// Merge, ValuesToControls, ControlsToValues and Apply use a row's position as the index into
// m_checks, so the row order matters and kUseDefaultCheck must keep pointing at the row without a
// buffer property.
constexpr sCheck kChecks[10] = {{110, kBovAutoIndent},      {112, kBovExpandTabs},        {450, kBovWordWrap},
                                {451, -1},                  {264, kBovKept},              {452, kBovReadOnly},
                                {270, kBovCheckDelimiters}, {271, kBovIndentAfterBrace}, {272, kBovCommentAlign},
                                {273, kBovCustomKeywords}};
constexpr int kUseDefaultCheck = 3;

// Outlives the dialog objects: FillList stores the shown context here and the next OnInit starts
// from it.
int g_context = 0;

std::string ItemText(HWND dlg, int id) { return GetFieldText(dlg, id); }

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // signed char gives for characters above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The extension of a named file with its dot, or empty.
std::string ExtensionOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder, so C:\src.d\readme gives an empty result,
  // as does a name ending in a dot. For Main.CPP the result is ".CPP" with its case kept.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return {};
  return path.substr(dot);
}

std::string UseAsDefaultTitle(const std::string& ext) { return ext.empty() ? "&Use as Default" : "&Use as Default for " + Lower(ext); }

void FillLanguages(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const auto& [name, id] : DialogLanguages()) {
    // The id is attached at the position CB_ADDSTRING returns, so the pairing also holds when the
    // combo sorts its entries.
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(combo, CB_SETITEMDATA, at, id);
  }
}

int LanguageIndex(HWND combo, int32_t id) {
  for (int i = 0, n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)); i < n; ++i)
    if (static_cast<int32_t>(SendMessageA(combo, CB_GETITEMDATA, i, 0)) == id) return i;
  // Given to CB_SETCURSEL, -1 clears the selection, so a language missing from the combo shows as
  // a blank choice.
  return -1;
}

// Stores the buffer's options as the defaults of its extension.
void StoreAsDefault(const cEditBuffer* buffer) {
  std::string ext = ExtensionOf(buffer->Path());
  if (ext.empty()) return;
  // The defaults are read from the buffer and not from the controls, so callers apply the dialog's
  // values first. The key is lower case without its dot: Main.CPP is stored under "cpp".
  sBufferOptions d = BufferOptionsOf(buffer->Options());
  d.tabSize = static_cast<int32_t>(buffer->TabSize());
  EditorState().SetExtension(Lower(ext.substr(1)), d);
}

// Takes 0 for clear, 1 for checked and 2 for mixed; GetCheck returns the same three values.
void SetCheck(HWND dlg, int id, int32_t value) {
  CheckDlgButton(dlg, id, value == 2 ? BST_INDETERMINATE : value == 1 ? BST_CHECKED : BST_UNCHECKED);
}
int32_t GetCheck(HWND dlg, int id) {
  UINT state = IsDlgButtonChecked(dlg, id);
  return state == BST_INDETERMINATE ? 2 : state == BST_CHECKED ? 1 : 0;
}

void Enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

// The file name as a field shows it: a named file's path compacted to the field's width.
std::string ShownName(const cEditBuffer* buffer, HWND field, bool lower) {
  std::string name = buffer->DisplayName();
  // Only kind 1 has its name condensed; other kinds keep the display name whatever the field's
  // width.
  if (BufferKind(buffer) != 1) return name;
  cStr text(name.c_str());
  CondensePathStr(text, GetWidthInChars(field), lower ? kCondenseLower : kCondenseKeep, 0);
  return text.GetText();
}

}  // namespace edbuflst_local

std::vector<std::pair<std::string, int32_t>> DialogLanguages() {
  using namespace edbuflst_local;
  const bool java = edfiledlg::IsJavaEdition(), cpp = edfiledlg::IsCppEdition();
  std::vector<std::pair<std::string, int32_t>> out;
  if (java) out.push_back({"Java", kLanguageJava});
  if (cpp) out.push_back({"C++", kLanguageCpp});
  if (cpp) out.push_back({"MFC", kLanguageMfc});
  if (java) out.push_back({"HTML", kLanguageHtml});
  // Added for every edition, so the list is never empty.
  out.push_back({"None", kLanguageNone});
  return out;
}

std::string BufferStatusText(const cEditBuffer* buffer) {
  std::string text = buffer->IsModified() ? "Modified; " : "Not modified; ";
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (buffer->Path().empty() || !GetFileAttributesExA(buffer->Path().c_str(), GetFileExInfoStandard, &data))
    return text + "new file";
  FILETIME local;
  SYSTEMTIME st;
  // File times are in UTC, hence the step to local time before the split into fields. If either
  // conversion fails, the text ends after the modified state.
  if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &st)) {
    cDateTime when;
    when.second = static_cast<int16_t>(st.wSecond);
    when.minute = static_cast<int16_t>(st.wMinute);
    when.hour = static_cast<int16_t>(st.wHour);
    when.day = static_cast<int16_t>(st.wDay);
    // Months are stored from 0 and years with two digits: July 2031 becomes month 6 and year 31.
    when.month = static_cast<int16_t>(st.wMonth - 1);
    when.weekday = static_cast<int16_t>(st.wDayOfWeek);
    when.year = static_cast<int16_t>(st.wYear % 100);
    cStr date, time;
    when.GetDateText(&date);
    when.GetTimeText(&time);
    text += std::string("last saved ") + date.GetText() + " " + time.GetText();
  }
  return text;
}

int32_t ParseDigits(const std::string& text) {
  if (text.empty()) return -1;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    // Testing before the multiplication keeps the value inside int32_t. With "1234567890" the
    // first nine digits give 123456789, which is over the limit, so the tenth digit turns it into
    // 999999999.
    if (value < 99999999) value = value * 10 + (c - '0');
    else value = 999999999;  // stays there: every limit is far below
  }
  return value;
}

int GetWidthInChars(HWND window) {
  HDC dc = GetDC(window);
  if (!dc) return 0;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  // A fresh DC holds the system font, so the window's own font is selected before measuring. A
  // window without one is measured in the DC's font.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  RECT r = {};
  GetWindowRect(window, &r);
  // The outer width counts, borders included: 240 pixels at an average of 6 give 40 characters.
  return tm.tmAveCharWidth > 0 ? (r.right - r.left) / tm.tmAveCharWidth : 0;
}

// Current Buffer Options.

INT_PTR cBufferOptionsDialog::DoModal() {
  // Without a buffer no window opens and the caller sees a cancel.
  if (!m_buffer) return IDCANCEL;
  return DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(edbuflst_local::kOptionsTemplate), GetActiveWindow(), &Proc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK cBufferOptionsDialog::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored the pointer passed to DialogBoxParamA; dialogs receive
  // some messages, such as WM_SETFONT, before that.
  auto* self = reinterpret_cast<cBufferOptionsDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      reinterpret_cast<cBufferOptionsDialog*>(lp)->OnInit(dlg);
      return TRUE;
    case WM_COMMAND:
      if (!self) return FALSE;
      if (LOWORD(wp) == IDOK) {
        // A refused field keeps the dialog open, with the focus already on that field.
        if (self->OnOk(dlg)) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

void cBufferOptionsDialog::OnInit(HWND dlg) {
  using namespace edbuflst_local;
  // Filled first because the selection at the end of this method is looked up among the combo's
  // entries.
  FillLanguages(GetDlgItem(dlg, kLanguage));
  sBufferOptionValues v = GetBufferOptionValues(*m_buffer);
  // The row without a buffer property starts clear: storing defaults is a request for this run,
  // not a state of the buffer.
  for (const sCheck& c : kChecks) SetCheck(dlg, c.control, c.value >= 0 ? v.v[c.value] : 0);
  SetDlgItemInt(dlg, kTabs, static_cast<UINT>(v.v[kBovTabWidth]), FALSE);
  SetDlgItemInt(dlg, kMargin, static_cast<UINT>(v.v[kBovRightMargin]), FALSE);
  // Written as signed, unlike tabs and margin, since OnOk accepts any int32_t for the column.
  SetDlgItemInt(dlg, kColumn, static_cast<UINT>(v.v[kBovCommentColumn]), TRUE);
  SetDlgItemTextA(dlg, kFileName, ShownName(m_buffer, GetDlgItem(dlg, kFileName), true).c_str());
  SetDlgItemTextA(dlg, kStatus, BufferStatusText(m_buffer).c_str());
  std::string ext = BufferKind(m_buffer) == 1 ? ExtensionOf(m_buffer->Path()) : std::string();
  SetDlgItemTextA(dlg, kUseDefault, UseAsDefaultTitle(ext).c_str());
  // Only a kind 1 buffer whose path has an extension can provide defaults, because they are stored
  // by extension.
  Enable(dlg, kUseDefault, !ext.empty());
  SendDlgItemMessageA(dlg, kLanguage, CB_SETCURSEL, LanguageIndex(GetDlgItem(dlg, kLanguage), v.v[kBovLanguage]), 0);
}

bool cBufferOptionsDialog::OnOk(HWND dlg) {
  using namespace edbuflst_local;
  // Negative numbers are refused before the range.
  for (int id : {kMargin, kTabs}) {
    std::string text = ItemText(dlg, id);
    size_t at = text.find_first_not_of(" \t");
    if (at != std::string::npos && text[at] == '-') {
      OptionMessageBox(dlg, "Please enter a positive integer.", MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(dlg, id));
      SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
      return false;
    }
  }
  int32_t margin = 0, tabs = 0, column = 0;
  // The first failing field ends the evaluation after showing its own message. Nothing has been
  // written to the buffer by then, so a refusal leaves its options as they were.
  if (!GetIntField(dlg, kMargin, 1, 512, &margin) || !GetIntField(dlg, kTabs, 1, 16, &tabs) ||
      !GetIntField(dlg, kColumn, INT32_MIN, INT32_MAX, &column))
    return false;
  // Starting from the current values keeps those that no control here covers.
  sBufferOptionValues v = GetBufferOptionValues(*m_buffer);
  v.v[kBovTabWidth] = tabs;
  v.v[kBovRightMargin] = margin;
  v.v[kBovCommentColumn] = column;
  for (const sCheck& c : kChecks)
    if (c.value >= 0) v.v[c.value] = GetCheck(dlg, c.control) == 1 ? 1 : 0;
  int index = static_cast<int>(SendDlgItemMessageA(dlg, kLanguage, CB_GETCURSEL, 0, 0));
  // With no entry selected the index is CB_ERR (-1) and the buffer keeps its language.
  if (index >= 0) v.v[kBovLanguage] = static_cast<int32_t>(SendDlgItemMessageA(dlg, kLanguage, CB_GETITEMDATA, index, 0));
  ApplyBufferOptionValues(*m_buffer, v, true);
  // Has to follow the apply step, because StoreAsDefault reads the options back from the buffer.
  if (GetCheck(dlg, kUseDefault) == 1) {
    StoreAsDefault(m_buffer);
    SetCheck(dlg, kUseDefault, 0);
  }
  return true;
}

// Edit Buffers.

int cBufferListDialog::RememberedContext() { return edbuflst_local::g_context; }
void cBufferListDialog::SetRememberedContext(int context) { edbuflst_local::g_context = context; }

INT_PTR cBufferListDialog::DoModal() {
  // Clears requests left from an earlier run of the same object; m_chosen stays, as it names the
  // buffer to preselect.
  m_openRequested = m_findRequested = false;
  return DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(edbuflst_local::kListTemplate), GetActiveWindow(), &Proc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK cBufferListDialog::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<cBufferListDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      reinterpret_cast<cBufferListDialog*>(lp)->OnInit(dlg);
      return TRUE;
    case WM_COMMAND:
      if (!self) return FALSE;
      self->OnCommand(dlg, LOWORD(wp), HIWORD(wp));
      return TRUE;
    default: return FALSE;
  }
}

// BuffersOf and BufferAtIndex are both called with this mask, so a list position and a buffer
// index mean the same buffer only while m_context matches the filled list.
uint32_t cBufferListDialog::Mask() const { return m_context == 1 ? kBufMaskMembers : kBufMaskFiles; }

void cBufferListDialog::OnInit(HWND dlg) {
  using namespace edbuflst_local;
  m_dlg = dlg;
  HWND box = GetDlgItem(dlg, kContextBox);
  SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("File Buffers"));
  SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Member Buffers"));
  m_context = g_context;
  // A given buffer overrides the remembered context, so that the list can contain it: kind 3 opens
  // the member list, other kinds the file list.
  if (m_chosen) m_context = BufferKind(m_chosen) == 3 ? 1 : 0;
  FillLanguages(GetDlgItem(dlg, kLanguage));
  SendMessageA(box, CB_SETCURSEL, m_context, 0);
  FillList();
}

void cBufferListDialog::FillList() {
  using namespace edbuflst_local;
  HWND dlg = m_dlg;
  // The one place where m_context follows the combo. Until here, Mask() still describes the old
  // list, which lets Apply reach the old selection after the user has changed the context.
  m_context = static_cast<int>(SendDlgItemMessageA(dlg, kContextBox, CB_GETCURSEL, 0, 0));
  g_context = m_context;
  HWND list = GetDlgItem(dlg, kBufferList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Cleared before SelectionChanged runs its Apply below; otherwise the old positions would be
  // looked up in the new list and the control values written to the wrong buffers.
  m_selectedIndexes.clear();
  m_selectedBuffers.clear();
  if (m_context != 0 && m_context != 1) {
    AssertionFailed("Bad buffer list context box", "edbuflst", 560);
    return;
  }
  std::vector<cEditBuffer*> buffers = BuffersOf(Mask());
  bool any = !buffers.empty();
  bool files = m_context == 0;
  for (int id : {kPersistent, kOpen, kUseDefault}) Enable(dlg, id, files);
  for (int id : {kSave, kSaveAll}) Enable(dlg, id, any);
  for (int id : {kSaveAs, kClose, kCloseAll}) Enable(dlg, id, files && any);
  // After a refill no buffer is chosen any more, so the first one gets selected.
  if (!m_chosen && any) m_chosen = buffers.front();
  int preselect = -1;
  for (size_t i = 0; i < buffers.size(); ++i) {
    cEditBuffer* b = buffers[i];
    std::string text = files ? ShownName(b, list, false) : b->DisplayName();
    if (files) {
      if (b->IsModified()) text += ", modified";
      if (b->IsLocked()) text += ", locked";
    }
    // The text must land at position i, because later code takes the list position as the buffer
    // index. The list box therefore has to keep the order of insertion.
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (b == m_chosen) preselect = static_cast<int>(i);
  }
  if (preselect >= 0) SendMessageA(list, LB_SETSEL, TRUE, preselect);
  // From here on a set m_chosen means that Switch To was used; closing with OK then leaves it null
  // and causes no switch.
  m_chosen = nullptr;
  SelectionChanged();
}

void cBufferListDialog::ReadSelection() {
  HWND list = GetDlgItem(m_dlg, edbuflst_local::kBufferList);
  int count = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
  // A list box error comes back as -1 and is treated as an empty selection.
  m_selectedIndexes.assign(static_cast<size_t>(std::max(count, 0)), 0);
  if (count > 0)
    SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(m_selectedIndexes.data()));
  RebuildSelectedBuffers();
}

void cBufferListDialog::RebuildSelectedBuffers() {
  m_selectedBuffers.clear();
  // Buffers are looked up again from their positions, and a position without a buffer is dropped,
  // so this vector can be shorter than m_selectedIndexes.
  for (int index : m_selectedIndexes)
    if (cEditBuffer* b = BufferAtIndex(index, Mask())) m_selectedBuffers.push_back(b);
}

void cBufferListDialog::SelectionChanged() {
  // The controls still show the former selection and m_selectedIndexes still holds it, so the
  // edits go there before the new selection is read. Reversing the two calls would write them to
  // the newly selected buffers.
  Apply();
  ReadSelection();
  EnableControls();
  Merge();
  ValuesToControls();
}

void cBufferListDialog::EnableControls() {
  using namespace edbuflst_local;
  HWND dlg = m_dlg;
  size_t n = m_selectedBuffers.size();
  bool some = n > 0;
  for (const sCheck& c : kChecks)
    if (c.control != kUseDefault) Enable(dlg, c.control, some && (c.control != kPersistent || m_context == 0));
  for (int id : {kTabs, kMargin, kColumn, kLanguage, kLabels[0], kLabels[1], kLabels[2]}) Enable(dlg, id, some);
  // Switching needs exactly one target, while the option controls accept several buffers.
  Enable(dlg, kSwitchTo, n == 1);
  if (n == 1 && m_context == 0 && BufferKind(m_selectedBuffers[0]) == 1) {
    std::string ext = ExtensionOf(m_selectedBuffers[0]->Path());
    if (!ext.empty()) {
      Enable(dlg, kUseDefault, true);
      SetDlgItemTextA(dlg, kUseDefault, UseAsDefaultTitle(ext).c_str());
      return;
    }
  }
  Enable(dlg, kUseDefault, false);
  SetDlgItemTextA(dlg, kUseDefault, "&Use as Default");
}

void cBufferListDialog::Merge() {
  using namespace edbuflst_local;
  // With nothing selected the boxes are clear and the numbers are -1, which gives empty fields and
  // a blank language.
  if (m_selectedBuffers.empty()) {
    std::fill(std::begin(m_checks), std::end(m_checks), 0);
    m_language = m_margin = m_tabs = m_column = -1;
    m_marginText.clear();
    m_tabsText.clear();
    m_columnText.clear();
    return;
  }
  bool first = true;
  m_checks[kUseDefaultCheck] = 0;
  for (cEditBuffer* b : m_selectedBuffers) {
    sBufferOptionValues v = GetBufferOptionValues(*b);
    int32_t language = LanguageIndex(GetDlgItem(m_dlg, kLanguage), v.v[kBovLanguage]);
    // A number that differs between buffers becomes -1 and shows as an empty field: tab widths 4,
    // 4 and 8 give 4, 4, then -1. Check boxes use 2 for the same purpose, so 1 and 0 show as
    // mixed.
    auto number = [&](int32_t* into, int32_t value) {
      if (first)
        *into = value;
      else if (*into != value)
        *into = -1;
    };
    for (int i = 0; i < 10; ++i) {
      if (kChecks[i].value < 0) continue;
      int32_t value = v.v[kChecks[i].value];
      if (first)
        m_checks[i] = value;
      else if (m_checks[i] != value)
        m_checks[i] = 2;
    }
    number(&m_language, language);
    number(&m_margin, v.v[kBovRightMargin]);
    number(&m_tabs, v.v[kBovTabWidth]);
    number(&m_column, v.v[kBovCommentColumn]);
    first = false;
  }
  m_marginText = m_margin < 0 ? std::string() : std::to_string(m_margin);
  m_tabsText = m_tabs < 0 ? std::string() : std::to_string(m_tabs);
  m_columnText = m_column < 0 ? std::string() : std::to_string(m_column);
}

void cBufferListDialog::ValuesToControls() {
  using namespace edbuflst_local;
  for (int i = 0; i < 10; ++i) SetCheck(m_dlg, kChecks[i].control, m_checks[i]);
  SetDlgItemTextA(m_dlg, kMargin, m_marginText.c_str());
  SetDlgItemTextA(m_dlg, kTabs, m_tabsText.c_str());
  SetDlgItemTextA(m_dlg, kColumn, m_columnText.c_str());
  SendDlgItemMessageA(m_dlg, kLanguage, CB_SETCURSEL, static_cast<WPARAM>(m_language), 0);
}

void cBufferListDialog::ControlsToValues() {
  using namespace edbuflst_local;
  for (int i = 0; i < 10; ++i) m_checks[i] = GetCheck(m_dlg, kChecks[i].control);
  auto parse = [&](int id, std::string* text, int32_t* value) {
    *text = ItemText(m_dlg, id);
    *value = ParseDigits(*text);
    // Text that is not all digits counts as no value. The cleared string empties the field when
    // Apply writes the values back.
    if (*value == -1 && !text->empty()) text->clear();
  };
  parse(kMargin, &m_marginText, &m_margin);
  parse(kTabs, &m_tabsText, &m_tabs);
  parse(kColumn, &m_columnText, &m_column);
  m_language = static_cast<int32_t>(SendDlgItemMessageA(m_dlg, kLanguage, CB_GETCURSEL, 0, 0));
}

void cBufferListDialog::Apply() {
  using namespace edbuflst_local;
  ControlsToValues();
  RebuildSelectedBuffers();
  for (cEditBuffer* b : m_selectedBuffers) {
    // Each buffer starts from its own values and only settled ones are replaced. An empty field
    // (-1) or a mixed box (2) thus keeps the differences: widths 4 and 8 survive a change of the
    // margin alone.
    sBufferOptionValues v = GetBufferOptionValues(*b);
    if (m_tabs != -1) v.v[kBovTabWidth] = m_tabs;
    if (m_margin != -1) v.v[kBovRightMargin] = m_margin;
    if (m_column != -1) v.v[kBovCommentColumn] = m_column;
    for (int i = 0; i < 10; ++i)
      if (kChecks[i].value >= 0 && (m_checks[i] == 0 || m_checks[i] == 1)) v.v[kChecks[i].value] = m_checks[i];
    if (m_language != -1)
      v.v[kBovLanguage] = static_cast<int32_t>(SendDlgItemMessageA(m_dlg, kLanguage, CB_GETITEMDATA, m_language, 0));
    ApplyBufferOptionValues(*b, v, true);
  }
  // Runs after the loop so that the stored defaults include the values just applied. The mark is
  // then cleared, or the next Apply would store them again.
  if (m_checks[kUseDefaultCheck] == 1 && !m_selectedBuffers.empty()) {
    if (m_selectedBuffers.size() != 1) AssertionFailed("Use as Default with several buffers", "edbuflst", 801);
    StoreAsDefault(m_selectedBuffers[0]);
    m_checks[kUseDefaultCheck] = 0;
  }
  ValuesToControls();
}

void cBufferListDialog::Refresh(uint32_t tick) {
  using namespace edbuflst_local;
  // Once the buffer list has changed, stored positions may name other buffers, so the list is
  // rebuilt without restoring the selection.
  if (!BufferIndexCommands().IsUnchangedSince(tick)) {
    FillList();
    return;
  }
  // Puts pending edits into the buffers first, because the refill below loads the controls anew
  // from the buffers.
  Apply();
  ReadSelection();
  HWND list = GetDlgItem(m_dlg, kBufferList);
  LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
  // FillList clears the selection and selects the first buffer, so the positions are saved here
  // and put back after deselecting everything. Redrawing is off meanwhile to avoid flicker.
  std::vector<int> keep = m_selectedIndexes;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  FillList();
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  for (int index : keep) SendMessageA(list, LB_SETSEL, TRUE, index);
  SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  m_selectedIndexes = keep;
  RebuildSelectedBuffers();
  EnableControls();
  Merge();
  ValuesToControls();
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
}

void cBufferListDialog::OnCommand(HWND dlg, int id, int code) {
  using namespace edbuflst_local;
  cBufferIndexCommands& commands = BufferIndexCommands();
  for (const sCheck& c : kChecks)
    if (id == c.control && code == BN_CLICKED) {
      // The boxes do not change themselves: a click makes a mixed box unchecked, then toggles.
      SetCheck(dlg, id, GetCheck(dlg, id) == 0 ? 1 : 0);
      return;
    }
  switch (id) {
    case kContextBox:
      if (code == CBN_SELCHANGE) {
        // Applied before the refill, while the mask and the stored positions still belong to the
        // list being left.
        Apply();
        FillList();
      }
      return;
    case kBufferList:
      if (code == LBN_SELCHANGE) SelectionChanged();
      if (code == LBN_DBLCLK) OnCommand(dlg, kSwitchTo, BN_CLICKED);
      return;
    case kSwitchTo: {
      // Reads the list directly; with several entries selected the first one in list order is
      // taken.
      ReadSelection();
      if (m_selectedBuffers.empty()) {
        MessageBeep(0xFFFFFFFFu);
        return;
      }
      m_chosen = m_selectedBuffers[0];
      EndDialog(dlg, IDOK);
      return;
    }
    case kOpen:
      m_openRequested = true;
      EndDialog(dlg, IDOK);
      return;
    case kFind:
      m_findRequested = true;
      EndDialog(dlg, IDOK);
      return;
    case kSave: {
      // The tick is taken before the saves, so that Refresh can tell whether they changed the
      // buffer list.
      uint32_t tick = commands.GetChangeTick();
      RebuildSelectedBuffers();
      if (m_selectedBuffers.empty()) return;
      // Loops over a copy, so a rebuild of m_selectedBuffers cannot disturb it. The first save
      // that returns false ends the run, and the later buffers are not saved.
      for (cEditBuffer* b : std::vector<cEditBuffer*>(m_selectedBuffers))
        if (!commands.RunIndexSave(b, kSaveInteractive | kSaveDontAsk)) break;
      Refresh(tick);
      return;
    }
    case kSaveAll: {
      uint32_t tick = commands.GetChangeTick();
      commands.RunSaveAll(Mask(), kSaveInteractive | kSaveDontAsk);
      Refresh(tick);
      return;
    }
    case kSaveAs: {
      uint32_t tick = commands.GetChangeTick();
      RebuildSelectedBuffers();
      for (cEditBuffer* b : std::vector<cEditBuffer*>(m_selectedBuffers))
        if (!commands.RunIndexSaveAs(b, nullptr, nullptr)) break;
      // The list is refilled only if the buffer list changed; a cancelled first dialog leaves
      // selection and fields alone.
      if (!commands.IsUnchangedSince(tick)) FillList();
      return;
    }
    case kClose: {
      uint32_t tick = commands.GetChangeTick();
      RebuildSelectedBuffers();
      for (cEditBuffer* b : std::vector<cEditBuffer*>(m_selectedBuffers))
        if (!commands.RunIndexClose(b, kCloseAsk | kCloseDiscard)) break;
      if (!commands.IsUnchangedSince(tick)) FillList();
      return;
    }
    case kCloseAll: {
      uint32_t tick = commands.GetChangeTick();
      commands.RunCloseAll(Mask(), kCloseAsk | kCloseDiscard);
      if (!commands.IsUnchangedSince(tick)) FillList();
      return;
    }
    case IDOK:
      Apply();
      EndDialog(dlg, IDOK);
      return;
    case IDCANCEL: EndDialog(dlg, IDCANCEL); return;
    default: return;
  }
}

void RunBufferListCommand() {
  cBufferListDialog dialog;
  cEditPane* pane = cEditPane::Current();
  if (pane && pane->Buffer()) dialog.SetChosenBuffer(pane->Buffer());
  if (dialog.DoModal() != IDOK) return;
  cBufferIndexCommands& commands = BufferIndexCommands();
  // At most one action follows. OK alone sets none of the three, so the command then just ends.
  if (cEditBuffer* chosen = dialog.ChosenBuffer())
    commands.RunSwitchToBuffer(chosen);
  else if (dialog.OpenRequested())
    commands.RunOpenText();
  else if (dialog.FindRequested()) {
    // Climbs from the active window to the topmost parent, the receiver of the search command.
    // Posting lets this command return before the search starts.
    HWND main = GetActiveWindow();
    while (main && GetParent(main)) main = GetParent(main);
    if (main) PostMessageA(main, WM_COMMAND, edbuflst_local::kGlobalFindCommand, 0);
  }
}
