// What the makefile describes (target blocks, inference rules, the suffix list) and the build walk
// that decides what is out of date and hands each block's commands to a runner.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "file_times.h"
#include "macros.h"
#include "name_table.h"

namespace tinker {

struct InlineFileSpec {
  std::optional<std::string> name;  // none: a temporary name
  std::vector<std::string> lines;
  uint8_t deleteAtExit = 0;  // 1: NOKEEP
};

// A command's inline file, if it has one: nearly every command has none, and none is one null
// pointer (a command is 40 bytes instead of 112, and a large makefile holds many).
class OptionalInlineFile {
 public:
  OptionalInlineFile() = default;
  OptionalInlineFile(std::nullopt_t) {}
  OptionalInlineFile(InlineFileSpec file) : file_(std::make_unique<InlineFileSpec>(std::move(file))) {}
  OptionalInlineFile(const OptionalInlineFile& other) { *this = other; }
  OptionalInlineFile(OptionalInlineFile&&) noexcept = default;
  OptionalInlineFile& operator=(const OptionalInlineFile& other) {
    if (this != &other) file_ = other.file_ ? std::make_unique<InlineFileSpec>(*other.file_) : nullptr;
    return *this;
  }
  OptionalInlineFile& operator=(OptionalInlineFile&&) noexcept = default;

  explicit operator bool() const { return file_ != nullptr; }
  bool has_value() const { return file_ != nullptr; }
  const InlineFileSpec& operator*() const { return *file_; }
  InlineFileSpec& operator*() { return *file_; }
  const InlineFileSpec* operator->() const { return file_.get(); }
  InlineFileSpec* operator->() { return file_.get(); }

 private:
  std::unique_ptr<InlineFileSpec> file_;
};

struct CommandEntry {
  std::string text;  // with its command prefixes left in place
  OptionalInlineFile inlineFile;
};

enum DependentFlags : uint16_t {
  kDependentNewer = 1,  // newer than the target, set during the build
  kDependentShow = 2,   // shown under /d
  kDependentDone = 4,   // done in this pass of a once-per-dependent command
};

// A dependent's search paths: nearly every dependent has none, so an empty list is one null
// pointer (a dependent is 48 bytes instead of 64, and a large makefile holds many of them).
class SearchPathList {
 public:
  SearchPathList() = default;
  SearchPathList(const SearchPathList& other) { *this = other; }
  SearchPathList(SearchPathList&&) noexcept = default;
  SearchPathList& operator=(const SearchPathList& other) {
    if (this != &other) paths_ = other.empty() ? nullptr : std::make_unique<std::vector<std::string>>(*other.paths_);
    return *this;
  }
  SearchPathList& operator=(SearchPathList&&) noexcept = default;
  SearchPathList& operator=(std::initializer_list<std::string> paths) {
    paths_ = paths.size() ? std::make_unique<std::vector<std::string>>(paths) : nullptr;
    return *this;
  }

  bool empty() const { return !paths_ || paths_->empty(); }
  size_t size() const { return paths_ ? paths_->size() : 0; }
  const std::string& operator[](size_t i) const { return (*paths_)[i]; }
  const std::string* begin() const { return empty() ? nullptr : paths_->data(); }
  const std::string* end() const { return empty() ? nullptr : paths_->data() + paths_->size(); }
  void push_back(std::string path) {
    if (!paths_) paths_ = std::make_unique<std::vector<std::string>>();
    paths_->push_back(std::move(path));
  }

 private:
  std::unique_ptr<std::vector<std::string>> paths_;
};

struct DependentEntry {
  DependentEntry() = default;
  // A dependent named as the text reads, made in place.
  explicit DependentEntry(std::string_view text) : name(text) {}
  DependentEntry(std::string text, SearchPathList paths, uint16_t entryFlags, uint16_t entryDate, uint16_t entryTime)
      : name(std::move(text)), searchPaths(std::move(paths)), flags(entryFlags), date(entryDate), time(entryTime) {}
  std::string name;
  SearchPathList searchPaths;
  uint16_t flags = kDependentShow;
  uint16_t date = 0;
  uint16_t time = 0;
};

struct TargetBlock {
  std::vector<std::string> targets;
  std::vector<DependentEntry> dependents;
  std::vector<CommandEntry> commands;
  uint16_t dependentCount = 0;
  uint16_t wildcardsChecked = 0;  // the dependents before this one hold no wildcards
};

// One dependency line as the makefile reader hands it over; dependents hold unexpanded texts.
using DependencyLine = TargetBlock;

enum RuleOrigin : uint16_t { kRuleFromMakefile = 1, kRuleFromToolsIni = 2 };

struct InferenceRule {
  std::string fromExtension;  // without the leading dot
  std::string toExtension;
  std::optional<std::string> fromPath;
  std::optional<std::string> toPath;
  std::vector<CommandEntry> commands;
  uint16_t origin = kRuleFromMakefile;
  uint16_t index = 0;
};

struct BuildOptions {
  bool all = false;        // /a
  bool noExecute = false;  // /n
  bool touch = false;      // /t
  bool display = false;    // /d
  bool equalIsOld = false; // /b
};

// One block of commands that is due, with what its special macros stand for.
struct BlockRun {
  std::string target;
  std::string firstDependent;  // $<
  std::vector<MacroDependent> dependents;
  const std::vector<CommandEntry>* commands = nullptr;
  bool q1Mode = false;
};

// Runs a due block; answers how many of its commands were due but not run.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual pf::Result<int> RunBlock(const BlockRun& run) = 0;
};

class TargetTables {
 public:
  pf::Status AddTargetBlock(bool singleColon, DependencyLine line);
  void AddInferenceRule(InferenceRule rule);
  void SetSuffixes(std::string_view text);
  void SetLongCommandTools(std::string_view text);

  void AddCommandLineTarget(std::string_view name);
  void SetTargetsNamed(bool named) { targetsNamed_ = named; }

  pf::Result<int> Build(const BuildOptions& options, CommandRunner& runner);

  void PrintRules();
  void PrintSuffixes() const;
  void PrintTargets() const;

  const StableVector<TargetBlock>& Blocks() const { return blocks_; }
  const std::vector<InferenceRule>& Rules() const { return rules_; }
  const std::vector<std::string>& Suffixes() const { return suffixes_; }
  const std::vector<std::string>& LongCommandTools() const { return longCommandTools_; }
  const std::vector<std::string>& CommandLineTargets() const { return commandLineTargets_; }
  bool TargetsNamed() const { return targetsNamed_; }

  // The rule table in rule order (sorted on first use).
  const std::vector<InferenceRule>& SortedRules();
  // Position of the first rule for a target extension in the sorted table, if any.
  std::optional<size_t> FirstRuleFor(std::string_view extension);

 private:
  struct NameNode;
  // `node`, when given, receives what the build knows of the name (null when the name was
  // spelt with forward slashes).
  pf::Result<bool> BuildName(const std::string& name, bool forced, NameNode** node = nullptr);
  // `hash` is the name's SlotHash.
  pf::Result<bool> UpdateBlock(TargetBlock& block, const std::string& name, uint32_t hash, bool forced, bool unknown);
  pf::Result<bool> UpdateUnlistedName(const std::string& name, uint32_t hash, bool forced);
  pf::Status RunOutOfDateBlock(TargetBlock& block, const std::string& name, bool q1, bool unknown);
  void AddImplicitDependent(TargetBlock& block, const std::string& name);
  void ExpandWildcards(TargetBlock& block);
  bool Compare(const DependentEntry& dependent, const std::string& targetName, uint32_t targetHash,
               const StampResult& target, NameNode* node);
  std::optional<std::string> SourceFor(const InferenceRule& rule, const std::string& target);
  // Number of an extension (without its dot, any case) among the rules' and suffixes' ones; -1
  // for one that none of them has.
  int ExtensionId(std::string_view extension);
  void NumberExtensions();
  // Whether no file the current directory's listing holds can be the source of a rule without
  // paths to the extension numbered `toId`: none of its extensions is a from-extension of such a
  // rule. False when the listing does not answer for every name known there. The answer is kept
  // while the stamp generation and the rules stay the same.
  bool NoSourceListed(DirectoryCache& cache, int toId);
  struct NoSourceKept {
    const DirectoryCache* cache = nullptr;
    uint64_t generation = 0;
    int toId = -1;
    bool none = false;
  };
  NoSourceKept noSource_;
  // What the inference search needs of an extension (without its dot): its first sorted rule (or
  // -1) and its number. The last two extensions asked about are kept (a target's and its
  // sources'), until rules or suffixes change.
  struct ExtensionFacts {
    long first = -1;
    int id = -1;
  };
  ExtensionFacts FactsOf(std::string_view extension);
  struct KeptFacts {
    std::string extension;
    ExtensionFacts facts;
  };
  std::array<KeptFacts, 2> facts_;
  size_t factsKept_ = 0;  // entries of facts_ that hold an extension
  size_t factsNext_ = 0;  // the entry to fill next
  const InferenceRule* RuleForCommands(const std::string& target, std::string& source);
  size_t SuffixPosition(std::string_view extension) const;

  StableVector<TargetBlock> blocks_;  // blocks never move, so none is copied as the table grows
  // What the build knows of a name: the positions in blocks_ of its blocks, in makefile order (the
  // build looks names up instead of scanning every block), and when it was last found up to date.
  // Positions of a name's blocks: nearly every name has one, kept without an allocation (and the
  // list of further ones is a null pointer until there is one).
  class BlockPositions {
   public:
    bool empty() const { return first_ == kNone; }
    size_t size() const { return empty() ? 0 : 1 + (more_ ? more_->size() : 0); }
    size_t front() const { return first_; }
    size_t operator[](size_t i) const { return i == 0 ? first_ : (*more_)[i - 1]; }
    void push_back(size_t position) {
      if (empty()) {
        first_ = static_cast<uint32_t>(position);
      } else {
        if (!more_) more_ = std::make_unique<std::vector<uint32_t>>();
        more_->push_back(static_cast<uint32_t>(position));
      }
    }

   private:
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    // The pointer first: the members after a node's positions take the room left at their end.
    std::unique_ptr<std::vector<uint32_t>> more_;  // the rare further blocks
    uint32_t first_ = kNone;
  };
  struct NameNode {
    [[no_unique_address]] BlockPositions blocks;
    bool building = false;  // on the build stack
    uint32_t upToDateForced = 0;  // forcedBuilds_ at upToDateAt
    uint32_t hash = 0;  // the name's SlotHash, for the stamp tables and the directory cache
    // The stamp generation at the end of a walk that found the name up to date and showed
    // nothing: walking it again before anything changes would find the same.
    uint64_t upToDateAt = 0;
    // The name's stamp as a dependent, good while the stamp generation is `stampAt`.
    uint64_t stampAt = 0;
    StampResult stamp;
  };
  FoldedMap<NameNode> nodes_;
  // Names built because they were named on the command line. Any other name is marked built only
  // when a walk finds it out of date, which a walk that found it up to date before could not miss;
  // a name built by force, though, changes what walks through it find.
  // (At most one for each name on the command line.)
  uint32_t forcedBuilds_ = 0;
  // Position of the first sorted rule for a target extension, or -1; made again when rules change.
  FoldedMap<long> firstRules_;
  std::vector<InferenceRule> rules_;
  bool sorted_ = false;
  // The extensions of the sorted rules and of the suffix list as numbers, so that the inference
  // search compares numbers; made again when rules or suffixes change.
  bool numbered_ = false;
  FoldedMap<int> extensionIds_;
  std::vector<int> suffixIds_, ruleFromIds_, ruleToIds_;
  std::vector<size_t> firstSuffixOf_;  // by extension number: its first place in the suffix list, or the list's size
  std::vector<uint64_t> ruleBetween_;  // RulePair of each rule's extensions, sorted
  static uint64_t RulePair(int from, int to);
  std::vector<uint8_t> pathRuleTo_;    // by extension number: a rule to it with a from-path
  std::vector<std::string> suffixes_;
  std::vector<std::string> longCommandTools_;
  std::vector<std::string> commandLineTargets_;
  bool targetsNamed_ = false;
  std::vector<NameNode*> buildStack_;  // the names being built, innermost last
  std::string candidate_;  // the inference search's candidate names, built here without allocating
  std::string expanded_;   // a dependent's text while it is expanded and split
  std::vector<std::string> names_;
  std::vector<int> present_;  // extensions the inference search found for a base name
  static constexpr size_t kFewDependents = 16;  // more are told apart through an index
  FoldedSlots seenDependents_;
  std::map<std::string, std::vector<std::string>> wildcardMatches_;
  const BuildOptions* options_ = nullptr;
  CommandRunner* runner_ = nullptr;
  // The run's stamp tables and directory cache, looked up once for each build.
  StampTables* walkStamps_ = nullptr;
  DirectoryCache* walkDirectories_ = nullptr;
  int due_ = 0;
};

}  // namespace tinker
