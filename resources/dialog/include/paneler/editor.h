// The host interfaces the dialog editor shares with every editor plug-in (reediting/editor.h).
#pragma once

#include "reediting/editor.h"

namespace paneler {

using reedit::RE_CreateDocumentProc;
using reedit::RE_EDITORINFO;
using reedit::RE_FillEditorInfoProc;
using reedit::RE_IEditorDocument;
using reedit::RE_IPropertyWindow;
using reedit::RE_IResourceItemSite;

}  // namespace paneler
