// The file view's column layout in the environment INI file (listlayout.h).
#include "listlayout.h"

#include <windows.h>

#include <algorithm>

namespace listlayout {

namespace {
// Turns column titles into default width and order texts, and moves a ColumnLayout between memory
// and the INI file. Both texts hold one number per column, each followed by a space, and -1 as a
// position hides the column. Save writes under the same keys that Load reads.
constexpr char kLlSection[] = "ViewInitialization32";

// A missing key gives the fallback; a stored text longer than 511 characters is cut to fit the
// buffer.
std::string LlRead(const std::string& ini, const char* key, const std::string& fallback) {
  char text[512] = "";
  GetPrivateProfileStringA(kLlSection, key, fallback.c_str(), text, sizeof text, ini.c_str());
  return text;
}
}  // namespace

// Empty parts are kept, so "A||B" gives three titles and an empty text gives one empty title.
std::vector<std::string> SplitTitles(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = text.find('|', start);
    out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

Defaults DefaultTexts(const std::vector<std::string>& titles, int margins, const std::function<int(const std::string&)>& textWidth) {
  Defaults d;
  int position = 0;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    std::string sample = i == 0 ? "pppppppp.ppp" : (i == 3 || i == 4) ? "00\\00\\00" : titles[i] + "+";
    int width = textWidth ? textWidth(sample) : 0;
    // The extensions the column shows must fit too: its short title is narrower than ".CPP".
    if (i == 1 && textWidth) width = std::max(width, textWidth(".JAVA"));
    d.widths += std::to_string(margins + width) + ' ';
    // Hidden columns use up no position: nine titles give "0 1 2 -1 -1 -1 -1 -1 3 ".
    d.order += (i >= 3 && i <= 7) ? std::string("-1 ") : std::to_string(position++) + ' ';
  }
  return d;
}

void Load(ColumnLayout& layout, const std::string& iniPath, const Keys& keys, const Defaults& defaults) {
  layout.ReadOrder(LlRead(iniPath, keys.order, defaults.order), defaults.order);
  layout.ReadWidths(LlRead(iniPath, keys.widths, defaults.widths), defaults.widths);
  layout.Recalc();
  layout.sortColumn = static_cast<int>(GetPrivateProfileIntA(kLlSection, keys.sort, 1, iniPath.c_str()));
  // A stored number outside the layout's columns falls back to column 1.
  if (layout.sortColumn < 0 || layout.sortColumn >= layout.Count()) layout.sortColumn = 1;
}

void Save(const ColumnLayout& layout, const std::string& iniPath, const Keys& keys) {
  WritePrivateProfileStringA(kLlSection, keys.widths, layout.WidthsText().c_str(), iniPath.c_str());
  WritePrivateProfileStringA(kLlSection, keys.order, layout.OrderText().c_str(), iniPath.c_str());
  WritePrivateProfileStringA(kLlSection, keys.sort, std::to_string(layout.sortColumn).c_str(), iniPath.c_str());
}

}  // namespace listlayout
