// The framework's export table: its operations under their ordinals, each as a function taking
// the object first (the plug-ins link the library by name; the table is what other modules find
// by number). Constructors and destructors come as create and delete functions.
#include <pf/module.h>

#include <new>

#include "groundwork/groundwork.h"
#include "groundwork/hexview.h"

namespace {

RE_CMainView* GwGetMainView(const RE_CDocument* d) { return d->GetMainView(); }
void GwOnResourceChanged(RE_CDocument* d) { d->OnResourceChanged(); }
RE_IResourceID* GwGetResourceIDObject(const RE_CDocument* d) { return d->GetResourceIDObject(); }
RE_IResourceIDDictionary* GwGetIDDictionary(const RE_CDocument* d) { return d->GetIDDictionary(); }
BOOL GwChangeFileName(RE_CDocument* d, const char* name, UINT ext, CDataExchange* dx) { return d->ChangeFileName(name, ext, dx); }
BOOL GwMakeDefaultFileName(RE_CDocument* d, UINT ext, CString* out) { return d->GetDefaultFileName(ext, *out); }
BOOL GwUsesExternalFile(RE_CDocument* d) { return d->UsesExternalFiles(); }
void GwShowFileField(RE_CDocument* d, CWnd* page, int label, int field, CString* text) {
  d->InitFileNameControls(page, label, field, *text);
}
RE_IResourceItemSite* GwGetShellSite(const RE_CDocument* d) { return d->GetShellSite(); }
void GwGetMemoryFlagsText(RE_CDocument* d, CString* out) { d->GetMemoryFlagsText(*out); }
BOOL GwIs32Bit(RE_CDocument* d) { return d->Is32Bit(); }
BOOL GwIsExtendedFormat(RE_CDocument* d) { return d->IsExtendedFormat(); }
HRESULT GwMarkExtendedFormat(RE_CDocument* d) { return d->RequireExtendedFormat(); }
void GwMakeFullPath(RE_CDocument* d, const char* name, CString* out) { d->GetFullPath(name, *out); }
void GwSetModified(RE_CDocument* d, BOOL modified) { d->SetResourceModified(modified); }

RE_CDocTemplate* GwNewDocTemplate(UINT id, CRuntimeClass* doc, CRuntimeClass* view, UINT toolBar, const UINT* toolIds,
                                  int toolCount, UINT palette, const UINT* paletteIds, int paletteCount, int columns) {
  return new (std::nothrow) RE_CDocTemplate(id, doc, view, toolBar, toolIds, toolCount, palette, paletteIds, paletteCount, columns);
}

int GwPaletteHitTest(const RE_CPaletteBar* p, int x, int y) { return p->HitTest(x, y); }
void GwPaletteResize(RE_CPaletteBar* p, int count) { p->Resize(count); }
void GwPaletteSetButtons(RE_CPaletteBar* p, const UINT* ids, int count, int columns) { p->SetButtons(ids, count, columns); }
void GwPaletteLButtonDown(RE_CPaletteBar* p, UINT flags, int x, int y) {
  p->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(x, y));
}
void GwPaletteLButtonUp(RE_CPaletteBar* p, UINT flags, int x, int y) { p->SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(x, y)); }

void GwHexDump(CDC* dc, int x, int y, IStream* s, int l, int t, int r, int b, int mode) {
  CHexView::DrawHexDump(dc, x, y, s, l, t, r, b, mode);
}
void GwHexDraw(CHexView* v, CDC* dc) { v->OnDraw(dc); }
void GwHexInitialUpdate(CHexView* v) { v->OnInitialUpdate(); }
void GwHexUpdate(CHexView* v, CView* sender, LPARAM hint, CObject* object) { v->OnUpdate(sender, hint, object); }

}  // namespace

PF_EXPORTS_BEGIN
PF_EXPORT(111, "RE_CDocument::GetMainView", GwGetMainView)
PF_EXPORT(113, "RE_CDocument::OnResourceChanged", GwOnResourceChanged)
PF_EXPORT(121, "RE_CDocument::GetResourceIDObject", GwGetResourceIDObject)
PF_EXPORT(122, "RE_CDocument::GetIDDictionary", GwGetIDDictionary)
PF_EXPORT(131, "RE_CDocument::ChangeFileName", GwChangeFileName)
PF_EXPORT(133, "RE_CDocument::MakeDefaultFileName", GwMakeDefaultFileName)
PF_EXPORT(134, "RE_CDocument::UsesExternalFile", GwUsesExternalFile)
PF_EXPORT(136, "RE_CDocument::ShowFileField", GwShowFileField)
PF_EXPORT(139, "RE_CDocument::GetShellSite", GwGetShellSite)
PF_EXPORT(143, "RE_CDocument::GetMemoryFlagsText", GwGetMemoryFlagsText)
PF_EXPORT(150, "RE_CDocument::Is32Bit", GwIs32Bit)
PF_EXPORT(152, "RE_CDocument::IsExtendedFormat", GwIsExtendedFormat)
PF_EXPORT(153, "RE_CDocument::MarkExtendedFormat", GwMarkExtendedFormat)
PF_EXPORT(157, "RE_CDocument::MakeFullPath", GwMakeFullPath)
PF_EXPORT(158, "RE_CDocument::SetModified", GwSetModified)
PF_EXPORT(301, "RE_CDocTemplate::RE_CDocTemplate", GwNewDocTemplate)
PF_EXPORT(509, "RE_CPaletteBar::HitTest", GwPaletteHitTest)
PF_EXPORT(512, "RE_CPaletteBar::OnLButtonDown", GwPaletteLButtonDown)
PF_EXPORT(513, "RE_CPaletteBar::OnLButtonUp", GwPaletteLButtonUp)
PF_EXPORT(514, "RE_CPaletteBar::Resize", GwPaletteResize)
PF_EXPORT(516, "RE_CPaletteBar::SetButtons", GwPaletteSetButtons)
PF_EXPORT(601, "CHexView::DrawHexDump", GwHexDump)
PF_EXPORT(604, "CHexView::OnInitialUpdate", GwHexInitialUpdate)
PF_EXPORT(605, "CHexView::OnUpdate", GwHexUpdate)
PF_EXPORT(606, "CHexView::OnDraw", GwHexDraw)
PF_EXPORTS_END
