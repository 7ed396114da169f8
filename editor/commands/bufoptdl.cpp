// The Buffer page of the options sheet: buffer options per extension and the defaults (see
// edpages.h).
#include "edpages.h"

#include <algorithm>
#include <cctype>

#include "dbgutil.h"

namespace bufoptdl_local {

// The id list below repeats some of these numbers as literals, so a changed id must be changed
// there too.
constexpr int kEntries = 100, kAddExt = 101, kRemoveExt = 102, kLanguage = 103, kAlign = 104, kColumn = 105;
constexpr int kCheckDelim = 106, kIndentBrace = 107, kAutoIndent = 108, kExpandTabs = 109, kTabSize = 110;
constexpr int kMargin = 111, kKeywordList = 112, kAddKeyword = 113, kRemoveKeyword = 114, kCustomKeys = 115;
constexpr int kWordWrap = 116, kNewExt = 117;
// The option controls, enabled only while an entry is shown.
constexpr int kOptionControls[] = {103, 104, 105, 106, 107, 108, 109, 110, 111, 115, 116, 120, 121, 122, 123};

// Ties a check box to its field through a member pointer. ShowEntry and ReadShown both walk
// kChecks, so one new row covers both directions; the control must also join kOptionControls to be
// enabled and disabled with the rest.
struct sBufferCheck {
  int id;
  int32_t sBufferOptions::*field;
};
constexpr sBufferCheck kChecks[] = {{kCheckDelim, &sBufferOptions::checkDelimiters},
                                    {kIndentBrace, &sBufferOptions::indentAfterBrace},
                                    {kAlign, &sBufferOptions::alignComments},
                                    {kAutoIndent, &sBufferOptions::autoIndent},
                                    {kExpandTabs, &sBufferOptions::expandTabs},
                                    {kWordWrap, &sBufferOptions::wordWrap},
                                    {kCustomKeys, &sBufferOptions::customKeys}};

void Box(HWND page, const char* text) { OptionMessageBox(page, text, MB_OK); }

}  // namespace bufoptdl_local

// The interface is fetched only to assert that it exists and is released at once; the page itself
// works through EditorState().
cBufferOptionsPage::cBufferOptionsPage() : cOptionPage(20010, 20010) {
  auto* state = static_cast<iUnknown*>(GetAppInterface(kIidEditorState));
  if (!state) AssertionFailed("No editor state", "bufoptdl", 73);
  if (state) state->Release();
}

// Each list item carries a pointer to m_global, m_untitled or a value inside m_extensions, so an
// item must leave the list before its entry is erased. A negative index, which CB_GETCURSEL gives
// for no selection, yields null.
sExtensionEntry* cBufferOptionsPage::EntryAt(int index) {
  if (index < 0) return nullptr;
  return reinterpret_cast<sExtensionEntry*>(SendDlgItemMessageA(Window(), bufoptdl_local::kEntries, CB_GETITEMDATA, index, 0));
}

// Rebuilds the list from the stored text, so "for  while " gives the two items "for" and "while".
// Clearing the list also drops its selection.
void cBufferOptionsPage::ListKeywords() {
  HWND list = GetDlgItem(Window(), bufoptdl_local::kKeywordList);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  const std::string& text = EditorState().GetKeywords();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // After trailing blanks the start equals the end of the text, and no empty item is added.
    if (i > start) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.substr(start, i - start).c_str()));
  }
}

void cBufferOptionsPage::EnableOptions(bool on) {
  for (int id : bufoptdl_local::kOptionControls) EnableWindow(GetDlgItem(Window(), id), on);
}

// The shown values into the controls.
void cBufferOptionsPage::ShowEntry(sExtensionEntry* entry) {
  using namespace bufoptdl_local;
  HWND dlg = Window();
  // Set before the null check, so passing null forgets the shown entry while the controls keep
  // their last contents.
  m_shown = entry;
  if (!entry) return;
  const sBufferOptions& o = entry->options;
  for (const sBufferCheck& c : kChecks) SetCheckBox(dlg, c.id, o.*c.field);
  SetDlgItemInt(dlg, kColumn, static_cast<UINT>(o.commentColumn), TRUE);
  SetDlgItemInt(dlg, kTabSize, static_cast<UINT>(o.tabSize), TRUE);
  SetDlgItemInt(dlg, kMargin, static_cast<UINT>(o.rightMargin), TRUE);
  HWND languages = GetDlgItem(dlg, kLanguage);
  // The selection is cleared first, so a language id missing from the list shows as none.
  // ReadShown then leaves the entry's language as it was.
  SendMessageA(languages, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  for (int i = 0, n = static_cast<int>(SendMessageA(languages, CB_GETCOUNT, 0, 0)); i < n; ++i)
    if (static_cast<int32_t>(SendMessageA(languages, CB_GETITEMDATA, i, 0)) == o.language)
      SendMessageA(languages, CB_SETCURSEL, i, 0);
  EnableWindow(GetDlgItem(dlg, kRemoveExt), entry->state == 2);
}

// The values the controls show, range-checked; false (with the message given) when refused.
bool cBufferOptionsPage::ReadShown(sBufferOptions* out) {
  using namespace bufoptdl_local;
  HWND dlg = Window();
  // Starting from the shown entry keeps the option fields that have no control here. The caller's
  // structure is written only after all three numbers pass their ranges, so a refusal leaves it
  // unchanged.
  sBufferOptions o = m_shown ? m_shown->options : sBufferOptions{};
  if (!GetIntField(dlg, kColumn, 1, 128, &o.commentColumn)) return false;
  if (!GetIntField(dlg, kMargin, 1, 512, &o.rightMargin)) return false;
  if (!GetIntField(dlg, kTabSize, 1, 16, &o.tabSize)) return false;
  for (const sBufferCheck& c : kChecks) o.*c.field = GetCheckBox(dlg, c.id);
  int language = static_cast<int>(SendDlgItemMessageA(dlg, kLanguage, CB_GETCURSEL, 0, 0));
  if (language >= 0) o.language = static_cast<int32_t>(SendDlgItemMessageA(dlg, kLanguage, CB_GETITEMDATA, language, 0));
  *out = o;
  return true;
}

void cBufferOptionsPage::OnInitDialog() {
  using namespace bufoptdl_local;
  HWND dlg = Window();
  // The page works on copies: option edits reach EditorState only in ValidateData. Extensions
  // already in m_extensions are not overwritten.
  sEditorState state;
  EditorState().GetState(&state);
  m_global.options = state.globalBuffer;
  m_untitled.options = state.untitledBuffer;
  for (const auto& [name, options] : EditorState().Extensions())
    if (!m_extensions.count(name)) m_extensions[name] = sExtensionEntry{2, name, options};
  m_shown = nullptr;
  ListKeywords();
  HWND entries = GetDlgItem(dlg, kEntries);
  auto add = [&](const char* text, sExtensionEntry* entry) {
    // The index returned by CB_ADDSTRING must be used for the item data, because a sorted list may
    // insert the text anywhere.
    int at = static_cast<int>(SendMessageA(entries, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    SendMessageA(entries, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(entry));
  };
  add("<Global Default>", &m_global);
  add("<Untitled Buffers>", &m_untitled);
  for (auto& [name, entry] : m_extensions)
    if (!name.empty()) add(name.c_str(), &entry);
  HWND languages = GetDlgItem(dlg, kLanguage);
  for (const auto& [name, id] : EditorState().Languages()) {
    int at = static_cast<int>(SendMessageA(languages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
    SendMessageA(languages, CB_SETITEMDATA, at, id);
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the entry has to be shown explicitly.
  SendMessageA(entries, CB_SETCURSEL, 0, 0);
  ShowEntry(&m_global);
  EnableWindow(GetDlgItem(dlg, kRemoveExt), FALSE);
  EnableWindow(GetDlgItem(dlg, kAddExt), FALSE);
}

// Stores the fields into the entry being left before the next one overwrites the controls. If a
// field is refused, the list is set back to the old entry and nothing else changes.
void cBufferOptionsPage::OnSelectEntry() {
  HWND dlg = Window();
  int selected = static_cast<int>(SendDlgItemMessageA(dlg, bufoptdl_local::kEntries, CB_GETCURSEL, 0, 0));
  sExtensionEntry* next = EntryAt(selected);
  if (next == m_shown) return;
  if (m_shown) {
    sBufferOptions o;
    if (!ReadShown(&o)) {
      // The shown entry keeps its values and stays selected until its fields are mended.
      for (int i = 0, n = static_cast<int>(SendDlgItemMessageA(dlg, bufoptdl_local::kEntries, CB_GETCOUNT, 0, 0)); i < n; ++i)
        if (EntryAt(i) == m_shown) SendDlgItemMessageA(dlg, bufoptdl_local::kEntries, CB_SETCURSEL, i, 0);
      return;
    }
    m_shown->options = o;
  }
  EnableOptions(next != nullptr);
  ShowEntry(next);
}

void cBufferOptionsPage::OnAddExtension() {
  using namespace bufoptdl_local;
  HWND dlg = Window();
  std::string name = GetFieldText(dlg, kNewExt);
  if (name.find_first_of(" ,;") != std::string::npos) {
    Box(dlg, "Invalid file extension");
    return;
  }
  if (m_extensions.count(name)) {
    Box(dlg, "Extension already exists");
    return;
  }
  sBufferOptions shown;
  if (m_shown) {
    // A refused field ends the add: no extension is created, the shown entry keeps its earlier
    // options, and the page is left with nothing selected.
    if (!ReadShown(&shown)) {
      SendDlgItemMessageA(dlg, kEntries, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      m_shown = nullptr;
      EnableOptions(false);
      return;
    }
    m_shown->options = shown;
  }
  sExtensionEntry& entry = m_extensions[name];
  // The new extension starts with the options now on screen, or with default ones when no entry is
  // shown.
  entry = sExtensionEntry{2, name, m_shown ? shown : sBufferOptions{}};
  int at = static_cast<int>(SendDlgItemMessageA(dlg, kEntries, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
  SendDlgItemMessageA(dlg, kEntries, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(&entry));
  SendDlgItemMessageA(dlg, kEntries, CB_SETCURSEL, at, 0);
  EnableOptions(true);
  ShowEntry(&entry);
}

void cBufferOptionsPage::OnRemoveExtension() {
  using namespace bufoptdl_local;
  HWND dlg = Window();
  int selected = static_cast<int>(SendDlgItemMessageA(dlg, kEntries, CB_GETCURSEL, 0, 0));
  sExtensionEntry* entry = EntryAt(selected);
  if (!entry) {
    Box(dlg, "No selection available");
    return;
  }
  // State 2 is what OnInitDialog and OnAddExtension give to extension entries; an entry in another
  // state stays.
  if (entry->state != 2) return;
  SendDlgItemMessageA(dlg, kEntries, CB_DELETESTRING, selected, 0);
  SendDlgItemMessageA(dlg, kEntries, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  m_shown = nullptr;
  EnableOptions(false);
  EnableWindow(GetDlgItem(dlg, kRemoveExt), FALSE);
  // Comes last, after the list item and m_shown have let go of the entry, since both point into
  // the map.
  m_extensions.erase(entry->name);
}

void cBufferOptionsPage::OnAddKeyword() {
  HWND dlg = Window();
  std::string word = GetFieldText(dlg, bufoptdl_local::kKeywordList);
  std::string text = EditorState().GetKeywords();
  // Keywords go to EditorState at once, unlike the options, which wait for ValidateData. Typed
  // text with blanks in it becomes several keywords when ListKeywords splits it, and an empty
  // field adds only a blank, which is skipped.
  EditorState().SetKeywords(text + " " + word);
  ListKeywords();
  SetDlgItemTextA(dlg, bufoptdl_local::kKeywordList, "");
  m_keywordsChanged = true;
}

// Rebuilds the keyword text from the list without the selected position. The match is by index, so
// a second copy of the same word remains.
void cBufferOptionsPage::OnRemoveKeyword() {
  HWND dlg = Window();
  HWND list = GetDlgItem(dlg, bufoptdl_local::kKeywordList);
  int selected = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
  if (selected < 0) {
    bufoptdl_local::Box(dlg, "No Keyword currently selected");
    return;
  }
  std::string text;
  for (int i = 0, n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)); i < n; ++i) {
    if (i == selected) continue;
    char word[256] = {};
    if (SendMessageA(list, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof word)) continue;
    SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(word));
    text += word;
    text += ' ';
  }
  EditorState().SetKeywords(text);
  ListKeywords();
  m_keywordsChanged = true;
}

INT_PTR cBufferOptionsPage::OnMessage(UINT msg, WPARAM wp, LPARAM) {
  using namespace bufoptdl_local;
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp), code = HIWORD(wp);
  HWND dlg = Window();
  // While the keyword box has the focus, the parent's default button is Add Keyword, so Enter adds
  // the word; leaving the box makes OK the default again. Add Extension is enabled only while its
  // field holds text.
  if (id == kAddKeyword && code == BN_CLICKED) OnAddKeyword();
  else if (id == kRemoveKeyword && code == BN_CLICKED) OnRemoveKeyword();
  else if (id == kKeywordList && code == CBN_SETFOCUS) SendMessageA(GetParent(dlg), DM_SETDEFID, kAddKeyword, 0);
  else if (id == kKeywordList && code == CBN_KILLFOCUS) SendMessageA(GetParent(dlg), DM_SETDEFID, IDOK, 0);
  else if (id == kAddExt && code == BN_CLICKED) OnAddExtension();
  else if (id == kRemoveExt && code == BN_CLICKED) OnRemoveExtension();
  else if (id == kEntries && code == CBN_SELCHANGE) OnSelectEntry();
  else if (id == kNewExt && code == EN_CHANGE) EnableWindow(GetDlgItem(dlg, kAddExt), GetWindowTextLengthA(GetDlgItem(dlg, kNewExt)) > 0);
  else return FALSE;
  return TRUE;
}

bool cBufferOptionsPage::ValidateData() {
  HWND dlg = Window();
  if (!dlg) return true;
  // The entry on screen has not been stored yet, because that otherwise happens only when another
  // entry is selected or an extension is added.
  if (m_shown) {
    sBufferOptions o;
    if (!ReadShown(&o)) return false;
    m_shown->options = o;
  }
  // The state is read, changed in two members and written back whole, so its other settings
  // survive.
  sEditorState state;
  EditorState().GetState(&state);
  state.globalBuffer = m_global.options;
  state.untitledBuffer = m_untitled.options;
  EditorState().SetState(state);
  for (const auto& [name, options] : EditorState().Extensions())
    if (!m_extensions.count(name)) EditorState().RemoveExtension(name);
  // Writes each named entry back, whether or not it was edited; the empty name is skipped, just as
  // it is left out of the list.
  for (const auto& [name, entry] : m_extensions)
    if (entry.state == 2 && !name.empty()) EditorState().SetExtension(name, entry.options);
  // The broadcast is sent only if a keyword was added or removed, and the holder's reference is
  // released afterwards.
  if (m_keywordsChanged)
    if (auto* advise = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {
      advise->BroadcastChange(static_cast<uint32_t>(-1));
      advise->Release();
    }
  return true;
}
