// The source index, the top-level object of a browser database (see brsrcidx.h).
#include "brsrcidx.h"

#include <strings.h>

#include <cstring>

#include "storheap.h"
#include "storrun.h"

namespace brsrcidx {

// The entries of a path text: split at ';' and ',', white space around each dropped.
void AddEntries(std::vector<std::string>* list, const std::string& text) {
  size_t at = 0;
  // A text ending in a separator gives one more, empty piece, which is dropped like those between
  // two separators: "a;;b;" yields a and b.
  while (at <= text.size()) {
    size_t end = text.find_first_of(";,", at);
    if (end == std::string::npos) end = text.size();
    size_t first = at, last = end;
    while (first < last && (text[first] == ' ' || text[first] == '\t')) first++;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) last--;
    if (last > first) list->push_back(text.substr(first, last - first));
    at = end + 1;
  }
}

// The common end of the methods that hand out an object: the caller's holder takes what Handed()
// returns.
template <class I, class T>
uint32_t HandOut(I** out, T* object) {
  *out = object->Handed();
  return kBrIndexOk;
}

}  // namespace brsrcidx

cBrSourceIndex::cBrSourceIndex(cBrDictionary* dict, cBrUndoLog* log, cBrWriterIndex* writers, cBrDelta* delta)
    : m_dict(dict), m_log(log), m_writers(writers), m_delta(delta) {}

// The save's answer is lost here; a caller that needs it calls Close first, after which this
// second Close has no path and writes nothing. The dictionary must outlive the index.
cBrSourceIndex::~cBrSourceIndex() { Close(); }

uint32_t cBrSourceIndex::Close() {
  // The save needs both the path and the open file, so it comes before they are given up.
  const uint32_t saved = Save();
  m_dict->Close();
  m_path.clear();
  return saved;
}

bool cBrSourceIndex::IsModified() const {
  if (projectOptions && projectOptions->GetChanged()) return true;
  return m_dict->IsModified();
}

void cBrSourceIndex::ResetChanges() {
  if (m_delta) m_delta->Reset();
  m_dict->includePath.clear();
  m_dict->systemIncludePath.clear();
  m_dict->javaSourcePath.clear();
  m_dict->javaSystemPath.clear();
}

// A file without an options record, or an index without an option manager, is no failure. The
// store must be open already.
bool cBrSourceIndex::ReadOptions() {
  const uint32_t root = m_dict->store->HeaderLong(kBrHeaderOptions);
  if (root == kBrNoBlock || !projectOptions) return true;
  cBrIStreamStore in;
  if (!in.Open(m_dict->store, root)) return false;
  const bool ok = projectOptions->Load(0, &in) != 0;
  in.Close();
  return ok;
}

bool cBrSourceIndex::WriteOptions() {
  if (!projectOptions || !projectOptions->GetChanged()) return true;
  // The new record first; the old one is freed once the new one is in place.
  uint32_t root = kBrNoBlock;
  cBrOStreamStore out;
  if (!out.Open(m_dict->store, &root, kBrNoBlock)) return false;
  bool ok = projectOptions->Save(&out) != 0;
  // The stream is closed even when the manager's save failed, before its chain is freed.
  ok = out.Close() && ok;
  if (!ok) {
    m_dict->store->FreeChain(root);
    return false;
  }
  const uint32_t old = m_dict->store->HeaderLong(kBrHeaderOptions);
  // The header leads to the new record before the old chain is freed, so it never names freed
  // blocks.
  m_dict->store->SetHeaderLong(kBrHeaderOptions, root);
  m_dict->store->headerChanged = true;
  if (old != kBrNoBlock) m_dict->store->FreeChain(old);
  projectOptions->SetChanged(0);
  return m_dict->store->Flush();
}

uint32_t cBrSourceIndex::Load(const char* path, int load) {
  // Still goes to the old path, which is replaced only below.
  Save();
  m_dict->Close();
  m_dict->Clear();
  m_path = path ? path : "";
  // Without loading, the search paths stay as they are and no file is touched.
  if (!load) {
    if (!m_path.empty() && wizardPathChanged) wizardPathChanged(m_path.c_str());
    return kBrIndexOk;
  }
  ResetChanges();
  if (wizardDatabaseGone) wizardDatabaseGone();
  if (m_path.empty()) return kBrIndexOk;
  // Each step needs the one before: the options are found through the store that Open provides.
  if (m_dict->Open(m_path.c_str(), 1) && m_dict->Load(true) && ReadOptions()) {
    // Taking over the stored options is no change; left set, the flag would make IsModified true
    // right after a load.
    if (projectOptions) projectOptions->SetChanged(0);
    if (wizardPathChanged) wizardPathChanged(m_path.c_str());
    return kBrIndexOk;
  }
  // The file stays as it is: without its path a later save cannot write an empty database over it.
  ResetChanges();
  m_dict->Close();
  m_dict->Clear();
  m_path.clear();
  return kBrIndexFailed;
}

// Opens the file on the first save after a path was only recorded. The options are written even
// when the dictionary's save failed, but the answer is then still a failure.
uint32_t cBrSourceIndex::Save() {
  if (m_path.empty()) return kBrIndexOk;
  if (!m_dict->IsOpen()) {
    if (!m_dict->Open(m_path.c_str(), 0)) return kBrIndexFailed;
    // A new file: everything the database holds is written.
    m_dict->SetModified();
  }
  bool ok = m_dict->Save();
  ok = WriteOptions() && ok;
  return ok ? kBrIndexOk : kBrIndexFailed;
}

uint32_t cBrSourceIndex::SaveAs(const char* path) {
  if (!path || !*path) return kBrIndexFailed;
  // Full names are compared without regard to case, so another spelling of the current path does
  // not make the file afresh over itself.
  if (!m_path.empty() && strcasecmp(BrFullFileName(m_path.c_str()).c_str(), BrFullFileName(path).c_str()) == 0)
    return Save();
  // Brings the old file up to date first; if that fails, nothing has moved yet.
  if (Save() != kBrIndexOk) return kBrIndexFailed;
  // A successful save with a path leaves the file open, so this is the case of no path at all.
  if (!m_dict->IsOpen()) {
    // Nothing read from a file yet: the first save makes the new one with everything.
    m_path = path;
    return Save();
  }
  // The options record goes with the rest: through the option manager when there is one, else
  // as the bytes the old file holds.
  std::vector<uint8_t> options;
  // Read before MoveToFile, while the store is still the old file's.
  const uint32_t optionsRoot = m_dict->store->HeaderLong(kBrHeaderOptions);
  if (!projectOptions && optionsRoot != kBrNoBlock) {
    cBrIStreamStore in;
    if (!in.Open(m_dict->store, optionsRoot)) return kBrIndexFailed;
    uint8_t chunk[4096];
    // A short chunk is the last one: 5000 bytes come as 4096 and 904. At an exact multiple of 4096
    // the next read gives nothing and ends the loop.
    for (int n; (n = in.ReadRaw(chunk, sizeof chunk)) > 0;) {
      options.insert(options.end(), chunk, chunk + n);
      if (n < static_cast<int>(sizeof chunk)) break;
    }
    in.Close();
  }
  if (!m_dict->MoveToFile(path)) return kBrIndexFailed;
  m_path = path;
  // The first save cleared this flag; without setting it again WriteOptions would leave the new
  // file without options.
  if (projectOptions) projectOptions->SetChanged(1);
  bool ok = m_dict->Save();
  // The bytes were gathered only when there is no option manager, so this and WriteOptions below
  // never both write a record.
  if (ok && !options.empty()) {
    uint32_t root = kBrNoBlock;
    cBrOStreamStore out;
    ok = out.Open(m_dict->store, &root, kBrNoBlock);
    ok = ok && out.WriteRaw(options.data(), static_cast<int>(options.size())) != 0;
    ok = out.Close() && ok;
    if (ok) {
      m_dict->store->SetHeaderLong(kBrHeaderOptions, root);
      m_dict->store->headerChanged = true;
      ok = m_dict->store->Flush();
    }
  }
  ok = WriteOptions() && ok;
  if (ok && wizardPathChanged) wizardPathChanged(m_path.c_str());
  return ok ? kBrIndexOk : kBrIndexFailed;
}

// Both lists are replaced and get the same given entries; they differ only in the standard
// directories added after them. A standard path function that is not set adds nothing.
void cBrSourceIndex::FillPathPair(std::vector<std::string>* cpp, std::vector<std::string>* java, const char* text,
                                  int withStandard) {
  cpp->clear();
  java->clear();
  const std::string given = text ? text : "";
  brsrcidx::AddEntries(cpp, given);
  brsrcidx::AddEntries(java, given);
  if (withStandard && standardIncludePath) brsrcidx::AddEntries(cpp, standardIncludePath());
  if (withStandard && standardJavaPath) brsrcidx::AddEntries(java, standardJavaPath());
}

uint32_t cBrSourceIndex::SetIncludePath(const char* text, int withStandard) {
  FillPathPair(&m_dict->includePath, &m_dict->javaSourcePath, text, withStandard);
  return kBrIndexOk;
}

uint32_t cBrSourceIndex::SetSecondIncludePath(const char* text, int withStandard) {
  FillPathPair(&m_dict->systemIncludePath, &m_dict->javaSystemPath, text, withStandard);
  return kBrIndexOk;
}

uint32_t cBrSourceIndex::QueryTypeList(int kind, iEntityList** out) {
  *out = nullptr;
  // Checked before the kind, so while busy even an unknown kind answers kBrIndexFailed. The holder
  // is already cleared by then.
  if (IsBusy()) return kBrIndexFailed;
  if (kind == 0) return brsrcidx::HandOut(out, new cBrClassList(m_writers));
  if (kind != 1) return kBrIndexUnsupported;
  m_dict->hierarchy->EnsureBuilt();
  // This is the hierarchy's own vector, passed with false; QueryHierarchy passes true with a
  // vector it made by new.
  return brsrcidx::HandOut(out, new cBrTypeList(m_writers, &m_dict->hierarchy->Roots(), false));
}

uint32_t cBrSourceIndex::QueryAllTypes(iEntityList** out) {
  *out = nullptr;
  if (IsBusy()) return kBrIndexFailed;
  return brsrcidx::HandOut(out, new cBrClassList(m_writers));
}

uint32_t cBrSourceIndex::QueryHierarchy(const std::vector<std::string>& starts, iEntityList** out,
                                        const sBrTypeQueryOptions& query) {
  *out = nullptr;
  if (IsBusy()) return kBrIndexFailed;
  m_dict->hierarchy->EnsureBuilt();
  cBrTypeQuery walk(query, m_dict);
  // One walk takes all the start classes, and Finish gives their joint result after the last.
  for (const std::string& name : starts) walk.Run(name.c_str());
  auto* found = new std::vector<cBrType*>(walk.Finish());
  return brsrcidx::HandOut(out, new cBrTypeList(m_writers, found, true));
}

uint32_t cBrSourceIndex::NewClassCreator(iClassCreator** out) {
  return brsrcidx::HandOut(out, new cBrClassCreator(m_writers));
}

uint32_t cBrSourceIndex::GetFileSet(iSrcFileList** out) { return brsrcidx::HandOut(out, new cBrFileSet(m_writers)); }

// Without an open log there is nothing to undo, which counts as success.
uint32_t cBrSourceIndex::UndoGroup() {
  if (!m_log || !m_log->IsOpen()) return kBrIndexOk;
  return m_log->UndoGroup() ? kBrIndexOk : kBrIndexFailed;
}

uint32_t cBrSourceIndex::BeginUndoGroup(const char* name) {
  if (m_log && m_log->IsOpen() && name) m_log->BeginGroup(name);
  return kBrIndexOk;
}

// Null means that no log is open.
const char* cBrSourceIndex::GetUndoName() const { return m_log && m_log->IsOpen() ? m_log->GroupName() : nullptr; }

uint32_t cBrSourceIndex::ClearUndo() {
  if (m_log) m_log->Reset();
  return kBrIndexOk;
}

uint32_t cBrSourceIndex::FlushChanges() {
  if (m_delta) m_delta->Flush();
  return kBrIndexOk;
}

// Only a current file changes its state and is announced, but the flush always follows, so notices
// collected earlier go out too.
void cBrSourceIndex::MarkOutOfDate(cBrFileData* f) {
  if (f->status == kBrFileCurrent) {
    f->status = kBrFileOutOfDate;
    if (m_delta) m_delta->FilesChanged();
  }
  FlushChanges();
}

bool cBrSourceIndex::HasFile(const char* path) const { return path && m_dict->FindFile(path); }

// Three blanks dropped at offset 100 come as offset 100, count 3, delta -3. An unknown file or a
// negative offset or count changes nothing and answers false.
bool cBrSourceIndex::OnFileTextChanged(const char* path, int32_t offset, int32_t count, int32_t delta) {
  cBrFileData* f = path ? m_dict->FindFile(path) : nullptr;
  if (!f || offset < 0 || count < 0) return false;
  // First the file's own places, then those its classes keep relative to their start.
  return m_dict->AdjustFileOffsets(f, sExtent{offset, count}, delta, false);
}

void cBrSourceIndex::OnFileEvent(const char* path, int code) {
  cBrFileData* f = path ? m_dict->FindFile(path) : nullptr;
  if (!f) return;
  // The database's own name is the key, so events that spell the path differently meet in one
  // entry of m_userEdited.
  const std::string name = f->name.GetText() ? f->name.GetText() : "";
  if (code == kBrFileSaved) {
    // The saved text holds the user's changes: a parse since they were announced read the file
    // from disk without them.
    const bool edited = m_userEdited.erase(name) > 0;
    if (!edited && bufferKeepsParse && bufferKeepsParse(path)) {
      // Only a current file takes the new stamp; one already out of date keeps its state and still
      // waits for a parse.
      if (f->status == kBrFileCurrent) f->stamp = m_dict->DiskStamp(f);
      return;
    }
    MarkOutOfDate(f);
  } else if (code == kBrFileReverted || (code == kBrFileChanged && m_dict->writerSplicing == 0)) {
    // A change made while the writers splice does not get here, so it neither counts as the user's
    // nor asks for a parse. A revert forgets the user's changes but still marks the file.
    if (code == kBrFileChanged)
      m_userEdited.insert(name);
    else
      m_userEdited.erase(name);
    MarkOutOfDate(f);
  }
}
