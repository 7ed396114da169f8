// Target blocks, inference rules, the suffix list, the /p listings and the build walk.
#include "targets.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "diagnostics.h"
#include "file_times.h"
#include "make_limits.h"
#include "name_table.h"
#include "text_helpers.h"

namespace tinker {
namespace {

std::string_view NoDot(std::string_view text) {
  if (!text.empty() && text[0] == '.') text.remove_prefix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

std::string_view NoTrailingSlash(std::string_view text) {
  if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return text;
}

bool SameDirectory(std::string_view a, std::string_view b) {
  return SameName(NoTrailingSlash(a), NoTrailingSlash(b));
}

// Views into a name.
struct TargetNameParts {
  std::string_view directory;  // drive and directory, with its trailing backslash
  std::string_view base;
  std::string_view extension;  // without the dot
};

TargetNameParts Split(std::string_view name) {
  TargetNameParts parts;
  size_t start = name.size();
  while (start > 0 && name[start - 1] != '\\' && name[start - 1] != ':') --start;
  parts.directory = name.substr(0, start);
  size_t dot = name.size();
  while (dot > start && name[dot - 1] != '.') --dot;
  if (dot > start) {
    parts.base = name.substr(start, dot - 1 - start);
    parts.extension = name.substr(dot);
  } else {
    parts.base = name.substr(start);
  }
  return parts;
}

// Whether a name has no drive, folder, forward slash or wildcard: Split finds no directory in it,
// and the inference search looks for its sources by their names alone.
bool IsPlainHere(std::string_view name) {
  for (char c : name)
    if (c == '\\' || c == ':' || c == '/' || c == '*' || c == '?') return false;
  return true;
}

// The extension (without its dot) of a name, as Split answers it, without copying.
std::string_view ExtensionWithoutDot(std::string_view name) {
  // The file name's last dot is the first dot, backslash or colon from the end that is a dot.
  size_t at = name.size();
  while (at > 0 && name[at - 1] != '.' && name[at - 1] != '\\' && name[at - 1] != ':') --at;
  return at > 0 && name[at - 1] == '.' ? name.substr(at) : std::string_view();
}

std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> names;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) names.emplace_back(text.substr(start, i - start));
  }
  return names;
}


// What the characters of a dependent's text call for: macro references, quotes or blanks
// (kSpecial), wildcards (kWildcard).
enum : unsigned char { kSpecial = 1, kWildcard = 2 };
constexpr std::array<unsigned char, 256> kDependentCharKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (unsigned char c : {'$', '%', '"', ' ', '\t'}) kinds[c] = kSpecial;
  kinds['*'] = kinds['?'] = kWildcard;
  return kinds;
}();

// Whether eight bytes hold none of those characters: each is below '+' or is '?', and a byte
// below '+' or equal to '?' is found exactly (some other bytes below '+' are found too).
bool NoDependentCharKinds(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const uint64_t below = (x - kOnes * '+') & ~x & kHighs;
  const uint64_t v = x ^ (kOnes * '?');
  const uint64_t question = (v - kOnes) & ~v & kHighs;
  return (below | question) == 0;
}

// The kinds of the characters of a text, eight bytes at a time while they are ordinary.
unsigned DependentCharKinds(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  bool ordinary;
  if (n < 8) {
    // The bytes past the text read as letters.
    ordinary = n == 0 || NoDependentCharKinds(LoadShort(p, n) | (0x4141414141414141ull & (~0ull << (8 * n))));
  } else {
    ordinary = true;
    for (size_t at = 0; ordinary && at + 8 <= n; at += 8) ordinary = NoDependentCharKinds(LoadEight(p + at));
    if (ordinary && n % 8 != 0) ordinary = NoDependentCharKinds(LoadEight(p + n - 8));
  }
  if (ordinary) return 0;
  unsigned kinds = 0;
  for (char c : text) kinds |= kDependentCharKinds[static_cast<unsigned char>(c)];
  return kinds;
}

// Splits at blanks and tabs outside double quotes, removing the quotes, into `names`.
// Answers whether a name holds a wildcard.
bool SplitDependents(std::string_view text, bool split, std::vector<std::string>& names) {
  names.clear();
  bool plain = true, wildcard = false;
  for (char c : text) {
    if (c == '"' || (split && (c == ' ' || c == '\t'))) {
      plain = false;
      break;
    }
    wildcard |= c == '*' || c == '?';
  }
  if (plain) {
    // One name as it stands: the usual case.
    if (!text.empty()) names.emplace_back(text);
    return wildcard;
  }
  std::string current;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (split && !quoted && (c == ' ' || c == '\t')) {
      if (any) names.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) names.push_back(current);
  return std::any_of(names.begin(), names.end(), [](const std::string& name) { return HasWildcard(name); });
}

// Eight folded bytes of a name (its last eight, or all of a shorter one) and its length: names equal
// without regard to case have equal marks, so a different mark tells two names apart at once.
uint64_t FoldedMark(std::string_view name) {
  size_t size = name.size();
  uint64_t tail = size >= 8 ? LoadEight(name.data() + size - 8) : LoadShort(name.data(), size);
  return FoldEight(tail) ^ (static_cast<uint64_t>(size) << 56);
}

bool HasDependent(const TargetBlock& block, std::string_view name) {
  return std::any_of(block.dependents.begin(), block.dependents.end(),
                     [&](const DependentEntry& d) { return EqualNoCase(d.name, name); });
}

bool SamePath(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return SameName(*a, *b);
}

void PrintCommands(const std::vector<CommandEntry>& commands) {
  for (const CommandEntry& command : commands) {
    Print("\t%s", command.text.c_str());
    if (command.inlineFile) {
      const InlineFileSpec& file = *command.inlineFile;
      Print("<<%s\n", file.name ? file.name->c_str() : "");
      for (const std::string& line : file.lines) Print("%s\n", line.c_str());
      Print("<<%s\n", file.deleteAtExit == 1 ? "NOKEEP" : "KEEP");
    } else {
      Print("\n");
    }
  }
}

// The drive and folder a pattern names, as written, with its last separator ("\\", "/" or ":").
std::string_view FolderOf(std::string_view pattern) {
  size_t start = pattern.size();
  while (start > 0 && pattern[start - 1] != '\\' && pattern[start - 1] != '/' && pattern[start - 1] != ':') --start;
  return pattern.substr(0, start);
}

std::vector<std::string> ListMatches(const std::string& pattern) {
  std::vector<std::string> found;
  std::string directory(FolderOf(pattern));
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    found.push_back(directory + data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return found;
}

}  // namespace

void TargetTables::AddCommandLineTarget(std::string_view name) { commandLineTargets_.emplace_back(name); }

pf::Status TargetTables::AddTargetBlock(bool singleColon, DependencyLine line) {
  for (size_t t = 0; t < line.targets.size(); ++t) {
    const std::string& target = line.targets[t];
    // The line's own dependents and commands go to the block of its last target, the others get
    // copies.
    const bool last = t + 1 == line.targets.size();
    TargetBlock block;
    std::string& expanded = expanded_;
    std::vector<std::string>& names = names_;
    bool wildcards = false;
    // Dependents met so far, by name, once a line has too many to compare one by one.
    FoldedSlots& seen = seenDependents_;
    seen.clear();
    auto nameAt = [&block](size_t at) -> std::string_view { return block.dependents[at].name; };
    // The marks of the first dependents, compared before their names.
    std::array<uint64_t, kFewDependents> marks;
    // Whether a name is not among the block's first `count` dependents; a new name is counted as
    // the next one.
    auto fresh = [&](std::string_view name, size_t count) {
      if (count < kFewDependents) {
        uint64_t mark = FoldedMark(name);
        for (size_t i = 0; i < count; ++i)
          if (marks[i] == mark && EqualNoCase(block.dependents[i].name, name)) return false;
        marks[count] = mark;
        return true;
      }
      if (count == kFewDependents) {
        bool added = false;
        for (size_t i = 0; i < count; ++i) seen.FindOrAdd(block.dependents[i].name, i, nameAt, added);
      }
      bool added = false;
      seen.FindOrAdd(name, count, nameAt, added);
      return added;
    };
    auto add = [&](std::string_view name, DependentEntry& text) {
      if (!fresh(name, block.dependents.size())) return;
      DependentEntry& entry = block.dependents.emplace_back();
      if (last && name.data() == text.name.data())
        entry.name = std::move(text.name);
      else
        entry.name.assign(name);
      if (!text.searchPaths.empty()) entry.searchPaths = text.searchPaths;
    };
    // A name without macro references, quotes or blanks stands as it is: the usual case.
    auto kindsOf = [](const std::string& text) { return DependentCharKinds(text); };
    // The usual line: one target (or the last of several) whose dependents are all plain. They
    // stay in the line's own list, those met before (and empty ones) taken out, and the list is
    // handed over whole.
    bool allPlain = last;
    for (size_t i = 0; allPlain && i < line.dependents.size(); ++i) {
      unsigned kinds = kindsOf(line.dependents[i].name);
      allPlain = !(kinds & kSpecial);
      wildcards |= (kinds & kWildcard) != 0;
    }
    if (allPlain) {
      std::vector<DependentEntry>& list = line.dependents;
      block.dependents.swap(list);
      size_t kept = 0;
      const size_t count = block.dependents.size();
      DependentEntry* const dependents = block.dependents.data();
      for (size_t i = 0; i < count; ++i) {
        DependentEntry& text = dependents[i];
        if (text.name.empty()) continue;
        if (kept < kFewDependents) {
          // As `fresh` tells the first ones apart, here in the loop (nearly every line's case).
          const uint64_t mark = FoldedMark(text.name);
          bool met = false;
          for (size_t k = 0; k < kept && !met; ++k) met = marks[k] == mark && EqualNoCase(dependents[k].name, text.name);
          if (met) continue;
          marks[kept] = mark;
        } else if (!fresh(text.name, kept)) {
          continue;
        }
        if (kept != i) dependents[kept] = std::move(text);
        DependentEntry& entry = dependents[kept];
        // As a new entry starts (its search paths are the line's).
        entry.flags = kDependentShow;
        entry.date = 0;
        entry.time = 0;
        ++kept;
      }
      block.dependents.erase(block.dependents.begin() + static_cast<std::ptrdiff_t>(kept), block.dependents.end());
    } else {
      wildcards = false;
    }
    if (!allPlain) block.dependents.reserve(line.dependents.size());
    // (Empty after the usual line.)
    for (DependentEntry& text : line.dependents) {
      unsigned kinds = kindsOf(text.name);
      bool plain = !(kinds & kSpecial), wildcard = (kinds & kWildcard) != 0;
      if (plain) {
        wildcards |= wildcard;
        if (!text.name.empty()) add(text.name, text);
        continue;
      }
      expanded = text.name;
      pf::Result<bool> blanks = Macros().ExpandText(true, false, nullptr, nullptr, target.c_str(), expanded);
      if (!blanks) return std::move(blanks).error();
      wildcards |= SplitDependents(expanded, *blanks, names);
      for (std::string& name : names) add(name, text);
    }
    block.dependentCount = static_cast<uint16_t>(block.dependents.size());
    if (!wildcards) block.wildcardsChecked = static_cast<uint16_t>(std::min<size_t>(block.dependents.size(), 0xFFFF));
    if (last)
      block.commands = std::move(line.commands);
    else
      block.commands = line.commands;

    if (commandLineTargets_.empty()) {
      commandLineTargets_ = line.targets;
      targetsNamed_ = false;
    }

    // A line of one target hands its list over (the name stays where it is, now in the block's
    // list, and the loop ends with it).
    if (last && t == 0)
      block.targets = std::move(line.targets);
    else
      block.targets.push_back(target);

    TargetBlock* existing = nullptr;
    const uint32_t hash = SlotHash(target);
    NameNode& node = *nodes_.FindOrAdd(target, hash, [] { return NameNode(); }).first;
    node.hash = hash;
    BlockPositions& positions = node.blocks;
    if (!positions.empty()) existing = &blocks_[positions.front()];
    if (!singleColon || !existing) {
      positions.push_back(blocks_.size());
      blocks_.push_back(std::move(block));
      continue;
    }
    if (!existing->commands.empty() && !block.commands.empty())
      return FatalError(MsgTooManyRules, kExitFatal, target.c_str());
    existing->dependentCount = static_cast<uint16_t>(existing->dependentCount + block.dependentCount);
    auto front = block.dependents.begin();
    for (const DependentEntry& old : existing->dependents) {
      while (front != block.dependents.end() && SameName(front->name, old.name)) ++front;
    }
    existing->dependents.insert(existing->dependents.end(), std::make_move_iterator(front),
                                std::make_move_iterator(block.dependents.end()));
    if (!block.commands.empty()) existing->commands = std::move(block.commands);
  }
  return pf::Ok();
}

void TargetTables::AddInferenceRule(InferenceRule rule) {
  for (InferenceRule& old : rules_) {
    if (SameName(NoDot(old.fromExtension), NoDot(rule.fromExtension)) &&
        SameName(NoDot(old.toExtension), NoDot(rule.toExtension)) && SamePath(old.fromPath, rule.fromPath) &&
        SamePath(old.toPath, rule.toPath)) {
      old.fromExtension = std::move(rule.fromExtension);
      old.toExtension = std::move(rule.toExtension);
      old.fromPath = std::move(rule.fromPath);
      old.toPath = std::move(rule.toPath);
      old.commands = std::move(rule.commands);
      return;
    }
  }
  rule.index = static_cast<uint16_t>(rules_.size());
  rules_.push_back(std::move(rule));
  sorted_ = false;
  numbered_ = false;
  firstRules_.clear();
  factsKept_ = 0;
}

void TargetTables::SetSuffixes(std::string_view text) {
  numbered_ = false;
  factsKept_ = 0;
  if (text.empty()) {
    suffixes_.clear();
    return;
  }
  for (std::string& name : SplitBlanks(text)) suffixes_.push_back(std::move(name));
}

void TargetTables::SetLongCommandTools(std::string_view text) {
  if (text.empty()) {
    longCommandTools_.clear();
    return;
  }
  for (std::string& name : SplitBlanks(text)) longCommandTools_.push_back(std::move(name));
}

size_t TargetTables::SuffixPosition(std::string_view extension) const {
  for (size_t i = 0; i < suffixes_.size(); ++i) {
    if (SameName(NoDot(suffixes_[i]), NoDot(extension))) return i;
  }
  return 99999;
}

const std::vector<InferenceRule>& TargetTables::SortedRules() {
  if (!sorted_) {
    // Each rule's place in the suffix list is worked out once, not at every comparison, and the
    // rules are put in order by their positions, moved once each.
    std::vector<size_t> suffixAt(rules_.size());
    std::vector<uint32_t> order(rules_.size());
    for (size_t i = 0; i < rules_.size(); ++i) {
      suffixAt[i] = SuffixPosition(rules_[i].fromExtension);
      order[i] = static_cast<uint32_t>(i);
    }
    // Rules for one to-extension that all have an empty from-extension keep their table order.
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
      const InferenceRule& a = rules_[x];
      const InferenceRule& b = rules_[y];
      if (int c = CompareNoCase(NoDot(a.toExtension), NoDot(b.toExtension))) return c < 0;
      bool aEmpty = NoDot(a.fromExtension).empty(), bEmpty = NoDot(b.fromExtension).empty();
      if (aEmpty != bEmpty) return aEmpty;
      if (suffixAt[x] != suffixAt[y]) return suffixAt[x] < suffixAt[y];
      if (a.origin != b.origin) return a.origin < b.origin;
      bool aPath = a.fromPath || a.toPath, bPath = b.fromPath || b.toPath;
      if (aPath != bPath) return aPath;
      return a.index < b.index;
    });
    std::vector<InferenceRule> sorted;
    sorted.reserve(rules_.size());
    for (uint32_t at : order) sorted.push_back(std::move(rules_[at]));
    rules_ = std::move(sorted);
    sorted_ = true;
    numbered_ = false;
    firstRules_.clear();
    factsKept_ = 0;
  }
  return rules_;
}

std::optional<size_t> TargetTables::FirstRuleFor(std::string_view extension) {
  const std::vector<InferenceRule>& rules = SortedRules();
  extension = NoDot(extension);
  long& first = *firstRules_.FindOrAdd(extension, [&]() -> long {
                   // The key has an empty from-extension, so it sorts before every rule for its
                   // extension.
                   size_t low = 0, high = rules.size();
                   while (low < high) {
                     size_t middle = (low + high) / 2;
                     if (CompareNoCase(NoDot(rules[middle].toExtension), extension) < 0) {
                       low = middle + 1;
                     } else {
                       high = middle;
                     }
                   }
                   if (low < rules.size() && SameName(NoDot(rules[low].toExtension), extension))
                     return static_cast<long>(low);
                   return -1;
                 }).first;
  if (first < 0) return std::nullopt;
  return static_cast<size_t>(first);
}

std::optional<std::string> TargetTables::SourceFor(const InferenceRule& rule, const std::string& target) {
  TargetNameParts parts = Split(target);
  if (rule.toPath && !SameDirectory(*rule.toPath, parts.directory)) return std::nullopt;
  std::string_view extension = NoDot(rule.fromExtension);
  auto candidate = [&](std::string_view directory, bool slash) -> std::optional<std::string> {
    std::string& name = candidate_;
    name.assign(directory);
    if (slash && !name.empty() && name.back() != '\\') name += '\\';
    name += parts.base;
    name += '.';
    name += extension;
    if (!FileExists(name)) return std::nullopt;
    return name;
  };
  if (rule.fromPath) return candidate(*rule.fromPath, true);
  if (std::optional<std::string> found = candidate({}, false)) return found;
  if (!parts.directory.empty()) return candidate(parts.directory, false);
  return std::nullopt;
}

const InferenceRule* TargetTables::RuleForCommands(const std::string& target, std::string& source) {
  TargetNameParts parts = Split(target);
  std::optional<size_t> first = FirstRuleFor(parts.extension);
  if (!first) return nullptr;
  const std::vector<InferenceRule>& rules = rules_;
  for (const std::string& suffix : suffixes_) {
    for (size_t i = *first; i < rules.size() && SameName(NoDot(rules[i].toExtension), parts.extension); ++i) {
      const InferenceRule& rule = rules[i];
      if (!SameName(NoDot(rule.fromExtension), NoDot(suffix))) continue;
      std::string directory;
      if (rule.fromPath) {
        directory = *rule.fromPath;
      } else if (!rule.toPath) {
        directory = std::string(parts.directory);
      } else {
        continue;
      }
      if (!directory.empty() && directory.back() != '\\') directory += '\\';
      std::string candidate = directory + std::string(parts.base) + "." + std::string(NoDot(rule.fromExtension));
      if (!FileExists(candidate)) continue;
      std::string candidateDirectory(Split(candidate).directory);
      auto agrees = [](const std::optional<std::string>& path, std::string_view dir) {
        return path ? SameDirectory(*path, dir) : dir.empty();
      };
      bool agree = (agrees(rule.toPath, parts.directory) && agrees(rule.fromPath, candidateDirectory)) ||
                   (!rule.fromPath && !rule.toPath && !parts.directory.empty() && !candidateDirectory.empty() &&
                    SameDirectory(parts.directory, candidateDirectory));
      if (!agree) continue;
      std::optional<std::string> found = SourceFor(rule, target);
      if (!found) continue;
      source = *found;
      return &rule;
    }
  }
  return nullptr;
}

TargetTables::ExtensionFacts TargetTables::FactsOf(std::string_view extension) {
  extension = NoDot(extension);
  for (size_t i = 0; i < factsKept_; ++i)
    if (EqualNoCase(facts_[i].extension, extension)) return facts_[i].facts;
  std::optional<size_t> first = FirstRuleFor(extension);
  NumberExtensions();
  KeptFacts& kept = facts_[factsNext_];
  factsNext_ = (factsNext_ + 1) % facts_.size();
  factsKept_ = std::min(factsKept_ + 1, facts_.size());
  kept.extension.assign(extension);
  kept.facts.first = first ? static_cast<long>(*first) : -1;
  kept.facts.id = ExtensionId(extension);
  return kept.facts;
}

int TargetTables::ExtensionId(std::string_view extension) {
  const int* found = extensionIds_.Find(NoDot(extension));
  return found ? *found : -1;
}

void TargetTables::NumberExtensions() {
  SortedRules();
  if (numbered_) return;
  extensionIds_.clear();
  auto number = [this](std::string_view extension) {
    return *extensionIds_.FindOrAdd(NoDot(extension), [this] { return static_cast<int>(extensionIds_.size()); }).first;
  };
  suffixIds_.clear();
  ruleFromIds_.clear();
  ruleToIds_.clear();
  for (const std::string& suffix : suffixes_) suffixIds_.push_back(number(suffix));
  for (const InferenceRule& rule : rules_) {
    ruleFromIds_.push_back(number(rule.fromExtension));
    ruleToIds_.push_back(number(rule.toExtension));
  }
  size_t count = extensionIds_.size();
  firstSuffixOf_.assign(count, suffixes_.size());
  for (size_t i = suffixIds_.size(); i-- > 0;) firstSuffixOf_[static_cast<size_t>(suffixIds_[i])] = i;
  ruleBetween_.clear();
  pathRuleTo_.assign(count, 0);
  for (size_t r = 0; r < rules_.size(); ++r) {
    ruleBetween_.push_back(RulePair(ruleFromIds_[r], ruleToIds_[r]));
    if (rules_[r].fromPath) pathRuleTo_[static_cast<size_t>(ruleToIds_[r])] = 1;
  }
  std::sort(ruleBetween_.begin(), ruleBetween_.end());
  numbered_ = true;
  noSource_ = NoSourceKept();
}

bool TargetTables::NoSourceListed(DirectoryCache& cache, int toId) {
  if (noSource_.cache == &cache && noSource_.generation == StampGeneration() && noSource_.toId == toId)
    return noSource_.none;
  const FoldedMap<std::vector<size_t>>* extensions = cache.ListedExtensions({});
  if (!extensions) return false;
  bool none = true;
  for (const auto& entry : extensions->Entries()) {
    const int id = ExtensionId(entry.key);
    if (id >= 0 && std::binary_search(ruleBetween_.begin(), ruleBetween_.end(), RulePair(id, toId))) {
      none = false;
      break;
    }
  }
  noSource_ = NoSourceKept{&cache, StampGeneration(), toId, none};
  return none;
}

uint64_t TargetTables::RulePair(int from, int to) {
  return static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32 | static_cast<uint32_t>(to);
}

// The suffixes in order; at each, the rules from that suffix to the name's extension (sorted in
// suffix order) are tried, and the search ends at the first suffix that a dependent already has.
void TargetTables::AddImplicitDependent(TargetBlock& block, const std::string& name) {
  // Most names have no rule to their extension: they are not split further.
  const ExtensionFacts target = FactsOf(ExtensionWithoutDot(name));
  if (target.first < 0) return;
  const int toId = target.id;
  DirectoryCache& cache = *walkDirectories_;
  // A name of the current directory (no drive, folder, forward slash or wildcard) whose
  // directory's listing holds no extension a rule to the name's comes from has no file that one
  // finds (the usual object of a makefile's own rules).
  if (toId >= 0 && !pathRuleTo_[static_cast<size_t>(toId)] && IsPlainHere(name) && NoSourceListed(cache, toId)) return;
  TargetNameParts parts = Split(name);
  // The extensions that files of the name's base name have, in the two places a rule without
  // paths looks: a rule from any other extension and without a path finds nothing.
  bool filtered = !HasWildcard(name) && name.find('/') == std::string::npos;
  std::vector<int>& present = present_;
  present.clear();
  auto collect = [&](std::string_view directory) {
    for (std::string_view extension : cache.StemExtensions(directory, parts.base))
      present.push_back(FactsOf(extension).id);
  };
  if (filtered) {
    collect({});
    if (!parts.directory.empty()) collect(parts.directory);
    // No rule from an extension that is there, and none with a path: nothing to find.
    bool any = toId >= 0 && pathRuleTo_[static_cast<size_t>(toId)];
    for (size_t k = 0; !any && toId >= 0 && k < present.size(); ++k)
      any = present[k] >= 0 && std::binary_search(ruleBetween_.begin(), ruleBetween_.end(), RulePair(present[k], toId));
    if (!any) return;
  }
  size_t stopAt = suffixes_.size();
  for (const DependentEntry& dependent : block.dependents) {
    int id = FactsOf(ExtensionWithoutDot(dependent.name)).id;
    if (id >= 0) stopAt = std::min(stopAt, firstSuffixOf_[static_cast<size_t>(id)]);
  }
  size_t current = static_cast<size_t>(target.first);
  for (size_t i = 0; i < suffixes_.size(); ++i) {
    while (current < rules_.size() && ruleFromIds_[current] == suffixIds_[i]) {
      const InferenceRule& rule = rules_[current];
      bool possible = !filtered || rule.fromPath ||
                      std::find(present.begin(), present.end(), ruleFromIds_[current]) != present.end();
      if (ruleToIds_[current] == toId && possible) {
        if (std::optional<std::string> source = SourceFor(rule, name)) {
          if (!HasDependent(block, *source)) {
            DependentEntry entry;
            entry.name = *source;
            block.dependents.push_back(std::move(entry));
          }
          return;
        }
      }
      ++current;
    }
    if (i == stopAt) return;
  }
}

void TargetTables::ExpandWildcards(TargetBlock& block) {
  // Names put in place of a pattern are plain, so each dependent needs looking at once.
  for (size_t i = block.wildcardsChecked; i < block.dependents.size(); ++i) {
    if (!HasWildcard(block.dependents[i].name)) continue;
    std::string pattern = block.dependents[i].name;
    auto cached = wildcardMatches_.find(pattern);
    if (cached == wildcardMatches_.end()) {
      std::vector<std::string> matches = ListMatches(pattern);
      if (matches.empty()) {
        std::string file = pattern.substr(FolderOf(pattern).size());
        for (const std::string& path : block.dependents[i].searchPaths) {
          std::string directory = path;
          if (!directory.empty() && directory.back() != '\\') directory += '\\';
          matches = ListMatches(directory + file);
          if (!matches.empty()) break;
        }
      }
      cached = wildcardMatches_.emplace(pattern, std::move(matches)).first;
    }
    const std::vector<std::string>& matches = cached->second;
    if (matches.empty()) continue;
    DependentEntry model = block.dependents[i];
    // The pattern's own place goes to its first file that is not a dependent already; when every
    // file is, the pattern goes.
    size_t first = 0;
    while (first < matches.size() && HasDependent(block, matches[first])) ++first;
    if (first == matches.size()) {
      block.dependents.erase(block.dependents.begin() + static_cast<std::ptrdiff_t>(i));
      --i;
      continue;
    }
    block.dependents[i].name = matches[first];
    // A pattern may stand for thousands of files: past a few, the names met are told apart
    // through an index (built anew for each pattern, whose own slot has just been renamed).
    FoldedSlots& seen = seenDependents_;
    bool indexed = false;
    auto nameAt = [&block](size_t at) -> std::string_view { return block.dependents[at].name; };
    for (size_t m = first + 1; m < matches.size(); ++m) {
      if (!indexed && block.dependents.size() >= kFewDependents) {
        seen.clear();
        bool added = false;
        for (size_t d = 0; d < block.dependents.size(); ++d) seen.FindOrAdd(block.dependents[d].name, d, nameAt, added);
        indexed = true;
      }
      if (indexed) {
        bool added = false;
        seen.FindOrAdd(matches[m], block.dependents.size(), nameAt, added);
        if (!added) continue;
      } else if (HasDependent(block, matches[m])) {
        continue;
      }
      DependentEntry entry = model;
      entry.name = matches[m];
      block.dependents.push_back(std::move(entry));
    }
  }
  block.wildcardsChecked = static_cast<uint16_t>(std::min<size_t>(block.dependents.size(), 0xFFFF));
}

bool TargetTables::Compare(const DependentEntry& dependent, const std::string& targetName, uint32_t targetHash,
                           const StampResult& t, NameNode* node) {
  StampResult d;
  if (node && node->stampAt == StampGeneration()) {
    d = node->stamp;
  } else {
    d = GetStamp(*walkStamps_, *walkDirectories_, dependent.name, node ? node->hash : SlotHash(dependent.name), false);
    if (node) {
      node->stamp = d;
      node->stampAt = StampGeneration();
    }
  }
  if (options_->display && (dependent.flags & kDependentShow)) {
    std::string line = "    " + dependent.name;
    if (d.date == 0 && d.time == 0) {
      line += "\t[does not exist]\n";
    } else {
      SYSTEMTIME when{};
      if (d.date == kStampBuilt && d.time == kStampBuilt) {
        GetLocalTime(&when);
      } else {
        when.wYear = static_cast<WORD>(1980 + (d.date >> 9));
        when.wMonth = static_cast<WORD>((d.date >> 5) & 15);
        when.wDay = static_cast<WORD>(d.date & 31);
        when.wHour = static_cast<WORD>(d.time >> 11);
        when.wMinute = static_cast<WORD>((d.time >> 5) & 63);
        when.wSecond = static_cast<WORD>((d.time & 31) * 2);
      }
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, "\t[%02u-%02u-%02u %02u:%02u:%02u]\n", when.wMonth, when.wDay,
                    when.wYear % 100u, when.wHour, when.wMinute, when.wSecond);
      line += stamp;
    }
    Print("%s", line.c_str());
  }
  if (options_->all) return true;
  bool dMissing = d.date == 0 && d.time == 0, tMissing = t.date == 0 && t.time == 0;
  if (dMissing && tMissing) return true;
  // A dependent built in this run is newer than a target that was not, whatever the stamps say:
  // they count whole two-second steps, so a relink right after a build that compiled again sees
  // the object and the program in the same step.
  if ((d.kind & kStampBuiltThisRun) && !(t.kind & kStampBuiltThisRun)) return true;
  int order = CompareStamps({d.date, d.time}, {t.date, t.time});
  if (order != 0) return order > 0;
  if (options_->equalIsOld) return true;
  // Equal stamps of two files on disk: a dependent written after its target within the same
  // two-second step (a source saved right after the build that made its object) is newer all the
  // same.
  if (d.kind != kStampFromDisk || t.kind != kStampFromDisk) return false;
  return WrittenAfter(*walkDirectories_, dependent.name, node ? node->hash : SlotHash(dependent.name),
                      {d.date, d.time}, targetName, targetHash, {t.date, t.time});
}

pf::Result<bool> TargetTables::UpdateBlock(TargetBlock& block, const std::string& name, uint32_t hash,
                                           bool forced, bool unknown) {
  bool outOfDate = forced || !walkDirectories_->FileExists(name, hash);
  AddImplicitDependent(block, name);
  ExpandWildcards(block);
  // The target's stamp, looked up again only when building a dependent may have changed it.
  StampResult target;
  uint64_t targetAt = 0;
  for (size_t i = 0; i < block.dependents.size(); ++i) {
    // Nothing below adds to this block's dependents while the name is walked (see BuildName).
    NameNode* node = nullptr;
    pf::Result<bool> built = BuildName(block.dependents[i].name, false, &node);
    if (!built) return built;
    if (*built) outOfDate = true;
    if (targetAt == 0 || targetAt != StampGeneration()) {
      target = GetStamp(*walkStamps_, *walkDirectories_, name, hash, true);
      targetAt = StampGeneration();
    }
    if (Compare(block.dependents[i], name, hash, target, node)) {
      block.dependents[i].flags |= kDependentNewer;
      outOfDate = true;
    }
  }
  if (!outOfDate) return false;
  bool q1 = name.find('?') != std::string::npos || EqualNoCase(name, "_done") || EqualNoCase(name, "noteout");
  PF_TRY(RunOutOfDateBlock(block, name, q1, unknown));
  return true;
}

// Apart from UpdateBlock, so that the records a block's run needs take no room in the frames of
// the walk, which recurses once per level of dependents.
[[gnu::noinline]] pf::Status TargetTables::RunOutOfDateBlock(TargetBlock& block, const std::string& name, bool q1,
                                                             bool unknown) {
  BlockRun run;
  run.target = name;
  run.q1Mode = q1;
  for (const DependentEntry& dependent : block.dependents) {
    run.dependents.push_back({dependent.name, (dependent.flags & kDependentNewer) != 0});
  }
  if (!block.commands.empty()) {
    run.commands = &block.commands;
    if (!block.dependents.empty()) run.firstDependent = block.dependents[0].name;
  } else {
    std::string source;
    const InferenceRule* rule = RuleForCommands(name, source);
    if (rule) {
      run.commands = &rule->commands;
      run.firstDependent = source;
    } else if (unknown) {
      return FatalError(MsgDontKnowHow, kExitFatal, name.c_str());
    }
  }
  if (run.commands && !run.commands->empty()) {
    pf::Result<int> due = runner_->RunBlock(run);
    if (!due) return std::move(due).error();
    due_ += *due;
  }
  return pf::Ok();
}

// A name no block lists as a target, walked through a block of its own made for the walk; apart
// from BuildName, so that the block takes no room in the frames of the walk. The walk names the
// target itself, so the block's list of targets stays empty.
[[gnu::noinline]] pf::Result<bool> TargetTables::UpdateUnlistedName(const std::string& name, uint32_t hash,
                                                                     bool forced) {
  TargetBlock temporary;
  return UpdateBlock(temporary, name, hash, forced, true);
}

pf::Result<bool> TargetTables::BuildName(const std::string& spelt, bool forced, NameNode** nodeOut) {
  std::string converted;
  bool slashes = spelt.find('/') != std::string::npos;
  if (slashes) {
    converted = spelt;
    for (char& c : converted)
      if (c == '/') c = '\\';
  }
  const std::string& name = slashes ? converted : spelt;
  std::string_view given = name;
  // A name found up to date is not walked again until something it depends on may have changed
  // (under /d every walk shows its dependents, so there each is walked).
  // The name is hashed once here for every table it meets in this walk.
  const uint32_t hash = SlotHash(given);
  NameNode* node = nodes_.Find(given, hash);
  if (!node) {
    node = nodes_.FindOrAdd(given, hash, [] { return NameNode(); }).first;  // never moves
    node->hash = hash;
  }
  if (nodeOut) *nodeOut = slashes ? nullptr : node;
  bool remember = !forced && !options_->display;
  if (remember && node->upToDateAt == StampGeneration() && node->upToDateForced == forcedBuilds_) return false;
  if (walkStamps_->AnyBuiltThisRun())
    if (const StampEntry* entry = walkStamps_->Find(given, hash); entry && (entry->kind & kStampBuiltThisRun)) return false;
  // The name stays where it is while it is walked: it is a block's dependent (blocks never move,
  // and a block's dependents are added to only as its own name is walked, which cannot happen
  // again below it without a cycle, which ends the walk), a name of the command line, or its
  // converted spelling here.
  // Names meet in one node without regard to case, so a name being built is known by its node.
  if (node->building) return FatalError(MsgDependencyCycle, kExitFatal, name.c_str());
  // The walk recurses once per level of dependents: a chain deeper than this would exhaust the
  // stack of the thread the make utility runs on.
  if (buildStack_.size() >= kMaxDependentDepth) return FatalError(MsgDependentNesting, kExitFatal, name.c_str());
  buildStack_.push_back(node);
  node->building = true;
  bool outOfDate = false;
  if (!node->blocks.empty()) {
    // Updating may build dependents but never adds blocks or names with blocks, so the node and
    // its positions stay where they are.
    for (size_t i = 0; i < node->blocks.size(); ++i) {
      pf::Result<bool> updated = UpdateBlock(blocks_[node->blocks[i]], name, hash, forced, false);
      if (!updated) return updated;
      if (*updated) outOfDate = true;
    }
  } else {
    pf::Result<bool> updated = UpdateUnlistedName(name, hash, forced);
    if (!updated) return updated;
    outOfDate = *updated;
  }
  if (outOfDate) {
    MarkBuilt(name, hash);
    node->stampAt = 0;  // its stamp as a dependent has changed
    if (forced) ++forcedBuilds_;
  }
  node->building = false;
  buildStack_.pop_back();
  if (remember && !outOfDate) {
    node->upToDateAt = StampGeneration();
    node->upToDateForced = forcedBuilds_;
  }
  return outOfDate;
}

pf::Result<int> TargetTables::Build(const BuildOptions& options, CommandRunner& runner) {
  options_ = &options;
  runner_ = &runner;
  walkStamps_ = &Stamps();
  walkDirectories_ = &Directories();
  due_ = 0;
  pf::Status walked = PreloadStamps();
  for (size_t i = 0; walked.ok() && i < commandLineTargets_.size(); ++i) {
    const std::string& name = commandLineTargets_[i];
    bool rebuilt = false;
    if (options.touch) {
      TouchFile(name);
    } else {
      pf::Result<bool> built = BuildName(name, targetsNamed_);
      if (!built) {
        walked = std::move(built).error();
        break;
      }
      rebuilt = *built;
    }
    if (!rebuilt && !options.all && !options.noExecute) Print("Target %s is up to date.\n", name.c_str());
  }
  // A walk that failed half-way leaves no name marked as being built and no runner behind.
  for (NameNode* building : buildStack_) building->building = false;
  buildStack_.clear();
  options_ = nullptr;
  runner_ = nullptr;
  if (!walked) return std::move(walked).error();
  return due_;
}

void TargetTables::PrintRules() {
  Print("\nTINKER inference rules:\n\n");
  for (const InferenceRule& rule : rules_) {
    if (rule.fromPath) Print("{%s}", rule.fromPath->c_str());
    Print(".%s", std::string(NoDot(rule.fromExtension)).c_str());
    if (rule.toPath) Print("{%s}", rule.toPath->c_str());
    Print(".%s:\n", std::string(NoDot(rule.toExtension)).c_str());
    PrintCommands(rule.commands);
    Print("\n");
  }
}

void TargetTables::PrintSuffixes() const {
  Print("\nSUFFIXES: ");
  for (const std::string& suffix : suffixes_) Print("%s ", suffix.c_str());
  Print("\n");
}

void TargetTables::PrintTargets() const {
  Print("\nTINKER targets:\n\n");
  for (const TargetBlock& block : blocks_) {
    for (size_t i = 0; i < block.targets.size(); ++i) Print(i ? " %s" : "%s", block.targets[i].c_str());
    Print(": ");
    for (size_t i = 0; i < block.dependents.size(); ++i) {
      const DependentEntry& dependent = block.dependents[i];
      if (!dependent.searchPaths.empty()) {
        Print("{");
        for (size_t p = 0; p < dependent.searchPaths.size(); ++p) {
          Print(p ? ";%s" : "%s", dependent.searchPaths[p].c_str());
        }
        Print("}");
      }
      Print(i + 1 < block.dependents.size() ? "%s " : "%s", dependent.name.c_str());
    }
    Print("\n");
    PrintCommands(block.commands);
    Print("\n");
  }
}

}  // namespace tinker
