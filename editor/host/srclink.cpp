// The debugger source links of the hosted mode (see srclink.h).
#include "srclink.h"

#include <new>

#include "filespec.h"
#include "srcpos.h"

int32_t cHostSourceLink::Request(int32_t command, int32_t line, const std::string& context, int32_t perform) {
  return m_position->DoCommand(static_cast<uint32_t>(command), line, context.c_str(), perform);
}

int32_t cHostSourceLink::Evaluate(const std::string& text, int32_t line) {
  return m_position->Evaluate(text.empty() ? nullptr : text.c_str(), line);
}

int32_t cHostSourceLink::ExecutionKind(int32_t line) { return m_position->GetExecMarker(line); }

int32_t cHostSourceLink::BreakpointKind(int32_t line) { return m_position->GetBreakpointMarker(line); }

void cHostSourceLink::MoveBreakpoints(const std::function<int32_t(int32_t)>& to, int32_t last) {
  m_position->MovePendingBreakpoints(to, last);
}

void cHostSourceLink::Drop() {
  m_position->Release();
  delete this;
}

int32_t cHostSourceLink::Connect(const std::string& fileOrKey, bool byName) {
  if (byName) return m_position->SetJavaClass(fileOrKey.c_str());
  return m_position->SetFile(cFileSpec(cFileSpec::kFile, fileOrKey.c_str()));
}

iSourceLink* NewHostSourceLink(const atrium::sHostRecord* record) {
  auto* position = new (std::nothrow) cDebugSourcePosition(record);
  if (!position) return nullptr;
  position->AddRef();
  auto* link = new (std::nothrow) cHostSourceLink(position);
  if (!link) position->Release();
  return link;
}

void InstallHostSourceLinks(bool on) {
  if (on) edmarkers::SetSourceLinkMaker([](cEditBuffer*) { return NewHostSourceLink(); });
  else edmarkers::SetSourceLinkMaker(nullptr);
}
