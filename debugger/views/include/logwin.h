// The log view (kind 2) and the log file: the kernel's character output becomes numbered lines,
// the last 200 kept in a ring the view shows; each line also goes to the log file while one is
// open and not paused. A line starts with the area letter and the category letter of a command
// name ("DS..." becomes "Data Show: ...").
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/viewmgr.h"

namespace LogWin {
constexpr int kRing = 200;
constexpr int kLineMax = 255;
// The set-up of a log view: width 64, its output procedures and commands; resets the ring, the
// counter and the file, and takes over the kernel's character output.
void Setup(ViewRec& view);
// One character of the kernel's output (30 or NUL ends the line).
void PutChar(uint32_t ch);
// The ring's lines, oldest first, and the last completed line.
int Count();
std::string Entry(int n);  // 1-based, as the view's line n
const std::string& LastLine();
uint32_t LinesWritten();
// The commands: open (asks prompt 27 for the path), close and pause the log file.
void OpenFile();
void CloseFile();
void PauseFile();
bool FileOpen();
bool Paused();
// The host's check mark of a view kind's menu item: Pause Log File (19803 of kind 2) is checked
// while the file is paused.
constexpr unsigned kPauseItem = 19803;
void SetMenuCheck(std::function<void(int kind, unsigned id, bool on)> check);
const std::string& FilePath();
}  // namespace LogWin
