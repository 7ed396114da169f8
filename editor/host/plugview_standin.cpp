// Stand-ins of the pluggable-view framework (see plugview_standin.h).
#include "plugview_standin.h"

#include <cstring>

#include "apphost.h"
#include "dbgutil.h"

// One function-local list, built on first use, serves every recorder, so entries from different
// classes stand in call order. Nothing in these methods empties it; the caller can clear it
// through the reference.
std::vector<std::string>& PlugViewCalls() {
  static std::vector<std::string> calls;
  return calls;
}

HCURSOR AppCursors::Margin() {
  static HCURSOR margin = LoadCursorA(nullptr, IDC_UPARROW);
  return margin;
}

// ---- application pieces ----

int32_t cAdviseHolderStandin::QueryInterface(uint16_t id, void** out) {
  if (id == IID_IUNKNOWN || id == kIidAppAdviseHolder || id == kIidSubjectAdviseHolder) {
    *out = static_cast<iAdviseHolder*>(this);
    return CT_S_OK;
  }
  *out = nullptr;
  return CT_E_NOINTERFACE;
}

int32_t cAdviseHolderStandin::Advise(iNotifySink* sink) {
  if (!sink) return CT_E_FAIL;
  // A sink that advises twice is stored and told twice, and Unadvise takes out one entry, so each
  // Advise needs its own Unadvise. No reference is taken on the sink.
  sinks.push_back(sink);
  return CT_S_OK;
}

int32_t cAdviseHolderStandin::Unadvise(iNotifySink* sink) {
  for (size_t i = 0; i < sinks.size(); ++i)
    if (sinks[i] == sink) {
      sinks.erase(sinks.begin() + static_cast<std::ptrdiff_t>(i));
      return CT_S_OK;
    }
  return CT_E_FAIL;
}

void cAdviseHolderStandin::Notify(uint32_t flags) {
  std::vector<iNotifySink*> copy = sinks;  // a sink may leave while it is told
  // A sink removed midway through the round is still told in it, and one added midway waits for
  // the next.
  for (iNotifySink* s : copy) s->OnNotify(flags);
}

int32_t cPlugInWindowsStandin::QueryInterface(uint16_t id, void** out) {
  if (id == IID_IUNKNOWN || id == kIidPlugInWindows) {
    *out = static_cast<iPlugInWindowManager*>(this);
    return CT_S_OK;
  }
  *out = nullptr;
  return CT_E_NOINTERFACE;
}

void cPlugInWindowsStandin::RegisterWindow(HWND, iUnknown* dropTarget) {
  lastDropTarget = dropTarget;
  PlugViewCalls().push_back("windows RegisterWindow");
}

void cPlugInWindowsStandin::UnregisterWindow(HWND) { PlugViewCalls().push_back("windows UnregisterWindow"); }

int32_t cPlugInWindowsStandin::DragObject(iUnknown* object, cDragCursors* cursors, int* flag, int data) {
  lastObject = object;
  lastCursors = cursors;
  // A null flag is recorded as 0, the same text a flag holding 0 gives.
  PlugViewCalls().push_back("windows DragObject flag " + std::to_string(flag ? *flag : 0) + " data " + std::to_string(data));
  return CT_S_OK;
}

// ---- names ----

namespace {
// SetName and Contains must both use this hash, or a stored name is looked for in the wrong
// bucket. "ab" gives 97 * 31 + 98 = 3105, and 3105 % 101 = bucket 75. Unsigned arithmetic lets
// long names wrap without undefined behaviour.
unsigned MemberBucket(const char* name) {
  unsigned h = 0;
  for (const char* p = name; *p; ++p) h = h * 31u + static_cast<unsigned char>(*p);
  return h % 101u;
}
}  // namespace

void cMemberSelection::Clear() {
  for (auto& b : buckets_) b.clear();
  current_.Empty();
}

void cMemberSelection::SetName(const char* name) {
  CT_ASSERT(name && *name, "plugview", 1, "empty member name");
  if (!name || !*name) return;
  auto& bucket = buckets_[MemberBucket(name)];
  bool known = false;
  for (const std::string& n : bucket) known = known || n == name;
  // A name already in the set is not added again but still becomes the current one, so GetCount
  // counts distinct names.
  if (!known) bucket.push_back(name);
  current_ = name;
}

BOOL cMemberSelection::Contains(const char* name) const {
  if (!name) return FALSE;
  for (const std::string& n : buckets_[MemberBucket(name)])
    if (n == name) return TRUE;
  return FALSE;
}

int cMemberSelection::GetCount() const {
  int n = 0;
  for (const auto& b : buckets_) n += static_cast<int>(b.size());
  return n;
}

// ---- fonts ----

BOOL cFont::InitFromFace(const char* face, int points, UINT style, HDC dc) {
  CT_ASSERT(face && *face && points >= 1, "cfont", 1, nullptr);
  if (!face || !*face || points < 1) return FALSE;
  HDC screen = dc ? dc : ::GetDC(nullptr);
  LOGFONTA lf{};
  // A point is 1/72 inch: 10 points at 96 pixels per inch give 13.33, rounded to 13. The minus
  // sign asks for that character height, not the height of the whole cell.
  lf.lfHeight = -MulDiv(points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
  lf.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style & 2) ? 1 : 0;
  lf.lfUnderline = (style & 4) ? 1 : 0;
  lf.lfCharSet = ANSI_CHARSET;
  // The structure starts zeroed and the last byte is left out of the copy, so an overlong face
  // name is cut but still ends in NUL.
  strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  // Only the screen context obtained here is given back; one passed in stays the caller's.
  if (!dc) ::ReleaseDC(nullptr, screen);
  return CreateFontIndirect(&lf);
}

// ---- the view ----

PlugView::PlugView() { m_windowManager = static_cast<iPlugInWindowManager*>(GetAppInterface(kIidPlugInWindows)); }

PlugView::~PlugView() {
  if (m_windowManager) m_windowManager->Release();
  m_windowManager = nullptr;
}

int32_t PlugView::QueryInterface(uint16_t id, void** out) {
  if (id == kIidPlugView || id == IID_IUNKNOWN) {
    *out = static_cast<iUnknown*>(this);
    AddRef();
    return CT_S_OK;
  }
  *out = nullptr;
  return CT_E_NOINTERFACE;
}

uint32_t PlugView::AddRef() { return ++m_refs; }

// The count starts at 1 for the creator. The remaining count is held in a local because m_refs no
// longer exists after the delete.
uint32_t PlugView::Release() {
  uint32_t left = --m_refs;
  if (left == 0) delete this;
  return left;
}

BOOL(PlugView::CreateWindow)(CWnd*) {
  AssertionFailed("Normal creation not implemented", "plugview", 2);
  return FALSE;
}

void PlugView::AttachWindow(CWnd* window) {
  m_window = window;
  PlugViewCalls().push_back("AttachWindow");
  // The manager is told of the first non-null window only; a later attach just replaces m_window.
  if (!m_registered && m_windowManager && window) {
    void* target = nullptr;
    // The request goes through the virtual QueryInterface so a derived view can offer a target.
    // This class's own answer is null, and the window is then registered without one.
    QueryInterface(kIidDropTarget, &target);
    m_registeredWindow = window->GetSafeHwnd();
    m_windowManager->RegisterWindow(m_registeredWindow, static_cast<iUnknown*>(target));
    if (target) static_cast<iUnknown*>(target)->Release();
    m_registered = true;
  }
}

void PlugView::DetachWindow() {
  PlugViewCalls().push_back("DetachWindow");
  // m_registeredWindow keeps its handle, so UnregisterWindow still works after the view is
  // detached.
  m_window = nullptr;
}

void PlugView::UnregisterWindow() {
  PlugViewCalls().push_back("UnregisterWindow");
  if (m_windowManager && m_registeredWindow) m_windowManager->UnregisterWindow(m_registeredWindow);
  // With the handle cleared, a second call is logged but does not reach the manager.
  m_registeredWindow = nullptr;
}

void PlugView::TrackContextMenu(POINT screen, UINT flags) {
  PlugViewCalls().push_back("TrackContextMenu " + std::to_string(screen.x) + "," + std::to_string(screen.y) + " " +
                            std::to_string(flags));
}

void PlugView::OnActivateView(BOOL active) { PlugViewCalls().push_back("OnActivateView " + std::to_string(active)); }

BOOL PlugView::ExecuteVerb(UINT id, UINT, UINT, UINT) {
  PlugViewCalls().push_back("ExecuteVerb " + std::to_string(id));
  return m_verbAnswer;
}

iUnknown* PlugView::RequestSubject() {
  // The added reference belongs to the caller. SetSubjectForRequest takes none, so the object must
  // stay alive while it is set.
  if (m_requestAnswer) m_requestAnswer->AddRef();
  return m_requestAnswer;
}
