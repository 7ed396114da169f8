// The resource editor's private clipboard: an editor's selection as an opaque block tagged with the
// editor's class identifier, so that only an editor of the same kind pastes it, with a picture.
#pragma once

#include <appfw/olebase.h>
#include <appfw/window.h>

#include <pf/com.h>

// The formats' names ("Formwright Data Stream", "Formwright Data CLSID") and their numbers,
// registered when the library is loaded.
PFAPI UINT RU_StreamClipFormat();
PFAPI UINT RU_ClsidClipFormat();

// Each opens the clipboard for the application's main window (the window argument is not used)
// and answers FALSE when it cannot be opened.
// Puts the stream file's whole contents, the editor's CLSID and a picture on the clipboard; TRUE
// when both data formats were set.
PFAPI BOOL RU_CopyToClipboard(CWnd* window, COleStreamFile& file, REFCLSID editor);
// TRUE when the clipboard holds data of that editor.
PFAPI BOOL RU_ClipboardHasData(CWnd* window, REFCLSID editor);
// Makes `file` a new memory stream holding the clipboard's data, at its start.
PFAPI BOOL RU_PasteFromClipboard(CWnd* window, COleStreamFile& file);
