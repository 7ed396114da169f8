// The message spy (view kind 17): the windows and messages chosen, the hooks that see what those
// windows receive, the ring of the last 200 recorded messages, the spy view's lines and the spy
// log file. The view's window, its dialogs and menus are the shell's.
//
// The spied windows may be another program's: the hooks are set on each spied window's thread,
// and the layer hands a hook on another program's thread (of the same user) a copy of each message
// that thread takes or is sent, on the thread that set it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbg/viewmgr.h"

namespace SpyRing {
constexpr int kSize = 200;
struct Entry {
  uint32_t window = 0, message = 0, wParam = 0, lParam = 0;
  uint16_t serial = 0;
};
void Reset();
void SetIndices(int count, int oldest, int newest);
int GetCount();
// The entry at position n counted from the oldest (0 the oldest); false past the count.
bool EntryAt(int n, Entry* out);
bool Newest(Entry* out);
uint16_t MessageOf(int n);
// True while recorded entries are not yet shown (count: how many).
bool HasNew(int* count);
void ConsumeOne();
}  // namespace SpyRing

namespace SpyText {
// "         hWnd  msg#  message                wParam   lParam"
extern const char kHeader[];
// "[00007]  00001A2B  0111  WM_COMMAND" and blanks to 24 characters of name, "5678   00000000".
std::string Line(const SpyRing::Entry& e);
// A window in the dialogs' lists: its handle in 8 hexadecimal digits, ": ", its text or, when it
// has none, "class " and its class name.
std::string WindowEntry(HWND hwnd);
// The handle an entry's first 8 hexadecimal digits name (null when they do not).
HWND WindowOfEntry(const std::string& entry);
}  // namespace SpyText

namespace SpyMsgs {
// Categories (bits of a 16-bit set): 0 Mouse, 1 Windows, 2 Input, 3 System, 4 Clipboard, 5 DDE,
// 6 Init, 7 Non-Client, 8 Other.
constexpr uint16_t kAllCategories = 0x1FF, kNoCategories = 0;
struct Item {
  std::string name;
  uint16_t number = 0;
};
// The named messages of the categories, in number order; without WM_NCPAINT for the
// message-breakpoint dialog.
std::vector<Item> List(uint16_t categories, bool forBreakpoints = false);
// Every named message (the Post Message dialog's list).
std::vector<Item> All();
}  // namespace SpyMsgs

namespace SpyHooks {
// The validity sets of the dialogs with a window field, complete: Post Message's {0, 1, 2, 3}
// and the message breakpoint's {0, 1}.
constexpr uint8_t kPostComplete = 0x0F, kBreakComplete = 0x03;
void Init();
// The spy window, told of each recorded message (message 0x600, wParam the count, lParam the
// newest index << 16 | the oldest).
void SetSpyWindow(HWND hwnd);
constexpr UINT kRecorded = 0x600;
// Windows never offered (the debugger's own and their children): asked of the host.
void SetExcluded(std::function<bool(HWND)> excluded);
// Sets the get-message and call-window hooks on each spied window's thread; once.
bool Install();
void Remove();
bool Installed();
void AddWindow(HWND hwnd);
void ClearWindows();
void DropDeadWindows();
bool FindWindow(HWND hwnd);
const std::vector<HWND>& Windows();
bool IsSelected(uint16_t message);
void SelectMessage(uint16_t message);
void ClearMessages();
std::vector<uint16_t> SelectedMessages();
// Records a message of a spied window whose number is selected.
void Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The titled top-level windows of every program of the user (the excluded left out), each with
// its titled children.
struct TreeEntry {
  HWND window = nullptr;
  std::vector<HWND> children;
};
void BuildWindowTree();
void Refresh();
const std::vector<TreeEntry>& Tree();
}  // namespace SpyHooks

namespace SpyLog {
// The file-name prompt: false when cancelled.
using FilePrompt = std::function<bool(const std::string& title, const std::string& filter, std::string* path)>;  // as ViewFile::Prompt
void SetFilePrompt(FilePrompt prompt);
// Asks for the log's name ("Spy Log Name", "*.spy"), creates or truncates it; logging on.
void Open();
void Close();
void TogglePause();
bool IsLogging();
bool IsPaused();
const std::string& Path();
// Writes every recorded message not yet written (when logging and not paused), each line ended
// by CR LF. Messages recorded while paused are never written.
void WriteNew();
}  // namespace SpyLog

namespace SpyView {
// The view's line count and current line from the ring (kind 17).
void Rebuild(ViewRec& view);
}  // namespace SpyView

namespace Spy {
// The spy's state at start: an empty ring, hooks off, categories {Windows}.
void Init();
void SetHooks(bool on);
bool HooksOn();
void RemoveHooks();
uint16_t Categories();
void SetCategories(uint16_t set);
// Clear: an empty ring and view.
void Clear();
}  // namespace Spy
