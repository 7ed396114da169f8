// The conditional stack that decides which makefile lines are read, and the actions of the other
// directives (!UNDEF, !ERROR, !MESSAGE, !CMDSWITCHES and the dot directives).
#pragma once

#include <cstdint>
#include <string>

#include "pf/result.h"

namespace tinker {

class Lexer;

enum DirectiveKind : int32_t { kDirectiveConditional = 6, kDirectiveBang = 7, kDirectiveDot = 8 };

class ConditionalStack {
 public:
  static constexpr int kSlots = 32;
  enum State : uint8_t { kWaiting = 0, kActive = 1, kDone = 2 };

  pf::Status ConditionalStep(bool value, int subKind);
  bool IsActive();
  // Whether the condition of a conditional directive of this kind can change what is read.
  bool ConditionMatters(int subKind);
  int Level() const { return level_; }
  void Reset() { level_ = -1; }
  // At the end of the makefile: an !IF still open is an error, reported where it was written.
  pf::Status CheckAllClosed() const;

 private:
  void Initialise();
  bool ParentActive() const { return level_ == 0 || slots_[level_ - 1] == kActive; }

  uint8_t slots_[kSlots] = {};
  int level_ = -1;
  // Where the open !IF of each level was written, for the message of one left open.
  struct Opening {
    std::string file;
    int line = 0;
  };
  Opening openings_[kSlots];
};

ConditionalStack& Conditionals();

// Performs one directive; `value` is the condition of !IF and the !ELSEIF kinds. When a
// conditional leaves the current branch inactive the lexer (when given) goes into skipping mode.
pf::Status DoDirective(int kind, int subKind, const std::string& text, bool value, Lexer* lexer);

}  // namespace tinker
