// pfoleansi: the automation entries that take 8-bit texts where the runtime's take wide ones, for
// programs that bind them by name from the class library's ANSI layer ("mfcans32.dll" is this
// module through the layer's module mapping).
#include <pf/module.h>

#include "pf/oleauto.h"

namespace {

HRESULT LoadTypeLibAnsi(LPCSTR file, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  if (!file) return E_INVALIDARG;
  return pf::com::LoadTypeLibFromText(file, pptlib);
}

void SysFreeStringAnsi(BSTR bstr) { SysFreeString(bstr); }

}  // namespace

PF_EXPORTS_BEGIN
  PF_EXPORT_NAME_ONLY("LoadTypeLib", LoadTypeLibAnsi)
  PF_EXPORT_NAME_ONLY("SysFreeString", SysFreeStringAnsi)
PF_EXPORTS_END
