// Small helpers shared by the edit pane and the programs that drive panes from scripts (the pane
// scripts of quilltext_tests, the test host quill-host, the source view's record): texts with
// their control characters escaped and back, the pane's cell geometry, and key names.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace panetext {

// Control characters and bytes from 127 as \r, \n, \t, \xNN; a backslash doubled.
inline std::string Escaped(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else if (c < 32 || c >= 127) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else out += static_cast<char>(c);
  }
  return out;
}

// The reverse, with \s for a blank.
inline std::string Unescaped(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == 's') out += ' ';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

// The geometry every pane shares: the cell of the display's text font, and the left margin
// between a third of a scroll arrow and a whole one, as high as a line where that fits.
struct sPaneGeometry {
  HFONT font = nullptr;
  int charWidth = 8;
  int lineHeight = 16;
  int leftMargin = 16;
  bool measured = false;
};

// The message a pane answers with its cell (character width in the low word, line height in the
// high word; with wParam 1 the left margin's width).
inline UINT PaneCellMessage() { return RegisterWindowMessageA("QuillPaneCell"); }

// The first edit pane window of the process's top-level windows, or null.
inline HWND FindPaneWindow() {
  struct sSearch {
    HWND found = nullptr;
  } search;
  EnumWindows(
      [](HWND top, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<sSearch*>(lp);
        EnumChildWindows(
            top,
            [](HWND child, LPARAM inner) -> BOOL {
              char name[32] = {};
              GetClassNameA(child, name, sizeof name);
              if (std::string(name) != "cEditPane") return TRUE;
              reinterpret_cast<sSearch*>(inner)->found = child;
              return FALSE;
            },
            lp);
        return s->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The panes' geometry as a pane answers it (the given pane, else the first one found); without a
// pane, that of the stock fixed font the panes start with.
inline sPaneGeometry MeasurePaneGeometry(HWND pane = nullptr) {
  sPaneGeometry g;
  if (!pane) pane = FindPaneWindow();
  if (pane) {
    const LRESULT cell = SendMessageA(pane, PaneCellMessage(), 0, 0);
    if (LOWORD(cell) && HIWORD(cell)) {
      g.font = reinterpret_cast<HFONT>(SendMessageA(pane, WM_GETFONT, 0, 0));
      g.charWidth = LOWORD(cell);
      g.lineHeight = HIWORD(cell);
      g.leftMargin = static_cast<int>(SendMessageA(pane, PaneCellMessage(), 1, 0));
      g.measured = true;
      return g;
    }
  }
  g.font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, g.font);
  TEXTMETRICA tm{};
  if (GetTextMetricsA(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
    g.charWidth = tm.tmAveCharWidth;
    g.lineHeight = tm.tmHeight;
    g.measured = true;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int arrow = GetSystemMetrics(SM_CXHSCROLL);
  g.leftMargin = std::max(arrow / 3, std::min(arrow, g.lineHeight));
  return g;
}

// A point of a pane's client area: text column col (-1: the margin) at part/parts of the cell's
// width, the middle of row `row`.
inline POINT CellClientPoint(const sPaneGeometry& g, int col, int row, int part = 1, int parts = 2) {
  int x = col < 0 ? g.leftMargin / 2 : g.leftMargin + col * g.charWidth + g.charWidth * part / parts;
  return POINT{x, row * g.lineHeight + g.lineHeight / 2};
}

// Key names of the scripts: the cursor and editing keys, Enter, Esc, Tab, F1..F12, a letter or
// digit; 0 for none.
inline BYTE KeyCode(const std::string& name) {
  static const std::map<std::string, BYTE> keys = {
      {"Up", VK_UP},     {"Down", VK_DOWN}, {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Home", VK_HOME},
      {"End", VK_END},   {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT}, {"Del", VK_DELETE},  {"Back", VK_BACK},
      {"Enter", VK_RETURN}, {"Ins", VK_INSERT}, {"Esc", VK_ESCAPE}, {"Tab", VK_TAB}};
  auto it = keys.find(name);
  if (it != keys.end()) return it->second;
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && isdigit(static_cast<unsigned char>(name[1])))
    return static_cast<BYTE>(VK_F1 + std::stoi(name.substr(1)) - 1);
  return static_cast<BYTE>(name.size() == 1 ? toupper(static_cast<unsigned char>(name[0])) : 0);
}

}  // namespace panetext
