// What the wizard reads at start-up besides the templates: the [Environment] section of the
// compiler settings file, whose lines become process environment settings.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sprout {

// The running program's folder (Windows form, without a trailing backslash).
std::string ModuleDirectory();
// The local year, or nothing when the local time cannot be had.
std::optional<int> LocalYearNow();

// The settings of the [Environment] section (any case) of a compiler settings file, in order,
// each as (NAME in upper case, value). %NAME% in a line is the value of that environment setting
// (empty when there is none; %...% inside the value removed), %@P% the file's own directory
// `ownDirectory` (without a trailing backslash). Lines end at LF; CR and NUL bytes are dropped;
// Ctrl+Z ends the file. Empty lines and lines beginning with ';' are left out; trailing blanks
// and blanks around '=' are dropped.
std::vector<std::pair<std::string, std::string>> ReadCompilerIniEnvironment(
    std::string_view bytes, std::string_view ownDirectory,
    const std::function<std::string(const std::string&)>& lookup);

}  // namespace sprout
