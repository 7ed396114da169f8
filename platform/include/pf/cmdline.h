// Command lines: the C runtime's splitting into arguments, its inverse, and the program that process
// creation runs for a command line.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace pf {

// Splits a command line as the platform's C runtime does:
//  - argv[0] runs to the first blank or tab outside double quotes; its quotes are dropped and
//    backslashes are plain text.
//  - Later arguments are separated by blanks and tabs outside double quotes; a double quote
//    toggles quoting; 2n backslashes before a quote give n backslashes and the quote acts,
//    2n+1 give n backslashes and a literal quote; other backslashes are plain; inside quotes
//    a doubled quote gives a literal quote and quoting goes on.
PFAPI std::vector<std::string> SplitCommandLine(std::string_view cmdline);

// The inverse: joins arguments so that SplitCommandLine gives them back (argv[0] is only quoted
// when it holds a blank or tab, since it cannot carry escapes).
PFAPI std::string JoinCommandLine(const std::vector<std::string>& args);

// The program of a command line given without application name: the text between the first
// pair of double quotes when it starts with one, else the text up to the first blank or tab.
// Unlike the platform, a blank in an unquoted name is never tried as part of the name
// ("C:\Program Files\x" runs "C:\Program" or nothing): otherwise text after a blank, which often
// comes from outside, could choose which program runs.
PFAPI std::string ProgramName(std::string_view cmdline);

}  // namespace pf
