// Dispatch through a type description: names to member ids, and calls through the slot of an
// interface's method table that a function description names.
//
// The call passes up to five integer-class arguments (integers, texts, interfaces, pointers)
// after the object and up to eight floating ones: on the x86-64 calling convention of this host
// each kind fills its own registers in order, so one call form serves every function of such
// arguments. Anything the registers cannot carry (a variant by value, more arguments) answers
// E_NOTIMPL.
#include <cstdint>
#include <cstring>

#include "pf/oleauto.h"

namespace pf::com::tlb {

namespace {

// The convention has six integer argument registers and the object pointer takes the first, which
// leaves five for the arguments.
constexpr size_t kIntRegs = 5;
constexpr size_t kFloatRegs = 8;

using IntFn = intptr_t (*)(void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, double, double, double, double,
                           double, double, double, double);
using FloatFn = double (*)(void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, double, double, double, double,
                           double, double, double, double);

// Integer-class and floating arguments are collected apart, each in its own order. Arguments (int
// a, double b, int c) become ints {a, c} and floats {b}, which is where a compiled callee looks
// for them. Unfilled places stay zero and are passed along, and a callee that takes fewer
// arguments ignores them.
struct Args {
  intptr_t ints[kIntRegs] = {};
  double floats[kFloatRegs] = {};
  size_t nints = 0;
  size_t nfloats = 0;
  bool Int(intptr_t v) {
    // A full array answers false and stores nothing; InvokeThrough turns that into E_NOTIMPL
    // before the call is made.
    if (nints == kIntRegs) return false;
    ints[nints++] = v;
    return true;
  }
  bool Float(double v) {
    if (nfloats == kFloatRegs) return false;
    floats[nfloats++] = v;
    return true;
  }
  // A float travels in the low half of its register.
  bool Single(float v) {
    double d = 0;
    std::memcpy(&d, &v, sizeof v);
    return Float(d);
  }
};

// The kinds accepted as an integer-register parameter, result or target of a return pointer.
// Acceptance here is not enough for a parameter: Pass must also know the tag that the conversion
// left in the variant.
bool IntegerKind(VARTYPE vt) {
  switch (vt) {
    case VT_I2: case VT_I4: case VT_UI1: case VT_BOOL: case VT_ERROR: case VT_BSTR: case VT_DISPATCH:
    case VT_UNKNOWN: case VT_INT: case VT_UINT: case VT_CY: case VT_HRESULT:
      return true;
    default:
      return false;
  }
}

// The value of a plain variant as its register argument.
bool Pass(Args& a, const VARIANT& v) {
  // Goes by the variant's own tag, not the declared type. Texts and interfaces go out as bare
  // pointers without a copy or a reference, so the variant must stay uncleared until the call has
  // returned.
  switch (v.vt) {
    case VT_I2: return a.Int(v.iVal);
    case VT_I4: return a.Int(v.lVal);
    case VT_UI1: return a.Int(v.bVal);
    case VT_BOOL: return a.Int(v.boolVal);
    case VT_ERROR: return a.Int(v.scode);
    case VT_CY: return a.Int(static_cast<intptr_t>(v.cyVal.int64));
    case VT_BSTR: return a.Int(reinterpret_cast<intptr_t>(v.bstrVal));
    case VT_DISPATCH: case VT_UNKNOWN: return a.Int(reinterpret_cast<intptr_t>(v.punkVal));
    case VT_R4: return a.Single(v.fltVal);
    case VT_R8: return a.Float(v.dblVal);
    case VT_DATE: return a.Float(v.date);
    default: return false;
  }
}

// Releases the descriptions asked for, whatever way the call leaves.
struct Descs {
  // Borrowed, not counted: whoever calls InvokeThrough keeps it alive throughout.
  ITypeInfo* info;
  TYPEATTR* attr = nullptr;
  FUNCDESC* func = nullptr;
  ~Descs() {
    if (func) info->ReleaseFuncDesc(func);
    if (attr) info->ReleaseTypeAttr(attr);
  }
};

}  // namespace

// Finds the function by member id and call kind, works out its slot, loads the arguments into an
// Args, calls through the instance's method table and turns the outcome into a VARIANT. The
// refusals before the call leave the instance untouched. The instance must really have the table
// that info describes, since nothing here can verify it.
HRESULT InvokeThrough(ITypeInfo* info, void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* error, UINT* argErr) {
#if !defined(__x86_64__)
  return E_NOTIMPL;
#else
  if (!instance || !params) return E_INVALIDARG;
  if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
  Descs d{info};
  HRESULT hr = info->GetTypeAttr(&d.attr);
  if (FAILED(hr)) return hr;
  // A dispatch interface has slots of its own only when it is dual; a plain one is reached through
  // IDispatch alone.
  if (d.attr->typekind != TKIND_INTERFACE && !(d.attr->typekind == TKIND_DISPATCH && (d.attr->wTypeFlags & TYPEFLAG_FDUAL)))
    return DISP_E_MEMBERNOTFOUND;
  bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  for (UINT i = 0; i < d.attr->cFuncs && !d.func; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(info->GetFuncDesc(i, &f))) continue;
    // A put request takes the first put or putref with the id, whichever of the two was asked for.
    // Other requests may combine method and property get, and then either kind fits.
    bool kindFits = put ? (f->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0
                        : ((flags & DISPATCH_METHOD) && f->invkind == INVOKE_FUNC) ||
                              ((flags & DISPATCH_PROPERTYGET) && f->invkind == INVOKE_PROPERTYGET);
    if (f->memid == memid && kindFits && f->funckind != FUNC_DISPATCH) {
      // The match passes to d, which releases it on every later return; descriptions that do not
      // fit are released at once.
      d.func = f;
    } else {
      info->ReleaseFuncDesc(f);
    }
  }
  if (!d.func) return DISP_E_MEMBERNOTFOUND;
  const FUNCDESC& f = *d.func;

  if (put) {
    // A put may name one argument, its new value, and only by DISPID_PROPERTYPUT. Other named
    // arguments are refused because the values below are matched to parameters by position.
    if (params->cNamedArgs > 1 ||
        (params->cNamedArgs == 1 && (!params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
      return DISP_E_NONAMEDARGS;
  } else if (params->cNamedArgs) {
    return DISP_E_NONAMEDARGS;
  }
  UINT given = 0;
  int retval = -1;
  for (SHORT i = 0; i < f.cParams; ++i) {
    if (f.lprgelemdescParam[i].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) {
      // The return pointer must come last. The loops below rely on it: parameters 0 to given - 1
      // are then exactly those the caller supplies, and the return pointer takes the next free
      // integer register.
      if (i != f.cParams - 1) return E_NOTIMPL;
      retval = i;
    } else {
      ++given;
    }
  }
  // The count must match exactly, so optional parameters must be supplied too.
  if (params->cArgs != given) return DISP_E_BADPARAMCOUNT;

  // The slot: 8 bytes each in a 64-bit description, 4 in a 32-bit one.
  ITypeLib* lib = nullptr;
  UINT index = 0;
  size_t slotSize = 8;
  if (SUCCEEDED(info->GetContainingTypeLib(&lib, &index))) {
    TLIBATTR* la = nullptr;
    if (SUCCEEDED(lib->GetLibAttr(&la))) {
      // The stored offset counts in pointers of the described system, while the live table has
      // this host's pointers. Offset 28 in a 32-bit description and 56 in a 64-bit one both mean
      // slot 7.
      if (la->syskind != SYS_WIN64) slotSize = 4;
      lib->ReleaseTLibAttr(la);
    }
    lib->Release();
  }
  if (f.oVft < 0 || f.oVft % slotSize) return DISP_E_MEMBERNOTFOUND;
  size_t slot = f.oVft / slotSize;

  Args a;
  // Holds the converted arguments. The registers point into these variants, so they are cleared on
  // each early return from here on, and otherwise only after the call.
  std::vector<VARIANT> converted(given);
  for (auto& v : converted) VariantInit(&v);
  auto clear = [&] {
    for (auto& v : converted) VariantClear(&v);
  };
  for (UINT i = 0; i < given; ++i) {
    const TYPEDESC& td = f.lprgelemdescParam[i].tdesc;
    // DISPPARAMS lists arguments last first: with three given, parameter 0 reads rgvarg[2]. The
    // index stored in argErr counts the same way.
    const VARIANT& arg = params->rgvarg[given - 1 - i];
    bool ok;
    if (td.vt == VT_PTR) {
      VARTYPE to = td.lptdesc->vt;
      if (to == VT_VARIANT) {
        // A by-reference variant hands over the variant it points to; anything else is passed as
        // the address of the caller's own argument, without a copy.
        ok = a.Int(reinterpret_cast<intptr_t>(arg.vt == (VT_BYREF | VT_VARIANT) ? arg.pvarVal : &arg));
      } else {
        ok = arg.vt == (VT_BYREF | to) && arg.byref && a.Int(reinterpret_cast<intptr_t>(arg.byref));
        // Only a wrong tag is a type mismatch. A null reference or a lack of registers falls
        // through to E_NOTIMPL below.
        if (!ok && arg.vt != (VT_BYREF | to)) {
          clear();
          if (argErr) *argErr = given - 1 - i;
          return DISP_E_TYPEMISMATCH;
        }
      }
    } else if (IntegerKind(td.vt) || td.vt == VT_R4 || td.vt == VT_R8 || td.vt == VT_DATE) {
      hr = VariantChangeType(&converted[i], &arg, 0, td.vt);
      if (FAILED(hr)) {
        clear();
        if (argErr) *argErr = given - 1 - i;
        return DISP_E_TYPEMISMATCH;
      }
      ok = Pass(a, converted[i]);
    } else {
      ok = false;
    }
    if (!ok) {
      clear();
      return E_NOTIMPL;
    }
  }
  VARIANT out;
  VariantInit(&out);
  if (retval >= 0) {
    const TYPEDESC& td = f.lprgelemdescParam[retval].tdesc;
    // The callee writes its return value straight into out: over the whole variant when it returns
    // one, otherwise into the value field, whose tag is set after the call.
    if (td.vt != VT_PTR || !(IntegerKind(td.lptdesc->vt) || td.lptdesc->vt == VT_R4 || td.lptdesc->vt == VT_R8 ||
                             td.lptdesc->vt == VT_DATE || td.lptdesc->vt == VT_VARIANT) ||
        !a.Int(td.lptdesc->vt == VT_VARIANT ? reinterpret_cast<intptr_t>(&out) : reinterpret_cast<intptr_t>(&out.llVal))) {
      clear();
      return E_NOTIMPL;
    }
  }
  VARTYPE rt = f.elemdescFunc.tdesc.vt;
  bool floatResult = rt == VT_R4 || rt == VT_R8 || rt == VT_DATE;
  if (!(rt == VT_VOID || rt == VT_HRESULT || IntegerKind(rt) || floatResult)) {
    clear();
    return E_NOTIMPL;
  }

  void** table = *static_cast<void***>(instance);
  void* code = table[slot];
  intptr_t r = 0;
  double fr = 0;
  // Floating results come back in a different register from integers, so the function type used
  // for the call must match the result kind.
  if (floatResult) {
    fr = reinterpret_cast<FloatFn>(code)(instance, a.ints[0], a.ints[1], a.ints[2], a.ints[3], a.ints[4], a.floats[0],
                                        a.floats[1], a.floats[2], a.floats[3], a.floats[4], a.floats[5], a.floats[6],
                                        a.floats[7]);
  } else {
    r = reinterpret_cast<IntFn>(code)(instance, a.ints[0], a.ints[1], a.ints[2], a.ints[3], a.ints[4], a.floats[0],
                                     a.floats[1], a.floats[2], a.floats[3], a.floats[4], a.floats[5], a.floats[6],
                                     a.floats[7]);
  }
  clear();
  if (rt == VT_HRESULT) {
    HRESULT called = static_cast<HRESULT>(r);
    if (FAILED(called)) {
      // The tag is still empty unless the callee filled in a whole variant, so this frees only
      // what such a callee left behind.
      VariantClear(&out);
      if (error) {
        std::memset(error, 0, sizeof *error);
        // With an EXCEPINFO the callee's code moves into scode and the answer is DISP_E_EXCEPTION;
        // without one the code is returned as it is.
        error->scode = called;
        return DISP_E_EXCEPTION;
      }
      return called;
    }
  }
  if (retval >= 0) {
    VARTYPE to = f.lprgelemdescParam[retval].tdesc.lptdesc->vt;
    if (to != VT_VARIANT) out.vt = to;
  } else if (floatResult) {
    out.vt = rt;
    if (rt == VT_R4) {
      float single;
      // The counterpart of Args::Single: a float result occupies the low four bytes of the
      // returned register, so converting fr by value would give a wrong number.
      std::memcpy(&single, &fr, sizeof single);
      out.fltVal = single;
    } else {
      out.dblVal = fr;
    }
  } else if (rt != VT_VOID && rt != VT_HRESULT) {
    out.vt = rt;
    std::memcpy(&out.llVal, &r, sizeof r);
  }
  // Ownership of the value passes to the caller. The old content of *result is overwritten, not
  // cleared.
  if (result) {
    *result = out;
  } else {
    VariantClear(&out);
  }
  return S_OK;
#endif
}

}  // namespace pf::com::tlb

STDAPI DispGetIDsOfNames(ITypeInfo* ptinfo, LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid) {
  if (!ptinfo) return E_INVALIDARG;
  return ptinfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
}

STDAPI DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags, DISPPARAMS* pparams,
                  VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) {
  if (!ptinfo) return E_INVALIDARG;
  return ptinfo->Invoke(_this, dispidMember, wFlags, pparams, pvarResult, pexcepinfo, puArgErr);
}
