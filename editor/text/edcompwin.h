// The window side of file compare: the two compare windows (a frame around an edit pane each, in
// the rectangles of the compare), the floating "Compare" dialog (a static text 811, the button
// 810 "&Next Match" / "&Next Difference" and "Cancel"), and the editor's one compare run.
//
// The frames stand in for the editor's edit windows until the source view that hosts a pane
// inside the library lands. The dialog holds the editor's one modeless slot while it is open
// (shared with Confirm Replacement: opening it ends a confirmation walk, and a Replace closes it).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "edcompare.h"

class cEditPane;

// The compare windows and the dialog, over the editor's buffers (shared by file).
class cCompareWindows : public iCompareHost {
 public:
  cCompareWindows();
  virtual ~cCompareWindows();
  cCompareWindows(const cCompareWindows&) = delete;
  cCompareWindows& operator=(const cCompareWindows&) = delete;

  void Message(const std::string& text, const char* caption, UINT icon) override;
  cEditBuffer* ObtainBuffer(const cFileSpec& file) override;
  void ReleaseBuffer(cEditBuffer* buffer) override;
  bool FileExists(const cFileSpec& file) override;
  void DesktopSize(int* w, int* h) override;
  iCompareWindow* OpenWindow(int side, cEditBuffer* buffer, const RECT& rect, uint32_t line, uint32_t* index) override;
  void FocusWindow(iCompareWindow* window) override;
  bool DialogOpen() override { return m_dialog != nullptr; }
  void CloseDialog() override;
  void OpenDialog(cCompareRun* run) override;

  HWND Dialog() const { return m_dialog; }
  // The frame of compare window 1 or 2 (null when it is gone).
  HWND Frame(int side) const;
  cEditPane* Pane(int side) const;
  // Runs the dialog's button as a click does.
  void PressButton();
  // Closes the dialog and destroys every compare window still open (the editor's end).
  void CloseAll();

 private:
  class Window;
  static LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void FrameGone(HWND frame);

  Window* m_windows[2] = {nullptr, nullptr};
  HWND m_dialog = nullptr;
  cCompareRun* m_run = nullptr;
  cCompareDialogSteps* m_steps = nullptr;
};

// The keystroke recorder's pause and resume (the application's recorder interface): the dialog
// pauses it while it is open. Unset, nothing is paused.
void SetCompareRecorderHooks(std::function<void()> pause, std::function<void()> resume);

// The editor's compare: the windows and the run that `FileCompare` starts.
cCompareWindows& CompareWindows();
void RunFileCompare(const sCompareArgs& args);
// Whether the Compare dialog is open, and closing it (as its Cancel does).
bool CompareDialogOpen();
void CloseCompareDialog();
// The editor ends: the Compare dialog and the compare windows go, and with them their panes' hold
// on the buffers.
void CloseCompareWindows();
