// Test support of the source editor: prompts that record what the editor says, and buffers
// filled with given lines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "edbuffer.h"
#include "editprompt.h"

namespace texttest {

// Installed while it lives: messages (after `messagePrefix`), beeps and pane messages go to
// `log`; every question is answered No.
class RecordingPrompts final : public iEditPrompts {
 public:
  explicit RecordingPrompts(std::string messagePrefix = "")
      : m_prefix(std::move(messagePrefix)), m_previous(SetEditPrompts(this)) {}
  ~RecordingPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back(m_prefix + text); }
  bool AskYesNo(const std::string&) override { return false; }
  void Beep(UINT) override { log.push_back("beep"); }
  void PaneMessage(const std::string& text) override { log.push_back("pane: " + text); }
  std::vector<std::string> log;

 private:
  std::string m_prefix;
  iEditPrompts* m_previous;
};

// Replaces the buffer's text with the lines (at least one).
inline void FillLines(cEditBuffer& b, const std::vector<std::string>& lines) {
  b.EmptyContents();
  cLineList& list = b.Lines();
  list.SetText(list.First(), lines[0].data(), static_cast<uint32_t>(lines[0].size()));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    sLineRec* l = list.NewLine();
    list.SetText(l, lines[i].data(), static_cast<uint32_t>(lines[i].size()));
    list.Append(l);
  }
}

// A top-level window of its own class for panes to live in (hidden until shown), destroyed with
// the object.
class TestFrame {
 public:
  explicit TestFrame(const char* className) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  }
  ~TestFrame() {
    if (hwnd) DestroyWindow(hwnd);
  }
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;
  HWND hwnd = nullptr;
};

}  // namespace texttest
