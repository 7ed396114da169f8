// The file list's columns: the text of each cell, the order of the rows by the sort column, the
// sorted row list the list box keeps (insertion and re-sorting) and the selection by typed
// prefix. The list box window draws and selects through these.
#pragma once

#include <pf/export.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CPrjFileItem;

namespace filecols {

enum Column { kName, kExt, kPath, kDate, kTime, kParsed, kModule, kVirtual, kColumnCount };

PFAPI const char* ColumnTitle(int column);
// The text of one cell. A row without a time stamp has it read from the file (and kept).
PFAPI std::string ColumnText(CPrjFileItem& item, int column);
// The list's comparison of two rows by a sort column: 0 for the same item, else 1 or -1. Rows
// that tie (equal names in Name or Path, and others) answer -1 both ways; RowsBefore orders such
// ties by their position.
PFAPI int CompareRows(CPrjFileItem& a, CPrjFileItem& b, int sortColumn);

// The picture of a row (a cell of the file list's strip). What the host tells of a module: whether
// a debug session runs, whether its status query answers the blank character and whether its
// module query answers true.
struct RowImageFacts {
  bool debugging = false;
  bool statusBlank = true;
  bool moduleMarked = false;
  bool mainClass = false;  // the Java project's main class or page
};
// 0 a file, 1 a dependency found by the parser or the compiler, 10 the main class; a module 2
// (no session, or a blank status) or 4 (another status), 1 more when the module is marked.
PFAPI int RowImage(const CPrjFileItem& item, const RowImageFacts& facts);

// The rows of the list in display order. Each row keeps the sequence number of its insertion, so
// rows the comparison cannot tell apart keep their insertion order.
class PFAPI SortedRows {
 public:
  struct Row {
    CPrjFileItem* item;
    uint64_t seq;
  };
  explicit SortedRows(int sortColumn = kExt) : sortColumn_(sortColumn) {}
  // Inserts in sorted place (binary search); answers the index.
  std::size_t Insert(CPrjFileItem* item);
  // Adds a row whose place is found with the next look at the rows: many rows added in a row
  // are sorted once and merged in.
  void Add(CPrjFileItem* item);
  // Removes the row of an item; false when absent.
  bool Remove(CPrjFileItem* item);
  // Removes every row whose item matches, in one pass; answers how many went.
  std::size_t RemoveIf(const std::function<bool(CPrjFileItem*)>& match);
  void Clear() {
    rows_.clear();
    pending_.clear();
    seqOf_.clear();
  }
  // Sorts every row again by a new sort column.
  void Resort(int sortColumn);
  int SortColumn() const { return sortColumn_; }
  std::size_t Size() const { return rows_.size() + pending_.size(); }
  CPrjFileItem* At(std::size_t i) const {
    Flush();
    return i < rows_.size() ? rows_[i].item : nullptr;
  }
  // The index of an item's row, or -1.
  long IndexOf(const CPrjFileItem* item) const;

 private:
  bool Before(const Row& a, const Row& b) const;
  void Flush() const;
  int sortColumn_;
  uint64_t nextSeq_ = 0;
  mutable std::vector<Row> rows_, pending_;
  std::unordered_map<const CPrjFileItem*, uint64_t> seqOf_;
};

// Strict ordering of two rows: the list's comparison, ties broken by insertion sequence.
PFAPI bool RowsBefore(CPrjFileItem& a, uint64_t seqA, CPrjFileItem& b, uint64_t seqB, int sortColumn);

// The first row at or after `start` (cyclically) whose file name begins with `prefix`, letter
// case ignored; -1 when none.
PFAPI long FindByPrefix(const SortedRows& rows, const std::string& prefix, std::size_t start);

// Typing in the list: characters typed while the typing timer runs add to one prefix; when the
// timer fires the prefix starts again. The owner runs the timer (restarted on every character).
class PFAPI TypeAhead {
 public:
  // start(true) starts the timer, start(false) restarts a running one.
  explicit TypeAhead(std::function<void(bool first)> startTimer = nullptr) : startTimer_(std::move(startTimer)) {}
  // Adds a character; answers the first row whose upper-cased name begins with the prefix, -1
  // when none.
  long Char(char c, const SortedRows& rows);
  // Adds a character (timer as above); answers the prefix typed so far.
  const std::string& Add(char c);
  // The typing timer fired: the next character starts a new prefix.
  void TimerFired();
  bool Typing() const { return typing_; }
  const std::string& Prefix() const { return prefix_; }

 private:
  std::function<void(bool)> startTimer_;
  bool typing_ = false;
  std::string prefix_;
};

}  // namespace filecols
