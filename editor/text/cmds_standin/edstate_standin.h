// Stand-in for the editor core's editor-wide settings, until the source editor offers them on
// its editor-state interface: the state record the option pages edit (caret shapes, scroll bar,
// keyboard flags, undo depth, the buffer defaults, text font, help files), the backup and autosave
// settings, the custom keywords, the language list and the per-extension buffer options. What the
// core already has is used for real: the buffers' undo levels, the backup maker and autosaver the
// buffers consult, trimming on save, the edit panes' caret shapes, scroll bar and editing switches
// (with the copy of the switches the key-binding manager keeps in the key file), the editor's
// per-extension options store when it has one, and the menu-mnemonics word of the editor state
// record (interface 54). Everything else is kept here, and the operations that reach open windows
// are recorded.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "apphost.h"

// The options a text buffer takes when it is opened, in the order of the buffer options page.
struct sBufferOptions {
  int32_t language = 0;
  int32_t checkDelimiters = 1;
  int32_t indentAfterBrace = 1;
  int32_t alignComments = 0;
  int32_t commentColumn = 4;
  int32_t autoIndent = 1;
  int32_t expandTabs = 1;
  int32_t tabSize = 4;
  int32_t rightMargin = 79;
  int32_t wordWrap = 0;
  int32_t customKeys = 1;
  bool operator==(const sBufferOptions&) const = default;
};

// The editor-wide settings record.
struct sEditorState {
  int32_t caretInsert = 2;
  int32_t caretInsertBlink = 1;
  int32_t caretOverwrite = 0;
  int32_t caretOverwriteBlink = 1;
  int32_t showHScrollBar = 1;
  int32_t removeTrailingSpaces = 1;
  int32_t typingReplacesSelection = 0;
  int32_t briefSelect = 1;
  int32_t cutCopyLine = 0;
  int32_t virtualCursor = 0;
  int32_t debugNormalSelect = 0;
  int32_t menuAccelerators = 1;
  int32_t undoLevels = 300;
  sBufferOptions globalBuffer;
  sBufferOptions untitledBuffer;
  cFontDesc textFont;
  cFontDesc printFont;
  char header[128] = {};
  char footer[128] = {};
  std::string helpFiles;
};

class cEditorSettingsStandin {
 public:
  cEditorSettingsStandin();
  void GetState(sEditorState* out) const;
  void SetState(const sEditorState& state);
  // Takes effect at once (recorded: "text font <kind> <size>").
  void SetTextFont(const cFontDesc& font);
  // Applies the scroll-bar setting to the open windows (recorded: "scroll bars <0|1>").
  void ApplyScrollBars();

  // The directory always ends in a backslash.
  void GetBackup(int32_t* onSave, int32_t* method, std::string* directory) const;
  void SetBackup(int32_t onSave, int32_t method, const std::string& directory);
  void GetAutosave(int32_t* enabled, int32_t* unit, uint32_t* count) const;
  void SetAutosave(int32_t enabled, int32_t unit, uint32_t count);

  // The custom keywords as one text of words separated by blanks.
  const std::string& GetKeywords() const { return m_keywords; }
  void SetKeywords(const std::string& text) { m_keywords = text; }
  // The editor's languages: name and id (id 0 is no language keywords).
  std::vector<std::pair<std::string, int32_t>> Languages() const;

  // The per-extension options: the editor's own store (the options file's sections, written at
  // once) when the editor has one, else kept here.
  std::vector<std::pair<std::string, sBufferOptions>> Extensions() const;
  void RemoveExtension(const std::string& ext);
  void SetExtension(const std::string& ext, const sBufferOptions& options);

  // The operations recorded, oldest first; and forgetting every setting (tests).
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
  std::vector<std::pair<std::string, sBufferOptions>> m_extensions;
  std::vector<std::string> m_log;
};

// The process's editor settings.
cEditorSettingsStandin& EditorSettings();
