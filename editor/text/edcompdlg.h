// The Compare Files dialog: "File &1:" (700) and "File &2:" (701) filled from the compared-file
// history, "&Line:" (704) and "L&ine:" (705), the "Display" radios "&Horizontal" (706) and
// "&Vertical" (707), "&Browse..." (702) and "Br&owse..." (703); over sCompareFilesFields. And
// FileCompare's sequence: the dialog preset from the remembered arguments, then the compare.
//
// Its controls are laid out by the dialog itself until the editor's resources carry template
// 20021; the Browse buttons run the editor's file dialog, and the file chosen with one is held
// open as a buffer until the side's next choice or the dialog's end.
#pragma once

#include <windows.h>

#include "edcompare.h"
#include "histlist.h"

class cEditBuffer;

class cCompareFilesDialog {
 public:
  explicit cCompareFilesDialog(std::vector<std::string>* history = nullptr);
  ~cCompareFilesDialog();
  cCompareFilesDialog(const cCompareFilesDialog&) = delete;
  cCompareFilesDialog& operator=(const cCompareFilesDialog&) = delete;

  // Preset by the caller, read back after OK (args then holds the compare's arguments).
  sCompareFilesFields fields;
  sCompareArgs args;

  int DoModal(HWND owner);
  bool Create(HWND owner);
  HWND Window() const { return m_hwnd; }
  int Result() const { return m_result; }
  void OnOK();
  void OnCancel();

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Browse(int side);
  void ShowFields();
  void ReadFields();
  void End(int result);

  std::vector<std::string>* m_history;
  // Without a history of the caller's: the editor-wide list of compared files, read when the
  // dialog opens and written back by OK.
  std::vector<std::string> m_shared;
  bool m_usesShared;
  // The buffers of the files chosen with "&Browse..." and "Br&owse...", one reference each.
  cEditBuffer* m_buffers[2] = {nullptr, nullptr};
  HWND m_hwnd = nullptr;
  int m_result = 0;
};

// FileCompare: runs the dialog with the remembered arguments, remembers its answers and starts
// the compare.
void FileCompareCommand(HWND owner);
