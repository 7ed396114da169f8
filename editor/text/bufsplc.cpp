// The buffer splice: reading a source file's text and rewriting a range of it (see bufsplc.h).
#include "bufsplc.h"

#include "edpane.h"

#include "ededit.h"
#include "editprompt.h"
#include "linesrv.h"

namespace bufsplc_local {

SpliceReportFn g_reports;

// The line and column of a character offset; false past the end of the text.
bool Locate(cEditBuffer& buffer, int64_t offset, uint32_t* line, uint16_t* col) {
  if (offset < 0) return false;
  uint32_t index = 0;
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next, ++index) {
    if (offset <= l->used) {
      *line = index;
      *col = static_cast<uint16_t>(offset);
      return true;
    }
    offset -= l->used + 1;
  }
  return false;
}

int64_t TextLength(cEditBuffer& buffer) {
  int64_t n = 0;
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next) n += l->used + (l->next ? 1 : 0);
  return n;
}

}  // namespace bufsplc_local

void SetSpliceReports(SpliceReportFn fn) { bufsplc_local::g_reports = std::move(fn); }

void cBufferSplice::Report(int id, const std::string& text) const {
  if (bufsplc_local::g_reports)
    bufsplc_local::g_reports(id, text);
  else
    GetEditPrompts()->Message(text, MB_ICONEXCLAMATION);
}

namespace bufsplc_local {
SpliceFileLockFn g_lock;
// The lock of the installed function, else the application's file-lock table.
bool LockFile(const std::string& path, bool lock) {
  return g_lock ? g_lock(path, lock) : linesrv::LockFile(path, lock);
}
}  // namespace bufsplc_local

void SetSpliceFileLock(SpliceFileLockFn fn) { bufsplc_local::g_lock = std::move(fn); }

bool cBufferSplice::Open(const std::string& path, bool create) {
  Close();
  cEditBuffer* buffer = linesrv::OpenBuffer(path);
  if (!buffer && create && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    buffer = linesrv::CreateBuffer(path);
  if (!buffer) return false;
  if (buffer->Has(kBufLoadFailed) || buffer->Has(kBufLoadFailureReported) || buffer->LineEndMode() == kLineEndBinary) {
    linesrv::ReleaseBuffer(buffer);
    return false;
  }
  m_buffer = buffer;
  extentStart = 0;
  extentLength = 0;
  m_read = 0;
  m_atEnd = false;
  // Other writers keep off the file while the splice works on it.
  if (!buffer->Path().empty() && bufsplc_local::LockFile(buffer->Path(), true)) m_lockedPath = buffer->Path();
  return true;
}

bool cBufferSplice::OpenOn(cEditBuffer* buffer) {
  Close();
  if (!buffer) return false;
  m_buffer = buffer;
  m_borrowed = true;
  extentStart = 0;
  extentLength = 0;
  m_read = 0;
  m_atEnd = false;
  return true;
}

void cBufferSplice::Close() {
  const bool wasChanged = changed;
  extentStart = -1;
  extentLength = 0;
  extentBias = 0;
  changed = false;
  if (!m_buffer) return;
  cEditBuffer* buffer = m_buffer;
  m_buffer = nullptr;
  if (!m_lockedPath.empty()) {
    bufsplc_local::LockFile(m_lockedPath, false);
    m_lockedPath.clear();
  }
  // The panes that stood still during the change show the new text at their next message.
  if (m_suspended) {
    m_suspended = false;
    cEditPane::ResumePanesOf(buffer);
    // Several panes on the text repaint it whole, with their cursor lines and status.
    if (wasChanged) cEditPane::MarkPanesForRepaint(buffer);
  }
  if (m_borrowed) {
    m_borrowed = false;
    return;
  }
  if (buffer->IsModified() && linesrv::ReferenceCount(buffer) == 1) {
    if (!buffer->Path().empty() && !linesrv::IsHeld(buffer)) {
      if (!buffer->SaveBuffer()) {
        // The change could not be written: the buffer stays, held and modified, for the user.
        linesrv::Hold(buffer);
        linesrv::ReleaseBuffer(buffer);
        return;
      }
    } else {
      buffer->SetModified(false);
    }
  }
  linesrv::ReleaseBuffer(buffer);
}

bool cBufferSplice::Seek(int32_t offset) {
  if (!m_buffer) return false;
  m_read = offset;
  m_atEnd = false;
  uint32_t line;
  uint16_t col;
  return bufsplc_local::Locate(*m_buffer, offset, &line, &col);
}

bool cBufferSplice::ReadLine(std::string* out) {
  out->clear();
  if (!m_buffer || m_atEnd) return false;
  uint32_t line;
  uint16_t col;
  if (!bufsplc_local::Locate(*m_buffer, m_read, &line, &col)) return false;
  sLineRec* l = m_buffer->Lines().LineAt(line);
  out->assign(l->text + col, l->used - col);
  out->push_back('\r');
  m_read += l->used - col + 1;
  if (!l->next) m_atEnd = true;
  return true;
}

bool cBufferSplice::ReadAll(std::string* out) {
  out->clear();
  if (!m_buffer) return false;
  if (bufsplc_local::TextLength(*m_buffer) + 1 > 2147483646) {
    Report(kSpliceReadTooBig, "Extent too big to read from file " + m_buffer->DisplayName());
    return false;
  }
  for (sLineRec* l = m_buffer->Lines().First(); l; l = l->next) {
    out->append(l->text ? l->text : "", l->used);
    if (l->next) out->push_back('\n');
  }
  return true;
}

bool cBufferSplice::IsBufferReadOnly() const {
  // The splice holds the file's lock itself: only the buffer's own protection counts.
  return !m_buffer || m_buffer->IsWriteProtected() || m_buffer->Has(kBufDestroyed);
}

bool cBufferSplice::PositionExtent(uint32_t* line, uint16_t* col, int32_t* first) {
  int64_t length = bufsplc_local::TextLength(*m_buffer);
  int64_t start = extentStart == 2147483647 ? length : static_cast<int64_t>(extentStart) + extentBias;
  if (extentStart == 2147483647) extentStart = static_cast<int32_t>(length);
  bool ok = start >= 0 && start <= length && start + extentLength <= length &&
            bufsplc_local::Locate(*m_buffer, start, line, col);
  if (!ok) {
    Report(kSpliceBadExtent, "Invalid extent for file " + m_buffer->DisplayName() +
                                 ":\nFile may have unexpectedly changed on disk since the last parse\nExtent: " +
                                 std::to_string(start) + " to " + std::to_string(start + extentLength - 1));
    return false;
  }
  *first = static_cast<int32_t>(start);
  return true;
}

bool cBufferSplice::ReplaceWithText(const std::string& textIn, std::string* old) {
  if (!m_buffer || m_buffer->Has(kBufDestroyed)) return false;
  if (!allowReadOnly && IsBufferReadOnly()) {
    Report(kSpliceReadOnly, "Cannot modify read-only buffer: " + m_buffer->DisplayName());
    return false;
  }
  uint32_t line;
  uint16_t col;
  int32_t first;
  if (!PositionExtent(&line, &col, &first)) return false;
  std::string text;
  text.reserve(textIn.size());
  for (std::size_t i = 0; i < textIn.size(); ++i)
    if (!(textIn[i] == '\r' && i + 1 < textIn.size() && textIn[i + 1] == '\n')) text.push_back(textIn[i]);
  std::string removed = ededit::TextForward(*m_buffer, line, col, static_cast<uint32_t>(extentLength));
  // The buffer's panes keep still until the splice closes.
  if (!m_suspended) {
    m_suspended = true;
    cEditPane::SuspendPanesOf(m_buffer);
  }
  if (!text.empty() && !ededit::InsertStream(*m_buffer, line, col, text)) return false;
  // The new text went in ahead of the old; the old follows it.
  if (extentLength) {
    uint32_t afterLine = 0;
    uint16_t afterCol = 0;
    if (!bufsplc_local::Locate(*m_buffer, first + static_cast<int64_t>(text.size()), &afterLine, &afterCol))
      return false;
    ededit::DeleteForward(*m_buffer, afterLine, afterCol, static_cast<uint32_t>(extentLength));
  }
  if (old) *old = removed;
  if (extentLength || !text.empty()) changed = true;
  extentLength = static_cast<int32_t>(text.size());
  extentStart = first - extentBias;
  m_buffer->Lines().Undo().Clear();
  m_buffer->NoteChange();
  Seek(0);
  return true;
}

bool cBufferSplice::CopyExtent(std::string* out) {
  out->clear();
  if (!m_buffer) return true;
  if (extentLength == 0) return true;
  uint32_t line;
  uint16_t col;
  int32_t first;
  if (!PositionExtent(&line, &col, &first)) return false;
  *out = ededit::TextForward(*m_buffer, line, col, static_cast<uint32_t>(extentLength));
  return true;
}
