// The entry code every resource-editor plug-in carries: it makes the editor an in-process OLE
// server the shell creates by class identifier. _EditorDllInitialize@0 builds the editor's
// template from its descriptor (FillEditorInfo), connects a single-instance template server for
// the editor's class identifier and registers its class object; _EditorDllTerminate@0 takes them
// down again. The shell looks both up by these exact names and calls nothing else of the module.
#include <pf/module.h>

#include "groundwork/groundwork.h"

namespace {

AFX_EXTENSION_MODULE g_editorModule = {};

struct EditorEntry {
  CDynLinkLibrary* link = nullptr;
  RE_CDocTemplate* docTemplate = nullptr;
  COleTemplateServer* server = nullptr;
} g_entry;

BOOL EditorDllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return AfxInitExtensionModule(g_editorModule, hInstance);
  if (reason == DLL_PROCESS_DETACH) AfxTermExtensionModule(g_editorModule);
  return TRUE;
}

int EditorDllInitialize() {
  if (g_entry.server) return 0;  // a second call keeps the one server
  g_entry.link = new CDynLinkLibrary(g_editorModule);
  RE_EDITORINFO info{};
  FillEditorInfo(&info);
  g_entry.docTemplate = new RE_CDocTemplate(info.nIDResource, info.pDocClass, info.pViewClass, info.nIDToolBarBitmap,
                                            info.pToolBarIDs, info.nToolBarIDs, info.nIDPaletteBitmap, info.pPaletteIDs,
                                            info.nPaletteIDs, info.nPaletteColumns);
  g_entry.docTemplate->SetServerInfo(info.nIDOleEmbedding, info.nIDOleInPlace, RUNTIME_CLASS(RE_CInPlaceFrame));
  g_entry.server = new COleTemplateServer;
  g_entry.server->ConnectTemplate(info.clsid, g_entry.docTemplate, FALSE);
  g_entry.server->Register();
  return 0;
}

int EditorDllTerminate() {
  if (g_entry.server) {
    g_entry.server->Revoke();
    delete g_entry.server;
    g_entry.server = nullptr;
  }
  delete g_entry.link;
  g_entry.link = nullptr;
  delete g_entry.docTemplate;
  g_entry.docTemplate = nullptr;
  return 0;
}

}  // namespace

PF_DLL_ENTRY(EditorDllMain)

// A plug-in with exports of its own compiles this file with EDITORENTRY_OWN_EXPORTS and lists
// these two under the decorated names in its table.
int RE_EditorEntryInitialize() { return EditorDllInitialize(); }
int RE_EditorEntryTerminate() { return EditorDllTerminate(); }

#ifndef EDITORENTRY_OWN_EXPORTS
PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", EditorDllTerminate)
PF_EXPORTS_END
#endif
