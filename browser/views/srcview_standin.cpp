/*
 * Shows source buffers in top-level frame windows, each holding one edit pane above two static
 * text strips. OpenView builds a view and enters it in g_views, and FrameProc finds it there again
 * by window handle for each message that concerns it. A view ends when its frame is destroyed:
 * WM_DESTROY releases the pane, takes the view off the list and deletes it. ShowSource chooses
 * between a new view and one already on the buffer, and leaves its result in g_shown, which
 * ShownAgent reads. Whenever a buffer gains or loses a view, the captions of its views are written
 * again.
 */
#include "srcview_standin.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edbuffer.h"
#include "edpane.h"
#include "filespec.h"
#include "gotoloc_standin.h"
#include "linesrv.h"
#include "panetext.h"
#include "quilltrace.h"
#include "textview_standin.h"

namespace srcview_standin {

namespace {

class cView;
// Holds the open views in the order they were opened. The pointers own their views, so whoever
// takes an entry out also deletes the view.
std::vector<cView*> g_views;
// Must be cleared before its view is deleted, because ShownAgent hands out a pointer into the
// view.
cView* g_shown = nullptr;

// A view's agent: a go-to-location message shows the location's file (another open buffer) and
// puts the caret on its line (from 1).
class cViewAgent final : public cAgent {
 public:
  explicit cViewAgent(cView* view) : m_view(view) {}
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnGotoLocation(cAgentMessage* msg);
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  cView* m_view;
};

// One view's state, allocated by OpenView and freed with its frame window. The agent keeps a
// pointer back to the view, so a view must stay at its address.
class cView final : public iEditPaneView {
 public:
  void SetStatusField(int index, const std::string& text) override {
    // Unchanged text returns here, so the strip is not rewritten for each status update that
    // brings nothing new.
    if (index < 0 || index >= 6 || fields[index] == text) return;
    fields[index] = text;
    std::string shown;
    // Field 2 is stored but left out of the strip, which therefore has five bracketed parts.
    for (int i : {0, 1, 3, 4, 5}) shown += "[" + fields[i] + "]";
    SetWindowTextA(GetDlgItem(frame, kFieldsStripId), shown.c_str());
  }
  void SetStatusText(const std::string& text) override { SetWindowTextA(GetDlgItem(frame, kMessageStripId), text.c_str()); }

  HWND frame = nullptr;
  cViewAgent agent{this};
  std::unique_ptr<cEditPane> pane;
  cEditBuffer* owned = nullptr;  // an untitled buffer of this view
  std::string fields[6];
  // Position among the buffer's views when this one began to show it; the caption carries it only
  // while there are several.
  int number = 1;
};

const sAgentMapEntry cViewAgent::entries[] = {
    {&cGotoLocationMsg::classRecord, static_cast<tAgentHandler>(&cViewAgent::OnGotoLocation)},
    {nullptr, nullptr},
};
const sAgentMessageMap cViewAgent::map = {&cAgent::rootMap, cViewAgent::entries};

void UpdateCaptions(cEditBuffer* buffer);

// Returns 1 in every case, also when there is no location or no buffer to move in.
int cViewAgent::OnGotoLocation(cAgentMessage* msg) {
  const cSrcLocation* location = static_cast<cGotoLocationMsg*>(msg)->location;
  cEditPane* pane = m_view->pane.get();
  if (!location || !pane || !pane->Buffer()) return 1;
  // A location in another open file: the view shows that file's buffer from now on.
  const std::string path = location->GetPath();
  // The comparison ignores case, as Windows file names do, so a path that differs only in case
  // does not switch buffers.
  if (!path.empty() && lstrcmpiA(path.c_str(), pane->Buffer()->Path().c_str()) != 0) {
    cEditBuffer* before = pane->Buffer();
    cEditBuffer* other = linesrv::FindBuffer(path);
    if (other && pane->SetBuffer(other)) {
      m_view->number = cEditPane::PaneCountOf(other);
      QuillTrace("source view: shows \"%s\"", other->DisplayName().c_str());
      // The view's own untitled buffer belongs to it alone, so leaving it changes no other view's
      // caption. A shared buffer has one view fewer now, and its remaining captions may lose their
      // number.
      if (before != m_view->owned) UpdateCaptions(before);
      UpdateCaptions(other);
    }
  }
  if (location->GetMode() == cSrcLocation::kModeLineNumber && location->GetLine() >= 1) {
    const uint32_t count = pane->Buffer()->Lines().Count();
    const uint32_t line = static_cast<uint32_t>(location->GetLine() - 1);
    pane->MoveCursorTo(count && line >= count ? count - 1 : line, 0);
  }
  return 1;
}



cView* ViewOf(HWND frame) {
  for (cView* v : g_views)
    if (v->frame == frame) return v;
  return nullptr;
}

// Captions of every view of a buffer: the pane's title, with the view's number while several
// views show the buffer.
void UpdateCaptions(cEditBuffer* buffer) {
  const int count = cEditPane::PaneCountOf(buffer);
  for (cView* v : g_views) {
    if (!v->pane || v->pane->Buffer() != buffer) continue;
    std::string caption = v->pane->Title();
    if (count > 1) caption += ": " + std::to_string(v->number);
    SetWindowTextA(v->frame, caption.c_str());
  }
}

}  // namespace

void DumpPane(cEditPane* pane, uint32_t most) {
  cEditBuffer* b = pane->Buffer();
  const cEditPaneState& s = pane->State();
  // The cursor's line and the top line are kept from 0 and recorded from 1; cursorCol is recorded
  // as it is kept.
  QuillTrace("source view: \"%s\" mode %d flags 0x%x%s, tab size %u, language %d, %u lines, cursor %u:%d column %d top %u",
             b->DisplayName().c_str(), b->LineEndMode(), b->Flags(), b->IsModified() ? " (modified)" : "", b->TabSize(),
             static_cast<int>(b->Options().language), b->Lines().Count(), s.cursorLine + 1, static_cast<int>(s.cursorCol),
             pane->CursorColumn(), pane->TopLine() + 1);
  uint32_t n = 1;
  for (sLineRec* l = b->Lines().First(); l && (!most || n <= most); l = l->next, ++n) {
    const std::string text = l->Text();
    // Long lines show their start and their length.
    if (text.size() > 100)
      QuillTrace("source view: %u|%s...| %zu bytes", n, panetext::Escaped(text.substr(0, 20)).c_str(), text.size());
    else
      QuillTrace("source view: %u|%s|", n, panetext::Escaped(text).c_str());
  }
}

namespace {

// A strip's height: a line of the pane's font or of the strip's own (the system font), whichever
// is higher, and a margin.
int StripHeight() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm{};
  const int own = GetTextMetricsA(dc, &tm) ? tm.tmHeight : 0;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return std::max(cEditPane::LineHeight(), own) + 4;
}

// Messages that arrive while CreateWindowExA still runs find no view, since the view joins g_views
// only afterwards; hence the checks for a missing view or pane.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  cView* v = ViewOf(hwnd);
  // A registered message gets its number at run time, so it cannot be a case label of the switch.
  if (v && msg == DumpMessage()) {
    if (v->pane && v->pane->Buffer()) DumpPane(v->pane.get(), static_cast<uint32_t>(wp));
    return 1;
  }
  switch (msg) {
    case WM_SETFOCUS:
      if (v && v->pane) SetFocus(v->pane->Window());
      return 0;
    case WM_ACTIVATE:
      // An activated view asks whether another program changed its file (once at a time: the
      // question's own box activates and deactivates windows).
      if (v && v->pane && LOWORD(wp) != WA_INACTIVE) {
        static bool asking = false;
        if (!asking) {
          asking = true;
          v->pane->CheckChangedOnDisk();
          asking = false;
        }
      }
      break;
    case WM_SIZE:
      if (v && v->pane) {
        const int strip = StripHeight();
        const int w = LOWORD(lp), h = HIWORD(lp);
        // Pane, fields strip and message strip share the height from top to bottom. With a height
        // of 200 and strips of 20, the pane gets 160 and the strips start at 160 and 180. In a
        // very low window the sizes and positions stop at 0.
        MoveWindow(v->pane->Window(), 0, 0, w, std::max(0, h - 2 * strip), TRUE);
        MoveWindow(GetDlgItem(hwnd, kFieldsStripId), 0, std::max(0, h - 2 * strip), w, strip, TRUE);
        MoveWindow(GetDlgItem(hwnd, kMessageStripId), 0, std::max(0, h - strip), w, strip, TRUE);
      }
      return 0;
    case WM_DESTROY:
      if (v) {
        QuillTrace("source view: close \"%s\"", v->pane ? v->pane->Title().c_str() : "");
        // Read before the pane goes, because the captions of the buffer's other views are updated
        // after it.
        cEditBuffer* buffer = v->pane ? v->pane->Buffer() : nullptr;
        // The pane goes before the untitled buffer it shows, and the view leaves the list before
        // UpdateCaptions walks it.
        v->pane.reset();
        g_views.erase(std::find(g_views.begin(), g_views.end(), v));
        if (g_shown == v) g_shown = nullptr;
        if (buffer && buffer != v->owned) UpdateCaptions(buffer);
        delete v->owned;
        delete v;
      }
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void RegisterFrameClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kViewClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  registered = true;
}

}  // namespace

UINT DumpMessage() {
  // Windows gives the same number for the same string in every process, so another program can
  // register the name and send the message.
  static const UINT message = RegisterWindowMessageA("QuillSourceViewDump");
  return message;
}

UINT FieldsMessage() {
  static const UINT message = RegisterWindowMessageA("QuillSourceViewFields");
  return message;
}

cEditPane* OpenView(cEditBuffer* buffer, uint32_t show) {
  if (!buffer) return nullptr;
  RegisterFrameClass();
  const int cw = cEditPane::CharWidth(), lh = cEditPane::LineHeight(), strip = StripHeight();
  const int width = cEditPane::LeftMargin() + kColumns * cw + GetSystemMetrics(SM_CXVSCROLL);
  const int height = kRows * lh + GetSystemMetrics(SM_CYHSCROLL) + 2 * strip;
  // Views stand side by side, a new row below when the screen is full, so that a click meant for
  // one never lands on another.
  int left = 10, top = 10, bottom = 10;
  // Finds the lowest row of views and the first free place to the right in it, while bottom
  // collects the lowest edge of all views. If a view ends at 410, the next one starts at 420.
  for (cView* each : g_views) {
    RECT r;
    if (!GetWindowRect(each->frame, &r)) continue;
    if (r.top > top) {
      top = r.top;
      left = 10;
    }
    if (r.top == top) left = std::max(left, static_cast<int>(r.right) + 10);
    bottom = std::max(bottom, static_cast<int>(r.bottom) + 10);
  }
  if (left + width + 40 > GetSystemMetrics(SM_CXSCREEN)) {
    left = 10;
    top = bottom;
  }
  auto* v = new cView;
  v->frame = CreateWindowExA(0, kViewClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top, width, height, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!v->frame) {
    delete v;
    return nullptr;
  }
  // Listed before the pane exists, so that FrameProc can find the view from here on.
  g_views.push_back(v);
  g_shown = v;
  for (int id : {kFieldsStripId, kMessageStripId})
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, width, strip, v->frame,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), GetModuleHandleA(nullptr), nullptr);
  // The frame grows by its borders and caption, so that its client area holds the pane and strips.
  RECT wr, cr;
  GetWindowRect(v->frame, &wr);
  GetClientRect(v->frame, &cr);
  // The client rectangle starts at 0, so the outer width less cr.right is what the borders take.
  // An outer width of 400 with a client width of 392 adds 8.
  MoveWindow(v->frame, wr.left, wr.top, width + (wr.right - wr.left - cr.right), height + (wr.bottom - wr.top - cr.bottom),
             FALSE);
  // A buffer with neither a path nor a member is untitled, and from here the view deletes it. When
  // OpenView fails earlier, the buffer stays with the caller.
  if (buffer->Path().empty() && !buffer->Member().IsMember()) v->owned = buffer;
  v->pane = std::make_unique<cEditPane>(v, buffer, v->frame);
  v->number = cEditPane::PaneCountOf(buffer);
  RECT client;
  GetClientRect(v->frame, &client);
  // The frame got its size before the pane existed, when WM_SIZE had nothing to lay out, so the
  // layout is asked for once more.
  SendMessageA(v->frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  ShowWindow(v->pane->Window(), SW_SHOW);
  UpdateCaptions(buffer);
  QuillTrace("source view: open \"%s\"", v->pane->Title().c_str());
  v->pane->UpdateStatusFields(false);
  if (show != 2) {
    ShowWindow(v->frame, show == 0 ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (show == 0) {
      SetFocus(v->pane->Window());
      v->pane->MakeCurrent();
    }
  }
  return v->pane.get();
}

bool ShowSource(const cFileSpec* file, uint32_t show, bool createNew) {
  // Cleared first, so that a request that fails leaves no agent of an earlier view behind.
  g_shown = nullptr;
  if (!file || file->GetKind() == cFileSpec::kUntitled) {
    // A new untitled text, named by its file spec's number ("Untitled-N").
    auto* buffer = new cEditBuffer;
    buffer->EmptyContents();
    static int untitled = 0;
    int number = 0;
    if (file && file->GetPathPtr()) {
      const char* dash = strrchr(file->GetPathPtr(), '-');
      // "Untitled-7" gives 7. Without a dash, or with no positive number after it, the running
      // counter supplies the number.
      number = dash ? atoi(dash + 1) : 0;
    }
    buffer->SetUntitledNumber(number > 0 ? number : ++untitled);
    if (OpenView(buffer, show)) return true;
    delete buffer;
    return false;
  }
  if (file->GetKind() != cFileSpec::kFile) return false;
  cEditBuffer* buffer = linesrv::FindBuffer(file->GetPathPtr());
  if (!buffer) return false;
  if (!createNew) {
    // The first opened view of the buffer is taken when several show it.
    for (cView* v : g_views) {
      if (!v->pane || v->pane->Buffer() != buffer) continue;
      g_shown = v;
      if (show == 2) return true;
      ShowWindow(v->frame, show == 0 ? SW_SHOW : SW_SHOWNOACTIVATE);
      if (show == 0) {
        SetActiveWindow(v->frame);
        SetFocus(v->pane->Window());
        v->pane->MakeCurrent();
      }
      return true;
    }
  }
  return OpenView(buffer, show) != nullptr;
}

cAgent* ShownAgent() { return g_shown ? &g_shown->agent : nullptr; }

cAgent* AgentOf(const cEditPane* pane) {
  for (cView* v : g_views)
    if (pane && v->pane.get() == pane) return &v->agent;
  // The editor's text windows and the class frames' source panes are source-text views.
  return cTextViewStandin::ViewOf(pane);
}

int ViewCount() { return static_cast<int>(g_views.size()); }

void CloseAll() {
  while (!g_views.empty()) {
    cView* v = g_views.back();
    DestroyWindow(v->frame);
    // A frame that is gone already cannot take its view along.
    if (!g_views.empty() && g_views.back() == v) {
      g_views.pop_back();
      if (g_shown == v) g_shown = nullptr;
      v->pane.reset();
      delete v->owned;
      delete v;
    }
  }
}

}  // namespace srcview_standin
