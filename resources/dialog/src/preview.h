// The dialog as the shell's browser previews it, and the owner-draw placeholders that the preview
// and the test run draw for controls that cannot draw themselves there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// The placeholder of a control: a light-grey face with a raised one-pixel edge and the text
// centred on one line.
void DrawControlPlaceholder(HDC dc, RECT rect, const char* text);
// A dialog's answer to WM_DRAWITEM: whole-item drawing of a control (never a menu) gets the
// placeholder, "OwnerDraw" or an owner-drawn button's own text; FALSE for what it leaves alone.
BOOL DrawOwnerDrawPlaceholder(const DRAWITEMSTRUCT* item);

// The preview window on the shell's window: a disabled child holding the dialog built from
// `dialogTemplate` (a dialog template of the child form) at 5, 5, shown without activation and
// with its caption inactive. Null when a window cannot be made.
HWND CreateDialogPreview(HWND parent, const std::vector<uint8_t>& dialogTemplate);
