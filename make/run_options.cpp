// The run's switches and tables.
#include "run_options.h"
#include "run_state.h"

namespace tinker {

// Turns the two flag bytes into MAKEFLAGS letters by walking a fixed table, and hands out the
// current run's options and target tables. Both tables are made on first use and die with the run,
// so a reference must not be kept beyond it.
std::string RunOptions::MakeFlags() const {
  static const struct {
    bool second;
    uint8_t bit;
    char letter;
  } kLetters[] = {{false, kFlagAll, 'A'},       {false, kFlagEqualIsOld, 'B'}, {false, kFlagC, 'C'},
                  {false, kFlagDisplay, 'D'},   {false, kFlagEnvironment, 'E'}, {false, kFlagIgnore, 'I'},
                  {false, kFlagKeepGoing, 'K'}, {false, kFlagNoExecute, 'N'},  {true, kFlagPrint, 'P'},
                  {true, kFlagQuery, 'Q'},      {true, kFlagNoRules, 'R'},     {true, kFlagSilent, 'S'},
                  {true, kFlagTouch, 'T'},      {true, kFlagNoBanner, 'L'}};
  std::string letters;
  for (const auto& row : kLetters) {
    if (!((row.second ? flags2 : flags1) & row.bit)) continue;
    letters += row.letter;
    // /q1 has no row of its own: its bit adds "1" after Q, giving "Q1", and without kFlagQuery it
    // adds nothing.
    if (row.letter == 'Q' && Has2(kFlagQ1)) letters += '1';
  }
  return letters;
}

RunOptions& Options() { return RunState<RunOptions>(); }

TargetTables& Targets() { return RunState<TargetTables>(); }

}  // namespace tinker
