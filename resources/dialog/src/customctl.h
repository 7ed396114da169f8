// Custom-control libraries of 16-bit targets: loaded from the "Custom Controls" settings that the
// shell's Preferences keep, their own style dialogs, and the chooser of their control types.
#pragma once

#include <appfw/appfw.h>

class CDialogEditorDoc;

namespace paneler {
class CControlTemplate;
class CDialogItem;
}  // namespace paneler

// Every library listed in the settings (key "Count", keys "Control 1" ... "Control Count") that
// was not tried before becomes a custom-control template when it loads and follows the protocol:
// it exports "<NAME>Info", "<NAME>Style" and "<NAME>Flags" (NAME its file name without the
// extension, in capitals) and its information record holds 1 to 12 control types. A library that
// does not load or lacks an entry is reported with message 757, a bad record with 763.
void LoadCustomControls();
// The library's style dialog for a custom control of the page's element: a changed style, size or
// title comes back as an undoable style change, an undoable move and the element's new caption.
BOOL RunCustomStyleDialog(CDialogEditorDoc* doc, CWnd* page, paneler::CDialogItem* item);
// "Custom control style": the library's control types by description; OK makes the chosen one the
// template's current type. FALSE when cancelled.
BOOL ChooseCustomType(CWnd* parent, paneler::CControlTemplate* t);
