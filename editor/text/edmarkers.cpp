// Debugger margin markers: the flag, the source links, the margin pictures and the marker drops.
#include "edmarkers.h"

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "dbgutil.h"
#include "edbuffer.h"
#include "ededit.h"
#include "edpane.h"
#include "edpdrag.h"

namespace edmarkers_local {

int32_t g_debugging = 0;
std::map<const cEditBuffer*, iSourceLink*> g_links;
edmarkers::SourceLinkMaker g_linkMaker;

// A buffer of the buffer set: one with a name.
bool IsNamedBuffer(const cEditBuffer* b) {
  return !b->Has(kBufDestroyed) && (!b->Path().empty() || b->UntitledNumber() != 0 || b->Member().IsMember());
}

// The marker drag that runs (started by a press on a marker in a pane's margin).
cEditPane* g_dragSource = nullptr;
edmarkers::MarkerDragRunner g_markerDragRunner;

// The pane's own drag loop for a margin marker (see RunMarkerDrag).
int LocalMarkerDrag(cEditPane* pane, POINT press, bool copyAllowed) {
  HWND window = pane->Window();
  if (!window) return cEditPane::kTextDragNotStarted;
  POINT start = press;
  ClientToScreen(window, &start);
  SetCapture(window);
  bool dragging = false;
  int result = cEditPane::kTextDragNotStarted;
  auto screenOf = [](const MSG& m) {
    POINT p{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
    ClientToScreen(m.hwnd, &p);
    return p;
  };
  MSG m{};
  for (;;) {
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A release the window never saw (the capture was taken away, or it happened off every
      // window) ends the drag where the mouse is.
      if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
        WaitMessage();
        continue;
      }
      m = MSG{};
      m.hwnd = window;
      m.message = WM_LBUTTONUP;
      POINT at{};
      GetCursorPos(&at);
      ScreenToClient(window, &at);
      m.lParam = MAKELPARAM(at.x, at.y);
      m.wParam = (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? MK_CONTROL : 0;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_MOUSEMOVE) {
      const POINT p = screenOf(m);
      if (!dragging && (std::abs(p.x - start.x) >= 3 || std::abs(p.y - start.y) >= 3)) dragging = true;
      continue;
    }
    if (m.message == WM_LBUTTONUP) {
      if (!dragging) {
        // Released where it was pressed: the plain click goes on, and sees its button-up.
        PostMessageA(window, WM_LBUTTONUP, m.wParam, m.lParam);
        break;
      }
      const POINT p = screenOf(m);
      const bool copy = copyAllowed && (m.wParam & MK_CONTROL);
      const DWORD effect = copy ? edmarkers::kDropCopy : edmarkers::kDropMove;
      cMarkerDragData data(pane);
      std::unique_ptr<sDragRecord> record = data.Render(kDragMarginMarker);
      auto* marker = static_cast<sMarginMarkerRecord*>(record.get());
      if (WindowFromPoint(p) == window)
        edmarkers::DropMarker(pane, marker, p, effect);
      else
        edmarkers::DropMarkerOutside(pane, marker, effect);
      result = copy ? cEditPane::kTextDragCopied : cEditPane::kTextDragMoved;
      break;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      result = dragging ? cEditPane::kTextDragCancelled : cEditPane::kTextDragNotStarted;
      break;
    }
    // Other input waits for the drag's end; everything else (painting, timers) goes on.
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) || (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
      continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (GetCapture() == window) ReleaseCapture();
  return result;
}
int64_t g_dragLine = -1;
int g_dragKind = 0;

// The icon places inside the margin cell.
constexpr int kIconX = 1;
constexpr int kIconWidth = 6;
constexpr int kIconHeight = 6;

// The margin pictures: one bitmap per pair (breakpoint kind 0-5, execution kind 0-3), built on
// first use and again when the background, the margin width or the line height changes.
struct sMarginCache {
  HBITMAP bitmaps[6][4] = {};
  COLORREF background = 0;
  int width = 0;
  int height = 0;
  bool built = false;
};
sMarginCache g_cache;

void FillPixels(HDC dc, int x, int y, int w, int h, HBRUSH brush) {
  RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, brush);
}

// The red disc (icon columns 0 to 5, rows 0 to 5).
void DrawDisc(HDC dc, int x, int y) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillPixels(dc, x + 1, y, 4, 1, red);
  FillPixels(dc, x, y + 1, 6, 4, red);
  FillPixels(dc, x + 1, y + 5, 4, 1, red);
  DeleteObject(red);
}

// The black arrow pointing right (icon columns 2 to 8, rows 0 to 5).
void DrawArrow(HDC dc, int x, int y) {
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillPixels(dc, x + 2, y + 2, 4, 2, black);
  FillPixels(dc, x + 6, y, 1, 6, black);
  FillPixels(dc, x + 7, y + 1, 1, 4, black);
  FillPixels(dc, x + 8, y + 2, 1, 2, black);
  DeleteObject(black);
}

void ReleaseCache() {
  for (auto& row : g_cache.bitmaps)
    for (HBITMAP& b : row) {
      if (b) DeleteObject(b);
      b = nullptr;
    }
  g_cache.built = false;
}

void BuildCache(HDC like) {
  COLORREF background = EditColour(2);
  int width = cEditPane::LeftMargin(), height = cEditPane::LineHeight();
  if (g_cache.built && g_cache.background == background && g_cache.width == width && g_cache.height == height) return;
  ReleaseCache();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(like ? like : screen);
  HBRUSH fill = CreateSolidBrush(background);
  int y = height <= kIconHeight ? 0 : (height - kIconHeight) / 2;
  for (int b = 0; b < 6; ++b) {
    for (int e = 0; e < 4; ++e) {
      HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
      HGDIOBJ old = SelectObject(memory, bitmap);
      FillPixels(memory, 0, 0, width, height, fill);
      if (b) DrawDisc(memory, kIconX, y);
      // The arrow goes over the disc.
      if (e) DrawArrow(memory, kIconX, y);
      SelectObject(memory, old);
      g_cache.bitmaps[b][e] = bitmap;
    }
  }
  DeleteObject(fill);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  g_cache.background = background;
  g_cache.width = width;
  g_cache.height = height;
  g_cache.built = true;
}

// Lines a buffer gained or lost while the debugger runs a program, in the order of the edits: the
// program's line numbers are those of the text it was built from, the panes show the text as it
// is now. An insertion of `count` lines puts them at `at` (the lines from there on move down); a
// removal takes the lines at .. at + count - 1 away (the lines after them move up).
struct sLineMove {
  uint32_t at;
  uint32_t count;
  bool inserted;
};
std::map<const cEditBuffer*, std::vector<sLineMove>> g_moves;

const std::vector<sLineMove>* MovesOf(const cEditBuffer* buffer) {
  auto it = buffer ? g_moves.find(buffer) : g_moves.end();
  return it == g_moves.end() || it->second.empty() ? nullptr : &it->second;
}

// Where a line (from 0) went through the moves, in their order; a line taken away goes to the line
// before the gap.
uint32_t MovedLine(const std::vector<sLineMove>& moves, uint32_t line) {
  int64_t at = line;
  for (const sLineMove& m : moves) {
    if (at < m.at) continue;
    if (m.inserted) at += m.count;
    else if (at >= static_cast<int64_t>(m.at) + m.count) at -= m.count;
    else at = m.at > 0 ? m.at - 1 : 0;
  }
  return static_cast<uint32_t>(std::min<int64_t>(at, UINT32_MAX));
}

// The breakpoints kept for a buffer's file while no program is debugged, moved as its lines moved
// (through its source link, made for it when it has none yet).
void MovePendingBreakpoints(cEditBuffer* buffer, const std::vector<sLineMove>& moves) {
  if (moves.empty() || !IsNamedBuffer(buffer) || buffer->Path().empty()) return;
  if (!edmarkers::SourceLinkOf(buffer) && g_linkMaker) edmarkers::RebuildSourceLink(buffer);
  iSourceLink* link = edmarkers::SourceLinkOf(buffer);
  if (!link) return;
  // Every line the breakpoints may be kept for: the lines of the text and those taken away.
  int64_t last = buffer->Lines().Count();
  for (const sLineMove& m : moves)
    if (!m.inserted) last += m.count;
  link->MoveBreakpoints(
      [&moves](int32_t line) {
        return static_cast<int32_t>(MovedLine(moves, static_cast<uint32_t>(line - 1)) + 1);
      },
      static_cast<int32_t>(std::min<int64_t>(last, INT32_MAX)));
}

uint32_t LineAtClientY(const cEditPane* pane, int y, bool* found) {
  uint64_t line = static_cast<uint64_t>(pane->TopLine()) + static_cast<uint64_t>(y < 0 ? 0 : y / cEditPane::LineHeight());
  *found = pane->Buffer() && line < pane->Buffer()->Lines().Count();
  return static_cast<uint32_t>(line);
}

}  // namespace edmarkers_local

using namespace edmarkers_local;

namespace edmarkers {

void SetSourceLink(cEditBuffer* buffer, iSourceLink* link) {
  if (link) g_links[buffer] = link;
  else g_links.erase(buffer);
}

iSourceLink* SourceLinkOf(const cEditBuffer* buffer) {
  auto it = g_links.find(buffer);
  return it == g_links.end() ? nullptr : it->second;
}

void DropSourceLink(cEditBuffer* buffer) {
  iSourceLink* link = SourceLinkOf(buffer);
  g_links.erase(buffer);
  if (link) link->Drop();
}

void SetSourceLinkMaker(SourceLinkMaker maker) { g_linkMaker = std::move(maker); }

int32_t RebuildSourceLink(cEditBuffer* buffer) {
  DropSourceLink(buffer);
  // Only a shown buffer has a link.
  if (!cEditPane::FirstPaneOf(buffer)) return 0;
  iSourceLink* link = g_linkMaker ? g_linkMaker(buffer) : nullptr;
  if (!link) return static_cast<int32_t>(0x80000008u);
  SetSourceLink(buffer, link);
  // Untitled texts and class members keep their link unconnected.
  if (buffer->Path().empty() || buffer->Member().IsMember()) return 0;
  const std::string& path = buffer->Path();
  const size_t cut = path.find_last_of("\\/:");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  int32_t connected;
  if (name.size() >= 5 && _stricmp(name.c_str() + name.size() - 5, ".java") == 0) {
    const std::string package = JavaPackageOf(*buffer);
    connected = link->Connect(package.empty() ? name : package + "." + name, true);
  } else {
    connected = link->Connect(path, false);
  }
  return connected == 0 ? 0 : static_cast<int32_t>(0x80000008u);
}

std::string JavaPackageOf(cEditBuffer& buffer) {
  std::string text;
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next) {
    text += l->Text();
    text += '\n';
  }
  // Words: runs of characters other than blanks, tabs and line ends.
  auto isGap = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  int depth = 0;
  bool lineComment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    if (lineComment) {
      if (c == '\n') lineComment = false;
      continue;
    }
    const char next = i + 1 < text.size() ? text[i + 1] : 0;
    if (c == '/' && next == '*') {
      ++depth;
      ++i;
      continue;
    }
    if (depth > 0) {
      if (c == '*' && next == '/') {
        --depth;
        ++i;
      }
      continue;
    }
    if (c == '/' && next == '/') {
      lineComment = true;
      ++i;
      continue;
    }
    if (isGap(c)) continue;
    // The first character outside comments decides.
    size_t end = i;
    while (end < text.size() && !isGap(text[end])) ++end;
    if (_stricmp(text.substr(i, end - i).c_str(), "package") != 0) return std::string();
    size_t start = end;
    while (start < text.size() && isGap(text[start])) ++start;
    size_t stop = start;
    while (stop < text.size() && !isGap(text[stop])) ++stop;
    const std::string word = text.substr(start, stop - start);
    const size_t semicolon = word.find(';');
    return semicolon == std::string::npos ? std::string() : word.substr(0, semicolon);
  }
  return std::string();
}

void RefreshBuffers(bool all) {
  std::vector<cEditBuffer*> due;
  cEditBuffer::ForEachBuffer([&](cEditBuffer* b) {
    if (!IsNamedBuffer(b)) return;
    iSourceLink* link = SourceLinkOf(b);
    if (all || (link && link->MustRefresh())) due.push_back(b);
  });
  for (cEditBuffer* b : due) RebuildSourceLink(b);
}

int32_t SetDebugState(int32_t state) {
  // A session that ends leaves its breakpoints to the files kept at the lines of the program: they
  // go where those lines are in the texts now. A session that starts sees the texts as they are.
  if (g_debugging != 0 && state == 0) {
    const auto moved = std::move(g_moves);
    g_moves.clear();
    for (const auto& [buffer, moves] : moved) MovePendingBreakpoints(const_cast<cEditBuffer*>(buffer), moves);
  }
  if (g_debugging == 0 && state != 0) g_moves.clear();
  SetDebugSessionActive(state, false);
  if (state != 0) RefreshBuffers(true);
  SetDebugSessionActive(state, true);
  return 0;
}

int32_t IsDebugSessionActive() { return g_debugging; }

void SetDebugSessionActive(int32_t flag, bool repaint) {
  g_debugging = flag;
  if (!repaint) return;
  for (cEditPane* p = cEditPane::FirstPaneOf(nullptr); p; p = cEditPane::NextPaneOf(p, nullptr))
    p->Invalidate(4, false, false, false);
}

void LinesMoved(cEditBuffer* buffer, uint32_t at, int32_t delta) {
  if (!buffer || delta == 0) return;
  const uint32_t count = static_cast<uint32_t>(delta < 0 ? -static_cast<int64_t>(delta) : delta);
  if (!g_debugging) {
    // No program is debugged: the breakpoints kept for the file's lines move with them now.
    MovePendingBreakpoints(buffer, {{at, count, delta > 0}});
    return;
  }
  std::vector<sLineMove>& moves = g_moves[buffer];
  // Lines typed one after another make one insertion.
  if (delta > 0 && !moves.empty() && moves.back().inserted && at >= moves.back().at &&
      at <= moves.back().at + moves.back().count) {
    moves.back().count += count;
    return;
  }
  moves.push_back({at, count, delta > 0});
}

void ForgetLineMoves(const cEditBuffer* buffer) { g_moves.erase(buffer); }

int64_t DebuggerLineOf(const cEditBuffer* buffer, uint32_t line) {
  const std::vector<sLineMove>* moves = MovesOf(buffer);
  if (!moves) return line;
  int64_t at = line;
  for (auto it = moves->rbegin(); it != moves->rend(); ++it) {
    if (at < it->at) continue;
    if (it->inserted) {
      // A line typed since the program was built has no code in it.
      if (at < static_cast<int64_t>(it->at) + it->count) return -1;
      at -= it->count;
    } else {
      at += it->count;
    }
  }
  return at;
}

uint32_t BufferLineOf(const cEditBuffer* buffer, uint32_t line) {
  const std::vector<sLineMove>* moves = MovesOf(buffer);
  return moves ? MovedLine(*moves, line) : line;
}

uint32_t NearestDebuggerLine(const cEditBuffer* buffer, uint32_t line) {
  for (uint32_t from = line + 1; from > 0;) {
    const int64_t at = DebuggerLineOf(buffer, --from);
    if (at >= 0) return static_cast<uint32_t>(at);
  }
  return 0;
}

bool HasSourceLink(const cEditPane* pane, int64_t line) {
  return line != -1 && pane && pane->Buffer() && SourceLinkOf(pane->Buffer());
}

int32_t BreakpointKindOf(const cEditPane* pane, uint32_t line) {
  iSourceLink* link = pane && pane->Buffer() ? SourceLinkOf(pane->Buffer()) : nullptr;
  const int64_t at = link ? DebuggerLineOf(pane->Buffer(), line) : -1;
  return at >= 0 ? link->BreakpointKind(static_cast<int32_t>(at + 1)) : 0;
}

int32_t ExecutionKindOf(const cEditPane* pane, uint32_t line) {
  iSourceLink* link = pane && pane->Buffer() ? SourceLinkOf(pane->Buffer()) : nullptr;
  const int64_t at = link ? DebuggerLineOf(pane->Buffer(), line) : -1;
  return at >= 0 ? link->ExecutionKind(static_cast<int32_t>(at + 1)) : 0;
}

void SendDebuggerCommand(cEditPane* pane, int32_t command, uint32_t line) {
  iSourceLink* link = pane && pane->Buffer() ? SourceLinkOf(pane->Buffer()) : nullptr;
  if (!link) return;
  int64_t at = DebuggerLineOf(pane->Buffer(), line);
  if (at < 0) {
    // A line typed since the program was built: the commands that act at its code have none to
    // act at; the others take the place of the line above it.
    if (command == kCmdToggleBreakpoint || command == kCmdConditionalBreakpoint || command == kCmdShowCodeAddress ||
        command == kCmdShowAssembly || command == kCmdSkipToLine || command == kCmdGoUntilLine) {
      char text[48];
      snprintf(text, sizeof text, "No statement on line %ld", static_cast<long>(line) + 1);
      MessageBeep(MB_ICONEXCLAMATION);
      pane->ShowStatusMessage(text);
      return;
    }
    at = NearestDebuggerLine(pane->Buffer(), line);
  }
  // The context names what encloses the line, as the host's parsed sources know it.
  const std::string context = link->ContextAt(pane->Buffer()->Path(), static_cast<int32_t>(at + 1));
  link->Request(command, static_cast<int32_t>(at + 1), context, 1);
}

int ToggleBreakpoint(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdToggleBreakpoint, line);
  return 1;
}
int ClearAllBreakpoints(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdClearAllBreakpoints, line);
  return 1;
}
int ShowCodeAddress(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdShowCodeAddress, line);
  return 1;
}
int ShowAssembly(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdShowAssembly, line);
  return 1;
}
int ShowFunctions(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdShowFunctions, line);
  return 1;
}
int ShowMemory(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdShowMemory, line);
  return 1;
}
int ShowData(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdShowData, line);
  return 1;
}
int SkipToLine(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdSkipToLine, line);
  return 1;
}
int GoUntilLine(cEditPane* pane, uint32_t line) {
  SendDebuggerCommand(pane, kCmdGoUntilLine, line);
  return 1;
}

int SetBreakpointState(cEditPane* pane, uint32_t line, bool on) {
  if (!HasSourceLink(pane, line)) return 1;
  bool has = BreakpointKindOf(pane, line) != 0;
  if (has != on) ToggleBreakpoint(pane, line);
  return 1;
}

bool EvaluateAtLine(cEditPane* pane, const std::string& text, uint32_t line) {
  if (!g_debugging || text.empty() || !HasSourceLink(pane, line)) return false;
  // A line typed since the program was built is seen in the scope of the nearest line above it.
  const uint32_t at = NearestDebuggerLine(pane->Buffer(), line);
  return SourceLinkOf(pane->Buffer())->Evaluate(text, static_cast<int32_t>(at + 1)) == 0;
}

void ShowExecutionLine(cEditPane* pane, uint32_t line) {
  if (!g_debugging || line == 0 || !pane || !pane->Buffer()) return;
  cLineList& lines = pane->Buffer()->Lines();
  // The debugger's line is one of the text the program was built from.
  uint32_t index = BufferLineOf(pane->Buffer(), line - 1);
  if (index >= lines.Count()) index = lines.Count() ? lines.Count() - 1 : 0;
  uint32_t rows = static_cast<uint32_t>(pane->VisibleRows() < 1 ? 1 : pane->VisibleRows());
  bool visible = index >= pane->TopLine() && index < pane->TopLine() + rows;
  pane->UnmarkBlock(true);
  pane->State().cursorLine = index;
  pane->State().cursorCol = 0;
  pane->State().cursorDisplayCol = 0;
  if (!visible) {
    // Two lines above it stay in view, for lines after the third.
    pane->GoToLine(index > 2 ? index - 2 : index);
  } else {
    pane->Invalidate(4, true, false, false);
  }
}

bool IsInMarginZone(int x, int zone) {
  if (!g_debugging || x >= cEditPane::LeftMargin()) return false;
  (void)zone;  // both zones hold their icon at the same place
  return x >= kIconX && x <= kIconX + kIconWidth;
}

int32_t MarkerAtPoint(const cEditPane* pane, POINT client, int zone) {
  if (!pane || !IsInMarginZone(client.x, zone)) return 0;
  bool found = false;
  uint32_t line = LineAtClientY(pane, client.y, &found);
  if (!found) return 0;
  if (zone == kZoneBreakpoint) return BreakpointKindOf(pane, line);
  return ExecutionKindOf(pane, line) == 3 ? 1 : 0;
}

void DrawMarginCell(HDC dc, int y, int32_t breakpointKind, int32_t executionKind) {
  BuildCache(dc);
  if (breakpointKind < 0 || breakpointKind > 5) breakpointKind = 0;
  if (executionKind < 0 || executionKind > 3) executionKind = 0;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, g_cache.bitmaps[breakpointKind][executionKind]);
  BitBlt(dc, 0, y, g_cache.width, g_cache.height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void BeginMarkerDrag(cEditPane* pane, uint32_t line, int kind) {
  g_dragSource = pane;
  g_dragLine = line;
  g_dragKind = kind;
}

void EndMarkerDrag() {
  g_dragSource = nullptr;
  g_dragLine = -1;
  g_dragKind = 0;
}

cEditPane* MarkerDragSource() { return g_dragSource; }

void SetMarkerDragRunner(MarkerDragRunner runner) { g_markerDragRunner = std::move(runner); }

int RunMarkerDrag(cEditPane* pane, POINT press, bool copyAllowed) {
  return g_markerDragRunner ? g_markerDragRunner(pane, press, copyAllowed) : LocalMarkerDrag(pane, press, copyAllowed);
}
int64_t MarkerDragLine() { return g_dragLine; }
int MarkerDragKind() { return g_dragKind; }

bool CanDropMarker(const cEditPane* pane, const sMarginMarkerRecord* data) {
  return g_debugging && data && data->format == kDragMarginMarker && g_dragSource == pane;
}

bool CanDropMarkerOutside(const cEditPane* pane, const sMarginMarkerRecord* data) {
  if (!g_debugging || !data || data->format != kDragMarginMarker || g_dragSource != pane) return false;
  if (g_dragLine == -1 || g_dragKind == 0) AssertionFailed(nullptr, "edmarkers", __LINE__);
  return g_dragKind == kMarkerBreakpoint;
}

bool DropMarker(cEditPane* pane, const sMarginMarkerRecord* data, POINT screen, DWORD effect) {
  if (!g_debugging || !data || data->format != kDragMarginMarker || !g_dragSource || !pane) return false;
  if (g_dragSource != pane) return true;
  if (g_dragLine == -1 || g_dragKind == 0) {
    AssertionFailed(nullptr, "edmarkers", __LINE__);
    return true;
  }
  POINT client = screen;
  if (pane->Window()) ScreenToClient(pane->Window(), &client);
  bool found = false;
  uint32_t line = LineAtClientY(pane, client.y, &found);
  if (!found) line = pane->Buffer()->Lines().Count() ? pane->Buffer()->Lines().Count() - 1 : 0;
  ededit::RecordUndo(*pane->Buffer(), &pane->State(), kUndoCursorMoved);
  pane->MoveCursorTo(line, 0);
  uint32_t marker = static_cast<uint32_t>(g_dragLine);
  if (line == marker) return true;
  if (g_dragKind == kMarkerExecution) {
    SkipToLine(pane, line);
  } else if (g_dragKind == kMarkerBreakpoint) {
    SetBreakpointState(pane, line, true);
    if (effect == kDropMove) {
      if (BreakpointKindOf(pane, line) == 0) {
        char text[48];
        snprintf(text, sizeof text, "No statement on line %ld", static_cast<long>(line) + 1);
        pane->ShowStatusMessage(text);
      } else {
        SetBreakpointState(pane, marker, false);
      }
    }
  }
  pane->Invalidate(1, false, false, false);
  return true;
}

bool DropMarkerOutside(cEditPane* pane, const sMarginMarkerRecord* data, DWORD effect) {
  if (!g_debugging || !data || data->format != kDragMarginMarker || g_dragSource != pane || g_dragKind == kMarkerExecution)
    return false;
  if (g_dragLine == -1 || g_dragKind == 0) {
    AssertionFailed(nullptr, "edmarkers", __LINE__);
    return false;
  }
  if (effect != kDropMove || g_dragKind != kMarkerBreakpoint) return false;
  SetBreakpointState(pane, static_cast<uint32_t>(g_dragLine), false);
  pane->ShowStatusMessage("Removed breakpoint.");
  pane->Invalidate(1, false, false, false);
  return true;
}

void Install(bool on) {
  if (!on) {
    cEditPane::SetMarginPainter(nullptr);
    cEditPane::SetExecutionLineTest(nullptr);
    return;
  }
  cEditPane::SetMarginPainter([](const cEditPane* pane, HDC dc, const RECT& cell, uint32_t line) {
    DrawMarginCell(dc, cell.top, BreakpointKindOf(pane, line), ExecutionKindOf(pane, line));
  });
  cEditPane::SetExecutionLineTest([](const cEditPane* pane, uint32_t line) { return ExecutionKindOf(pane, line) == 3; });
}

}  // namespace edmarkers
