// Debugger data tips: while debugging (flag 1) with "ShowDataTip" on, resting the mouse on a word
// of an edit pane (or inside a marked expression) asks the main window to evaluate it and show the
// value in its tip window; moving off the word, a key or a button cancels the tip.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class cEditPane;

namespace edtips {

constexpr UINT kMsgDataTipRequest = 0x847;  // WM_DBG_DATATIPREQUEST, sent
constexpr UINT kMsgDataTipCancel = 0x848;   // WM_DBG_DATATIPCANCEL, posted
constexpr UINT_PTR kTipTimer = 2659;
// The period of the timer while a request is out.
constexpr UINT kRequestPeriod = 200;

// The request's record in wParam: a fixed global block holding the fixed global blocks of the
// expression and of the word (each zero-terminated); the receiver frees all three.
struct sTipRequest {
  HGLOBAL expression;
  HGLOBAL word;
};

// The main window of the environment (the hosting view gives it).
void SetMainWindow(HWND main);
// The editor options "ShowDataTip" (on at first) and "DataTipDelay" (1000 ms at first).
void SetShowDataTip(bool on);
void SetDataTipDelay(uint32_t ms);
// The two options' words in the editor state record, which the bridge writes (null, null: the
// data tips' own copies). Setting the options above then writes the record's words.
void BindSettings(int32_t* show, int32_t* delay);

// The pane's selection expression: the word at the cursor without a block; with one, the block
// widened to whole identifiers, later lines joined without their leading blanks, tabs as spaces.
std::string GetSelectionExpression(const cEditPane* pane);
// -3 the pane holds the capture, -2 it lacks the focus, -1 the point is not over its text; else
// the word there in *word and 1 when the point lies strictly inside the marked block, 0 otherwise.
int HitTestForTip(cEditPane* pane, POINT screen, std::string* word);
// The marked expression under the mouse, cut before its first '=', ';' or ','; empty when the
// mouse is outside the block, or when it calls a function or may change the program ("++", "--",
// a '(' after an identifier, ')' or ']').
std::string TipExpression(cEditPane* pane);
void SendTipRequest(cEditPane* pane, const std::string& word, const std::string& expression);
void CancelTip(cEditPane* pane);
// The tracking of a message about to reach a pane.
void TrackDataTip(cEditPane* pane, UINT msg, WPARAM wp, LPARAM lp);

// Puts the tracking into the panes (false: takes it out).
void Install(bool on);

}  // namespace edtips
