// The log view and the log file (logwin.h).
#include "logwin.h"

#include <windows.h>

#include <cstdio>
#include <deque>

#include "dbg/kernel.h"
#include "dbgtext.h"
#include "prompt.h"

namespace LogWin {
namespace {
struct LwState {
  std::deque<std::string> ring;
  std::string line;
  int position = 0;      // 0 line start, 1 after the area word, 2 inside the text
  uint32_t counter = 0;  // completed lines
  std::string last;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string path;
  bool paused = false;
};
LwState lw;
std::function<void(int, unsigned, bool)> lw_check;

void LwCheckPause() {
  if (lw_check) lw_check(2, kPauseItem, lw.paused);
}

const char* LwAreaName(char letter) {
  switch (letter) {
    case 'A': return "Assembly";
    case 'B': return "Bpt";
    case 'C': return "Call";
    case 'D': return "Data";
    case 'F': return "Module";
    case 'H': return "Help";
    case 'L': return "Log";
    case 'M': return "Memory";
    case 'P': return "Proc";
    case 'R': return "Regs";
    case 'S': return "Source";
    case 'T': return "Thread";
    case 'W': return "Watch";
    case 'G': return "Global";
    default: return "";
  }
}

void LwRefresh() { ViewMgr::RefreshKinds(1u << 2); }

void LwClose() {
  // The counter right-aligned in five columns, its first column an opening bracket; a number of
  // five or more digits widens the bracket instead of losing its leading digits.
  ++lw.counter;
  char number[16];
  std::snprintf(number, sizeof number, "%5u", unsigned(lw.counter));
  std::string text = number;
  if (text[0] == ' ')
    text[0] = '[';
  else
    text.insert(text.begin(), '[');
  text += "] ";
  text += lw.line;
  lw.last = text;
  lw.ring.push_back(text);
  if (lw.ring.size() > size_t(kRing)) lw.ring.pop_front();
  if (lw.file != INVALID_HANDLE_VALUE && !lw.paused) {
    std::string out = text + "\r\n";
    DWORD written = 0;
    WriteFile(lw.file, out.data(), DWORD(out.size()), &written, nullptr);
  }
  lw.line.clear();
  lw.position = 0;
  LwRefresh();
}

void LwRedraw(ViewRec& v) {
  v.lineCount = uint16_t(lw.ring.size());
  v.previousLine = v.currentLine;
  v.currentLine = v.lineCount;
  v.dirty = 1;
}

void LwHeader(ViewRec& v) {
  ViewOut::PutString(v.output, uint16_t(lw.last.size()), lw.last.c_str());
  if (!lw.last.empty()) ViewOut::PutString(v.output, 1, "  ");
  if (lw.file != INVALID_HANDLE_VALUE) {
    ViewOut::PutString(v.output, 5, "File: ");
    ViewOut::PutString(v.output, uint16_t(lw.path.size()), lw.path.c_str());
    if (lw.paused) ViewOut::PutString(v.output, 9, " (paused)");
  } else {
    ViewOut::PutString(v.output, 12, "(no log file)");
  }
}

void LwBody(ViewRec& v) {
  const std::string e = Entry(v.drawLine);
  for (char c : e) ViewOut::PutChar(v.output, c);
}
}  // namespace

void Setup(ViewRec& view) {
  view.width = 64;
  view.hits.savedWidth = 64;
  view.selWidth = 64;
  view.redraw = LwRedraw;
  view.outputs.slot[ViewOutputTable::Header] = LwHeader;
  view.outputs.slot[ViewOutputTable::Body] = LwBody;
  CloseFile();
  lw = LwState{};
  dbg::TargetOps.putChar = PutChar;
}

void PutChar(uint32_t ch) {
  const char c = char(ch & 0xFF);
  if (ch == dbg::kEndOfLine || c == 0 || lw.line.size() >= size_t(kLineMax)) {
    LwClose();
    return;
  }
  if (lw.position == 0 && c >= 'A' && c <= 'Z') {
    lw.line = LwAreaName(c);
    lw.line += ' ';
    lw.position = 1;
  } else if (lw.position == 1 && c >= 'A' && c <= 'Z') {
    char cat[11] = {};
    DbgText::GetCommandCategory(c, 10, cat);
    lw.line += cat;
    lw.line += ": ";
    lw.position = 2;
  } else {
    lw.line += c;
    lw.position = 2;
  }
  if (lw.line.size() > size_t(kLineMax)) lw.line.resize(size_t(kLineMax));
}

int Count() { return int(lw.ring.size()); }
std::string Entry(int n) { return n >= 1 && n <= Count() ? lw.ring[size_t(n - 1)] : std::string(); }
const std::string& LastLine() { return lw.last; }
uint32_t LinesWritten() { return lw.counter; }
bool FileOpen() { return lw.file != INVALID_HANDLE_VALUE; }
bool Paused() { return lw.paused; }
const std::string& FilePath() { return lw.path; }

void OpenFile() {
  CloseFile();
  LwRefresh();
  bool accepted = false;
  std::string path;
  Prompt::AskText(27, &accepted, 258, &path);
  if (!accepted) return;
  if (path.empty() || path == " ") {
    ViewMgr::RequestUpdate(false, 54);
    return;
  }
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ViewMgr::RequestUpdate(true, 52);
    return;
  }
  lw.file = h;
  lw.path = path;
  lw.paused = false;
  LwRefresh();
}

void CloseFile() {
  if (lw.file != INVALID_HANDLE_VALUE) {
    CloseHandle(lw.file);
    lw.file = INVALID_HANDLE_VALUE;
    lw.path.clear();
    // A closed file is no longer paused, and its menu item says so.
    if (lw.paused) {
      lw.paused = false;
      LwCheckPause();
    }
  }
  LwRefresh();
}

void PauseFile() {
  if (lw.file == INVALID_HANDLE_VALUE) return;
  lw.paused = !lw.paused;
  LwCheckPause();
  LwRefresh();
}

void SetMenuCheck(std::function<void(int kind, unsigned id, bool on)> check) { lw_check = std::move(check); }
}  // namespace LogWin
