// The data-tip tracking of the edit panes and its requests to the main window.
#include "edtips.h"

#include <cstring>
#include <map>

#include "edblock.h"
#include "edmarkers.h"
#include "edpane.h"

namespace edtips_local {

// Null until SetMainWindow is called. Until then SendTipRequest frees what it allocated and sends
// nothing, and CancelTip posts nothing.
HWND g_main = nullptr;
bool g_show = true;
uint32_t g_delay = 1000;
// While bound, these pointers win over g_show and g_delay at each read, so a direct write to the
// words counts from the next message on. The words belong to the caller and must outlive the
// binding.
int32_t* g_showWord = nullptr;
int32_t* g_delayWord = nullptr;

bool ShowTips() { return g_showWord ? *g_showWord != 0 : g_show; }
uint32_t TipDelay() { return g_delayWord ? static_cast<uint32_t>(*g_delayWord) : g_delay; }

// One pane's place in the cycle: a key, a button or a move off the word takes it from 1 to 0 with
// the delay timer running, and the timer's request takes it back to 1.
struct sTipState {
  int state = 1;  // 0 armed, 1 a request is out or tips are suspended
  std::string word;
  // No real mouse position equals this, so the first message passes the unmoved test in
  // TrackDataTip and can start the cycle.
  POINT last{INT32_MIN, INT32_MIN};
  int hit = 0;
};
std::map<const cEditPane*, sTipState> g_states;

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

struct sPos {
  uint32_t line;
  uint16_t offset;
  bool operator<(const sPos& o) const { return line != o.line ? line < o.line : offset < o.offset; }
  bool operator==(const sPos& o) const { return line == o.line && offset == o.offset; }
};

void Ordered(const cEditPane* pane, sPos* start, sPos* end) {
  const cEditPaneState& s = pane->State();
  sPos a{s.anchorLine, s.anchorCol}, c{s.cursorLine, s.cursorCol};
  *start = a < c ? a : c;
  *end = a < c ? c : a;
}

// The position under a client point of the pane's text; false below the last line.
bool PositionAt(cEditPane* pane, POINT client, sPos* at) {
  cLineList& lines = pane->Buffer()->Lines();
  int row = client.y < 0 ? 0 : client.y / cEditPane::LineHeight();
  uint64_t line = static_cast<uint64_t>(pane->TopLine()) + static_cast<uint64_t>(row);
  if (line >= lines.Count()) return false;
  sLineRec* l = lines.LineAt(static_cast<uint32_t>(line));
  if (!l) return false;
  int rel = client.x - cEditPane::LeftMargin();
  // The horizontally scrolled part counts too: with a left column of 10, a margin of 5 and cells 8
  // wide, x = 30 gives 25 / 8 = 3 and so column 13.
  int column = pane->LeftColumn() + (rel < 0 ? 0 : rel / cEditPane::CharWidth());
  at->line = static_cast<uint32_t>(line);
  at->offset = edblock::ColumnToOffset(l, static_cast<uint32_t>(column), pane->Buffer()->TabSize());
  return true;
}

// A GMEM_FIXED handle is itself the address, so no lock is needed. The terminator is copied too,
// so empty text still gets a one-byte block and null means that the allocation failed.
HGLOBAL FixedText(const std::string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, text.size() + 1);
  if (h) std::memcpy(reinterpret_cast<void*>(h), text.c_str(), text.size() + 1);
  return h;
}

// Setting a timer under an id already in use replaces it, so this restarts the wait with the new
// period.
void StartTimer(cEditPane* pane, UINT period) {
  if (pane->Window()) SetTimer(pane->Window(), edtips::kTipTimer, period, nullptr);
}

bool IsButtonMessage(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP: return true;
    default: return false;
  }
}

}  // namespace edtips_local

using namespace edtips_local;

namespace edtips {

void SetMainWindow(HWND main) { g_main = main; }
void SetShowDataTip(bool on) {
  g_show = on;
  if (g_showWord) *g_showWord = on ? 1 : 0;
}
void SetDataTipDelay(uint32_t ms) {
  g_delay = ms;
  if (g_delayWord) *g_delayWord = static_cast<int32_t>(ms);
}
// Only the pointers change and no value is copied, so after binding the words' present contents
// count.
void BindSettings(int32_t* show, int32_t* delay) {
  g_showWord = show;
  g_delayWord = delay;
}

std::string GetSelectionExpression(const cEditPane* pane) {
  if (!pane || !pane->Buffer()) return {};
  if (!pane->BlockMarked()) return pane->GetWordAtCursor();
  cLineList& lines = pane->Buffer()->Lines();
  sPos start, end;
  Ordered(pane, &start, &end);
  sLineRec* first = lines.LineAt(start.line);
  sLineRec* last = lines.LineAt(end.line);
  if (!first || !last) return {};
  // Clamped before the text is indexed, or the widening loops below could read beyond the used
  // bytes. Marking "oo.ba" inside "foo.bar" then gives the whole "foo.bar".
  start.offset = std::min(start.offset, first->used);
  end.offset = std::min(end.offset, last->used);
  // Whole identifiers at both ends.
  while (start.offset > 0 && IsIdentChar(first->text[start.offset - 1])) --start.offset;
  while (end.offset < last->used && IsIdentChar(last->text[end.offset])) ++end.offset;
  std::string text;
  if (start.line == end.line) {
    text.assign(first->text + start.offset, end.offset > start.offset ? end.offset - start.offset : 0);
  } else {
    text.assign(first->text + start.offset, first->used - start.offset);
    uint32_t index = start.line + 1;
    for (sLineRec* l = first->next; l && index <= end.line; l = l->next, ++index) {
      // strchr also finds the terminating zero of its set, hence the extra test that stops the
      // skip at a zero byte. If the block ends within the leading blanks, the line adds nothing.
      uint16_t from = 0;
      while (from < l->used && std::strchr("\r\n \t", l->text[from]) && l->text[from]) ++from;
      uint16_t to = index == end.line ? end.offset : l->used;
      if (to > from) text.append(l->text + from, to - from);
    }
  }
  for (char& c : text)
    if (c == '\t') c = ' ';
  return text;
}

int HitTestForTip(cEditPane* pane, POINT screen, std::string* word) {
  HWND hwnd = pane ? pane->Window() : nullptr;
  if (!hwnd || !pane->Buffer()) return -1;
  if (GetCapture() == hwnd) return -3;
  if (GetFocus() != hwnd) return -2;
  if (WindowFromPoint(screen) != hwnd) return -1;
  POINT client = screen;
  ScreenToClient(hwnd, &client);
  RECT rect{};
  GetClientRect(hwnd, &rect);
  // WindowFromPoint also names the pane for its borders and standard scroll bars, which lie
  // outside the client area and are ruled out here.
  if (client.x < rect.left || client.x >= rect.right || client.y < rect.top || client.y >= rect.bottom) return -1;
  sPos at;
  if (!PositionAt(pane, client, &at)) {
    word->clear();
    return 0;
  }
  GetTokenAt(pane->Buffer()->Lines().LineAt(at.line), at.offset, word, true);
  if (!pane->BlockMarked()) return 0;
  sPos start, end;
  Ordered(pane, &start, &end);
  // Both ends are excluded: for a block from offset 4 to 9 on one line, offsets 5 to 8 give 1,
  // while 4 and 9 give 0.
  return start < at && at < end ? 1 : 0;
}

std::string TipExpression(cEditPane* pane) {
  std::string expression = GetSelectionExpression(pane);
  if (expression.empty()) return {};
  POINT screen{};
  GetCursorPos(&screen);
  POINT client = screen;
  ScreenToClient(pane->Window(), &client);
  sPos at, start, end;
  if (!PositionAt(pane, client, &at)) return {};
  Ordered(pane, &start, &end);
  if (at < start || end < at) return {};
  // The cut comes before the checks, so "n = f(x)" is reduced to "n " and passes, although the
  // full text holds a call.
  std::size_t cut = expression.find_first_of("=;,");
  if (cut != std::string::npos) expression.resize(cut);
  // Nothing that runs code in the debugged program: calls, and increments or decrements.
  if (expression.find("++") != std::string::npos || expression.find("--") != std::string::npos) return {};
  // Starts at 1 because a leading '(' has nothing before it: "(a+b)*c" passes, while "f(x)" and
  // "v[0](x)" give an empty result.
  for (std::size_t i = 1; i < expression.size(); ++i) {
    if (expression[i] != '(') continue;
    char before = expression[i - 1];
    if (IsIdentChar(before) || before == ')' || before == ']') return {};
  }
  return expression;
}

void SendTipRequest(cEditPane* pane, const std::string& word, const std::string& expression) {
  // Set before sending, since SendMessageA runs the receiver before it returns. It holds even when
  // nothing is sent, so the pane then waits for the next cancel.
  g_states[pane].state = 1;
  if (word.empty() && expression.empty()) return;
  HGLOBAL record = GlobalAlloc(GMEM_FIXED, sizeof(sTipRequest));
  HGLOBAL expr = FixedText(expression);
  HGLOBAL text = FixedText(word);
  if (!record || !expr || !text || !g_main) {
    for (HGLOBAL h : {record, expr, text})
      if (h) GlobalFree(h);
    return;
  }
  auto* r = reinterpret_cast<sTipRequest*>(record);
  r->expression = expr;
  r->word = text;
  SendMessageA(g_main, kMsgDataTipRequest, reinterpret_cast<WPARAM>(record), 0);
}

// State 0 reacts to the timer alone, so the caller must start the timer afterwards or put the
// state back to 1, as TrackDataTip does.
void CancelTip(cEditPane* pane) {
  if (g_main) PostMessageA(g_main, kMsgDataTipCancel, 0, 0);
  if (pane->Window()) KillTimer(pane->Window(), kTipTimer);
  sTipState& s = g_states[pane];
  s.state = 0;
  s.word.clear();
}

void TrackDataTip(cEditPane* pane, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_DESTROY) {
    g_states.erase(pane);
    return;
  }
  // Only what a message loop takes from the queue: timers, the mouse and the keys (a sent message
  // such as the hit test that WindowFromPoint asks for never starts the tracking).
  bool queued = msg == WM_TIMER || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
                (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK) || (msg >= 0x100 && msg <= 0x108);
  if (!queued) return;
  // Java sessions only: the flag value 1.
  if (edmarkers::IsDebugSessionActive() != 1 || !ShowTips() || !pane) return;
  if (msg == WM_TIMER && wp != kTipTimer) return;
  POINT mouse{};
  GetCursorPos(&mouse);
  sTipState& s = g_states[pane];
  if (s.state == 0) {
    if (msg != WM_TIMER) return;
    int hit = HitTestForTip(pane, mouse, &s.word);
    // The delay timer is left running, so the test is repeated after another period.
    if (hit < 0) return;
    KillTimer(pane->Window(), kTipTimer);
    s.last = mouse;
    s.hit = hit;
    // Copied because the request is sent synchronously: messages handled meanwhile may clear the
    // word or, on WM_DESTROY, erase the entry that s refers to.
    std::string word = s.word;
    SendTipRequest(pane, word, TipExpression(pane));
    StartTimer(pane, kRequestPeriod);
    return;
  }
  if (IsButtonMessage(msg) || (msg >= 0x100 && msg <= 0x108)) {
    CancelTip(pane);
    StartTimer(pane, TipDelay());
    return;
  }
  if (mouse.x == s.last.x && mouse.y == s.last.y) return;
  std::string scratch;
  int hit = HitTestForTip(pane, mouse, &scratch);
  // The request timer also notices a mouse that has left the pane, whose moves no longer arrive
  // here. On a timer message a changed word alone does not cancel.
  if (hit < 0 || hit != s.hit || (msg != WM_TIMER && scratch != s.word)) {
    CancelTip(pane);
    // Off the text no timer runs. CancelTip has cleared the word, so the next mouse message over a
    // word differs from it and starts the delay.
    if (hit < 0) g_states[pane].state = 1;
    else StartTimer(pane, TipDelay());
  }
}

void Install(bool on) {
  if (!on) {
    cEditPane::SetMessageTracker(nullptr);
    return;
  }
  cEditPane::SetMessageTracker([](cEditPane* pane, UINT msg, WPARAM wp, LPARAM lp) { TrackDataTip(pane, msg, wp, lp); });
}

}  // namespace edtips
