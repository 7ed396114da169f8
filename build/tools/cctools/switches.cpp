// The compiler switch dialect read into what clang is to be asked for.
#include "cctools/switches.h"
#include "cmdjoin.h"

#include <algorithm>
#include <cctype>

namespace cctools {

namespace {

// The text comes without its leading dash. A kValue row also matches when nothing follows its
// name, which leaves the caller to decide whether a value is required; a kNumber row needs at
// least one digit after the name and nothing but digits.
bool Matches(const SwitchRow& row, std::string_view text) {
  switch (row.form) {
    case Form::kExact: return text == row.name;
    case Form::kValue: return text.rfind(row.name, 0) == 0;
    case Form::kNumber: {
      if (text.size() <= row.name.size() || text.rfind(row.name, 0) != 0) return false;
      for (char c : text.substr(row.name.size()))
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      return true;
    }
  }
  return false;
}

// The two lists run in parallel: meanings[n] explains list[n], so both grow together or not at
// all. Only the item is compared, so the first meaning given for it stays.
void AddOnce(std::vector<std::string>& list, std::vector<std::string>& meanings, const std::string& item,
             std::string_view meaning) {
  if (std::find(list.begin(), list.end(), item) != list.end()) return;
  list.push_back(item);
  meanings.emplace_back(meaning);
}

// A file or folder name as a makefile quotes it ("-HF\"my dir\\a.sym\""): the quotes dropped.
std::string Unquoted(const std::string& value) {
  std::string out;
  for (char c : value)
    if (c != '"') out += c;
  return out;
}

// Optimisation levels by strength: a later weaker switch does not undo a stronger one.
int Strength(std::string_view level) {
  // Anything else, the empty string of a run with no level yet included, ranks 0, so each of the
  // three named levels can replace it.
  if (level == "-O2") return 3;
  if (level == "-Os") return 2;
  if (level == "-O1") return 1;
  return 0;
}

}  // namespace

// Several rows can match one text, since a short name may begin a longer one; the whole table is
// therefore scanned instead of stopping at the first match. The result points into kSwitchTable,
// or is null when no row matches.
const SwitchRow* FindSwitch(std::string_view text) {
  const SwitchRow* best = nullptr;
  for (const SwitchRow& row : kSwitchTable) {
    if (!Matches(row, text)) continue;
    // The longest name wins; for the same name an exact row before a row with a value.
    if (!best || row.name.size() > best->name.size() ||
        (row.name.size() == best->name.size() && row.form == Form::kExact && best->form != Form::kExact))
      best = &row;
  }
  return best;
}

std::vector<std::string> SwitchArguments(const Invocation& inv, bool preprocess) {
  std::vector<std::string> a;
  // Two switches that ask for the same ("-S -g": frames) give it once.
  auto add = [&a](const std::string& s) {
    if (std::find(a.begin(), a.end(), s) == a.end()) a.push_back(s);
  };
  for (const std::string& s : inv.clangSwitches) add(s);
  if (!inv.optimise.empty()) add(inv.optimise);
  // Debug switches are left out when preprocessing, where no code is generated for them to
  // describe.
  if (!inv.debug.empty() && !preprocess) {
    add(inv.debug);
    if (inv.debugLinesOnly) add("-gline-tables-only");
    add("-fno-omit-frame-pointer");
  }
  if (preprocess) {
    if (!inv.lineInfo) a.push_back("-P");
    if (inv.keepComments) a.push_back("-C");
  }
  // Defines skip the duplicate check because their order carries meaning: in "-DA=1 -UA -DA=1" the
  // macro ends up defined, and dropping the repeat would leave it undefined.
  a.insert(a.end(), inv.defines.begin(), inv.defines.end());
  return a;
}

std::vector<std::string> SplitWords(std::string_view text) { return tools::SplitToolWords(text); }

pf::Result<Invocation> ReadSwitches(const std::vector<std::string>& args) {
  Invocation inv;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      if (arg == "-") return pf::MakeError("Unknown option -");
      inv.sources.push_back(arg);
      continue;
    }
    std::string_view text(arg);
    text.remove_prefix(1);
    const SwitchRow* row = FindSwitch(text);
    if (!row) return pf::MakeError("Unknown option " + arg);
    std::string value(text.substr(row->name.size()));
    // A switch that needs a value takes the next argument when nothing is appended ("-I dir").
    auto needValue = [&]() -> bool {
      if (!value.empty()) return true;
      if (i + 1 >= args.size()) return false;
      // Moving i along with the value keeps the loop from reading that argument again as a source
      // or a switch. The reference arg still names the switch itself, so later messages quote the
      // switch.
      value = args[++i];
      return true;
    };
    switch (row->effect) {
      case Effect::kClang:
        for (std::string_view a : row->clang)
          if (!a.empty()) inv.clangSwitches.emplace_back(a);
        break;
      case Effect::kDefault:
        break;
      case Effect::kNoMeaning:
        AddOnce(inv.ignored, inv.ignoredMeaning, arg, row->meaning);
        break;
      case Effect::kOptimise:
        // Only a strictly stronger level replaces the current one: "-O1", "-O2", "-O1" in turn
        // leaves "-O2".
        if (Strength(row->clang[0]) > Strength(inv.optimise)) inv.optimise = std::string(row->clang[0]);
        break;
      case Effect::kDebug:
        inv.debug = "-gdwarf-4";
        // The last debug switch decides whether only line tables are wanted, while an added
        // -fstandalone-debug stays in clangSwitches whatever follows.
        inv.debugLinesOnly = row->clang[1] == "-gline-tables-only";
        if (row->clang[1] == "-fstandalone-debug") inv.clangSwitches.emplace_back("-fstandalone-debug");
        break;
      case Effect::kDefine:
        if (!needValue()) return pf::MakeError("Option " + arg + " needs a macro name");
        inv.defines.push_back("-D" + value);
        break;
      case Effect::kUndefine:
        if (!needValue()) return pf::MakeError("Option " + arg + " needs a macro name");
        // Undefines share the list with the defines so that clang sees both in command line order.
        inv.defines.push_back("-U" + value);
        break;
      case Effect::kIncludeDir: {
        if (!needValue()) return pf::MakeError("Option " + arg + " needs a folder");
        size_t start = 0;
        // With "a;b" (size 3) the starts are 0 and 2; the last piece ends at 3 and start becomes
        // 4, which ends the loop. Empty pieces, as in "a;;b", are dropped.
        while (start <= value.size()) {
          size_t end = value.find(';', start);
          if (end == std::string::npos) end = value.size();
          std::string dir = value.substr(start, end - start);
          if (!dir.empty()) inv.includeDirs.push_back(dir);
          start = end + 1;
        }
        break;
      }
      case Effect::kOutput:
        // "-o+..." and "-o-..." are optimisation switches, not an output file.
        if (!value.empty() && (value[0] == '+' || value[0] == '-')) return pf::MakeError("Unknown option " + arg);
        if (!needValue()) return pf::MakeError("Option " + arg + " needs a file name");
        inv.output = value;
        break;
      case Effect::kCompileOnly:
        inv.compileOnly = true;
        break;
      case Effect::kForceInclude:
        if (!needValue()) return pf::MakeError("Option " + arg + " needs a header name");
        inv.forceIncludes.push_back(value);
        break;
      case Effect::kLanguageCpp:
        inv.cplusplus = true;
        break;
      case Effect::kModel: {
        if (value.empty()) return pf::MakeError("Option " + arg + " needs a memory model");
        const ModelRow* model = nullptr;
        for (const ModelRow& m : kModelTable)
          if (m.letter == value[0]) model = &m;
        // The first letter picks the model and the rest may hold only i, u and w. For a single
        // letter the search starts at the end and finds nothing, so it passes.
        if (!model || value.find_first_not_of("iuw", 1) != std::string::npos)
          return pf::MakeError("Unknown option " + arg);
        // A model that is not flat is noted under its own meaning. A flat one is noted only when
        // letters follow it; alone it is accepted silently.
        if (!model->flat) {
          AddOnce(inv.ignored, inv.ignoredMeaning, arg, model->meaning);
        } else if (value.size() > 1) {
          AddOnce(inv.ignored, inv.ignoredMeaning, arg, "16-bit segment assumptions");
        }
        break;
      }
      case Effect::kRtti:
        inv.rtti = true;
        break;
      case Effect::kExceptions:
        inv.exceptions = true;
        break;
      case Effect::kKeepComments:
        inv.keepComments = true;
        break;
      case Effect::kLineInfo:
        inv.lineInfo = true;
        break;
      case Effect::kPchMake:
        inv.pchMake = true;
        // The value is taken only when appended. Without one pchFile stays empty while pchMake is
        // set, and the next argument is not consumed.
        inv.pchFile = Unquoted(value);
        break;
      case Effect::kPchUse:
        inv.pchUse = true;
        break;
      case Effect::kPchFolder:
        if (!needValue()) return pf::MakeError("Option " + arg + " needs a folder");
        inv.pchFolder = Unquoted(value);
        break;
    }
  }
  return inv;
}

}  // namespace cctools
