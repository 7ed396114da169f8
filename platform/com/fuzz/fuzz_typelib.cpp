// Fuzz target: the type-library reader over any bytes. A library that loads is walked whole:
// its attributes and documentation, every type's attributes, functions with their names and
// parameter types followed to the end, variables, implemented types and the types they name.
#include <cstddef>
#include <cstdint>

#include "pf/oleauto.h"

namespace {

// Peels one layer per call until a plain type or a reference ends the chain: a pointer to a safe
// array of a named type uses depths 0, 1 and 2. The depth limit ends chains that lead back to
// themselves. Any other vt does nothing.
void Follow(ITypeInfo* info, const TYPEDESC& td, int depth) {
  if (depth > 80) return;
  if (td.vt == VT_PTR || td.vt == VT_SAFEARRAY) {
    Follow(info, *td.lptdesc, depth + 1);
  } else if (td.vt == VT_CARRAY) {
    Follow(info, td.lpadesc->tdescElem, depth + 1);
  } else if (td.vt == VT_USERDEFINED) {
    ITypeInfo* ref = nullptr;
    // The named type is resolved and released but not walked, so types that refer to each other
    // cause no recursion.
    if (SUCCEEDED(info->GetRefTypeInfo(td.hreftype, &ref))) ref->Release();
    pf::com::ImportedType imported;
    pf::com::DescribeImportedType(info, td.hreftype, &imported);
  }
}

void Walk(ITypeInfo* info) {
  TYPEATTR* a = nullptr;
  if (FAILED(info->GetTypeAttr(&a))) return;
  // Followed for every kind of type, not just aliases.
  Follow(info, a->tdescAlias, 0);
  for (UINT i = 0; i < a->cFuncs; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(info->GetFuncDesc(i, &f))) continue;
    Follow(info, f->elemdescFunc.tdesc, 0);
    for (SHORT p = 0; p < f->cParams; ++p) Follow(info, f->lprgelemdescParam[p].tdesc, 0);
    // Room for the function's name and up to seven parameter names; n says how many strings were
    // filled in and must be freed.
    BSTR names[8] = {};
    UINT n = 0;
    if (SUCCEEDED(info->GetNames(f->memid, names, 8, &n)))
      for (UINT k = 0; k < n; ++k) SysFreeString(names[k]);
    BSTR doc = nullptr;
    if (SUCCEEDED(info->GetDocumentation(f->memid, nullptr, &doc, nullptr, nullptr))) SysFreeString(doc);
    info->ReleaseFuncDesc(f);
  }
  for (UINT i = 0; i < a->cVars; ++i) {
    VARDESC* v = nullptr;
    if (FAILED(info->GetVarDesc(i, &v))) continue;
    Follow(info, v->elemdescVar.tdesc, 0);
    info->ReleaseVarDesc(v);
  }
  for (UINT i = 0; i < a->cImplTypes; ++i) {
    HREFTYPE href = 0;
    ITypeInfo* ref = nullptr;
    if (SUCCEEDED(info->GetRefTypeOfImplType(i, &href)) && SUCCEEDED(info->GetRefTypeInfo(href, &ref))) ref->Release();
  }
  // Released last, since the loops above read their counts from it.
  info->ReleaseTypeAttr(a);
}

}  // namespace

int PfFuzzTypelib(const uint8_t* data, size_t size) {
  ITypeLib* lib = nullptr;
  // A refused input is an ordinary outcome and leaves nothing to release.
  if (FAILED(pf::com::LoadTypeLibFromBytes(data, size, &lib))) return 0;
  TLIBATTR* attr = nullptr;
  if (SUCCEEDED(lib->GetLibAttr(&attr))) lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr, file = nullptr;
  // Index -1 asks for the library's own documentation instead of that of one of its types.
  if (SUCCEEDED(lib->GetDocumentation(-1, &name, &doc, nullptr, &file))) {
    SysFreeString(name);
    SysFreeString(doc);
    SysFreeString(file);
  }
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    ITypeInfo* info = nullptr;
    if (FAILED(lib->GetTypeInfo(i, &info))) continue;
    // Each type is walked from this flat list, which is why Follow need not enter the types it
    // resolves.
    Walk(info);
    info->Release();
  }
  lib->Release();
  return 0;
}
