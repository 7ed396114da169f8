// Conditional directives and directive actions.
#include "conditionals.h"

#include <cstring>

#include "diagnostics.h"
#include "lexer.h"
#include "macros.h"
#include "run_options.h"
#include "run_state.h"
#include "text_helpers.h"

namespace tinker {

namespace {

// Keeps track of nested conditionals and carries out directives where the text around them is
// active. Each level has one slot: active while its branch is read, waiting while no branch has
// been taken, done once one has. DoDirective works out the tests for defined macros, moves the
// stack with ConditionalStep and puts the lexer into its skipping mode when the new state is not
// active. Other directives change macros, options or target tables.
constexpr int kLexerSkipping = 2;


}  // namespace

void ConditionalStack::Initialise() {
  // Slot 0 stands for the text outside any !IF, so it starts active. A negative level_ marks a
  // stack not yet set up; the methods that need the slots then call this first.
  std::memset(slots_, kActive, sizeof slots_);
  level_ = 0;
}

bool ConditionalStack::IsActive() {
  if (level_ < 0) Initialise();
  return slots_[level_] == kActive;
}

// Tells whether a condition's value can change anything. An opening directive counts in active
// text, a later branch only while none has been taken: after a true !IF, the condition of its
// !ELSEIF does not matter.
bool ConditionalStack::ConditionMatters(int subKind) {
  if (level_ < 0) Initialise();
  if (subKind == 1 || subKind == 2 || subKind == 7) return slots_[level_] == kActive;
  return slots_[level_] == kWaiting && ParentActive();
}

pf::Status ConditionalStack::ConditionalStep(bool value, int subKind) {
  if (level_ < 0) Initialise();
  // A branch or an end needs an open !IF: without one the rest of the makefile would be
  // skipped, or a misplaced !ENDIF pass unnoticed.
  if ((subKind >= 3 && subKind <= 6) || subKind == 8) {
    if (level_ == 0) {
      // Indexed by subKind; the empty names belong to kinds that the test above does not let
      // through.
      static const char* const kNames[] = {"", "", "", "!ELSEIF", "!ELSEIFDEF", "!ELSE", "!ENDIF", "", "!ELSEIFNDEF"};
      return FatalError(MsgSyntax, kExitFatal, kNames[subKind], "no !IF is open for this directive");
    }
  }
  uint8_t& slot = slots_[level_];
  switch (subKind) {
    case 1:
    case 2:
    case 7: {
      // `slot` still refers to the enclosing level here. If that is not active, the new level
      // waits whatever its value is, and ParentActive keeps its later branches closed too.
      bool parent = slot == kActive;
      // Checked before the level goes up. Slot 0 is the outer text, so kSlots slots hold kSlots -
      // 1 nested conditionals.
      if (level_ + 1 >= kSlots) return FatalError(MsgConditionalNesting, kExitFatal);
      ++level_;
      slots_[level_] = parent && value ? kActive : kWaiting;
      const RunContext& context = Context();
      openings_[level_] = {context.haveMakefile ? context.makefileName : std::string(), context.line};
      break;
    }
    case 3:
    case 4:
    case 8:
      // Once a branch has been taken, the later ones are closed: with !IF 0, !ELSEIF 1, !ELSE the
      // slot goes from waiting to active to done.
      if (slot == kActive || slot == kDone)
        slot = kDone;
      else if (ParentActive() && value)
        slot = kActive;
      break;
    case 5:
      if (slot == kActive || slot == kDone)
        slot = kDone;
      else if (ParentActive())
        slot = kActive;
      break;
    case 6:
      slot = kActive;
      --level_;
      break;
    default: return FatalError(MsgUnexpectedDirective, kExitFatal);
  }
  return pf::Ok();
}

pf::Status ConditionalStack::CheckAllClosed() const {
  if (level_ <= 0) return pf::Ok();
  const Opening& open = openings_[level_];
  // Reading has reached the end of the makefile by now, so the location is set back to the
  // innermost open !IF for the message.
  if (!open.file.empty()) SetMakefileLocation(open.file, open.line);
  return FatalError(MsgSyntax, kExitFatal, "!IF", "no !ENDIF closes this conditional before the end of the makefile");
}

ConditionalStack& Conditionals() {
  return RunState<ConditionalStack>();
}

pf::Status DoDirective(int kind, int subKind, const std::string& text, bool value, Lexer* lexer) {
  ConditionalStack& conditionals = Conditionals();
  if (kind == kDirectiveConditional) {
    std::string name = Trimmed(text);
    switch (subKind) {
      case 2:
      case 4:
      case 7:
      case 8: {
        pf::Result<MacroEntry*> macro = Macros().FindMacro(name);
        if (!macro) return std::move(macro).error();
        // The value passed in is replaced: kinds 2 and 4 hold when the macro exists, 7 and 8 when
        // it does not. For an undefined name and kind 7, false == false gives true.
        value = (*macro != nullptr) == (subKind == 2 || subKind == 4);
        break;
      }
      case 5:
        if (!name.empty()) return FatalError(MsgTextAfterElse, kExitFatal);
        break;
      default: break;
    }
    PF_TRY(conditionals.ConditionalStep(value, subKind));
    if (!conditionals.IsActive() && lexer) {
      lexer->PushMode(kLexerSkipping);
      return lexer->Status();
    }
    return pf::Ok();
  }
  if (kind != kDirectiveBang && kind != kDirectiveDot) return FatalError(MsgUnexpectedDirective, kExitFatal);
  // Skipped text changes nothing, but an unknown kind has already been refused above.
  if (!conditionals.IsActive()) return pf::Ok();
  RunOptions& options = Options();
  if (kind == kDirectiveBang) {
    switch (subKind) {
      case 1: Macros().UndefineMacro(Trimmed(text)); break;
      case 2: break;  // !CMDSWITCHES changes nothing here
      case 3: return FatalError(MsgText, kExitFatal, text.c_str());
      case 4: Print("%s\n", text.c_str()); break;
      default: return FatalError(MsgUnexpectedDirective, kExitFatal);
    }
    return pf::Ok();
  }
  switch (subKind) {
    // Sets the same flag as the /i switch.
    case 1: options.flags1 |= kFlagIgnore; break;
    case 2: break;  // .PRECIOUS
    case 3: options.flags2 |= kFlagSilent; break;
    case 4: Targets().SetSuffixes(text); break;
    case 5: Targets().SetLongCommandTools(text); break;
    default: return FatalError(MsgUnexpectedDirective, kExitFatal);
  }
  return pf::Ok();
}

}  // namespace tinker
