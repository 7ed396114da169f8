// A type library read from the binary ("MSFT") format into memory, every offset, count and
// reference checked on the way in. The objects of typelib.cpp answer from this model only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/oleauto.h"

namespace pf::com::tlb {

struct Param {
  TYPEDESC type{};
  USHORT flags = 0;
  bool named = false;
  std::string name;
};

struct Func {
  MEMBERID memid = 0;
  FUNCKIND funckind = FUNC_VIRTUAL;
  INVOKEKIND invkind = INVOKE_FUNC;
  CALLCONV callconv = CC_STDCALL;
  SHORT oVft = 0;
  SHORT cParamsOpt = 0;
  WORD flags = 0;
  TYPEDESC result{};
  std::vector<Param> params;
  std::string name;
  std::string doc;
  DWORD helpContext = 0;
};

// A constant's value: an integer, a floating number or a text, by its kind.
struct ConstValue {
  VARTYPE vt = VT_EMPTY;
  LONGLONG i = 0;
  double d = 0;
  std::string text;
};

struct Var {
  MEMBERID memid = 0;
  VARKIND kind = VAR_PERINSTANCE;
  TYPEDESC type{};
  WORD flags = 0;
  ULONG oInst = 0;
  ConstValue value;
  std::string name;
  std::string doc;
  DWORD helpContext = 0;
};

struct Impl {
  HREFTYPE href = 0;
  INT flags = 0;
};

struct Type {
  TYPEKIND kind = TKIND_ENUM;
  GUID guid{};
  std::string name;
  std::string doc;
  DWORD helpContext = 0;
  WORD flags = 0;
  WORD major = 0;
  WORD minor = 0;
  ULONG size = 0;
  WORD align = 0;
  WORD cbSizeVft = 0;
  TYPEDESC alias{};
  std::vector<Func> funcs;
  std::vector<Var> vars;
  std::vector<Impl> impls;
};

struct Import {
  std::string name;  // known for the standard library's usual interfaces, else empty
  GUID guid{};
  std::string file;
};

struct Library {
  TLIBATTR attr{};
  std::string name;
  std::string doc;
  std::string helpFile;
  DWORD helpContext = 0;
  std::vector<Type> types;
  std::map<HREFTYPE, size_t> local;     // reference -> index in types
  std::map<HREFTYPE, Import> imports;  // reference -> what the other library defines
  // The type descriptions that TYPEDESC pointers of the model point into.
  std::deque<TYPEDESC> typeDescs;
  std::deque<std::vector<uint64_t>> arrayDescs;
};

// Reads a type library: S_OK with the model, TYPE_E_UNSUPFORMAT for an older format, E_FAIL for
// anything that is not a sound file of this one.
HRESULT Read(const uint8_t* data, size_t size, std::shared_ptr<Library>* out);

}  // namespace pf::com::tlb
