// The message and status manager: the editor's list of diagnostics (see errorman.h).
#include "errorman.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "apphost.h"
#include "browapp.h"
#include "dbgutil.h"
#include "displayhelp.h"
#include "filespec.h"
#include "relay.h"
#include "linemarks.h"
#include "msgview.h"
#include "optman.h"
#include "plugview.h"
#include "winman.h"

// Collects diagnostics in a ring and lets the user walk through them in the source views. Signals
// reach the message agent, whose handlers pass them to HandleSignal; there the routing mode
// decides between the message view, the ring and a single pending entry, while signals without a
// kind go straight to the ring. Log lines of any thread wait in g_posted under g_postedLock until
// the user-interface thread turns them into such signals. Changes of the ring are sent down from
// the agent, so that the views below it can follow. The manager must be constructed on the
// user-interface thread, because it records that thread for the hand-over.
QUILL_DEFINE_MSG_CLASS(cListChangedMsg)

namespace {

constexpr char kErrorManModule[] = "errorman";
constexpr char kErrArrModule[] = "errarr";
// FormatEntry indexes this by the entry's kind and admits only 0 to 3, so another name needs that
// limit raised too. Kind 0 has an empty name, which leaves the text without a prefix.
const char* const kErrKindNames[] = {"", "Warning", "Error", "Fatal Error"};

cMessageManager* g_messageManager = nullptr;
LogHook g_previousLogHook = nullptr;
bool g_logHookInstalled = false;
DWORD g_messageThread = 0;

// Log lines posted from any thread, taken on the user-interface thread.
std::mutex g_postedLock;
// Created with the first posted line and freed by the manager's destructor, both under
// g_postedLock.
std::vector<sMessageEntry>* g_posted = nullptr;
UINT g_postedMessage = 0;

void ErrLogHook(const char* text, const char* file, long line) {
  if (g_previousLogHook) g_previousLogHook(text, file, line);
  PostLocatedSignal(3001, text, file, line);
}

}  // namespace


// ---- the ring ----

void cMessageRing::Store(uint32_t slot, const sMessageEntry& entry) {
  // Slots must be filled in the order 0, 1, 2 and so on: push_back extends the array by one, so an
  // entry for a slot further on would land at the wrong index.
  if (slot > m_slots.size()) AssertionFailed("Message slot beyond the array", kErrArrModule, 40);
  if (slot >= m_capacity) AssertionFailed("Message slot beyond the capacity", kErrArrModule, 41);
  // After Reset(false) the old slots are still there and are overwritten. With 5 of them kept, the
  // next five entries reuse them and the sixth extends the array again.
  if (slot >= m_slots.size())
    m_slots.push_back(entry);
  else
    m_slots[slot] = entry;
}

// m_first is the slot of the oldest entry and m_last that of the newest. With a capacity of 2000
// the first 2000 entries fill slots 0 to 1999; the next one goes to slot 0, moves m_first to 1 and
// counts one dropped entry, while m_count stays at 2000.
void cMessageRing::Add(const sMessageEntry& entry) {
  if (m_count == 0) {
    m_first = m_last = 0;
    m_dropped = 0;
    Store(0, entry);
    m_count = 1;
  } else if (m_first <= m_last) {
    if (m_last < m_capacity - 1) {
      Store(++m_last, entry);
      ++m_count;
    } else {
      m_last = 0;
      Store(0, entry);
      if (m_first == 0) {
        ++m_dropped;
        m_first = 1;
      } else {
        ++m_count;
      }
    }
  } else if (m_last == m_first - 1) {
    // Full and wrapped: the new entry takes the oldest one's slot, and the slot after it becomes
    // the oldest. From m_first 1 and m_last 0 they go to 2 and 1; from slot 1999 m_first returns
    // to 0.
    ++m_dropped;
    m_last = m_first;
    Store(m_last, entry);
    m_first = m_first + 1 == m_capacity ? 0 : m_first + 1;
  } else {
    Store(++m_last, entry);
    ++m_count;
  }
}

const sMessageEntry* cMessageRing::At(uint32_t i) const {
  if (i >= m_count) {
    AssertionFailed("Message index out of range", kErrArrModule, 90);
    return nullptr;
  }
  // Index 0 is the oldest entry. With m_first 1 and 2000 slots, index 1999 gives 2000, which folds
  // to slot 0, the newest. One subtraction is enough, since m_first and i are both below the
  // capacity.
  uint32_t slot = m_first + i;
  if (slot >= m_capacity) slot -= m_capacity;
  return &m_slots[slot];
}

// Reading the count clears it, so an overwritten entry is reported once. Reset and the first Add
// to an empty ring clear it too.
uint32_t cMessageRing::TakeDroppedCount() {
  uint32_t n = m_dropped;
  m_dropped = 0;
  return n;
}

void cMessageRing::Reset(bool destroy) {
  m_first = m_last = m_count = m_dropped = 0;
  // Cleared entries no longer hold their lines' markers (the slots themselves stay for reuse).
  for (sMessageEntry& slot : m_slots) slot.mark.reset();
  if (destroy) m_slots.clear();
}

// ---- the agent ----

const sAgentMapEntry cMessageAgent::entries[] = {
    {&cSignalMsg::classRecord, static_cast<tAgentHandler>(&cMessageAgent::OnTextSignal)},
    {&cLocatedNoKindSignalMsg::classRecord, static_cast<tAgentHandler>(&cMessageAgent::OnLocatedNoKindSignal)},
    {&cLocatedSignalMsg::classRecord, static_cast<tAgentHandler>(&cMessageAgent::OnLocatedSignal)},
    {nullptr, nullptr}};
const sAgentMessageMap cMessageAgent::map = {&cAgent::rootMap, cMessageAgent::entries};

// The agent is a member of the manager, so this runs after the manager's destructor body has
// cleared g_messageManager. A line logged in between still passes through ErrLogHook, but
// PostLocatedSignal drops it.
cMessageAgent::~cMessageAgent() {
  if (g_logHookInstalled) SetLogHook(g_previousLogHook);
  g_logHookInstalled = false;
  g_previousLogHook = nullptr;
}

int cMessageAgent::OnTextSignal(cAgentMessage* msg) {
  return m_owner->HandleSignal(static_cast<cSignalMsg*>(msg), nullptr, true);
}
int cMessageAgent::OnLocatedSignal(cAgentMessage* msg) {
  auto* s = static_cast<cLocatedSignalMsg*>(msg);
  // The location belongs to the sender of the signal; HandleSignal copies it into the entry, so
  // nothing points to it afterwards.
  return m_owner->HandleSignal(s, s->location, true);
}
// Passing false leaves the entry's kind at 0 and makes it bypass the routing mode.
int cMessageAgent::OnLocatedNoKindSignal(cAgentMessage* msg) {
  auto* s = static_cast<cLocatedNoKindSignalMsg*>(msg);
  return m_owner->HandleSignal(s, s->location, false);
}

// ---- the manager ----

cMessageManager::cMessageManager() : tQuillComponent("message manager", kIidMessages), m_agent(this) {
  g_messageManager = this;
  SetMessageAgent(&m_agent);
  g_messageThread = GetCurrentThreadId();
  // Registering by name yields a message number that no other registered name shares, so the
  // message loop can tell this message from the rest.
  g_postedMessage = RegisterWindowMessageA("QuillPostedLogLine");
  // The thread's queue must exist before another thread posts to it.
  MSG peek;
  PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE);
}

cMessageManager::~cMessageManager() {
  // The view goes while the ring, the agent and the status texts still exist; as members they are
  // destroyed only after this body.
  DestroyView();
  if (g_messageManager == this) g_messageManager = nullptr;
  if (GetMessageAgent() == &m_agent) SetMessageAgent(nullptr);
  std::lock_guard<std::mutex> hold(g_postedLock);
  delete g_posted;
  g_posted = nullptr;
}

int32_t cMessageManager::SetStatus(int field, const char* text) {
  if (field < 0 || field >= 3) {
    AssertionFailed("SetStatus of Invalid Status Field", kErrorManModule, 120);
    return kQuillOutOfRange;
  }
  m_status[field] = text ? text : "";
  // A listener may remove itself (or another) while it hears the change: walk a copy.
  std::vector<iStatusListener*> snapshot = m_listeners;
  // The text is stored before the calls, so a listener that asks GetStatus gets the new one. A
  // listener removed during the walk is still in the copy and is called once more, so it has to
  // stay alive until the walk ends.
  for (iStatusListener* l : snapshot) l->OnStatusText(field, m_status[field]);
  return kQuillOk;
}

const char* cMessageManager::GetStatus(int field) {
  if (field < 0 || field >= 3) {
    AssertionFailed("GetStatus of Invalid Status Field", kErrorManModule, 135);
    return "";
  }
  return m_status[field];
}

// The list keeps the bare pointer without taking a reference, so a listener has to be removed
// before it is destroyed.
int32_t cMessageManager::AddStatusListener(iStatusListener* listener) {
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
    AssertionFailed("Status listener added twice", kErrorManModule, 150);
    return kQuillFailed;
  }
  m_listeners.push_back(listener);
  return kQuillOk;
}

int32_t cMessageManager::RemoveStatusListener(iStatusListener* listener) {
  auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
  if (it == m_listeners.end()) {
    AssertionFailed("Status listener not found", kErrorManModule, 162);
    return kQuillFailed;
  }
  m_listeners.erase(it);
  return kQuillOk;
}

int32_t cMessageManager::NotifyStatusListeners(int value) {
  std::vector<iStatusListener*> snapshot = m_listeners;
  for (iStatusListener* l : snapshot) l->OnStatusNotify(value);
  return kQuillOk;
}

void cMessageManager::ListChanged(uint32_t code) {
  QuillTrace("messages: list changed %u", code);
  cListChangedMsg changed;
  changed.code = code;
  m_agent.SendDown(&changed);
}

int32_t cMessageManager::Clear() {
  m_current = 0;
  m_ring.Reset(false);
  // Sent last, so that a view refreshing in response finds the ring empty and the walk back at row
  // 0.
  ListChanged(0);
  return kQuillOk;
}

// Arms one automatic showing of the message view, which AddMessage uses up. With auto-show off and
// force 0 the call disarms instead. The earlier state is returned.
int cMessageManager::ArmAutoShow(int, int force) {
  int old = m_armed;
  m_armed = m_autoShow || force ? 1 : 0;
  return old;
}

void cMessageManager::AddMessage(const sMessageEntry& entry, int allowShow) {
  sMessageEntry copy(entry);
  // Only an entry with a real file and a line of 1 or more can be marked, as the marker is placed
  // at the line minus one.
  if (copy.location.HasFile() && copy.location.GetFile().GetKind() != 0 && copy.location.GetLine() > 0) {
    if (auto* marks = static_cast<iLineMarkerService*>(GetAppInterface(kIidLineMarkerService))) {
      // Markers count lines from 0, as the buffers do.
      if (iMarkedFile* file = marks->GetFile(copy.location.GetFile())) {
        iLineMarker* m = file->CreateMarker(copy.location.GetLine() - 1, copy.location.GetColumn(), kMarkerMessage);
        // The entry takes over the marker's reference; the deleter gives it back when the last
        // copy of the entry goes, instead of deleting the object.
        copy.mark = std::shared_ptr<iLineMarker>(m, [](iLineMarker* held) { held->Release(); });
        file->Release();
      }
      marks->Release();
    }
  }
  m_ring.Add(copy);
  ListChanged(2);
  if (m_armed && allowShow) {
    // Disarmed before the view is shown, so a run of messages opens it once and an entry added
    // while it opens does not open it again.
    m_armed = 0;
    ShowMessageView();
  }
}

bool cMessageManager::FocusInMainWindows() {
  cBrowserApp* app = TheBrowserApp();
  HWND editorMain = app ? app->MainWindow() : nullptr;
  HWND managerMain = nullptr;
  if (auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId))) {
    managerMain = windows->GetMainWindow();
    windows->Release();
  }
  // GetParent gives the owner for an owned popup, so focus in a dialog of a main window counts as
  // well. Without a focus window in this thread the loop does not run and the answer is false.
  for (HWND w = GetFocus(); w; w = GetParent(w))
    if ((editorMain && w == editorMain) || (managerMain && w == managerMain)) return true;
  return false;
}

void cMessageManager::ShowMessageView() {
  cScreenMetrics screen;
  screen.Refresh();
  // On a screen of 1920 by 1080 with icons 32 high this gives left 50, top 360, right 1330 and
  // bottom 1048. The message carries only a pointer to this local, so it is valid just for the
  // ShowView call.
  RECT place{50, screen.height / 3, 2 * screen.width / 3 + 50, screen.height - GetSystemMetrics(SM_CYICON)};
  cShowViewMsg show;
  show.kind = kViewErrors;
  show.flags = 1;
  show.rect = &place;
  show.mode = FocusInMainWindows() ? 0 : 1;
  if (auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet))) {
    set->ShowView(&show);
    set->Release();
  }
}

int32_t cMessageManager::GetEntry(uint32_t index, sMessageEntry* out, int) {
  if (index >= m_ring.GetCount()) return kQuillOutOfRange;
  *out = *m_ring.At(index);
  if (out->mark) {
    // The entry's place now: the mark's file, line and column.
    cSrcLocation now;
    cFileSpec spec = out->location.GetFile();
    out->mark->GetSpec(spec);
    now.SetFile(spec);
    now.SetLine(out->mark->GetPos(1) + 1);
    if (out->mark->GetId()) now.SetColumn(out->mark->GetId());
    out->location = now;
  }
  return kQuillOk;
}

int32_t cMessageManager::FormatEntry(uint32_t index, cStr* out) {
  sMessageEntry e;
  if (GetEntry(index, &e, 0) != kQuillOk) {
    *out = "?invalid row";
    return kQuillOk;
  }
  *out = e.kind >= 0 && e.kind <= 3 ? kErrKindNames[e.kind] : "";
  if (!out->IsEmpty()) *out += ": ";
  if (e.location.HasFile()) {
    *out += e.location.GetPath();
    if (e.location.GetLine()) {
      cStr line;
      line.Format("(%ld)", e.location.GetLine());
      *out += line;
    }
    *out += ": ";
  }
  *out += e.text;
  return kQuillOk;
}

// Any change of mode, even to the same one, throws the pending entry away, so a caller has to
// fetch it before switching back.
int cMessageManager::SetRouting(int mode) {
  int old = m_routing;
  m_routing = mode;
  m_pendingPresent = 0;
  m_pending = sMessageEntry();
  return old;
}

// Fetching does not use the entry up; it stays until SetRouting is called.
int32_t cMessageManager::GetPendingMessage(sMessageEntry* out) {
  if (!m_pendingPresent) return kQuillNo;
  *out = m_pending;
  return kQuillOk;
}

// In mode 2 the first entry is kept and later ones are ignored until SetRouting empties the place.
// Mode 0 adds to the ring but never opens the message view. HandleSignal deals with mode 1 before
// it gets here.
void cMessageManager::KeepOrAdd(const sMessageEntry& entry) {
  if (m_routing == 2) {
    if (!m_pendingPresent) {
      m_pending = entry;
      m_pendingPresent = 1;
    }
  } else if (m_routing == 0) {
    AddMessage(entry, 0);
  }
}

int cMessageManager::HandleSignal(cSignalMsg* signal, const cSrcLocation* location, bool withKind) {
  sMessageEntry e;
  e.number = static_cast<int>(signal->templateId);
  signal->Format(e.text);
  if (location) e.location = *location;
  if (!withKind) {
    AddMessage(e, 1);
    return 1;
  }
  e.kind = static_cast<int>(signal->kind);
  // In this mode the view gets the signal itself and no entry is added here.
  if (m_routing == 1) {
    if (m_view)
      m_view->HandleMessage(signal);
    else
      QuillTrace("messages: signal %u to the message view", signal->templateId);
    return 1;
  }
  KeepOrAdd(e);
  return 1;
}

void cMessageManager::Init() {
  QuillTrace("messages: start");
  MessageViewDescriptor();
  PlugViewDesc* desc = PlugViewDesc::Find("Message");
  if (desc && !m_view) {
    m_view = desc->Create(1);
    if (m_view) {
      cConnectMsg connect;
      connect.refresh = 1;
      m_view->SendDown(&connect);
      const sViewRecord floating{0, 1, 0, 0};
      // A view that fails to start is removed again, so m_view is either usable or null, and
      // HandleSignal then only traces.
      if (m_view->Init(nullptr, &floating) != 0) DestroyView();
    }
  }
  if (auto* options = static_cast<iOptionManager*>(GetAppInterface(kIidSysOptions))) {
    options->RegisterIntOption(OptionId(0, 220), &m_autoShow);
    options->Release();
  }
}

void cMessageManager::DestroyView() {
  delete m_view;
  // Cleared so that the destructor's own call, after an earlier one, finds nothing left to delete.
  m_view = nullptr;
}

void cMessageManager::InstallLogHook() {
  // A second installation would store ErrLogHook as its own previous hook, and the next log line
  // would call it without end.
  if (g_logHookInstalled) return;
  g_logHookInstalled = true;
  g_previousLogHook = SetLogHook(ErrLogHook);
}

void cMessageManager::TakePostedLogLines() {
  std::vector<sMessageEntry> lines;
  {
    // The lines are swapped out and the lock is released before any signal is sent. Handling a
    // signal may write to the log, which comes back through PostLocatedSignal and takes this same
    // lock; the mutex is not recursive. A nested call sees only lines added since the swap.
    std::lock_guard<std::mutex> hold(g_postedLock);
    if (g_posted) lines.swap(*g_posted);
  }
  for (const sMessageEntry& e : lines) {
    cLocatedNoKindSignalMsg s;
    s.templateId = static_cast<uint32_t>(e.number);
    s.args.AddString(e.text);
    // Points into the local vector, so it holds only until this function returns.
    s.location = &e.location;
    PostSignal(&s);
  }
}

namespace {

// The entry's file is shown by the application window set; the view that shows it (or, while the
// source views are stand-ins, the stand-in view shown last) takes the entry: its line, and its
// text for the status line.
void ShowInSourceView(const sMessageEntry& e) {
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  if (!set) return;
  const cFileSpec file = e.location.GetFile();
  cShowSourceMsg show;
  show.file = &file;
  const bool shown = set->ShowSource(&show) == kQuillOk;
  set->Release();
  if (!shown) return;
  cAgent* view = static_cast<cAgent*>(show.answer);
  if (!view) return;
  cShowMessageMsg message;
  message.entry = &e;
  view->HandleMessage(&message);
}

}  // namespace

// Next, Previous, Current and First Error show the entry as a double click on its row does.
// The error list selects the entry's row first, so that the list shows where the walk stands.
void cMessageManager::ShowEntry(uint32_t index) {
  // A copy, so the entry and its marker stay alive even if the list changes while the views handle
  // the messages below.
  sMessageEntry e;
  if (GetEntry(index, &e, 0) != kQuillOk || !e.location.HasFile()) {
    MessageBeep(MB_OK);  // no entry with a place to go to
    return;
  }
  QuillTrace("messages: go to %s(%ld)", e.location.GetPath(), e.location.GetLine());
  cListChangedMsg moved;
  moved.code = 3;
  moved.row = static_cast<int32_t>(index);
  m_agent.SendDown(&moved);
  ShowInSourceView(e);
}

// Moves the walk's position without showing anything; an index past the end leaves it as it was.
void cMessageManager::SetCurrent(uint32_t index) {
  if (index < m_ring.GetCount()) m_current = static_cast<int>(index);
}

void cMessageManager::ChooseEntry(uint32_t index) {
  if (index >= m_ring.GetCount()) return;
  // The position moves even when the entry names no file; ShowEntry then only beeps.
  m_current = static_cast<int>(index);
  ShowEntry(index);
}

void cMessageManager::ShowEntryMessage(const sMessageEntry& entry) {
  if (!entry.location.HasFile()) return;
  QuillTrace("messages: show %s(%ld)", entry.location.GetPath(), entry.location.GetLine());
  ShowInSourceView(entry);
}

int32_t cMessageManager::ShowCurrentMessage() {
  if (m_current < 0 || static_cast<uint32_t>(m_current) >= m_ring.GetCount()) {
    MessageBeep(MB_OK);
    return kQuillOk;
  }
  ShowEntry(static_cast<uint32_t>(m_current));
  return kQuillOk;
}

int32_t cMessageManager::NextMessage() {
  int count = static_cast<int>(m_ring.GetCount());
  if (count == 0) {
    MessageBeep(MB_OK);
    return kQuillOk;
  }
  if (m_current >= count) m_current = count - 1;
  // The search passes over entries without a file and stops on coming back to where it began. With
  // 5 entries, the current one 3 and files only in 1 and 3, it tries 4 and 0 and shows 1. Back at
  // the start, ShowCurrentMessage shows that entry or beeps if it has no file.
  int start = m_current;
  do {
    m_current = m_current + 1 == count ? 0 : m_current + 1;
  } while (m_current != start && !m_ring.At(static_cast<uint32_t>(m_current))->location.HasFile());
  if (m_current == start)
    ShowCurrentMessage();
  else
    ShowEntry(static_cast<uint32_t>(m_current));
  return kQuillOk;
}

int32_t cMessageManager::PreviousMessage() {
  int count = static_cast<int>(m_ring.GetCount());
  if (count == 0) {
    MessageBeep(MB_OK);
    return kQuillOk;
  }
  if (m_current >= count) m_current = count - 1;
  // The same search towards older entries, going from row 0 to the last row.
  int start = m_current;
  do {
    m_current = m_current == 0 ? count - 1 : m_current - 1;
  } while (m_current != start && !m_ring.At(static_cast<uint32_t>(m_current))->location.HasFile());
  if (m_current == start)
    ShowCurrentMessage();
  else
    ShowEntry(static_cast<uint32_t>(m_current));
  return kQuillOk;
}

int32_t cMessageManager::FirstMessage() {
  // Standing on the last row makes NextMessage wrap to row 0 and search from there. With 3 entries
  // it tries 0, then 1, and comes to 2 last.
  m_current = static_cast<int>(m_ring.GetCount()) - 1;
  return NextMessage();
}

void PostLocatedSignal(int templateId, const char* text, const char* file, long line) {
  if (!g_messageManager) return;
  sMessageEntry e;
  e.number = templateId;
  e.text = text ? text : "";
  if (file && *file) {
    e.location.SetFile(cFileSpec(cFileSpec::kFile, file));
    if (line > 0) e.location.SetLine(line);
  }
  {
    // The inner block ends the lock before TakePostedLogLines, which takes it again on this
    // thread. A line stays in the list until it is taken, so one take can collect the lines of
    // several posts, and the later messages then find nothing.
    std::lock_guard<std::mutex> hold(g_postedLock);
    if (!g_posted) g_posted = new std::vector<sMessageEntry>;
    g_posted->push_back(e);
  }
  // The user-interface thread takes the line from its queue; on that thread it goes at once.
  if (GetCurrentThreadId() == g_messageThread)
    g_messageManager->TakePostedLogLines();
  else
    PostThreadMessageA(g_messageThread, g_postedMessage, 0, 0);
}

// The value is 0 until the manager has been constructed.
UINT MessageManagerPostedMessage() { return g_postedMessage; }
