// The browser database object of a browser document over the source index (see srcindex.h).
#include "srcindex.h"

#include <pf/crt.h>

#include <string>

#include "apphost.h"
#include "editprompt.h"
#include "errorman.h"
#include "filespec.h"
#include "linesrv.h"
#include "msappreq.h"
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

// A file being saved by its editor buffer keeps the database's parse: only its time stamp is
// taken when the save is announced.
bool BufferIsSaving(const char* path) {
  cEditBuffer* buffer = path && *path ? linesrv::FindBuffer(path) : nullptr;
  return buffer && buffer->Has(kBufSaving);
}

// An undo that could not put a file's text back tells the application, which passes it on to
// every sink as the file changed (the database's own sink then reparses it).
void NotifyChangeFailed(const cStr& path) {
  cAppUse<iAppAdviseHolder> holder(kIidAppAdviseHolder);
  if (!holder || path.IsEmpty()) return;
  holder->BroadcastEvent(cFileSpec::kFile, reinterpret_cast<intptr_t>(path.GetText()), kBrFileReverted);
}

}  // namespace srcindex_local

void cDocWriterIndex::FileDropped(const cFileSpec& file) {
  const char* name = file.GetPathPtr();
  if (!name || !*name) return;
  if (srcindex_local::cAppUse<iProjectServices> project(kIidProjectServices); project)
    project->RemoveProjectEntry(name);
}

cSrcIndexSink::cSrcIndexSink(cBrSourceIndex* index) : m_index(index) {
  m_holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder));
  if (m_holder) m_holder->Advise(this);
}

cSrcIndexSink::~cSrcIndexSink() {
  if (!m_holder) return;
  m_holder->Unadvise(this);
  m_holder->Release();
}

int32_t cSrcIndexSink::OnEvent(intptr_t kind, intptr_t path, intptr_t code) {
  if (kind != cFileSpec::kFile || !path) return kQuillOk;
  m_index->OnFileEvent(reinterpret_cast<const char*>(path), static_cast<int>(code));
  return kQuillOk;
}

int32_t cSrcIndexSink::OnCollect(intptr_t kind, intptr_t path, iUnknown** answer) {
  if (kind != cFileSpec::kFile) return kQuillOk;
  *answer = nullptr;
  const char* name = reinterpret_cast<const char*>(path);
  if (!name || !m_index->HasFile(name)) return kQuillNotAvailable;
  auto* handle = new cBrFileHandle(m_index, name);
  handle->AddRef();
  *answer = handle;
  return kQuillOk;
}

int32_t cBrFileHandle::QueryInterface(uint16_t id, void** out) {
  if (id == kIidNotifySet || id == kIidUnknown) {
    *out = static_cast<iNotifySet*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

uint32_t cBrFileHandle::Release() {
  const uint32_t left = --m_refs;
  if (left == 0) delete this;
  return left;
}

int32_t cBrFileHandle::Broadcast(intptr_t change, intptr_t delta) {
  const auto* at = reinterpret_cast<const sTextChange*>(change);
  if (!at) return kQuillNotAvailable;
  return m_index->OnFileTextChanged(m_path.c_str(), at->offset, at->count, static_cast<int32_t>(delta))
             ? kQuillOk
             : kQuillFailed;
}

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

cSourceIndex::cSourceIndex(iUnknown* outer) : m_outer(outer) {
  QuillTrace("create source index (2)");
  m_dict.undoLog = &m_log;
  // The dictionary's changes are collected for the document's sinks.
  m_dict.sink = &m_delta;
  m_dict.parseHost = &m_host;
  m_dict.messages = &m_host;
  // The writers' refusals are shown to the user as the editor shows its messages.
  m_writers.messages = [](int, const std::string& text) { GetEditPrompts()->Message(text, MB_ICONEXCLAMATION); };
  m_index.bufferKeepsParse = srcindex_local::BufferIsSaving;
  // A file a writer put a class or a definition into joins the project under its Windows name.
  m_writers.projectFileAdded = [](const std::string& path, int flag) {
    if (path.empty()) return;
    if (srcindex_local::cAppUse<iProjectServices> project(kIidProjectServices); project)
      project->AddFileToProject(path.c_str(), flag);
  };
  auto replay = m_log.spliceReplay;
  m_log.spliceReplay = [replay](const cStr& path, int32_t start, int32_t length, const cStr& old) {
    if (replay && replay(path, start, length, old)) return true;
    srcindex_local::NotifyChangeFailed(path);
    return false;
  };
  // The class wizard follows the database's project.
  m_index.wizardPathChanged = [](const char* path) {
    if (srcindex_local::cAppUse<iClassWizard> wizard(kIidClassWizard); wizard) wizard->OpenProject(path);
  };
  m_index.wizardDatabaseGone = [] {
    if (srcindex_local::cAppUse<iClassWizard> wizard(kIidClassWizard); wizard) wizard->CloseProject();
  };
  m_sink = new cSrcIndexSink(&m_index);
}

cSourceIndex::~cSourceIndex() {
  // The document's sinks hear nothing of its going.
  m_dict.sink = nullptr;
  m_delta.Reset();
  // The database is written on every close; then the index hears no more events.
  m_index.Close();
  delete m_sink;
  m_sink = nullptr;
  // Closing the log deletes the undo file.
  const bool hadUndo = m_log.IsOpen();
  m_log.Close();
  m_dict.undoLog = nullptr;
  m_dict.parseHost = nullptr;
  m_dict.messages = nullptr;
  if (m_dict.IsOpen()) m_dict.Close();
  QuillTrace("destroy source index%s", hadUndo ? " (undo file removed)" : "");
}

int32_t cSourceIndex::ReadDatabase(const char* path, int32_t flag) {
  QuillTrace("source index: read %s%s%s flag %d", path ? "\"" : "", path ? path : "(no path)", path ? "\"" : "", flag);
  m_log.Reset();
  // A database that exists is read whatever the flag (a file is never written over unread); one
  // that does not exist yet is made at once; one that cannot be read or made fails.
  (void)flag;
  const bool exists = path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  // No path closes the database: the class wizard hears that it went.
  const bool closing = !path || !*path;
  if (m_index.Load(path, exists || closing ? 1 : 0) != kBrIndexOk) return kQuillFailed;
  if (path && !exists && m_index.Save() != kBrIndexOk) {
    m_index.Close();
    return kQuillFailed;
  }
  return kQuillOk;
}

uint32_t cSourceIndex::QueryHierarchy(iBrowserEntity* const* starts, int32_t count, iEntityList** out,
                                             const sBrTypeQueryOptions& query) {
  std::vector<std::string> names;
  for (int32_t i = 0; starts && i < count; ++i) {
    cStr name;
    if (starts[i] && starts[i]->GetName(&name)) names.emplace_back(name.GetText());
  }
  return m_index.QueryHierarchy(names, out, query);
}

int32_t cSourceIndex::FinishChange() {
  QuillTrace("source index: change finished");
  // A finished change of the document's database (a parse, another database read or none) is a
  // new parse state for the sinks: the views build their rows again and the project manager
  // takes the files' states; then the notices end.
  m_delta.ParseStateChanged();
  m_delta.Flush();
  return kQuillOk;
}

template <class Call>
void cDocBrowseNotify::ToHolder(Call call) {
  void* out = nullptr;
  if (m_outer->QueryInterface(kIidDocAdviseHolder, &out) != kQuillOk || !out) return;
  auto* holder = static_cast<iDocAdviseHolder*>(out);
  call(holder);
  holder->Release();
}

void cDocBrowseNotify::NotifyChange(int phase, int code) {
  ToHolder([&](iDocAdviseHolder* h) { h->BroadcastFirst(phase, code); });
}

void cDocBrowseNotify::NotifyType(int phase, cBrType* type) {
  ToHolder([&](iDocAdviseHolder* h) { h->BroadcastSecond(phase, reinterpret_cast<intptr_t>(type)); });
}

void cDocBrowseNotify::NotifyHierarchy(int phase) {
  ToHolder([&](iDocAdviseHolder* h) { h->BroadcastThird(phase); });
}

void cDocBrowseNotify::NotifyEnd() {
  ToHolder([](iDocAdviseHolder* h) { h->BroadcastFourth(); });
}

int32_t cSourceIndex::UndoGlobalChange() {
  if (!m_index.GetUndoName()) return kQuillNo;
  QuillTrace("source index: undo \"%s\"", m_index.GetUndoName());
  return m_index.UndoGroup() == kBrIndexOk ? kQuillOk : kQuillFailed;
}

BOOL cSourceIndex::GetUndoDescription(cStr* out) {
  const char* name = m_index.GetUndoName();
  if (!name) return FALSE;
  if (out) *out = name;
  return TRUE;
}

BOOL cSourceIndex::OpenUndoFile(const cFileSpec& file) {
  return file.GetPathPtr() && m_log.Open(file.GetPathPtr()) ? TRUE : FALSE;
}
