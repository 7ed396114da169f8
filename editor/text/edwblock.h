// Block write and pane switching: writing the marked block of the current pane to a file chosen
// by the user (replacing it through a temporary file renamed over it, or appending to it), and
// the window commands that enlarge the current pane's frame and move the focus to the next or
// previous edit pane.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

class cEditBuffer;
class cEditPane;

namespace edwblock {

// The block as a stream between two positions (line, byte offset; start before end): the rest of
// the first line, the lines between, the first end-offset bytes of the last line, CR LF after
// every line but the last part.
struct sStreamBlock {
  uint32_t startLine = 0;
  uint16_t startOffset = 0;
  uint32_t endLine = 0;
  uint16_t endOffset = 0;
};

// The pane's marked block as a stream whatever its select mode; false when none is marked.
bool StreamBlockOf(const cEditPane* pane, sStreamBlock* out);

// Writes the block to a full path: appending when asked and the file exists, otherwise through a
// temporary file in the same folder renamed over the target. Failures are told in a message box
// ("Error creating file", "Error opening file", "Error seeking in file", "Error writing to file:
// disk may be full", "Error closing file") and answer false; a failed replacement leaves the old
// file untouched and a failed append keeps the file with what was written.
bool WriteBlockToFile(cEditBuffer& buffer, const sStreamBlock& block, const std::string& path, bool append);

// What the "Write Block" file dialog answers: the chosen name and the "&Append" box.
struct sWriteBlockChoice {
  std::string path;
  bool append = false;
};
// The dialog (a save-style file dialog titled "Write Block" with help context 20069, the source
// file filters and the extra "&Append" box); false when cancelled. The editor's file dialog
// answers unless a test puts its own in place (an empty function puts it back).
using WriteBlockDialog = std::function<bool(HWND owner, sWriteBlockChoice* choice)>;
void SetWriteBlockDialog(WriteBlockDialog dialog);
// The editor's own: the file dialog with file types in save mode, the name box preset from
// `choice->path`, "&Append" set from and read back into `choice->append`.
bool RunWriteBlockDialog(HWND owner, sWriteBlockChoice* choice);

// The WriteBlock command on the current pane while a block is marked: runs the dialog, writes the
// block and tells the outcome in the message field ("Write failed", or cleared). *chosen (when
// given) receives the name chosen. Answers whether the block was written.
bool WriteBlockCommand(cEditPane* pane, std::string* chosen = nullptr);

// ZoomPane: the current pane's frame covers the desktop less a twentieth on every side (panes of
// files and untitled buffers only).
void ZoomPane(cEditPane* pane);
// NextPane / PrevPane: the focus goes to the edit pane after (before) the current one, wrapping
// round; a beep without a current pane.
void NextPane();
void PrevPane();

}  // namespace edwblock
