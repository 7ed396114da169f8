// IDispatch for our own objects from a table of members.
#include <cctype>
#include <cstring>

#include "pf/oleauto.h"

namespace {

// Both names must end together: "Add" matches "aDD" but not "Ad", where the second name ends
// first.
bool SameNameNoCase(const char* a, const OLECHAR* b) {
  size_t i = 0;
  for (; a[i] && b[i]; ++i) {
    // Units above ASCII are refused before tolower, whose argument must fit an unsigned char.
    if (b[i] > 0x7F) return false;
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<int>(b[i]))) return false;
  }
  return a[i] == 0 && b[i] == 0;
}

// Answers IDispatch from members_, which is not changed after construction. GetIDsOfNames turns a
// name into an id; Invoke finds the id, picks the kind of call, converts the arguments into
// declared order and runs the member's callback.
class TableDispatch final : public pf::com::RefCounted<IDispatch> {
 public:
  explicit TableDispatch(std::vector<pf::com::DispatchMember> members) : members_(std::move(members)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IDispatch});
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_INVALIDARG;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (count && (!names || !ids)) return E_INVALIDARG;
    if (count == 0) return S_OK;
    // The first name is the member; the others name its arguments, which a table does not know.
    HRESULT hr = S_OK;
    // Ids are set to unknown first, so a failed lookup still leaves defined values.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const pf::com::DispatchMember* m = names[0] ? Find(names[0]) : nullptr;
    if (m) {
      ids[0] = m->id;
    } else {
      hr = DISP_E_UNKNOWNNAME;
    }
    // The member's id stays filled in even though the call fails: "Add" with one argument name
    // gives its id followed by DISPID_UNKNOWN.
    if (count > 1) hr = DISP_E_UNKNOWNNAME;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* error, UINT* argErr) override {
    if (!IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    const pf::com::DispatchMember* m = nullptr;
    for (const auto& candidate : members_) {
      // The search runs to the end, so if two entries share an id the later one is used.
      if (candidate.id == id) m = &candidate;
    }
    if (!m) return DISP_E_MEMBERNOTFOUND;
    WORD kind;
    // A put by reference is treated as a plain put. When method and get are both set, the member's
    // own kinds decide.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      kind = DISPATCH_PROPERTYPUT;
    } else if ((flags & DISPATCH_METHOD) && (m->kinds & DISPATCH_METHOD)) {
      kind = DISPATCH_METHOD;
    } else if (flags & DISPATCH_PROPERTYGET) {
      kind = DISPATCH_PROPERTYGET;
    } else {
      return DISP_E_MEMBERNOTFOUND;
    }
    if (!(m->kinds & kind)) return DISP_E_MEMBERNOTFOUND;

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs || (params->cNamedArgs && !params->rgdispidNamedArgs)) return E_INVALIDARG;
    // Named arguments: only the new value of a put, by its own id.
    if (kind == DISPATCH_PROPERTYPUT) {
      if (params->cNamedArgs > 1 || (params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
        return DISP_E_NONAMEDARGS;
    } else if (params->cNamedArgs) {
      return DISP_E_NONAMEDARGS;
    }
    std::vector<VARTYPE> types = m->params;
    // The new value of a put counts as one more, last argument of the property's own type, so a
    // property without parameters takes exactly one.
    if (kind == DISPATCH_PROPERTYPUT) types.push_back(m->result);
    if (params->cArgs != types.size()) return DISP_E_BADPARAMCOUNT;

    const UINT n = params->cArgs;
    std::vector<VARIANT> args(n);
    // All are made empty first, so that clearArgs can run after a failure partway through.
    for (auto& a : args) VariantInit(&a);
    auto clearArgs = [&] {
      for (UINT i = 0; i < n; ++i) {
        // By-reference arguments are bit copies of the caller's variants and stay the caller's to
        // free.
        if (!(types[i] & VT_BYREF)) VariantClear(&args[i]);
      }
    };
    for (UINT i = 0; i < n; ++i) {
      // rgvarg holds the arguments last first; a put's value (named or not) is rgvarg[0].
      const VARIANT& given = params->rgvarg[n - 1 - i];
      HRESULT hr;
      if (types[i] & VT_BYREF) {
        // No conversion is possible here, since the callback gets the caller's own pointer: the
        // type must match exactly and the pointer must not be null.
        hr = given.vt == types[i] && given.byref ? S_OK : DISP_E_TYPEMISMATCH;
        if (SUCCEEDED(hr)) args[i] = given;
      } else if (types[i] == VT_VARIANT) {
        hr = VariantCopyInd(&args[i], &given);
      } else {
        hr = VariantChangeType(&args[i], &given, 0, types[i]);
      }
      if (FAILED(hr)) {
        clearArgs();
        // The position reported is the one in rgvarg: with two arguments, a bad first one (i = 0)
        // gives 1.
        if (argErr) *argErr = n - 1 - i;
        return hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
      }
    }
    VARIANT answer;
    VariantInit(&answer);
    if (error) std::memset(error, 0, sizeof *error);
    HRESULT hr = m->call(kind, args.data(), &answer, error);
    clearArgs();
    // The answer's contents pass to the caller by a bit copy. The old contents of result are
    // overwritten without being freed, so it must not own anything on entry.
    if (SUCCEEDED(hr) && result && kind != DISPATCH_PROPERTYPUT) {
      VariantInit(result);
      *result = answer;
    } else {
      // Nobody takes the answer after a failure, a put or a call without result, so it is freed
      // here.
      VariantClear(&answer);
    }
    return hr;
  }

 private:
  const pf::com::DispatchMember* Find(const OLECHAR* name) const {
    for (const auto& m : members_) {
      if (SameNameNoCase(m.name, name)) return &m;
    }
    return nullptr;
  }

  std::vector<pf::com::DispatchMember> members_;
};

}  // namespace

namespace pf::com {
// The caller receives the first reference and gives it up with Release.
IDispatch* NewTableDispatch(std::vector<DispatchMember> members) { return new TableDispatch(std::move(members)); }
}  // namespace pf::com
