// Pluggable views, the base of every document view of the editor library (see plugview.h).
#include "plugview.h"

#include <cstring>
#include <new>

#include "apphost.h"
#include "dbgutil.h"
#include "pvaccy.h"
#include "rect.h"
#include "resblock.h"
#include "verbtset.h"
#include "winman.h"

QUILL_DEFINE_MSG_CLASS(cConnectMsg)
QUILL_DEFINE_MSG_CLASS(cQueryCloseMsg)
QUILL_DEFINE_MSG_CLASS(cCommandMsg)
QUILL_DEFINE_MSG_CLASS(cSubjectRequestMsg)
QUILL_DEFINE_MSG_CLASS(cQueryMsg)
QUILL_DEFINE_MSG_CLASS(cShowViewMsg)
QUILL_DEFINE_MSG_CLASS(cShowSourceMsg)

namespace {

constexpr char kPlugViewModule[] = "plugview";
// Incremented before it is stored in a view, so the first activation gets stamp 1 and a view that
// was never active keeps 0.
uint32_t g_pvActivationCounter = 0;
// Initialized with a constant, so it is already null when descriptors that are global objects in
// other source files link themselves in during startup.
PlugViewDesc* g_pvFirstDesc = nullptr;
tPopupFrameFactory g_pvPopupFactory = nullptr;
tPopupFrameFinish g_pvPopupFinish = nullptr;

}  // namespace

uint32_t PlugViewActivationCounter() { return g_pvActivationCounter; }
void SetPopupFrameFactory(tPopupFrameFactory factory, tPopupFrameFinish finish) {
  g_pvPopupFactory = factory;
  g_pvPopupFinish = finish;
}

// ---- queries ----

void cQueryMsg::Offer(cAgent* agent, int32_t priority) {
  // Since best starts at 0, negative offers are ignored and an offer of 0 counts as a tie with the
  // starting value, which makes ties 1. Offers of 0, 5 and 5 leave ties at 1, 1 and 2, so
  // GetAnswer gives null; a later offer of 7 resets ties to 1 and wins. A tie also overwrites
  // answer, which is why callers should use GetAnswer and not the field.
  if (priority < best) return;
  answer = agent;
  if (priority > best) {
    best = priority;
    ties = 1;
  } else {
    ++ties;
  }
}

cAgent* cQueryMsg::SendToAnswer() {
  cAgent* target = GetAnswer();
  if (target) target->SendDown(this);
  return target;
}

// ---- views ----

const sAgentMapEntry PlugView::entries[] = {
    {&cConnectMsg::classRecord, static_cast<tAgentHandler>(&PlugView::OnConnect)},
    {&cShowViewMsg::classRecord, static_cast<tAgentHandler>(&PlugView::OnShowView)},
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&PlugView::OnVerbRequest)},
    {nullptr, nullptr},
};
const sAgentMessageMap PlugView::map = {&cAgent::rootMap, PlugView::entries};

PlugView::PlugView() {
  // All three interfaces may be null, and the methods below check before using them. The view
  // holds a reference to each one it got and gives it back in the destructor.
  m_executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  m_keyStates = static_cast<iKeyStates*>(GetAppInterface(kIidKeyStates));
  m_windowManager = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
}

PlugView::~PlugView() {
  if (m_ownsWindow && m_window) {
    // For a floating view this is the popup frame, and the view's own window inside it goes with
    // it. The handle is copied because m_window may be cleared while DestroyWindow runs; the
    // comparison afterwards detects a window that did not detach.
    HWND window = m_window;
    DestroyWindow(window);
    // The window's own destruction detaches it from the view.
    if (m_window == window) {
      AssertionFailed("Pluggable view window survives its view", kPlugViewModule, 130);
      m_window = m_firstWindow = nullptr;
    }
  }
  // The executor must forget this view before the view is gone, so this comes before the
  // interfaces are released at the end.
  if (m_executor) m_executor->ClearFocusAgent(this);
  if (m_context) m_context->Release();
  if (m_host) {
    // The cast is unchecked: whatever was passed to SetHostFrame has to be an iWindowSet. The view
    // leaves the set while its reference still keeps the host alive.
    static_cast<iWindowSet*>(m_host)->Remove(&m_iface);
    m_host->Release();
  }
  if (m_windowManager) m_windowManager->Release();
  if (m_keyStates) m_keyStates->Release();
  if (m_executor) m_executor->Release();
}

int32_t PlugView::QueryInterface(uint16_t id, void** out) {
  if (id == kIidViewInterface) {
    *out = static_cast<iViewInterface*>(&m_iface);
    // The inner interface object has no count of its own. It forwards AddRef and Release to the
    // view, so a reference to either one keeps both alive.
    AddRef();
    return kQuillOk;
  }
  return cAgent::QueryInterface(id, out);
}

void PlugView::GetViewRecord(sViewRecord* out) { *out = m_record; }

int32_t PlugView::SetHostFrame(iUnknown* host) {
  m_host = host;
  if (host) host->AddRef();
  return kQuillOk;
}

uint32_t PlugView::GetMenuId() {
  if (!m_descriptor) {
    AssertionFailed("Pluggable view without a descriptor", kPlugViewModule, 210);
    return 0;
  }
  return m_descriptor->MenuId();
}

uint32_t PlugView::GetToolbarId() {
  if (!m_descriptor) {
    AssertionFailed("Pluggable view without a descriptor", kPlugViewModule, 216);
    return 0;
  }
  return m_descriptor->ToolbarId();
}

int PlugView::QueryActivate() {
  AssertionFailed("Default QueryActivate called", kPlugViewModule, 222);
  return 1;
}

int PlugView::CreateNormal(HWND) {
  AssertionFailed("Normal creation not implemented", kPlugViewModule, 228);
  return 1;
}

int PlugView::CreateFloating(HWND parent) {
  // Without a factory there is no frame, and creation fails with 1, which makes CreateView delete
  // the view.
  HWND frame = g_pvPopupFactory ? g_pvPopupFactory(this, parent) : nullptr;
  if (!frame) {
    AssertionFailed("No popup frame for a floating view", kPlugViewModule, 236);
    return 1;
  }
  if (!m_ownsWindow) AssertionFailed("Floating view must own its window", kPlugViewModule, 239);
  // The return value is not used. Success is judged by m_window, so the concrete view has to have
  // attached its window by the time CreateNormal returns.
  CreateNormal(frame);
  HWND own = m_window;
  if (!own) {
    AssertionFailed("Floating view without a window", kPlugViewModule, 243);
    return 1;
  }
  ShowWindow(own, SW_SHOW);
  m_firstWindow = own;
  // The frame becomes the view's outermost window; the first window stays the view's own.
  m_window = frame;
  // From here on Show, MoveTo, IsVisible and BringToFront act on the frame, while the drop target
  // registration stays with the inner window. The swap comes first, so code run by the finisher
  // already sees the frame as the view's window.
  if (g_pvPopupFinish) g_pvPopupFinish(frame, own);
  else SendMessageA(frame, WM_SIZE, 0, 0);
  return 0;
}

int PlugView::Init(HWND parent, const sViewRecord* record) {
  // Without a record the stored one keeps its current words, all zero in a new view, which means a
  // normal window and kind 0.
  if (record) m_record = *record;
  if (m_record.floating) return CreateFloating(parent);
  if (!parent) AssertionFailed("Pluggable view without a parent", kPlugViewModule, 256);
  CreateNormal(parent);
  return 0;
}

void PlugView::AttachWindow(HWND window) {
  // The first attach sets up the view; a later one only replaces m_window and leaves the first
  // window and the registration as they were. After DetachWindow the next attach counts as a first
  // one again.
  bool had = m_window != nullptr;
  m_window = window;
  if (had) return;
  m_firstWindow = window;
  if (m_windowManager) {
    void* target = nullptr;
    if (QueryInterface(kIidDropTarget, &target) == kQuillOk && target) {
      m_windowManager->RegisterWindow(window, static_cast<iViewDropTarget*>(target));
      m_registered = window;
      // The reference from QueryInterface was needed just for the registration call.
      static_cast<iUnknown*>(target)->Release();
    }
  }
  // A view connected before it had a window could not be refreshed in OnConnect, so that refresh
  // happens here. If the window comes first, OnConnect does it instead.
  if (m_connected) Refresh(1);
}

// m_registered is kept on purpose, so UnregisterWindow still knows its window after the view has
// been detached.
void PlugView::DetachWindow() { m_window = m_firstWindow = nullptr; }

void PlugView::UnregisterWindow() {
  if (!m_ownsWindow || !m_registered) return;
  if (!m_windowManager) {
    AssertionFailed("No window manager to unregister from", kPlugViewModule, 284);
    return;
  }
  // Uses the handle remembered at registration, because m_window may since have become the popup
  // frame or been cleared.
  m_windowManager->UnregisterWindow(m_registered);
  m_registered = nullptr;
}

// IsWindowVisible also looks at the parents, so a view inside a hidden parent counts as not
// visible.
int PlugView::IsVisible() const { return m_window && IsWindowVisible(m_window) ? 1 : 0; }

void PlugView::Show(int activate) {
  HWND main = m_windowManager ? m_windowManager->GetMainWindow() : nullptr;
  if (main && IsIconic(main)) return;
  if (!m_window) {
    AssertionFailed("Can't show the pluggable view", kPlugViewModule, 298);
    return;
  }
  // The context may choose a place only while the window is hidden, so a view already on screen
  // does not jump. A result of 0 from PlaceWindow means the rectangle is to be applied.
  if (!IsWindowVisible(m_window) && m_context) {
    RECT r;
    GetWindowRect(m_window, &r);
    if (m_context->PlaceWindow(&r) == 0)
      MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  ShowWindow(m_window, activate ? SW_SHOW : SW_SHOWNA);
  if (activate) SetFocus(m_window);
}

BOOL PlugView::MoveTo(const RECT& r, int repaint) {
  if (!m_window) {
    AssertionFailed("Moving a pluggable view without a window", kPlugViewModule, 313);
    return FALSE;
  }
  return MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}

void PlugView::BringToFront() {
  if (!m_window) {
    AssertionFailed("Pluggable view without a window", kPlugViewModule, 321);
    return;
  }
  // A top-level frame is activated; a child window is brought to the top of its siblings.
  if (!(GetWindowLongA(m_window, GWL_STYLE) & WS_CHILD)) {
    if (IsIconic(m_window)) ShowWindow(m_window, SW_RESTORE);
    SetActiveWindow(m_window);
  }
  BringWindowToTop(m_window);
}

void PlugView::TrackContextMenu(POINT screen, const RECT* exclude) {
  if (!m_window) {
    AssertionFailed("Context menu of a pluggable view without a window", kPlugViewModule, 334);
    return;
  }
  // The view takes the focus even when it has no context menu.
  SetFocus(m_window);
  if (!m_menuId) return;
  HMENU menu = LoadMenuA(CommtoolModule(), MAKEINTRESOURCEA(m_menuId & 0xFFFF));
  if (!menu) return;
  // The resource is a menu bar whose first submenu is the actual popup. Destroying the bar at the
  // end destroys the popup as well, so it needs no call of its own.
  HMENU popup = GetSubMenu(menu, 0);
  // Climbs to the nearest window that is not a child. That window owns the menu, so it receives
  // the commands chosen there.
  HWND owner = m_window;
  while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  if (!owner) AssertionFailed("No frame for the context menu", kPlugViewModule, 344);
  if (owner && popup) {
    // Lets the owner update the menu items before the menu is shown.
    SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    if (exclude) {
      // The menu is placed so that it does not cover this rectangle, which is in screen
      // coordinates like the point.
      TPMPARAMS params{sizeof params, *exclude};
      TrackPopupMenuEx(popup, 0, screen.x, screen.y, owner, &params);
    } else {
      TrackPopupMenu(popup, TPM_CENTERALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
    }
  }
  DestroyMenu(menu);
}

void PlugView::OnActivateView(int active) {
  iExecutor* executor = m_executor;
  iKeyStates* keys = m_keyStates;
  if (active) {
    m_activation = ++g_pvActivationCounter;
    if (executor) executor->SetFocusAgent(this);
    if (keys) keys->SetLocalKeySet(m_descriptor ? static_cast<const char*>(m_descriptor->KeyContext()) : nullptr);
  } else {
    // A view made active before this one hears of its end (a text window opened from the search
    // view's list) has put its own keys in place already: they stay.
    const bool stillFocus = !executor || executor->GetFocusAgent() == this;
    // The focus agent has to be compared before this call, because afterwards it could no longer
    // tell whether this view had held the focus. Without an executor the view is taken to have had
    // it, and its keys are removed.
    if (executor) executor->ClearFocusAgent(this);
    if (keys && stillFocus) keys->SetLocalKeySet(nullptr);
  }
}

uint32_t PlugView::ExecuteVerb(uint32_t id, int code, void* extra, void* handlerInfo) {
  if (!m_executor) return 0;
  return m_executor->OnCmdMsg(id, code, extra, handlerInfo);
}

iUnknown* PlugView::RequestSubject() {
  cSubjectRequestMsg request;
  SendUp(&request);
  return request.subject;
}

void PlugView::CreateWindowContext(HWND window) {
  if (!m_windowManager) return;
  iWindowContext* context = nullptr;
  // The kind comes from the creation record, so Init must have stored it by now. The old context
  // is replaced even if none comes back; Show then leaves the window where it is.
  m_windowManager->CreateWindowContext(m_record.kind, window, this, &context);
  if (m_context) m_context->Release();
  m_context = context;
}

void PlugView::SetStatusField(const char* text, int index) {
  if (m_accessory) m_accessory->SetField(text, index);
}
void PlugView::SetTitle(const char* text) {
  if (m_accessory) m_accessory->SetTitle(text);
}
void PlugView::SetStatusText(const char* text) {
  if (m_accessory) m_accessory->SetPrompt(text);
}

int PlugView::OnConnect(cAgentMessage* msg) {
  auto* connect = static_cast<cConnectMsg*>(msg);
  // The hook runs once, while m_connected is still 0. If it attaches a window, AttachWindow
  // therefore does not refresh, and the refresh below happens a single time.
  if (!m_connected) OnFirstConnect();
  m_connected = 1;
  if (connect->refresh && m_window) Refresh(1);
  return 0;
}

int PlugView::OnShowView(cAgentMessage* msg) {
  auto* show = static_cast<cShowViewMsg*>(msg);
  // Views of another kind leave the message untouched, so its status and answer still tell whether
  // a view responded.
  if (m_record.kind != show->kind) return 0;
  if (show->mode != 2 && !IsVisible())
    Show(1);
  else if (show->mode == 0)
    BringToFront();
  if ((show->flags & 2) && show->rect && m_window) {
    // A position alone keeps the present size. For a request at left 100, top 50 and a window of
    // 400 by 300, the result is 100, 50, 500, 350 before NormalizeWindowRect adjusts it.
    if (show->rect->right == 0 && show->rect->bottom == 0) {
      RECT now;
      GetWindowRect(m_window, &now);
      RECT r{show->rect->left, show->rect->top, show->rect->left + (now.right - now.left),
             show->rect->top + (now.bottom - now.top)};
      NormalizeWindowRect(r);
      MoveTo(r, 1);
    } else {
      MoveTo(*show->rect, 1);
    }
  }
  // Set for every view of the right kind, even when mode 2 asked for no showing or Show returned
  // early because the main window is minimized.
  show->status = 2;
  show->answer = this;
  return 1;
}

// ---- descriptors ----

PlugViewDesc::PlugViewDesc(const char* name, uint32_t menuId, uint32_t iconId, uint32_t toolbarId, const char* keyContext,
                           uint32_t helpContext)
    : m_name(name),
      m_keyContext(keyContext ? keyContext : name),
      m_iconId(iconId),
      m_menuId(menuId),
      m_toolbarId(toolbarId),
      m_helpContext(helpContext),
      m_next(g_pvFirstDesc) {
  // The newest descriptor is at the front, so when two share a name, Find returns the one
  // constructed last.
  g_pvFirstDesc = this;
}

PlugViewDesc::~PlugViewDesc() {
  // Walks the links themselves and not the descriptors, so removing the first one needs no special
  // case.
  for (PlugViewDesc** p = &g_pvFirstDesc; *p; p = &(*p)->m_next)
    if (*p == this) {
      *p = m_next;
      break;
    }
}

PlugViewDesc* PlugViewDesc::First() { return g_pvFirstDesc; }

PlugViewDesc* PlugViewDesc::Find(const char* name) {
  if (!name) return nullptr;
  for (PlugViewDesc* d = g_pvFirstDesc; d; d = d->m_next)
    if (strcmp(d->m_name, name) == 0) return d;
  return nullptr;
}

PlugView* PlugViewDesc::CreateView(HWND parent, const sViewRecord* record) {
  PlugView* view = Create(1);
  if (!view) return nullptr;
  // Init fails only for floating views, when the frame or the window inside it is lacking. Create
  // has already reported its own failures, but nothing is shown to the user for this one.
  if (view->Init(parent, record) != 0) {
    delete view;
    return nullptr;
  }
  return view;
}

PlugView* PlugViewDesc::CreateLinked(cAgent* source) {
  PlugView* view = Create(1);
  if (!view) return nullptr;
  // The source is linked before the message goes out, so a view can already reach it in
  // OnFirstConnect. No window is made here; unless that hook attaches one, the first refresh waits
  // for AttachWindow.
  view->AddSource(source, 0);
  cConnectMsg connect;
  view->SendDown(&connect);
  return view;
}

cStr PlugViewDesc::FailureText(int reason) const {
  cStr text;
  if (!reason) return text;
  text.Format("Unable to create %s.", m_name.IsEmpty() ? "view" : static_cast<const char*>(m_name));
  // Reason 1 adds the resource line; other non-zero reasons give the first sentence alone. An
  // empty name reads "Unable to create view."
  if (reason == 1) text += "\nSystem, User or GDI Resource below 8%";
  return text;
}

void PlugViewDesc::ReportCreateFailure(int reason) {
  if (!reason) return;
  cStr text = FailureText(reason);
  MessageBoxA(nullptr, text, nullptr, MB_ICONHAND | MB_TASKMODAL);
}

PlugView* cPlugViewDescOf::Create(int check) {
  if (check) {
    // With check 0 the precondition is neither tested nor reported.
    if (int reason = CheckPrecondition()) {
      ReportCreateFailure(reason);
      return nullptr;
    }
  }
  PlugView* view = m_maker ? m_maker() : nullptr;
  // Attached before the view is handed back, because its menu, toolbar and key context are all
  // read from the descriptor.
  if (view) AttachTo(view);
  return view;
}
