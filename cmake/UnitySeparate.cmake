# Sources that unity builds compile on their own (paths from the top of the tree), each group with
# its reason. Every one of them has file-local names (anonymous namespace, static functions,
# constants, types) that another source of the same target also defines, so that merged they would
# be defined twice. Taking a source off this list means giving those names names of their own within
# the target (a prefix, or a namespace named after the file); the build shows at once if two collide.
set(PF_UNITY_SEPARATE
  # Make utility engine (tinkerlib and tinkertool): the text helpers IsBlank, SameText, HasDrive,
  # HasFolder, HasWildcard, Upper/ToUpper, ExtensionOf, NameParts, kReferenceStart and
  # HasBlankOutsideQuotes are defined in more than one source. Its tests share fixture helpers.
  make/conditionals.cpp make/exec.cpp make/expressions.cpp make/lexer.cpp make/parser.cpp
  make/settings.cpp make/targets.cpp
  make/command_line_test.cpp make/conditionals_test.cpp make/exec_test.cpp make/expressions_test.cpp
  make/lexer_test.cpp make/parser_test.cpp make/settings_test.cpp make/syntax_errors_test.cpp
  make/targets_test.cpp
  # Resource compiler: identChar; the oracle tests' helpers.
  resources/compiler/src/preproc.cpp resources/compiler/tests/oracle_test.cpp
  # Build tools' tests (one program): Runner, Golden and the fixture helpers of each tool's tests.
  build/tools/runhouse/tests/runhouse_trace_test.cpp build/tools/shell/tests/shell_test.cpp
  build/tools/conch/tests/conch_test.cpp
  # Common tools: Lower.
  commtool/filespec.cpp
)
