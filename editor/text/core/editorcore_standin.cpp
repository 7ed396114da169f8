/*
 * Keeps one in-memory copy of each opened text file and lets callers of the editor core reach its
 * lines. The open commands and OpenLineServer find a buffer through one table keyed by full path,
 * so they share its lines and its modified mark. A buffer enters the table with a count of zero;
 * its users add references, and the last Release removes and deletes it. Lookup gives out the
 * command and state objects that the core owns. Neither the table nor the counts are locked, so
 * calls must not overlap between threads.
 */
#include "editorcore_standin.h"

#include <cstring>
#include <map>
#include <vector>

#include "dbgutil.h"

namespace editorcore_standin {

// One buffer of a file read from disk: its lines without their line ends (a file that ends with
// a line end has a last, empty line), counted references and whether it was edited.
class cBuffer final : public iEditBufferLink {
 public:
  cBuffer(std::string path, std::vector<std::string> lines) : m_path(std::move(path)), m_lines(std::move(lines)) {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidUnknown || id == kIidEditBufferLink) {
      *out = static_cast<iUnknown*>(this);
      AddRef();
      return kQuillOk;
    }
    *out = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  // The new link gets its reference before the old one is released, so setting the same link again
  // cannot drop its count to zero in between.
  int32_t UpdateSourceLink(iUnknown* link) override {
    QuillTrace("editor: source link for \"%s\" %s", m_path.c_str(), link ? "set" : "cleared");
    if (link) link->AddRef();
    if (m_link) m_link->Release();
    m_link = link;
    return kQuillOk;
  }
  const std::string& Path() const { return m_path; }
  std::vector<std::string>& Lines() { return m_lines; }
  // Set by EditOpenBuffer and read by SaveAllFiles.
  bool modified = false;

 private:
  // Private, so that a buffer can only go through Release, which also takes it out of the table.
  ~cBuffer() {
    if (m_link) m_link->Release();
  }
  std::string m_path;
  std::vector<std::string> m_lines;
  iUnknown* m_link = nullptr;
  uint32_t m_refs = 0;
};

// Open buffers by full path without regard to case (paths are Windows paths).
struct CaseBlindLess {
  // Two paths are the same key when neither sorts before the other: "C:\A.TXT" and "c:\a.txt"
  // share one buffer.
  bool operator()(const std::string& a, const std::string& b) const { return _stricmp(a.c_str(), b.c_str()) < 0; }
};
// The table holds plain pointers and no references of its own, so an entry is valid only until the
// buffer's last Release.
std::map<std::string, cBuffer*, CaseBlindLess>& Buffers() {
  static std::map<std::string, cBuffer*, CaseBlindLess> buffers;
  return buffers;
}

uint32_t cBuffer::Release() {
  // A buffer that was loaded but never referenced has count zero; without this test the decrement
  // would wrap to 4294967295.
  if (m_refs == 0) return 0;
  if (--m_refs) return m_refs;
  // The entry goes before the object does, otherwise FindOrLoad could return a deleted buffer.
  // m_path is still needed here as the key.
  Buffers().erase(m_path);
  QuillTrace("editor: buffer \"%s\" closed", m_path.c_str());
  delete this;
  return 0;
}

// Resolves a relative path against the current directory without checking that the file exists; an
// empty result means failure.
std::string FullPath(const char* path) {
  char full[1024];
  DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  // On success n is the length without the NUL; when the array is too small it is the size needed,
  // so a value of 1024 or more also counts as failure.
  return n && n < sizeof full ? std::string(full, n) : std::string();
}

// Reads the file into lines; false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  // Sharing both reads and writes lets the file be opened while another program has it open for
  // writing.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string text;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got) text.append(chunk, got);
  CloseHandle(h);
  lines.clear();
  std::size_t at = 0;
  // Each pass takes the text up to the next '\n'. "a\r\nb\n" gives "a", "b" and "", and an empty
  // file gives one empty line, so a buffer never starts without lines.
  for (;;) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return true;
}

// The buffer of the file, loaded when it is not open yet (no reference added); null when the
// file cannot be found or read.
cBuffer* FindOrLoad(const char* path) {
  std::string full = path ? FullPath(path) : std::string();
  if (full.empty()) return nullptr;
  auto it = Buffers().find(full);
  if (it != Buffers().end()) return it->second;
  std::vector<std::string> lines;
  if (!ReadLines(full, lines)) return nullptr;
  // The count is still zero here; a caller that keeps the buffer must call AddRef itself.
  cBuffer* buffer = new cBuffer(full, std::move(lines));
  Buffers()[full] = buffer;
  QuillTrace("editor: buffer \"%s\" loaded, %zu lines", full.c_str(), buffer->Lines().size());
  return buffer;
}

// The application's allocator (interface 27), taken from the application object when the core
// is made; the library's own otherwise.
iDllAllocator* g_appAlloc = nullptr;
// Chosen anew at each call, so an allocator set later applies from the next path on.
iDllAllocator* AppAllocator() { return g_appAlloc ? g_appAlloc : GetAllocator(); }

// Replaces the caller's path text by a copy of the full path made with the application allocator.
void HandBackPath(char** path, const std::string& full) {
  // The old text is freed with the same allocator that makes the new one, so *path must have come
  // from it.
  iDllAllocator* alloc = AppAllocator();
  char* copy = static_cast<char*>(alloc->Alloc(full.size() + 1));
  // The copy is made before the old text is freed, so a failed allocation leaves the caller's path
  // as it was.
  if (!copy) return;
  std::memcpy(copy, full.c_str(), full.size() + 1);
  if (*path) alloc->Free(*path);
  *path = copy;
}

// A line server over one buffer; it holds a reference to the buffer.
class cLineServer final : public iLineServer {
 public:
  explicit cLineServer(cBuffer* buffer) : m_buffer(buffer) { m_buffer->AddRef(); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidUnknown || id == kIidLineServer) {
      *out = static_cast<iUnknown*>(this);
      AddRef();
      return kQuillOk;
    }
    *out = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override {
    if (m_refs == 0) return 0;
    if (--m_refs) return m_refs;
    delete this;
    return 0;
  }
  // The text is copied into m_text, so the pointer lasts until the next GetLine on this server or
  // the server's end, and an edit of the buffer in between does not disturb it. Indexes start at
  // 0.
  int32_t GetLine(int32_t index, const char** text) override {
    *text = nullptr;
    auto& lines = m_buffer->Lines();
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return kQuillFailed;
    m_text = lines[static_cast<std::size_t>(index)];
    *text = m_text.c_str();
    return kQuillOk;
  }
  int32_t GetLineCount(uint32_t* count) override {
    *count = static_cast<uint32_t>(m_buffer->Lines().size());
    return kQuillOk;
  }
  // Walks all lines at each call, so edits are counted; the length is in bytes, without line ends.
  int32_t GetMaxLineLength(uint32_t* length) override {
    std::size_t longest = 0;
    for (const std::string& l : m_buffer->Lines()) longest = l.size() > longest ? l.size() : longest;
    *length = static_cast<uint32_t>(longest);
    return kQuillOk;
  }

 private:
  ~cLineServer() { m_buffer->Release(); }
  cBuffer* m_buffer;
  std::string m_text;
  uint32_t m_refs = 0;
};

sEditorStateRecordFull MakeStateRecord() {
  // The braces zero every field, so those not set below start at 0.
  sEditorStateRecordFull r{};
  r.menuMnemonics = 1;
  r.undoLimit = 300;
  r.showDataTip = 1;
  r.dataTipDelay = 1000;
  return r;
}
// One record for the whole process: both getters of cState return this object, so a change made
// through one pointer shows through the other.
sEditorStateRecordFull g_stateRecord = MakeStateRecord();

}  // namespace editorcore_standin

class cEditorCoreStandin::cBuffers final : public tQuillComponent<iBufferOpening> {
 public:
  cBuffers() : tQuillComponent("editor buffer commands", kIidBufferCommands) {}
  int32_t Reserved3() override { return kQuillNotAvailable; }
  // Only records the call and reports success; no buffer is looked up or loaded.
  int32_t OpenFile(const char* path, uint32_t flags, int32_t line, HWND window) override {
    QuillTrace("editor: open \"%s\" flags=0x%x line=%d window=%s", path ? path : "", flags, line,
               window ? "given" : "none");
    return kQuillOk;
  }
  int32_t OpenInAgent(iUnknown* agent, char** path, uint32_t flags, int32_t line) override {
    QuillTrace("editor: open in agent \"%s\" flags=0x%x line=%d", *path ? *path : "", flags, line);
    // The agent only has to be present; it is not used further.
    if (!agent) return kQuillFailed;
    return Open(path, flags, nullptr);
  }
  int32_t OpenAndShow(char** path, uint32_t flags, int32_t line, intptr_t* placement) override {
    QuillTrace("editor: open and show \"%s\" flags=0x%x line=%d placement=%s", *path ? *path : "", flags, line,
               placement ? "given" : "none");
    // With no buffer asked for, Open adds no reference, and a newly loaded buffer stays in the
    // table with count zero.
    return Open(path, flags, nullptr);
  }
  int32_t OpenBufferText(char** path, uint32_t flags, iUnknown** buffer) override {
    QuillTrace("editor: open buffer \"%s\" flags=0x%x", *path ? *path : "", flags);
    return Open(path, flags, buffer);
  }

 private:
  // Finds or loads the buffer (flags without 0x001 find only open buffers) and hands back its
  // full path; the buffer, when asked for, with one reference.
  static int32_t Open(char** path, uint32_t flags, iUnknown** buffer) {
    using namespace editorcore_standin;
    // Cleared first, so that every failure below leaves the caller with null.
    if (buffer) *buffer = nullptr;
    if (!path || !*path || !**path) return kQuillFailed;
    cBuffer* found = nullptr;
    if (flags & kOpenMayLoad) {
      found = FindOrLoad(*path);
    } else {
      // A path that cannot be resolved gives an empty key, which FindOrLoad never stores, so the
      // search fails as for a file that is not open.
      auto it = Buffers().find(FullPath(*path));
      found = it == Buffers().end() ? nullptr : it->second;
    }
    if (!found) return kQuillFailed;
    HandBackPath(path, found->Path());
    if (buffer) {
      found->AddRef();
      *buffer = found;
    }
    return kQuillOk;
  }
};

class cEditorCoreStandin::cState final : public tQuillComponent<iEditorStateRecord> {
 public:
  cState() : tQuillComponent("editor state", kIidEditorState) {}
  const char* GetHelpText() override { return "EditorHelp"; }
  sEditorStateRecord* GetStateRecord() override { return &editorcore_standin::g_stateRecord; }
  sEditorStateRecordFull* GetFullStateRecord() override { return &editorcore_standin::g_stateRecord; }
};

cEditorCoreStandin::cEditorCoreStandin(iUnknown*)
    : tQuillComponent("editor core", kIidEditorCore),
      m_buffers(new cBuffers),
      m_state(new cState),
      m_sub57("editor core part 57", kIidEditorCoreSub57),
      m_sub63("editor core part 63", kIidEditorCoreSub63) {}

void cEditorCoreStandin::SetAppAllocator(iDllAllocator* alloc) { editorcore_standin::g_appAlloc = alloc; }

// The two objects are deleted here, where their classes are complete; pointers to them from Lookup
// end with the core.
cEditorCoreStandin::~cEditorCoreStandin() {
  delete m_state;
  delete m_buffers;
}

int32_t cEditorCoreStandin::Initialize() {
  QuillTrace("editor: initialise");
  return kQuillOk;
}
int32_t cEditorCoreStandin::Shutdown() {
  QuillTrace("editor: shut down");
  return kQuillOk;
}
void cEditorCoreStandin::BeginSettings() { QuillTrace("editor: settings begin"); }
void cEditorCoreStandin::EndSettings() { QuillTrace("editor: settings end"); }
void cEditorCoreStandin::RegisterOptions() { QuillTrace("editor: register options"); }

// Each object is cast to iUnknown* before it becomes void*, because void* keeps no type and the
// caller must convert back from that same base. No reference is added.
void* cEditorCoreStandin::Lookup(uint16_t id) {
  switch (id) {
    case kIidBufferCommands: return static_cast<iUnknown*>(m_buffers);
    case kIidEditorState: return static_cast<iUnknown*>(m_state);
    case kIidEditorCore: return static_cast<iUnknown*>(static_cast<iEditorCore*>(this));
    case kIidEditorCoreSub57: return static_cast<iUnknown*>(&m_sub57);
    case kIidEditorCoreSub63: return static_cast<iUnknown*>(&m_sub63);
    default: return nullptr;
  }
}

int32_t cEditorCoreStandin::OpenLineServer(const char* path, intptr_t, iLineServer** out) {
  using namespace editorcore_standin;
  *out = nullptr;
  cBuffer* buffer = FindOrLoad(path);
  if (!buffer) return kQuillFailed;
  cLineServer* server = new cLineServer(buffer);
  // A server starts with count zero; this is the caller's reference, and its Release deletes the
  // server, which in turn releases the buffer.
  server->AddRef();
  *out = server;
  return kQuillOk;
}

// No edit pane exists in the stand-in, so there is no current file.
int32_t cEditorCoreStandin::GetCurrentFileName(char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return kQuillFailed;
}

// Nothing is ever saved by the stand-in: with no modified buffer everything counts as saved.
int32_t cEditorCoreStandin::SaveAllFiles(BOOL ask) {
  QuillTrace("editor: save all ask=%d", ask ? 1 : 0);
  // The first modified buffer decides the answer; `ask` is only traced.
  for (auto& b : editorcore_standin::Buffers())
    if (b.second->modified) return kQuillNo;
  return kQuillOk;
}

// Changes a line of a buffer that is already open and never loads one. The path is looked up as
// given, so it must be the full path, though its case does not matter. An index equal to the line
// count is refused, so no line can be added.
bool cEditorCoreStandin::EditOpenBuffer(const std::string& path, int index, const std::string& text) {
  auto it = editorcore_standin::Buffers().find(path);
  if (it == editorcore_standin::Buffers().end()) return false;
  auto& lines = it->second->Lines();
  if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return false;
  // Line servers read these same lines, so their next GetLine returns the new text.
  lines[static_cast<std::size_t>(index)] = text;
  it->second->modified = true;
  return true;
}

// Counts buffers without references too, since they stay in the table.
int cEditorCoreStandin::OpenBufferCount() { return static_cast<int>(editorcore_standin::Buffers().size()); }
