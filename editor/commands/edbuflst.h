// The buffer dialogs: "Edit Buffers" lists the loaded buffers of one context (file buffers or
// class members), saves, closes and switches through the buffer verbs (so that a recording macro
// sees them) and edits the properties of one or many buffers at once (differing values shown
// mixed); "Current Buffer Options" edits the properties of one buffer. Both can store a buffer's
// properties as the defaults of its file extension.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "edvwcmds.h"

class cEditBuffer;

// The status line of a buffer: "Modified; " or "Not modified; ", then "new file" for a file not on
// disk, or "last saved " with the file's date and time.
std::string BufferStatusText(const cEditBuffer* buffer);
// The value of a non-empty text of decimal digits only, else -1.
int32_t ParseDigits(const std::string& text);
// The window's width in average characters of its font; 0 without a device context.
int GetWidthInChars(HWND window);

// The editor's languages as the dialogs list them: name and id, filtered by the product edition
// (edfiledlg::SetEditions).
std::vector<std::pair<std::string, int32_t>> DialogLanguages();

class cBufferOptionsDialog {
 public:
  explicit cBufferOptionsDialog(cEditBuffer* buffer) : m_buffer(buffer) {}
  // IDOK when ended with OK (the buffer then has the chosen options).
  INT_PTR DoModal();

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  void OnInit(HWND dlg);
  bool OnOk(HWND dlg);
  cEditBuffer* m_buffer;
};

class cBufferListDialog {
 public:
  cBufferListDialog() = default;
  // The buffer to preselect (the caller's current buffer), before the run.
  void SetChosenBuffer(cEditBuffer* buffer) { m_chosen = buffer; }
  // IDOK for OK (also after Switch To, Open and Find), IDCANCEL for cancel.
  INT_PTR DoModal();
  cEditBuffer* ChosenBuffer() const { return m_chosen; }
  bool OpenRequested() const { return m_openRequested; }
  bool FindRequested() const { return m_findRequested; }

  // The context the dialog opens on next (0 file buffers, 1 member buffers).
  static int RememberedContext();
  static void SetRememberedContext(int context);

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  void OnInit(HWND dlg);
  void OnCommand(HWND dlg, int id, int code);
  void FillList();
  void SelectionChanged();
  void ReadSelection();
  void RebuildSelectedBuffers();
  void EnableControls();
  void Merge();
  void ValuesToControls();
  void ControlsToValues();
  void Apply();
  void Refresh(uint32_t tick);
  uint32_t Mask() const;

  HWND m_dlg = nullptr;
  int m_context = 0;
  std::vector<int> m_selectedIndexes;
  std::vector<cEditBuffer*> m_selectedBuffers;
  // The ten check values: autoindent, expand tabs, word wrap, use as default, persistent, read
  // only, check delimiters, indent after {, auto-align comments, custom keywords.
  int32_t m_checks[10] = {};
  int32_t m_language = -1;
  int32_t m_margin = -1, m_tabs = -1, m_column = -1;
  std::string m_marginText, m_tabsText, m_columnText;
  cEditBuffer* m_chosen = nullptr;
  bool m_openRequested = false;
  bool m_findRequested = false;
};

// The buffer list command: the dialog on the current buffer, then the switch, the open or the
// global search it asked for.
void RunBufferListCommand();
