// An edit buffer: the lines of one file (or of an untitled text) with its flags, options part
// (line-end mode, tab size), change count and the file's time stamp; loading from files and
// input stores (binary files as a read-only hexadecimal dump) and saving through a temporary
// file renamed over the target.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ebmexten.h"
#include "edmember.h"
#include "udeline.h"

// Buffer flags.
constexpr uint32_t kBufModified = 0x001;
constexpr uint32_t kBufReadOnly = 0x002;
constexpr uint32_t kBufNotEditable = 0x004;
constexpr uint32_t kBufDestroyed = 0x008;
constexpr uint32_t kBufSaving = 0x010;
constexpr uint32_t kBufLoadFailed = 0x020;
constexpr uint32_t kBufLoadFailureReported = 0x040;
// Another part of the editor library holds the file locked (the file-lock manager's notice).
constexpr uint32_t kBufLocked = 0x2000;
// The read-only state was set by hand (a dialog or a command), not by the file: such a buffer is
// never made writable again on its own.
constexpr uint32_t kBufReadOnlySetByHand = 0x10000;

// Line-end modes.
constexpr int kLineEndCR = 1;
constexpr int kLineEndCRLF = 2;
constexpr int kLineEndLF = 3;
constexpr int kLineEndBinary = 4;

// Width of a binary dump line and of its text area.
constexpr int kBinaryLineChars = 73;
constexpr int kBinaryLineArea = 75;
// The most dump lines a binary file gives before the closing line.
constexpr uint32_t kBinaryLineLimit = 32767;

// An input store over a file handle, or over a whole file read as it was opened: raw reads, a
// position, end and good states.
class cFileInStore {
 public:
  explicit cFileInStore(const std::string& path);
  // The file `name` of the folder open as `folder`, opened as the folder's path joined with the
  // name would be (the folder's path is not looked up again). A file of at most 32,767 bytes is read
  // whole into `bytes` in the same step as the open and closed at once: the store reads from there
  // (InMemory). A longer one stays open, the store at its start.
  cFileInStore(HANDLE folder, const char* name, std::string& bytes);
  ~cFileInStore();
  cFileInStore(const cFileInStore&) = delete;
  cFileInStore& operator=(const cFileInStore&) = delete;
  bool Good() const { return (m_handle != INVALID_HANDLE_VALUE || m_memory) && !m_failed; }
  // The whole file, read with the open (see above).
  bool InMemory() const { return m_memory != nullptr; }
  std::string_view Bytes() const { return {m_memory ? m_memory : "", m_memorySize}; }
  // Bytes the file is known to hold at least (read with the open), else 0.
  int64_t KnownLength() const { return m_knownLength; }
  bool AtEnd() const { return m_end; }
  uint32_t Read(char* into, uint32_t n);
  // One read of up to n bytes into `got`, for a regular file only: its read stops short only at
  // the file's end, so a short read ends the store there and gives the file's size without asking
  // for it. False when the read was refused; the store is then as it was.
  bool ReadOnce(char* into, uint32_t n, uint32_t* got);
  int64_t Tell() const;
  void Seek(int64_t at);
  int64_t Size() const;
  HANDLE Handle() const { return m_handle; }

 private:
  HANDLE m_handle;
  bool m_failed = false;
  bool m_end = false;
  // The store alone moves its handle: the position is counted here rather than asked for. The
  // size last asked for tells a read that stopped short at it that the file ends there.
  int64_t m_position = 0;
  mutable int64_t m_knownSize = -1;
  const char* m_memory = nullptr;  // the whole file, when it was read with the open
  uint32_t m_memorySize = 0;
  int64_t m_knownLength = 0;
};

// An output store: raw writes into a file handle, good while every write went through.
class cFileOutStore {
 public:
  explicit cFileOutStore(HANDLE handle) : m_handle(handle) {}
  bool Good() const { return m_handle != INVALID_HANDLE_VALUE && !m_failed; }
  void Write(const char* from, uint32_t n);
  void Flush();

 private:
  HANDLE m_handle;
  bool m_failed = false;
};

class cEditBuffer {
 public:
  cEditBuffer();
  // Deletes the buffer's autosave copy.
  ~cEditBuffer();
  cEditBuffer(const cEditBuffer&) = delete;
  cEditBuffer& operator=(const cEditBuffer&) = delete;

  cLineList& Lines() { return m_lines; }
  uint32_t Flags() const { return m_flags; }
  bool Has(uint32_t flag) const { return (m_flags & flag) != 0; }
  // Sets or clears flags; a change of the read-only, modified or locked flag is told to the
  // buffer's window hook (the notices below).
  void SetFlag(uint32_t flag, bool on);
  bool IsModified() const { return Has(kBufModified); }
  // Counts one change and marks the buffer modified.
  void NoteChange();
  uint32_t ChangeCount() const { return m_changes; }
  // Sets the change count; the autosaver's change policy looks at the new value.
  void SetChangeCount(uint32_t n);
  // Counts a change without touching the modified flag (undo restores that flag itself).
  void CountChange();
  void ResetChangeCountQuietly() { m_changes = 0; }
  // The scratch file of the autosaver; empty until a pass first needs one.
  const std::string& AutoSavePath() const { return m_autosavePath; }
  void SetAutoSavePath(const std::string& path) { m_autosavePath = path; }
  // Every live buffer, oldest first.
  static void ForEachBuffer(const std::function<void(cEditBuffer*)>& fn);
  // Sets or clears the modified flag; the first change after the listeners were told the buffer
  // is clean (a load, or changes dropped) is announced to them as a modification.
  void SetModified(bool on);
  // Drops the buffer's changes as far as the listeners know: a modified buffer is announced as
  // clean again (its changes saved elsewhere or dropped) and is unmodified afterwards.
  void ResetModified();
  // The events the application's listeners hear of a named buffer (its kind, its Windows path).
  enum eFileEvent { kFileSaved = 0, kFileModified = 1, kFileClean = 3, kFileClosed = 6 };
  // Tells the application's notification holder, when there is one.
  void AdviseListeners(int code);

  // The buffer's window hook: the link with the edit panes that show it (the pane module installs
  // the sink). The buffer tells it: read-only set 0 and cleared 1, modified set 2 and cleared 3,
  // locked set 4 and cleared 5, its file name changed 6, a reload begins 7 and ends 8, contents
  // loaded other than by a reload 12; and it calls on the hook while it is destroyed
  // (kNoticeTerminate) and after trailing blanks were trimmed from its lines (kNoticeLinesTrimmed).
  enum eBufferNotice {
    kNoticeTerminate = -1,
    kNoticeLinesTrimmed = -2,
    kNoticeReadOnlySet = 0,
    kNoticeReadOnlyCleared = 1,
    kNoticeModifiedSet = 2,
    kNoticeModifiedCleared = 3,
    kNoticeLockedSet = 4,
    kNoticeLockedCleared = 5,
    kNoticeSpecChanged = 6,
    kNoticeReloadBegins = 7,
    kNoticeReloadEnds = 8,
    kNoticeLoaded = 12,
  };
  using tNoticeSink = void (*)(cEditBuffer* buffer, int code);
  static void SetNoticeSink(tNoticeSink sink);
  void Notify(int code);
  // The hook's count of the panes attached to the buffer: a pane adds 1 when it attaches and
  // takes 1 away when it detaches; a new line list (a load that is no reload) sets it to 0 until
  // the panes attach again.
  int HookedPanes() const { return m_hookedPanes; }
  void PaneAttached() { ++m_hookedPanes; }
  void PaneDetached() { --m_hookedPanes; }
  // Drops trailing blanks and tabs from every line. Each removal is told to the change listener
  // the holder hands out for the buffer's file (taken at the first removal): its place counts
  // `eolLength` characters per line end, as the file is written. Answers the bytes removed.
  uint32_t TrimAllLines(uint32_t eolLength);
  // The buffer leaves its name (it closes, or takes another name as Save As does): the listeners
  // of that name hear its changes dropped when it has any, then 6.
  void AnnounceClosed();
  bool CleanAnnounced() const { return m_cleanAnnounced; }
  // Whether the buffer refuses edits: read-only, not editable, locked, or a member that went away.
  bool IsReadOnly() const { return IsWriteProtected() || IsLocked(); }
  // The same without the lock: what a holder of the lock (the buffer splice) may not change.
  bool IsWriteProtected() const { return Has(kBufReadOnly) || Has(kBufNotEditable) || m_member.RefusesEdits(); }
  // Whether another part of the editor library holds the file locked.
  bool IsLocked() const { return Has(kBufLocked); }
  int LineEndMode() const { return m_lineEndMode; }
  void SetLineEndMode(int mode) { m_lineEndMode = mode; }
  uint32_t TabSize() const { return m_tabSize; }
  void SetTabSize(uint32_t size) { m_tabSize = size ? size : 1; }
  // The buffer's text options; a named file takes its extension's (or the defaults).
  const sFileTypeOptions& Options() const { return m_options; }
  void ImportRecord(const sFileTypeOptions& options);
  void ReadOptions(const cExtensionOptions& extensions);
  // Whether saving this buffer first drops trailing blanks and tabs: while the editor option
  // (TrimOnSave below) is on, unless turned off for the buffer.
  bool RemoveTrailingSpaces() const { return m_trimOnSave && TrimOnSave(); }
  void SetRemoveTrailingSpaces(bool on) { m_trimOnSave = on; }
  // The editor option "RemTrailSpaces" (on at first), for every buffer.
  static bool TrimOnSave();
  static void SetTrimOnSave(bool on);
  // The file's full Windows path; empty for an untitled buffer.
  const std::string& Path() const { return m_path; }
  // A new name is told to the window hook (notice 6).
  void SetPath(const std::string& path);
  // An untitled text (a new text not saved yet) is named "Untitled-N"; 0 for every other buffer.
  // A buffer with neither a path nor an untitled name has an empty file spec.
  int UntitledNumber() const { return m_untitled; }
  void SetUntitledNumber(int n);
  std::string UntitledName() const { return m_untitled ? "Untitled-" + std::to_string(m_untitled) : std::string(); }
  // The name in messages: the path, the untitled name, or "<anonymous>".
  std::string DisplayName() const {
    return !m_path.empty() ? m_path : m_untitled ? UntitledName() : std::string("<anonymous>");
  }

  // The bytes the heap holds for texts: what its chunks hold less the free list, the line records
  // and the undo records, plus 16. Texts shared with their load blocks and the unused end of the
  // current chunk count in full, so it is never less than the text itself.
  uint32_t GetTextSize();

  // Empties the buffer to one empty line; refused (false, an internal error) while it is locked.
  bool EmptyContents();
  // Loads the file (mode 1: an empty buffer when the file does not exist); false on failure with
  // the load-failed flag set.
  bool LoadFromFile(const std::string& path, int mode);
  // Loads from a store (mode 2: at most size bytes; size 0 or -1: unknown).
  bool LoadFromStore(cFileInStore& store, int mode, int64_t size);
  bool LoadBinary(cFileInStore& store);
  // The load of a file seen in place (`text`, `size` bytes and a zero after them) in blocks of `b`
  // bytes, as the reading load cuts them: 1 loaded, 0 failed, -1 a binary file (nothing loaded).
  int LoadInPlace(char* text, uint64_t size, uint32_t b);
  // The lines of one block of a file seen in place, as BuildLineTable cuts them: their count and
  // bytes (the line list makes their records when they are first reached). Unless the block is
  // the last (*final: the file's last bytes, or a Ctrl-Z ended the text, which sets it), the last
  // line is left for the next block, which starts at *carriedAt.
  struct sInPlaceBlock {
    uint32_t lines = 0, bytes = 0;
    bool lastOpen = false;
  };
  sInPlaceBlock ScanInPlaceBlock(const char* block, uint32_t total, bool* final, uint32_t* carriedAt);
  // What every load does to a block of more than 32k bytes after the first: with no line feed in
  // its first 32k (or before a zero byte), the line is cut and the buffer made not editable.
  void CutLongLine(char* block, uint32_t total);
  // The end of a load: one empty line for an empty text, one after a last line that ended with
  // its line end; false when no record could be had.
  bool EndLoadedText();
  // The line-end mode a first block shows: 1, 2, 3 or 4 (binary, marking the buffer not editable).
  int DetectLineEnds(const char* block, uint32_t n);
  static int LineEndsOf(const char* block, uint32_t n);  // the same, the buffer left alone
  // Whether no line of the text a load of `store` (at its start, `size` bytes) would give can
  // hold `bytes`: a file small enough to be its own first block is read whole into `scratch` and
  // looked through once, as the lines of a text file are pieces of its bytes. False when that
  // cannot tell (a larger file, a binary one shown as its dump, a failed read); the store is then
  // back at its start for the load. A `size` below 0 is not known yet: the store, a regular file,
  // is then read in one read of a byte more than such a block, and `size` becomes the file's size
  // when that read stopped short (else it stays unknown).
  static bool TextCannotHold(cFileInStore& store, int64_t& size, std::string_view bytes, std::string& scratch);
  // Cuts a block into line records appended to the list; false when no record could be had.
  bool BuildLineTable(char* block, uint32_t n);
  // Whether a load of a whole file of at least this many bytes sees the file in place (the
  // buffer heap's view of it) rather than reading it; the files' lines are the same either way.
  static uint64_t InPlaceLoadsFrom();
  static void SetInPlaceLoadsFrom(uint64_t bytes);  // UINT64_MAX: never
  static int FormatBinaryLine(uint32_t offset, const unsigned char* first, const unsigned char* end, char* out);
  bool LoadFailed();

  // Saves a modified named buffer (a member buffer through its symbol): true when saved or
  // nothing to save.
  bool SaveBuffer();
  // The member record (empty unless the buffer holds a class member).
  cMemberRecord& Member() { return m_member; }
  const cMemberRecord& Member() const { return m_member; }
  // Writes the lines (mode 1: trim trailing blanks first; 2: line feeds whatever the mode).
  bool WriteToStore(cFileOutStore& store, int mode);
  // Takes the file's time stamp on disk as the buffer's.
  void UpdateFileTime();
  // Whether another program changed the named file on disk since it was loaded or saved (or
  // since a reload was last declined).
  bool IsChangedOnDisk() const;
  // A declined reload: this change is not asked about again, but a save still warns.
  void DeclineDiskChange();
  // Loads the file again in place of the buffer's lines; false when it cannot be read.
  bool Reload();

 private:
  // The kind the listeners know the buffer by: a member, a file, an untitled text or none.
  int ListenerKind() const;
  bool SaveToFile(int writeMode, std::string* why);
  // Tells the listeners of a completed save, the saving flag set meanwhile.
  void AnnounceSaved();
  void AskAutoSaver();
  void DeleteAutoSave();

  cLineList m_lines;
  uint32_t m_flags = 0;
  uint32_t m_changes = 0;
  int m_lineEndMode = kLineEndCRLF;
  uint32_t m_tabSize = 8;
  bool m_trimOnSave = true;
  int m_untitled = 0;
  sFileTypeOptions m_options;
  bool m_reloading = false;
  int m_hookedPanes = 0;
  std::string m_path;
  std::string m_autosavePath;
  uint64_t m_fileTime = 0;
  uint64_t m_declinedTime = 0;
  cMemberRecord m_member{this};
  // Set when Ctrl-Z ended the text: nothing after it is read.
  bool m_textEnded = false;
  // The file whose view the heap holds, while it does (a save over it takes the text into memory).
  std::string m_inPlacePath;
  // The listeners were told the buffer is clean: its next modification is announced.
  bool m_cleanAnnounced = false;
};
