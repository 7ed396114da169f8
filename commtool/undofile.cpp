// cUndoFile. The file is created exclusively (never through a link or over a file planted under
// its name) and private to its owner from the start, since it holds the user's source text; when
// the name is taken by a file that is not ours, a fresh name in the same directory is used
// instead, so a stale or foreign file is never truncated or removed.
#include "undofile.h"

#include <cstring>

#include "dbgutil.h"

cUndoFile::cUndoFile(void* owner)
    : m_owner(owner),
      m_writer(new cOTextFileStore),
      m_reader(new cITextFileStore),
      m_stream(nullptr),
      m_positions(4),
      m_entries(16) {}

cUndoFile::~cUndoFile() {
  Close();
  delete m_writer;
  delete m_reader;
}

int cUndoFile::Open(const cFileSpec& name) {
  Close();
  m_file = name;
  if (m_file.GetKind() != cFileSpec::kFile || !m_file.GetPathPtr()) return 0;
  m_stream = pf_fopen_private(m_file.GetPathPtr(), "w+bx");
  for (unsigned n = 1; !m_stream && n < 100 && GetFileAttributesA(m_file.GetPathPtr()) != INVALID_FILE_ATTRIBUTES; ++n) {
    cStr base;
    name.GetBaseName(base);
    cStr alt;
    alt.Format("%s-%lu-%u", base.GetText(), static_cast<unsigned long>(GetCurrentProcessId()), n);
    cFileSpec other(name);
    other.SetName(alt);
    m_file = other;
    m_stream = pf_fopen_private(m_file.GetPathPtr(), "w+bx");
  }
  m_writer->Close();
  m_reader->Close();
  if (!m_stream) {
    m_file.Clear();
    return 0;
  }
  m_writer->Attach(m_stream);
  m_reader->Attach(m_stream);
  return 1;
}

// Closing belongs to the browser's undo module: the stream goes, the file is deleted, the name
// cleared, both arrays emptied and both stores reset.
void cUndoFile::Close() {
  m_writer->Close();
  m_reader->Close();
  if (m_stream) {
    fclose(m_stream);
    m_stream = nullptr;
    if (m_file.GetPathPtr()) DeleteFileA(m_file.GetPathPtr());
  }
  m_file.Clear();
  m_positions.SetCount(0);
  m_entries.SetCount(0);
}
