// What the debugger kernel needs of the program that hosts it: the logo window, the caption's
// status field, the assertion dialog, the log view's debug text and the exception table of the
// debugger settings. The host installs its procedures (DbgLink::Install: the main program paints
// its caption and takes its settings' exception list); without them (the headless front ends, the
// tests) each call is kept in a record they read (DbgLink::Calls) and the exception table holds
// the system's usual entries.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LogoWin {
// Closes the start-up logo window when it is up.
void Close();
}  // namespace LogoWin

namespace TitleBar {
// Paints the text in the status field over the main window's caption (colour index).
void PaintStatus(int length, const char* text, int colour);
// Repaints the caption.
void Update();
// The text the status field shows (empty when none) and its colour index.
std::string Shown(int* colour);
}  // namespace TitleBar

namespace WnClass {
// Shows a fatal message and returns.
void AssertDialog(int code, const char* message);
}  // namespace WnClass

namespace LogView {
// Takes the debug layer's current debug text and adds it to the trace buffer as a line of kind 11.
void AddDebugText();
}  // namespace LogView

namespace DbgOptions {
struct ExceptionEntry {
  uint32_t code;
  uint32_t action;  // 1: passed to the program at first chance without stopping
  const char* name;
};
// The exception table of the debugger settings: answers the count, and the table when out is given.
int GetExceptionTable(const ExceptionEntry** out);
}  // namespace DbgOptions

namespace DbgLink {
// The host's procedures; an empty one keeps its calls in the record.
struct HostProcs {
  std::function<void()> closeLogo;
  std::function<void(const std::string& text, int colour)> paintStatus;
  std::function<void()> updateCaption;
  std::function<std::string(int* colour)> shownStatus;
  std::function<void(int code, const char* message)> assertDialog;
  // The exception table (the entries' names stay valid until the next call).
  std::function<std::vector<DbgOptions::ExceptionEntry>()> exceptionTable;
};
void Install(HostProcs procs);
// What the procedures were asked while no host procedure was installed, one line a call ("status <colour> <text>", "logo close",
// "assert <code> <message>", "caption update").
std::vector<std::string>& Calls();
// The exception table answered by DbgOptions::GetExceptionTable (names are copied).
void SetExceptionTable(const std::vector<DbgOptions::ExceptionEntry>& table);
// The text last painted in the caption's status field.
const std::string& StatusText();
}  // namespace DbgLink
