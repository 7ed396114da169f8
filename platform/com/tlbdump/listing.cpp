// The listing of a type library, read through ITypeLib and ITypeInfo only.
#include "listing.h"

#include <cstdio>

namespace tlblist {

namespace {

// Walks a type library from its attributes down to the members of each type, building a tree of
// text nodes that Print turns into indented lines. List fills the root and calls ListType for each
// type index; ListType hands members to ListVar and ListFunc, which spell types through TypeName
// and RefName. A descriptor that cannot be read ends the walk with its HRESULT, while a missing
// name or value is shown as a placeholder and the walk goes on. Descriptors go back to the
// ITypeInfo or ITypeLib they came from once their fields have been used.
std::string Hex(unsigned long v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", v);
  return buf;
}

// The braced form takes 38 characters and a terminator, so 40 is enough; StringFromGUID2 answers 0
// when the buffer is too small.
std::string GuidText(const GUID& g) {
  OLECHAR buf[40];
  if (!StringFromGUID2(g, buf, 40)) return "?";
  return pf::com::TextOfWide(buf);
}

// Quotes and backslashes get a backslash before them, so a quote inside a help string cannot be
// taken for its end: say "hi" becomes "say \"hi\"".
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Takes a BSTR's text and frees it.
std::string Take(BSTR b) {
  // The text must be copied out before the BSTR is freed. The caller's pointer is dead afterwards,
  // so a BSTR goes through here once.
  std::string s = pf::com::TextOfBstr(b);
  SysFreeString(b);
  return s;
}

const char* KindWord(TYPEKIND k) {
  switch (k) {
    case TKIND_ENUM: return "enum";
    case TKIND_RECORD: return "struct";
    case TKIND_MODULE: return "module";
    case TKIND_INTERFACE: return "interface";
    case TKIND_DISPATCH: return "dispinterface";
    case TKIND_COCLASS: return "coclass";
    case TKIND_ALIAS: return "typedef";
    case TKIND_UNION: return "union";
    default: return "?";
  }
}

// Names come out in table order, separated by blanks: the dual and oleautomation bits give "dual
// oleautomation". A bit that the table lacks adds nothing.
std::string TypeFlags(WORD f) {
  static const struct {
    WORD bit;
    const char* name;
  } kFlags[] = {{TYPEFLAG_FAPPOBJECT, "appobject"},   {TYPEFLAG_FCANCREATE, "cancreate"},
                {TYPEFLAG_FLICENSED, "licensed"},     {TYPEFLAG_FPREDECLID, "predeclid"},
                {TYPEFLAG_FHIDDEN, "hidden"},         {TYPEFLAG_FCONTROL, "control"},
                {TYPEFLAG_FDUAL, "dual"},             {TYPEFLAG_FNONEXTENSIBLE, "nonextensible"},
                {TYPEFLAG_FOLEAUTOMATION, "oleautomation"}, {TYPEFLAG_FRESTRICTED, "restricted"},
                {TYPEFLAG_FDISPATCHABLE, "dispatchable"}};
  std::string out;
  for (const auto& k : kFlags) {
    if (f & k.bit) out += std::string(out.empty() ? "" : " ") + k.name;
  }
  return out;
}

// The name of a referenced type: ours by its documentation, another library's from the import
// table (its name when known, else its identifier, with the file it comes from).
std::string RefName(ITypeInfo* from, HREFTYPE href) {
  // The import table is asked first, so a type it describes never reaches GetRefTypeInfo. The
  // result is just the name or the identifier; ListType adds the file itself for base and
  // implemented types.
  pf::com::ImportedType imported;
  if (pf::com::DescribeImportedType(from, href, &imported)) {
    std::string name = imported.name.empty() ? GuidText(imported.guid) : imported.name;
    return name;
  }
  ITypeInfo* ref = nullptr;
  // A reference that cannot be followed is shown by its handle, such as <reference 0x00000001>, so
  // one bad reference does not stop the listing.
  if (FAILED(from->GetRefTypeInfo(href, &ref))) return "<reference " + Hex(href) + ">";
  BSTR name = nullptr;
  HRESULT hr = ref->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
  // Released before hr is tested, so both outcomes give the reference back. The name is a BSTR of
  // its own and outlives it.
  ref->Release();
  return SUCCEEDED(hr) ? Take(name) : "<reference " + Hex(href) + ">";
}

// Spells a type by recursion over its TYPEDESC. The pointer, array and reference members of
// TYPEDESC share a union, so vt has to be checked before one of them is read.
std::string TypeName(ITypeInfo* info, const TYPEDESC& td, int depth = 0) {
  // The outermost call has depth 0, so a chain of 65 nested pointers or arrays ends in "?". The
  // limit bounds the recursion when descriptions nest very deeply or lead back to themselves.
  if (depth > 64) return "?";
  switch (td.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "short";
    case VT_I4: return "long";
    case VT_R4: return "float";
    case VT_R8: return "double";
    case VT_CY: return "CURRENCY";
    case VT_DATE: return "DATE";
    case VT_BSTR: return "BSTR";
    case VT_DISPATCH: return "IDispatch*";
    case VT_ERROR: return "SCODE";
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_VARIANT: return "VARIANT";
    case VT_UNKNOWN: return "IUnknown*";
    case VT_DECIMAL: return "DECIMAL";
    case VT_I1: return "char";
    case VT_UI1: return "unsigned char";
    case VT_UI2: return "unsigned short";
    case VT_UI4: return "unsigned long";
    case VT_I8: return "hyper";
    case VT_UI8: return "unsigned hyper";
    case VT_INT: return "int";
    case VT_UINT: return "unsigned int";
    case VT_VOID: return "void";
    case VT_HRESULT: return "HRESULT";
    case VT_LPSTR: return "LPSTR";
    case VT_LPWSTR: return "LPWSTR";
    // The star goes on after the inner type is spelled, so a pointer to a pointer to VT_I4 reads
    // "long**".
    case VT_PTR: return TypeName(info, *td.lptdesc, depth + 1) + "*";
    case VT_SAFEARRAY: return "SAFEARRAY(" + TypeName(info, *td.lptdesc, depth + 1) + ")";
    case VT_CARRAY: {
      std::string s = TypeName(info, td.lpadesc->tdescElem, depth + 1);
      // Each dimension shows its element count and not its lower bound: a 2 by 3 array of VT_I4
      // reads "long[2][3]".
      for (USHORT i = 0; i < td.lpadesc->cDims; ++i) s += "[" + std::to_string(td.lpadesc->rgbounds[i].cElements) + "]";
      return s;
    }
    case VT_USERDEFINED: return RefName(info, td.hreftype);
    default: return "<type " + std::to_string(td.vt) + ">";
  }
}

// The result ends in a blank so that it can stand directly before the type, as in "[in, optional]
// long". Without a known flag it is empty, and no brackets appear.
std::string ParamFlags(USHORT f) {
  std::string out;
  auto add = [&](const char* s) { out += std::string(out.empty() ? "" : ", ") + s; };
  if (f & PARAMFLAG_FIN) add("in");
  if (f & PARAMFLAG_FOUT) add("out");
  if (f & PARAMFLAG_FLCID) add("lcid");
  if (f & PARAMFLAG_FRETVAL) add("retval");
  if (f & PARAMFLAG_FOPT) add("optional");
  if (f & PARAMFLAG_FHASDEFAULT) add("defaultvalue");
  return out.empty() ? out : "[" + out + "] ";
}

std::string ValueText(const VARIANT* v) {
  if (!v) return "?";
  VARIANT text;
  VariantInit(&text);
  // Strings are returned early, quoted, so that the text "5" and the number 5 look different in
  // the listing. The local VARIANT is still empty here and holds nothing to clear.
  if (v->vt == VT_BSTR) return Quoted(pf::com::TextOfBstr(v->bstrVal));
  // Other values are converted into the local VARIANT, which leaves the library's own value
  // untouched. VariantChangeType needs an initialised destination, hence the VariantInit above.
  if (FAILED(VariantChangeType(&text, v, 0, VT_BSTR))) return "?";
  std::string s = pf::com::TextOfBstr(text.bstrVal);
  VariantClear(&text);
  return s;
}

// Adds the member's help string (and help context) below it.
void AddHelp(ITypeInfo* info, MEMBERID memid, Node& node) {
  // A member whose documentation cannot be read gets no help lines, and the failure is not passed
  // on. An empty text or a zero context adds no node either.
  BSTR doc = nullptr;
  DWORD context = 0;
  if (FAILED(info->GetDocumentation(memid, nullptr, &doc, &context, nullptr))) return;
  std::string text = Take(doc);
  if (!text.empty()) node.children.push_back({"help " + Quoted(text), {}});
  if (context) node.children.push_back({"helpcontext " + std::to_string(context), {}});
}

HRESULT ListFunc(ITypeInfo* info, UINT index, Node& out) {
  FUNCDESC* f = nullptr;
  HRESULT hr = info->GetFuncDesc(index, &f);
  if (FAILED(hr)) return hr;
  // GetNames puts the function's own name first and the parameter names after it. Names past the
  // 64th are not fetched, so those parameters are listed by type alone.
  BSTR names[64] = {};
  UINT count = 0;
  hr = info->GetNames(f->memid, names, 64, &count);
  std::vector<std::string> text;
  if (SUCCEEDED(hr)) {
    // Each name received is a BSTR that this function owns, and Take frees it while copying.
    for (UINT i = 0; i < count; ++i) text.push_back(Take(names[i]));
  }
  const char* kind = f->invkind == INVOKE_PROPERTYGET     ? "propget"
                     : f->invkind == INVOKE_PROPERTYPUT    ? "propput"
                     : f->invkind == INVOKE_PROPERTYPUTREF ? "propputref"
                                                           : "method";
  // The member id is printed as a signed decimal, so the standard enumerator member shows as
  // id(-4).
  std::string line = std::string(kind) + " [id(" + std::to_string(f->memid) + ")] " +
                     TypeName(info, f->elemdescFunc.tdesc) + " " + (text.empty() ? "?" : text[0]) + "(";
  for (SHORT p = 0; p < f->cParams; ++p) {
    const ELEMDESC& e = f->lprgelemdescParam[p];
    if (p) line += ", ";
    line += ParamFlags(e.paramdesc.wParamFlags) + TypeName(info, e.tdesc);
    // Fewer names than parameters (a put's value has none): the parameter stays unnamed.
    if (static_cast<size_t>(p) + 1 < text.size()) line += " " + text[p + 1];
  }
  line += ")";
  out.text = line;
  // The id is copied because f is no longer valid after ReleaseFuncDesc, and AddHelp still needs
  // it.
  MEMBERID memid = f->memid;
  info->ReleaseFuncDesc(f);
  AddHelp(info, memid, out);
  return S_OK;
}

HRESULT ListVar(ITypeInfo* info, UINT index, Node& out) {
  VARDESC* v = nullptr;
  HRESULT hr = info->GetVarDesc(index, &v);
  if (FAILED(hr)) return hr;
  BSTR name = nullptr;
  UINT count = 0;
  // The name is read only when the call succeeded and count is not zero; otherwise the member is
  // listed as "?".
  std::string n = SUCCEEDED(info->GetNames(v->memid, &name, 1, &count)) && count ? Take(name) : "?";
  std::string type = TypeName(info, v->elemdescVar.tdesc);
  // lpvarValue and oInst share a union in VARDESC, so varkind decides which may be read. Taking an
  // offset for a value pointer would follow a meaningless address.
  switch (v->varkind) {
    case VAR_CONST:
      out.text = "const " + type + " " + n + " = " + ValueText(v->lpvarValue);
      break;
    case VAR_DISPATCH:
      out.text = "property [id(" + std::to_string(v->memid) + ")] " + type + " " + n;
      break;
    default:
      // oInst is the byte offset within the instance, so a VT_I4 at offset 8 reads "field +8 long"
      // and then its name.
      out.text = "field +" + std::to_string(v->oInst) + " " + type + " " + n;
      break;
  }
  MEMBERID memid = v->memid;
  info->ReleaseVarDesc(v);
  AddHelp(info, memid, out);
  return S_OK;
}

HRESULT ListType(ITypeLib* lib, UINT index, Node& out) {
  ITypeInfo* info = nullptr;
  HRESULT hr = lib->GetTypeInfo(index, &info);
  if (FAILED(hr)) return hr;
  TYPEATTR* a = nullptr;
  hr = info->GetTypeAttr(&a);
  if (FAILED(hr)) {
    // No attributes were obtained here, so the type info is the one thing to give back.
    info->Release();
    return hr;
  }
  BSTR name = nullptr, doc = nullptr;
  DWORD context = 0;
  lib->GetDocumentation(static_cast<INT>(index), &name, &doc, &context, nullptr);
  out.text = std::string(KindWord(a->typekind)) + " " + Take(name);
  std::string help = Take(doc);
  // An all-zero identifier means that the type has none, so the line is left out, as is a version
  // of 0.0 below.
  if (a->guid != GUID_NULL) out.children.push_back({"guid " + GuidText(a->guid), {}});
  if (a->wMajorVerNum || a->wMinorVerNum)
    out.children.push_back({"version " + std::to_string(a->wMajorVerNum) + "." + std::to_string(a->wMinorVerNum), {}});
  if (!help.empty()) out.children.push_back({"help " + Quoted(help), {}});
  if (context) out.children.push_back({"helpcontext " + std::to_string(context), {}});
  if (a->wTypeFlags) out.children.push_back({"flags " + TypeFlags(a->wTypeFlags), {}});
  if (a->typekind == TKIND_ALIAS) out.children.push_back({"alias of " + TypeName(info, a->tdescAlias), {}});
  if (a->typekind == TKIND_RECORD || a->typekind == TKIND_UNION)
    out.children.push_back({"size " + std::to_string(a->cbSizeInstance), {}});

  // A failure in this loop stays in hr, which skips the member groups below but still reaches the
  // two releases at the end.
  for (UINT i = 0; i < a->cImplTypes && SUCCEEDED(hr); ++i) {
    HREFTYPE href = 0;
    INT flags = 0;
    hr = info->GetRefTypeOfImplType(i, &href);
    if (SUCCEEDED(hr)) hr = info->GetImplTypeFlags(i, &flags);
    if (FAILED(hr)) break;
    // With both flags set, a coclass line starts "implements [default, source] ". Kinds other than
    // a coclass say "inherits".
    std::string line = a->typekind == TKIND_COCLASS ? "implements " : "inherits ";
    std::string f;
    if (flags & IMPLTYPEFLAG_FDEFAULT) f += "default";
    if (flags & IMPLTYPEFLAG_FSOURCE) f += std::string(f.empty() ? "" : ", ") + "source";
    if (flags & IMPLTYPEFLAG_FRESTRICTED) f += std::string(f.empty() ? "" : ", ") + "restricted";
    if (!f.empty()) line += "[" + f + "] ";
    line += RefName(info, href);
    pf::com::ImportedType imported;
    // Asked again because RefName returns just the name; the file and identifier tell apart types
    // of the same name from different libraries.
    if (pf::com::DescribeImportedType(info, href, &imported))
      line += " (" + imported.file + " " + GuidText(imported.guid) + ")";
    out.children.push_back({line, {}});
  }

  const char* varGroup = a->typekind == TKIND_ENUM ? "constants" : a->typekind == TKIND_DISPATCH ? "properties" : "fields";
  if (a->cVars && SUCCEEDED(hr)) {
    // A failing member may leave an incomplete node in the group. That node never reaches the
    // listing, because List drops the whole type on failure.
    Node group{varGroup, {}};
    for (UINT i = 0; i < a->cVars && SUCCEEDED(hr); ++i) {
      Node member;
      hr = ListVar(info, i, member);
      group.children.push_back(std::move(member));
    }
    out.children.push_back(std::move(group));
  }
  if (a->cFuncs && SUCCEEDED(hr)) {
    Node group{"methods", {}};
    for (UINT i = 0; i < a->cFuncs && SUCCEEDED(hr); ++i) {
      Node member;
      hr = ListFunc(info, i, member);
      group.children.push_back(std::move(member));
    }
    out.children.push_back(std::move(group));
  }
  // The attributes belong to info, so they go back before info is released.
  info->ReleaseTypeAttr(a);
  info->Release();
  return hr;
}

}  // namespace

// Nodes are appended to out, so the caller passes a fresh Node. After a failure it may hold the
// types listed so far and should not be shown.
HRESULT List(ITypeLib* lib, Node* out) {
  TLIBATTR* attr = nullptr;
  HRESULT hr = lib->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  BSTR name = nullptr, doc = nullptr, file = nullptr;
  DWORD context = 0;
  // Index -1 asks for the documentation of the library itself rather than of one of its types.
  hr = lib->GetDocumentation(-1, &name, &doc, &context, &file);
  if (FAILED(hr)) {
    lib->ReleaseTLibAttr(attr);
    return hr;
  }
  // The order follows the SYSKIND values 0 to 3, because syskind is used as the index.
  static const char* const kSys[] = {"win16", "win32", "mac", "win64"};
  out->text = "library " + Take(name);
  out->children.push_back({"guid " + GuidText(attr->guid), {}});
  out->children.push_back(
      {"version " + std::to_string(attr->wMajorVerNum) + "." + std::to_string(attr->wMinorVerNum), {}});
  out->children.push_back({"lcid " + Hex(attr->lcid), {}});
  // A value above SYS_WIN64 is printed as a number. The temporary string behind c_str() lives
  // until the whole statement ends, by which time its text has been copied.
  out->children.push_back(
      {std::string("syskind ") + (attr->syskind <= SYS_WIN64 ? kSys[attr->syskind] : std::to_string(attr->syskind).c_str()),
       {}});
  lib->ReleaseTLibAttr(attr);
  std::string help = Take(doc);
  std::string helpFile = Take(file);
  if (!help.empty()) out->children.push_back({"help " + Quoted(help), {}});
  if (!helpFile.empty()) out->children.push_back({"helpfile " + Quoted(helpFile), {}});
  if (context) out->children.push_back({"helpcontext " + std::to_string(context), {}});
  UINT n = lib->GetTypeInfoCount();
  for (UINT i = 0; i < n; ++i) {
    Node type;
    hr = ListType(lib, i, type);
    if (FAILED(hr)) return hr;
    out->children.push_back(std::move(type));
  }
  return S_OK;
}

namespace {
// Writes a node before its children, in order; a node at depth 2 starts with four blanks.
void PrintInto(const Node& n, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += n.text;
  out += '\n';
  for (const Node& c : n.children) PrintInto(c, depth + 1, out);
}
}  // namespace

std::string Print(const Node& root) {
  std::string out;
  PrintInto(root, 0, out);
  return out;
}

// Codes without a case of their own get the general message. tlbview also passes codes from List
// here, not just those from loading.
std::string LoadError(HRESULT hr) {
  switch (hr) {
    case TYPE_E_UNSUPFORMAT: return "The type library has an old format.";
    case TYPE_E_CANTLOADLIBRARY: return "The type library could not be opened.";
    case E_OUTOFMEMORY: return "Out of memory.";
    case E_INVALIDARG: return "One or more of the arguments is invalid.";
    default: return "The file is not a type library or it is damaged.";
  }
}

}  // namespace tlblist
