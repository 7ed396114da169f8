// Block write through a temporary file or by appending, and the pane window commands.
#include "edwblock.h"

#include <algorithm>
#include <cstring>

#include "dbgutil.h"
#include "edbuffer.h"
#include "edfiledlg.h"
#include "editprompt.h"
#include "edpane.h"

namespace edwblock {

namespace {

// While this is empty, WriteBlockCommand runs RunWriteBlockDialog; a function set here takes its
// place.
WriteBlockDialog g_dialog;
uint32_t g_tempCounter = 0;

// The separator is kept so that a file name can be appended directly: "C:\a\b.txt" gives "C:\a\",
// "C:b.txt" gives "C:", and a bare name gives an empty string.
std::string FolderOf(const std::string& path) {
  std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

void Stop(const char* text) { GetEditPrompts()->Message(text, MB_ICONSTOP); }

// Gathers the bytes into a buffer and writes it out when it fills; every write must take all it
// was given.
class cBlockOut {
 public:
  // The handle stays the caller's to close. There is no flush on destruction, so whoever puts
  // bytes must call Flush at the end, as WriteStream does on each of its returns.
  explicit cBlockOut(HANDLE h) : m_handle(h) { m_pending.reserve(kChunk); }
  void Put(const char* bytes, std::size_t n) {
    while (n && m_good) {
      // Never 0, because a full buffer is flushed at once. With 65530 bytes pending, 10 more are
      // split: 6 fill the chunk of 65536 and go out, and 4 stay pending. A failed flush ends the
      // loop and drops the rest.
      std::size_t take = std::min(n, kChunk - m_pending.size());
      m_pending.append(bytes, take);
      bytes += take;
      n -= take;
      if (m_pending.size() == kChunk) Flush();
    }
  }
  bool Flush() {
    if (m_good && !m_pending.empty()) {
      DWORD written = 0;
      // A successful call that took fewer bytes also counts as a failure. Once m_good is false it
      // stays so, and later calls write nothing.
      if (!WriteFile(m_handle, m_pending.data(), static_cast<DWORD>(m_pending.size()), &written, nullptr) ||
          written != m_pending.size())
        m_good = false;
      m_pending.clear();
    }
    return m_good;
  }
  bool Good() const { return m_good; }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  HANDLE m_handle;
  std::string m_pending;
  bool m_good = true;
};

bool WriteStream(cEditBuffer& buffer, const sStreamBlock& block, cBlockOut& out) {
  cLineList& lines = buffer.Lines();
  sLineRec* line = lines.LineAt(block.startLine);
  if (!line) return out.Flush();
  if (block.startLine == block.endLine) {
    uint16_t from = std::min(block.startOffset, line->used);
    uint16_t to = std::min(block.endOffset, line->used);
    if (to > from) out.Put(line->text + from, to - from);
    return out.Flush();
  }
  uint16_t from = std::min(block.startOffset, line->used);
  out.Put(line->text + from, line->used - from);
  out.Put("\r\n", 2);
  uint32_t index = block.startLine + 1;
  for (line = line->next; line && index < block.endLine; line = line->next, ++index) {
    out.Put(line->text, line->used);
    out.Put("\r\n", 2);
  }
  if (line && block.endOffset != 0) out.Put(line->text, std::min(block.endOffset, line->used));
  return out.Flush();
}

}  // namespace

bool StreamBlockOf(const cEditPane* pane, sStreamBlock* out) {
  if (!pane || !pane->Buffer() || !pane->BlockMarked()) return false;
  // The anchor and the cursor hold byte offsets in every select mode: the stream between them is
  // what is written.
  const cEditPaneState& s = pane->State();
  bool anchorFirst = s.anchorLine < s.cursorLine || (s.anchorLine == s.cursorLine && s.anchorCol <= s.cursorCol);
  out->startLine = anchorFirst ? s.anchorLine : s.cursorLine;
  out->startOffset = anchorFirst ? s.anchorCol : s.cursorCol;
  out->endLine = anchorFirst ? s.cursorLine : s.anchorLine;
  out->endOffset = anchorFirst ? s.cursorCol : s.anchorCol;
  return true;
}

bool WriteBlockToFile(cEditBuffer& buffer, const sStreamBlock& block, const std::string& path, bool append) {
  // Appending to a file that does not exist yet is handled as a new file, through the temporary
  // one.
  bool appending = append && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  HANDLE h = INVALID_HANDLE_VALUE;
  std::string temp;
  if (appending) {
    h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      Stop("Error opening file");
      return false;
    }
    // INVALID_SET_FILE_POINTER alone does not prove an error, so the last error has to be cleared
    // first to make the test after the call meaningful.
    SetLastError(NO_ERROR);
    if (SetFilePointer(h, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
      Stop("Error seeking in file");
  } else {
    // A new file next to the target, renamed over it once complete: a failure never leaves the
    // old file cut short.
    std::string folder = FolderOf(path);
    // CREATE_NEW refuses a name already in use, and the next counter value is then tried, up to
    // 100 times; another error, such as a missing folder, ends the loop at once. Process id 0x12ab
    // with counter 1 gives "~wb012ab001.tmp".
    for (int tries = 0; tries < 100 && h == INVALID_HANDLE_VALUE; ++tries) {
      char name[40];
      wsprintfA(name, "~wb%05lx%03x.tmp", static_cast<unsigned long>(GetCurrentProcessId() & 0xfffff),
                (++g_tempCounter) & 0xfff);
      temp = folder + name;
      h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
        break;
    }
    if (h == INVALID_HANDLE_VALUE) {
      Stop("Error creating file");
      return false;
    }
  }
  cBlockOut out(h);
  bool written = WriteStream(buffer, block, out);
  // The data is forced out to the disk before the rename, so that the old file is not replaced by
  // one whose contents are still only cached.
  if (written && !appending && !FlushFileBuffers(h)) written = false;
  if (!written) {
    CloseHandle(h);
    // An appended file held the user's text before: it stays, with what was written.
    if (!appending) DeleteFileA(temp.c_str());
    Stop("Error writing to file: disk may be full");
    return false;
  }
  if (!CloseHandle(h)) {
    if (!appending) DeleteFileA(temp.c_str());
    Stop("Error closing file");
    return false;
  }
  // Without the flag that allows copying, the move works only within one volume, which is why the
  // temporary file is made in the target's own folder.
  if (!appending && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp.c_str());
    Stop("Error creating file");
    return false;
  }
  return true;
}

void SetWriteBlockDialog(WriteBlockDialog dialog) { g_dialog = std::move(dialog); }

bool RunWriteBlockDialog(HWND owner, sWriteBlockChoice* choice) {
  cFileTypeDialog dialog(false, nullptr, 0, edfiledlg::DefaultFileFilter(), "Write Block", 20069);
  dialog.SetParentWindow(owner);
  dialog.SetFlags(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
  // The check box is given this local's address, so it must live until RunSave returns. The
  // caller's choice is written only after a confirmed dialog; cancelling leaves it as it was.
  int32_t append = choice->append ? 1 : 0;
  dialog.AddCheckBox(0, "&Append", &append);
  std::string path;
  if (!dialog.RunSave(&path, choice->path)) return false;
  choice->path = path;
  choice->append = append != 0;
  return true;
}

// The path in *chosen is offered to the dialog and replaced afterwards, even when the write
// failed; a cancelled dialog leaves it alone. False therefore means either cancelled or failed.
bool WriteBlockCommand(cEditPane* pane, std::string* chosen) {
  if (!pane || !pane->Buffer() || !pane->BlockMarked()) return false;
  sWriteBlockChoice choice;
  if (chosen) choice.path = *chosen;
  HWND owner = pane->Window() ? GetAncestor(pane->Window(), GA_ROOT) : nullptr;
  bool answered = g_dialog ? g_dialog(owner, &choice) : RunWriteBlockDialog(owner, &choice);
  if (!answered || choice.path.empty()) return false;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  char full[MAX_PATH] = {};
  DWORD n = GetFullPathNameA(choice.path.c_str(), sizeof full, full, nullptr);
  bool ok = false;
  sStreamBlock block;
  // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small, so
  // both cases are caught here.
  if (n == 0 || n >= sizeof full) {
    // A name that does not fit a path is refused like a file that cannot be made.
    Stop("Error creating file");
  } else if (StreamBlockOf(pane, &block)) {
    ok = WriteBlockToFile(*pane->Buffer(), block, full, choice.append);
  }
  pane->ShowStatusMessage(ok ? "" : "Write failed");
  SetCursor(old);
  if (chosen) *chosen = n && n < sizeof full ? std::string(full) : choice.path;
  return ok;
}

void ZoomPane(cEditPane* pane) {
  if (!pane || !pane->Buffer() || pane->Buffer()->Member().IsMember()) return;
  HWND frame = pane->Window() ? GetParent(pane->Window()) : nullptr;
  if (!frame) {
    AssertionFailed("Edit pane without a frame window", "edwblock", __LINE__);
    return;
  }
  RECT desk{};
  GetWindowRect(GetDesktopWindow(), &desk);
  int w = desk.right - desk.left, h = desk.bottom - desk.top;
  // Leaves a margin of a twentieth on each side, rounded down: a 1920 by 1080 desktop gives a
  // frame at 96, 54 of 1728 by 972.
  MoveWindow(frame, w / 20, h / 20, w - 2 * (w / 20), h - 2 * (h / 20), TRUE);
}

namespace {

void FocusPane(bool forward) {
  cEditPane* current = cEditPane::Current();
  cEditPane* first = cEditPane::FirstPaneOf(nullptr);
  if (!current || !first) {
    GetEditPrompts()->Beep(MB_ICONASTERISK);
    return;
  }
  cEditPane* chosen = nullptr;
  if (forward) {
    chosen = cEditPane::NextPaneOf(current, nullptr);
    if (!chosen) chosen = first;
  } else {
    cEditPane* last = nullptr;
    // Going back walks from the first pane with last one step behind. With panes A, B and C, from
    // B it stops at A; from A last is still null at the match, so the walk runs on to the end and
    // wraps to C.
    for (cEditPane* p = first; p; p = cEditPane::NextPaneOf(p, nullptr)) {
      if (p == current && last) {
        chosen = last;
        break;
      }
      last = p;
    }
    if (!chosen) chosen = last;
  }
  if (chosen && chosen->Window()) SetFocus(chosen->Window());
}

}  // namespace

void NextPane() { FocusPane(true); }
void PrevPane() { FocusPane(false); }

}  // namespace edwblock
