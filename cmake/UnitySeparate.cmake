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
  # Windows: g_mu, g_next, InRange, WindowMatches, Lock, In, IsMouse and the class tables; the tests'
  # Proc, Pump, g_log, g_seen, Seen.
  platform/user/accel.cpp platform/user/classes.cpp platform/user/deferpos.cpp platform/user/hooks.cpp
  platform/user/input.cpp platform/user/menu.cpp platform/user/menutrack.cpp platform/user/metrics.cpp
  platform/user/remote_clipboard.cpp
  platform/user/clipboard_test.cpp platform/user/deferpos_test.cpp platform/user/hooks_test.cpp
  platform/user/input_test.cpp platform/user/menutrack_test.cpp platform/user/msgbox_test.cpp
  platform/user/paint_test.cpp platform/user/scrollbar_test.cpp platform/user/services_test.cpp
  # Resource compiler: identChar; the oracle tests' helpers.
  resources/compiler/src/preproc.cpp resources/compiler/tests/oracle_test.cpp
  # Build tools' tests (one program): Runner, Golden and the fixture helpers of each tool's tests.
  build/tools/runhouse/tests/runhouse_trace_test.cpp build/tools/shell/tests/shell_test.cpp
  build/tools/conch/tests/conch_test.cpp
  # Common tools: Lower.
  commtool/filespec.cpp
)
