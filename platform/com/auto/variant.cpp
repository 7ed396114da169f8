// Variants: initialising, clearing, copying and converting among the kinds the layer carries.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "pf/oleauto.h"

namespace {

// Implements the OLE Automation VARIANT calls for a fixed set of kinds: numbers, strings,
// interface pointers and a few markers, held directly or by reference. VariantCopyInd and
// VariantChangeTypeEx first turn the source into a plain, borrowed variant with Dereference, then
// build an owned result through CopyPlain or ConvertPlain, which reads numbers through Number and
// text through TextOf. Ownership follows the exact type tag: a plain string or interface belongs
// to its variant and VariantClear gives it up, while a by-reference variant owns nothing. Both
// calls finish the new value before clearing the destination, since the source may refer to it.
bool PlainKind(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_UI1:
      return true;
    default:
      return false;
  }
}

// By reference, VT_VARIANT is accepted although it is not a plain kind, and VT_EMPTY and VT_NULL
// are refused because they have no value to point at. So VT_BYREF | VT_I4 passes and VT_VARIANT
// alone does not. Other flag bits, such as VT_ARRAY, stay in the tag and match no plain kind.
bool ValidKind(VARTYPE vt) {
  if (vt & VT_BYREF) {
    VARTYPE base = vt & ~VT_BYREF;
    return base == VT_VARIANT || (PlainKind(base) && base != VT_EMPTY && base != VT_NULL);
  }
  return PlainKind(vt);
}

// The variant a by-reference one points at, as a plain variant (no references added).
HRESULT Dereference(const VARIANT* src, VARIANT* out) {
  // Starting from an empty variant keeps the rest of the union zero when a narrow value such as a
  // VT_UI1 is stored.
  VariantInit(out);
  if (!(src->vt & VT_BYREF)) {
    *out = *src;
    return S_OK;
  }
  // Must come before the switch, which reads through the pointer.
  if (!src->byref) return E_INVALIDARG;
  VARTYPE base = src->vt & ~VT_BYREF;
  out->vt = base;
  switch (base) {
    case VT_I2: out->iVal = *src->piVal; break;
    case VT_I4: out->lVal = *src->plVal; break;
    case VT_R4: out->fltVal = *src->pfltVal; break;
    case VT_R8: out->dblVal = *src->pdblVal; break;
    case VT_CY: out->cyVal = *src->pcyVal; break;
    case VT_DATE: out->date = *src->pdate; break;
    // Only the string pointer is taken, not the text. The string still belongs to the source, so
    // `out` must not be cleared; the interface cases below borrow in the same way.
    case VT_BSTR: out->bstrVal = *src->pbstrVal; break;
    case VT_DISPATCH: out->pdispVal = *src->ppdispVal; break;
    case VT_ERROR: out->scode = *src->pscode; break;
    case VT_BOOL: out->boolVal = *src->pboolVal; break;
    case VT_UNKNOWN: out->punkVal = *src->ppunkVal; break;
    case VT_UI1: out->bVal = *src->pbVal; break;
    case VT_VARIANT:
      // A reference to a variant that is itself a reference is as deep as the platform goes.
      if (src->pvarVal->vt & VT_BYREF) return DISP_E_BADVARTYPE;
      *out = *src->pvarVal;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

// A plain copy of `src` into an empty `dest`: strings copied, interfaces referenced.
HRESULT CopyPlain(VARIANT* dest, const VARIANT* src) {
  *dest = *src;
  // The whole tag is compared, so a by-reference string does not match and its copy keeps pointing
  // at the same BSTR variable.
  if (src->vt == VT_BSTR && src->bstrVal) {
    // Copying by byte length keeps embedded zeros and odd byte counts, which a copy up to the
    // first terminator would lose.
    dest->bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal), SysStringByteLen(src->bstrVal));
    if (!dest->bstrVal) {
      // The struct copy above already set the tag to VT_BSTR; resetting it leaves `dest` in a
      // state that can be cleared.
      dest->vt = VT_EMPTY;
      return E_OUTOFMEMORY;
    }
  } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
    // IDispatch derives from IUnknown and the two pointers share the union, so one call adds the
    // reference for either kind.
    src->punkVal->AddRef();
  }
  return S_OK;
}

// ---- Numbers ----

// A number held exactly as an integer, or as a double.
struct Number {
  // Selects the field that holds the value; NumberOf leaves the other one zero.
  bool integral;
  LONGLONG i;
  double d;
};

double AsDouble(const Number& n) { return n.integral ? static_cast<double>(n.i) : n.d; }

// To the nearest integer, halves to the even one (the platform's rounding).
bool RoundToInteger(double d, LONGLONG lo, LONGLONG hi, LONGLONG* out) {
  if (!std::isfinite(d)) return false;
  // nearbyint follows the current rounding mode, whose default takes 2.5 to 2 and 3.5 to 4.
  double r = std::nearbyint(d);
  // The range is tested after rounding: for a SHORT, 32767.4 becomes 32767 and passes, while
  // 32767.5 becomes 32768 and fails.
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return false;
  *out = static_cast<LONGLONG>(r);
  return true;
}

// Integers are compared as they are, without a detour through double that could lose digits above
// 2^53.
HRESULT IntegerOf(const Number& n, LONGLONG lo, LONGLONG hi, LONGLONG* out) {
  if (n.integral) {
    if (n.i < lo || n.i > hi) return DISP_E_OVERFLOW;
    *out = n.i;
    return S_OK;
  }
  return RoundToInteger(n.d, lo, hi, out) ? S_OK : DISP_E_OVERFLOW;
}

bool ParseNumber(const std::string& text, double* out) {
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string t = text.substr(b, e - b + 1);
  // Decimal numbers only: no hexadecimal, infinity or not-a-number spellings.
  for (char c : t) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  }
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  // The whole text must be consumed, so "1e" and "1-2" fail here although their characters were
  // allowed. The finite test catches overflow such as "1e999".
  if (end != t.c_str() + t.size() || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The number a plain variant holds; DISP_E_TYPEMISMATCH for kinds that are no number.
HRESULT NumberOf(const VARIANT& v, Number* n) {
  *n = {true, 0, 0};
  switch (v.vt) {
    case VT_EMPTY: return S_OK;
    case VT_I2: n->i = v.iVal; return S_OK;
    case VT_I4: n->i = v.lVal; return S_OK;
    case VT_UI1: n->i = v.bVal; return S_OK;
    // True counts as -1, the numeric value of VARIANT_TRUE, not as 1.
    case VT_BOOL: n->i = v.boolVal ? -1 : 0; return S_OK;
    case VT_R4: *n = {false, 0, v.fltVal}; return S_OK;
    case VT_R8: *n = {false, 0, v.dblVal}; return S_OK;
    case VT_DATE: *n = {false, 0, v.date}; return S_OK;
    case VT_CY:
      // Currency is stored in ten-thousandths. 120000 is exactly 12 and stays an integer, while
      // 125000 becomes the double 12.5.
      if (v.cyVal.int64 % 10000 == 0) {
        n->i = v.cyVal.int64 / 10000;
      } else {
        *n = {false, 0, static_cast<double>(v.cyVal.int64) / 10000.0};
      }
      return S_OK;
    case VT_BSTR: {
      std::string text = pf::com::TextOfBstr(v.bstrVal);
      double d;
      if (!ParseNumber(text, &d)) return DISP_E_TYPEMISMATCH;
      // 9.0e15 lies just under 2^53, up to which a double holds each integer exactly. "42" becomes
      // the integer 42, while "1e17" stays a double.
      if (d == std::floor(d) && std::fabs(d) < 9.0e15) {
        n->i = static_cast<LONGLONG>(d);
      } else {
        *n = {false, 0, d};
      }
      return S_OK;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

std::string FormatDouble(double d, int digits) {
  char buf[64];
  // %G drops trailing zeros and turns to an exponent for large values: with 7 digits, 0.1f gives
  // "0.1" and 1e10 gives "1E+10".
  std::snprintf(buf, sizeof buf, "%.*G", digits, d);
  return buf;
}

// The text of a plain variant.
HRESULT TextOf(const VARIANT& v, USHORT flags, std::string* out) {
  switch (v.vt) {
    case VT_EMPTY: out->clear(); return S_OK;
    case VT_I2: *out = std::to_string(v.iVal); return S_OK;
    case VT_I4: *out = std::to_string(v.lVal); return S_OK;
    case VT_UI1: *out = std::to_string(v.bVal); return S_OK;
    case VT_R4: *out = FormatDouble(v.fltVal, 7); return S_OK;
    case VT_R8: *out = FormatDouble(v.dblVal, 15); return S_OK;
    case VT_CY: *out = FormatDouble(static_cast<double>(v.cyVal.int64) / 10000.0, 19); return S_OK;
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) {
        *out = v.boolVal ? "True" : "False";
      } else {
        *out = v.boolVal ? "-1" : "0";
      }
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Converts the plain variant `src` (not DISPATCH or UNKNOWN) to `vt` into the empty `out`.
HRESULT ConvertPlain(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  VariantInit(out);
  // The order of these tests matters. Equal kinds are copied first, so NULL to NULL and ERROR to
  // ERROR succeed, and a change to VT_EMPTY succeeds from any kind, before the next test refuses
  // NULL and ERROR.
  if (src.vt == vt) return CopyPlain(out, &src);
  if (vt == VT_EMPTY) return S_OK;
  if (src.vt == VT_NULL || vt == VT_NULL || src.vt == VT_ERROR || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (vt == VT_BSTR) {
    if (src.vt == VT_DATE) return DISP_E_TYPEMISMATCH;  // dates as text are not carried here
    std::string text;
    HRESULT hr = TextOf(src, flags, &text);
    if (FAILED(hr)) return hr;
    out->bstrVal = pf::com::BstrFromText(text);
    if (!out->bstrVal) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    return S_OK;
  }
  // The words are tried first and other text falls through to the number path, so "2" gives
  // VARIANT_TRUE, "0" gives VARIANT_FALSE and "yes" is a type mismatch.
  if (vt == VT_BOOL && src.vt == VT_BSTR) {
    std::string text = pf::com::TextOfBstr(src.bstrVal);
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    std::string t = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    if (EqualNoCase(t, "True") || EqualNoCase(t, "False")) {
      out->vt = VT_BOOL;
      out->boolVal = EqualNoCase(t, "True") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  if (src.vt == VT_BSTR && src.vt != vt && vt == VT_DATE) return DISP_E_TYPEMISMATCH;
  Number n;
  HRESULT hr = NumberOf(src, &n);
  if (FAILED(hr)) return hr;
  LONGLONG i = 0;
  switch (vt) {
    case VT_I2:
      hr = IntegerOf(n, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max(), &i);
      if (SUCCEEDED(hr)) out->iVal = static_cast<SHORT>(i);
      break;
    case VT_I4:
      hr = IntegerOf(n, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), &i);
      if (SUCCEEDED(hr)) out->lVal = static_cast<LONG>(i);
      break;
    case VT_UI1:
      hr = IntegerOf(n, 0, 255, &i);
      if (SUCCEEDED(hr)) out->bVal = static_cast<BYTE>(i);
      break;
    case VT_BOOL:
      out->boolVal = AsDouble(n) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_R4: {
      double d = AsDouble(n);
      // Tested before the cast, because converting a double outside the range of float is
      // undefined.
      if (std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<FLOAT>(d);
      break;
    }
    case VT_R8:
      out->dblVal = AsDouble(n);
      break;
    case VT_DATE:
      out->date = AsDouble(n);
      break;
    case VT_CY:
      // Whole numbers are checked before scaling, which limits them to 922337203685477 either way.
      // Fractions are scaled and then rounded, so 1.23456 becomes 12345.6 and is stored as 12346;
      // their bound of 9.2e18 stays below the 64-bit maximum of about 9.22e18.
      if (n.integral) {
        if (n.i > std::numeric_limits<LONGLONG>::max() / 10000 || n.i < std::numeric_limits<LONGLONG>::min() / 10000)
          return DISP_E_OVERFLOW;
        out->cyVal.int64 = n.i * 10000;
      } else if (!RoundToInteger(n.d * 10000.0, -9.2e18, 9.2e18, &i)) {
        return DISP_E_OVERFLOW;
      } else {
        out->cyVal.int64 = i;
      }
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) return hr;
  // The tag is set last, so a failed conversion leaves `out` as VT_EMPTY with nothing to free.
  out->vt = vt;
  return S_OK;
}

}  // namespace

// Never looks at the old contents, so it suits uninitialised memory; a string or interface held
// there is not released.
STDAPI_(void) VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  pvarg->vt = VT_EMPTY;
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
  pvarg->llVal = 0;
}

// A by-reference variant only loses its pointer, and what it points at is left alone. An
// unsupported kind is refused and stays unchanged.
STDAPI VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  if (!ValidKind(pvarg->vt)) return DISP_E_BADVARTYPE;
  if (pvarg->vt == VT_BSTR) {
    SysFreeString(pvarg->bstrVal);
  } else if ((pvarg->vt == VT_DISPATCH || pvarg->vt == VT_UNKNOWN) && pvarg->punkVal) {
    pvarg->punkVal->Release();
  }
  VariantInit(pvarg);
  return S_OK;
}

STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  // Without this, clearing the destination would free the value about to be copied.
  if (pvargDest == pvargSrc) return S_OK;
  if (!ValidKind(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  // The destination is cleared before the copy, so running out of memory in CopyPlain leaves it
  // empty.
  HRESULT hr = VariantClear(pvargDest);
  if (FAILED(hr)) return hr;
  return CopyPlain(pvargDest, pvargSrc);
}

STDAPI VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  if (!ValidKind(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  VARIANT plain;
  HRESULT hr = Dereference(pvargSrc, &plain);
  if (FAILED(hr)) return hr;
  VARIANT copy;
  // Copied before the destination is cleared, because the source may point at the destination or
  // at a value inside it.
  hr = CopyPlain(&copy, &plain);
  if (FAILED(hr)) return hr;
  if (pvarDest != pvargSrc) {
    hr = VariantClear(pvarDest);
    if (FAILED(hr)) {
      VariantClear(&copy);
      return hr;
    }
  }
  *pvarDest = copy;
  return S_OK;
}

// Builds the converted value in `result` and moves it to the destination as the last step, so a
// failed conversion leaves the destination as it was. The locale argument is ignored.
STDAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  if (!ValidKind(pvarSrc->vt) || !PlainKind(vt)) return DISP_E_BADVARTYPE;
  VARIANT plain;
  HRESULT hr = Dereference(pvarSrc, &plain);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  if (plain.vt == vt) {
    hr = CopyPlain(&result, &plain);
  } else if (plain.vt == VT_DISPATCH || plain.vt == VT_UNKNOWN) {
    if (!plain.punkVal) return DISP_E_TYPEMISMATCH;
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      void* p = nullptr;
      // QueryInterface returns a reference of its own, which `result` then owns.
      hr = plain.punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
      if (FAILED(hr)) return hr;
      result.vt = vt;
      result.punkVal = static_cast<IUnknown*>(p);
    } else if (vt == VT_EMPTY) {
      hr = S_OK;
    } else if (plain.vt == VT_UNKNOWN || (wFlags & VARIANT_NOVALUEPROP)) {
      return DISP_E_TYPEMISMATCH;
    } else {
      // An object converts through its value property.
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      VARIANT value;
      VariantInit(&value);
      hr = plain.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      // A value that is itself an object is not followed further; the conversion goes one level
      // deep.
      if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN || !PlainKind(value.vt)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
      }
      hr = ConvertPlain(value, wFlags, vt, &result);
      VariantClear(&value);
    }
  } else {
    hr = ConvertPlain(plain, wFlags, vt, &result);
  }
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // The source may be the destination: the result was made apart and replaces it only now.
  hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, 0, wFlags, vt);
}
