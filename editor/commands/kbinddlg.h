// The Keys tab of the options sheet: the bindings of the key sets listed by command or by keys,
// a key field in which a sequence is typed or recorded, assigning it to a verb or a macro,
// removing bindings, copying the list, and the key file saved when the sheet accepts the page.
#pragma once

#include <string>
#include <vector>

#include "keyset.h"
#include "optdlg.h"

class cKeyBindingManager;
class cVerbExecutor;
class cMacroManager;
class cKeyBindingPage;

// The key field: shows its keys as "<key> " each and edits them key by key.
class cKeySeqEdit {
 public:
  void Subclass(HWND edit, cKeyBindingPage* page);
  HWND Window() const { return m_hwnd; }
  const tKeySequence& Keys() const { return m_keys; }
  void SetKeys(const tKeySequence& keys);
  void Clear() { SetKeys({}); }
  void SetRecording(bool on) { m_recording = on; }
  bool Recording() const { return m_recording; }
  // A key typed into the field (true: consumed).
  bool OnKey(tKeyCode key);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Show();
  void Changed();

  HWND m_hwnd = nullptr;
  WNDPROC m_base = nullptr;
  cKeyBindingPage* m_page = nullptr;
  tKeySequence m_keys;
  size_t m_caret = 0;
  size_t m_anchor = 0;
  bool m_recording = false;
};

// The "Save Key Bindings" dialog: a key file name of the key directory `directory` (".KEY" added
// to a bare name, an existing file overwritten only when the user agrees). True with the chosen
// file name (no folder) on OK.
bool RunSaveKeysDialog(HWND owner, const std::string& directory, const std::string& current, std::string* chosen);

class cKeyBindingPage : public cOptionPage {
 public:
  cKeyBindingPage();
  ~cKeyBindingPage() override;
  bool ValidateData() override;
  // The row texts of the command list, in list order.
  std::vector<std::string> RowTexts() const;
  void UpdateButtons();

 protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct sKeyRowData {
    const sKeyBinding* binding;
    uint16_t verbId;
    int macroNumber;
  };
  void FillKeyFileList();
  void FillScopeList();
  void FillCommandList();
  void AddVerbRows(uint16_t verbId, const std::string& name, const std::string* categoryFilter, bool boundOnly);
  void AddMacroRows(const std::string& name, int number, bool boundOnly);
  void AddRow(const std::string& text, const sKeyRowData& data);
  std::string CommandName(const sKeyRowData& row) const;
  std::string RowText(const sKeyRowData& row, const std::string& name) const;
  const sKeyRowData* Row(int index) const;
  cKeySet* SetOfRow(const sKeyRowData& row, bool create);
  void OnSelectRow();
  void OnCommandTextChange();
  int FindRowByName(const std::string& text) const;
  void OnAssign();
  void OnUnassign();
  void OnRecord();
  void OnStopRecording();
  void OnCopyToClipboard();
  void SelectRow(int index);
  void OnKeyFileChange();
  void OnSaveAs();
  void OnRecordingHelp();
  std::string KeyDirectory() const;
  void DrawRecorderButton(const DRAWITEMSTRUCT* item);

  cKeyBindingManager* m_keys;
  cVerbExecutor* m_executor;
  cMacroManager* m_macros;
  cKeySeqEdit m_field;
  std::vector<sKeyRowData> m_rows;  // by the index each row got, kept in the list's item data
  std::vector<std::string> m_macroNames;
  bool m_recording = false;
  bool m_modified = false;
  bool m_textBySelection = false;
  // Up, pressed and disabled pictures of the record and stop buttons.
  HBITMAP m_recordPictures[3] = {};
  HBITMAP m_stopPictures[3] = {};
};
