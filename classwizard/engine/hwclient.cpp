// The automation client generator: a type library's dispatch interfaces read through the class
// library's 8-bit automation layer, and wrapper classes over COleDispatchDriver written for them.
#include <windows.h>

#include <pf/oleauto.h>

#include <cstdio>
#include <cstring>

#include "dbgutil.h"
#include "hwauto.h"

namespace {

using LoadTypeLibFn = HRESULT(WINAPI*)(LPCSTR, ITypeLib**);
using SysFreeStringFn = void(WINAPI*)(BSTR);

constexpr HRESULT kNoEntry = static_cast<HRESULT>(0x80004005);

// Has the signature of the real entry point, so BoundLoadTypeLib can return either and its callers
// need no test for a missing DLL. It clears the out pointer and returns a failing code, which
// sends Open down its ordinary error path.
HRESULT WINAPI LoadTypeLibFallback(LPCSTR, ITypeLib** lib) {
  static bool reported = false;
  if (lib) *lib = nullptr;
  // The static flag limits the assertion to the first call in the process; later calls still fail,
  // but without the assertion.
  if (!reported) {
    reported = true;
    AssertionFailed("Failed to locate \"LoadTypeLib()\" entry point", "hwdynole", 18);
  }
  return kNoEntry;
}

void WINAPI SysFreeStringFallback(BSTR) {
  static bool reported = false;
  if (!reported) {
    reported = true;
    AssertionFailed("Failed to locate \"SysFreeString()\" entry point", "hwdynole", 44);
  }
}

// The DLL is loaded on the first call and the handle is kept in a static, so a failed load is
// remembered too and not tried again. Nothing here frees the module, and the function pointers
// bound below depend on it staying loaded.
HMODULE AnsiLayer() {
  static HMODULE module = LoadLibraryA("mfcans32.dll");
  return module;
}

// The lambda runs once, at the first call, and its result is kept. A missing DLL and a missing
// export both end in the fallback, so the returned pointer is not null and can be called directly.
LoadTypeLibFn BoundLoadTypeLib() {
  static LoadTypeLibFn fn = [] {
    auto f = AnsiLayer() ? reinterpret_cast<LoadTypeLibFn>(GetProcAddress(AnsiLayer(), "LoadTypeLib")) : nullptr;
    return f ? f : LoadTypeLibFallback;
  }();
  return fn;
}

// Bound in the same way as the loader, and from the same DLL, so that names handed out through
// that layer are released by its own SysFreeString.
SysFreeStringFn BoundSysFreeString() {
  static SysFreeStringFn fn = [] {
    auto f = AnsiLayer() ? reinterpret_cast<SysFreeStringFn>(GetProcAddress(AnsiLayer(), "SysFreeString")) : nullptr;
    return f ? f : SysFreeStringFallback;
  }();
  return fn;
}

// A counted string's text in the 8-bit code page, freed.
std::string TakeName(BSTR name) {
  // The length is counted up to the first null and passed without the terminator, so the byte
  // count that comes back excludes it as well. The first conversion only measures, the second
  // fills the string: "Add" gives wide = 3 and, in a code page with one byte per Latin letter, n =
  // 3. An empty name skips both conversions but is still freed; a null one returns early.
  std::string out;
  if (!name) return out;
  int wide = 0;
  while (name[wide]) ++wide;
  if (wide > 0) {
    int n = WideCharToMultiByte(CP_ACP, 0, name, wide, nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, name, wide, out.data(), n, nullptr, nullptr);
  }
  BoundSysFreeString()(name);
  return out;
}

// The templates below are filled in by cClientGenerator::Expand, which replaces each $NAME$ it
// knows. Their line ends are CR LF; ClientAppended converts the finished text to suit the target
// file.
const char kClientClassHead[] =
    "// $CLASS$ wrapper class\r\nclass $CLASS$ : public COleDispatchDriver\r\n{\r\npublic:\r\n\t// Properties\r\n\r\n";
const char kClientOperationsHead[] = "\r\n\t// Operations\r\n";
const char kClientClassEnd[] = "};\r\n\r\n";
const char kClientImplHead[] = "#include \"stdafx.h\"\r\n#include \"$FILENAME$\"\r\n";
const char kClientImplPropertiesHead[] = "\r\n\t// Properties\r\n";
const char kClientDeclPropertyGet[] = "\t$PROTYPE$ Get$METHOD$();\r\n";
const char kClientDeclPropertySet[] = "\tvoid Set$METHOD$($PROARG$);\r\n";
const char kClientDeclMethod[] = "\t$VARTYPE$ $FUNC$($PARMLIST$);\r\n";
const char kClientDeclFunctionGet[] = "\t$PROTYPE$ Get$METHOD$();\r\n";
const char kClientDeclFunctionSet[] = "\tvoid Set$METHOD$($PROARG$);\r\n";
const char kClientImplPropertyGet[] =
    "\r\n$PROTYPE$ $CLASS$::Get$METHOD$()\r\n{\r\n\t$PROTYPE$ value;\r\n\tGetProperty($INDEX$, $VTTYPE$, "
    "(void*)&value);\r\n\treturn value;\r\n}\r\n";
const char kClientImplPropertySet[] =
    "\r\nvoid $CLASS$::Set$METHOD$($PROARG$ value)\r\n{\r\n\tSetProperty($INDEX$, $VTTYPE$, value);\r\n}\r\n";
// The four method templates differ in two ways: whether a result is fetched through &value, and
// whether a parms array with an argument list is passed. Definition picks one from the entry's
// type and its parameter count.
const char kClientImplMethodVoid[] =
    "\r\n$VARTYPE$ $CLASS$::$FUNC$()\r\n{\r\n\tInvokeHelper($INDEX$, $METHODTYPE$, $VTTYPE$, NULL, NULL);\r\n}\r\n";
const char kClientImplMethodValue[] =
    "\r\n$VARTYPE$ $CLASS$::$FUNC$()\r\n{\r\n\t$VARTYPE$ value;\r\n\tInvokeHelper($INDEX$, $METHODTYPE$, $VTTYPE$, "
    "(void*)&value, NULL);\r\n\treturn value;\r\n}\r\n";
const char kClientImplMethodVoidParams[] =
    "\r\n$VARTYPE$ $CLASS$::$FUNC$($PARMLIST$)\r\n{\r\n\tstatic BYTE BASED_CODE parms[] = $VTSLIST$;\r\n\tInvokeHelper("
    "$INDEX$, $METHODTYPE$, $VTTYPE$, NULL, parms, $ARGLIST$);\r\n}\r\n";
const char kClientImplMethodValueParams[] =
    "\r\n$VARTYPE$ $CLASS$::$FUNC$($PARMLIST$)\r\n{\r\n\t$VARTYPE$ value;\r\n\tstatic BYTE BASED_CODE parms[] = "
    "$VTSLIST$;\r\n\tInvokeHelper($INDEX$, $METHODTYPE$, $VTTYPE$, (void*)&value, parms, $ARGLIST$);\r\n\treturn "
    "value;\r\n}\r\n";
const char kClientImplFunctionGet[] =
    "\r\n$PROTYPE$ $CLASS$::Get$METHOD$()\r\n{\r\n\t$VARTYPE$ value;\r\n\tInvokeHelper($INDEX$, $METHODTYPE$, "
    "$VTTYPE$, (void*)&value, NULL);\r\n\treturn value;\r\n}\r\n";
const char kClientImplFunctionSet[] =
    "\r\nvoid $CLASS$::Set$METHOD$($PROARG$ value)\r\n{\r\n\tstatic BYTE BASED_CODE parms[] = $VTSLIST$;\r\n\t"
    "InvokeHelper($INDEX$, $METHODTYPE$, $VTTYPE$, NULL, parms, value);\r\n}\r\n";

const char kCannotCreate[] = "// Function '%s' can't be created because it has invalid or unsupported type(s).\r\n";

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Used for the #include line of the new source file, which names the header without its directory:
// "src\calc.h" becomes "calc.h". Both kinds of slash end the directory part, and a bare name comes
// back unchanged.
std::string ClientFileName(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An existing file's text with `added` at its end, in the file's line ends.
std::string ClientAppended(const std::string& existing, const std::string& added) {
  // The style is judged from the old text, before anything is added. The extra line end matters
  // when the old file stops in the middle of a line: without it the first generated line would be
  // joined to the last existing one.
  bool lfOnly = HwUsesBareLineFeeds(existing);
  std::string text = existing;
  if (!text.empty() && text.back() != '\n') text += lfOnly ? "\n" : "\r\n";
  return text + HwWithLineEnds(added, lfOnly);
}

}  // namespace

// ---- the reader ----

cTypeLibReader::~cTypeLibReader() { Close(); }

// The code is compared as an unsigned 32-bit value because failing HRESULTs are negative as a long
// and would not equal the unsigned constants otherwise.
void cTypeLibReader::ReportTypeLibError(long code) {
  const uint32_t c = static_cast<uint32_t>(code);
  const char* text = c == 0x80030008u || c == 0x8007000Eu ? "Out ouf Memory."
                     : c == 0x80070057u                  ? "One or more of the arguments is invalid."
                     : c == 0x80028029u                  ? "The type library could not be opened."
                     : c == 0x80028019u                  ? "The type library has an old format."
                     : c == 0x80029C4Au                  ? "Can't load type library DLL."
                                                         : "Can't read type information.";
  m_host.ShowMessage(kHwCaption, text, MB_OK | MB_ICONEXCLAMATION);
}

// Closes whatever was open first, so a reader holds at most one library. Returns 1 with the
// library held, or 0 after the user has been told why. A successful call that delivers no library
// counts as a failure too.
int cTypeLibReader::Open(const std::string& path) {
  Close();
  ITypeLib* lib = nullptr;
  HRESULT hr = BoundLoadTypeLib()(path.c_str(), &lib);
  if (FAILED(hr) || !lib) {
    ReportTypeLibError(FAILED(hr) ? hr : kNoEntry);
    return 0;
  }
  m_typeLib = lib;
  return 1;
}

// The pointer is cleared after the release, so repeated calls, and the destructor after an
// explicit Close, release the reference just once.
void cTypeLibReader::Close() {
  if (m_typeLib) m_typeLib->Release();
  m_typeLib = nullptr;
}

// Returns null only if the library can't be opened; a library without dispatch interfaces gives an
// empty list. The library is left open, and closing it is up to the caller or the destructor. The
// maps have names and indexes but no members yet; ReadMembers adds those.
std::unique_ptr<cDispatchMapList> cTypeLibReader::ReadClasses(const std::string& path) {
  if (!Open(path)) return nullptr;
  auto list = std::make_unique<cDispatchMapList>();
  const UINT count = m_typeLib->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    BSTR name = nullptr;
    HRESULT hr = m_typeLib->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
      ReportTypeLibError(hr);
      continue;
    }
    // Taken before the kind is tested, because TakeName also frees the string; for the kinds
    // skipped below it would otherwise leak.
    std::string text = TakeName(name);
    TYPEKIND kind{};
    if (SUCCEEDED(m_typeLib->GetTypeInfoType(i, &kind)) && kind == TKIND_DISPATCH) {
      auto map = std::make_unique<cDispatchMap>(text);
      // The index is the position in the library, not in the list. If type 0 is a coclass and type
      // 1 a dispatch interface, the list's first map carries index 1, which ReadMembers passes to
      // GetTypeInfo.
      map->typeInfoIndex = static_cast<int32_t>(i);
      list->maps.push_back(std::move(map));
    }
  }
  return list;
}

// Follows a chain of pointers to the type at its end and counts the steps. A pointer to long gives
// 3 with pointerLevel 1. A pointer to a user-defined type gives 29, which has no C type in the
// tables, so the generator later writes that member as a comment; the same type without a pointer
// becomes long.
uint16_t cTypeLibReader::TypeDescToVt(const tagTYPEDESC& desc, int& pointerLevel) {
  const TYPEDESC* d = &desc;
  pointerLevel = 0;
  while (d->vt == VT_PTR && d->lptdesc) {
    ++pointerLevel;
    d = d->lptdesc;
    if (d->vt != VT_PTR) return d->vt;  // the type pointed at, as it is
  }
  const uint16_t vt = d->vt;
  if ((vt >= 2 && vt <= 13) || (vt >= 18 && vt <= 24)) return vt;
  return 3;  // user-defined types, enumerations, HRESULT and the rest: long
}

// Needs the library open, and appends to the map without clearing it, so a second call on the same
// map would double its members. A type info or attribute that can't be read ends the call with 0;
// a single bad member is reported and left out, and the rest are still read.
int cTypeLibReader::ReadMembers(cDispatchMap& map) {
  if (!m_typeLib) return 0;
  ITypeInfo* info = nullptr;
  HRESULT hr = m_typeLib->GetTypeInfo(static_cast<UINT>(map.typeInfoIndex), &info);
  if (FAILED(hr) || !info) {
    ReportTypeLibError(hr);
    return 0;
  }
  TYPEATTR* attr = nullptr;
  hr = info->GetTypeAttr(&attr);
  if (FAILED(hr) || !attr) {
    ReportTypeLibError(hr);
    info->Release();
    return 0;
  }
  for (UINT v = 0; v < attr->cVars; ++v) {
    VARDESC* var = nullptr;
    if (FAILED(hr = info->GetVarDesc(v, &var)) || !var) {
      ReportTypeLibError(hr);
      continue;  // the member is left out
    }
    BSTR name = nullptr;
    if (FAILED(hr = info->GetDocumentation(var->memid, &name, nullptr, nullptr, nullptr))) {
      ReportTypeLibError(hr);
      info->ReleaseVarDesc(var);
      continue;
    }
    std::string text = TakeName(name);
    // No type name is given, so Init leaves the type alone and the SetVt call below sets it from
    // the type description.
    cDispatchEntry* e = map.AddEntry(dkProperty, text.c_str(), nullptr, nullptr, nullptr, 1);
    e->dispId = var->memid;
    int level = 0;
    uint16_t vt = TypeDescToVt(var->elemdescVar.tdesc, level);
    e->SetVt(vt, level != 0);
    info->ReleaseVarDesc(var);
  }
  for (UINT f = 0; f < attr->cFuncs; ++f) {
    FUNCDESC* func = nullptr;
    if (FAILED(hr = info->GetFuncDesc(f, &func)) || !func) {
      ReportTypeLibError(hr);
      continue;
    }
    // The first name is the function's, the others are its parameters' in order. The array
    // therefore covers the function and up to 39 parameters; any beyond that are named by position
    // further down.
    BSTR names[40] = {};
    UINT got = 0;
    if (FAILED(hr = info->GetNames(func->memid, names, 40, &got)) || got == 0) {
      ReportTypeLibError(FAILED(hr) ? hr : kNoEntry);
      info->ReleaseFuncDesc(func);
      continue;
    }
    std::vector<std::string> texts;
    for (UINT i = 0; i < got; ++i) texts.push_back(TakeName(names[i]));
    const int invoke = static_cast<int>(func->invkind);
    // Each accessor in the library is a separate function, so a property that can be read and
    // written gives two dkPropertyEx entries with the same name, one for the get and one for the
    // put.
    cDispatchEntry* e =
        map.AddEntry(invoke == INVOKE_FUNC ? dkFunction : dkPropertyEx, texts[0].c_str(), nullptr, nullptr, nullptr, invoke);
    // Init keeps the invoke kind only for dkPropertyEx, so it is set here for every kind of
    // function. METHODTYPE and FormatVtsList depend on it.
    e->invokeKind = invoke;
    int level = 0;
    uint16_t vt = TypeDescToVt(func->elemdescFunc.tdesc, level);
    e->SetVt(vt, level != 0);
    e->dispId = func->memid;
    // For a put the property's type is that of the value passed in, so the first parameter
    // replaces the return type read above. It is not added as a parameter, since the setter
    // template writes its single argument itself.
    if (invoke == INVOKE_PROPERTYPUT || invoke == INVOKE_PROPERTYPUTREF) {
      if (func->cParams > 0) {
        vt = TypeDescToVt(func->lprgelemdescParam[0].tdesc, level);
        e->SetVt(vt, level != 0);
      }
    } else {
      for (SHORT p = 0; p < func->cParams; ++p) {
        vt = TypeDescToVt(func->lprgelemdescParam[p].tdesc, level);
        // A parameter the library gives no name gets one by its position.
        std::string name = static_cast<size_t>(p) + 1 < texts.size() ? texts[static_cast<size_t>(p) + 1]
                                                                      : "param" + std::to_string(p + 1);
        // A type with no argument code is added as 255, not dropped. ArgCText then yields the
        // "<unknown" text, by which the generator recognises a function it can't write.
        e->AddParam(ArgCodeForVt(vt, level != 0), name);
      }
    }
    info->ReleaseFuncDesc(func);
  }
  // The attributes belong to the type info and have to go back to it before its last reference is
  // released.
  info->ReleaseTypeAttr(attr);
  info->Release();
  return 1;
}

// ---- the generator ----

void cClientGenerator::Expand(const char* templ, std::string& out) const {
  // Copies the template and replaces the $NAME$ pairs, using the current map, path and entry. The
  // output is cleared first, so callers can reuse one string. A dollar without a partner ends the
  // search, and the rest is copied as it is.
  out.clear();
  const cDispatchEntry* e = m_entry;
  for (const char* p = templ; *p;) {
    const char* dollar = std::strchr(p, '$');
    const char* close = dollar ? std::strchr(dollar + 1, '$') : nullptr;
    if (!close) {
      out += p;
      break;
    }
    out.append(p, static_cast<size_t>(dollar - p));
    std::string name(dollar + 1, static_cast<size_t>(close - dollar - 1));
    p = close + 1;
    std::string value;
    if (name == "CLASS") {
      value = m_map ? m_map->className : "";
    } else if (name == "FILENAME") {
      // With no current entry, as in the class and file templates, any name other than the two
      // above gives empty text.
      value = ClientFileName(m_path);
    } else if (!e) {
      value = "";
    } else if (name == "FUNC") {
      value = e->externalName;
    } else if (name == "METHOD") {
      value = e->externalName;
      if (!value.empty()) value[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    } else if (name == "VARTYPE" || name == "ARGTYPE") {
      value = VtCType(e->vt);
    } else if (name == "PROTYPE") {
      value = e->vt == 8 ? "CString" : VtCType(e->vt);
    } else if (name == "PROARG") {
      value = e->vt == 8 ? "LPCSTR" : e->vt == 6 ? "const CY&" : e->vt == 12 ? "const VARIANT&" : VtCType(e->vt);
    } else if (name == "VTTYPE") {
      value = VtName(e->vt);
    } else if (name == "INDEX") {
      char text[24];
      // The 32-bit cast keeps a negative id to eight digits: -4 is written as 0xfffffffc. The #
      // flag adds the prefix except for zero, which is written as 0.
      snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(static_cast<uint32_t>(e->dispId)));
      value = text;
    } else if (name == "METHODTYPE") {
      value = e->invokeKind == 2   ? "DISPATCH_PROPERTYGET"
              : e->invokeKind == 4 ? "DISPATCH_PROPERTYPUT"
              : e->invokeKind == 8 ? "DISPATCH_PROPERTYPUTREF"
                                   : "DISPATCH_METHOD";
    } else if (name == "PARMLIST") {
      e->FormatParamDeclarations(value);
    } else if (name == "VTSLIST") {
      e->FormatVtsList(value);
    } else if (name == "ARGLIST") {
      e->FormatArgumentNames(value);
    } else {  // not a placeholder of this list: kept as it stands
      value = "$" + name;
      // Scanning resumes at the closing dollar, not after it, so that it can open the next
      // placeholder. In "$5 $CLASS$" the first pair encloses "5 ", which is written back as "$5 ",
      // and $CLASS$ is then replaced as usual.
      p = close;
    }
    out += value;
  }
}

// Writes one entry's declaration to the header text. The Operations heading comes before the first
// function after properties; m_inProperties remembers whether it is still due, and Generate sets
// it again for each class. The heading is written even if the function itself is then left out.
void cClientGenerator::Declaration(std::string& out) {
  std::string text, one;
  switch (m_entry->kind) {
    case dkFunction:
      if (m_inProperties) {
        Expand(kClientOperationsHead, text);
        m_inProperties = 0;
      }
      Expand(kClientDeclMethod, one);
      break;
    case dkPropertyEx:
      Expand(m_entry->invokeKind == 2 ? kClientDeclFunctionGet : kClientDeclFunctionSet, one);
      break;
    default: {
      std::string set;
      Expand(kClientDeclPropertyGet, one);
      Expand(kClientDeclPropertySet, set);
      one += set;
      m_inProperties = 1;
      break;
    }
  }
  out += text;
  // Functions with the names of the three IUnknown methods are left out. The leading space and the
  // parenthesis make this a match on the whole name, so ReleaseAll or GetRelease still gets
  // through.
  if (Contains(one, " QueryInterface(") || Contains(one, " AddRef(") || Contains(one, " Release(")) return;
  if (Contains(one, "<unknown")) {
    char comment[512];
    snprintf(comment, sizeof comment, kCannotCreate, m_entry->externalName.c_str());
    out += std::string("\t") + comment;
    // Each line needs its own comment mark, because a plain property yields two lines, the Get and
    // the Set.
    size_t start = 0;
    while (start < one.size()) {
      size_t lf = one.find('\n', start);
      size_t end = lf == std::string::npos ? one.size() : lf + 1;
      out += "\t//" + one.substr(start, end - start);
      start = end;
    }
    return;
  }
  out += one;
}

// The counterpart of Declaration for the source text. Its filters must stay in step with those
// there, or a member would be declared without a body or the reverse; here the names are searched
// for after "::".
void cClientGenerator::Definition(std::string& out) {
  std::string one;
  const cDispatchEntry& e = *m_entry;
  switch (e.kind) {
    case dkFunction: {
      const bool hasParams = e.ParamCount() > 0;
      const bool isVoid = e.vt == 24;
      Expand(hasParams ? (isVoid ? kClientImplMethodVoidParams : kClientImplMethodValueParams)
                       : (isVoid ? kClientImplMethodVoid : kClientImplMethodValue),
             one);
      break;
    }
    case dkPropertyEx:
      Expand(e.invokeKind == 2 ? kClientImplFunctionGet : kClientImplFunctionSet, one);
      break;
    default: {
      std::string set;
      Expand(kClientImplPropertyGet, one);
      Expand(kClientImplPropertySet, set);
      one += set;
      break;
    }
  }
  if (Contains(one, "::QueryInterface(") || Contains(one, "::AddRef(") || Contains(one, "::Release(")) return;
  if (Contains(one, "<unknown")) {
    char comment[512];
    snprintf(comment, sizeof comment, kCannotCreate, e.externalName.c_str());
    out += std::string("\r\n/*\r\n") + comment + one + "*/\r\n";
    return;
  }
  out += one;
}

int cClientGenerator::Generate(const std::string& headerPath, const std::string& implementationPath,
                               cDispatchMapList& maps, bool& appended) {
  appended = false;
  // An existing file is appended to only when the user agrees (No stops before anything is written).
  std::string oldHeader, oldSource;
  bool headerExists = HwReadFile(headerPath, oldHeader);
  if (headerExists && ShowIdMessage(m_host, 10431, MB_YESNO, headerPath) != IDYES) return 0;
  bool sourceExists = HwReadFile(implementationPath, oldSource);
  if (sourceExists && ShowIdMessage(m_host, 10431, MB_YESNO, implementationPath) != IDYES) return 0;
  appended = sourceExists;
  if (HwEqualNoCase(headerPath, implementationPath)) sourceExists = headerExists;

  std::string header, source;
  m_path = headerPath;
  // Only a new source file gets the #include lines. m_path has to be set before this, as
  // $FILENAME$ is taken from it.
  if (!sourceExists) Expand(kClientImplHead, source);
  for (auto& map : maps.maps) {
    if (!map->isSelected) continue;
    m_map = map.get();
    m_entry = nullptr;
    m_reader.ReadMembers(*map);
    m_inProperties = 1;
    std::string text;
    Expand(kClientClassHead, text);
    header += text;
    Expand(kClientImplPropertiesHead, text);
    source += text;
    for (auto& e : map->entries) {
      m_entry = e.get();
      Declaration(header);
      Definition(source);
    }
    // DeleteAllEntries below frees the entry this still points at, so it is reset first. The class
    // end template needs no entry.
    m_entry = nullptr;
    Expand(kClientClassEnd, text);
    header += text;
    map->DeleteAllEntries();
  }
  m_map = nullptr;
  std::string problem;
  bool ok;
  // If both names are the same file, the two texts go out together in one write; two separate
  // replacements built from the old contents would each lack the other's addition.
  if (HwEqualNoCase(headerPath, implementationPath))
    ok = HwReplaceFile(headerPath, ClientAppended(oldHeader, header + source), problem);
  else
    ok = HwReplaceFiles({{headerPath, ClientAppended(oldHeader, header)},
                         {implementationPath, ClientAppended(oldSource, source)}},
                        problem);
  if (!ok) {
    m_host.ShowMessage(kHwCaption, (std::string(HwAutomationText(61697)) + "\n" + problem).c_str(),
                       MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  return 1;
}

// Runs the whole job: list the interfaces, mark the wanted ones, reopen the library and generate.
// Returns 1 only once the files are written. The library is opened twice because the first reading
// yields names and indexes only, and Generate reads the members through the same reader while it
// writes.
int HwGenerateClient(cProjectParser& project, const std::string& typeLibPath, const std::string& headerPath,
                     const std::string& implementationPath, const std::vector<std::string>& classes) {
  iHookwrightHost& host = project.Host();
  if (typeLibPath.empty()) {
    ShowIdMessage(host, 32793, MB_OK);
    return 0;
  }
  if (headerPath.empty() || implementationPath.empty()) {
    host.ShowMessage(kHwCaption, "Please enter a file name.", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  const std::string library = project.MakeProjectPath(typeLibPath);
  cTypeLibReader reader(host);
  std::unique_ptr<cDispatchMapList> maps = reader.ReadClasses(library);
  reader.Close();
  if (!maps) return 0;
  if (maps->maps.empty()) {
    host.ShowMessage(kHwCaption, "The type library holds no dispatch interface.", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  bool any = false;
  for (auto& m : maps->maps) m->isSelected = 0;
  // An empty list of classes means all of them. Names the library doesn't have are passed over; if
  // none is found, the call ends with 0 and no message.
  if (classes.empty()) {
    for (auto& m : maps->maps) m->isSelected = 1;
    any = true;
  }
  for (const std::string& name : classes)
    if (cDispatchMap* m = maps->FindByClassName(name)) {
      m->isSelected = 1;
      any = true;
    }
  if (!any) return 0;
  // Relative names are the project directory's.
  auto full = [&](const std::string& name) { return project.MakeProjectPath(name); };
  if (!reader.Open(library)) return 0;
  cClientGenerator generator(host, reader);
  bool appended = false;
  int ok = generator.Generate(full(headerPath), full(implementationPath), *maps, appended);
  reader.Close();
  if (!ok) return 0;
  if (!appended) host.OpenSourceFile(full(implementationPath));
  host.ShowMessage(kHwCaption, "Automation client correctly generated.", MB_OK);
  return 1;
}
