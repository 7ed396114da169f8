// The resource editor's contract between the shell and an editor plug-in: the shell reaches an
// editor document only through these interfaces, by interface ID and slot order, and hands the
// document its own item site the same way. Texts passed out are task memory the receiver frees
// (RE_TaskFree); texts, streams and interfaces passed in are borrowed for the call.
#pragma once

#include <pf/com.h>

#include "tagbook/tagbook.h"

struct RE_IPropertyWindow;
struct RE_IResourceItemSite;

extern "C" {
PFAPI extern const IID IID_RE_IResourceEditorDoc;  // {95C23F60-FB83-101A-AFE9-04021C007002}
PFAPI extern const IID IID_RE_IResourcePreview;    // {C236BB40-7002-101B-AFE9-04021C007002}
PFAPI extern const IID IID_RE_IResourceItemSite;   // {AE9819C0-F231-101A-AFE9-04021C007002}
}

// Every editor document. Slots 3..31 in this order.
struct RE_IResourceEditorDoc : IUnknown {
  virtual RE_IResourceIDDictionary* STDMETHODCALLTYPE GetIDDictionary() = 0;
  virtual HRESULT STDMETHODCALLTYPE HasExternalFile() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileFilter(char** pattern, char** description) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileName(char** name) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE GetSelectedItemID() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIDDictionary(RE_IResourceIDDictionary* dictionary) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSite(RE_IResourceItemSite* site, RE_IPropertyWindow* window) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileName(const char* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveToFile(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveResourceData(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteScript(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadFromFile(IStream* stream, ULONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadResourceData(IStream* stream, ULONG size, const void* symbols) = 0;
  virtual BOOL STDMETHODCALLTYPE SaveState(IStream* stream) = 0;
  virtual BOOL STDMETHODCALLTYPE LoadState(IStream* stream, ULONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowPalette(BOOL show) = 0;
  virtual BOOL STDMETHODCALLTYPE CanEdit() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnResourceAdded(RE_IResourceID* id, const CLSID* editor, RE_IResourceEditorDoc* doc) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnResourceRemoved(RE_IResourceID* id, const CLSID* editor) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMemoryFlags(WORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMemoryFlags(WORD* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsModified() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetModified(BOOL modified) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAttachedObject(IUnknown* object) = 0;
  virtual IUnknown* STDMETHODCALLTYPE GetAttachedObject() = 0;
  virtual BOOL STDMETHODCALLTYPE OnQueryNewPalette() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnPaletteChanged(HWND changer) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved(DWORD value) = 0;
};

// The browser's look at a resource without opening it. Slots 3..6.
struct RE_IResourcePreview : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreatePreview(HWND parent, const RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE MovePreview(const RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrawPreview(HDC dc, const RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DestroyPreview() = 0;
};

// The shell's side of one embedded resource, handed to its document by SetSite. Slots 3..20.
struct RE_IResourceItemSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE NotifyChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE FillResourceCombo(HWND combo, const CLSID* editor, RE_IResourceID* current) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetComboResource(HWND combo, RE_IResourceID** selected) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDefaultFileName(const char* extension, char** name) = 0;
  virtual BOOL STDMETHODCALLTYPE IsFileNameUsed(const char* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE UsesExternalFiles() = 0;
  virtual HRESULT STDMETHODCALLTYPE MakeExportFileName(const char* extension, char** name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResourceFilePath(char** path) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindEditorDocument(RE_IResourceID* id, const CLSID* editor, RE_IResourceEditorDoc** doc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMemoryFlagsText(WORD flags, char** text) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReturnFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResourceTypeText(char** text) = 0;
  virtual HRESULT STDMETHODCALLTYPE ActivateItem() = 0;
  virtual HRESULT STDMETHODCALLTYPE Is32Bit() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsExtendedFormat() = 0;
  virtual HRESULT STDMETHODCALLTYPE RequireExtendedFormat() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResourceDirectory(char** directory) = 0;
  virtual HWND STDMETHODCALLTYPE GetViewWindow() = 0;
};
