// The type-library reader against widl: IDL fixtures compiled at test time, listed by tlbdump and
// read through ITypeLib and ITypeInfo; old, truncated and damaged files refused cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "comtest.h"
#include "pf/oleauto.h"
#include "widltest.h"

int PfFuzzTypelib(const uint8_t* data, size_t size);

namespace {

using comtest::O;
using comtest::W;

struct WidlTypeLib : ::testing::Test {
  void SetUp() override {
    std::string missing = widltest::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string why;
    host = widltest::Compile(dir, "automation", &why);
    ASSERT_FALSE(host.empty()) << why;
    bytes = widltest::ReadHost(host);
    ASSERT_EQ(S_OK, pf::com::LoadTypeLibFromText(dir.win("automation.tlb"), &lib));
  }
  void TearDown() override {
    if (lib) lib->Release();
  }
  ITypeInfo* Type(const char* name) {
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
      BSTR n = nullptr;
      lib->GetDocumentation(static_cast<INT>(i), &n, nullptr, nullptr, nullptr);
      bool hit = pf::com::TextOfBstr(n) == name;
      SysFreeString(n);
      ITypeInfo* info = nullptr;
      if (hit && SUCCEEDED(lib->GetTypeInfo(i, &info))) return info;
    }
    ADD_FAILURE() << "no type " << name;
    return nullptr;
  }
  pftest::TempDir dir;
  std::string host;
  std::string bytes;
  ITypeLib* lib = nullptr;
};

TEST_F(WidlTypeLib, TlbdumpListsWhatTheIdlDeclares) {
  pftest::RunResult r = pftest::Run({pftest::ProgramDir() + "/tlbdump", host}, {.err = pftest::RunOptions::kWithOut});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(widltest::ReadHost(PF_COM_TESTDATA "/automation.listing"), r.out);
}

TEST_F(WidlTypeLib, LibraryAttributesKindsAndDocumentation) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(S_OK, lib->GetLibAttr(&attr));
  EXPECT_EQ(2, attr->wMajorVerNum);
  EXPECT_EQ(5, attr->wMinorVerNum);
  EXPECT_EQ(SYS_WIN64, attr->syskind);
  lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(S_OK, lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr));
  EXPECT_EQ("DrawLib", pf::com::TextOfBstr(name));
  EXPECT_EQ("Drawing automation", pf::com::TextOfBstr(doc));
  SysFreeString(name);
  SysFreeString(doc);

  // The kinds in library order; the class wizard takes the dispatch interfaces (kind 4).
  const TYPEKIND kinds[] = {TKIND_ENUM,     TKIND_ALIAS,    TKIND_RECORD,  TKIND_DISPATCH,
                            TKIND_DISPATCH, TKIND_DISPATCH, TKIND_COCLASS, TKIND_COCLASS};
  ASSERT_EQ(std::size(kinds), lib->GetTypeInfoCount());
  for (UINT i = 0; i < std::size(kinds); ++i) {
    TYPEKIND k;
    ASSERT_EQ(S_OK, lib->GetTypeInfoType(i, &k));
    EXPECT_EQ(kinds[i], k) << i;
  }
  TYPEKIND k;
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, lib->GetTypeInfoType(8, &k));
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, lib->GetDocumentation(8, &name, nullptr, nullptr, nullptr));

  const GUID page = {0x6B1A0F23, 0x3C4D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x03}};
  ITypeInfo* info = nullptr;
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(page, &info));
  BSTR n = nullptr;
  info->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr);
  EXPECT_EQ("IPage", pf::com::TextOfBstr(n));
  SysFreeString(n);
  info->Release();
  const GUID other = {0x6B1A0F23, 0x3C4D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x99}};
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, lib->GetTypeInfoOfGuid(other, &info));
  EXPECT_EQ(nullptr, info);
}

TEST_F(WidlTypeLib, FunctionsVariablesNamesAndReferences) {
  ITypeInfo* page = Type("IPage");
  ASSERT_TRUE(page);
  TYPEATTR* a = nullptr;
  ASSERT_EQ(S_OK, page->GetTypeAttr(&a));
  EXPECT_EQ(3, a->cVars);
  EXPECT_EQ(7, a->cFuncs);
  EXPECT_EQ(1, a->cImplTypes);
  page->ReleaseTypeAttr(a);

  // Find(VARIANT* what, long* index): a method with pointer parameters.
  FUNCDESC* f = nullptr;
  ASSERT_EQ(S_OK, page->GetFuncDesc(2, &f));
  EXPECT_EQ(12, f->memid);
  EXPECT_EQ(INVOKE_FUNC, f->invkind);
  EXPECT_EQ(FUNC_DISPATCH, f->funckind);
  EXPECT_EQ(VT_I4, f->elemdescFunc.tdesc.vt);
  ASSERT_EQ(2, f->cParams);
  EXPECT_EQ(VT_PTR, f->lprgelemdescParam[0].tdesc.vt);
  EXPECT_EQ(VT_VARIANT, f->lprgelemdescParam[0].tdesc.lptdesc->vt);
  EXPECT_EQ(PARAMFLAG_FIN, f->lprgelemdescParam[0].paramdesc.wParamFlags);
  EXPECT_EQ(PARAMFLAG_FOUT, f->lprgelemdescParam[1].paramdesc.wParamFlags);
  page->ReleaseFuncDesc(f);

  // Names up to the caller's maximum; a put's value has no name, so fewer names than parameters.
  BSTR names[4] = {};
  UINT count = 0;
  ASSERT_EQ(S_OK, page->GetNames(12, names, 4, &count));
  ASSERT_EQ(3u, count);
  EXPECT_EQ("Find", pf::com::TextOfBstr(names[0]));
  EXPECT_EQ("what", pf::com::TextOfBstr(names[1]));
  EXPECT_EQ("index", pf::com::TextOfBstr(names[2]));
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  ASSERT_EQ(S_OK, page->GetNames(12, names, 1, &count));
  EXPECT_EQ(1u, count);
  SysFreeString(names[0]);
  ASSERT_EQ(S_OK, page->GetFuncDesc(4, &f));
  EXPECT_EQ(INVOKE_PROPERTYPUT, f->invkind);
  EXPECT_EQ(1, f->cParams);
  page->ReleaseFuncDesc(f);
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, page->GetNames(99, names, 4, &count));

  // A property of a dispatch interface.
  VARDESC* v = nullptr;
  ASSERT_EQ(S_OK, page->GetVarDesc(2, &v));
  EXPECT_EQ(3, v->memid);
  EXPECT_EQ(VAR_DISPATCH, v->varkind);
  EXPECT_EQ(VT_BOOL, v->elemdescVar.tdesc.vt);
  page->ReleaseVarDesc(v);
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, page->GetVarDesc(3, &v));

  // Pen returns the enumeration, a type of the same library; IDispatch comes from stdole2.tlb,
  // which is not loaded: its reference is described from the import table.
  ASSERT_EQ(S_OK, page->GetFuncDesc(5, &f));
  ASSERT_EQ(VT_USERDEFINED, f->elemdescFunc.tdesc.vt);
  ITypeInfo* pen = nullptr;
  ASSERT_EQ(S_OK, page->GetRefTypeInfo(f->elemdescFunc.tdesc.hreftype, &pen));
  page->ReleaseFuncDesc(f);
  TYPEATTR* pa = nullptr;
  ASSERT_EQ(S_OK, pen->GetTypeAttr(&pa));
  EXPECT_EQ(TKIND_ENUM, pa->typekind);
  EXPECT_EQ(4, pa->cVars);
  pen->ReleaseTypeAttr(pa);
  ASSERT_EQ(S_OK, pen->GetVarDesc(2, &v));
  EXPECT_EQ(VAR_CONST, v->varkind);
  EXPECT_EQ(100000, v->lpvarValue->lVal);
  pen->ReleaseVarDesc(v);
  ASSERT_EQ(S_OK, pen->GetVarDesc(3, &v));
  EXPECT_EQ(-1, v->lpvarValue->lVal);
  pen->ReleaseVarDesc(v);
  pen->Release();

  HREFTYPE base = 0;
  ASSERT_EQ(S_OK, page->GetRefTypeOfImplType(0, &base));
  ITypeInfo* dispatch = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, page->GetRefTypeInfo(base, &dispatch));
  EXPECT_EQ(nullptr, dispatch);
  pf::com::ImportedType imported;
  ASSERT_TRUE(pf::com::DescribeImportedType(page, base, &imported));
  EXPECT_EQ("IDispatch", imported.name);
  EXPECT_EQ(IID_IDispatch, imported.guid);
  EXPECT_EQ("stdole2.tlb", imported.file);

  // Fill(SAFEARRAY(long), Handle, [optional] VARIANT): an array of a base type, and an alias.
  ASSERT_EQ(S_OK, page->GetFuncDesc(6, &f));
  ASSERT_EQ(3, f->cParams);
  EXPECT_EQ(VT_SAFEARRAY, f->lprgelemdescParam[0].tdesc.vt);
  EXPECT_EQ(VT_I4, f->lprgelemdescParam[0].tdesc.lptdesc->vt);
  ASSERT_EQ(VT_USERDEFINED, f->lprgelemdescParam[1].tdesc.vt);
  ITypeInfo* handle = nullptr;
  ASSERT_EQ(S_OK, page->GetRefTypeInfo(f->lprgelemdescParam[1].tdesc.hreftype, &handle));
  ASSERT_EQ(S_OK, handle->GetTypeAttr(&pa));
  EXPECT_EQ(TKIND_ALIAS, pa->typekind);
  EXPECT_EQ(VT_I4, pa->tdescAlias.vt);
  handle->ReleaseTypeAttr(pa);
  handle->Release();
  EXPECT_EQ(PARAMFLAG_FIN | PARAMFLAG_FOPT, f->lprgelemdescParam[2].paramdesc.wParamFlags);
  page->ReleaseFuncDesc(f);
  page->Release();

  // A class's interfaces, with their flags.
  ITypeInfo* cls = Type("Page");
  ASSERT_TRUE(cls);
  INT flags = 0;
  ASSERT_EQ(S_OK, cls->GetImplTypeFlags(1, &flags));
  EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, flags);
  cls->Release();
}

TEST_F(WidlTypeLib, EntriesByWideAndEightBitNames) {
  ITypeLib* other = nullptr;
  std::u16string wide = W(dir.win("automation.tlb"));
  ASSERT_EQ(S_OK, LoadTypeLib(O(wide), &other));
  EXPECT_EQ(lib->GetTypeInfoCount(), other->GetTypeInfoCount());
  other->Release();
  ASSERT_EQ(S_OK, LoadTypeLibEx(O(wide), REGKIND_NONE, &other));
  other->Release();
  EXPECT_EQ(E_INVALIDARG, LoadTypeLibEx(O(wide), REGKIND_REGISTER, &other));
  std::u16string missing = W(dir.win("missing.tlb"));
  EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(O(missing), &other));
  EXPECT_EQ(nullptr, other);
}

// widl makes only 64-bit libraries here; the same library marked 32-bit reads the same.
TEST_F(WidlTypeLib, ReadsTheSameWhateverTheSystemKind) {
  std::string listing = widltest::ReadHost(PF_COM_TESTDATA "/automation.listing");
  ASSERT_EQ(0x43, static_cast<uint8_t>(bytes[0x14]));  // SYS_WIN64 in the flags' low bits
  std::string win32 = bytes;
  win32[0x14] = static_cast<char>((win32[0x14] & ~0x0F) | SYS_WIN32);
  dir.write("win32.tlb", win32);
  pftest::RunResult r = pftest::Run({pftest::ProgramDir() + "/tlbdump", dir.host("win32.tlb")},
                                    {.err = pftest::RunOptions::kWithOut});
  ASSERT_TRUE(r.ok()) << r.out;
  size_t at = listing.find("syskind win64");
  ASSERT_NE(std::string::npos, at);
  EXPECT_EQ(listing.replace(at, 13, "syskind win32"), r.out);
}

// Reads the file's little-endian 32-bit word at `at`.
uint32_t Word(const std::string& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void SetWord(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST_F(WidlTypeLib, DamagedOldAndForeignFilesAreRefusedCleanly) {
  ITypeLib* other = nullptr;
  auto load = [&](const std::string& b) {
    HRESULT hr = pf::com::LoadTypeLibFromBytes(b.data(), b.size(), &other);
    if (other) other->Release();
    other = nullptr;
    return hr;
  };
  // Older formats: a hand-made header of the earlier format, and this format's older version.
  EXPECT_EQ(TYPE_E_UNSUPFORMAT, load(std::string("SLTG\x01\x00\x02\x00", 8) + std::string(64, '\0')));
  std::string older = bytes;
  SetWord(older, 4, 0x00010001);
  EXPECT_EQ(TYPE_E_UNSUPFORMAT, load(older));
  EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, load("MZ" + std::string(200, '\0')));
  EXPECT_EQ(E_FAIL, load("not a type library at all"));
  EXPECT_EQ(E_FAIL, load(std::string()));

  // Every cut of the file fails (the records reach to its end), and never reads past it.
  for (size_t n = 0; n < bytes.size(); n += (n < 256 ? 1 : 7)) {
    EXPECT_EQ(E_FAIL, load(bytes.substr(0, n))) << "cut at " << n;
  }

  // A pointer description that points at itself: the chain must end.
  size_t ntypes = Word(bytes, 0x20);
  size_t dir0 = 0x54 + ((Word(bytes, 0x14) & 0x100) ? 4 : 0) + 4 * ntypes;
  size_t tdOff = Word(bytes, dir0 + 9 * 16), tdLen = Word(bytes, dir0 + 9 * 16 + 4);
  bool patched = false;
  std::string cyclic = bytes;
  for (size_t e = 0; e + 8 <= tdLen && !patched; e += 8) {
    if ((Word(bytes, tdOff + e) & 0xFFFF) == VT_PTR) {
      SetWord(cyclic, tdOff + e + 4, static_cast<uint32_t>(e));
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  EXPECT_EQ(E_FAIL, load(cyclic));

  // Bytes changed anywhere: the file loads or is refused, and what loads is walked whole.
  uint32_t seed = 12345;
  for (int round = 0; round < 400; ++round) {
    std::string changed = bytes;
    for (int k = 0; k < 1 + round % 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      size_t at = (seed >> 8) % changed.size();
      seed = seed * 1103515245u + 12345u;
      changed[at] = static_cast<char>(seed >> 16);
    }
    PfFuzzTypelib(reinterpret_cast<const uint8_t*>(changed.data()), changed.size());
  }

  // Segment bounds and the type count past the file.
  std::string wide = bytes;
  SetWord(wide, dir0 + 7 * 16 + 4, 0x7FFFFFF0);
  EXPECT_EQ(E_FAIL, load(wide));
  std::string many = bytes;
  SetWord(many, 0x20, 0x10000000);
  EXPECT_EQ(E_FAIL, load(many));
}

}  // namespace

namespace {

// The module names programs bind the OLE functions from are our libraries, exporting them by
// name; PF_NO_OLE=1 makes the binding fail as on a machine without them.
TEST(OleBinding, ModuleNamesResolveToOurLibrariesAndTheSwitchTakesThemAway) {
  unsetenv("PF_NO_OLE");
  HMODULE ole = LoadLibraryA("ole32.dll");
  ASSERT_NE(nullptr, ole);
  EXPECT_EQ(reinterpret_cast<FARPROC>(&OleInitialize), GetProcAddress(ole, "OleInitialize"));
  EXPECT_EQ(reinterpret_cast<FARPROC>(&CoCreateGuid), GetProcAddress(ole, "CoCreateGuid"));
  EXPECT_NE(nullptr, GetProcAddress(ole, "OleUninitialize"));
  HMODULE ansi = LoadLibraryA("MFCANS32.DLL");
  ASSERT_NE(nullptr, ansi);
  using LoadFn = HRESULT (*)(LPCSTR, ITypeLib**);
  using FreeFn = void (*)(BSTR);
  auto load = reinterpret_cast<LoadFn>(GetProcAddress(ansi, "LoadTypeLib"));
  auto release = reinterpret_cast<FreeFn>(GetProcAddress(ansi, "SysFreeString"));
  ASSERT_NE(nullptr, load);
  ASSERT_NE(nullptr, release);
  // The 8-bit entry reads a library by an 8-bit name.
  pftest::TempDir dir;
  std::filesystem::copy_file(PF_COM_FUZZ_DIR "/typelib/corpus/automation.tlb", dir.host("a.tlb"));
  ITypeLib* lib = nullptr;
  ASSERT_EQ(S_OK, load(dir.win("a.tlb").c_str(), &lib));
  BSTR name = nullptr;
  ASSERT_EQ(S_OK, lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr));
  EXPECT_EQ("DrawLib", pf::com::TextOfBstr(name));
  release(name);
  lib->Release();
  EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, load(dir.win("none.tlb").c_str(), &lib));
  FreeLibrary(ansi);
  FreeLibrary(ole);

  setenv("PF_NO_OLE", "1", 1);
  EXPECT_EQ(nullptr, LoadLibraryA("ole32.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, LoadLibraryA("mfcans32.dll"));
  unsetenv("PF_NO_OLE");
}

// A library planted in the current folder under the bound name is never the one loaded.
TEST(OleBinding, TheCurrentFolderIsNotSearched) {
  pftest::TempDir dir;
  dir.write("mfcans32.so", "not a module");
  dir.write("libmfcans32.so", "not a module");
  char old[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof old, old));
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win().c_str()));
  HMODULE m = LoadLibraryA("mfcans32.dll");
  SetCurrentDirectoryA(old);
  ASSERT_NE(nullptr, m);
  EXPECT_NE(nullptr, GetProcAddress(m, "LoadTypeLib"));
  FreeLibrary(m);
}

}  // namespace

namespace {

// What tlbdump says of files it cannot list, and its exit codes.
TEST(Tlbdump, SaysWhyAFileCannotBeListed) {
  pftest::TempDir dir;
  dir.write("damaged.tlb", std::string("MSFT\x02\x00\x01\x00", 8) + std::string(40, '\xFF'));
  struct Case {
    std::string file;
    const char* says;
  } cases[] = {
      {PF_COM_FUZZ_DIR "/typelib/corpus/oldformat.tlb", "The type library has an old format. (0x80028019)"},
      {dir.host("damaged.tlb"), "The file is not a type library or it is damaged. (0x80004005)"},
      {dir.host("missing.tlb"), "The type library could not be opened. (0x80029C4A)"},
  };
  for (const Case& c : cases) {
    pftest::RunResult r = pftest::Run({pftest::ProgramDir() + "/tlbdump", c.file}, {.err = pftest::RunOptions::kWithOut});
    EXPECT_EQ(1, r.code) << c.file;
    EXPECT_NE(std::string::npos, r.out.find(c.says)) << r.out;
  }
  EXPECT_EQ(2, pftest::Run({pftest::ProgramDir() + "/tlbdump"}).code);
}

}  // namespace
