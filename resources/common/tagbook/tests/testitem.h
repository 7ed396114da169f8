// The test programs' stand-in for an editor's item (an object using IDs).
#pragma once

#include <cstring>
#include <string>

#include "tagbook/tagbook.h"

namespace tbtest {

// An editor's item as the dictionary sees it.
struct Item : RE_IPropertyObject {
  // A plain pointer: this struct neither references nor releases it, so whoever sets it keeps the
  // ID alive while the item is in use.
  RE_IResourceID* id = nullptr;
  int range = RE_RANGE_CONTROL;
  bool strings = false;
  std::string caption = "item";
  RE_IResourceIDGroup* group = nullptr;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants, because the item belongs to the scope or object that holds it;
  // Release must not delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  RE_IResourceID* STDMETHODCALLTYPE GetResourceID() override { return id; }
  RE_IResourceIDGroup* STDMETHODCALLTYPE GetIDGroup() override { return group; }
  // The text is a fresh copy with its terminator, 5 bytes for "item", and the caller frees it with
  // CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE GetCaption(char** text) override {
    *text = static_cast<char*>(CoTaskMemAlloc(caption.size() + 1));
    std::memcpy(*text, caption.c_str(), caption.size() + 1);
    return S_OK;
  }
  int STDMETHODCALLTYPE GetRange() override { return range; }
  HRESULT STDMETHODCALLTYPE AllowsStringID() override { return strings ? S_OK : S_FALSE; }
  // Stores the pointer without a reference or a use; a derived item overrides this when a test
  // needs both.
  HRESULT STDMETHODCALLTYPE SetResourceID(RE_IResourceID* newId) override {
    id = newId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReturnFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
};

}  // namespace tbtest
