// Buffers shared by file, and the line server that reads them line by line for others (see
// linesrv.h).
#include "linesrv.h"

#include <map>
#include <vector>

#include "apphost.h"
#include "dbgutil.h"
#include "filespec.h"

namespace linesrv {

namespace {

struct sCaseBlindLess {
  bool operator()(const std::string& a, const std::string& b) const { return _stricmp(a.c_str(), b.c_str()) < 0; }
};

struct sShared {
  cEditBuffer* buffer;
  uint32_t refs;
  bool held;
};

std::map<std::string, sShared, sCaseBlindLess>& Table() {
  static std::map<std::string, sShared, sCaseBlindLess> table;
  return table;
}

std::function<void(cEditBuffer*)> g_loaded, g_closing;

std::string FullPathOf(const std::string& path) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : std::string();
}

class cLineServer final : public iLineServer {
 public:
  explicit cLineServer(cEditBuffer* buffer) : m_buffer(buffer) { AddRefBuffer(buffer); }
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
    if (m_refs == 0) {
      AssertionFailed("Release of a line server without references", "linesrv", __LINE__);
      return 0;
    }
    if (--m_refs) return m_refs;
    delete this;
    return 0;
  }
  int32_t GetLine(int32_t index, const char** text) override {
    *text = nullptr;
    cLineList& lines = m_buffer->Lines();
    if (index < 0 || static_cast<uint32_t>(index) >= lines.Count()) return kQuillFailed;
    sLineRec* l = lines.LineAt(static_cast<uint32_t>(index));
    if (!l) return kQuillFailed;
    m_text.assign(l->text ? l->text : "", l->used);
    *text = m_text.c_str();
    return kQuillOk;
  }
  int32_t GetLineCount(uint32_t* count) override {
    *count = m_buffer->Lines().Count();
    return kQuillOk;
  }
  int32_t GetMaxLineLength(uint32_t* length) override {
    uint32_t longest = 0;
    for (sLineRec* l = m_buffer->Lines().First(); l; l = l->next)
      if (l->used > longest) longest = l->used;
    *length = longest;
    return kQuillOk;
  }

 private:
  ~cLineServer() { ReleaseBuffer(m_buffer); }
  cEditBuffer* m_buffer;
  std::string m_text;
  uint32_t m_refs = 0;
};

}  // namespace

cEditBuffer* FindBuffer(const std::string& path) {
  if (Table().empty()) return nullptr;  // nothing open: no need to resolve the path
  auto it = Table().find(FullPathOf(path));
  return it == Table().end() ? nullptr : it->second.buffer;
}

cEditBuffer* OpenBuffer(const std::string& path) {
  std::string full = FullPathOf(path);
  if (full.empty()) return nullptr;
  auto it = Table().find(full);
  if (it != Table().end()) {
    ++it->second.refs;
    return it->second.buffer;
  }
  auto* buffer = new cEditBuffer;
  if (!buffer->LoadFromFile(full, 0)) {
    delete buffer;
    return nullptr;
  }
  Table()[buffer->Path()] = sShared{buffer, 1, false};
  buffer->SetFlag(kBufLocked, IsFileLocked(buffer->Path()));
  if (g_loaded) g_loaded(buffer);
  return buffer;
}

void ReleaseKeepOpen(cEditBuffer* buffer) {
  for (auto& entry : Table()) {
    if (entry.second.buffer == buffer && entry.second.refs) {
      --entry.second.refs;
      return;
    }
  }
}

void AddRefBuffer(cEditBuffer* buffer) {
  for (auto& entry : Table())
    if (entry.second.buffer == buffer) ++entry.second.refs;
}

void ReleaseBuffer(cEditBuffer* buffer) {
  for (auto it = Table().begin(); it != Table().end(); ++it) {
    if (it->second.buffer != buffer) continue;
    if (--it->second.refs == 0) {
      if (g_closing) g_closing(buffer);
      Table().erase(it);
      delete buffer;
    }
    return;
  }
}

cEditBuffer* CreateBuffer(const std::string& path) {
  std::string full = FullPathOf(path);
  if (full.empty()) return nullptr;
  if (cEditBuffer* open = OpenBuffer(full)) return open;
  auto* buffer = new cEditBuffer;
  if (!buffer->LoadFromFile(full, 1)) {
    delete buffer;
    return nullptr;
  }
  Table()[buffer->Path()] = sShared{buffer, 1, false};
  buffer->SetFlag(kBufLocked, IsFileLocked(buffer->Path()));
  // A new file takes its extension's options as a loaded one does.
  if (g_loaded) g_loaded(buffer);
  return buffer;
}

bool RenameBuffer(cEditBuffer* buffer, const std::string& path) {
  std::string full = FullPathOf(path);
  if (full.empty()) return false;
  auto taken = Table().find(full);
  if (taken != Table().end() && taken->second.buffer != buffer) return false;
  if (_stricmp(full.c_str(), buffer->Path().c_str()) != 0) buffer->AnnounceClosed();
  for (auto it = Table().begin(); it != Table().end(); ++it) {
    if (it->second.buffer != buffer) continue;
    sShared entry = it->second;
    Table().erase(it);
    buffer->SetPath(full);
    Table()[full] = entry;
    buffer->SetFlag(kBufLocked, IsFileLocked(full));
    return true;
  }
  buffer->SetPath(full);
  buffer->SetFlag(kBufLocked, IsFileLocked(full));
  return true;
}

bool ShareBuffer(cEditBuffer* buffer) {
  if (!buffer || buffer->Path().empty() || Table().count(buffer->Path())) return false;
  for (const auto& entry : Table())
    if (entry.second.buffer == buffer) return false;
  Table()[buffer->Path()] = sShared{buffer, 0, false};
  return true;
}

namespace {

iFileLocks* FileLocks() { return static_cast<iFileLocks*>(GetAppInterface(kIidFileLocks)); }

}  // namespace

bool IsFileLocked(const std::string& path) {
  iFileLocks* locks = path.empty() ? nullptr : FileLocks();
  if (!locks) return false;
  const bool locked = locks->IsLocked(cFileSpec(cFileSpec::kFile, path.c_str())) != FALSE;
  locks->Release();
  return locked;
}

bool LockFile(const std::string& path, bool lock) {
  iFileLocks* locks = path.empty() ? nullptr : FileLocks();
  if (!locks) return false;
  const cFileSpec file(cFileSpec::kFile, path.c_str());
  const int32_t result = lock ? locks->Lock(file, 0) : locks->Unlock(file);
  locks->Release();
  return result == kQuillOk;
}

uint32_t ReferenceCount(cEditBuffer* buffer) {
  for (auto& entry : Table())
    if (entry.second.buffer == buffer) return entry.second.refs - (entry.second.held ? 1 : 0);
  return 0;
}

void Hold(cEditBuffer* buffer) {
  for (auto& entry : Table()) {
    if (entry.second.buffer == buffer && !entry.second.held) {
      entry.second.held = true;
      ++entry.second.refs;
    }
  }
}

bool IsHeld(cEditBuffer* buffer) {
  for (auto& entry : Table())
    if (entry.second.buffer == buffer) return entry.second.held;
  return false;
}

void Unhold(cEditBuffer* buffer) {
  for (auto& entry : Table()) {
    if (entry.second.buffer == buffer && entry.second.held) {
      entry.second.held = false;
      ReleaseBuffer(buffer);
      return;
    }
  }
}

void UnholdAll() {
  ForEachShared([](cEditBuffer* buffer) {
    if (IsHeld(buffer)) Unhold(buffer);
  });
}

void SetBufferHooks(std::function<void(cEditBuffer*)> loaded, std::function<void(cEditBuffer*)> closing) {
  g_loaded = std::move(loaded);
  g_closing = std::move(closing);
}

void ForEachShared(const std::function<void(cEditBuffer*)>& fn) {
  std::vector<cEditBuffer*> all;
  for (auto& entry : Table()) all.push_back(entry.second.buffer);
  for (cEditBuffer* b : all) fn(b);
}

int OpenBufferCount() { return static_cast<int>(Table().size()); }

int32_t OpenLineServer(const char* path, iLineServer** out) {
  *out = nullptr;
  cEditBuffer* buffer = path ? OpenBuffer(path) : nullptr;
  if (!buffer) return kQuillFailed;
  auto* server = new cLineServer(buffer);
  ReleaseBuffer(buffer);  // the server holds its own reference
  server->AddRef();
  *out = server;
  return kQuillOk;
}

}  // namespace linesrv
