// Window sets of the application and of each document (see pvwinset.h).
#include "pvwinset.h"

#include <algorithm>

#include "appagents.h"
#include "apphost.h"
#include "dbgutil.h"
#include "errorman.h"
#include "filespec.h"
#include "plugview.h"
#include "pvaccy.h"
#include "rect.h"
#include "relay.h"

namespace {

constexpr char kWinsetModule[] = "pvwinset";

struct sWsCascade {
  bool ready = false;
  RECT area{}, current{};
  int width = 0, height = 0, step = 0;
};
sWsCascade g_wsCascade;

struct sWsKind {
  uint16_t kind;
  const char* descriptor;
  bool createAndInit;  // else the descriptor's CreateView
  const char* title;
  bool accessory;      // asserted
  int barPosition;     // 0: unchanged
  int framed;          // -1: unchanged
};

const sWsKind kWsKinds[] = {
    {kViewErrors, "Errors", true, "Output", true, 2, -1},
    {kViewMembers, "Member", false, "Members", false, 0, -1},
    {kViewSource, "Source", false, "Source", true, 2, -1},
    {kViewClassEditor, "ClassFrame", true, "Class Editor", true, 0, 0},
    {kViewHierarchy, "Boxes", true, "Hierarchy Editor", false, 0, -1},
    {kViewProject, "ProjectFrame", false, "Project Editor", true, 0, 0},
    {kViewImplementors, "Implementors", false, "Implementors", false, 0, -1},
    {kViewSearch, "Search", false, "Search", false, 0, -1},
};

const sWsKind* WsFindKind(uint16_t kind) {
  for (const sWsKind& k : kWsKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace

// ---- the agent ----

const sAgentMapEntry cWindowSetAgent::entries[] = {
    {&cShowViewMsg::classRecord, static_cast<tAgentHandler>(&cWindowSetAgent::OnShowView)},
    {&cShowSourceMsg::classRecord, static_cast<tAgentHandler>(&cWindowSetAgent::OnShowSource)},
    {&cGotoLocationMsg::classRecord, static_cast<tAgentHandler>(&cWindowSetAgent::OnGotoLocation)},
    {&cShowMessageMsg::classRecord, static_cast<tAgentHandler>(&cWindowSetAgent::OnShowMessage)},
    {&cOpenFileCommandMsg::classRecord, static_cast<tAgentHandler>(&cWindowSetAgent::OnOpenFile)},
    {nullptr, nullptr},
};
const sAgentMessageMap cWindowSetAgent::map = {&cAgent::rootMap, cWindowSetAgent::entries};

int cWindowSetAgent::OnShowView(cAgentMessage* msg) {
  m_set->ShowView(static_cast<cShowViewMsg*>(msg));
  return 1;
}
int cWindowSetAgent::OnShowSource(cAgentMessage* msg) {
  m_set->ShowSource(static_cast<cShowSourceMsg*>(msg));
  return 1;
}

// Sent down to every view, the command would have each text view load the file in place of its
// own; only the view that shows the file takes it. The command is handled in any case: a command
// without a file, or a file that cannot be shown, goes no further.
int cWindowSetAgent::ShowFileAndHand(const cFileSpec& file, cAgentMessage* msg) {
  if (file.GetKind() == cFileSpec::kNone) return 1;
  cShowSourceMsg show;
  show.file = &file;
  if (m_set->ShowSource(&show) != kQuillOk || !show.answer) return 1;
  static_cast<cAgent*>(show.answer)->HandleMessage(msg);
  return 1;
}

int cWindowSetAgent::OnGotoLocation(cAgentMessage* msg) {
  const cSrcLocation* location = static_cast<cGotoLocationMsg*>(msg)->location;
  if (!location || !location->HasFile()) return 1;
  const cFileSpec file = location->GetFile();
  return ShowFileAndHand(file, msg);
}

int cWindowSetAgent::OnShowMessage(cAgentMessage* msg) {
  const sMessageEntry* entry = static_cast<cShowMessageMsg*>(msg)->entry;
  if (!entry || !entry->location.HasFile()) return 1;
  const cFileSpec file = entry->location.GetFile();
  return ShowFileAndHand(file, msg);
}

int cWindowSetAgent::OnOpenFile(cAgentMessage* msg) {
  const cFileSpec* file = static_cast<cOpenFileCommandMsg*>(msg)->file;
  if (!file) return 1;
  return ShowFileAndHand(*file, msg);
}

// ---- enumerators ----

int32_t cWindowEnumerator::QueryInterface(uint16_t id, void** out) {
  if (id == kIidWindowEnumerator || id == kIidUnknown) {
    *out = this;
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

uint32_t cWindowEnumerator::Release() {
  if (--m_refs == 0) {
    delete this;
    return 0;
  }
  return m_refs;
}

iUnknown* cWindowEnumerator::First() {
  m_cursor = 0;
  return Next();
}

iUnknown* cWindowEnumerator::Next() {
  const auto& views = m_set->Views();
  while (m_cursor < views.size()) {
    void* out = nullptr;
    if (views[m_cursor++]->QueryInterface(m_id, &out) == kQuillOk && out) return static_cast<iUnknown*>(out);
  }
  return nullptr;
}

// ---- window sets ----

cWindowSet::cWindowSet(iUnknown* owner, uintptr_t placement, const char* name)
    : tQuillComponent(name, kIidAppWindowSet), m_owner(owner), m_placement(placement) {
  m_windowManager = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  if (!m_windowManager) AssertionFailed("No window manager for the window set", kWinsetModule, 60);
  m_screen.Refresh();
}

cWindowSet::~cWindowSet() {
  // The views stay; they no longer have this set as their host.
  if (m_windowManager) m_windowManager->Release();
}

HWND cWindowSet::GetMainWindow() {
  if (m_mainOverride) return m_mainOverride;
  return m_windowManager ? m_windowManager->GetMainWindow() : nullptr;
}

void cWindowSet::Add(iViewInterface* view) {
  m_views.push_back(view);
  view->SetHostFrame(static_cast<iWindowSet*>(this));
}

int32_t cWindowSet::Remove(iViewInterface* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
  return kQuillOk;
}

int32_t cWindowSet::AskViews(cShowViewMsg* msg, bool* stop) {
  *stop = false;
  if (msg->createNew == 0 || msg->existingOnly != 0) {
    int handled = m_agent.SendToSinks(msg);
    if (handled || msg->existingOnly) {
      *stop = true;
      return msg->answer ? kQuillOk : kQuillFailed;
    }
  }
  if (msg->answer) {
    AssertionFailed("Pluggable view didn't block the float message", kWinsetModule, 140);
    *stop = true;
    return kQuillOk;
  }
  return kQuillOk;
}

int32_t cWindowSet::ShowView(cShowViewMsg* msg) {
  bool stop = false;
  int32_t asked = AskViews(msg, &stop);
  if (stop) return asked;
  RECT bounded;
  const RECT* rect = nullptr;
  if ((msg->flags & 1) && msg->rect) {
    bounded = *msg->rect;
    NormalizeWindowRect(bounded);
    rect = &bounded;
  }
  PlugView* view = m_windowManager ? m_windowManager->OpenViewOfKind(this, msg->kind, rect) : nullptr;
  msg->answer = view;
  if (!view) return kQuillFailed;
  if (msg->mode != 2) {
    int activate = msg->mode == 0;
    if (activate) {
      if (auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState))) {
        if (modal->IsModal()) activate = 0;
        modal->Release();
      }
    }
    view->Show(activate);
  }
  msg->status = 1;
  return kQuillOk;
}

namespace {

// A named file must open in an editor buffer; other specs pass. The buffer's line server is
// handed back, so that the buffer stays open until a view shows it (the caller releases it).
bool WsOpenLocationBuffer(const cFileSpec& spec, iUnknown** server) {
  *server = nullptr;
  if (spec.GetKind() != cFileSpec::kFile) return true;
  auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  if (!buffers) return false;
  int32_t status = buffers->OpenBuffer(spec, 0x34F, server);
  buffers->Release();
  return status == 0;
}

// Lets the buffer go once the view holds it.
struct sWsHeldBuffer {
  iUnknown* server = nullptr;
  ~sWsHeldBuffer() {
    if (server) server->Release();
  }
};

}  // namespace

int32_t cWindowSet::ShowSource(cShowSourceMsg* msg) {
  msg->answer = nullptr;
  cFileSpec untitled;
  const cFileSpec* file = msg->file;
  sWsHeldBuffer held;
  if (file && !WsOpenLocationBuffer(*file, &held.server)) return kQuillFailed;
  bool stop = false;
  int32_t asked = AskViews(msg, &stop);
  if (stop) return asked;
  // A new untitled text takes its number only when a view is made for it.
  if (!file) {
    if (m_windowManager) m_windowManager->MakeUntitledSpec(&untitled);
    file = &untitled;
  }
  RECT bounded;
  const RECT* rect = nullptr;
  if ((msg->flags & 1) && msg->rect) {
    bounded = *msg->rect;
    NormalizeWindowRect(bounded);
    rect = &bounded;
  }
  PlugView* view = m_windowManager ? m_windowManager->OpenFileView(this, file, rect) : nullptr;
  msg->answer = view;
  if (!view) return kQuillFailed;
  if (msg->mode != 2) view->Show(msg->mode == 0);
  msg->status = 1;
  return kQuillOk;
}

bool cWindowSet::DefaultRect(uint16_t kind, RECT* out) const {
  const int w = m_screen.width, h = m_screen.height, cyIcon = GetSystemMetrics(SM_CYICON);
  switch (kind) {
    case kViewErrors: *out = RECT{50, h / 3, w / 3 + 50, h - cyIcon}; return true;
    case kViewClassEditor:
    case kViewHierarchy: *out = RECT{w / 8, h / 3, w, h}; return true;
    case kViewProject: *out = RECT{0, h / 4, w / 3, h - cyIcon}; return true;
    case kViewImplementors: *out = RECT{w / 3, h / 4, 2 * (w / 3), 3 * (h / 4)}; return true;
    case kViewSearch: *out = RECT{25, h / 4, w / 2, h - cyIcon}; return true;
    default: return false;
  }
}

void cWindowSet::PlaceBesideMainWindow(PlugView* view, bool left) {
  RECT m{}, s{};
  if (HWND main = GetMainWindow()) GetWindowRect(main, &m);
  if (m_windowManager) m_windowManager->GetWorkArea(&s);
  const int mw = m.right - m.left;
  const int w = std::max(mw / 2, 3 * m_screen.logPixelsX);
  const int h = std::max(static_cast<int>((s.bottom - s.top) / 3), 2 * m_screen.logPixelsY);
  const int y = std::min(static_cast<int>(m.bottom), static_cast<int>(s.bottom) - h);
  int x;
  if (left)
    x = std::max(static_cast<int>(s.left), std::min(static_cast<int>(m.left), static_cast<int>(m.left) + mw / 2 - w));
  else
    x = std::max(static_cast<int>(s.left) + m_screen.logPixelsX,
                 std::min(static_cast<int>(s.right) - w, static_cast<int>(m.right) - mw / 2));
  view->MoveTo(RECT{x, y, x + w, y + h}, 1);
}

PlugView* cWindowSet::CreateView(uint16_t kind, const RECT* rect) {
  const sWsKind* k = WsFindKind(kind);
  if (!k) return nullptr;
  PlugViewDesc* desc = PlugViewDesc::Find(k->descriptor);
  if (!desc) return nullptr;
  sViewRecord record{0, 1, kind, 0};
  if (kind == kViewSource || kind == kViewMembers) record.placement = static_cast<uint32_t>(m_placement);
  HWND parent = GetMainWindow();
  PlugView* view = nullptr;
  if (k->createAndInit) {
    view = desc->Create(1);
    if (view && view->Init(parent, &record) != 0) {
      delete view;
      view = nullptr;
    }
  } else {
    view = desc->CreateView(parent, &record);
  }
  if (!view) return nullptr;
  view->SetTitle(k->title);
  if (k->accessory && !view->Accessory()) AssertionFailed("View without a status accessory", kWinsetModule, 310);
  if (cStatusAccessory* accessory = view->Accessory()) {
    if (k->barPosition) accessory->SetBarPosition(k->barPosition);
    if (k->framed >= 0) accessory->SetFramed(k->framed);
  }
  RECT place;
  if (!rect) {
    if (DefaultRect(kind, &place)) {
      view->MoveTo(place, 1);
      if (kind == kViewErrors) view->Refresh(1);
    } else {
      PlaceBesideMainWindow(view, kind == kViewMembers);
    }
  }
  Add(view->ViewInterface());
  if (rect) view->MoveTo(*rect, 1);
  // After the view's own sources: a frame's relay takes what the frame's panes ask for before the
  // set and the application see it.
  view->AppendSource(&m_agent, 0);
  cConnectMsg connect;
  view->SendDown(&connect);
  if (view->IsVisible()) AssertionFailed("A new view is already visible", kWinsetModule, 330);
  return view;
}

PlugView* cWindowSet::CreateTextView(const cFileSpec* file, const RECT* rect) {
  cFileSpec spec;
  if (file) spec = *file;
  sWsHeldBuffer held;
  if (!WsOpenLocationBuffer(spec, &held.server)) return nullptr;
  PlugViewDesc* desc = PlugViewDesc::Find("Text");
  if (!desc) return nullptr;
  sViewRecord record{0, 1, kViewText, 0};
  PlugView* view = desc->Create(1);
  if (!view) return nullptr;
  if (view->Init(GetMainWindow(), &record) != 0) {
    delete view;
    return nullptr;
  }
  Add(view->ViewInterface());
  if (!view->Accessory())
    AssertionFailed("View without a status accessory", kWinsetModule, 360);
  else
    view->Accessory()->SetBarPosition(2);
  view->AppendSource(&m_agent, 0);
  cConnectMsg connect;
  view->SendDown(&connect);
  // The view itself loads and shows the file.
  cSrcLocation location;
  location.SetFile(spec);
  cGotoLocationMsg go;
  go.location = &location;
  view->HandleMessage(&go);
  view->MoveTo(rect ? *rect : NextCascadeRect(), 1);
  if (view->IsVisible()) AssertionFailed("A new view is already visible", kWinsetModule, 372);
  return view;
}

void cWindowSet::ResetCascade() { g_wsCascade = sWsCascade(); }

RECT cWindowSet::NextCascadeRect() {
  sWsCascade& c = g_wsCascade;
  if (!c.ready) {
    cScreenMetrics screen;
    screen.Refresh();
    const int w = screen.width, h = screen.height;
    c.area = RECT{w / 20, h / 20, w - w / 20, h - h / 20};
    c.width = (c.area.right - c.area.left) * 4 / 5;
    c.height = (c.area.bottom - c.area.top) * 4 / 5;
    c.current = c.area;
    c.step = GetSystemMetrics(SM_CYCAPTION);
    c.ready = true;
  }
  OffsetRect(&c.current, c.step, c.step);
  if (c.current.bottom >= c.area.bottom)
    c.current = RECT{c.area.left, c.area.top, c.area.left + c.width, c.area.top + c.height};
  return c.current;
}
