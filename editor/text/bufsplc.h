// The buffer splice: how the browser and class editing read a source file's text and rewrite an
// extent of it through the editor's buffer of the file. A file already open in the editor keeps
// the change in its buffer for the user to save; a file the splice had to load is written back
// when the splice closes. Offsets count each line end as one character.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class cEditBuffer;

// Message numbers of the splice's reports.
constexpr int kSpliceExtentTooBig = 3201;
constexpr int kSpliceReadTooBig = 3202;
constexpr int kSpliceBadExtent = 3203;
constexpr int kSpliceBadNewline = 3204;
constexpr int kSpliceReadOnly = 3207;

// Where the splice's numbered reports go (the application's error records); by default they are
// shown as messages.
using SpliceReportFn = std::function<void(int id, const std::string& text)>;
void SetSpliceReports(SpliceReportFn fn);
// The file lock manager's lock (true) and unlock (false) of a file: a splice holds the lock of
// its buffer's file while it is open (the buffer refuses the user's edits meanwhile). A refused
// lock is kept out of the splice's record only. Without a function set here the application's
// file-lock table locks.
using SpliceFileLockFn = std::function<bool(const std::string& path, bool lock)>;
void SetSpliceFileLock(SpliceFileLockFn fn);

class cBufferSplice {
 public:
  cBufferSplice() = default;
  ~cBufferSplice() { Close(); }
  cBufferSplice(const cBufferSplice&) = delete;
  cBufferSplice& operator=(const cBufferSplice&) = delete;

  // Opens the buffer of a file (created empty for a missing file when `create`); false when the
  // file cannot be loaded or looks binary.
  bool Open(const std::string& path, bool create);
  // Works on a buffer its owner keeps (one that is not a shared file buffer): the splice takes
  // no reference and no lock, and closing it neither saves nor releases the buffer.
  bool OpenOn(cEditBuffer* buffer);
  void Close();
  bool Seek(int32_t offset);
  int32_t Tell() const { return m_read; }
  // The rest of the current line followed by a CR; false at the end or with nothing open.
  bool ReadLine(std::string* out);
  // The whole text with LF line ends and none after the last line.
  bool ReadAll(std::string* out);
  // Replaces the extent with the text ('\n' or "\r\n" line ends); the old text into *old when
  // given. Afterwards the extent covers the new text.
  bool ReplaceWithText(const std::string& text, std::string* old = nullptr);
  bool CopyExtent(std::string* out);
  bool IsBufferReadOnly() const;
  cEditBuffer* Buffer() const { return m_buffer; }

  // The extent: start (2147483647: the end of the text), length (0: an insertion point), bias.
  int32_t extentStart = -1;
  int32_t extentLength = 0;
  int32_t extentBias = 0;
  bool changed = false;
  bool allowReadOnly = false;

 private:
  bool PositionExtent(uint32_t* line, uint16_t* col, int32_t* first);
  void Report(int id, const std::string& text) const;

  cEditBuffer* m_buffer = nullptr;
  bool m_borrowed = false;
  std::string m_lockedPath;
  bool m_suspended = false;
  int32_t m_read = 0;
  bool m_atEnd = false;
};
