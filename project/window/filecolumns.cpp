// The file list's columns (filecolumns.h).
#include "filecolumns.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "projectdoc.h"

#include "roster_paths.h"

namespace filecols {
namespace {

// Turns project items into cell texts, orders them by column and keeps them in a sorted vector
// that prefix searches walk in display order. Text keys are spans into strings the items already
// hold, so comparing them copies nothing, while time stamps are fetched on first need and stored
// in the item. SortedRows collects added rows in a pending batch and merges it before rows are
// read, inserted, removed or re-sorted. Its order comes from RowsBefore, which falls back on
// insertion numbers where the column comparison cannot decide.
constexpr const char* kFcTitles[kColumnCount] = {"Name", "Ext", "Path", "Date", "Time", "Parsed", "EXE/DLL", "Virtual"};

const char* FcName(const CPrjFileItem& item) { return item.node.name ? item.node.name : ""; }

// The part after the last backslash.
std::string FcFileName(const char* full) {
  const char* slash = std::strrchr(full, '\\');
  return slash ? slash + 1 : full;
}

// A stamp of 0 means not read yet, so a file that yields 0 is asked again on the next call. The
// item is not const because the stamp is stored in it.
uint32_t FcStamp(CPrjFileItem& item) {
  if (item.node.timeStamp == 0 && item.node.name && *item.node.name) item.node.timeStamp = GETTIMESTAMP(item.node.name);
  return item.node.timeStamp;
}

bool FcLocal(uint32_t stamp, std::tm& out) {
  std::time_t t = static_cast<std::time_t>(stamp);
  const std::tm* tm = std::localtime(&t);
  if (!tm) return false;
  // localtime returns a buffer shared between calls, so the fields are copied out at once.
  out = *tm;
  return true;
}

// A piece of a name: compared in lower case without copying.
struct FcSpan {
  // Borrowed from a string owned elsewhere; the span may stop before that string's terminator, so
  // n must bound every read.
  const char* p;
  std::size_t n;
};

FcSpan FcFilePart(const char* full) {
  const char* slash = std::strrchr(full, '\\');
  const char* base = slash ? slash + 1 : full;
  return {base, std::strlen(base)};
}

// Byte order of the lower-cased texts: negative, 0 or positive.
int FcCompareLower(FcSpan a, FcSpan b) {
  std::size_t n = a.n < b.n ? a.n : b.n;
  for (std::size_t i = 0; i < n; ++i) {
    // tolower is undefined for negative values other than EOF, hence the casts for characters
    // above 127.
    int x = std::tolower(static_cast<unsigned char>(a.p[i])), y = std::tolower(static_cast<unsigned char>(b.p[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text begins the other, the shorter sorts first: "main" before "main2".
  return a.n == b.n ? 0 : (a.n < b.n ? -1 : 1);
}

// Greater 1, otherwise -1 (also for equal names).
int FcByName(const CPrjFileItem& a, const CPrjFileItem& b) {
  return FcCompareLower(FcFilePart(FcName(a)), FcFilePart(FcName(b))) > 0 ? 1 : -1;
}

// Equal keys are settled by file name, so the result is never 0.
int FcThreeWay(FcSpan a, FcSpan b, const CPrjFileItem& ia, const CPrjFileItem& ib) {
  int r = FcCompareLower(a, b);
  return r != 0 ? r : FcByName(ia, ib);
}

template <class T>
int FcThreeWayNum(T a, T b, const CPrjFileItem& ia, const CPrjFileItem& ib) {
  if (a > b) return 1;
  if (a < b) return -1;
  return FcByName(ia, ib);
}

// The text after the last dot of the file name, the whole file name when there is none.
FcSpan FcExtKey(const CPrjFileItem& i) {
  FcSpan base = FcFilePart(FcName(i));
  // For "main.cpp" the dot is at index 4, so k stops at 5 and the key is the 3 characters "cpp". A
  // name without a dot sorts among the extensions by its whole text.
  for (std::size_t k = base.n; k > 0; --k)
    if (base.p[k - 1] == '.') return {base.p + k, base.n - k};
  return base;
}

// The text up to and including the last backslash.
FcSpan FcPathKey(const CPrjFileItem& i) {
  const char* full = FcName(i);
  const char* slash = std::strrchr(full, '\\');
  return {full, slash ? static_cast<std::size_t>(slash - full) + 1 : 0};
}

}  // namespace

const char* ColumnTitle(int column) { return column >= 0 && column < kColumnCount ? kFcTitles[column] : ""; }

std::string ColumnText(CPrjFileItem& item, int column) {
  const char* full = FcName(item);
  const char* slash = std::strrchr(full, '\\');
  switch (column) {
    case kName:
      return FcFileName(full);
    case kExt: {
      const char* base = slash ? slash + 1 : full;
      const char* dot = std::strrchr(base, '.');
      // The cell keeps the dot (".cpp"), unlike the sort key.
      return dot ? dot : "";
    }
    case kPath:
      // The cell leaves out the final backslash: "C:\src\a.c" shows "C:\src".
      return slash ? std::string(full, slash) : std::string();
    case kDate:
    case kTime: {
      uint32_t stamp = FcStamp(item);
      std::tm tm{};
      if (stamp == 0 || !FcLocal(stamp, tm)) return " ";
      // tm_year counts from 1900 and the date is not padded: 9 March 2004 has tm_year 104 and
      // prints as "3/9/4".
      char text[32];
      if (column == kDate)
        std::snprintf(text, sizeof text, "%d/%d/%d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
      else
        std::snprintf(text, sizeof text, "%d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
      return text;
    }
    case kParsed:
      if (!item.parserFile) return "N/A";
      return (item.node.flags & kNodeParsed) ? "Yes" : "No";
    case kModule:
      return item.node.moduleState == 0 ? "N/A" : item.imageName;
    case kVirtual:
      if (item.node.moduleState == 0) return "N/A";
      return (item.node.flags & kNodeSymbols) ? "Yes" : "No";
    default:
      return "";
  }
}

int CompareRows(CPrjFileItem& a, CPrjFileItem& b, int sortColumn) {
  if (&a == &b) return 0;
  switch (sortColumn) {
    case kName:
      return FcByName(a, b);
    case kExt:
      return FcThreeWay(FcExtKey(a), FcExtKey(b), a, b);
    case kPath:
      // Files in the same folder answer -1 both ways, not ordered by name; RowsBefore then keeps
      // their insertion order.
      return FcCompareLower(FcPathKey(a), FcPathKey(b)) > 0 ? 1 : -1;
    case kDate:
      return FcThreeWayNum(FcStamp(a), FcStamp(b), a, b);
    case kTime: {
      // Seconds since local midnight, so the date plays no part: 1:02:03 gives 3723. A row without
      // a usable stamp counts as 0.
      auto secs = [](CPrjFileItem& i) {
        std::tm tm{};
        uint32_t s = FcStamp(i);
        return s && FcLocal(s, tm) ? tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec : 0;
      };
      return FcThreeWayNum(secs(a), secs(b), a, b);
    }
    case kParsed: {
      bool pa = (a.node.flags & kNodeParsed) != 0, pb = (b.node.flags & kNodeParsed) != 0;
      // Parsed files come first.
      if (pa != pb) return pa ? -1 : 1;
      return FcByName(a, b);
    }
    case kModule:
      return FcThreeWay({a.imageName.data(), a.imageName.size()}, {b.imageName.data(), b.imageName.size()}, a, b);
    case kVirtual: {
      bool va = (a.node.flags & kNodeSymbols) != 0, vb = (b.node.flags & kNodeSymbols) != 0;
      if (va && !vb) return -1;
      if (vb && !va) return 1;
      // Rows alike in this flag tie and are left to the insertion order.
      return -1;
    }
    default:
      return -1;
  }
}

bool RowsBefore(CPrjFileItem& a, uint64_t seqA, CPrjFileItem& b, uint64_t seqB, int sortColumn) {
  if (&a == &b) return seqA < seqB;
  // Comparing in both directions exposes ties: two equal names give -1 and -1. Trusting the first
  // answer alone would put each before the other, which breaks the strict ordering the standard
  // sort and search algorithms require.
  int ab = CompareRows(a, b, sortColumn);
  int ba = CompareRows(b, a, sortColumn);
  if (ab != ba) return ab < 0;
  return seqA < seqB;  // the comparison answers the same both ways: a tie
}

bool SortedRows::Before(const Row& a, const Row& b) const {
  return RowsBefore(*a.item, a.seq, *b.item, b.seq, sortColumn_);
}

void SortedRows::Add(CPrjFileItem* item) {
  Row row{item, nextSeq_++};
  seqOf_[item] = row.seq;
  pending_.push_back(row);
}

void SortedRows::Flush() const {
  if (pending_.empty()) return;
  auto before = [this](const Row& x, const Row& y) { return Before(x, y); };
  std::stable_sort(pending_.begin(), pending_.end(), before);
  // Taken before the insertion as an index, because growing the vector can invalidate iterators.
  // With 3 old and 2 pending rows, the merge joins the sorted ranges [0,3) and [3,5).
  std::size_t middle = rows_.size();
  rows_.insert(rows_.end(), pending_.begin(), pending_.end());
  pending_.clear();
  std::inplace_merge(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(middle), rows_.end(), before);
}

std::size_t SortedRows::Insert(CPrjFileItem* item) {
  Flush();
  Row row{item, nextSeq_++};
  seqOf_[item] = row.seq;
  // The new row has the highest sequence number so far, so it lands behind the rows it ties with.
  auto at = std::upper_bound(rows_.begin(), rows_.end(), row, [this](const Row& x, const Row& y) { return Before(x, y); });
  return static_cast<std::size_t>(rows_.insert(at, row) - rows_.begin());
}

bool SortedRows::Remove(CPrjFileItem* item) {
  Flush();
  // The lookup needs the item's entry in seqOf_, so that entry is erased only afterwards.
  long i = IndexOf(item);
  if (i < 0) return false;
  rows_.erase(rows_.begin() + i);
  seqOf_.erase(item);
  return true;
}

std::size_t SortedRows::RemoveIf(const std::function<bool(CPrjFileItem*)>& match) {
  Flush();
  std::size_t before = rows_.size();
  auto end = std::remove_if(rows_.begin(), rows_.end(), [&](const Row& r) {
    if (!match(r.item)) return false;
    // Erased inside the predicate, since remove_if leaves unspecified contents in the rows past
    // the new end.
    seqOf_.erase(r.item);
    return true;
  });
  rows_.erase(end, rows_.end());
  return before - rows_.size();
}

void SortedRows::Resort(int sortColumn) {
  // Pending rows must be merged under the old column: inplace_merge needs both ranges sorted by
  // the same order, and the existing rows still follow the old one.
  Flush();
  sortColumn_ = sortColumn;
  std::stable_sort(rows_.begin(), rows_.end(), [this](const Row& x, const Row& y) { return Before(x, y); });
}

// Rebuilds the row from the stored sequence number, so the search can tell the item from others
// with an equal key.
long SortedRows::IndexOf(const CPrjFileItem* item) const {
  Flush();
  auto seq = seqOf_.find(item);
  if (seq == seqOf_.end()) return -1;
  // Binary search by the row's place; a row whose sort key changed since it was placed is found
  // by walking.
  Row want{const_cast<CPrjFileItem*>(item), seq->second};
  auto at = std::lower_bound(rows_.begin(), rows_.end(), want, [this](const Row& x, const Row& y) { return Before(x, y); });
  if (at != rows_.end() && at->item == item) return static_cast<long>(at - rows_.begin());
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].item == item) return static_cast<long>(i);
  return -1;
}

long FindByPrefix(const SortedRows& rows, const std::string& prefix, std::size_t start) {
  std::size_t n = rows.Size();
  if (n == 0) return -1;
  if (start >= n) start = 0;
  FcSpan want{prefix.data(), prefix.size()};
  for (std::size_t k = 0; k < n; ++k) {
    // With 5 rows and start 3, the visits run 3, 4, 0, 1, 2.
    std::size_t i = (start + k) % n;
    FcSpan name = FcFilePart(FcName(*rows.At(i)));
    // The length test keeps the cut span within the name; an empty prefix matches the first row
    // visited.
    if (name.n >= want.n && FcCompareLower({name.p, want.n}, want) == 0) return static_cast<long>(i);
  }
  return -1;
}

const std::string& TypeAhead::Add(char c) {
  // Runs before typing_ is set, so the callback gets true for the first character and false for
  // later ones.
  if (startTimer_) startTimer_(!typing_);
  typing_ = true;
  prefix_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return prefix_;
}

// Each character searches again from the first row with the whole prefix, so the selection can
// stay put while it still matches.
long TypeAhead::Char(char c, const SortedRows& rows) {
  Add(c);
  FcSpan want{prefix_.data(), prefix_.size()};
  for (std::size_t i = 0; i < rows.Size(); ++i) {
    FcSpan name = FcFilePart(FcName(*rows.At(i)));
    if (name.n >= want.n && FcCompareLower({name.p, want.n}, want) == 0) return static_cast<long>(i);
  }
  return -1;
}

void TypeAhead::TimerFired() {
  typing_ = false;
  prefix_.clear();
}

int RowImage(const CPrjFileItem& item, const RowImageFacts& facts) {
  if (item.node.moduleState == 0) {
    // Being a dependency takes precedence over being the main class.
    if (item.node.flags & (kNodeParserDep | kNodeCompilerDep)) return 1;
    return facts.mainClass ? 10 : 0;
  }
  // A marked module gives 3 without a session, and 5 in a session whose status is not blank.
  const int image = !facts.debugging || facts.statusBlank ? 2 : 4;
  return image + (facts.moduleMarked ? 1 : 0);
}

}  // namespace filecols
