// The Debugger Settings pages' rules (see dbgsettings_rules.h).
#include "dbgsettings_rules.h"

#include <algorithm>
#include <cstdio>

namespace atrium::DbgSettingsRules {
namespace {

// The Exceptions page holds its list as tab-separated text rows, and the text before the first tab
// is a row's key. Entries become rows in FormatLine, AddOrReplace merges them by key, and
// FromLines turns the rows back into entries. Key comparisons are plain text, so a code must be
// written as eight lowercase hex digits wherever it is compared. The Java page's checks stand
// apart and may rewrite the delay text they are given.
std::string DsCodeOf(const std::string& line) { return line.substr(0, line.find('\t')); }

}  // namespace

bool CheckTipDelay(std::string* text) {
  long value = 0;
  bool number = !text->empty() && text->size() <= 9;
  for (char c : *text) {
    if (c < '0' || c > '9') {
      number = false;
      break;
    }
    value = value * 10 + (c - '0');
  }
  if (number && value >= kMinTipDelay && value <= kMaxTipDelay) return true;
  *text = number && value > kMaxTipDelay ? "5000" : "250";
  return false;
}

bool QueryJavaGeneral(JavaGeneral* page, std::string* message) {
  if (page->remote && (page->host.empty() || page->password.empty())) {
    *message = "Remote debugging requires both an agent password and a host address";
    return false;
  }
  // The delay is checked after the remote fields, so a missing host or password leaves the typed
  // delay untouched. With value tips off it is not checked at all.
  if (page->valueTips && !CheckTipDelay(&page->tipDelay)) {
    *message = "Value Tip delay must be a whole number between 250 and 5000.";
    return false;
  }
  return true;
}

bool ParseCode(const std::string& text, uint32_t* code) {
  // Only trailing blanks are dropped; a leading blank or a "0x" prefix fails the digit test below.
  size_t end = text.find_last_not_of(" \t");
  if (end == std::string::npos) return false;
  uint64_t value = 0;
  for (size_t i = 0; i <= end; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Testing after each digit keeps the 64-bit value from wrapping: "100000000" is refused at its
    // ninth digit, while extra leading zeros do no harm.
    if (value > 0xFFFFFFFFull) return false;
  }
  *code = static_cast<uint32_t>(value);
  return true;
}

const char* ActionText(uint32_t action) { return action == 0 ? "Always Stop" : "Stop if not Handled"; }

std::string FormatLine(const ExcList::ExceptionEntry& e) {
  char code[16];
  std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(e.code));
  return std::string(code) + "\t" + e.name + "\t" + ActionText(e.action);
}

ButtonStates Buttons(const std::string& numberText, const std::vector<std::string>& lines) {
  ButtonStates b;
  uint32_t code = 0;
  if (!ParseCode(numberText, &code)) return b;
  char wanted[16];
  // The typed number is rewritten in the rows' form, so "C0000005 " finds the row starting with
  // "c0000005".
  std::snprintf(wanted, sizeof wanted, "%08lx", static_cast<unsigned long>(code));
  const bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return DsCodeOf(l) == wanted; });
  b.add = !listed;
  b.replace = listed;
  return b;
}

int AddOrReplace(std::vector<std::string>& lines, const std::string& line) {
  const std::string code = DsCodeOf(line);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (DsCodeOf(lines[i]) == code) {
      lines[i] = line;
      return static_cast<int>(i);
    }
  }
  // The search needs rows already in byte order. With fixed-width lowercase hex that is also
  // numeric order, so "80000002" lands before "c0000005".
  auto at = std::lower_bound(lines.begin(), lines.end(), line);
  at = lines.insert(at, line);
  return static_cast<int>(at - lines.begin());
}

void Reset(std::vector<std::string>& lines, int which) {
  for (const ExcList::ExceptionEntry& e : ExcList::Defaults(which)) AddOrReplace(lines, FormatLine(e));
}

std::vector<ExcList::ExceptionEntry> FromLines(const std::vector<std::string>& lines) {
  std::vector<ExcList::ExceptionEntry> list;
  for (const std::string& l : lines) {
    ExcList::ExceptionEntry e;
    ParseCode(l.substr(0, 8), &e.code);
    const size_t tab = l.find('\t');
    const size_t tab2 = tab == std::string::npos ? std::string::npos : l.find('\t', tab + 1);
    e.name = tab == std::string::npos ? std::string() : l.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1);
    const std::string action = tab2 == std::string::npos ? std::string() : l.substr(tab2 + 1);
    // The first letter alone decides, so this must stay in step with ActionText; a row without
    // action text gets 1.
    e.action = !action.empty() && action[0] == 'A' ? 0 : 1;
    list.push_back(e);
  }
  // Rows are ordered by code alone, so the entries are sorted again into the order ExcList::Sort
  // uses, action 0 first.
  std::stable_sort(list.begin(), list.end(), [](const ExcList::ExceptionEntry& a, const ExcList::ExceptionEntry& b) {
    return a.action != b.action ? a.action < b.action : a.code < b.code;
  });
  return list;
}

}  // namespace atrium::DbgSettingsRules
