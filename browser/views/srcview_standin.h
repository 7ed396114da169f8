// FIXME: stand-in of the browser views' source view (the text view a window set shows for a
// file) until browser/views/ builds it: a frame window of class "QuillSourceView" around one edit
// pane, its caption the pane's title (with ": N" while the buffer shows in several views), and
// below the pane a strip with the status fields ("Mod", "Ovr", "Rd", "Line N", "Col N") and a
// strip with the message text, as the view's status accessory will show them. The stand-in
// records opening and closing in the stand-ins' record and, on the registered message
// "QuillSourceViewDump", its buffer (file, line-end mode, flags, cursor, lines) there too, so that
// the test host can show what the buffer holds. Each view has an agent that takes the
// go-to-location message (gotoloc_standin.h): the view shows the location's file when it is
// another open buffer, and the caret goes to the location's line.
#pragma once

#include <windows.h>

#include <cstdint>

class cAgent;
class cEditBuffer;
class cEditPane;
class cFileSpec;

namespace srcview_standin {

constexpr char kViewClass[] = "QuillSourceView";
// Control ids of the frame's two strips (static texts).
constexpr int kFieldsStripId = 101;
constexpr int kMessageStripId = 102;
// The pane's size in text cells.
constexpr int kRows = 10;
constexpr int kColumns = 40;

// Opens a view on the buffer (a buffer shared by file gets the pane's own reference; an untitled
// one belongs to the view); show 0 shows and activates it, 1 shows it without the focus, 2 keeps
// it hidden. Answers the view's pane.
cEditPane* OpenView(cEditBuffer* buffer, uint32_t show);
// What a window set does for a source request while no source view exists: a named file opens a
// view on its open buffer (false when it has none), no file a view on a new untitled buffer.
// Without createNew a view that shows the file already is shown and activated instead.
bool ShowSource(const cFileSpec* file, uint32_t show, bool createNew);
// The agent of the view the last ShowSource showed or opened; null when it failed or that view
// has gone.
cAgent* ShownAgent();
// The agent of the view that holds the pane (a stand-in window here or a source-text view);
// null when no view holds it.
cAgent* AgentOf(const cEditPane* pane);
// The number of open views.
int ViewCount();
// Closes every view (the editor shuts down).
void CloseAll();

// The registered messages a test host sends a source view's window: "QuillSourceViewDump" (wParam:
// at most that many lines, 0 all) records the buffer; "QuillSourceViewFields" (wParam: buffer
// size, lParam: the buffer) writes the status fields as "[Mod][Ovr][Rd][Line N][Col N]", then,
// after a tab, the message text.
UINT DumpMessage();
UINT FieldsMessage();
// Records the pane's buffer (file, line-end mode, flags, cursor, at most `most` lines, 0 all).
void DumpPane(cEditPane* pane, uint32_t most);

}  // namespace srcview_standin
