// The Keys page of the options sheet: key bindings by command or by keys (see kbinddlg.h).
#include "kbinddlg.h"

#include <cctype>
#include <cstring>

#include "dbgutil.h"
#include "ebwscrpt.h"
#include "keymgr.h"
#include "macroman.h"
#include "pf/module.h"
#include "stddirs.h"
#include "verbexec.h"

namespace kbinddlg_local {

constexpr char kKbindModule[] = "kbinddlg";
// kSaveName and kCommandField share the value 102 without a clash, because kSaveName is a control
// of the separate Save Key Bindings dialog and kCommandField one of this page.
constexpr int kKeyFileList = 1042, kSaveAs = 810, kKeyField = 1037, kRecord = 1036, kStop = 1043, kAssign = 807,
              kUnassign = 808, kCommandField = 102, kCommandList = 101, kScopeList = 1041, kCopy = 1046,
              kBoundOnly = 1044, kSortByCommand = 1045, kRecordingHelp = 1039, kSaveName = 102;
// Sent by the key field to the page after its keys or caret change; the page answers by bringing
// the Assign and Unassign buttons up to date.
constexpr UINT kKeysChanged = WM_USER + 100;
// Item data of the scope list. For kScopeNamed the entry's text is itself the category to show,
// kScopeAll means no filter, and kScopeGlobal stands for verbs whose category is empty.
constexpr LPARAM kScopeNamed = 0, kScopeAll = 1, kScopeGlobal = 2;

// The cast to unsigned char matters: tolower is undefined for the negative values that a signed
// char gives for characters above 0x7F.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string SeqText(const tKeySequence& keys) {
  std::string text;
  KeyNames().SeqToText(keys, &text, false);
  return text;
}

// Holds at most 511 characters; a longer window text comes back cut off.
std::string Text(HWND hwnd) {
  char buffer[512] = {};
  GetWindowTextA(hwnd, buffer, sizeof buffer);
  return buffer;
}

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

}  // namespace kbinddlg_local

// ---- the key field ----

void cKeySeqEdit::Subclass(HWND edit, cKeyBindingPage* page) {
  m_hwnd = edit;
  m_page = page;
  // Set before the window procedure is swapped, since Proc finds its object here and falls back to
  // DefWindowProcA when the slot is null.
  SetWindowLongPtrA(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_base = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

// Replaces the sequence, cut to kMaxKeySequence, and puts the caret behind the last key with
// nothing selected. The limit set here and the check in OnKey keep m_keys within that length.
void cKeySeqEdit::SetKeys(const tKeySequence& keys) {
  m_keys = keys;
  if (m_keys.size() > kMaxKeySequence) m_keys.resize(kMaxKeySequence);
  m_caret = m_anchor = m_keys.size();
  Changed();
}

// Rebuilds the edit's text from m_keys, which is the real content; the text is just its picture.
// starts[i] is the character offset of key i, with one more entry for the end, so that a caret
// counted in keys can be turned into characters. Two keys shown as "Ctrl+K" and "B" give "Ctrl+K B
// " and the offsets 0, 7 and 9; a caret at 2 then lands at character 9.
void cKeySeqEdit::Show() {
  if (!m_hwnd) return;
  std::string text;
  std::vector<size_t> starts;
  for (tKeyCode key : m_keys) {
    starts.push_back(text.size());
    std::string one;
    // A key without a name still gets a text of its own, so the offsets stay in step with m_keys.
    text += KeyNames().KeyToText(key, &one, true) ? one : std::string("<?invalid?>");
    text += ' ';
  }
  starts.push_back(text.size());
  CallWindowProcA(m_base, m_hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // The caret may stand before or after the anchor, as Shift+Left moves it backwards, hence the
  // ordering here.
  size_t from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
  CallWindowProcA(m_base, m_hwnd, EM_SETSEL, starts[from], starts[to]);
}

// The page is told with SendMessageA, so its buttons are already right when this returns. Before
// the page has a window there is nobody to tell.
void cKeySeqEdit::Changed() {
  Show();
  if (m_page && m_page->Window()) SendMessageA(m_page->Window(), kbinddlg_local::kKeysChanged, 0, 0);
}

// Returns true when the key was used up and false when Proc should hand it on. Outside recording,
// the arrows, Home, End, Backspace and Delete edit the sequence; while recording they are entered
// into it like other keys.
bool cKeySeqEdit::OnKey(tKeyCode key) {
  bool shift = (key & kKeyShift) != 0;
  uint8_t vk = static_cast<uint8_t>(key);
  // Shift is left out of the test so that Shift with an arrow can extend the selection. Character
  // keys must be excluded because their low byte is a character code: '%' is 0x25, the same number
  // as VK_LEFT.
  bool plain = !(key & (kKeyChar | kKeyCtrl | kKeyAlt));
  // Erases the keys from the lower end up to, but not including, the upper one. The result tells
  // Backspace and Delete whether a selection was there; if not, they take the single key next to
  // the caret.
  auto removeSelection = [&] {
    size_t from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    if (from == to) return false;
    m_keys.erase(m_keys.begin() + static_cast<long>(from), m_keys.begin() + static_cast<long>(to));
    m_caret = m_anchor = from;
    return true;
  };
  if (!m_recording && plain) {
    switch (vk) {
      case VK_LEFT:
      case VK_RIGHT:
        if (vk == VK_LEFT && m_caret > 0) --m_caret;
        if (vk == VK_RIGHT && m_caret < m_keys.size()) ++m_caret;
        // Without Shift the anchor follows the caret and the selection collapses; with Shift it
        // stays behind and marks the other end.
        if (!shift) m_anchor = m_caret;
        Changed();
        return true;
      case VK_HOME:
      case VK_END:
        m_caret = vk == VK_HOME ? 0 : m_keys.size();
        if (!shift) m_anchor = m_caret;
        Changed();
        return true;
      case VK_BACK:
        if (!removeSelection() && m_caret > 0) {
          m_keys.erase(m_keys.begin() + static_cast<long>(m_caret - 1));
          // With the caret at 2, the key at index 1 has just gone, so caret and anchor both move
          // to 1.
          m_anchor = --m_caret;
        }
        Changed();
        return true;
      case VK_DELETE:
        if (!removeSelection() && m_caret < m_keys.size()) m_keys.erase(m_keys.begin() + static_cast<long>(m_caret));
        Changed();
        return true;
      case VK_TAB:
        return false;
      default:
        break;
    }
  }
  // A new key replaces the selection. This comes before the length check, so a full sequence still
  // accepts a key when part of it is selected; with nothing selected the key is swallowed and the
  // sequence stays as it is.
  removeSelection();
  if (m_keys.size() >= kMaxKeySequence) return true;
  m_keys.insert(m_keys.begin() + static_cast<long>(m_caret), key);
  m_anchor = ++m_caret;
  Changed();
  return true;
}

// Turns key presses into entries of m_keys and keeps the edit control from changing its text by
// itself. What is not handled here goes to the control's former procedure in m_base.
LRESULT CALLBACK cKeySeqEdit::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<cKeySeqEdit*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = CallWindowProcA(self->m_base, hwnd, msg, wp, lp);
      // While recording, the field claims Tab, Enter and Escape too, which the dialog manager
      // would otherwise use for moving the focus or closing the sheet. Outside recording it adds
      // just the arrows, so Tab still leaves the field.
      return code | (self->m_recording ? DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTARROWS : DLGC_WANTARROWS);
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      MSG m{hwnd, msg, wp, lp, 0, {}};
      tKeyCode key = 0;
      if (!MessageToKey(&m, &key)) break;
      std::string name;
      // Codes below 0x20 that have no name are swallowed here. VK_SHIFT, VK_CONTROL and VK_MENU
      // (0x10 to 0x12) lie in that range, and a modifier pressed on its own would come through
      // this test before its main key does.
      if (static_cast<uint8_t>(key) < 0x20 && !(key & kKeyChar) && !KeyNames().NameOf(key, &name)) return 0;
      // Outside recording, Alt combinations and Tab stay with the dialog, for its mnemonics and
      // focus order.
      if (!self->m_recording && ((key & kKeyAlt) || static_cast<uint8_t>(key) == VK_TAB)) break;
      if (self->OnKey(key)) return 0;
      break;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
      // Characters arrive as keys; Alt mnemonics go on to the dialog outside recording.
      if (msg == WM_SYSCHAR && !self->m_recording) break;
      // Passing the character on would make the edit insert it into the text that Show has built,
      // and the display would no longer match m_keys.
      return 0;
    case WM_LBUTTONUP:
    case WM_SETFOCUS: {
      // The control goes first because it sets a selection of its own on a click or on getting the
      // focus; Show then puts back the one held in m_anchor and m_caret. A mouse click therefore
      // does not move the caret within the sequence.
      LRESULT r = CallWindowProcA(self->m_base, hwnd, msg, wp, lp);
      self->Show();
      return r;
    }
    default:
      break;
  }
  return CallWindowProcA(self->m_base, hwnd, msg, wp, lp);
}

// ---- the page ----

cKeyBindingPage::cKeyBindingPage()
    : cOptionPage(20045, 20045), m_keys(TheKeyBindingManager()), m_executor(TheVerbExecutor()), m_macros(TheMacroManager()) {
  if (!m_keys) AssertionFailed("No key-binding manager", kbinddlg_local::kKbindModule, 60);
  if (!m_executor) AssertionFailed("No verb executor", kbinddlg_local::kKbindModule, 64);
  // The order up, down, disabled gives the indexes 0, 1 and 2 by which DrawRecorderButton picks a
  // picture.
  const char* const record[3] = {"RecordUp", "RecordDown", "RecordDis"};
  const char* const stop[3] = {"RecordStopUp", "RecordStopDown", "RecordStopDis"};
  for (int i = 0; i < 3; ++i) {
    m_recordPictures[i] = LoadBitmapA(pf::ThisModule(), record[i]);
    m_stopPictures[i] = LoadBitmapA(pf::ThisModule(), stop[i]);
  }
  if (!m_recordPictures[0] || !m_recordPictures[1] || !m_recordPictures[2])
    AssertionFailed("Failed to load bitmap for record button", kbinddlg_local::kKbindModule, 70);
  if (!m_stopPictures[0] || !m_stopPictures[1] || !m_stopPictures[2])
    AssertionFailed("Failed to load bitmap for stop button", kbinddlg_local::kKbindModule, 72);
}

cKeyBindingPage::~cKeyBindingPage() {
  // The page owns the bitmaps it loaded; a null entry is one that failed to load.
  for (HBITMAP b : m_recordPictures)
    if (b) DeleteObject(b);
  for (HBITMAP b : m_stopPictures)
    if (b) DeleteObject(b);
}

// A recorder button: its picture centred on a button face, raised, or sunken while pressed.
void cKeyBindingPage::DrawRecorderButton(const DRAWITEMSTRUCT* item) {
  const HBITMAP* pictures = item->CtlID == kbinddlg_local::kRecord ? m_recordPictures : m_stopPictures;
  bool pressed = (item->itemState & ODS_SELECTED) != 0;
  // Disabled wins over pressed, and pressed over the normal picture.
  HBITMAP picture = pictures[(item->itemState & ODS_DISABLED) ? 2 : pressed ? 1 : 0];
  RECT r = item->rcItem;
  HDC dc = item->hDC;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  DeleteObject(face);
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (picture) {
    BITMAP info{};
    GetObjectA(picture, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    // Half of the spare room goes on either side: a picture 16 wide in a button 24 wide starts 4
    // in from the left.
    BitBlt(dc, r.left + (r.right - r.left - info.bmWidth) / 2, r.top + (r.bottom - r.top - info.bmHeight) / 2,
           info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    // The picture must be out of the memory context before that is deleted, and the destructor can
    // delete a bitmap only when no context holds it.
    SelectObject(source, old);
    DeleteDC(source);
  }
  if (item->itemState & ODS_FOCUS) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

// The order matters. The field is subclassed before SelectRow writes keys into it, and the scope
// list, the macro names and the sort box are set before FillCommandList, which reads all three.
void cKeyBindingPage::OnInitDialog() {
  using namespace kbinddlg_local;
  HWND dlg = Window();
  FillKeyFileList();
  EnableWindow(GetDlgItem(dlg, kStop), FALSE);
  m_field.Subclass(GetDlgItem(dlg, kKeyField), this);
  FillScopeList();
  int stops[80];
  // Tab stops at 100, 101 and so on up to 179 dialog units. The keys line up at 100 after a short
  // name; after a longer one they follow at the next unit instead of jumping to a distant stop.
  for (int i = 0; i < 80; ++i) stops[i] = 100 + i;
  SendDlgItemMessageA(dlg, kCommandList, LB_SETTABSTOPS, 80, reinterpret_cast<LPARAM>(stops));
  m_macroNames.clear();
  if (m_macros) {
    cMacroScript* standard = m_macros->GetDefaultMacro();
    // Ids that no longer lead to a macro are skipped, and so is the default macro. A row's macro
    // number is the position in the resulting list plus one.
    for (uint16_t id : m_macros->GetMacroOrder())
      if (cMacroScript* script = m_macros->FindMacroById(id))
        if (script != standard) m_macroNames.push_back(script->GetName());
  }
  CheckDlgButton(dlg, kSortByCommand, BST_CHECKED);
  FillCommandList();
  SelectRow(0);
  SetFocus(m_field.Window());
  UpdateButtons();
}

// Gives an empty string when the directory service is not available; FillKeyFileList then lists no
// files.
std::string cKeyBindingPage::KeyDirectory() const {
  std::string dir;
  if (auto* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId))) {
    cFilePath path;
    dirs->GetKeyDirectory(&path);
    dirs->Release();
    dir = static_cast<const char*>(path);
  }
  return dir;
}

void cKeyBindingPage::FillKeyFileList() {
  HWND list = GetDlgItem(Window(), kbinddlg_local::kKeyFileList);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  std::string dir = KeyDirectory();
  if (!dir.empty()) {
    if (dir.back() != '\\') dir += '\\';
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "*.KEY").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string name = kbinddlg_local::Lower(found.cFileName);
        // Names are shown in lower case with a capital first letter, so "DEFAULT.KEY" appears as
        // "Default.key". CB_SELECTSTRING ignores case, so the name in use is still found below.
        if (!name.empty()) name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
  }
  if (m_keys && m_keys->GetKeyFileName())
    SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_keys->GetKeyFileName()));
}

void cKeyBindingPage::FillScopeList() {
  using namespace kbinddlg_local;
  HWND scope = GetDlgItem(Window(), kScopeList);
  SendMessageA(scope, CB_RESETCONTENT, 0, 0);
  // The index for the item data is the one CB_ADDSTRING returns, so the data reaches the right
  // entry even if the list box sorts its entries.
  SendMessageA(scope, CB_SETITEMDATA, SendMessageA(scope, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All")), kScopeAll);
  SendMessageA(scope, CB_SETITEMDATA, SendMessageA(scope, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Global")),
               kScopeGlobal);
  // Without the host service the editor counts as not hosted, and the "Project" set is then
  // offered like the others.
  bool hosted = false;
  if (auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices))) {
    hosted = host->IsHosted() != FALSE;
    host->Release();
  }
  if (m_keys)
    for (const auto& entry : m_keys->KeySets()) {
      if (hosted && entry.first == "Project") continue;
      LRESULT at = SendMessageA(scope, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.first.c_str()));
      SendMessageA(scope, CB_SETITEMDATA, at, kScopeNamed);
    }
  SendMessageA(scope, CB_SETCURSEL, 0, 0);
}

// A verb id of 0 marks a macro row, whose number counts from 1: number 1 is m_macroNames[0]. A
// number outside the list gives an empty name.
std::string cKeyBindingPage::CommandName(const sKeyRowData& row) const {
  if (!row.verbId) {
    return row.macroNumber > 0 && row.macroNumber <= static_cast<int>(m_macroNames.size())
               ? m_macroNames[static_cast<size_t>(row.macroNumber - 1)]
               : std::string();
  }
  cStr name;
  if (!m_executor || !m_executor->GetVerbMacroName(row.verbId, &name)) return "[Unknown command]";
  return static_cast<const char*>(name);
}

// Builds the line shown for a row. A global command FileSave bound to Ctrl+S reads "[Global]
// FileSave", a tab and "Ctrl+S" when sorted by command, and has the keys in front otherwise. A row
// without a binding has no key column in either order.
std::string cKeyBindingPage::RowText(const sKeyRowData& row, const std::string& name) const {
  std::string prefix;
  if (!row.verbId) {
    prefix = "[Macro] ";
  } else {
    cStr category;
    if (m_executor && m_executor->GetVerbCategory(row.verbId, &category) && category.IsEmpty()) prefix = "[Global] ";
  }
  if (!row.binding) return prefix + name;
  std::string keys = kbinddlg_local::SeqText(row.binding->keys);
  if (kbinddlg_local::Checked(Window(), kbinddlg_local::kSortByCommand)) return prefix + name + " \t" + keys;
  return keys + " \t" + prefix + name;
}

// The item data is an index into m_rows and not a pointer, because the vector may move its
// elements as it grows. It also stays right wherever the list box places the line.
void cKeyBindingPage::AddRow(const std::string& text, const sKeyRowData& data) {
  HWND list = GetDlgItem(Window(), kbinddlg_local::kCommandList);
  m_rows.push_back(data);
  LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(list, LB_SETITEMDATA, at, static_cast<LPARAM>(m_rows.size() - 1));
}

// Adds one row for each binding of the verb, or a single row without keys when it has none and
// unbound commands are wanted. A null filter takes every category; otherwise the category must
// match exactly. A verb whose category cannot be found gets no row.
void cKeyBindingPage::AddVerbRows(uint16_t verbId, const std::string& name, const std::string* categoryFilter,
                                  bool boundOnly) {
  cStr categoryText;
  if (!m_executor->GetVerbCategory(verbId, &categoryText)) return;
  std::string category = static_cast<const char*>(categoryText);
  if (categoryFilter && *categoryFilter != category) return;
  // The false asks for the set without creating it, so merely listing commands adds no key sets. A
  // missing set counts as no bindings.
  cKeySet* set = category.empty() ? m_keys->GlobalSet() : m_keys->KeySet(category.c_str(), false);
  bool added = false;
  if (set)
    for (const sKeyBinding& b : set->Bindings()) {
      if (b.verbId != verbId) continue;
      // The row points at the binding inside the set, so the rows have to be rebuilt after the set
      // changes; OnAssign, OnUnassign and OnKeyFileChange do this through FillCommandList.
      sKeyRowData row{&b, verbId, 0};
      AddRow(RowText(row, CommandName(row)), row);
      added = true;
    }
  if (!added && !boundOnly) {
    sKeyRowData row{nullptr, verbId, 0};
    AddRow(RowText(row, name), row);
  }
}

// Macros are looked up in the global set alone, by name among the bindings without a verb id. The
// number is the macro's place in m_macroNames, counted from 1.
void cKeyBindingPage::AddMacroRows(const std::string& name, int number, bool boundOnly) {
  bool added = false;
  for (const sKeyBinding& b : m_keys->GlobalSet()->Bindings()) {
    if (b.verbId || b.macro != name) continue;
    sKeyRowData row{&b, 0, number};
    AddRow(RowText(row, name), row);
    added = true;
  }
  if (!added && !boundOnly) {
    sKeyRowData row{nullptr, 0, number};
    AddRow(RowText(row, name), row);
  }
}

void cKeyBindingPage::FillCommandList() {
  using namespace kbinddlg_local;
  HWND dlg = Window();
  HWND scope = GetDlgItem(dlg, kScopeList);
  LRESULT sel = SendMessageA(scope, CB_GETCURSEL, 0, 0);
  // With no scope selected or a manager missing, the list is left as it stands.
  if (sel < 0 || !m_keys || !m_executor) return;
  LPARAM kind = SendMessageA(scope, CB_GETITEMDATA, sel, 0);
  std::string named;
  if (kind == kScopeNamed) {
    char text[128] = {};
    SendMessageA(scope, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
    named = text;
  }
  SendDlgItemMessageA(dlg, kCommandList, LB_RESETCONTENT, 0, 0);
  // The rows are dropped together with the lines whose item data index them. Pointers obtained
  // from Row before this call are no longer valid afterwards.
  m_rows.clear();
  bool boundOnly = Checked(dlg, kBoundOnly);
  const std::string global;
  // A null filter means all categories, while a pointer to the empty string selects the global
  // verbs.
  const std::string* filter = kind == kScopeAll ? nullptr : (kind == kScopeGlobal ? &global : &named);
  for (cVerbSet* set : m_executor->Providers())
    set->Enumerate([&](uint16_t verbId, const cStr& name, const char*, int) {
      if (!m_executor->IsVerbWithheld(verbId)) AddVerbRows(verbId, static_cast<const char*>(name), filter, boundOnly);
    });
  // Macros belong to the global set, so they appear under "All" and "Global" but not under a named
  // category.
  if (kind != kScopeNamed)
    for (size_t i = 0; i < m_macroNames.size(); ++i) AddMacroRows(m_macroNames[i], static_cast<int>(i) + 1, boundOnly);
}

// Gives null for a negative index and for a line without valid data. The pointer leads into m_rows
// and lasts until the list is next filled.
const cKeyBindingPage::sKeyRowData* cKeyBindingPage::Row(int index) const {
  if (index < 0) return nullptr;
  LRESULT data = SendDlgItemMessageA(Window(), kbinddlg_local::kCommandList, LB_GETITEMDATA, index, 0);
  if (data < 0 || static_cast<size_t>(data) >= m_rows.size()) {
    AssertionFailed("No data for entry", kbinddlg_local::kKbindModule, 700);
    return nullptr;
  }
  return &m_rows[static_cast<size_t>(data)];
}

std::vector<std::string> cKeyBindingPage::RowTexts() const {
  std::vector<std::string> texts;
  HWND list = GetDlgItem(Window(), kbinddlg_local::kCommandList);
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // One character more than the reported length, for the terminator that LB_GETTEXT writes. The
    // reported length can exceed the real one, so the string is cut at the terminator afterwards.
    std::string text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(strlen(text.c_str()));
    texts.push_back(text);
  }
  return texts;
}

// LB_SETCURSEL sends no LBN_SELCHANGE to the page, so the work that goes with a selection is
// started by hand.
void cKeyBindingPage::SelectRow(int index) {
  SendDlgItemMessageA(Window(), kbinddlg_local::kCommandList, LB_SETCURSEL, index, 0);
  OnSelectRow();
}

void cKeyBindingPage::UpdateButtons() {
  using namespace kbinddlg_local;
  // While recording, Assign and Unassign stay off as OnRecord left them, although the field
  // reports every key it takes.
  if (m_recording || !Window()) return;
  int sel = static_cast<int>(SendDlgItemMessageA(Window(), kCommandList, LB_GETCURSEL, 0, 0));
  const sKeyRowData* row = sel >= 0 ? Row(sel) : nullptr;
  EnableWindow(GetDlgItem(Window(), kAssign), !m_field.Keys().empty() && row);
  EnableWindow(GetDlgItem(Window(), kUnassign), row && row->binding);
}

void cKeyBindingPage::OnSelectRow() {
  using namespace kbinddlg_local;
  int sel = static_cast<int>(SendDlgItemMessageA(Window(), kCommandList, LB_GETCURSEL, 0, 0));
  const sKeyRowData* row = sel >= 0 ? Row(sel) : nullptr;
  if (!row) return;
  // Setting the text sends EN_CHANGE before the call returns. The flag tells OnCommandTextChange
  // that this was not typing, so it does not search and move the selection.
  m_textBySelection = true;
  SetDlgItemTextA(Window(), kCommandField, CommandName(*row).c_str());
  m_textBySelection = false;
  bool byCommand = Checked(Window(), kSortByCommand);
  if (row->binding) {
    // Sorted by command, keys already entered are kept, so the user can type a sequence first and
    // then look for its command. Sorted by keys, the field follows the row and is emptied for a
    // row without a binding.
    if (!(byCommand && !m_field.Keys().empty())) m_field.SetKeys(row->binding->keys);
  } else if (!byCommand) {
    m_field.Clear();
  }
  UpdateButtons();
}

// Finds the nearest command for a text that starts no line. The candidates are narrowed one
// character at a time; when none is left, the row last remembered for a smaller character is
// taken. With EditCopy in row 0 and EditPaste in row 1, "editd" keeps both through "edit"; then
// 'c' is below 'd' and 'p' above, so row 0 is the answer. The typed text must not be empty.
int cKeyBindingPage::FindRowByName(const std::string& typed) const {
  HWND list = GetDlgItem(Window(), kbinddlg_local::kCommandList);
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  auto low = [](char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); };
  std::vector<std::pair<int, std::string>> candidates;
  int remembered = 0;
  char closest = 0;
  for (int i = 0; i < count; ++i) {
    const sKeyRowData* row = Row(i);
    if (!row) continue;
    std::string name = CommandName(*row);
    char first = name.empty() ? 0 : low(name[0]);
    if (first == low(typed[0])) {
      candidates.emplace_back(i, name);
    } else if (first < low(typed[0]) && first > closest) {
      closest = first;
      remembered = i;
    }
  }
  if (candidates.empty()) return remembered;
  for (size_t p = 0;; ++p) {
    if (p >= typed.size()) return candidates.front().first;
    std::vector<std::pair<int, std::string>> kept;
    char best = 0;
    for (auto& c : candidates) {
      // A name shorter than the typed text stays a candidate, so "EditCopyX" still finds EditCopy.
      if (p >= c.second.size() || low(c.second[p]) == low(typed[p])) {
        kept.push_back(c);
      } else if (low(c.second[p]) < low(typed[p]) && low(c.second[p]) > best) {
        best = low(c.second[p]);
        remembered = c.first;
      }
    }
    if (kept.empty()) return remembered;
    candidates.swap(kept);
  }
}

void cKeyBindingPage::OnCommandTextChange() {
  using namespace kbinddlg_local;
  if (m_textBySelection) {
    m_textBySelection = false;
    return;
  }
  HWND list = GetDlgItem(Window(), kCommandList);
  if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0) return;
  std::string typed = Text(GetDlgItem(Window(), kCommandField));
  if (typed.empty()) {
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    return;
  }
  // This compares with the start of the displayed line, which may be a "[Macro] " prefix or the
  // keys. FindRowByName then compares the bare command names.
  int row = static_cast<int>(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed.c_str())));
  if (row < 0) row = FindRowByName(typed);
  if (row != static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0))) {
    // SelectRow is avoided here: it would write the full command name over what the user is
    // typing.
    SendMessageA(list, LB_SETCURSEL, row, 0);
    UpdateButtons();
  }
}

// Macros and verbs with an empty category belong to the global set. For other verbs the result can
// be null when create is false and the category has no set yet.
cKeySet* cKeyBindingPage::SetOfRow(const sKeyRowData& row, bool create) {
  if (!row.verbId) return m_keys->GlobalSet();
  cStr category;
  m_executor->GetVerbCategory(row.verbId, &category);
  if (category.IsEmpty()) return m_keys->GlobalSet();
  return m_keys->KeySet(static_cast<const char*>(category), create);
}

void cKeyBindingPage::OnAssign() {
  using namespace kbinddlg_local;
  tKeySequence keys = m_field.Keys();
  int sel = static_cast<int>(SendDlgItemMessageA(Window(), kCommandList, LB_GETCURSEL, 0, 0));
  const sKeyRowData* picked = sel >= 0 ? Row(sel) : nullptr;
  if (keys.empty() || !picked) return;
  // A copy, because FillCommandList below clears m_rows. Its binding pointer is then used just to
  // tell whether the row had keys, and is not followed.
  sKeyRowData row = *picked;
  // Only the first key is tested, so a plain B is refused on its own but accepted as the second
  // key after Ctrl+K.
  if ((keys[0] & kKeyChar) && isalnum(static_cast<unsigned char>(keys[0] & 0xFF))) {
    OptionMessageBox(Window(), "Unmodifed alphanumeric disallowed as first key.", MB_OK | MB_ICONSTOP);
    return;
  }
  m_modified = true;
  std::string name = CommandName(row);
  cKeySet* set = SetOfRow(row, true);
  if (!set) return;
  auto assign = [&] { return row.verbId ? set->AssignVerb(keys, row.verbId) : set->AssignMacro(keys, name); };
  // A refusal is taken to mean that the keys are in use. Their present owner is looked up for the
  // question, and after a yes they are unbound first, since the second attempt would otherwise be
  // refused as well.
  if (!assign()) {
    uint16_t presentVerb = 0;
    std::string presentMacro;
    if (!set->LookupSequence(keys, &presentVerb, &presentMacro)) {
      AssertionFailed("Keybinding error", kKbindModule, 905);
      return;
    }
    std::string present = presentMacro;
    if (presentVerb) present = CommandName(sKeyRowData{nullptr, presentVerb, 0});
    std::string question = "'" + SeqText(keys) + "' is currently assigned to \"" + present + "\".\nReassign to \"" + name + "\"?";
    if (OptionMessageBox(Window(), question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    set->Unbind(keys);
    if (!assign()) {
      AssertionFailed("Keybinding error", kKbindModule, 920);
      return;
    }
  }
  // The list is filled anew (bindings moved); the command's rows follow the assignment.
  FillCommandList();
  int select = sel;
  // A command that already had keys gains another row, so the one that carries the new sequence is
  // searched for. If it isn't found, the former index is selected.
  if (row.binding) {
    HWND list = GetDlgItem(Window(), kCommandList);
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      const sKeyRowData* r = Row(i);
      if (r && r->binding && r->verbId == row.verbId && r->macroNumber == row.macroNumber &&
          KeySequencesEqual(r->binding->keys, keys))
        select = i;
    }
  }
  SelectRow(select);
  UpdateButtons();
}

void cKeyBindingPage::OnUnassign() {
  int sel = static_cast<int>(SendDlgItemMessageA(Window(), kbinddlg_local::kCommandList, LB_GETCURSEL, 0, 0));
  const sKeyRowData* row = sel >= 0 ? Row(sel) : nullptr;
  if (!row || !row->binding || row->binding->keys.empty()) return;
  m_modified = true;
  cKeySet* set = SetOfRow(*row, false);
  // Copied before Unbind, as the row's binding lives in the very set that is about to lose it.
  tKeySequence keys = row->binding->keys;
  if (!set || !set->Unbind(keys)) {
    AssertionFailed("Keybinding error", kbinddlg_local::kKbindModule, 960);
    return;
  }
  FillCommandList();
  SelectRow(sel);
  UpdateButtons();
}

void cKeyBindingPage::OnRecord() {
  using namespace kbinddlg_local;
  if (m_recording) {
    OnStopRecording();
    return;
  }
  // Set before the field is cleared: clearing it makes the page call UpdateButtons, which leaves
  // the buttons alone while this is true.
  m_recording = true;
  for (int id : {kKeyField, kCommandList, kCommandField, kScopeList, kAssign, kUnassign, kSaveAs})
    EnableWindow(GetDlgItem(Window(), id), FALSE);
  EnableWindow(GetDlgItem(Window(), kRecord), FALSE);
  EnableWindow(GetDlgItem(Window(), kStop), TRUE);
  // The loop above disabled the key field as well. It has to be enabled again before SetFocus,
  // since a disabled window cannot receive keys.
  EnableWindow(m_field.Window(), TRUE);
  SetFocus(m_field.Window());
  m_field.Clear();
  m_field.SetRecording(true);
}

void cKeyBindingPage::OnStopRecording() {
  using namespace kbinddlg_local;
  // Cleared first, because UpdateButtons does nothing while it is set. The loop enables Assign and
  // Unassign regardless, and UpdateButtons then corrects them for the current keys and row.
  m_recording = false;
  m_field.SetRecording(false);
  for (int id : {kKeyField, kCommandList, kCommandField, kScopeList, kAssign, kUnassign, kSaveAs})
    EnableWindow(GetDlgItem(Window(), id), TRUE);
  UpdateButtons();
  EnableWindow(GetDlgItem(Window(), kRecord), TRUE);
  EnableWindow(GetDlgItem(Window(), kStop), FALSE);
  SetFocus(m_field.Window());
  // Must follow SetFocus: on gaining the focus the field calls Show, which would replace this
  // selection with its own.
  SendMessageA(m_field.Window(), EM_SETSEL, 0, -1);
}

void cKeyBindingPage::OnCopyToClipboard() {
  std::string all;
  for (const std::string& row : RowTexts()) all += row + "\r\n";
  if (!OpenClipboard(Window())) return;
  EmptyClipboard();
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, all.size() + 1)) {
    memcpy(GlobalLock(block), all.c_str(), all.size() + 1);
    GlobalUnlock(block);
    // Once SetClipboardData succeeds the block belongs to the system, so it is freed here only
    // after a failure.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

// Ends a running recording, then writes changed bindings out and reloads the local set. A page
// that was never opened has no window and nothing to store.
bool cKeyBindingPage::ValidateData() {
  if (!Window()) return true;
  if (m_recording) OnStopRecording();
  if (m_modified && m_keys) {
    m_keys->SaveKeyFile(nullptr);
    m_keys->ReloadLocalKeySet();
    m_modified = false;
  }
  return true;
}

INT_PTR cKeyBindingPage::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  using namespace kbinddlg_local;
  if (msg == kKeysChanged) {
    UpdateButtons();
    return TRUE;
  }
  if (msg == WM_DESTROY) {
    // The rows point into the key sets, so they are not kept beyond the window.
    m_rows.clear();
    return FALSE;
  }
  if (msg == WM_DRAWITEM && (wp == kRecord || wp == kStop)) {
    DrawRecorderButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp), code = HIWORD(wp);
  switch (id) {
    case kSaveAs: OnSaveAs(); return TRUE;
    case kRecordingHelp: OnRecordingHelp(); return TRUE;
    case kKeyFileList:
      if (code == CBN_SELCHANGE) OnKeyFileChange();
      return TRUE;
    case kRecord: OnRecord(); return TRUE;
    case kStop: OnStopRecording(); return TRUE;
    case kAssign: OnAssign(); return TRUE;
    case kUnassign: OnUnassign(); return TRUE;
    // Both boxes change which rows exist or how they read, so the list is built again instead of
    // being adjusted.
    case kBoundOnly:
    case kSortByCommand: FillCommandList(); return TRUE;
    case kCopy: OnCopyToClipboard(); return TRUE;
    case kCommandField:
      if (code == EN_CHANGE) OnCommandTextChange();
      return TRUE;
    case kCommandList:
      if (code == LBN_SELCHANGE) OnSelectRow();
      return TRUE;
    case kScopeList:
      if (code == CBN_SELENDOK || code == CBN_CLOSEUP) FillCommandList();
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- changing and saving the key file ----

namespace kbinddlg_local {

// The length test refuses a bare ".key", which has no name before the extension.
bool IsKeyFileName(const std::string& name) {
  std::string lower = Lower(name);
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".key") == 0;
}

// The file part of a typed name: what follows its last separator or drive colon.
std::string FilePart(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// OK is offered for a name whose file part is not empty and has no extension or ".KEY".
bool UsableSaveName(const std::string& name) {
  std::string file = FilePart(name);
  if (file.empty()) return false;
  size_t dot = file.rfind('.');
  return dot == std::string::npos || Lower(file.substr(dot)) == ".key";
}

// Carries data into the dialog and back. The directory is joined directly with file names, so it
// must end in a backslash, which RunSaveKeysDialog sees to; chosen is filled on OK.
struct sSaveKeysState {
  std::string directory;
  std::string current;
  std::string chosen;
};

INT_PTR CALLBACK SaveKeysProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* state = reinterpret_cast<sSaveKeysState*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    state = reinterpret_cast<sSaveKeysState*>(lp);
    HWND names = GetDlgItem(dlg, kSaveName);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((state->directory + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        // The search takes every file and the test is made here, so a name must end in exactly
        // ".key", in any case, and directories are left out.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsKeyFileName(found.cFileName))
          SendMessageA(names, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    for (int i = 0, n = static_cast<int>(SendMessageA(names, CB_GETCOUNT, 0, 0)); i < n; ++i) {
      char text[MAX_PATH] = {};
      SendMessageA(names, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      if (Lower(text) == Lower(state->current)) SendMessageA(names, CB_SETCURSEL, i, 0);
    }
    // If the current file is not among those found, its name is offered as plain text.
    if (SendMessageA(names, CB_GETCURSEL, 0, 0) < 0) SetWindowTextA(names, state->current.c_str());
    EnableWindow(GetDlgItem(dlg, IDOK), UsableSaveName(Text(names)));
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no state yet and are left to the dialog
  // manager.
  if (msg != WM_COMMAND || !state) return FALSE;
  HWND names = GetDlgItem(dlg, kSaveName);
  switch (LOWORD(wp)) {
    case kSaveName:
      if (HIWORD(wp) == CBN_EDITCHANGE) EnableWindow(GetDlgItem(dlg, IDOK), UsableSaveName(Text(names)));
      // The edit part does not show the new choice yet when this arrives, so its text is not
      // tested. The listed names all passed IsKeyFileName.
      if (HIWORD(wp) == CBN_SELCHANGE) EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
      return TRUE;
    case IDOK: {
      int selected = static_cast<int>(SendMessageA(names, CB_GETCURSEL, 0, 0));
      std::string name = Text(names);
      if (selected >= 0 && name.empty()) {
        char text[MAX_PATH] = {};
        SendMessageA(names, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
        name = text;
      }
      // Only the file part counts: the file always goes into the key directory.
      std::string file = FilePart(name);
      if (file.empty()) return TRUE;
      // "mine" becomes "mine.KEY"; a name that contains a dot is used as typed.
      if (file.find('.') == std::string::npos) file += ".KEY";
      // The final name is shown before the overwrite question, so after a refusal the user sees
      // which file was meant. The dialog then stays open for another name.
      SetWindowTextA(names, file.c_str());
      if (GetFileAttributesA((state->directory + file).c_str()) != INVALID_FILE_ATTRIBUTES) {
        cStr question;
        question.Format("%s already exists. Overwrite?", file.c_str());
        if (MessageBoxA(dlg, question, "Save Key Bindings", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return TRUE;
      }
      state->chosen = file;
      EndDialog(dlg, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace kbinddlg_local

// Returns true and writes *chosen only after OK; on Cancel, or if the dialog cannot be created,
// the caller's string is untouched. The state can live on the stack because the dialog is modal.
bool RunSaveKeysDialog(HWND owner, const std::string& directory, const std::string& current, std::string* chosen) {
  kbinddlg_local::sSaveKeysState state{directory, current, {}};
  if (!state.directory.empty() && state.directory.back() != '\\') state.directory += '\\';
  INT_PTR result = DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(20063), owner, &kbinddlg_local::SaveKeysProc,
                                   reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) return false;
  *chosen = state.chosen;
  return true;
}

void cKeyBindingPage::OnSaveAs() {
  if (!m_keys) return;
  const char* current = m_keys->GetKeyFileName();
  std::string chosen;
  if (!RunSaveKeysDialog(GetParent(Window()), KeyDirectory(), current ? current : "", &chosen)) return;
  // The changes count as stored only if the file was written; otherwise the page still has
  // something to save.
  if (m_keys->SaveKeyFile(chosen.c_str())) m_modified = false;
  FillKeyFileList();
}

void cKeyBindingPage::OnKeyFileChange() {
  using namespace kbinddlg_local;
  if (!m_keys) return;
  HWND list = GetDlgItem(Window(), kKeyFileList);
  // The name chosen, taken before saving refills the list.
  int chosen = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
  if (chosen < 0) return;
  char name[MAX_PATH] = {};
  SendMessageA(list, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(name));
  // Changes may come from this page or be recorded in the global set itself, so both are checked
  // before the bindings are replaced.
  if (m_modified || (m_keys->GlobalSet() && m_keys->GlobalSet()->IsModified())) {
    int answer = OptionMessageBox(Window(), "Key bindings have been changed.  Save before Loading?",
                                  MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) {
      // The file in use stays, and the list shows it again.
      const char* current = m_keys->GetKeyFileName();
      // Clearing the selection first leaves the box empty if no file is in use. Selecting from
      // code sends no CBN_SELCHANGE, so this does not call the method again.
      SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      if (current) SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current));
      return;
    }
    if (answer == IDYES) OnSaveAs();
  }
  // Remembered before loading, so that the change is broadcast below only when the new file
  // differs in this setting.
  bool accelerators = m_keys->Flags().menuAccelerators != 0;
  const std::string previous = m_keys->GetKeyFileName() ? m_keys->GetKeyFileName() : "default.key";
  if (!m_keys->LoadKeyFile(name)) {
    // A file that cannot be read would leave the editor with no keys at all: the user is told, and
    // the file that was in use is read again.
    std::string text = std::string(name) + " is not a valid key file.  The key bindings of " + previous +
                       " stay in use.";
    OptionMessageBox(Window(), text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    m_keys->LoadKeyFile(previous.c_str());
  }
  m_modified = false;
  if ((m_keys->Flags().menuAccelerators != 0) != accelerators)
    if (auto* advise = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {
      advise->BroadcastChange(0x20);
      advise->Release();
    }
  FillKeyFileList();
  // The scope list comes before the command list, which reads the selected scope. Refilling it
  // also returns the selection to its first entry.
  FillScopeList();
  FillCommandList();
}

void cKeyBindingPage::OnRecordingHelp() {
  if (!m_recording) return;
  int answer = MessageBoxA(Window(), "To stop recording click on the square Stop button.  Continue recording or cancel?",
                           "HELP for Key Sequence Recording", MB_OKCANCEL | MB_ICONINFORMATION | MB_TASKMODAL);
  if (answer == IDCANCEL)
    OnStopRecording();
  else
    SetFocus(m_field.Window());
}
