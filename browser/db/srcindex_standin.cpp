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
  // The database is written on every close.
  m_index.Close();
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
  m_log.Reset();
  // A database that exists is read whatever the flag (a file is never written over unread); one
  // that does not exist yet is made at once; one that cannot be read or made fails.
  (void)flag;
  const bool exists = path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  if (m_index.Load(path, exists ? 1 : 0) != kBrIndexOk) return kQuillFailed;
  if (path && !exists && m_index.Save() != kBrIndexOk) {
    m_index.Close();
    return kQuillFailed;
  }
  return kQuillOk;
}

int32_t cSourceIndexStandin::FinishChange() {
  QuillTrace("source index: change finished");
  return kQuillOk;
}

int32_t cSourceIndexStandin::UndoGlobalChange() {
  if (!m_index.GetUndoName()) return kQuillNo;
  QuillTrace("source index: undo \"%s\"", m_index.GetUndoName());
  return m_index.UndoGroup() == kBrIndexOk ? kQuillOk : kQuillFailed;
}

BOOL cSourceIndexStandin::GetUndoDescription(cStr* out) {
  const char* name = m_index.GetUndoName();
  if (!name) return FALSE;
  if (out) *out = name;
  return TRUE;
}

BOOL cSourceIndexStandin::OpenUndoFile(const cFileSpec& file) {
  return file.GetPathPtr() && m_log.Open(file.GetPathPtr()) ? TRUE : FALSE;
}
