// File compare: two texts compared line by line from given start lines, in two edit windows
// placed one above the other or side by side. The run shows the first difference as a marked
// block in each window, then steps alternately to the next place where the texts agree again
// (two equal lines followed by more text, or two equal last lines; looked for within 50 lines
// of each file) and to the next difference, driven by the small "Compare" dialog. The texts are
// the buffers' own, unsaved changes included.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filespec.h"
#include "udeline.h"

class cEditBuffer;

// The lines looked at in each file when searching for the next match.
constexpr uint32_t kCompareResyncWindow = 50;

// The arguments of a compare, kept by the caller between uses.
struct sCompareArgs {
  cFileSpec file1, file2;
  uint32_t line1 = 1, line2 = 1;  // 1-based start lines
  int layout = 0;                 // 0 one above the other, 1 side by side
};

// One compare window as the run sees it: whether it still exists, its buffer's lines, and showing
// a block from (line, 0) to (endLine, endOffset) with the cursor at its start, centred.
struct iCompareWindow {
  virtual bool Exists() = 0;
  virtual cLineList* Lines() = 0;
  virtual void ShowBlock(uint32_t line, uint32_t endLine, uint16_t endOffset) = 0;
  // The block goes (the run ended); the text stays.
  virtual void ClearBlock() = 0;

 protected:
  ~iCompareWindow() = default;
};

// Two lines are equal when both are absent, or both exist with the same length and bytes.
bool CompareLinesEqual(const sLineRec* a, const sLineRec* b);

// The two windows' rectangles on a desktop of width w and height h (layout 0: window 1 above
// window 2; layout 1: window 1 left of window 2).
void ComparePaneRectangles(int w, int h, int layout, RECT* window1, RECT* window2);

// A compare run: the current lines (where the shown difference or match begins), their indexes,
// the end positions of the shown blocks, the message text and the end-reached flag. A buffer's
// last line counts only when it holds text: an empty last line is what follows the text's final
// line end (or an empty file), so a file that is another plus more lines ends first, as `cmp`
// says.
class cCompareRun {
 public:
  void Begin(iCompareWindow* window1, uint32_t index1, iCompareWindow* window2, uint32_t index2);
  // 0 when the texts agree from the current lines to their ends, else 1 (a difference shown, or
  // one text ended: EndReached).
  int NextDifference();
  // 0 when no match lies within the resync window, else 1 (the match shown).
  int NextMatch();
  const std::string& MessageText() const { return m_message; }
  bool EndReached() const { return m_endReached; }
  uint32_t CurrentIndex(int side) const { return side == 1 ? m_index1 : m_index2; }
  uint32_t EndLine(int side) const { return side == 1 ? m_endLine1 : m_endLine2; }
  uint16_t EndOffset(int side) const { return side == 1 ? m_endOffset1 : m_endOffset2; }
  iCompareWindow* Window(int side) const { return side == 1 ? m_window1 : m_window2; }
  void Forget() { m_window1 = m_window2 = nullptr; }

 private:
  bool FindMatchFor(uint32_t n, sLineRec* p, uint32_t pIndex, sLineRec* q, uint32_t qIndex);
  void ShowBoth();
  bool WindowsExist() const;

  iCompareWindow* m_window1 = nullptr;
  iCompareWindow* m_window2 = nullptr;
  uint32_t m_index1 = 0, m_index2 = 0;
  uint32_t m_endLine1 = 0, m_endLine2 = 0;
  uint16_t m_endOffset1 = 0, m_endOffset2 = 0;
  std::string m_message;
  bool m_endReached = false;
};

// The Compare dialog's steps: state 0 (a difference shown, the button reads "&Next Match") and
// state 1 (a match shown, "&Next Difference"). Press runs the next step and answers whether the
// dialog stays open; when it closes, *boxText holds what the user is told (caption "Compare").
class cCompareDialogSteps {
 public:
  explicit cCompareDialogSteps(cCompareRun* run) : m_run(run) {}
  bool Press(std::string* boxText);
  int State() const { return m_state; }
  const char* ButtonText() const { return m_state == 0 ? "&Next Match" : "&Next Difference"; }
  const std::string& StaticText() const { return m_run->MessageText(); }

 private:
  cCompareRun* m_run;
  int m_state = 0;
};

// What a compare needs of the editor and the window system; the window side supplies the real
// one, tests a recording one.
struct iCompareHost {
  // A message box captioned caption ("" for none) with the icon.
  virtual void Message(const std::string& text, const char* caption, UINT icon) = 0;
  // The buffer of a file, loaded when it is not open yet, with one reference; null when none.
  virtual cEditBuffer* ObtainBuffer(const cFileSpec& file) = 0;
  virtual void ReleaseBuffer(cEditBuffer* buffer) = 0;
  virtual bool FileExists(const cFileSpec& file) = 0;
  virtual void DesktopSize(int* w, int* h) = 0;
  // Compare window `side` (1 or 2): an edit window on the buffer in the rectangle with the cursor
  // on the line (0-based, kept inside the text); *index gets the line the cursor then stands on.
  // Null when it failed.
  virtual iCompareWindow* OpenWindow(int side, cEditBuffer* buffer, const RECT& rect, uint32_t line, uint32_t* index) = 0;
  virtual void FocusWindow(iCompareWindow* window) = 0;
  virtual bool DialogOpen() = 0;
  virtual void CloseDialog() = 0;
  // Opens the modeless dialog over the run (topmost).
  virtual void OpenDialog(cCompareRun* run) = 0;

 protected:
  ~iCompareHost() = default;
};

// Starts a compare: reports through the host's message boxes, opens the windows, shows the first
// difference and opens the dialog. The run is the editor's one compare run.
void StartCompare(const sCompareArgs& args, iCompareHost& host, cCompareRun& run);

// The Compare Files dialog's fields (data side): the orientation radios, the two line boxes and
// the two name boxes, with the compared-file history (newest first, ten entries) they are filled
// from. The caller presets them from the remembered arguments and reads them back after OK.
struct sCompareFilesFields {
  int orientation = 0;  // 0 "&Horizontal", 1 "&Vertical"
  std::string line1 = "1", line2 = "1";
  std::string name1, name2;
};
enum eCompareFilesField { kCompareFieldNone, kCompareFieldLine1, kCompareFieldLine2, kCompareFieldName1, kCompareFieldName2 };

// The arguments remembered between compares (the compared-file history is list
// kHistoryCompareFiles of the editor-wide history set).
sCompareArgs& RememberedCompareArgs();
// Presets the fields from arguments.
sCompareFilesFields CompareFieldsFromArgs(const sCompareArgs& args);

// Opening: an empty name 1 shows the first history entry, an empty name 2 the second (or the
// first); a preset name shows the first entry that begins with it, else itself.
void LoadCompareFilesFields(sCompareFilesFields& fields, const std::vector<std::string>& history);
// OK: the line boxes as unsigned numbers ("Please enter a positive integer."; 0 becomes 1), both
// names required ("A filename is required"), the history updated (file 2, then file 1), each
// file must exist ("Unable to open " and the name). On success *args holds the compare's
// arguments; else *message holds the refusal and *field the box.
bool SaveCompareFilesFields(sCompareFilesFields& fields, std::vector<std::string>& history, sCompareArgs* args,
                            std::string* message, eCompareFilesField* field);
