// A resource editor document for test programs: it answers the property window's questions (the
// dictionary, the modified flag) and nothing else; it lives as long as its owner.
#pragma once

#include "groundwork/interfaces.h"

// Answers the resource editor's document interface with fixed results around two public fields.
// The owner puts a dictionary into m_pDictionary, which GetIDDictionary hands out, and SetModified
// and IsModified share m_bModified, so a test can see whether an edit marked the document.
// Loading, saving and file names are refused, while notifications such as ResourceChanged succeed
// without doing anything. The object is not reference counted, so it must outlive everything that
// was given a pointer to it.
class RE_CBenchDocument : public RE_IResourceEditorDoc {
 public:
  // Not referenced or released by this class: the owner creates the dictionary, stores it here and
  // releases it itself.
  RE_IResourceIDDictionary* m_pDictionary = nullptr;
  BOOL m_bModified = FALSE;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives as long as its owner
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  RE_IResourceIDDictionary* STDMETHODCALLTYPE GetIDDictionary() override { return m_pDictionary; }
  // S_FALSE means no but is still a success code, so a caller has to compare with S_OK; SUCCEEDED
  // would be true for both answers.
  HRESULT STDMETHODCALLTYPE HasExternalFile() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetFileFilter(char**, char**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileName(char**) override { return E_NOTIMPL; }
  RE_IResourceID* STDMETHODCALLTYPE GetSelectedItemID() override { return nullptr; }
  HRESULT STDMETHODCALLTYPE SetIDDictionary(RE_IResourceIDDictionary*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSite(RE_IResourceItemSite*, RE_IPropertyWindow*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFileName(const char*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveToFile(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveResourceData(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteScript(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ResourceChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LoadFromFile(IStream*, ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LoadResourceData(IStream*, ULONG, const void*) override { return E_NOTIMPL; }
  BOOL STDMETHODCALLTYPE SaveState(IStream*) override { return FALSE; }
  BOOL STDMETHODCALLTYPE LoadState(IStream*, ULONG) override { return FALSE; }
  HRESULT STDMETHODCALLTYPE ShowPalette(BOOL) override { return S_OK; }
  BOOL STDMETHODCALLTYPE CanEdit() override { return TRUE; }
  HRESULT STDMETHODCALLTYPE OnResourceAdded(RE_IResourceID*, const CLSID*, RE_IResourceEditorDoc*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnResourceRemoved(RE_IResourceID*, const CLSID*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMemoryFlags(WORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMemoryFlags(WORD* flags) override {
    *flags = 0;
    return S_OK;
  }
  // Turns the flag into S_OK or S_FALSE. Both pass SUCCEEDED, so test for S_OK to learn whether
  // the document was changed.
  HRESULT STDMETHODCALLTYPE IsModified() override { return m_bModified ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetModified(BOOL modified) override {
    m_bModified = modified;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAttachedObject(IUnknown*) override { return E_NOTIMPL; }
  IUnknown* STDMETHODCALLTYPE GetAttachedObject() override { return nullptr; }
  BOOL STDMETHODCALLTYPE OnQueryNewPalette() override { return FALSE; }
  HRESULT STDMETHODCALLTYPE OnPaletteChanged(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved(DWORD) override { return S_OK; }
};
