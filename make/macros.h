// The make utility's macro table: definitions with their precedences, deferred references, and the
// expansion of macro references, special macros, file-name modifiers and substitutions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make_limits.h"
#include "pf/result.h"

namespace tinker {

// Where a definition came from; a higher precedence wins, an equal one replaces.
enum MacroPrecedence : uint16_t {
  kPrecedencePredefined = 1,
  kPrecedenceToolsIni = 2,
  kPrecedenceEnvironment = 3,
  kPrecedenceMakefile = 4,
  kPrecedenceCommandLine = 5,
};

enum MacroFlags : uint16_t {
  kMacroFromEnvironment = 1,  // left out of the /p listing
  kMacroDeferred = 2,         // the value still holds deferred references
};

// Bytes that stand for references inside stored values: 0xFF name ")" is $(name), 0xFE c is $c.
constexpr char kDeferredNamed = '\xFF';
constexpr char kDeferredChar = '\xFE';


struct MacroEntry {
  std::string name;   // compared case-sensitively
  std::string value;  // empty for none
  uint16_t precedence = 0;
  uint16_t flags = 0;
};

// A dependent of the current target, with whether it is newer than the target.
struct MacroDependent {
  std::string name;
  bool newer = false;
};

class MacroTable {
 public:
  pf::Result<MacroEntry*> DefineMacro(uint16_t flags, uint16_t precedence, std::string_view value,
                                      std::string_view name);
  pf::Status DefineMacroText(uint16_t flags, uint16_t precedence, std::string_view text);
  void UndefineMacro(std::string_view name);
  pf::Result<MacroEntry*> FindMacro(std::string_view name);
  pf::Result<MacroEntry*> FindMacroKeep(std::string_view name);
  pf::Result<std::optional<std::string>> MacroValueCopy(std::string_view name);
  pf::Result<std::string> ExpandNamedMacro(std::string_view name);
  pf::Status ResolveAllDeferred();

  // Expands every reference in `text` in place; answers whether the result holds a blank or tab
  // outside double quotes (for text without any reference only when `wantBlankCheck` is set).
  pf::Result<bool> ExpandText(bool wantBlankCheck, bool iterating, const std::vector<MacroDependent>* dependents,
                  const char* firstDependent, const char* target, std::string& text);

  void PrintMacros() const;

  const std::vector<std::unique_ptr<MacroEntry>>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  struct StackEntry {
    std::string name;
    size_t end;
  };
  struct ExpandContext;

  MacroEntry* Lookup(std::string_view name);
  pf::Status Resolve(MacroEntry& entry, bool keepUndefined, std::vector<const MacroEntry*>& resolving);
  pf::Result<std::string> ReplaceSelfReferences(std::string_view name, std::string_view value);
  // The text a reference stands for; `expanded` is set when that text was expanded already (a
  // substitution works on the macro's expanded value) and must not be scanned again.
  pf::Result<std::string> Replacement(const ExpandContext& context, std::string_view name,
                                      std::string_view referenceText, bool parenthesised, const std::vector<StackEntry>& stack, bool& expanded);
  pf::Status Expand(const ExpandContext& context, std::string& text, std::vector<StackEntry>& stack);
  // The value of `name` with every reference in it expanded, for a substitution to work on; the
  // names being expanded around it still count for cycles.
  pf::Result<std::string> ExpandedValue(const ExpandContext& context, std::string_view name, std::string value,
                                        const std::vector<StackEntry>& stack);
  pf::Result<std::optional<std::string>> OrdinaryValue(std::string_view name);

  std::vector<std::unique_ptr<MacroEntry>> entries_;
  std::vector<StackEntry> stack_;
};

// The process-wide table of the running make utility.
MacroTable& Macros();

}  // namespace tinker
