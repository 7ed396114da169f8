// A place in the editor's source text as the host debugger knows it (see srcpos.h).
#include "srcpos.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "apphost.h"
#include "atrium/hostrec.h"
#include "quillids.h"

namespace srcpos_local {

// Both codes have the top bit set, so they are negative as int32_t.
constexpr int32_t kNotFound = static_cast<int32_t>(0x80000008u);
constexpr int32_t kNotHandled = static_cast<int32_t>(0x80000001u);
constexpr uint32_t kCmdToggleBreakpoint = 4496;
constexpr uint32_t kCmdClearBreakpoints = 4498;
constexpr uint32_t kCmdFirst = 4496;
// The range must stay in step with kLineOperations: 4496 to 4505 are ten commands for its ten
// entries.
constexpr uint32_t kCmdLast = 4505;
// The debugger operation of each context-menu command from 4496 on.
constexpr uint8_t kLineOperations[] = {0x2E, 0x2C, 0x2F, 0x32, 0x33, 0x34, 0x35, 0x36, 0x30, 8};

// A host entry the record leaves null answers 0, which the callers take as nothing found or
// nothing done.
intptr_t SpCall(atrium::HostProc proc, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0) {
  return proc ? proc(a, b, c, d, 0) : 0;
}

intptr_t SpText(const char* text) { return reinterpret_cast<intptr_t>(text); }

}  // namespace srcpos_local

bool SameSourceFile(cDebugSourcePosition& a, cDebugSourcePosition& b) {
  // Both specifications are temporaries of this test.
  cFileSpec first, second;
  // The answers can be ignored because GetFile clears its output first: a failure leaves no file,
  // and two positions without a file count as the same.
  a.GetFile(&first);
  b.GetFile(&second);
  if (first.GetKind() != second.GetKind()) return false;
  if (first.GetKind() == cFileSpec::kNone) return true;
  return lstrcmpiA(first.GetPathPtr() ? first.GetPathPtr() : "", second.GetPathPtr() ? second.GetPathPtr() : "") == 0;
}

const atrium::sHostRecord* BridgeHostRecord() {
  // The bridge is only looked up, not loaded, so the record is null unless the module is already
  // in the process. Its function is found by ordinal 71.
  HMODULE bridge = GetModuleHandleA("liaison");
  auto get = bridge ? reinterpret_cast<atrium::sHostRecord* (*)()>(GetProcAddress(bridge, MAKEINTRESOURCEA(71))) : nullptr;
  return get ? get() : nullptr;
}

cDebugSourcePosition::cDebugSourcePosition(const atrium::sHostRecord* record)
    : m_record(record ? record : BridgeHostRecord()) {}

cDebugSourcePosition::cDebugSourcePosition(const atrium::sHostRecord* record, sDebugModuleKey key)
    : m_key(key), m_record(record ? record : BridgeHostRecord()) {}

cDebugSourcePosition::~cDebugSourcePosition() = default;

// The flag is read through the record on each call, so a position follows the start and end of
// debugging without being told.
bool cDebugSourcePosition::Debugging() const { return m_record && m_record->pbDebugActive && *m_record->pbDebugActive; }

bool cDebugSourcePosition::Offline() const {
  // The Java flag is read as the record declares its word.
  const bool java = m_record && m_record->pwJavaState && *m_record->pwJavaState;
  // A non-zero Java word counts as offline even while debugging, which sends breakpoints down the
  // path-based route instead of the module key's.
  return !Debugging() || java;
}

int32_t cDebugSourcePosition::LookUp(const char* name) {
  using namespace srcpos_local;
  if (!Debugging()) {
    // Without a debugged program there is no key to find, but the lookup still succeeds and the
    // file stored by the caller stays usable.
    m_key = {};
    return kQuillOk;
  }
  const uint32_t packed = static_cast<uint32_t>(SpCall(m_record->pfnLookUpDebugFile, SpText(name)));
  // The low word is the module and the high word the second part: 0x00030012 gives 0x12 and 3,
  // which Packed() joins again in the same order.
  m_key.module = static_cast<uint16_t>(packed & 0xFFFF);
  m_key.second = static_cast<uint16_t>(packed >> 16);
  if (m_key.module == 0) {
    // This also drops the file the caller has just stored, so a failed lookup leaves the position
    // empty. The callers therefore set m_file before the lookup, not after it.
    Clear();
    return kNotFound;
  }
  return kQuillOk;
}

int32_t cDebugSourcePosition::SetFile(const cFileSpec& spec) {
  if (!m_record || spec.GetKind() != cFileSpec::kFile || !spec.GetPathPtr()) {
    Clear();
    return srcpos_local::kNotFound;
  }
  m_file = spec;
  return LookUp(spec.GetPathPtr());
}

int32_t cDebugSourcePosition::SetJavaClass(const char* name) {
  if (!m_record || !name || !*name) {
    Clear();
    return srcpos_local::kNotFound;
  }
  // A class name ("pkg.sub.Cls") or a source link's key ("pkg.sub.Cls.java"): the file is
  // pkg\sub\Cls.java either way.
  std::string path(name);
  // The suffix has to go before the dots are replaced, or its own dot would become a backslash
  // too. A name that is nothing but ".java" is kept whole.
  if (path.size() > 5 && lstrcmpiA(path.c_str() + path.size() - 5, ".java") == 0) path.resize(path.size() - 5);
  for (char& c : path)
    if (c == '.') c = '\\';
  path += ".java";
  m_file = cFileSpec(cFileSpec::kFile, path.c_str());
  // The host is asked with the name as it was given, not with the path built from it.
  return LookUp(name);
}

int32_t cDebugSourcePosition::GetFile(cFileSpec* out) {
  using namespace srcpos_local;
  out->Clear();
  if (!m_record) return kNotFound;
  if (!Debugging()) {
    if (m_file.GetKind() == cFileSpec::kNone) return kNotFound;
    *out = m_file;
    return kQuillOk;
  }
  if (m_key.module == 0) return kNotFound;
  char buffer[260] = "";
  if (!SpCall(m_record->pfnGetModuleSourceFile, m_key.Packed(), reinterpret_cast<intptr_t>(buffer), sizeof buffer))
    return kNotFound;
  // Ends the text even if the host filled the whole buffer.
  buffer[sizeof buffer - 1] = 0;
  // Keeping the host's answer means the same file is still reported once debugging has ended.
  m_file = cFileSpec(cFileSpec::kFile, buffer);
  *out = m_file;
  return kQuillOk;
}

int32_t cDebugSourcePosition::DoCommand(uint32_t id, int32_t line, const char* text, int32_t doIt) {
  using namespace srcpos_local;
  if (id < kCmdFirst || id > kCmdLast) return kNotHandled;
  if (!m_record) return kQuillNo;
  const bool pending = id == kCmdToggleBreakpoint || id == kCmdClearBreakpoints;
  if (pending && Offline()) {
    // With `doIt` 0 the call only asks whether the command is available; nothing may change before
    // this test.
    if (!doIt) return kQuillOk;
    if (id == kCmdToggleBreakpoint) {
      const char* path = m_file.GetPathPtr();
      if (!path || !*path) return kQuillNo;
      // The removal doubles as the test: 0 means there was no breakpoint on the line, so one is
      // added.
      if (!SpCall(m_record->pfnRemoveWatch, SpText(path), SpText(text), line))
        SpCall(m_record->pfnAddWatch, SpText(path), SpText(text), line);
    } else {
      SpCall(m_record->pfnClearWatches);
    }
    SpCall(m_record->pfnRefreshBreakpointViews);
    return kQuillOk;
  }
  // Other commands, and breakpoints while not offline, need a module the debugger knows.
  if (m_key.module == 0 || !Debugging()) return kQuillNo;
  if (!doIt) return kQuillOk;
  // The id indexes the table: 4498 - 4496 = 2 picks 0x2F. The range test at the top keeps the
  // index within 0 to 9.
  SpCall(m_record->pfnDebugLineOperation, m_key.Packed(), kLineOperations[id - kCmdFirst], line, SpText(text));
  SpCall(m_record->pfnFlushViews);
  return kQuillOk;
}

int32_t cDebugSourcePosition::Evaluate(const char* expression, intptr_t extra) {
  if (!expression) return kQuillNo;
  // Without a record the call succeeds and evaluates nothing.
  if (!m_record) return kQuillOk;
  srcpos_local::SpCall(m_record->pfnEvaluateAtLine, srcpos_local::SpText(expression), m_key.Packed(), extra);
  srcpos_local::SpCall(m_record->pfnFlushViews);
  return kQuillOk;
}

int32_t cDebugSourcePosition::GetExecMarker(int32_t line) {
  if (m_key.module == 0 || !m_record || !Debugging()) return 0;
  // Only the low byte of the host's answer counts; values not listed mean no marker.
  switch (static_cast<uint8_t>(srcpos_local::SpCall(m_record->pfnGetExecMarker, m_key.Packed(), line))) {
    case 0x82: return 3;
    case 0x8B: return 1;
    case 0x83: return 2;
    default: return 0;
  }
}

int32_t cDebugSourcePosition::GetBreakpointMarker(int32_t line) {
  using namespace srcpos_local;
  if (!m_record) return 0;
  // Offline the host is asked by path and the answer is just 0 or 1; the kinds 2 to 5 come only
  // from the lookup by module key.
  if (Offline()) {
    const char* path = m_file.GetPathPtr();
    return path && *path && SpCall(m_record->pfnHasWatch, SpText(path), line) ? 1 : 0;
  }
  if (m_key.module == 0) return 0;
  switch (static_cast<uint8_t>(SpCall(m_record->pfnGetLineMarker, m_key.Packed(), line))) {
    case 0x84: return 1;
    case 0x85: return 2;
    case 0x86: return 3;
    case 0x89: return 4;
    case 0x8A: return 5;
    default: return 0;
  }
}

void cDebugSourcePosition::MovePendingBreakpoints(const std::function<int32_t(int32_t)>& to, int32_t last) {
  using namespace srcpos_local;
  if (!m_record || !Offline()) return;
  const char* path = m_file.GetPathPtr();
  if (!path || !*path) return;
  std::vector<std::pair<int32_t, int32_t>> moves;
  for (int32_t line = 1; line <= last; ++line) {
    if (!SpCall(m_record->pfnHasWatch, SpText(path), line)) continue;
    const int32_t target = to(line);
    if (target > 0 && target != line) moves.emplace_back(line, target);
  }
  if (moves.empty()) return;
  for (const auto& [from, target] : moves) SpCall(m_record->pfnRemoveWatch, SpText(path), 0, from);
  for (const auto& [from, target] : moves) SpCall(m_record->pfnAddWatch, SpText(path), SpText(""), target);
  SpCall(m_record->pfnRefreshBreakpointViews);
}

int32_t cDebugSourcePosition::IsEmpty() {
  return m_file.GetKind() == cFileSpec::kNone && m_key.module == 0 ? 1 : 0;
}

void cDebugSourcePosition::Clear() {
  m_file.Clear();
  m_key = {};
}

cDebugSourcePosition* cDebugSourcePosition::Clone() {
  // The constructor takes record and key but no file, so the file is copied separately. The
  // reference taken below belongs to the caller.
  auto* copy = new cDebugSourcePosition(m_record, m_key);
  copy->m_file = m_file;
  copy->AddRef();
  return copy;
}
