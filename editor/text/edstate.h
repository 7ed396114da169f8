// The editor state: the editor-wide settings record with its defaults, and the settings
// operations the option pages and the panes use. There is one, for the whole process; the editor
// core hands its record out on interface 54 (the bridge reads and writes the data-tip words
// through it, the main frame and the popup menus read the menu-mnemonics word).
//
// Where a setting has a live owner, that owner holds it and the record follows: the buffers'
// undo levels and trimming on save, the panes' caret shapes, scroll bar and editing switches, the
// key file's copy of the switches and of the menu-mnemonics word, the printer's page settings
// (edprint.h), the backup maker, the autosaver and the per-extension options store the buffers
// consult.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "apphost.h"
#include "editorcore_ifaces.h"

struct iOptionManager;

// The option ids of the record's stored fields: section in the high word, key in the low word;
// the section's and the key's names are editor strings 7000 + section and 7100 + key.
constexpr uint16_t kEdStateGeneralSection = 0, kEdStateSection = 11, kEdGlobalBufferSection = 16,
                   kEdUntitledBufferSection = 17;
// Section 0: the data-tip pair.
constexpr uint16_t kKeyShowDataTip = 1194, kKeyDataTipDelay = 1195;
// Section 11 ("Text Editor").
constexpr uint16_t kKeyUndoMax = 1801, kKeyShowHScrollBar = 1802, kKeyRemTrailSpaces = 1803, kKeyCaretInsert = 1804,
                   kKeyCaretInsertBlink = 1805, kKeyCaretOverwrite = 1806, kKeyCaretOverBlink = 1807,
                   kKeyTextEdFont = 1808, kKeyDebugNormalSelect = 1809, kKeyBufferIndentOnBrace = 1810,
                   kKeyHelpFiles = 1811, kKeyCustomKeywords = 1812;
// Sections 16 and 17: the buffer settings, "TabSize" (1601) to "Language" (1611).
constexpr uint16_t kKeyBufferFirst = 1601;

// The options a text buffer takes when it is opened, in the order of the buffer options page.
struct sBufferOptions {
  int32_t language = 0;
  int32_t checkDelimiters = 1;
  int32_t indentAfterBrace = 1;
  int32_t alignComments = 0;
  int32_t commentColumn = 41;
  int32_t autoIndent = 1;
  int32_t expandTabs = 1;
  int32_t tabSize = 4;
  int32_t rightMargin = 79;
  int32_t wordWrap = 0;
  int32_t customKeys = 1;
  bool operator==(const sBufferOptions&) const = default;
};

struct sFileTypeOptions;
// A buffer's or an extension's options (ebmexten.h) as the buffer options page shows them, and back.
sBufferOptions BufferOptionsOf(const sFileTypeOptions& options);
sFileTypeOptions FileTypeOptionsOf(const sBufferOptions& options);

// The languages of the buffer options: each of 1-4 selects a built-in keyword set, 0 none.
constexpr int32_t kEdLanguageNone = 0, kEdLanguageJava = 1, kEdLanguageHtml = 2, kEdLanguageCpp = 3,
                  kEdLanguageMfc = 4;

// The editor-wide settings record. Its first words are the ones handed out on interface 54 (the
// menu-mnemonics word, the undo limit and the data-tip pair); the rest follow in record order.
struct sEditorState : sEditorStateRecordFull {
  sEditorState();
  int32_t showHScrollBar = 1;
  int32_t removeTrailingSpaces = 1;
  int32_t caretInsert = 2;  // 0 block, 1 underline, 2 vertical bar
  int32_t caretInsertBlink = 1;
  int32_t caretOverwrite = 0;  // same codes
  int32_t caretOverwriteBlink = 1;
  cFontDesc textFont;
  // The four editing switches, in the panes' order.
  int32_t typingReplacesSelection = 1;
  int32_t briefSelect = 0;
  int32_t cutCopyLine = 0;
  int32_t virtualCursor = 0;
  int32_t debugNormalSelect = 1;
  sBufferOptions globalBuffer;
  sBufferOptions untitledBuffer;
  int32_t indentOnBrace = 0;
  cFontDesc printFont;
  char header[128] = {};
  char footer[128] = {};
  int32_t marginLeft = 0;
  int32_t marginRight = 0;
  int32_t marginTop = 720;
  int32_t marginBottom = 720;
  std::string helpFiles;
};

class cEditorState {
 public:
  cEditorState();
  cEditorState(const cEditorState&) = delete;
  cEditorState& operator=(const cEditorState&) = delete;

  // The record as interface 54 hands it out.
  sEditorStateRecordFull* Record() { return &m_state; }

  // The whole record, with every setting that has a live owner as that owner holds it.
  void GetState(sEditorState* out) const;
  // Hands the editor-wide settings for files to the per-extension options, which fill in from
  // them what an extension's section leaves out (and serve the files of other types).
  void ApplyFileDefaults() const;
  // Takes the whole record and hands each setting with a live owner to that owner.
  void SetState(const sEditorState& state);
  // Takes effect at once: every edit pane repaints.
  void SetTextFont(const cFontDesc& font);
  // The panes take the record's text font again (their fonts and cell geometry follow it).
  void ApplyTextFont();
  // The record's text font for the screen; false when the description gives none.
  bool TextLogFont(LOGFONTA* out) const;
  // Every edit pane takes the record's scroll-bar setting.
  void RefreshPanes();

  // The directory always ends in a backslash.
  void GetBackup(int32_t* onSave, int32_t* method, std::string* directory) const;
  void SetBackup(int32_t onSave, int32_t method, const std::string& directory);
  void GetAutosave(int32_t* enabled, int32_t* unit, uint32_t* count) const;
  // The count is a 16-bit value.
  void SetAutosave(int32_t enabled, int32_t unit, uint32_t count);

  // The custom keywords as one text of words separated by blanks.
  const std::string& GetKeywords() const { return m_keywords; }
  // The pane display's set of them follows; open panes repaint.
  void SetKeywords(const std::string& text);
  // The languages in the order they are offered: name and number, "None" last.
  std::vector<std::pair<std::string, int32_t>> Languages() const;

  // The per-extension options: the editor's own store (the options file's sections, written at
  // once) when the editor has one, else kept here.
  std::vector<std::pair<std::string, sBufferOptions>> Extensions() const;
  void RemoveExtension(const std::string& ext);
  void SetExtension(const std::string& ext, const sBufferOptions& options);

  // Binds every stored field of the record to its option (the print settings are the printer's
  // own, edprint.h), so that the option manager fills them when it reads the options file and
  // writes them back; the custom keywords are read by the pane display.
  void RegisterOptions(iOptionManager* options);
  // The options were read: each setting with a live owner goes to that owner (the editing
  // switches come from the key file).
  void OptionsRead();

  // The settings handed on, oldest first, each as one line ("text font 3 10", "scroll bars 0",
  // "backup ...", "autosave ...", "set extension ...", "remove extension ..."); Reset goes back
  // to the defaults and forgets them.
  std::vector<std::string>& Log() { return m_log; }
  void Reset();

 private:
  sEditorState m_state;
  int32_t m_backupOnSave = 0;
  int32_t m_backupMethod = 0;
  std::string m_backupDir;
  int32_t m_autoEnabled = 0;
  int32_t m_autoUnit = 0;
  uint32_t m_autoCount = 0;
  std::string m_keywords;
  // The help files as their option holds them.
  cStr m_helpFilesOption;
  // The custom keywords as the options file holds them.
  cStr m_keywordsOption;
  std::vector<std::pair<std::string, sBufferOptions>> m_extensions;
  std::vector<std::string> m_log;
};

// The process's editor state.
cEditorState& EditorState();
