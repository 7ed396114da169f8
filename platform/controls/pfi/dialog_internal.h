// Inside the dialog manager: parsed templates and the state of each dialog. What a driver of
// modal dialogs sees is in <pfi/dialog_workers.h>.
#pragma once

#include <windows.h>

#include "pfi/dialog_workers.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pf::ctl {

// A class, title or menu of a template: a string, or an ordinal (isOrdinal).
struct TemplateName {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::string text;  // Windows-1252
  bool empty() const { return !isOrdinal && text.empty(); }
};

struct TemplateItem {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  TemplateName cls;    // ordinals 0x80 to 0x85 for the system's control classes
  TemplateName title;  // an ordinal title names a resource (icons of statics)
  std::vector<BYTE> data;  // creation data without its size word
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu, cls;
  std::string title;
  bool hasFont = false;
  int pointSize = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  BYTE charset = DEFAULT_CHARSET;
  std::string face;
  std::vector<TemplateItem> items;
};

// Reads a template (either form). Answers false, with `error` saying where, when it is cut short
// or malformed.
PFAPI bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate& out, std::string* error = nullptr);

// The system class name of a template class ordinal ("Button" for 0x80 ...), or null.
PFAPI const char* ClassOfOrdinal(WORD ordinal);

// The dialog's base units in pixels (from its font), and its font.
PFAPI SIZE DialogBaseUnits(HWND dlg);
PFAPI HFONT DialogFont(HWND dlg);
// The dialog's template style bits (DS_3DLOOK and the rest), 0 for other windows.
PFAPI DWORD DialogTemplateStyle(HWND dlg);

// The focus moved (or may have moved) within a dialog: the default push button look follows it.
PFAPI void DialogFocusChanged(HWND dlg);

// Average character width and height of a font as the dialog manager measures it.
PFAPI SIZE FontBaseUnits(HFONT font);

}  // namespace pf::ctl
