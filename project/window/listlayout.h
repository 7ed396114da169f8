// The file view's column layout in the environment INI file (section "ViewInitialization32"):
// the default texts built from the column titles, loading with a fall-back to those defaults, and
// saving.
#pragma once

#include <pf/export.h>

#include <functional>
#include <string>
#include <vector>

#include "columnlayout.h"

namespace listlayout {

struct Keys {
  const char* widths = "FileViewColumnWidths";
  const char* order = "FileViewOrder";
  const char* sort = "FileViewColumnSortOrder";
};

// The column titles of a "|"-separated title text.
PFAPI std::vector<std::string> SplitTitles(const std::string& text);

struct Defaults {
  std::string widths, order;
};
// Widths: `margins` plus the width of each column's sample text ("pppppppp.ppp" for the name,
// "00\00\00" for date and time, else the title and "+"); order: the date, time, parsed, EXE/DLL
// and virtual columns hidden, the others shown in column order.
PFAPI Defaults DefaultTexts(const std::vector<std::string>& titles, int margins,
                            const std::function<int(const std::string&)>& textWidth);

PFAPI void Load(ColumnLayout& layout, const std::string& iniPath, const Keys& keys, const Defaults& defaults);
PFAPI void Save(const ColumnLayout& layout, const std::string& iniPath, const Keys& keys);

}  // namespace listlayout
