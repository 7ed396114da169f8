#include "msappreq.h"

#include <strings.h>

#include "apphost.h"
#include "browapp.h"
#include "errorman.h"
#include "filespec.h"
#include "quilltrace.h"
#include "srcpos.h"
#include "winman.h"

namespace msappreq_local {

constexpr uint32_t kOpenForDebugger = 0x34F;

sDebugModuleKey ReqKey(uint32_t module) {
  sDebugModuleKey key;
  key.module = static_cast<uint16_t>(module & 0xFFFF);
  key.second = static_cast<uint16_t>(module >> 16);
  return key;
}

std::string ReqBaseName(const char* path) {
  std::string p(path ? path : "");
  const size_t cut = p.find_last_of("\\/:");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

// A position that lives on the stack of one call: the references the source windows take and
// give back never delete it.
class cReqStackPosition final : public cDebugSourcePosition {
 public:
  using cDebugSourcePosition::cDebugSourcePosition;
  uint32_t Release() override { return m_refs ? --m_refs : 0; }
};

}  // namespace msappreq_local

cAppRequests::cAppRequests(iUnknown* outer, iBufferCommands* buffers, const atrium::sHostRecord* record)
    : m_outer(outer), m_buffers(buffers), m_record(record) {
  QuillTrace("create application requests (4)");
}

cAppRequests::~cAppRequests() { QuillTrace("destroy application requests"); }

// Views made for the host's windows come with the plug-in window manager's hosted views.
int32_t cAppRequests::CreateView(void*, HWND* window) {
  if (window) *window = nullptr;
  return kQuillNotAvailable;
}

int32_t cAppRequests::ClearMessages() {
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  if (!messages) return kQuillNotAvailable;
  messages->Clear();
  messages->Release();
  return kQuillOk;
}

int32_t cAppRequests::AddMessage(int kind, const char* file, int line, const char* text) {
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  if (!messages) return kQuillNotAvailable;
  sMessageEntry entry;
  entry.kind = kind;
  entry.text = text ? text : "";
  if (file && *file) {
    entry.location.SetFile(cFileSpec(cFileSpec::kFile, file));
    if (line > 0) entry.location.SetLine(line);
  }
  messages->AddMessage(entry, 1);
  messages->Release();
  return kQuillOk;
}

int32_t cAppRequests::DebugNotification(uint16_t) { return kQuillNotAvailable; }

int32_t cAppRequests::OpenLineServer(const char*, intptr_t, iLineServer** out) {
  if (out) *out = nullptr;
  return kQuillNotAvailable;
}

iUnknown* cAppRequests::WindowContext(HWND, uint16_t) { return nullptr; }

int32_t cAppRequests::GetCurrentFileName(char* buffer, int size) {
  if (buffer && size > 0) *buffer = 0;
  return kQuillNotAvailable;
}

int32_t cAppRequests::SaveFiles(BOOL) { return kQuillNotAvailable; }

int32_t cAppRequests::EnableFrame(BOOL enable) {
  cBrowserApp* app = TheBrowserApp();
  if (HWND main = app ? app->MainWindow() : nullptr) EnableWindow(main, enable);
  return kQuillOk;
}

int32_t cAppRequests::OwnedWindow(HWND window, HWND* owner) {
  if (owner) *owner = nullptr;
  return kQuillNo;
}

bool cAppRequests::OfferPosition(cDebugSourcePosition* position, uint16_t line, bool mayShow) {
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  if (!set) return false;
  bool accepted = false;
  if (iUnknown* walk = set->Enumerate(kIidSourcePositionWindow)) {
    auto* windows = static_cast<cWindowEnumerator*>(walk);
    for (iUnknown* w = windows->First(); w; w = windows->Next()) {
      auto* window = static_cast<iSourcePositionWindow*>(w);
      if (window->ShowPosition(position, line, mayShow && !accepted ? 1 : 0)) accepted = true;
      w->Release();
    }
    walk->Release();
  }
  set->Release();
  return accepted;
}

int32_t cAppRequests::ShowExecPosition(uint32_t module, uint16_t line, BOOL mayOpen) {
  using namespace msappreq_local;
  cReqStackPosition position(m_record, ReqKey(module));
  if (OfferPosition(&position, line, mayOpen != 0) || !mayOpen) return kQuillOk;
  cFileSpec file;
  position.GetFile(&file);
  const char* path = file.GetPathPtr() ? file.GetPathPtr() : "";
  if (strcasecmp(ReqBaseName(path).c_str(), "appletviewer.java") == 0) return kQuillOk;
  if (*path && !m_lastMissing.empty() && strcasecmp(path, m_lastMissing.c_str()) == 0) {
    AddMessage(1, path, line, "Source File not found");
    return kQuillOk;
  }
  iBufferCommands* buffers = m_buffers;
  if (!buffers) buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  const int32_t opened = buffers && *path ? buffers->OpenFile(path, kOpenForDebugger, -1, nullptr) : kQuillFailed;
  if (buffers && buffers != m_buffers) buffers->Release();
  if (opened != kQuillOk) {
    // The opening told the user already; a later stop in the same file only adds a message.
    m_lastMissing = path;
    return kQuillFailed;
  }
  return OfferPosition(&position, line, true) ? kQuillOk : kQuillFailed;
}

int32_t cAppRequests::GetSourceLink(uint32_t module, iUnknown** link) {
  auto* position = new cDebugSourcePosition(m_record, msappreq_local::ReqKey(module));
  position->AddRef();
  *link = position;
  return kQuillOk;
}
