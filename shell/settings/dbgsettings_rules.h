// The rules of the Debugger Settings pages that do not depend on their windows: the value-tip
// delay and remote-agent checks of the Java General page, and the Exceptions page's number check,
// button states and list lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exclist.h"

namespace atrium::DbgSettingsRules {

constexpr int kMinTipDelay = 250, kMaxTipDelay = 5000;

// A decimal number using the whole text within 250..5000. Otherwise the text becomes "250" (below,
// or not a number) or "5000" (above) and the answer is false.
bool CheckTipDelay(std::string* text);

struct JavaGeneral {
  bool valueTips = true;
  std::string tipDelay = "250";
  bool remote = false;
  std::string host, password;
};
// The Java General page's query: false with the message to show when OK must be refused.
bool QueryJavaGeneral(JavaGeneral* page, std::string* message);

// The exception number: hexadecimal over the whole text, trailing blanks and tabs allowed, at
// least one digit, no overflow of 32 bits.
bool ParseCode(const std::string& text, uint32_t* code);

// An Exceptions list line: "%08lx\t%s\t%s" (code, name, action text).
std::string FormatLine(const ExcList::ExceptionEntry& e);
const char* ActionText(uint32_t action);

struct ButtonStates {
  bool add = false, replace = false;
};
// Add: a valid number not yet listed; Replace: a valid number that is listed.
ButtonStates Buttons(const std::string& numberText, const std::vector<std::string>& lines);
// Add or Replace: the line for the fields replaces the line of the same code or is added (the
// list is kept sorted as the list box sorts). Answers the line's index.
int AddOrReplace(std::vector<std::string>& lines, const std::string& line);
// Reset: every built-in default of the kind added or replaced; other lines stay.
void Reset(std::vector<std::string>& lines, int which);
// OK: the list rebuilt from the lines (action 1 for "S...", 0 for "A..."), sorted.
std::vector<ExcList::ExceptionEntry> FromLines(const std::vector<std::string>& lines);

}  // namespace atrium::DbgSettingsRules
