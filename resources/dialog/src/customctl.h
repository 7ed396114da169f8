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
// The image every custom control's palette button shows (bitmap 330 of the plug-in).
BOOL LoadCustomPaletteImage(CBitmap& bitmap);
// The template's control types as a pop-up menu at screen point (x, y): its title, a separator,
// then each type's description with command `firstCommand` + the type's number, the current type
// checked. The chosen command is posted to `parent`. FALSE when the menu could not be shown.
BOOL TrackCustomTypeMenu(CWnd* parent, const paneler::CControlTemplate* t, int x, int y, UINT firstCommand);
