#include "srcindex_standin.h"

#include "apphost.h"
#include "editprompt.h"
#include "errorman.h"
#include "filespec.h"
#include "quilltrace.h"
#include "yield.h"

namespace srcindex_local {

// An application interface for the length of one call.
template <class T>
class cAppUse {
 public:
  explicit cAppUse(uint16_t id) : m_p(static_cast<T*>(static_cast<iUnknown*>(GetAppInterface(id)))) {}
  ~cAppUse() {
    if (m_p) m_p->Release();
  }
  cAppUse(const cAppUse&) = delete;
  cAppUse& operator=(const cAppUse&) = delete;
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p;
};

}  // namespace srcindex_local

bool cDocParseHost::StopRequested() { return g_yield.m_suspend != 0; }

void cDocParseHost::Yield() {
  if (srcindex_local::cAppUse<iModalState> modal(kIidModalState); modal) modal->PumpOne();
}

void cDocParseHost::SendParseMessage(int id, const char* file, const char* argument) {
  srcindex_local::cAppUse<iMessages> messages(kIidMessages);
  if (!messages) return;
  sMessageEntry entry;
  entry.number = id;
  entry.text = BrMessageText(id);
  if (argument && *argument) entry.text += cStr(": ") + argument;
  if (file && *file) entry.location.SetFile(cFileSpec(cFileSpec::kFile, file));
  messages->AddMessage(entry, 1);
}

void cDocParseHost::AddEntry(const char* text) {
  srcindex_local::cAppUse<iMessages> messages(kIidMessages);
  if (!messages) return;
  sMessageEntry entry;
  entry.text = text ? text : "";
  messages->AddMessage(entry, 0);
}

void cDocWriterIndex::LockFile(const cFileSpec& file, int32_t mode) {
  if (srcindex_local::cAppUse<iFileLocks> locks(kIidFileLocks); locks) locks->Lock(file, mode);
}

void cDocWriterIndex::UnlockFile(const cFileSpec& file) {
  if (srcindex_local::cAppUse<iFileLocks> locks(kIidFileLocks); locks) locks->Unlock(file);
}

cSourceIndexStandin::cSourceIndexStandin(iUnknown* outer) : m_outer(outer) {
  QuillTrace("create source index (2)");
  m_dict.undoLog = &m_log;
  m_dict.parseHost = &m_host;
  m_dict.messages = &m_host;
  // The writers' refusals are shown to the user as the editor shows its messages.
  m_writers.messages = [](int, const std::string& text) { GetEditPrompts()->Message(text, MB_ICONEXCLAMATION); };
}

cSourceIndexStandin::~cSourceIndexStandin() {
  // Closing the log deletes the undo file.
  const bool hadUndo = m_log.IsOpen();
  m_log.Close();
  m_dict.undoLog = nullptr;
  m_dict.parseHost = nullptr;
  m_dict.messages = nullptr;
  if (m_dict.IsOpen()) m_dict.Close();
  QuillTrace("destroy source index%s", hadUndo ? " (undo file removed)" : "");
}

int32_t cSourceIndexStandin::ReadDatabase(const char* path, int32_t flag) {
  QuillTrace("source index: read %s%s%s flag %d", path ? "\"" : "", path ? path : "(no path)", path ? "\"" : "", flag);
  if (m_dict.IsOpen()) m_dict.Close();
  m_log.Reset();
  if (!path) return kQuillOk;
  // A database that does not exist yet is made; one that cannot be opened or read fails the read.
  const bool exists = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  if (!m_dict.Open(path, exists ? 1 : 0)) return kQuillFailed;
  if (exists && !m_dict.Load(true)) {
    m_dict.Close();
    return kQuillFailed;
  }
  return kQuillOk;
}

int32_t cSourceIndexStandin::FinishChange() {
  QuillTrace("source index: change finished");
  return kQuillOk;
}

int32_t cSourceIndexStandin::UndoGlobalChange() {
  if (!m_log.IsOpen() || !m_log.GroupName()) return kQuillNo;
  QuillTrace("source index: undo \"%s\"", m_log.GroupName());
  return m_log.UndoGroup() ? kQuillOk : kQuillFailed;
}

BOOL cSourceIndexStandin::GetUndoDescription(cStr* out) {
  const char* name = m_log.IsOpen() ? m_log.GroupName() : nullptr;
  if (!name) return FALSE;
  if (out) *out = name;
  return TRUE;
}

BOOL cSourceIndexStandin::OpenUndoFile(const cFileSpec& file) {
  return file.GetPathPtr() && m_log.Open(file.GetPathPtr()) ? TRUE : FALSE;
}
