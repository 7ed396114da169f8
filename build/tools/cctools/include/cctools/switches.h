// The compiler's switch dialect and what each switch becomes for the host's clang: one table, read
// by the command-line reader and walked row by row by the tests.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pf/result.h"

namespace cctools {

// How a row matches a switch (the text after its "-").
enum class Form {
  kExact,  // the whole switch is the row's name
  kValue,  // the name, then a value (possibly empty) directly appended
  kNumber, // the name, then one or more decimal digits
};

// What a switch does.
enum class Effect {
  kClang,        // adds the row's clang arguments
  kDefault,      // already what the compiler does for a 32-bit program: nothing to add
  kNoMeaning,    // means nothing for a 32-bit flat program: a warning names it, nothing is added
  kOptimise,     // optimisation: the row's clang argument is a level, the strongest one given wins
  kDebug,        // debug information (DWARF for the linker's conversion)
  kDefine,       // -D NAME[=VALUE]
  kUndefine,     // -U NAME
  kIncludeDir,   // -I DIR[;DIR...]
  kOutput,       // -o FILE
  kCompileOnly,  // -c
  kForceInclude, // -HI FILE
  kLanguageCpp,  // -cpp: every source is C++
  kModel,        // -m MODEL[i][u][w]
  kRtti,         // -Ar
  kExceptions,   // -Ae
  kKeepComments, // -EC (preprocessing)
  kLineInfo,     // -EL (preprocessing)
  kPchMake,      // -HF[FILE]: make a precompiled header (into FILE, the object into -o; else into -o)
  kPchUse,       // -H: use the precompiled header a source begins with
  kPchFolder,    // -HD FOLDER: where the precompiled headers are looked for
};

struct SwitchRow {
  std::string_view name;
  Form form;
  Effect effect;
  std::array<std::string_view, 3> clang;  // clang's arguments (empty views end the list)
  std::string_view meaning;               // what the switch asks for, for the warning lines
};

// The dialect's switches. A switch matches the row with the longest name it fits.
inline constexpr SwitchRow kSwitchTable[] = {
    // Sources and language.
    {"A", Form::kExact, Effect::kClang, {"-pedantic"}, "ANSI keywords only"},
    {"Aa", Form::kExact, Effect::kClang, {"-pedantic"}, "ANSI C++ only"},
    {"Ae", Form::kExact, Effect::kExceptions, {"-fcxx-exceptions", "-fexceptions"}, "C++ exception handling"},
    {"Ar", Form::kExact, Effect::kRtti, {"-frtti"}, "run-time type information"},
    {"cpp", Form::kExact, Effect::kLanguageCpp, {"-x", "c++"}, "every source is C++"},
    {"Jm", Form::kExact, Effect::kClang, {"-Wno-incompatible-pointer-types", "-Wno-int-conversion"},
     "relaxed type checking"},
    {"u", Form::kExact, Effect::kNoMeaning, {}, "no predefined macros beyond ANSI's"},
    {"J", Form::kExact, Effect::kClang, {"-funsigned-char"}, "char is unsigned"},
    {"Ju", Form::kExact, Effect::kClang, {"-funsigned-char"}, "char is unsigned, a type of its own"},
    {"j0", Form::kExact, Effect::kNoMeaning, {}, "Japanese double-byte characters"},
    {"j1", Form::kExact, Effect::kNoMeaning, {}, "Taiwanese double-byte characters"},
    {"j2", Form::kExact, Effect::kNoMeaning, {}, "Korean double-byte characters"},
    {"p", Form::kExact, Effect::kClang, {"-Werror=implicit-function-declaration"}, "prototypes required"},
    {"r", Form::kExact, Effect::kClang, {"-Werror=implicit-function-declaration", "-Wstrict-prototypes"},
     "strict prototype checks"},
    // Headers.
    {"H", Form::kExact, Effect::kPchUse, {}, "precompiled headers"},
    {"HD", Form::kValue, Effect::kPchFolder, {}, "the precompiled headers' folder"},
    {"HF", Form::kValue, Effect::kPchMake, {}, "make a precompiled header"},
    {"HI", Form::kValue, Effect::kForceInclude, {"-include"}, "include a header before the source"},
    {"HO", Form::kExact, Effect::kNoMeaning, {}, "each header included once only"},
    {"HO-", Form::kExact, Effect::kDefault, {}, "headers included each time"},
    {"HX", Form::kExact, Effect::kDefault, {}, "no automatic precompiled headers"},
    {"XI", Form::kValue, Effect::kNoMeaning, {}, "instantiation of a named template"},
    // Memory model and code.
    {"m", Form::kValue, Effect::kModel, {}, "memory model"},
    {"C", Form::kExact, Effect::kClang, {"-fno-inline"}, "no inline expansion"},
    {"ff", Form::kExact, Effect::kClang, {"-ffast-math"}, "fast floating point"},
    {"f", Form::kExact, Effect::kDefault, {}, "inline floating-point code"},
    {"NV", Form::kExact, Effect::kNoMeaning, {}, "virtual tables in far data"},
    {"P", Form::kExact, Effect::kNoMeaning, {}, "Pascal calling convention"},
    {"Pz", Form::kExact, Effect::kClang, {"-mrtd"}, "stdcall calling convention"},
    {"S", Form::kExact, Effect::kClang, {"-fno-omit-frame-pointer"}, "stack frames always"},
    {"s", Form::kExact, Effect::kNoMeaning, {}, "stack overflow checks"},
    {"NS", Form::kExact, Effect::kClang, {"-ffunction-sections"}, "a code segment for each function"},
    {"Ns", Form::kExact, Effect::kNoMeaning, {}, "near stack segment"},
    {"R", Form::kExact, Effect::kNoMeaning, {}, "switch tables in the code segment"},
    {"GT", Form::kValue, Effect::kNoMeaning, {}, "far data threshold"},
    {"NL", Form::kValue, Effect::kNoMeaning, {}, "library search records in the object"},
    {"NT", Form::kValue, Effect::kNoMeaning, {}, "code segment name"},
    {"ND", Form::kExact, Effect::kNoMeaning, {}, "DS kept apart from DGROUP"},
    {"Nc", Form::kExact, Effect::kClang, {"-ffunction-sections"}, "functions in COMDAT records"},
    // Target processor and structure alignment.
    {"0", Form::kExact, Effect::kNoMeaning, {}, "8086 code"},
    {"2", Form::kExact, Effect::kNoMeaning, {}, "80286 code"},
    {"3", Form::kExact, Effect::kClang, {"-march=i386"}, "80386 code"},
    {"4", Form::kExact, Effect::kClang, {"-march=i486"}, "80486 code"},
    {"5", Form::kExact, Effect::kClang, {"-march=pentium"}, "Pentium code"},
    {"6", Form::kExact, Effect::kClang, {"-march=pentiumpro"}, "Pentium Pro code"},
    {"a1", Form::kExact, Effect::kClang, {"-fpack-struct=1"}, "structures aligned on bytes"},
    {"a2", Form::kExact, Effect::kClang, {"-fpack-struct=2"}, "structures aligned on words"},
    {"a4", Form::kExact, Effect::kClang, {"-fpack-struct=4"}, "structures aligned on double words"},
    {"a8", Form::kExact, Effect::kClang, {"-fpack-struct=8"}, "structures aligned on quad words"},
    // Optimisation.
    {"o+all", Form::kExact, Effect::kOptimise, {"-O2"}, "all optimisations"},
    {"o+space", Form::kExact, Effect::kOptimise, {"-Os"}, "optimise for size"},
    {"o+time", Form::kExact, Effect::kOptimise, {"-O2"}, "optimise for speed"},
    {"o+cnp", Form::kExact, Effect::kOptimise, {"-O1"}, "constant propagation"},
    {"o+cp", Form::kExact, Effect::kOptimise, {"-O1"}, "copy propagation"},
    {"o+da", Form::kExact, Effect::kOptimise, {"-O1"}, "dead assignment elimination"},
    {"o+dc", Form::kExact, Effect::kOptimise, {"-O1"}, "dead code elimination"},
    {"o+dv", Form::kExact, Effect::kOptimise, {"-O1"}, "dead variable elimination"},
    {"o+cse", Form::kExact, Effect::kOptimise, {"-O1"}, "common subexpressions"},
    {"o+li", Form::kExact, Effect::kOptimise, {"-O1"}, "loop invariants"},
    {"o+liv", Form::kExact, Effect::kOptimise, {"-O1"}, "loop induction variables"},
    {"o+loop", Form::kExact, Effect::kOptimise, {"-O1"}, "loop optimisations"},
    {"o+reg", Form::kExact, Effect::kOptimise, {"-O1"}, "register allocation"},
    {"o+vbe", Form::kExact, Effect::kOptimise, {"-O1"}, "very busy expressions"},
    {"o+w", Form::kExact, Effect::kNoMeaning, {}, "optimisation warnings"},
    // Prolog and epilog.
    {"WA", Form::kExact, Effect::kDefault, {}, "Windows program prolog"},
    {"WD", Form::kExact, Effect::kDefault, {}, "Windows DLL prolog"},
    {"W1", Form::kExact, Effect::kNoMeaning, {}, "16-bit Windows prolog, form 1"},
    {"W2", Form::kExact, Effect::kNoMeaning, {}, "16-bit Windows prolog, form 2"},
    {"W3", Form::kExact, Effect::kNoMeaning, {}, "16-bit Windows prolog, form 3"},
    {"W", Form::kValue, Effect::kNoMeaning, {}, "16-bit Windows prolog and epilog"},
    // Compile only, output, listings.
    {"c", Form::kExact, Effect::kCompileOnly, {"-c"}, "compile only"},
    {"o", Form::kValue, Effect::kOutput, {"-o"}, "output file"},
    {"O", Form::kExact, Effect::kNoMeaning, {}, "object without line records"},
    {"cod", Form::kExact, Effect::kNoMeaning, {}, "assembler listing"},
    {"e", Form::kExact, Effect::kNoMeaning, {}, "each line listed as compiled"},
    {"x", Form::kExact, Effect::kNoMeaning, {}, "cross-reference listing"},
    {"l", Form::kExact, Effect::kNoMeaning, {}, "source listing"},
    {"v1", Form::kExact, Effect::kNoMeaning, {}, "verbose compile, level 1"},
    {"v2", Form::kExact, Effect::kNoMeaning, {}, "verbose compile, level 2"},
    {"v3", Form::kExact, Effect::kNoMeaning, {}, "verbose compile, level 3"},
    // Warnings.
    {"w", Form::kExact, Effect::kClang, {"-w"}, "no warnings"},
    {"w-", Form::kExact, Effect::kClang, {"-Wall"}, "warnings chosen one by one"},
    {"w", Form::kNumber, Effect::kNoMeaning, {}, "one numbered warning turned off"},
    {"wx", Form::kExact, Effect::kClang, {"-Werror"}, "warnings are errors"},
    // Debug information and browse information.
    {"gl", Form::kExact, Effect::kDebug, {"-gdwarf-4", "-gline-tables-only"}, "line numbers"},
    {"g", Form::kExact, Effect::kDebug, {"-gdwarf-4"}, "debug information"},
    {"gf", Form::kExact, Effect::kDebug, {"-gdwarf-4", "-fstandalone-debug"}, "full debug information"},
    {"gh", Form::kExact, Effect::kDebug, {"-gdwarf-4"}, "debug information for classes"},
    {"gt", Form::kExact, Effect::kNoMeaning, {}, "debug information with trace prologs"},
    {"gp", Form::kExact, Effect::kNoMeaning, {}, "debug information with prolog hooks"},
    {"gg", Form::kExact, Effect::kNoMeaning, {}, "debug information for globals only"},
    {"b", Form::kExact, Effect::kNoMeaning, {}, "browse information"},
    {"br", Form::kExact, Effect::kNoMeaning, {}, "browse information with references"},
    {"bx", Form::kExact, Effect::kNoMeaning, {}, "browse information with cross references"},
    // Preprocessing.
    {"EL", Form::kExact, Effect::kLineInfo, {}, "line information in the preprocessed text"},
    {"EC", Form::kExact, Effect::kKeepComments, {"-C"}, "comments kept in the preprocessed text"},
    // Macros and include folders.
    {"D", Form::kValue, Effect::kDefine, {"-D"}, "define a macro"},
    {"U", Form::kValue, Effect::kUndefine, {"-U"}, "undefine a macro"},
    {"I", Form::kValue, Effect::kIncludeDir, {"-I"}, "include folders"},
};

// The row of a switch (its text after "-"), or null for a switch of no row.
const SwitchRow* FindSwitch(std::string_view text);

// The memory models by letter; the 16-bit ones have no meaning here, the flat ones are the default.
struct ModelRow {
  char letter;
  bool flat;
  std::string_view meaning;
};
inline constexpr ModelRow kModelTable[] = {
    {'t', false, "tiny model"},         {'s', false, "small model"},       {'m', false, "medium model"},
    {'c', false, "compact model"},      {'l', false, "large model"},       {'v', false, "virtual memory model"},
    {'z', false, "16-bit extended model"},   {'r', false, "16-bit extender model"}, {'x', true, "32-bit DOS extender model"},
    {'p', true, "32-bit extender model"}, {'f', true, "32-bit flat model"},    {'n', true, "Windows NT flat model"},
};

// What a compile is asked for, read from the command line.
struct Invocation {
  std::vector<std::string> sources;        // as given
  std::string output;                       // -o, as given (empty: beside each source's name)
  std::vector<std::string> clangSwitches;  // what the switches add, in order
  std::vector<std::string> defines;        // -D/-U as clang arguments ("-DNAME=1", "-UNAME")
  std::vector<std::string> includeDirs;    // -I, as given, in order
  std::vector<std::string> forceIncludes;  // -HI, as given
  std::vector<std::string> ignored;        // switches without meaning here, each once, as given
  std::vector<std::string> ignoredMeaning; // what each of them asks for
  std::string optimise;                    // "-O2", "-Os", "-O1" or empty
  std::string debug;                       // "-gdwarf-4" with its variant arguments, or empty
  bool debugLinesOnly = false;
  bool compileOnly = false;
  bool cplusplus = false;
  bool rtti = false;
  bool exceptions = false;
  bool keepComments = false;
  bool lineInfo = false;
  bool pchMake = false;
  std::string pchFile;   // -HF's file, as given (empty: the -o file is the precompiled header)
  bool pchUse = false;
  std::string pchFolder; // -HD, as given, without quotes (empty: the current folder)
};

// Reads the arguments (response files already expanded). An unknown switch or a switch without
// its value is an error naming it.
pf::Result<Invocation> ReadSwitches(const std::vector<std::string>& args);

// What the switches add to clang's command line (without paths, the language and the defaults):
// the rows' own arguments, the optimisation level, debug information, the preprocessor's choices
// and the macros, in that order.
std::vector<std::string> SwitchArguments(const Invocation& inv, bool preprocess);

// Splits a command text into words as the make tool and the build client write them: blanks
// separate, double quotes group (and are dropped).
std::vector<std::string> SplitWords(std::string_view text);

}  // namespace cctools
