// The Text page of the options sheet: caret shapes, scroll bar, keyboard and help files (see
// edpages.h).
#include "edpages.h"

#include <algorithm>
#include <initializer_list>

#include "dbgutil.h"
#include "keymgr.h"

namespace txtoptdl_local {

constexpr int kInsertFirst = 100, kInsertBlink = 103, kOverFirst = 104, kOverBlink = 107, kVirtualCursor = 111;
constexpr int kTypingReplaces = 113, kHScroll = 114, kCutCopyLine = 115, kTrailingSpaces = 116, kCustomFont = 117;
constexpr int kHelpFiles = 118, kFontList = 119, kBriefSelect = 202, kMenuAccel = 204, kDebugSelect = 205;

// The sheet's working copy of the editor state record.
sEditorState g_working;
// One working copy serves all pages of the sheet, so it is cleared once, by the first page
// constructed. A page built later must not wipe what is already in it.
bool g_cleared = false;

// The check boxes of the page and the fields they edit.
struct sTextCheck {
  int id;
  int32_t sEditorState::*field;
};
// OnInitDialog and ValidateData both walk this table, so one row is enough for a check box to be
// shown and read back. A new field that belongs with the key file must also be added to
// KeyFlagsDiffer.
constexpr sTextCheck kChecks[] = {
    {kInsertBlink, &sEditorState::caretInsertBlink},       {kOverBlink, &sEditorState::caretOverwriteBlink},
    {kHScroll, &sEditorState::showHScrollBar},             {kTrailingSpaces, &sEditorState::removeTrailingSpaces},
    {kTypingReplaces, &sEditorState::typingReplacesSelection}, {kBriefSelect, &sEditorState::briefSelect},
    {kCutCopyLine, &sEditorState::cutCopyLine},            {kVirtualCursor, &sEditorState::virtualCursor},
    {kDebugSelect, &sEditorState::debugNormalSelect},      {kMenuAccel, &sEditorState::menuMnemonics},
};

// Compares the flags as on or off, not by raw value: 1 against 5 counts as equal, 0 against 1 as a
// change.
bool KeyFlagsDiffer(const sEditorState& a, const sEditorState& b) {
  using tField = int32_t sEditorState::*;
  for (tField f : std::initializer_list<tField>{&sEditorState::typingReplacesSelection, &sEditorState::briefSelect,
                                                &sEditorState::cutCopyLine, &sEditorState::virtualCursor,
                                                &sEditorState::debugNormalSelect, &sEditorState::menuMnemonics})
    if ((a.*f != 0) != (b.*f != 0)) return true;
  return false;
}

// Relies on the three buttons of a group having consecutive ids. With 102 checked and first 100
// the result is 2; with none checked it is 0.
int RadioIndex(HWND dlg, int first) {
  for (int i = 0; i < 3; ++i)
    if (IsDlgButtonChecked(dlg, first + i) == BST_CHECKED) return i;
  return 0;
}

}  // namespace txtoptdl_local

// ---- the working copy ----

cOptionPageBase::cOptionPageBase(int templateId, int paneId) : cOptionPage(templateId, paneId) {
  if (!txtoptdl_local::g_cleared) {
    txtoptdl_local::g_working = sEditorState{};
    txtoptdl_local::g_cleared = true;
  }
  // Only the presence of the interface is tested here, so the reference is given back at once.
  auto* state = static_cast<iUnknown*>(GetAppInterface(kIidEditorState));
  if (!state) AssertionFailed("No editor state", "edoptbas", 21);
  if (state) state->Release();
}

sEditorState& cOptionPageBase::WorkingCopy() { return txtoptdl_local::g_working; }
// Replaces the whole record, not single fields, so anything changed in the working copy but not
// yet saved is overwritten.
void cOptionPageBase::LoadEditorState() { EditorState().GetState(&txtoptdl_local::g_working); }
void cOptionPageBase::SaveEditorState() { EditorState().SetState(txtoptdl_local::g_working); }

// ---- the Text page ----

cTextOptionsPage::cTextOptionsPage() : cOptionPageBase(20033, 20033) {}

void cTextOptionsPage::OnInitDialog() {
  using namespace txtoptdl_local;
  HWND dlg = Window();
  LoadEditorState();
  sEditorState& w = WorkingCopy();
  m_helpFiles = w.helpFiles;
  // The stored shape is clamped because an index outside 0 to 2 would name a control beyond the
  // group: a stored 5 checks button 102, a stored -1 button 100.
  CheckRadioButton(dlg, kInsertFirst, kInsertFirst + 2, kInsertFirst + std::clamp(w.caretInsert, 0, 2));
  CheckRadioButton(dlg, kOverFirst, kOverFirst + 2, kOverFirst + std::clamp(w.caretOverwrite, 0, 2));
  for (const sTextCheck& c : kChecks) SetCheckBox(dlg, c.id, w.*c.field);
  SetDlgItemTextA(dlg, kHelpFiles, m_helpFiles.c_str());
  m_fonts.Attach(GetDlgItem(dlg, kFontList));
  m_fonts.Fill(&w.textFont);
}

INT_PTR cTextOptionsPage::OnMessage(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == txtoptdl_local::kCustomFont && HIWORD(wp) == BN_CLICKED) {
    // The chosen face reaches the editor at once and becomes the list's custom entry.
    sEditorState current;
    // The picker starts from the font the editor has now, read afresh, not from the working copy.
    EditorState().GetState(&current);
    cFontDesc font = current.textFont;
    if (PickCustomFont(GetParent(Window()), font, 2, 72)) {
      EditorState().SetTextFont(font);
      // The working copy has to take up the new font, because SaveEditorState writes the whole
      // record and would otherwise put the old font back. Check boxes and radio buttons are not
      // affected: ValidateData reads them from the controls.
      LoadEditorState();
      m_fonts.SetCustom(&font);
    }
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == txtoptdl_local::kFontList && HIWORD(wp) == CBN_SELCHANGE) {
    cFontDesc chosen;
    if (m_fonts.GetSelected(&chosen) && chosen.GetKind() != cFontDesc::kNamed) {
      // A built-in font reaches the editor at once.
      EditorState().SetTextFont(chosen);
      LoadEditorState();
      m_fonts.SetCustom(nullptr);
    }
    return TRUE;
  }
  return FALSE;
}

// Collects the controls into the working copy and applies it to the editor. It never refuses the
// input; without a window there are no controls to read, and nothing is saved.
bool cTextOptionsPage::ValidateData() {
  using namespace txtoptdl_local;
  HWND dlg = Window();
  if (!dlg) return true;
  sEditorState& w = WorkingCopy();
  w.caretInsert = RadioIndex(dlg, kInsertFirst);
  w.caretOverwrite = RadioIndex(dlg, kOverFirst);
  for (const sTextCheck& c : kChecks) w.*c.field = GetCheckBox(dlg, c.id);
  m_helpFiles = GetFieldText(dlg, kHelpFiles);

  // The editor's state is fetched before any save, since the comparisons below need the old
  // values.
  sEditorState editor;
  EditorState().GetState(&editor);
  bool scrollChanged = (w.showHScrollBar != 0) != (editor.showHScrollBar != 0);
  w.helpFiles = m_helpFiles;
  if (auto* help = static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices))) {
    help->SetEditorText(m_helpFiles.c_str());
    help->Release();
  }
  // Both branches save the state. The key file is written only when one of the compared flags
  // changed, and after the save, so the editor already holds the new flags by then.
  if (KeyFlagsDiffer(w, editor)) {
    bool accelChanged = (w.menuMnemonics != 0) != (editor.menuMnemonics != 0);
    SaveEditorState();
    if (cKeyBindingManager* keys = TheKeyBindingManager()) keys->SaveKeyFile(nullptr);
    if (accelChanged)
      if (auto* advise = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {
        advise->BroadcastChange(0x20);
        advise->Release();
      }
  } else {
    SaveEditorState();
  }
  // The panes are refreshed last, once the editor has the new scroll bar setting.
  if (scrollChanged) EditorState().RefreshPanes();
  return true;
}
