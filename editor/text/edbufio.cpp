// Loading files into edit buffers and saving them back.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dbgutil.h"
#include "ebmautos.h"
#include "ebmback.h"
#include "ebundo.h"
#include "edbuffer.h"
#include "edbufspec.h"
#include "edmarkers.h"
#include "editprompt.h"
#include "apphost.h"
#include "filespec.h"
#include "linesrv.h"
#include "quillids.h"

namespace edbufio_local {

constexpr const char* kSource = "edbufio";
constexpr uint32_t kSaveBlock = 32768;
constexpr uint32_t kLongLine = 32767;
constexpr uint32_t kLongLineCut = 32766;

uint64_t ToU64(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The last-write time of a file on disk, or 0 when it cannot be read.
uint64_t DiskTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return ToU64(data.ftLastWriteTime);
}

// The folder part of a Windows path, with its closing backslash.
std::string FolderOf(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

uint32_t g_tempCounter = 0;
// Files of at least a megabyte are seen in place by their loads (smaller ones cost less to read
// than to map under a lease).
uint64_t g_inPlaceFrom = 1u << 20;
// Whether the box about a failed backup was shown in this run.
bool g_backupFailureShown = false;

std::vector<cEditBuffer*>& LiveBuffers() {
  static std::vector<cEditBuffer*> buffers;
  return buffers;
}

}  // namespace edbufio_local

// ---- stores ----

cFileInStore::cFileInStore(const std::string& path)
    : m_handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {}

cFileInStore::cFileInStore(HANDLE folder, const char* name, std::string& bytes) : m_handle(INVALID_HANDLE_VALUE) {
  using edbufio_local::kLongLine;
  bytes.resize(kLongLine + 1);
  DWORD got = 0;
  HANDLE rest = INVALID_HANDLE_VALUE;
  const BOOL read = pf_ReadFileInFolderA(folder, name, FILE_SHARE_READ | FILE_SHARE_WRITE, bytes.data(), kLongLine + 1,
                                         &got, &rest);
  if (rest == INVALID_HANDLE_VALUE) {
    // Read whole and closed, or not opened at all.
    if (read) {
      m_memory = bytes.data();
      m_memorySize = got;
      m_knownSize = m_knownLength = got;
    }
    return;
  }
  // Longer than what was read, or the read was refused: from its start, as any open's.
  m_handle = rest;
  m_knownLength = got;
  if (got) Seek(0);
}

cFileInStore::~cFileInStore() {
  if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
}

uint32_t cFileInStore::Read(char* into, uint32_t n) {
  if (!Good()) return 0;
  if (m_memory) {
    const int64_t left = m_position < m_memorySize ? m_memorySize - m_position : 0;
    const uint32_t take = left < n ? static_cast<uint32_t>(left) : n;
    if (take) std::memcpy(into, m_memory + m_position, take);
    m_position += take;
    if (take < n) m_end = true;
    return take;
  }
  uint32_t total = 0;
  while (total < n) {
    DWORD got = 0;
    if (!ReadFile(m_handle, into + total, n - total, &got, nullptr)) {
      m_failed = true;
      break;
    }
    if (got == 0) {
      m_end = true;
      break;
    }
    total += got;
    m_position += got;
    // Stopped short exactly at the size just asked for: the end, without one more read to say so.
    if (total < n && m_position == m_knownSize) {
      m_end = true;
      break;
    }
  }
  return total;
}

bool cFileInStore::ReadOnce(char* into, uint32_t n, uint32_t* got) {
  *got = 0;
  DWORD read = 0;
  if (!Good()) return false;
  if (m_memory) {
    read = Read(into, n);
  } else {
    if (!ReadFile(m_handle, into, n, &read, nullptr)) return false;
    m_position += read;
  }
  *got = read;
  if (read < n) {
    m_end = true;
    m_knownSize = m_position;
  }
  return true;
}

int64_t cFileInStore::Tell() const { return m_position; }

void cFileInStore::Seek(int64_t at) {
  if (m_memory) {
    if (at < 0)
      m_failed = true;
    else
      m_position = at;
    m_end = false;
    return;
  }
  LARGE_INTEGER to{};
  to.QuadPart = at;
  if (!SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN)) {
    m_failed = true;
  } else {
    m_position = at;
  }
  m_end = false;
}

int64_t cFileInStore::Size() const {
  if (m_memory) return m_knownSize = m_memorySize;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(m_handle, &size)) return m_knownSize = -1;
  return m_knownSize = size.QuadPart;
}

void cFileOutStore::Write(const char* from, uint32_t n) {
  while (Good() && n) {
    DWORD put = 0;
    if (!WriteFile(m_handle, from, n, &put, nullptr) || put == 0) {
      m_failed = true;
      return;
    }
    from += put;
    n -= put;
  }
}

void cFileOutStore::Flush() {
  if (Good() && !FlushFileBuffers(m_handle)) m_failed = true;
}

// ---- buffer ----

cEditBuffer::cEditBuffer() {
  m_lines.ResetToOneLine();
  edbufio_local::LiveBuffers().push_back(this);
}

cEditBuffer::~cEditBuffer() {
  // The window hook first: panes still showing the buffer are let go of.
  Notify(kNoticeTerminate);
  // Line marks go back to the lines of the last save.
  edbufspec::BufferDestroyed(*this);
  AnnounceClosed();
  // The buffer's source link goes with it, and what the debugger's lines are for it.
  edmarkers::DropSourceLink(this);
  edmarkers::ForgetLineMoves(this);
  DeleteAutoSave();
  auto& live = edbufio_local::LiveBuffers();
  for (auto it = live.begin(); it != live.end(); ++it) {
    if (*it == this) {
      live.erase(it);
      break;
    }
  }
}

void cEditBuffer::ForEachBuffer(const std::function<void(cEditBuffer*)>& fn) {
  std::vector<cEditBuffer*> copy = edbufio_local::LiveBuffers();
  for (cEditBuffer* b : copy) fn(b);
}

void cEditBuffer::AskAutoSaver() {
  cAutoSaver* saver = GetBufferAutoSaver();
  if (saver && saver->WantsPassAt(m_changes)) saver->Pass(this);
}

void cEditBuffer::DeleteAutoSave() {
  if (m_autosavePath.empty()) return;
  DeleteFileA(m_autosavePath.c_str());
  m_autosavePath.clear();
}

void cEditBuffer::ImportRecord(const sFileTypeOptions& options) {
  const bool wasKept = m_options.kept != 0, kept = options.kept != 0;
  m_options = options;
  m_options.keywords = GetKeywordSet(options.language);
  SetTabSize(options.tabSize > 0 ? static_cast<uint32_t>(options.tabSize) : 1);
  // A kept (persistent) file stays open when its last window closes: its shared buffer holds a
  // reference of its own. The hold goes again when the buffer stops being kept, but only while
  // another user has it, so the buffer never goes away under its caller.
  if (kept == wasKept || m_path.empty() || linesrv::FindBuffer(m_path) != this) return;
  if (kept)
    linesrv::Hold(this);
  else if (linesrv::IsHeld(this) && linesrv::ReferenceCount(this) > 0)
    linesrv::Unhold(this);
}

void cEditBuffer::ReadOptions(const cExtensionOptions& extensions) {
  if (m_path.empty()) {
    // An untitled text takes the untitled defaults; a buffer without a name keeps what it has.
    if (!m_untitled) return;
    const sFileTypeOptions& d = extensions.UntitledDefaults();
    sFileTypeOptions taken = m_options;
    taken.language = d.language;
    taken.autoIndent = d.autoIndent;
    taken.expandTabs = d.expandTabs;
    taken.tabSize = d.tabSize;
    taken.rightMargin = d.rightMargin;
    taken.wordWrap = d.wordWrap;
    taken.indentAfterBrace = d.indentAfterBrace;
    taken.checkDelim = d.checkDelim;
    taken.commentAlign = d.commentAlign;
    taken.enableCustomKeys = d.enableCustomKeys;
    ImportRecord(taken);
    return;
  }
  sFileTypeOptions found = m_options;
  extensions.GetOptionsForFile(m_path, &found);
  ImportRecord(found);
}

void cEditBuffer::NoteChange() {
  ++m_changes;
  SetModified(true);
  AskAutoSaver();
}

void cEditBuffer::SetModified(bool on) {
  if (on && m_cleanAnnounced) {
    m_cleanAnnounced = false;
    AdviseListeners(kFileModified);
  }
  SetFlag(kBufModified, on);
}

void cEditBuffer::ResetModified() {
  const bool was = IsModified();
  // A modification not announced yet is announced first, so that the clean notice answers it.
  if (was) SetModified(true);
  SetModified(false);
  if (was) {
    AdviseListeners(kFileClean);
    m_cleanAnnounced = true;
  }
}

void cEditBuffer::AnnounceClosed() {
  if (m_path.empty()) return;
  // The listeners hear that the file's unsaved changes are dropped, then that it closed.
  if (IsModified()) AdviseListeners(kFileClean);
  AdviseListeners(kFileClosed);
  // Under another name the buffer's next change is news again.
  m_cleanAnnounced = true;
}

int cEditBuffer::ListenerKind() const {
  return m_member.IsMember() ? cFileSpec::kNamed
         : !m_path.empty()   ? cFileSpec::kFile
         : m_untitled        ? cFileSpec::kUntitled
                             : cFileSpec::kNone;
}

void cEditBuffer::AdviseListeners(int code) {
  auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder));
  if (!holder) return;
  // A member buffer is named by its member spec, a file by its full Windows path.
  const std::string name = !m_path.empty() ? m_path : UntitledName();
  holder->BroadcastEvent(ListenerKind(), reinterpret_cast<intptr_t>(name.c_str()), code);
  holder->Release();
}

uint32_t cEditBuffer::TrimAllLines(uint32_t eolLength) {
  iAppAdviseHolder* holder = nullptr;
  iNotifySet* listener = nullptr;
  uint32_t total = 0;
  int64_t lineStart = 0;
  const std::string name = !m_path.empty() ? m_path : UntitledName();
  for (sLineRec* l = m_lines.First(); l; l = l->next) {
    const int n = cLineList::TrimTrailingSpace(l);
    if (n > 0) {
      if (!holder && (holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder))))
        holder->Collect(ListenerKind(), reinterpret_cast<intptr_t>(name.c_str()), &listener);
      // The blanks went from the end of what the line keeps.
      sTextChange change{static_cast<int32_t>(lineStart + l->used), n};
      if (listener) listener->Broadcast(reinterpret_cast<intptr_t>(&change), -n);
      total += static_cast<uint32_t>(n);
    }
    lineStart += l->used + (l->next ? eolLength : 0);
  }
  if (listener) listener->Release();
  if (holder) holder->Release();
  // The panes keep their cursors inside the shortened lines and repaint.
  if (total) Notify(kNoticeLinesTrimmed);
  return total;
}

void cEditBuffer::CountChange() {
  ++m_changes;
  AskAutoSaver();
}

void cEditBuffer::SetChangeCount(uint32_t n) {
  m_changes = n;
  AskAutoSaver();
}

uint32_t cEditBuffer::GetTextSize() {
  cBufferHeap& heap = m_lines.Heap();
  const int64_t records = static_cast<int64_t>(sizeof(sLineRec)) * m_lines.Count() +
                          static_cast<int64_t>(sizeof(sUndoRec)) * m_lines.Undo().RecordCount();
  const int64_t size = static_cast<int64_t>(heap.GetTotalSize()) - heap.GetTotalFree() - records + 16;
  return size > 0 ? static_cast<uint32_t>(size) : 0;
}

bool cEditBuffer::EmptyContents() {
  if (IsLocked()) {
    AssertionFailed("EmtpyContents on Locked buffer.", "ebstate", __LINE__);
    return false;
  }
  m_lines.ResetToOneLine();
  m_changes = 0;
  m_flags &= ~kBufModified;
  return true;
}

void cEditBuffer::UpdateFileTime() {
  m_fileTime = m_path.empty() ? 0 : edbufio_local::DiskTime(m_path);
  m_declinedTime = 0;
}

bool cEditBuffer::IsChangedOnDisk() const {
  // The holder of the lock is changing the file: no question about it.
  if (m_path.empty() || IsLocked()) return false;
  uint64_t onDisk = edbufio_local::DiskTime(m_path);
  return onDisk && onDisk > std::max(m_fileTime, m_declinedTime);
}

void cEditBuffer::DeclineDiskChange() {
  if (!m_path.empty()) m_declinedTime = edbufio_local::DiskTime(m_path);
}

bool cEditBuffer::Reload() {
  if (m_path.empty()) return false;
  std::string path = m_path;
  Notify(kNoticeReloadBegins);
  m_reloading = true;
  bool ok = LoadFromFile(path, 0);
  m_reloading = false;
  m_changes = 0;
  m_flags &= ~kBufModified;
  Notify(kNoticeReloadEnds);
  return ok;
}

namespace edbufio_local {
cEditBuffer::tNoticeSink g_noticeSink = nullptr;
}  // namespace edbufio_local

void cEditBuffer::SetNoticeSink(tNoticeSink sink) { edbufio_local::g_noticeSink = sink; }

void cEditBuffer::Notify(int code) {
  if (edbufio_local::g_noticeSink) edbufio_local::g_noticeSink(this, code);
}

void cEditBuffer::SetFlag(uint32_t flag, bool on) {
  const uint32_t old = m_flags;
  m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
  const uint32_t changed = old ^ m_flags;
  if (changed & kBufReadOnly) Notify((m_flags & kBufReadOnly) ? kNoticeReadOnlySet : kNoticeReadOnlyCleared);
  if (changed & kBufModified) Notify((m_flags & kBufModified) ? kNoticeModifiedSet : kNoticeModifiedCleared);
  if (changed & kBufLocked) Notify((m_flags & kBufLocked) ? kNoticeLockedSet : kNoticeLockedCleared);
}

void cEditBuffer::SetPath(const std::string& path) {
  if (path == m_path) return;
  m_path = path;
  // A text under a new name takes the options of its new file type.
  if (const cExtensionOptions* extensions = GetEditorExtensions()) ReadOptions(*extensions);
  Notify(kNoticeSpecChanged);
}

void cEditBuffer::SetUntitledNumber(int n) {
  if (n == m_untitled) return;
  m_untitled = n;
  // A new untitled text takes the options of untitled texts.
  if (const cExtensionOptions* extensions = GetEditorExtensions()) ReadOptions(*extensions);
  Notify(kNoticeSpecChanged);
}

bool cEditBuffer::LoadFromFile(const std::string& path, int mode) {
  if (Has(kBufDestroyed) || path.empty()) {
    m_flags |= kBufLoadFailed;
    return false;
  }
  char fullText[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof fullText, fullText, nullptr);
  std::string full = n && n < sizeof fullText ? std::string(fullText, n) : std::string();
  DWORD attrs = full.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(full.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    if (mode != 1) {
      m_flags |= kBufLoadFailed;
      return false;
    }
    if (full.empty()) {
      GetEditPrompts()->Message("Invalid file name: " + path, MB_ICONEXCLAMATION);
      return false;
    }
    if (!EmptyContents()) {
      m_flags |= kBufLoadFailed;
      return false;
    }
    m_path = full;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    m_fileTime = edbufio_local::ToU64(now);
    m_flags &= ~kBufModified;
    m_cleanAnnounced = true;
    return true;
  }
  cFileInStore store(full);
  if (!store.Good()) {
    m_flags |= kBufLoadFailed;
    return false;
  }
  // The changes of a named buffer are dropped for the file's text.
  if (!m_path.empty() && IsModified()) AdviseListeners(kFileClean);
  bool readOnly = (attrs & FILE_ATTRIBUTE_READONLY) != 0;
  m_fileTime = 0;
  m_flags &= ~(kBufReadOnly | kBufNotEditable);
  m_path = full;
  if (LoadFromStore(store, 1, store.Size())) {
    UpdateFileTime();
    SetFlag(kBufReadOnly, readOnly || Has(kBufNotEditable));
    m_cleanAnnounced = true;
    if (!m_reloading) {
      // A new line list: the panes attach to it again.
      m_hookedPanes = 0;
      Notify(kNoticeLoaded);
    }
    return true;
  }
  if (Has(kBufLoadFailureReported)) {
    AssertionFailed("Critical file load failure!", edbufio_local::kSource, __LINE__);
    GetEditPrompts()->Message("Load failure: " + full, MB_OK);
  }
  m_flags |= kBufLoadFailed;
  return false;
}

bool cEditBuffer::LoadFromStore(cFileInStore& store, int mode, int64_t size) {
  using namespace edbufio_local;
  if (size == -1) size = 0;
  if (mode == 2 && size <= 0) {
    if (size < 0) AssertionFailed(nullptr, kSource, __LINE__);
    return true;
  }
  uint32_t b;
  if (size <= 0) {
    b = 4095;
  } else {
    b = size > kLongLine ? static_cast<uint32_t>(size / 2 < kLongLine ? size / 2 : kLongLine) : static_cast<uint32_t>(size);
    if (b < kLongLine) b = b + 511 - b % 511;
  }
  if (Has(kBufDestroyed) || !store.Good()) {
    m_flags |= kBufLoadFailureReported;
    GetEditPrompts()->Message("Critical error: A bad stream for " + DisplayName() +
                                  " was detected\nSaving your work is recommended.",
                              MB_ICONSTOP);
    LoadFailed();
    return false;
  }
  m_flags &= ~(kBufLoadFailed | kBufLoadFailureReported | kBufModified);
  m_lines.ClearLines();
  // The text read is the file's: the lines it had moved by no longer count.
  edmarkers::ForgetLineMoves(this);
  m_changes = 0;
  m_textEnded = false;
  int64_t start = store.Tell();
  m_lineEndMode = 0;
  char* carried = nullptr;
  uint32_t carriedLen = 0;
  int64_t remaining = size > 0 ? size : 2147483647;
  cBufferHeap& heap = m_lines.Heap();
  // A whole large file is seen in place when it can be: no copy, and its pages are the file's.
  if (mode == 1 && start == 0 && size > 0 && static_cast<uint64_t>(size) >= g_inPlaceFrom) {
    if (char* text = heap.MapFile(store.Handle(), static_cast<uint64_t>(size))) {
      m_inPlacePath = m_path;
      const int loaded = LoadInPlace(text, static_cast<uint64_t>(size), b);
      if (loaded >= 0) return loaded == 1;
      // A binary file: the dump reads it.
      m_lines.ClearLines();
      return LoadBinary(store);
    }
  }
  uint32_t allocSize = b + 1;
  char* block = static_cast<char*>(heap.Alloc(allocSize));
  bool first = true;
  for (;;) {
    if (!block) {
      store.Seek(start);
      m_flags |= kBufLoadFailureReported;
      GetEditPrompts()->Message("Could not allocate space for edit buffer " + DisplayName() + ".", MB_ICONSTOP);
      m_lines.ClearLines();
      LoadFailed();
      return false;
    }
    if (carriedLen) {
      std::memmove(block, carried, carriedLen);
      if (carriedLen > 15) heap.Free(carried, carriedLen + 1);
    }
    uint32_t want = b;
    if (mode == 2 && remaining < want) want = static_cast<uint32_t>(remaining);
    uint32_t got = store.Read(block + carriedLen, want);
    remaining -= got;
    uint32_t total = carriedLen + got;
    if (total + 16 < allocSize - 1) {
      heap.Free(block + total + 1, allocSize - total - 1);
      allocSize = total + 1;
    }
    block[total] = 0;
    if (first) {
      first = false;
      m_lineEndMode = DetectLineEnds(block, total);
      if (m_lineEndMode == kLineEndBinary) {
        heap.Free(block, allocSize);
        store.Seek(start);
        return LoadBinary(store);
      }
    } else if (total > kLongLine) {
      CutLongLine(block, total);
    }
    const uint32_t linesBefore = m_lines.Count();
    if (!BuildLineTable(block, total)) {
      store.Seek(start);
      m_flags |= kBufLoadFailureReported;
      GetEditPrompts()->Message("Critical error: An unknown error occured breaking the file " + DisplayName() +
                                    " into lines\nSaving your work is recommended.",
                                MB_ICONSTOP);
      LoadFailed();
      return false;
    }
    if (m_textEnded || store.AtEnd() || !store.Good() || got < want || (mode == 2 && remaining <= 0))
      return EndLoadedText();
    const uint32_t linesInBlock = m_lines.Count() - linesBefore;
    sLineRec* last = m_lines.Last();
    if (!last) {
      LogMessage("Unexpected file load condition", kSource, __LINE__);
      carriedLen = 0;
    } else {
      carried = last->text;
      carriedLen = static_cast<uint32_t>(block + total - last->text);
      last->size = 0;
      last->text = nullptr;
      m_lines.RemoveLine(last);
    }
    allocSize = b + 1 + carriedLen;
    // The next block's chunk also holds the records of its lines (as many as this block had, and
    // some more), so that they do not start a chunk of their own that stays mostly unused.
    const uint64_t records = static_cast<uint64_t>(sizeof(sLineRec)) * (linesInBlock + linesInBlock / 32 + 4);
    const uint64_t wanted = allocSize + records + 64;
    if (wanted < 0x40000000u) heap.AllocHeapSpace(static_cast<uint32_t>(wanted));
    block = static_cast<char*>(heap.Alloc(allocSize));
  }
}

int cEditBuffer::LoadInPlace(char* text, uint64_t size, uint32_t b) {
  using namespace edbufio_local;
  // Each block is the carried last line of the one before and the next b bytes of the file, as a
  // reading load puts them together; here they already lie one after the other.
  uint64_t blockAt = 0;
  uint32_t carriedLen = 0;
  uint32_t lines = 0;
  std::vector<cLineList::sLoadBlock> blocks;
  for (bool first = true;; first = false) {
    const uint64_t readAt = blockAt + carriedLen;
    const uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(b, size - readAt));
    const uint32_t total = carriedLen + got;
    char* block = text + blockAt;
    if (first) {
      m_lineEndMode = DetectLineEnds(block, total);
      if (m_lineEndMode == kLineEndBinary) return -1;
    } else if (total > kLongLine) {
      CutLongLine(block, total);
    }
    bool final = got < b;
    uint32_t carriedAt = 0;
    const sInPlaceBlock made = ScanInPlaceBlock(block, total, &final, &carriedAt);
    if (made.lines) {
      blocks.push_back({block, made.bytes, made.lines, lines, made.lastOpen});
      lines += made.lines;
    }
    if (final) break;
    blockAt += carriedAt;
    carriedLen = total - carriedAt;
  }
  if (lines >= (1u << 30) || !m_lines.TakeLoadBlocks(std::move(blocks))) {
    m_flags |= kBufLoadFailureReported;
    GetEditPrompts()->Message("Critical error: An unknown error occured breaking the file " + DisplayName() +
                                  " into lines\nSaving your work is recommended.",
                              MB_ICONSTOP);
    LoadFailed();
    return 0;
  }
  return EndLoadedText() ? 1 : 0;
}

cEditBuffer::sInPlaceBlock cEditBuffer::ScanInPlaceBlock(const char* block, uint32_t total, bool* final,
                                                         uint32_t* carriedAt) {
  using namespace edbufio_local;
  sInPlaceBlock made;
  *carriedAt = 0;
  if (total == 0) return made;
  if (block[0] == 0x1a) {
    m_textEnded = *final = true;
    return made;
  }
  // The line feeds up to a Ctrl-Z, which ends the text (and makes the block the last); whether a
  // line ends with CR LF matters only while the line ends are not known to be CR LF already.
  const bool wantCrLf = m_lineEndMode != kLineEndCRLF;
  uint32_t count = 0;
  uint32_t stop = total;
  uint32_t i = 0;
  bool crlf = false;
#if defined(__SSE2__)
  if (total > 16) {
    // The first byte is no Ctrl-Z (see above); from the second on, each 16 bytes are looked at
    // with the byte before each of them, for a CR before a line feed.
    if (block[0] == '\n') ++count;
    i = 1;
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(0x1a);
    // Up to 255 rounds of 16 bytes count into one set of byte counters; a Ctrl-Z in them leaves
    // them to the byte loop below.
    while (i + 16 <= total) {
      const uint32_t rounds = std::min<uint32_t>((total - i) / 16, 255);
      __m128i counts = _mm_setzero_si128();
      __m128i z = _mm_setzero_si128();
      __m128i pairs = _mm_setzero_si128();
      for (uint32_t r = 0; r < rounds; ++r) {
        const char* at = block + i + 16 * r;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
        const __m128i feeds = _mm_cmpeq_epi8(v, lf);
        counts = _mm_sub_epi8(counts, feeds);
        z = _mm_or_si128(z, _mm_cmpeq_epi8(v, ctrlZ));
        pairs = _mm_or_si128(pairs, _mm_and_si128(feeds, _mm_cmpeq_epi8(before, cr)));
      }
      if (_mm_movemask_epi8(z)) break;
      const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
      count += static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) + static_cast<uint32_t>(_mm_extract_epi16(sums, 4));
      if (_mm_movemask_epi8(pairs)) crlf = true;
      i += 16 * rounds;
    }
  }
#endif
  for (; i < total; ++i) {
    if (block[i] == 0x1a) {
      stop = i;
      break;
    }
    if (block[i] == '\n') {
      ++count;
      if (wantCrLf && i && block[i - 1] == '\r') crlf = true;
    }
  }
  if (crlf && wantCrLf) m_lineEndMode = kLineEndCRLF;
  if (stop < total) m_textEnded = *final = true;
  // Each line feed ends a line; the bytes after the last one make one more line, up to the Ctrl-Z
  // or the block's end, unless the Ctrl-Z or the end comes right after it.
  const char* last = count ? static_cast<const char*>(memrchr(block, '\n', stop)) : nullptr;
  const uint32_t afterLast = last ? static_cast<uint32_t>(last - block) + 1 : 0;
  uint32_t lines = count + (afterLast < stop ? 1 : 0);
  if (!*final) {
    // The last line goes on into the next block, which starts where it starts.
    --lines;
    if (lines == count) {
      *carriedAt = afterLast;
    } else if (lines) {
      const char* before = static_cast<const char*>(memrchr(block, '\n', afterLast - 1));
      *carriedAt = static_cast<uint32_t>(before - block) + 1;
    }
    made.bytes = *carriedAt;
  } else {
    made.bytes = stop;
    made.lastOpen = afterLast < stop;
  }
  made.lines = lines;
  return made;
}

void cEditBuffer::CutLongLine(char* block, uint32_t total) {
  using namespace edbufio_local;
  // The line feed is looked for in the first 32k bytes, but only up to a zero byte, as in a block
  // read with its zero after it.
  const void* lf = std::memchr(block, '\n', std::min(total, kLongLine + 1));
  if (lf && !std::memchr(block, 0, static_cast<size_t>(static_cast<const char*>(lf) - block))) return;
  if (!Has(kBufNotEditable))
    GetEditPrompts()->Message("The file " + DisplayName() +
                                  " contains a line that is greater than the maximum 32k. This file will "
                                  "not be editable.",
                              MB_ICONSTOP);
  m_flags |= kBufNotEditable;
  block[kLongLineCut] = '\n';
}

bool cEditBuffer::EndLoadedText() {
  using namespace edbufio_local;
  if (m_lines.Count() == 0) {
    m_lines.ResetToOneLine();
  } else {
    sLineRec* last = m_lines.Last();
    if (last->size > last->used && (last->text[last->used] == '\r' || last->text[last->used] == '\n')) {
      sLineRec* empty = m_lines.NewLine();
      if (!empty) {
        AssertionFailed("Out of memory.", kSource, __LINE__);
        return false;
      }
      empty->text = last->text + last->used;
      empty->size = static_cast<uint16_t>(last->size - last->used);
      last->size = last->used;
      m_lines.Append(empty);
    }
  }
  if (m_lineEndMode == 0) m_lineEndMode = kLineEndCR;
  return true;
}

uint64_t cEditBuffer::InPlaceLoadsFrom() { return edbufio_local::g_inPlaceFrom; }
void cEditBuffer::SetInPlaceLoadsFrom(uint64_t bytes) { edbufio_local::g_inPlaceFrom = bytes; }

bool cEditBuffer::TextCannotHold(cFileInStore& store, int64_t& size, std::string_view bytes, std::string& scratch) {
  using namespace edbufio_local;
  if (bytes.empty() || size > kLongLine || store.KnownLength() > kLongLine || !store.Good()) return false;
  if (store.InMemory()) {
    // The whole file, read as it was opened.
    const std::string_view text = store.Bytes();
    size = static_cast<int64_t>(text.size());
    return LineEndsOf(text.data(), static_cast<uint32_t>(text.size())) != kLineEndBinary &&
           !memmem(text.data(), text.size(), bytes.data(), bytes.size());
  }
  // A file of at most kLongLine bytes is read by the load as one block: its line-end check sees
  // the whole file, and its lines are the block cut at line feeds (and ended at a Ctrl-Z).
  const int64_t start = store.Tell();
  uint32_t got;
  bool cannot;
  if (size < 0) {
    // A refused read (another's locked region past the end, say) leaves the size to be asked for
    // and the file to the load, which reads it as any open does.
    scratch.resize(kLongLine + 1);
    cannot = store.ReadOnce(scratch.data(), kLongLine + 1, &got) && got <= kLongLine;
    if (cannot) size = got;
  } else {
    scratch.resize(static_cast<size_t>(size));
    got = store.Read(scratch.data(), static_cast<uint32_t>(size));
    cannot = store.Good() && got == static_cast<uint32_t>(size);
  }
  if (cannot) cannot = LineEndsOf(scratch.data(), got) != kLineEndBinary;
  if (cannot) cannot = !memmem(scratch.data(), got, bytes.data(), bytes.size());
  if (!cannot) store.Seek(start);
  return cannot;
}

int cEditBuffer::DetectLineEnds(const char* block, uint32_t n) {
  const int mode = LineEndsOf(block, n);
  if (mode == kLineEndBinary) m_flags |= kBufNotEditable;
  return mode;
}

int cEditBuffer::LineEndsOf(const char* block, uint32_t n) {
  uint32_t odd = 0;
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(block[i]);
    if (c == '\r' || c == '\n') {
      if (odd > 0 && i < 5 && i != n - 1) continue;
      if (c == '\r') return i + 1 < n && block[i + 1] == '\n' ? kLineEndCRLF : kLineEndCR;
      return kLineEndLF;
    }
    if ((c < 32 && c != '\t' && c != 12 && c != 26) || c >= 128) {
      if (++odd > 4) break;
    }
  }
  if (odd <= 4 && n <= 512) return kLineEndCR;
  return kLineEndBinary;
}

bool cEditBuffer::BuildLineTable(char* block, uint32_t n) {
  if (n == 0) return true;
  if (block[0] == 0x1a) {
    m_textEnded = true;
    return true;
  }
  // A line ends at a line feed or at the Ctrl-Z that ends the text; the block's first Ctrl-Z is
  // found once, so that each line's end is a search for the line feed alone.
  const char* ctrlZ = static_cast<const char*>(std::memchr(block, 0x1a, n));
  uint32_t stop = ctrlZ ? static_cast<uint32_t>(ctrlZ - block) : n;
  uint32_t p = 0;
  while (p < n) {
    sLineRec* line = m_lines.NewLine();
    if (!line) {
      AssertionFailed("BuildLineTable(): NewLine() failed", edbufio_local::kSource, __LINE__);
      return false;
    }
    uint32_t begin = p;
    if (p < stop) {
      const char* lf = static_cast<const char*>(std::memchr(block + p, '\n', stop - p));
      p = lf ? static_cast<uint32_t>(lf - block) : stop;
    }
    uint32_t length = p - begin;
    if (p < n && block[p] == '\n') {
      if (length && block[p - 1] == '\r') {
        --length;
        m_lineEndMode = kLineEndCRLF;
      }
      ++p;
    }
    line->text = block + begin;
    line->used = static_cast<uint16_t>(length);
    line->size = static_cast<uint16_t>(p - begin);
    m_lines.Append(line);
    if (p < n && block[p] == 0x1a) {
      m_textEnded = true;
      break;
    }
  }
  return true;
}

int cEditBuffer::FormatBinaryLine(uint32_t offset, const unsigned char* first, const unsigned char* end, char* out) {
  static const char kHex[] = "0123456789abcdef";
  int w = 0;
  for (int shift = 20; shift >= 0; shift -= 4) out[w++] = kHex[(offset >> shift) & 15];
  out[w++] = ' ';
  out[w++] = ' ';
  for (int i = 0; i < 16; ++i) {
    if (first + i < end) {
      out[w++] = kHex[first[i] >> 4];
      out[w++] = kHex[first[i] & 15];
    } else {
      out[w++] = ' ';
      out[w++] = ' ';
    }
    out[w++] = ' ';
  }
  out[w++] = ' ';
  for (int i = 0; i < 16; ++i) {
    if (first + i < end) {
      unsigned char c = first[i];
      out[w++] = c < 128 && (std::isalnum(c) || std::ispunct(c) || c == ' ') ? static_cast<char>(c) : '.';
    } else {
      out[w++] = ' ';
    }
  }
  return w;
}

bool cEditBuffer::LoadBinary(cFileInStore& store) {
  if (Has(kBufDestroyed) || !store.Good()) {
    LoadFailed();
    return false;
  }
  static const char kLimit[] = "(... reached binary read limit)";
  m_lines.ClearLines();
  m_flags |= kBufNotEditable;
  std::vector<unsigned char> data(16384);
  uint64_t offset = 0;
  bool stop = false;
  while (!stop) {
    uint32_t got = store.Read(reinterpret_cast<char*>(data.data()), 16384);
    for (uint32_t at = 0; at < got && !stop; at += 16) {
      sLineRec* line = m_lines.NewLine();
      if (!line) {
        AssertionFailed("NewLine() failed", edbufio_local::kSource, __LINE__);
        return m_lines.Count() > 0;
      }
      char* text = static_cast<char*>(m_lines.Heap().Alloc(kBinaryLineArea));
      if (!text) {
        AssertionFailed("Out of memory", edbufio_local::kSource, __LINE__);
        return m_lines.Count() > 0;
      }
      line->text = text;
      line->size = kBinaryLineArea;
      if (m_lines.Count() < kBinaryLineLimit) {
        const unsigned char* from = data.data() + at;
        const unsigned char* end = data.data() + (at + 16 < got ? at + 16 : got);
        line->used = static_cast<uint16_t>(FormatBinaryLine(static_cast<uint32_t>(offset), from, end, text));
      } else {
        std::memcpy(text, kLimit, sizeof kLimit - 1);
        line->used = sizeof kLimit - 1;
        stop = true;
      }
      m_lines.Append(line);
      offset += 16;
    }
    if (got < 16384) break;
  }
  if (m_lines.Count() == 0) {
    m_lines.ResetToOneLine();
    return false;
  }
  return true;
}

bool cEditBuffer::LoadFailed() {
  m_flags |= kBufLoadFailed;
  if (Has(kBufLoadFailureReported)) GetEditPrompts()->Beep(MB_ICONSTOP);
  if (!m_lines.ResetToOneLine()) {
    m_flags |= kBufLoadFailureReported | kBufDestroyed;
    AssertionFailed("Out of memory!", edbufio_local::kSource, __LINE__);
    return false;
  }
  return true;
}

bool cEditBuffer::WriteToStore(cFileOutStore& store, int mode) {
  using namespace edbufio_local;
  const char* eol = (mode & 2) || m_lineEndMode == kLineEndLF ? "\n" : "\r\n";
  uint32_t eolLen = static_cast<uint32_t>(std::strlen(eol));
  if (Has(kBufDestroyed) || !store.Good()) return false;
  // Mode 1 writes the lines without their trailing blanks; the buffer's own lines lose them only
  // once the file is in place (SaveToFile), so that a failed save moves no position.
  std::string block;
  block.reserve(kSaveBlock);
  const char eol0 = eol[0];
  const char eol1 = eolLen > 1 ? eol[1] : 0;
  // Whether the bytes right after a line's text are the line end it is written with (as in a
  // line still in its load block): such lines, one after another in memory, go out as they stand.
  auto asItStands = [&](const sLineRec* l) {
    if (!l->next || !l->text || l->size != l->used + eolLen) return false;
    const char* after = l->text + l->used;
    if (after[0] != eol0 || (eolLen > 1 && after[1] != eol1)) return false;
    return !(mode & 1) || l->used == 0 || (l->text[l->used - 1] != ' ' && l->text[l->used - 1] != '\t');
  };
  auto flushBlock = [&] {
    if (block.empty()) return;
    store.Write(block.data(), static_cast<uint32_t>(block.size()));
    block.clear();
  };
  for (sLineRec* l = m_lines.First(); l && store.Good(); l = l->next) {
    if (asItStands(l)) {
      const char* from = l->text;
      const char* end = l->text + l->size;
      while (l->next && l->next->text == end && asItStands(l->next) &&
             static_cast<size_t>(end - from) + l->next->size <= kSaveBlock) {
        l = l->next;
        end = l->text + l->size;
      }
      const size_t run = static_cast<size_t>(end - from);
      if (block.size() + run > kSaveBlock) flushBlock();
      // A run that fills most of a block (the lines of a load block) is written from where it
      // lies, without a copy.
      if (block.empty() && run >= kSaveBlock / 2) {
        store.Write(from, static_cast<uint32_t>(run));
        continue;
      }
      block.append(from, run);
      continue;
    }
    uint32_t ending = l->next ? eolLen : 0;
    uint32_t used = l->used;
    if (mode & 1)
      while (used > 0 && (l->text[used - 1] == ' ' || l->text[used - 1] == '\t')) --used;
    if (block.size() + used + ending > kSaveBlock) flushBlock();
    if (used + ending > kSaveBlock) {
      store.Write(l->text, used);
      store.Write(eol, ending);
      continue;
    }
    block.append(l->text, used);
    block.append(eol, ending);
  }
  if (!block.empty()) store.Write(block.data(), static_cast<uint32_t>(block.size()));
  store.Flush();
  return store.Good();
}

bool cEditBuffer::SaveToFile(int writeMode, std::string* why) {
  using namespace edbufio_local;
  std::string folder = FolderOf(m_path);
  HANDLE h = INVALID_HANDLE_VALUE;
  std::string temp;
  for (int tries = 0; tries < 100 && h == INVALID_HANDLE_VALUE; ++tries) {
    char name[40];
    wsprintfA(name, "~sv%05lx%03x.tmp", static_cast<unsigned long>(GetCurrentProcessId() & 0xfffff),
              (++g_tempCounter) & 0xfff);
    temp = folder + name;
    h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    *why = "Failed to open the file.";
    return false;
  }
  bool ok;
  {
    cFileOutStore store(h);
    ok = WriteToStore(store, writeMode);
  }
  if (!CloseHandle(h)) ok = false;
  // The text seen in place in the file about to be replaced becomes the buffer's own first.
  if (ok && m_lines.Heap().HoldsFileView() && lstrcmpiA(m_inPlacePath.c_str(), m_path.c_str()) == 0 &&
      !m_lines.Heap().TakeFileViewIntoMemory())
    ok = false;
  // An existing file is replaced in place of itself, so it keeps its mode and owner.
  if (ok) {
    const bool exists = GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES;
    ok = exists ? ReplaceFileA(m_path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                : MoveFileExA(temp.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  if (!ok) {
    DeleteFileA(temp.c_str());
    *why = "Could not write file.";
    return false;
  }
  // The file holds the lines without their trailing blanks: now the buffer drops them too, and
  // the listeners hear where.
  if (writeMode & 1) TrimAllLines(static_cast<uint32_t>((writeMode & 2) || m_lineEndMode == kLineEndLF ? 1 : 2));
  return true;
}

void cEditBuffer::AnnounceSaved() {
  // While the listeners hear of the save the buffer is saving: a listener that keeps what it
  // read of the file tells its own save from another program's change by it.
  m_flags |= kBufSaving;
  AdviseListeners(kFileSaved);
  m_flags &= ~kBufSaving;
}

bool cEditBuffer::SaveBuffer() {
  using namespace edbufio_local;
  if (m_member.IsMember() && !Has(kBufDestroyed)) {
    // A member's text goes back into its class's source through the symbol.
    if (!IsModified()) return true;
    std::string spec;
    if (!m_member.SaveSymbol(&spec)) return false;
    if (!spec.empty()) m_path = spec;
    AnnounceSaved();
    DeleteAutoSave();
    edbufspec::BufferSaved(*this);
    return true;
  }
  if (Has(kBufDestroyed) || m_path.empty()) return false;
  if (!IsModified()) return true;
  uint64_t onDisk = DiskTime(m_path);
  if (onDisk && m_fileTime && onDisk > m_fileTime) {
    if (!GetEditPrompts()->AskYesNo("The file has changed on disk. Overwrite?")) return false;
  }
  DWORD attrs = GetFileAttributesA(m_path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
    GetEditPrompts()->Message(DisplayName() + " could not be saved.\nThe file is read only on disk.",
                              MB_ICONEXCLAMATION);
    return false;
  }
  cBackupMaker* backups = GetBufferBackupMaker();
  if (backups && backups->GetOnSave() && !backups->MakeBackup(m_path)) {
    GetEditPrompts()->Beep(MB_OK);
    if (!g_backupFailureShown) {
      g_backupFailureShown = true;
      GetEditPrompts()->Message(
          "Failed to make a backup of the specified file. The backup path specified in the editor options may be "
          "invalid, or the backup disk may be full.\n",
          MB_ICONSTOP);
    } else {
      GetEditPrompts()->PaneMessage("Failed to make backup file");
    }
  }
  std::string why;
  if (!SaveToFile(RemoveTrailingSpaces() ? 1 : 0, &why)) {
    GetEditPrompts()->Message(DisplayName() + " could not be saved.\n" + why, MB_ICONEXCLAMATION);
    return false;
  }
  UpdateFileTime();
  AnnounceSaved();
  DeleteAutoSave();
  m_changes = 0;
  m_lines.Undo().Clear();
  SetFlag(kBufModified, false);
  // The listeners heard that the text is on disk: the next change is news to them again.
  m_cleanAnnounced = true;
  edbufspec::BufferSaved(*this);
  return true;
}

namespace edbufio_trim {
bool g_trimOnSave = true;
}  // namespace edbufio_trim

bool cEditBuffer::TrimOnSave() { return edbufio_trim::g_trimOnSave; }
void cEditBuffer::SetTrimOnSave(bool on) { edbufio_trim::g_trimOnSave = on; }
