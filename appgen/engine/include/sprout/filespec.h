// The hand-off to the running environment: its main window (class "Peerline Dbgr Class") is
// found among the windows of the user's own desktop, and each request is a synchronous send of a
// private message whose lParam is a global atom holding a path; the atom lives only during the
// send.
#pragma once

#include <string>

#include <pf/types.h>

#include "sprout/generator.h"

namespace sprout {

constexpr UINT kMsgOpenProject = 0x802;
constexpr UINT kMsgGenOptionFile = 0x825;
// A global atom holds at most this many characters.
constexpr size_t kMaxAtomText = 255;

class CEnvironmentLink : public EnvironmentLink {
 public:
  // `program` is the environment's program file, started by StartEnvironment when no environment
  // window is there; empty for a link that never starts anything.
  explicit CEnvironmentLink(std::string program = {}) : program_(std::move(program)) {}

  bool FindEnvironmentWindow();
  // The environment window is there, or the program was started and showed it within the sixth
  // tick of a 100 ms timer.
  bool StartEnvironment();
  // The receiver's answer, or 0 when there is no window or the text does not fit an atom.
  LRESULT SendAtomMessage(UINT msg, WPARAM wParam, const std::string& text);

  bool OpenProject(const std::string& projectFile) override;
  bool GenerateOptionFile(const std::string& optionFile, int platform, int kind) override;

  HWND Window() const { return window_; }

 private:
  std::string program_;
  HWND window_ = nullptr;
};

// The environment's program beside the running program: "<program folder>\ATRIUM.EXE".
std::string EnvironmentProgramBesideModule();

}  // namespace sprout
