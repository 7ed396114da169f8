// The spy view's window side (view kind 17): its lines over the spy ring, the log file's name
// prompt, the commands of its menu (log open, close and pause, spy on and off, the Spy Messages,
// Specify Windows, Post Message and Set Message Breakpoint dialogs, clearing) and the message the hooks post for each
// recorded message.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace atrium::SpyWin {
constexpr int kKind = 17;
// The view's content, the commands' procedures and the windows the spy never offers (the
// environment's own): once at start.
void Init();
// Message 0x600 at the spy view's window: the log gets the new messages and the view redraws.
void OnRecorded(HWND view);
// The spy view's window was made or went: the hooks tell it of new messages.
void SetWindow(HWND view);
// The debug session ended: the hooks go (Spy Enabled unchecked).
void SessionEnded();
// The check marks of the menu: Pause while paused, Spy Enabled while spying.
void CheckMenu(HMENU menu);
// The dialogs (modal over the main window); true when closed with OK (Post Message: with Exit and
// Post).
bool ShowMessageDialog();
bool ShowWindowDialog();
bool ShowPostDialog();
// Set Message Breakpoint: the window chosen and its messages (at most 128), in the order chosen.
struct BreakChoice {
  uint32_t window = 0;
  std::vector<uint16_t> messages;
};
bool ShowBreakDialog(BreakChoice* out);
}  // namespace atrium::SpyWin
