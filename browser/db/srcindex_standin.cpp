#include "srcindex_standin.h"

#include "editprompt.h"
#include "filespec.h"
#include "quilltrace.h"

cSourceIndexStandin::cSourceIndexStandin(iUnknown* outer) : m_outer(outer) {
  QuillTrace("create source index (2)");
  m_dict.undoLog = &m_log;
  // The writers' refusals are shown to the user as the editor shows its messages.
  m_writers.messages = [](int, const std::string& text) { GetEditPrompts()->Message(text, MB_ICONEXCLAMATION); };
}

cSourceIndexStandin::~cSourceIndexStandin() {
  // Closing the log deletes the undo file.
  const bool hadUndo = m_log.IsOpen();
  m_log.Close();
  m_dict.undoLog = nullptr;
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
