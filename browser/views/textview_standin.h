// Stand-in of the browser views' source-text view until browser/views/ builds it: the pluggable
// view that the descriptors "Text" (a window of its own with the editor's menu and tool bar) and
// "Source" (the source pane of a class frame) make, an edit pane of the source editor on one
// buffer. It takes the least of its commands: the editor's text and buffer verbs while the pane
// has the focus, going to a location (also an object's or a message's), opening a file from a
// search result, showing a file's text, the save question before its buffer goes, and the
// show-source request. Left out until the real view comes: drops, the execution position, the
// symbol at the caret, the context menu and the hosted tool bars. The view's save stands in
// apart for the editor's commands (editor/text/cmds_standin/editpv_standin.h); both make way for
// the real source-text view.
#pragma once

#include <string>

#include "edpane.h"
#include "plugview.h"

class cEditBuffer;
class cSrcLocation;

class cTextViewStandin final : public PlugView, private iEditPaneView {
 public:
  cTextViewStandin();
  ~cTextViewStandin() override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  // The pane on a new untitled buffer, inside a window of the view's own.
  int CreateNormal(HWND parent) override;
  // The status fields the pane fills: four of the width of "Mmm", then "Line 09876" and
  // "Col 098", measured in the accessory's font.
  void SetStatusAccessory(cStatusAccessory* accessory) override;
  // A file that another program changed on disk defers the activation to QueryActivate.
  int WantsDeferredActivation() override;
  // Asks whether another program changed the file (reloading it when the user says so) and
  // activates.
  int QueryActivate() override;

  // The view's pane (null before CreateNormal and once its window is gone).
  cEditPane* Pane() const { return m_pane; }
  // The source-text view that holds the pane; null when none holds it.
  static cTextViewStandin* ViewOf(const cEditPane* pane);
  // Shows the location's file (opening its buffer) with the caret on its line; false when the
  // file cannot be opened or the user kept the current text.
  bool GoToLocation(const cSrcLocation& location);

  int OnVerbRequest(cAgentMessage* msg);
  int OnGoToLocation(cAgentMessage* msg);
  int OnGoToCarriedLocation(cAgentMessage* msg);
  int OnGoToEntryLocation(cAgentMessage* msg);
  int OnOpenFileCommand(cAgentMessage* msg);
  int OnShowObjectText(cAgentMessage* msg);
  int OnQueryClose(cAgentMessage* msg);
  int OnShowSource(cAgentMessage* msg);

  // Closes the windows of every source-text view (the application exits; a floating view's frame
  // takes its view along).
  static void CloseAll();

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  void SetStatusField(int index, const std::string& text) override;
  void SetStatusText(const std::string& text) override;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Whether the buffer is one the view may let go without asking (an untitled one without changes
  // or an empty one).
  bool HoldsDisposableBuffer() const;
  // Shows the buffer in the pane; an untitled buffer of the view's own goes.
  void ShowBuffer(cEditBuffer* buffer);
  void UpdateTitle();

  std::string m_fields[6];
  std::string m_message;
  HWND m_own = nullptr;
  cEditPane* m_pane = nullptr;
  cEditBuffer* m_owned = nullptr;  // the untitled buffer the view made
};

// Makes sure the descriptors "Text" and "Source" are part of the program (they register
// themselves).
void LinkTextViewStandin();
