// Fuzz target: the makefile reader and the build walk over any bytes, with no command run (the
// walk only lists what it would run, and no program of an !IF expression starts).
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "diagnostics.h"
#include "exec.h"
#include "expressions.h"
#include "lexer.h"
#include "macros.h"
#include "parser.h"
#include "run.h"
#include "run_options.h"
#include "targets.h"
#include "test_run_end.h"

namespace {

void FuzzMakefileDiscard(void*, const char*, size_t) {}
int FuzzMakefileNoProgram(const std::string&, const std::optional<std::string>&) { return 0; }

}  // namespace

int PfFuzzMakefile(const uint8_t* data, size_t size) {
  using namespace tinker;
  Run run;
  RunScope scope(run);
  SetDiagnosticWriter(FuzzMakefileDiscard, nullptr);
  SetOutputWriter(FuzzMakefileDiscard, nullptr);
  SetProgramRunner(FuzzMakefileNoProgram);
  try {
    Lexer lexer;
    lexer.StartText(std::string(reinterpret_cast<const char*>(data), size), "FUZZ.MAK");
    OrRaise(ParseMakefile(lexer));
    ClearMakefileLocation();
    OrRaise(Macros().ResolveAllDeferred());
    BuildOptions build;
    build.noExecute = true;
    CommandExecution& runner = Execution();
    runner.Options().noExecute = true;
    OrRaise(Targets().Build(build, runner));
  } catch (const RunEnd&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
