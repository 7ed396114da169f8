// The editor state (edstate.h).
#include "edstate.h"

#include <algorithm>
#include <cstring>

#include "ebkwords.h"
#include "ebmautos.h"
#include "ebmback.h"
#include "ebundo.h"
#include "ebmexten.h"
#include "edbuffer.h"
#include "edpane.h"
#include "edprint.h"
#include "keymgr.h"
#include "linesrv.h"
#include "nefont.h"
#include "optman.h"

// Keeps one record of editor settings and moves the values between it and the components that hold
// the live ones: pane options, undo levels, the printer page, key flags and the extension store.
// GetState lays the live values over a copy of the record, while SetState stores a record and
// pushes it outward. Backup, autosave and extension settings fall back on members when their
// component does not exist. RegisterOptions hands out addresses inside the record, and OptionsRead
// afterwards carries what was put there on to the live components.
sBufferOptions BufferOptionsOf(const sFileTypeOptions& o) {
  sBufferOptions b;
  b.language = o.language;
  b.checkDelimiters = o.checkDelim;
  b.indentAfterBrace = o.indentAfterBrace;
  b.alignComments = o.commentAlign;
  b.commentColumn = o.commentColumn;
  b.autoIndent = o.autoIndent;
  b.expandTabs = o.expandTabs;
  b.tabSize = o.tabSize;
  b.rightMargin = o.rightMargin;
  b.wordWrap = o.wordWrap;
  b.customKeys = o.enableCustomKeys;
  return b;
}

// Mirrors BufferOptionsOf field for field. A setting added to one and not the other would be lost
// on its way through the extension store, since SetExtension converts with this one and Extensions
// converts back.
sFileTypeOptions FileTypeOptionsOf(const sBufferOptions& b) {
  sFileTypeOptions o;
  o.language = b.language;
  o.checkDelim = b.checkDelimiters;
  o.indentAfterBrace = b.indentAfterBrace;
  o.commentAlign = b.alignComments;
  o.commentColumn = b.commentColumn;
  o.autoIndent = b.autoIndent;
  o.expandTabs = b.expandTabs;
  o.tabSize = b.tabSize;
  o.rightMargin = b.rightMargin;
  o.wordWrap = b.wordWrap;
  o.enableCustomKeys = b.customKeys;
  return o;
}

namespace edstate_local {

// An empty directory is the current one.
std::string WithBackslash(std::string dir) {
  // Must come first, because back() on an empty string is undefined. An empty directory gives
  // ".\", and one that already ends in a backslash is returned unchanged.
  if (dir.empty()) dir = ".";
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

}  // namespace edstate_local

cEditorState& EditorState() {
  // Built on the first call, and the constructor runs Reset, so that call also puts the pane
  // options, the trim flag and the custom keywords back to their defaults.
  static cEditorState settings;
  return settings;
}

// Fields not set here keep what the value-initialised base gives them. Reset and SetState also
// build a fresh record to obtain these defaults.
sEditorState::sEditorState() : sEditorStateRecordFull{} {
  menuMnemonics = 1;
  undoLimit = 300;
  showDataTip = 1;
  dataTipDelay = 1000;
  // The system's fixed font family at 10 points.
  textFont.SetKind(5);
  textFont.SetSize(10);
  untitledBuffer.language = kEdLanguageJava;
  printFont.Set(cFontDesc::kNamed, "Courier New", 8, 0, 0);
  std::strcpy(header, "[%f %d]");
  std::strcpy(footer, "[Page %p]");
}

cEditorState::cEditorState() { Reset(); }

// Assigns into m_state instead of replacing the object, so field addresses handed out by
// RegisterOptions stay valid. The backup maker, autosaver, extension store and printer page are
// not touched; of those settings only the fallback members are cleared.
void cEditorState::Reset() {
  m_state = sEditorState{};
  EditPaneOptions() = sEditPaneOptions{};
  cEditBuffer::SetTrimOnSave(true);
  m_backupOnSave = 0;
  m_backupMethod = 0;
  m_backupDir = ".";
  m_autoEnabled = 0;
  m_autoUnit = 0;
  m_autoCount = 0;
  m_keywords.clear();
  m_keywordsOption = "";
  CustomKeywords().Set("");
  m_helpFilesOption = "";
  m_extensions.clear();
  m_log.clear();
}

// The text is kept three times: as entered, as the string registered with the option manager, and
// in the keyword set. The set is changed before the panes are invalidated, so a repaint that
// follows finds the new words.
void cEditorState::SetKeywords(const std::string& text) {
  m_keywords = text;
  m_keywordsOption = text.c_str();
  CustomKeywords().Set(text);
  for (cEditPane* p = cEditPane::FirstPaneOf(nullptr); p; p = cEditPane::NextPaneOf(p, nullptr))
    p->Invalidate(4, true, false, false);
}

void cEditorState::GetState(sEditorState* out) const {
  *out = m_state;
  // The undo limit is read back from the live level, so a change made through SetUndoLevels
  // elsewhere shows up here.
  out->undoLimit = static_cast<int32_t>(GetUndoLevels());
  // The caret shapes, the scroll bar and the editing switches are the panes' own settings; the
  // key file keeps a copy of the switches.
  const sEditPaneOptions& pane = EditPaneOptions();
  out->caretInsert = pane.caretInsert;
  out->caretOverwrite = pane.caretOverwrite;
  out->showHScrollBar = pane.showHScrollBar;
  out->typingReplacesSelection = pane.typingReplaces;
  out->briefSelect = pane.briefSelect;
  out->cutCopyLine = pane.cutCopyLine;
  out->virtualCursor = pane.virtualCursor;
  out->debugNormalSelect = pane.debugNormalSelect;
  // Trimming on save is the buffers' setting.
  out->removeTrailingSpaces = cEditBuffer::TrimOnSave() ? 1 : 0;
  // The page settings are the printer's (an unset printer font is the record's default).
  const sPageSettings& page = edprint::PageSettings();
  // Copies by the size of the destination, as SetState does in the other direction, so the header
  // arrays of both records must have equal lengths; the same goes for the footers.
  std::memcpy(out->header, page.header, sizeof out->header);
  std::memcpy(out->footer, page.footer, sizeof out->footer);
  out->marginLeft = page.left;
  out->marginRight = page.right;
  out->marginTop = page.top;
  out->marginBottom = page.bottom;
  if (page.font.IsValid()) out->printFont = page.font;
  if (cKeyBindingManager* keys = TheKeyBindingManager()) {
    const sKeyFileFlags& f = keys->Flags();
    // These overwrite the pane values copied above, so with a key binding manager present its
    // flags win. Without one, menuMnemonics stays as stored in m_state.
    out->briefSelect = f.briefSelect;
    out->typingReplacesSelection = f.typingReplacesSelection;
    out->cutCopyLine = f.cutCopyLine;
    out->virtualCursor = f.virtualCursor;
    out->menuMnemonics = f.menuAccelerators;
  }
}

void cEditorState::ApplyFileDefaults() const {
  if (cExtensionOptions* store = GetEditorExtensions()) {
    store->SetDefaults(FileTypeOptionsOf(m_state.globalBuffer));
    store->SetUntitledDefaults(FileTypeOptionsOf(m_state.untitledBuffer));
  }
}

void cEditorState::SetState(const sEditorState& state) {
  // Compared before m_state is overwritten; afterwards the two fonts would always be equal and the
  // panes would never learn of a new one.
  const bool newFont = !(state.textFont == m_state.textFont);
  m_state = state;
  ApplyFileDefaults();
  m_helpFilesOption = state.helpFiles.c_str();
  // A negative limit becomes 0. Cast directly, -1 would turn into 4294967295 levels.
  SetUndoLevels(static_cast<uint32_t>(std::max(state.undoLimit, 0)));
  sEditPaneOptions& pane = EditPaneOptions();
  pane.caretInsert = state.caretInsert;
  pane.caretOverwrite = state.caretOverwrite;
  pane.showHScrollBar = state.showHScrollBar;
  pane.typingReplaces = state.typingReplacesSelection;
  pane.briefSelect = state.briefSelect;
  pane.cutCopyLine = state.cutCopyLine;
  pane.virtualCursor = state.virtualCursor;
  pane.debugNormalSelect = state.debugNormalSelect;
  cEditBuffer::SetTrimOnSave(state.removeTrailingSpaces != 0);
  sPageSettings& page = edprint::PageSettings();
  std::memcpy(page.header, state.header, sizeof page.header);
  std::memcpy(page.footer, state.footer, sizeof page.footer);
  // The source array may be filled to its last byte without a terminator, so the last byte is
  // forced to zero.
  page.header[sizeof page.header - 1] = 0;
  page.footer[sizeof page.footer - 1] = 0;
  page.left = state.marginLeft;
  page.right = state.marginRight;
  page.top = state.marginTop;
  page.bottom = state.marginBottom;
  // The printer font stays unset until it is changed.
  const cFontDesc shown = page.font.IsValid() ? page.font : sEditorState().printFont;
  // Compares with the font GetState shows by default, so handing back an unchanged record does not
  // turn an unset printer font into an explicit one. With the page font unset, "Courier New" at 8
  // leaves it unset, while size 9 is stored.
  if (!(state.printFont == shown)) page.font = state.printFont;
  if (cKeyBindingManager* keys = TheKeyBindingManager()) {
    sKeyFileFlags& f = keys->Flags();
    // The same switches went to the pane options above. Both copies must change, since GetState
    // reads the flags last and would otherwise return the old values.
    f.briefSelect = state.briefSelect;
    f.typingReplacesSelection = state.typingReplacesSelection;
    f.cutCopyLine = state.cutCopyLine;
    f.virtualCursor = state.virtualCursor;
    f.menuAccelerators = state.menuMnemonics;
  }
  // Comes last, when all the new settings are in place. If the font is unchanged, the panes are
  // not notified from here.
  if (newFont) ApplyTextFont();
}

// Applies the font even when it equals the current one, unlike SetState. The log entry for kind 5
// at size 10 without a face name is "text font 5 10"; a face name is appended after a space.
void cEditorState::SetTextFont(const cFontDesc& font) {
  m_state.textFont = font;
  cStr face;
  font.GetFace(face);
  m_log.push_back("text font " + std::to_string(font.GetKind()) + " " + std::to_string(font.GetSize()) +
                  (face.GetLength() ? std::string(" ") + static_cast<const char*>(face) : std::string()));
  ApplyTextFont();
}

// Callers store the font in m_state first, because TextLogFont derives its answer from there.
void cEditorState::ApplyTextFont() {
  cEditPane::TextFontChanged();
  cEditPane::SettingsChangedForAll();
}

bool cEditorState::TextLogFont(LOGFONTA* out) const {
  // A description that gives no font leaves the panes the system's ANSI fixed font.
  return FontDescToScreen(m_state.textFont, out) != 0;
}

// Lets a caller notify the panes after changing their options, which SetState does only for a new
// font.
void cEditorState::RefreshPanes() {
  m_log.push_back("scroll bars " + std::to_string(EditPaneOptions().showHScrollBar));
  cEditPane::SettingsChangedForAll();
}

// The backup maker's own values take precedence; the members answer only when there is none.
// Either way the directory ends in a backslash.
void cEditorState::GetBackup(int32_t* onSave, int32_t* method, std::string* directory) const {
  if (const cBackupMaker* maker = GetBufferBackupMaker()) {
    *onSave = maker->GetOnSave();
    *method = maker->GetType();
    *directory = edstate_local::WithBackslash(maker->GetDirectory());
    return;
  }
  *onSave = m_backupOnSave;
  *method = m_backupMethod;
  *directory = edstate_local::WithBackslash(m_backupDir);
}

void cEditorState::SetBackup(int32_t onSave, int32_t method, const std::string& directory) {
  std::string dir = edstate_local::WithBackslash(directory);
  m_log.push_back("backup " + std::to_string(onSave) + " " + std::to_string(method) + " " + dir);
  if (cBackupMaker* maker = GetBufferBackupMaker()) {
    maker->SetOnSave(onSave);
    maker->SetType(method);
    maker->SetDirectory(dir);
  }
  // Stored even when a maker took the values, so GetBackup still gives the last setting if there
  // is no maker later.
  m_backupOnSave = onSave;
  m_backupMethod = method;
  m_backupDir = dir;
}

void cEditorState::GetAutosave(int32_t* enabled, int32_t* unit, uint32_t* count) const {
  if (const cAutoSaver* saver = GetBufferAutoSaver()) {
    *enabled = saver->GetEnabled();
    *unit = saver->GetType();
    *count = saver->GetCount();
    return;
  }
  *enabled = m_autoEnabled;
  *unit = m_autoUnit;
  *count = m_autoCount;
}

void cEditorState::SetAutosave(int32_t enabled, int32_t unit, uint32_t count) {
  m_log.push_back("autosave " + std::to_string(enabled) + " " + std::to_string(unit) + " " + std::to_string(count));
  if (cAutoSaver* saver = GetBufferAutoSaver()) {
    saver->SetEnabled(enabled);
    saver->SetType(unit);
    // The saver takes 16 bits, so larger counts are capped: 70000 becomes 65535, where a bare cast
    // would give 4464. The member below keeps the count uncapped.
    saver->SetCount(static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF)));
  }
  m_autoEnabled = enabled;
  m_autoUnit = unit;
  m_autoCount = count;
}

std::vector<std::pair<std::string, int32_t>> cEditorState::Languages() const {
  return {{"Java", kEdLanguageJava},
          {"C++", kEdLanguageCpp},
          {"MFC", kEdLanguageMfc},
          {"HTML", kEdLanguageHtml},
          {"None", kEdLanguageNone}};
}

std::vector<std::pair<std::string, sBufferOptions>> cEditorState::Extensions() const {
  const cExtensionOptions* store = GetEditorExtensions();
  if (!store) return m_extensions;
  std::vector<std::pair<std::string, sBufferOptions>> out;
  for (const std::string& ext : store->Extensions()) {
    // Declared inside the loop so that each extension starts from default options and inherits
    // nothing from the one before.
    sFileTypeOptions o;
    store->GetOptionsForExtension(ext, &o);
    out.emplace_back(ext, BufferOptionsOf(o));
  }
  return out;
}

void cEditorState::RemoveExtension(const std::string& ext) {
  m_log.push_back("remove extension " + ext);
  // Matches the exact spelling, case included, and does nothing when the extension is not in the
  // list. The list is pruned whether or not a store exists.
  std::erase_if(m_extensions, [&](const auto& e) { return e.first == ext; });
  if (cExtensionOptions* store = GetEditorExtensions()) {
    store->RemoveExtension(ext);
    store->WriteOptions();
  }
}

void cEditorState::SetExtension(const std::string& ext, const sBufferOptions& options) {
  m_log.push_back("set extension " + ext);
  if (cExtensionOptions* store = GetEditorExtensions()) {
    store->SetOptionsForExtension(ext, FileTypeOptionsOf(options));
    store->WriteOptions();
  }
  // Replaces an existing entry so the list holds each extension once. The store is updated before
  // this loop, so the early return cannot skip it.
  for (auto& e : m_extensions)
    if (e.first == ext) {
      e.second = options;
      return;
    }
  m_extensions.emplace_back(ext, options);
}

// Registers addresses of members, so this object must outlive the manager's use of them. A null
// manager registers nothing.
void cEditorState::RegisterOptions(iOptionManager* options) {
  if (!options) return;
  sEditorState& r = m_state;
  options->RegisterIntOption(OptionId(kEdStateGeneralSection, kKeyShowDataTip), &r.showDataTip);
  options->RegisterIntOption(OptionId(kEdStateGeneralSection, kKeyDataTipDelay), &r.dataTipDelay);
  const std::pair<uint16_t, int32_t*> own[] = {
      {kKeyUndoMax, &r.undoLimit},
      {kKeyShowHScrollBar, &r.showHScrollBar},
      {kKeyRemTrailSpaces, &r.removeTrailingSpaces},
      {kKeyCaretInsert, &r.caretInsert},
      {kKeyCaretInsertBlink, &r.caretInsertBlink},
      {kKeyCaretOverwrite, &r.caretOverwrite},
      {kKeyCaretOverBlink, &r.caretOverwriteBlink},
      {kKeyDebugNormalSelect, &r.debugNormalSelect},
      {kKeyBufferIndentOnBrace, &r.indentOnBrace},
  };
  for (const auto& [key, field] : own) options->RegisterIntOption(OptionId(kEdStateSection, key), field);
  options->RegisterFontOption(OptionId(kEdStateSection, kKeyTextEdFont), &r.textFont);
  // The registered string is a separate copy of the record's text, brought up to date before
  // registration. OptionsRead copies it back.
  m_helpFilesOption = r.helpFiles.c_str();
  options->RegisterStringOption(OptionId(kEdStateSection, kKeyHelpFiles), &m_helpFilesOption);
  m_keywordsOption = m_keywords.c_str();
  options->RegisterStringOption(OptionId(kEdStateSection, kKeyCustomKeywords), &m_keywordsOption);
  // The buffer settings in key order: "TabSize", "ExpandTabs", "AutoIndent", "RightMargin",
  // "CheckDelim", "WordWrap", "EnableCustomKeys", "IndentAfterBrace", "CommentAlign",
  // "CommentColumn", "Language".
  for (auto [section, b] : {std::pair{kEdGlobalBufferSection, &r.globalBuffer},
                            std::pair{kEdUntitledBufferSection, &r.untitledBuffer}}) {
    int32_t* fields[] = {&b->tabSize,         &b->expandTabs, &b->autoIndent,       &b->rightMargin,
                         &b->checkDelimiters, &b->wordWrap,   &b->customKeys,       &b->indentAfterBrace,
                         &b->alignComments,   &b->commentColumn, &b->language};
    // The key is computed from the position in the array: i = 4 pairs kKeyBufferFirst + 4 with
    // checkDelimiters. Reordering the array would attach settings to the wrong keys, and a new
    // field also needs the count of 11 raised.
    for (uint16_t i = 0; i < 11; ++i)
      options->RegisterIntOption(OptionId(section, static_cast<uint16_t>(kKeyBufferFirst + i)), fields[i]);
  }
}

// To be called once the registered fields have been filled; until then the new values sit in the
// record without reaching the undo levels, buffers or panes.
void cEditorState::OptionsRead() {
  const char* help = m_helpFilesOption.GetText();
  // GetText may give null, from which a std::string must not be built, so null is read as empty
  // text.
  m_state.helpFiles = help ? help : "";
  const char* keywords = m_keywordsOption.GetText();
  // The argument becomes a std::string before the call, so SetKeywords can reassign
  // m_keywordsOption, whose text the pointer refers to.
  SetKeywords(keywords ? keywords : "");
  SetUndoLevels(static_cast<uint32_t>(std::max(m_state.undoLimit, 0)));
  cEditBuffer::SetTrimOnSave(m_state.removeTrailingSpaces != 0);
  sEditPaneOptions& pane = EditPaneOptions();
  // Carries over only pane switches that RegisterOptions registers. Brief selection, typing over a
  // selection, line cut and copy and the virtual cursor are not among them and keep their current
  // pane values.
  pane.caretInsert = m_state.caretInsert;
  pane.caretOverwrite = m_state.caretOverwrite;
  pane.showHScrollBar = m_state.showHScrollBar;
  pane.debugNormalSelect = m_state.debugNormalSelect;
}
