// LoadTypeLib and the ITypeLib and ITypeInfo objects over a library read by tlbread.cpp.
#include <cctype>
#include <cstring>
#include <map>

#include "tlbmodel.h"

// In C++ a constant at namespace scope is private to its source file unless declared extern, so
// the macro spells it out to let other files link to these identifiers.
#define PF_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  extern "C" PFAPI const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
PF_DEFINE_GUID(IID_IDispatch, 0x00020400, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_ITypeInfo, 0x00020401, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_ITypeLib, 0x00020402, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);

namespace pf::com::tlb {

namespace {

// 64 MiB, or 67108864 bytes.
constexpr size_t kMaxFileSize = size_t(64) << 20;

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower has undefined behaviour for a negative char, which bytes above 127
    // can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Hands a text out as a BSTR when the caller asked for it.
HRESULT Out(BSTR* where, const std::string& text) {
  if (!where) return S_OK;
  *where = BstrFromText(text);
  // A null BSTR counts as a lack of memory only when there was text to copy.
  return *where || text.empty() ? S_OK : E_OUTOFMEMORY;
}

class TypeLib;

// Describes one type of the model. It holds a counted reference on its library and a share of the
// model, so it works on after the caller lets go of the library. Descriptions it hands out belong
// to its maps until they are released or the object dies; none may be used after that.
class TypeInfo final : public RefCounted<ITypeInfo> {
 public:
  TypeInfo(TypeLib* lib, std::shared_ptr<const Library> model, UINT index);
  ~TypeInfo() override;

  // The index needs no check, because TypeLib::GetTypeInfo tests it before creating the object.
  const Type& T() const { return model_->types[index_]; }
  const Library& Model() const { return *model_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return Answer(this, riid, ppv, {&IID_ITypeInfo});
  }

  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** out) override {
    if (!out) return E_INVALIDARG;
    auto attr = std::make_unique<TYPEATTR>();
    std::memset(attr.get(), 0, sizeof(TYPEATTR));
    const Type& t = T();
    attr->guid = t.guid;
    attr->lcid = model_->attr.lcid;
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->cbSizeInstance = t.size;
    attr->typekind = t.kind;
    // Nothing is lost in the casts: the reader takes both counts from 16-bit halves of one field.
    attr->cFuncs = static_cast<WORD>(t.funcs.size());
    attr->cVars = static_cast<WORD>(t.vars.size());
    attr->cImplTypes = static_cast<WORD>(t.impls.size());
    attr->cbSizeVft = t.cbSizeVft;
    attr->cbAlignment = t.align;
    attr->wTypeFlags = t.flags;
    attr->wMajorVerNum = t.major;
    attr->wMinorVerNum = t.minor;
    // A shallow copy: its pointers lead into the model's description lists, which the share in
    // model_ keeps alive.
    attr->tdescAlias = t.alias;
    *out = attr.get();
    // The map takes ownership with the plain pointer as key. std::move is only a cast, so
    // attr.get() still yields the pointer whichever argument is evaluated first.
    attrs_.emplace(attr.get(), std::move(attr));
    return S_OK;
  }
  // A pointer this object did not give out, or one already released, is not found and nothing
  // happens. The release must go to the same TypeInfo that filled the request.
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override { attrs_.erase(attr); }

  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= T().funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
    const Func& f = T().funcs[index];
    auto block = std::make_unique<FuncBlock>();
    FUNCDESC& d = block->desc;
    std::memset(&d, 0, sizeof d);
    // Sized in full before its address is stored in the description below; growing the vector
    // later would leave that pointer dangling.
    block->params.resize(f.params.size());
    for (size_t i = 0; i < f.params.size(); ++i) {
      std::memset(&block->params[i], 0, sizeof(ELEMDESC));
      block->params[i].tdesc = f.params[i].type;
      block->params[i].paramdesc.wParamFlags = f.params[i].flags;
    }
    d.memid = f.memid;
    d.lprgelemdescParam = block->params.empty() ? nullptr : block->params.data();
    d.funckind = f.funckind;
    d.invkind = f.invkind;
    d.callconv = f.callconv;
    // Fits a SHORT, since the reader takes the parameter count from a non-negative 16-bit field.
    d.cParams = static_cast<SHORT>(f.params.size());
    d.cParamsOpt = f.cParamsOpt;
    d.oVft = f.oVft;
    d.elemdescFunc.tdesc = f.result;
    d.wFuncFlags = f.flags;
    *out = &d;
    // Only the owning pointer moves into the map. The block stays where it is, so the address
    // given to the caller remains valid.
    funcs_.emplace(&d, std::move(block));
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override { funcs_.erase(desc); }

  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= T().vars.size()) return TYPE_E_ELEMENTNOTFOUND;
    const Var& v = T().vars[index];
    auto block = std::make_unique<VarBlock>();
    VARDESC& d = block->desc;
    std::memset(&d, 0, sizeof d);
    // Done for every kind of variable, because the block's destructor clears the value even when
    // no constant was stored.
    VariantInit(&block->value);
    d.memid = v.memid;
    d.elemdescVar.tdesc = v.type;
    d.wVarFlags = v.flags;
    d.varkind = v.kind;
    if (v.kind == VAR_CONST) {
      HRESULT hr = ValueOf(v.value, &block->value);
      // Leaving here destroys the block, and *out is still null.
      if (FAILED(hr)) return hr;
      d.lpvarValue = &block->value;
    } else {
      // lpvarValue and oInst share storage in VARDESC, so exactly one is set, chosen by varkind.
      d.oInst = v.oInst;
    }
    *out = &d;
    vars_.emplace(&d, std::move(block));
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) override { vars_.erase(desc); }

  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* count) override {
    if (!count || (max && !names)) return E_INVALIDARG;
    *count = 0;
    std::vector<const std::string*> found;
    // The first function with the id supplies the names, so a property's get and put, which share
    // an id, answer with whichever comes first.
    if (const Func* f = FindFunc(memid)) {
      found.push_back(&f->name);
      // Parameter names up to the first parameter without one (a put's value has none).
      for (const Param& p : f->params) {
        if (!p.named) break;
        found.push_back(&p.name);
      }
    } else if (const Var* v = FindVar(memid)) {
      found.push_back(&v->name);
    } else {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    UINT n = 0;
    // Stops at the caller's capacity without an error: a method with parameters a and b and max 2
    // gives the method's name and a, with a count of 2.
    for (; n < found.size() && n < max; ++n) {
      HRESULT hr = Out(&names[n], *found[n]);
      if (FAILED(hr)) {
        // A failure hands out nothing: the texts made so far are freed and the count stays 0.
        for (UINT i = 0; i < n; ++i) SysFreeString(names[i]);
        return hr;
      }
    }
    *count = n;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* out) override {
    if (!out) return E_INVALIDARG;
    if (index >= T().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *out = T().impls[index].href;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* out) override {
    if (!out) return E_INVALIDARG;
    if (index >= T().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *out = T().impls[index].flags;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // All ids are preset, so names that are not found read as MEMBERID_NIL even when the call
    // fails.
    for (UINT i = 0; i < count; ++i) ids[i] = MEMBERID_NIL;
    // The first name is the member and the rest are its parameters, whose ids are their positions.
    // For Move(x, y), the names Move and y give Move's id and 1.
    std::string member = TextOfWide(names[0]);
    for (const Func& f : T().funcs) {
      if (!EqualNoCase(f.name, member)) continue;
      ids[0] = f.memid;
      HRESULT hr = S_OK;
      for (UINT i = 1; i < count; ++i) {
        std::string arg = TextOfWide(names[i]);
        bool known = false;
        for (size_t p = 0; p < f.params.size(); ++p) {
          if (f.params[p].named && EqualNoCase(f.params[p].name, arg)) {
            ids[i] = static_cast<MEMBERID>(p);
            known = true;
          }
        }
        // The loop goes on after an unknown name, so the others still receive their ids. Only the
        // first function with the member's name is tried.
        if (!known) hr = DISP_E_UNKNOWNNAME;
      }
      return hr;
    }
    for (const Var& v : T().vars) {
      if (!EqualNoCase(v.name, member)) continue;
      ids[0] = v.memid;
      // A variable has no parameters, so further names cannot be known.
      return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    }
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT STDMETHODCALLTYPE Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* error, UINT* argErr) override;

  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* help,
                                             BSTR* helpFile) override {
    const std::string* n;
    const std::string* d;
    DWORD h;
    // MEMBERID_NIL asks about the type itself; otherwise functions are searched before variables.
    if (memid == MEMBERID_NIL) {
      n = &T().name;
      d = &T().doc;
      h = T().helpContext;
    } else if (const Func* f = FindFunc(memid)) {
      n = &f->name;
      d = &f->doc;
      h = f->helpContext;
    } else if (const Var* v = FindVar(memid)) {
      n = &v->name;
      d = &v->doc;
      h = v->helpContext;
    } else {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    return Documentation(*n, *d, h, model_->helpFile, name, doc, help, helpFile);
  }

  // Shared with TypeLib::GetDocumentation. Each output pointer may be null when the caller does
  // not want that text.
  static HRESULT Documentation(const std::string& n, const std::string& d, DWORD h, const std::string& file,
                               BSTR* name, BSTR* doc, DWORD* help, BSTR* helpFile) {
    // Cleared first, so that the cleanup after a failure can free each one whether or not it was
    // reached.
    if (name) *name = nullptr;
    if (doc) *doc = nullptr;
    if (helpFile) *helpFile = nullptr;
    HRESULT hr = Out(name, n);
    // An empty description or help file leaves null instead of an empty text; the name always goes
    // through Out.
    if (SUCCEEDED(hr) && !d.empty()) hr = Out(doc, d);
    if (SUCCEEDED(hr) && !file.empty()) hr = Out(helpFile, file);
    if (FAILED(hr)) {
      if (name) SysFreeString(*name), *name = nullptr;
      if (doc) SysFreeString(*doc), *doc = nullptr;
      if (helpFile) SysFreeString(*helpFile), *helpFile = nullptr;
      return hr;
    }
    if (help) *help = h;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR* dll, BSTR* name, WORD* ordinal) override {
    if (dll) *dll = nullptr;
    if (name) *name = nullptr;
    if (ordinal) *ordinal = 0;
    return TYPE_E_BADMODULEKIND;
  }

  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE href, ITypeInfo** out) override;

  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return TYPE_E_BADMODULEKIND;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return TYPE_E_BADMODULEKIND;
  }
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR* mops) override {
    if (mops) *mops = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) override;

  // Returns the first match in file order, or null. The pointer leads into the model and lives as
  // long as it does.
  const Func* FindFunc(MEMBERID memid) const {
    for (const Func& f : T().funcs) {
      if (f.memid == memid) return &f;
    }
    return nullptr;
  }
  const Var* FindVar(MEMBERID memid) const {
    for (const Var& v : T().vars) {
      if (v.memid == memid) return &v;
    }
    return nullptr;
  }

 private:
  // A description and the array its lprgelemdescParam points into, kept together so that one erase
  // frees both.
  struct FuncBlock {
    FUNCDESC desc;
    std::vector<ELEMDESC> params;
  };
  struct VarBlock {
    VARDESC desc;
    VARIANT value;
    // Frees the text of a string constant; callers must not clear the value themselves.
    ~VarBlock() { VariantClear(&value); }
  };

  static HRESULT ValueOf(const ConstValue& c, VARIANT* out) {
    // The variant is empty from the start, so a failed text allocation leaves nothing to free:
    // VT_BSTR is set only once the text exists.
    VariantInit(out);
    switch (c.vt) {
      case VT_I2: out->vt = VT_I2; out->iVal = static_cast<SHORT>(c.i); break;
      case VT_BOOL: out->vt = VT_BOOL; out->boolVal = static_cast<VARIANT_BOOL>(c.i); break;
      case VT_UI1: out->vt = VT_UI1; out->bVal = static_cast<BYTE>(c.i); break;
      case VT_ERROR: out->vt = VT_ERROR; out->scode = static_cast<SCODE>(c.i); break;
      // The reader widened the float to a double, which is exact, so narrowing it gives back the
      // stored value.
      case VT_R4: out->vt = VT_R4; out->fltVal = static_cast<FLOAT>(c.d); break;
      case VT_R8: out->vt = VT_R8; out->dblVal = c.d; break;
      case VT_DATE: out->vt = VT_DATE; out->date = c.d; break;
      case VT_CY: out->vt = VT_CY; out->cyVal.int64 = c.i; break;
      case VT_BSTR:
        out->bstrVal = BstrFromText(c.text);
        if (!out->bstrVal && !c.text.empty()) return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        break;
      default:
        // The other integers (I1, UI2, UI4, INT, UINT, I8, UI8) as the 32-bit kind the layer's
        // variants carry.
        out->vt = VT_I4;
        // An unsigned value above the signed range changes sign: 4294967295 becomes -1, with the
        // same 32 bits.
        out->lVal = static_cast<LONG>(c.i);
        break;
    }
    return S_OK;
  }

  // A counted reference, taken in the constructor and given back in the destructor.
  TypeLib* lib_;
  std::shared_ptr<const Library> model_;
  UINT index_;
  // Each map is keyed by the address the caller holds, which is all the release methods receive.
  std::map<TYPEATTR*, std::unique_ptr<TYPEATTR>> attrs_;
  std::map<FUNCDESC*, std::unique_ptr<FuncBlock>> funcs_;
  std::map<VARDESC*, std::unique_ptr<VarBlock>> vars_;
};

// The library object is a thin view of the shared, constant model and holds no other state. It
// keeps no list of the TypeInfo objects it creates; they keep it alive instead.
class TypeLib final : public RefCounted<ITypeLib> {
 public:
  explicit TypeLib(std::shared_ptr<const Library> model) : model_(std::move(model)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return Answer(this, riid, ppv, {&IID_ITypeLib});
  }
  UINT STDMETHODCALLTYPE GetTypeInfoCount() override { return static_cast<UINT>(model_->types.size()); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // This check is what allows TypeInfo to use its index freely.
    if (index >= model_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *out = new TypeInfo(this, model_, index);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (!kind) return E_INVALIDARG;
    if (index >= model_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = model_->types[index].kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    for (UINT i = 0; i < model_->types.size(); ++i) {
      // Types without an identifier carry a null one, so a null request is refused instead of
      // matching the first of them.
      if (model_->types[i].guid == guid && guid != GUID_NULL) return GetTypeInfo(i, out);
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** out) override {
    if (!out) return E_INVALIDARG;
    *out = new TLIBATTR(model_->attr);
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help, BSTR* helpFile) override {
    // Index -1 means the library itself. Other negative values are refused before the cast to an
    // unsigned size.
    if (index == -1)
      return TypeInfo::Documentation(model_->name, model_->doc, model_->helpContext, model_->helpFile, name, doc, help,
                                     helpFile);
    if (index < 0 || static_cast<size_t>(index) >= model_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    const Type& t = model_->types[static_cast<size_t>(index)];
    return TypeInfo::Documentation(t.name, t.doc, t.helpContext, model_->helpFile, name, doc, help, helpFile);
  }
  HRESULT STDMETHODCALLTYPE IsName(LPOLESTR nameBuf, ULONG, BOOL* found) override {
    if (!nameBuf || !found) return E_INVALIDARG;
    std::string name = TextOfWide(nameBuf);
    *found = FALSE;
    // Looks at the names of types, functions and variables, but not at parameter names. The
    // caller's buffer is not rewritten to the stored spelling.
    for (const Type& t : model_->types) {
      bool hit = EqualNoCase(t.name, name);
      for (const Func& f : t.funcs) hit = hit || EqualNoCase(f.name, name);
      for (const Var& v : t.vars) hit = hit || EqualNoCase(v.name, name);
      if (hit) {
        *found = TRUE;
        break;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FindName(LPOLESTR nameBuf, ULONG, ITypeInfo** infos, MEMBERID* ids,
                                     USHORT* count) override {
    // *count is the capacity on entry and the number found on return. The arrays may be null only
    // when the capacity is 0.
    if (!nameBuf || !count || (*count && (!infos || !ids))) return E_INVALIDARG;
    std::string name = TextOfWide(nameBuf);
    USHORT n = 0;
    for (UINT i = 0; i < model_->types.size() && n < *count; ++i) {
      const Type& t = model_->types[i];
      MEMBERID id = MEMBERID_NIL;
      bool hit = EqualNoCase(t.name, name);
      for (const Func& f : t.funcs) {
        // A type appears at most once in the answer. Its own name wins and leaves the id at
        // MEMBERID_NIL; next comes the first function, then the first variable.
        if (!hit && EqualNoCase(f.name, name)) hit = true, id = f.memid;
      }
      for (const Var& v : t.vars) {
        if (!hit && EqualNoCase(v.name, name)) hit = true, id = v.memid;
      }
      if (!hit) continue;
      // Each entry is a new object that the caller must release.
      GetTypeInfo(i, &infos[n]);
      ids[n] = id;
      ++n;
    }
    *count = n;
    return S_OK;
  }

 private:
  std::shared_ptr<const Library> model_;
};

TypeInfo::TypeInfo(TypeLib* lib, std::shared_ptr<const Library> model, UINT index)
    : lib_(lib), model_(std::move(model)), index_(index) {
  // Keeps the library object alive for lib_, which GetRefTypeInfo and GetContainingTypeLib use
  // later.
  lib_->AddRef();
}

TypeInfo::~TypeInfo() { lib_->Release(); }

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE href, ITypeInfo** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // The other library is not opened. DescribeImportedType tells what is known about such a
  // reference.
  if (model_->imports.count(href)) return TYPE_E_CANTLOADLIBRARY;
  auto it = model_->local.find(href);
  if (it == model_->local.end()) return E_INVALIDARG;
  // Goes through the library, so the new object takes its own reference on it.
  return lib_->GetTypeInfo(static_cast<UINT>(it->second), out);
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
  if (!lib) return E_INVALIDARG;
  *lib = lib_;
  // This reference is the caller's to release, as InvokeThrough does once it knows the slot size.
  lib_->AddRef();
  if (index) *index = index_;
  return S_OK;
}

}  // namespace

// Defined in dispinvoke.cpp: a call through the slot a function description names.
HRESULT InvokeThrough(ITypeInfo* info, void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* error, UINT* argErr);

namespace {
HRESULT STDMETHODCALLTYPE TypeInfo::Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* error, UINT* argErr) {
  // The declaration above stands outside the unnamed namespace because a name inside it could not
  // link to the definition in dispinvoke.cpp.
  return InvokeThrough(this, instance, memid, flags, params, result, error, argErr);
}
}  // namespace

// Whether `info` is one of ours, and its model.
const Library* ModelOf(ITypeInfo* info) {
  // Another implementation of ITypeInfo, or a null pointer, gives null here. The model returned is
  // borrowed and lasts only as long as something holds a share of it.
  auto* ours = dynamic_cast<TypeInfo*>(info);
  return ours ? &ours->Model() : nullptr;
}

}  // namespace pf::com::tlb

using namespace pf::com::tlb;

namespace pf::com {

HRESULT LoadTypeLibFromBytes(const void* data, size_t size, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  std::shared_ptr<Library> model;
  // The bytes are read during this call only, so the caller may free them as soon as it returns.
  HRESULT hr = Read(static_cast<const uint8_t*>(data), size, &model);
  if (FAILED(hr)) return hr;
  *pptlib = new TypeLib(std::move(model));
  return S_OK;
}

HRESULT LoadTypeLibFromText(std::string_view path, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  std::string name(path);
  if (name.empty()) return E_INVALIDARG;
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return TYPE_E_CANTLOADLIBRARY;
  DWORD high = 0;
  DWORD low = GetFileSize(h, &high);
  // A failed GetFileSize returns 0xFFFFFFFF, which is above the limit, so it is refused here as
  // well.
  if (high || low > kMaxFileSize) {
    CloseHandle(h);
    return E_FAIL;
  }
  std::vector<uint8_t> bytes(low);
  DWORD got = 0;
  // An empty file skips the read, as there is no buffer to fill, and is left for the reader to
  // judge.
  BOOL ok = low == 0 || ReadFile(h, bytes.data(), low, &got, nullptr);
  CloseHandle(h);
  // A short read counts as a failure, so the parser never sees a buffer with an unfilled tail.
  if (!ok || got != low) return TYPE_E_CANTLOADLIBRARY;
  return LoadTypeLibFromBytes(bytes.data(), bytes.size(), pptlib);
}

bool DescribeImportedType(ITypeInfo* info, HREFTYPE href, ImportedType* out) {
  // Works only for type descriptions made here. Whenever the answer is false, *out has not been
  // touched.
  const Library* lib = ModelOf(info);
  if (!lib || !out) return false;
  auto it = lib->imports.find(href);
  if (it == lib->imports.end()) return false;
  out->name = it->second.name;
  out->guid = it->second.guid;
  out->file = it->second.file;
  return true;
}

}  // namespace pf::com

STDAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  // Registration is refused outright, before the file is opened. The other kinds all load the
  // library without registering it.
  if (!szFile || regkind == REGKIND_REGISTER) return E_INVALIDARG;
  return pf::com::LoadTypeLibFromText(pf::com::TextOfWide(szFile), pptlib);
}

STDAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) { return LoadTypeLibEx(szFile, REGKIND_NONE, pptlib); }
