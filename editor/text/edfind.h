// The Find and Replace commands of the edit panes: the Find verb, the Replace verb with its
// replace-all pass and the modeless "Confirm Replacement" walk through the occurrences, and the
// Find, Replace and Confirm Replacement dialogs. Each verb has a direct form taking the values its
// dialog would choose, so that a macro replays it without dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "edsearch.h"

// The Find verb's arguments ("siiii"), in their order.
struct sFindArgs {
  std::string pattern;
  int32_t wholeWords = 0;
  int32_t patternSyntax = 0;
  int32_t ignoreCase = 1;
  int32_t forward = 1;
};

// The Replace verb's arguments ("siiisii"), in their order.
struct sReplaceArgs {
  std::string pattern;
  int32_t wholeWords = 0;
  int32_t patternSyntax = 0;
  int32_t ignoreCase = 1;
  std::string replacement;
  int32_t restrict = 0;
  int32_t confirm = 1;
};

// Find: with arguments it searches at once, without them the Find dialog asks first. Answers
// false when the dialog was cancelled (or there is no edit pane); *chosen (if given) receives
// the values the search ran with, as a recorder writes them.
bool FindCommand(const sFindArgs* args, sFindArgs* chosen = nullptr);
// Replace: with arguments it runs without its dialog, without them the Replace dialog asks
// first. Answers false when nothing ran; *chosen receives the values used.
bool ReplaceVerb(const sReplaceArgs* args, sReplaceArgs* chosen = nullptr);

// The state of one Replace command.
struct sReplaceState {
  std::string replacement;
  bool confirm = true;
  bool restrict = false;
  bool showDialog = true;
  bool hasRegionEnd = false;
  uint32_t regionEndLine = 0;
  uint16_t regionEndCol = 0;
  uint32_t savedCursorLine = 0;
  uint16_t savedCursorCol = 0;
  uint32_t savedAnchorLine = 0;
  uint16_t savedAnchorCol = 0;
  int32_t savedSelectMode = 0;
  bool blockWasMarked = false;
  int32_t replaced = 0;
};
sReplaceState& ReplaceState();

// The body of Replace once the settings and the replace state are known; false when it stopped
// before searching (read-only buffer, cancelled dialog, no or invalid pattern).
bool ReplaceCommand(sFindTarget& target);
// Replaces the selected match (or inserts at the cursor for an empty one) with one undo record
// of type 11; false when the occurrence had to stay (no memory for its undo copy, line too long).
bool ReplaceOne(sFindTarget& target);
// Replaces every further occurrence without questions.
void ReplaceAll(sFindTarget& target);
void RestoreAfterReplace(sFindTarget& target);
void ReportReplaced();

// The confirmation walk: whether one is open, its question, and what its controls do.
bool ConfirmWalkActive();
HWND ConfirmWindow();
std::string ConfirmQuestion();
void ConfirmSetConfirm(bool on);
void ConfirmYes();
void ConfirmNo();
void ConfirmCancel();
void ConfirmClose();

// The keystroke recorder as the find commands see it: while it records (or is paused) the
// Replace dialog cannot confirm; the confirmation walk pauses it meanwhile. A seam until the
// recorder of the command layer installs itself here.
struct iFindRecorder {
  virtual bool Active() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;

 protected:
  ~iFindRecorder() = default;
};
void SetFindRecorder(iFindRecorder* recorder);

// The one modeless window of the editor (a confirmation walk or a compare window): a new one
// closes the old one first. Stands in for the pane framework's modeless slot until it lands.
void SetModelessSlot(HWND window, std::function<void()> close);
void ClearModelessSlot(HWND window);
HWND ModelessSlotWindow();
void CloseModelessSlot();

// The module holding the dialog templates 20030, 20060 and 114 (default: this module).
void SetFindDialogModule(HINSTANCE module);
// The dialogs, modal; they store into the find settings and replace state on OK.
bool RunFindDialog(HWND owner, const sFindTarget& target);
bool RunReplaceDialog(HWND owner, const sFindTarget& target);
