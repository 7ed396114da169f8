// The pages of the options sheet that edit the editor's settings: General (confirmations, undo
// depths, key file, search path, output window), Text (caret shapes, scroll bar, keyboard flags,
// help files, text font), Buffer (the buffer options per extension, the global and untitled
// defaults, the custom keywords), Backup (backups on save, autosave) and Display (colours and font
// styles of the source display).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "edoptbas.h"
#include "edstate.h"
#include "optdlg.h"
#include "optset.h"

// The base of the pages that edit the editor state record: one working copy for the process,
// loaded from the editor when a page's window is made and written back whole when it accepts.
class cOptionPageBase : public cOptionPage {
 public:
  cOptionPageBase(int templateId, int paneId);
  static void LoadEditorState();
  static void SaveEditorState();
  static sEditorState& WorkingCopy();
};

class cGeneralOptionsPage : public cOptionPage {
 public:
  cGeneralOptionsPage();
  bool ValidateData() override;
  const sConfirmOptions& Confirmations() const { return m_confirm; }

 protected:
  void OnInitDialog() override;

 private:
  sConfirmOptions m_confirm{1, 1, 1, 2, 100};
  int32_t m_browserUndo = 100;
  int32_t m_bufferUndo = 300;
  std::string m_keyFile;
  std::string m_searchPath;
};

class cTextOptionsPage : public cOptionPageBase {
 public:
  cTextOptionsPage();
  bool ValidateData() override;

 protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  cFontComboBox m_fonts;
  std::string m_helpFiles;
};

// One set of buffer options with what it is for: 0 the global default, 1 untitled buffers,
// 2 an extension.
struct sExtensionEntry {
  int32_t state = 2;
  std::string name;
  sBufferOptions options;
};

class cBufferOptionsPage : public cOptionPage {
 public:
  cBufferOptionsPage();
  bool ValidateData() override;
  bool KeywordsChanged() const { return m_keywordsChanged; }

 protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool ReadShown(sBufferOptions* out);
  void ShowEntry(sExtensionEntry* entry);
  void EnableOptions(bool on);
  void ListKeywords();
  void OnSelectEntry();
  void OnAddExtension();
  void OnRemoveExtension();
  void OnAddKeyword();
  void OnRemoveKeyword();
  sExtensionEntry* EntryAt(int index);

  bool m_keywordsChanged = false;
  sExtensionEntry* m_shown = nullptr;
  sExtensionEntry m_global{0, "", {}};
  sExtensionEntry m_untitled{1, "", {}};
  bool m_defaultsMade = false;
  // Every extension entry by its name (compared with case).
  std::map<std::string, sExtensionEntry> m_extensions;
};

class cBackupOptionsPage : public cOptionPage {
 public:
  cBackupOptionsPage();
  bool ValidateData() override;

 protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // Moves the controls' values into the fields with the count's limits; false when refused.
  bool Exchange();
  void EnableAutosaveControls();
  void EnableBackupControls();
  void OnBrowse();


  int32_t m_backupOnSave = 0;
  int32_t m_method = -1;
  std::string m_directory;
  int32_t m_autosaveEnabled = 0;
  uint32_t m_autosaveCount = 0;
  int32_t m_autosaveUnit = 0;
};

class cDisplayOptionsPage : public cOptionPage {
 public:
  cDisplayOptionsPage();
  bool ValidateData() override;

 protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  cColorComboBox m_colors[14];
};

// The font-style names of the Display page and their values.
struct sFontStyleName {
  const char* text;
  uint32_t value;
};
constexpr sFontStyleName kFontStyleNames[4] = {{"Regular", 0}, {"Bold", 1}, {"Italic", 2}, {"Bold Italic", 3}};
