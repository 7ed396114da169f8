// Tests of modules: loading by Windows names and the search order, exports by name, decorated name
// and ordinal, module handles and file names, entry procedures, reference counts, deferred start-up.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pfi/config.h"
#include "pfi/journal.h"
#include "pfi/module.h"
#include "pfi/paths.h"
#include "pftest.h"

// These tests drive the module loader through its Windows calls, using small test modules whose
// entry procedures write lines to the "pfmodtest" journal. ModuleTest clears that journal before a
// test, and Log reads it back, so an exact list of lines proves both which entries ran and in what
// order. The module table belongs to the whole process, so a test must free the modules it loads
// or a later test would find them already attached. The four C functions declared first report on
// the module that is linked with the program.
extern "C" int LinkedAttachCount();
extern "C" int LinkedDetachCount();
extern "C" bool LinkedStaticLoad();
extern "C" HINSTANCE LinkedHandle();

namespace {

using Binary = int (*)(int, int);
using Nullary = int (*)();
using BoolProc = BOOL (*)();

// Casts through void(*)(void), the compiler's "any function" type.
template <class F>
F As(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

// Returns the lines in the order they were written. Comparing the whole vector therefore also
// catches an entry that ran once too often.
std::vector<std::string> Log() { return pf::JournalEntries("pfmodtest"); }

// Gives eight lower-case digits with leading zeros, the form in which module a journals its
// handle: 0x7FFF0000 becomes "7fff0000". The buffer must hold those eight and the NUL.
std::string Hex(HMODULE h) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", PF_HANDLE_TO_DWORD(h));
  return text;
}

// Compares device and inode, so two spellings of a path, or a link and its target, count as one
// file. A path that cannot be read makes the answer false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A failed conversion is recorded as a test failure but does not stop the test; the caller still
// gets whatever hp.host holds.
std::string HostOf(const std::string& win) {
  pf::HostPath hp;
  EXPECT_EQ(0u, pf::ToHost(win, hp)) << win;
  return hp.host;
}

class ModuleTest : public ::testing::Test {
 protected:
  // Clearing before the test rather than after it keeps lines left by a test that stopped early
  // out of the next one.
  void SetUp() override { pf::ClearJournal("pfmodtest"); }
  // Takes a path relative to the program's folder, subfolders included.
  // ModuleLinkedWithTheProgramAttachedAtStartUp also uses the address of this function as an
  // address inside the program.
  static std::string Built(const std::string& rel) { return pftest::ProgramDir() + "/" + rel; }
};

// A handle that no module has.
const HMODULE kBogus = PF_DWORD_TO_HANDLE(HMODULE, 0x7FFF0000);

// Covers the ways one export can be asked for. Rows with equal results show that two keys reach
// the same function: "ALPHAFN" and ordinal 10 both answer 10, "_Beta@8" and ordinal 11 both answer
// 103.
TEST_F(ModuleTest, ExportsByNameDecoratedNameAndOrdinal) {
  HMODULE a = LoadLibraryA("pfmodtest_a.DLL");
  ASSERT_NE(nullptr, a) << GetLastError();
  // The value 0 marks a lookup that must fail, so a function listed as found must not return 0 for
  // the arguments 1 and 2.
  struct Case {
    LPCSTR proc;
    const char* label;
    int expected;  // 0: not found
  } cases[] = {
      {"ALPHAFN", "table name", 10},
      {MAKEINTRESOURCE(10), "ordinal 10", 10},
      {"_Beta@8", "decorated table name", 103},
      {MAKEINTRESOURCE(11), "ordinal 11", 103},
      {MAKEINTRESOURCE(4), "ordinal-only row", 4},
      {"PlainExport", "dynamic symbol", 20},
      {"_PlainExport", "underscore form of a dynamic symbol", 20},
      {"_Gamma@8", "decorated form of a dynamic symbol", 30},
      {"Gamma@8", "stdcall form without underscore", 30},
      {"Beta", "plain name of a decorated-only row", 0},
      {"alphafn", "names compare with case", 0},
      {"LateInit", "ordinal-only row by name", 0},
      {MAKEINTRESOURCE(999), "unknown ordinal", 0},
      {MAKEINTRESOURCE(0), "ordinal 0", 0},
      {"", "empty name", 0},
      {"pf_RegisterModuleEntry", "symbol of a module it needs", 0},
  };
  for (const auto& c : cases) {
    // Resetting the error makes each row prove that its own call set the code, not the row before
    // it.
    SetLastError(0);
    FARPROC p = GetProcAddress(a, c.proc);
    if (c.expected == 0) {
      EXPECT_EQ(nullptr, p) << c.label;
      EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError()) << c.label;
    } else {
      // This must stop the test, because the next line calls through the pointer.
      ASSERT_NE(nullptr, p) << c.label;
      EXPECT_EQ(c.expected, As<Binary>(p)(1, 2)) << c.label;
    }
  }
  // The module's own idea of its handle is the one LoadLibraryA answered.
  auto self = As<HMODULE (*)()>(GetProcAddress(a, "SELF"));
  ASSERT_NE(nullptr, self);
  EXPECT_EQ(a, self());
  EXPECT_TRUE(FreeLibrary(a));
}

TEST_F(ModuleTest, ModuleHandlesByName) {
  HMODULE a = LoadLibraryA("pfmodtest_a.DLL");
  ASSERT_NE(nullptr, a);
  HMODULE program = GetModuleHandleA(nullptr);
  ASSERT_NE(nullptr, program);
  EXPECT_NE(a, program);
  // The name is a std::string because one row is a full path built at run time. The row
  // "pfmodtest" is a mere prefix of "pfmodtest_a" and must find nothing, which shows that names
  // match whole.
  struct Case {
    std::string name;
    HMODULE expected;
  } cases[] = {
      {"pfmodtest_a", a},
      {"PFMODTEST_A", a},
      {"PfModTest_A.dll", a},
      {"pfmodtest_a.", a},
      {"pfmodalias", a},  // the alias table
      {pf::ToWindows(Built("PFMODTEST_A.DLL")), a},
      {"pfmod_tests", program},
      {"PFMOD_TESTS.EXE", program},
      {"QRMD", nullptr},
      {"pfmodtest", nullptr},
      {"msvcrt20.dll", nullptr},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.expected, GetModuleHandleA(c.name.c_str())) << c.name;
    if (!c.expected) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError()) << c.name;
    }
  }
  // An alias loads the module it stands for.
  EXPECT_EQ(a, LoadLibraryA("PFMODALIAS.DLL"));
  // Two frees balance the two loads, the one by name and the one by alias. The handle lookups in
  // the loop took no references.
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(a));
}

TEST_F(ModuleTest, ModuleFileNameIsTheRealFileInWindowsForm) {
  HMODULE a = LoadLibraryA("pfmodtest_a.DLL");
  ASSERT_NE(nullptr, a);
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(a, buf, sizeof buf);
  // Stops the test if the name is too short for the drive, colon and backslash that are read by
  // index below.
  ASSERT_GT(n, 3u);
  std::string name(buf, n);
  EXPECT_EQ(':', name[1]);
  EXPECT_EQ('\\', name[2]);
  EXPECT_EQ(std::string::npos, name.find('/'));
  // The module was asked for as "pfmodtest_a.DLL", but the answer names the file on disk, with its
  // own case and its .so extension.
  EXPECT_EQ("\\pfmodtest_a.so", name.substr(name.rfind('\\')));
  // Converting the answer back to a host path must lead to the same file, so the name is usable
  // and not just well formed.
  EXPECT_TRUE(SameFile(Built("pfmodtest_a.so"), HostOf(name)));

  DWORD p = GetModuleFileNameA(nullptr, buf, sizeof buf);
  ASSERT_GT(p, 0u);
  std::string programName(buf, p);
  EXPECT_EQ("\\pfmod_tests", programName.substr(programName.rfind('\\')));
  EXPECT_TRUE(SameFile("/proc/self/exe", HostOf(programName)));

  // Buffers too small: the first size-1 characters and a NUL, the size as answer.
  struct Case {
    // For a name of 20 characters, size 21 fits and answers 20. Size 20 holds 19 characters and
    // the NUL and also answers 20, so only the last error tells the two apart.
    DWORD size;
    DWORD answer;
    DWORD error;  // 0: unchanged
  } cases[] = {
      {n + 1, n, 0},
      {n, n, ERROR_INSUFFICIENT_BUFFER},
      {1, 1, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    // Allocates one byte more than the call is told about and fills it with 'x'; that last byte
    // shows a write past the end.
    std::vector<char> small(c.size + 1, 'x');
    SetLastError(0);
    EXPECT_EQ(c.answer, GetModuleFileNameA(a, small.data(), c.size)) << c.size;
    EXPECT_EQ(c.error, GetLastError()) << c.size;
    // With size 1 this is 0: only the NUL is written and the text must be empty.
    size_t copied = std::min<size_t>(n, c.size - 1);
    EXPECT_EQ(name.substr(0, copied), std::string(small.data())) << c.size;
    EXPECT_EQ('x', small[c.size]) << "nothing written past the buffer, size " << c.size;
  }
  char untouched = 'x';
  // With size 0 there is no room even for the NUL, so the answer is 0 and the byte must stay as it
  // was.
  EXPECT_EQ(0u, GetModuleFileNameA(a, &untouched, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ('x', untouched);
  EXPECT_TRUE(FreeLibrary(a));
}

// Builds up three references, by name, by path and by address, and checks that the entry is called
// only for the first reference taken and the last one dropped.
TEST_F(ModuleTest, ReferenceCountsAndDetachAtTheLastFree) {
  HMODULE a = LoadLibraryA("pfmodtest_a.DLL");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(a, LoadLibraryA(pf::ToWindows(Built("pfmodtest_a.DLL")).c_str())) << "a path names the same module";
  HMODULE viaAddress = nullptr;
  // Without the UNCHANGED_REFCOUNT flag this call adds a reference, which is why three frees
  // follow two loads.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCSTR>(GetProcAddress(a, "ALPHAFN")), &viaAddress));
  EXPECT_EQ(a, viaAddress);
  EXPECT_EQ(std::vector<std::string>{"a attach " + Hex(a) + " dynamic"}, Log());

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(1u, Log().size()) << "two of three references released";
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ((std::vector<std::string>{"a attach " + Hex(a) + " dynamic", "a detach " + Hex(a) + " dynamic"}), Log());

  // The handle died with the last reference, so another free must report an unknown module.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, GetModuleHandleA("pfmodtest_a"));

  // Loaded again, it gets a new handle and a new attach.
  HMODULE again = LoadLibraryA("pfmodtest_a.dll");
  ASSERT_NE(nullptr, again);
  EXPECT_NE(a, again);
  // The journal was not cleared in between: attach, detach and the new attach make three lines.
  EXPECT_EQ(3u, Log().size());
  EXPECT_TRUE(FreeLibrary(again));
}

// Someone else holding the file (a plain dlopen) keeps it mapped: after our last FreeLibrary it must
// still look unloaded, and a new LoadLibraryA starts it afresh.
TEST_F(ModuleTest, FreedModuleKeptMappedByOthersLooksUnloaded) {
  HMODULE a = LoadLibraryA("pfmodtest_a.DLL");
  ASSERT_NE(nullptr, a);
  // RTLD_NOLOAD only takes a reference to an object that is already mapped, so a non-null answer
  // proves that the module is in memory and will now outlive our last free.
  void* other = dlopen(Built("pfmodtest_a.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, other);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(nullptr, GetModuleHandleA("pfmodtest_a"));
  EXPECT_EQ(nullptr, GetModuleHandleA(pf::ToWindows(Built("pfmodtest_a.DLL")).c_str()));

  HMODULE again = LoadLibraryA("pfmodtest_a.DLL");
  ASSERT_NE(nullptr, again);
  // The mapping is the same, but the record is new. A stale handle from before the free must not
  // name the restarted module.
  EXPECT_NE(a, again);
  EXPECT_EQ(again, GetModuleHandleA("pfmodtest_a"));
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ((std::vector<std::string>{"a attach " + Hex(a) + " dynamic", "a detach " + Hex(a) + " dynamic",
                                      "a attach " + Hex(again) + " dynamic", "a detach " + Hex(again) + " dynamic"}),
            Log());
  EXPECT_EQ(nullptr, GetModuleHandleA("pfmodtest_a"));
  // Drops the outside reference last, so that this test does not leave the file mapped for the
  // tests after it.
  dlclose(other);
}

// Flags that skip the entry still create a record and count a reference; attaching is tracked
// separately and can happen at a later load.
TEST_F(ModuleTest, LoadFlagsThatSkipTheEntry) {
  HMODULE data = LoadLibraryExA("pfmodtest_a.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, data);
  EXPECT_TRUE(Log().empty());
  // A normal load of a module that was not attached attaches it now.
  HMODULE a = LoadLibraryA("pfmodtest_a.DLL");
  EXPECT_EQ(data, a);
  EXPECT_EQ(std::vector<std::string>{"a attach " + Hex(a) + " dynamic"}, Log());
  // One free belongs to the data file load and one to the normal load. Only the second detaches,
  // giving two lines in all.
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(2u, Log().size());

  pf::ClearJournal("pfmodtest");
  HMODULE raw = LoadLibraryExA("pfmodtest_a.DLL", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nullptr, raw);
  EXPECT_TRUE(FreeLibrary(raw));
  EXPECT_TRUE(Log().empty()) << "never attached, so never detached";

  // Each row has one bad argument: a file handle that is not null, or a flag bit that the call
  // does not accept.
  struct Case {
    HANDLE file;
    DWORD flags;
  } bad[] = {{INVALID_HANDLE_VALUE, 0}, {nullptr, 0x80000000u}};
  for (const auto& c : bad) {
    EXPECT_EQ(nullptr, LoadLibraryExA("pfmodtest_a.DLL", c.file, c.flags));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
}

// Separates a name that leads to no file from a file that is found but cannot be loaded, since the
// two give different error codes.
TEST_F(ModuleTest, LoadFailures) {
  pftest::TempDir tmp;
  // Asked for below as JUNK.DLL, so the search must first get past the difference in case and
  // extension before the load can fail on the content.
  tmp.write("junk.so", "this is not a module");
  struct Case {
    const char* label;
    // A name with a folder is looked for in that folder alone. The temporary folder holds no
    // pfmodtest_a, so that row fails although the module exists beside the program.
    std::string name;
    DWORD error;
  } cases[] = {
      {"absent platform library", "msvcrt20.dll", ERROR_MOD_NOT_FOUND},
      {"absent, no extension", "msvcrt20", ERROR_MOD_NOT_FOUND},
      {"path to nothing", tmp.win("nothere.dll"), ERROR_MOD_NOT_FOUND},
      {"path names a file elsewhere only", tmp.win("pfmodtest_a.DLL"), ERROR_MOD_NOT_FOUND},
      {"not a module", tmp.win("JUNK.DLL"), ERROR_BAD_EXE_FORMAT},
      {"empty name", "", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA(c.name.c_str())) << c.label;
    EXPECT_EQ(c.error, GetLastError()) << c.label;
  }
  EXPECT_EQ(nullptr, LoadLibraryA(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

// Every call that takes a handle must refuse one that is not in the table, and say so with
// ERROR_MOD_NOT_FOUND. The error is reset between these calls because they all expect the same
// code.
TEST_F(ModuleTest, UnknownHandlesFailCleanly) {
  char buf[MAX_PATH];
  const BYTE* data = nullptr;
  size_t size = 0;
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(kBogus));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  SetLastError(0);
  EXPECT_EQ(nullptr, GetProcAddress(kBogus, "ALPHAFN"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  SetLastError(0);
  EXPECT_EQ(0u, GetModuleFileNameA(kBogus, buf, sizeof buf));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  SetLastError(0);
  EXPECT_FALSE(DisableThreadLibraryCalls(kBogus));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  SetLastError(0);
  EXPECT_FALSE(pf::ModuleResourceImage(kBogus, &data, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  EXPECT_FALSE(FreeLibrary(nullptr));

  // Starts as a value that is not null, so the check for null below proves that a failing call
  // clears the result.
  HMODULE out = kBogus;
  // The address 16 lies in no loaded object.
  EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(16), &out));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, out);
  // Pinning a module and leaving its count unchanged exclude each other, so the pair is refused
  // before the name is looked at.
  EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  nullptr, &out));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_FALSE(GetModuleHandleExA(0, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(ModuleTest, RefusedAttachFailsTheLoad) {
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadLibraryA("pfmodtest_fail.DLL"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DLL_INIT_FAILED), GetLastError());
  // An entry that answers FALSE to its attach is still called once with detach, as Attach in
  // module_table.h describes.
  EXPECT_EQ((std::vector<std::string>{"fail attach", "fail detach"}), Log());
  EXPECT_EQ(nullptr, GetModuleHandleA("pfmodtest_fail"));
}

// The needed module has no LoadLibraryA call of its own here: it is attached as part of loading
// the user module and goes away with it.
TEST_F(ModuleTest, ModulesItNeedsAttachFirstAndDetachAfter) {
  HMODULE user = LoadLibraryA("pfmodtest_user.DLL");
  ASSERT_NE(nullptr, user) << GetLastError();
  EXPECT_EQ((std::vector<std::string>{"dep attach", "user attach"}), Log());
  HMODULE dep = GetModuleHandleA("pfmodtest_dep");
  ASSERT_NE(nullptr, dep);
  EXPECT_NE(user, dep);
  EXPECT_EQ(42, As<Nullary>(GetProcAddress(user, "UserValue"))());
  // The dynamic linker's symbol search through a handle also covers the libraries that the object
  // needs, so GetProcAddress has to reject a symbol found in one of them.
  EXPECT_EQ(nullptr, GetProcAddress(user, "DepValue")) << "lives in the module it needs";
  EXPECT_TRUE(FreeLibrary(user));
  // Looking up the handle of dep took no reference, so freeing user is enough to release both, in
  // the reverse of the attach order.
  EXPECT_EQ((std::vector<std::string>{"dep attach", "user attach", "user detach", "dep detach"}), Log());
}

// Follows one module through its whole life: load, start, refused second start, stop, refused
// second stop, refused restart and free. In this module ordinal 4 starts it and ordinal 1 stops
// it.
TEST_F(ModuleTest, DeferredStartUpRunsOnlyFromTheStartEntry) {
  HMODULE d = LoadLibraryA("pfmodtest_deferred.DLL");
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(std::vector<std::string>{"pfmodtest_deferred entry attach"}, Log()) << "nothing built at load";
  auto start = As<BoolProc>(GetProcAddress(d, MAKEINTRESOURCE(4)));
  auto stop = As<BoolProc>(GetProcAddress(d, MAKEINTRESOURCE(1)));
  ASSERT_TRUE(start && stop);

  EXPECT_TRUE(start());
  // The objects are built in order before the start-up procedure is called, which finds them
  // "built".
  std::vector<std::string> started = {"pfmodtest_deferred entry attach", "pfmodtest_deferred construct first",
                                      "pfmodtest_deferred construct second", "pfmodtest_deferred startup attach built"};
  EXPECT_EQ(started, Log());
  EXPECT_FALSE(start());
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_INITIALIZED), GetLastError());
  EXPECT_EQ(started, Log()) << "a second start does nothing";

  EXPECT_TRUE(stop());
  std::vector<std::string> stopped = started;
  // Stopping mirrors starting: the start-up procedure is detached while the objects still exist,
  // and then they are destroyed in reverse order.
  for (const char* s : {"startup detach built", "destroy second", "destroy first"})
    stopped.push_back(std::string("pfmodtest_deferred ") + s);
  EXPECT_EQ(stopped, Log());
  EXPECT_FALSE(stop());
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FUNCTION), GetLastError());
  EXPECT_FALSE(start()) << "a stopped module cannot start again";
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_INITIALIZED), GetLastError());

  EXPECT_TRUE(FreeLibrary(d));
  // The deferred part is already stopped, so the free adds only the ordinary entry detach and does
  // not destroy anything twice.
  stopped.push_back("pfmodtest_deferred entry detach");
  EXPECT_EQ(stopped, Log());
}

TEST_F(ModuleTest, LastFreeStopsADeferredModuleThatWasNotStopped) {
  HMODULE d = LoadLibraryA("pfmodtest_deferred2.DLL");
  ASSERT_NE(nullptr, d);
  ASSERT_TRUE(As<BoolProc>(GetProcAddress(d, MAKEINTRESOURCE(4)))());
  // Drops the load and start lines, so the expected list holds only what the free itself causes.
  pf::ClearJournal("pfmodtest");
  EXPECT_TRUE(FreeLibrary(d));
  std::vector<std::string> expected;
  // The deferred part must be taken down before the module's own entry is told to detach.
  for (const char* s : {"startup detach built", "destroy second", "destroy first", "entry detach"})
    expected.push_back(std::string("pfmodtest_deferred2 ") + s);
  EXPECT_EQ(expected, Log());
}

TEST_F(ModuleTest, CallingModulesFolderIsSearchedFirst) {
  HMODULE loader = LoadLibraryA(pf::ToWindows(Built("pfmodsub/pfmodtest_loader.DLL")).c_str());
  ASSERT_NE(nullptr, loader) << GetLastError();
  // The first load goes through a function of the loader module, so the calling module is the one
  // in pfmodsub. The test's own load of the same name comes from the program.
  auto loadSibling = As<HMODULE (*)(const char*)>(GetProcAddress(loader, "LoadSibling"));
  ASSERT_NE(nullptr, loadSibling);

  HMODULE fromSub = loadSibling("pfmodtest_sib.DLL");
  HMODULE fromProgram = LoadLibraryA("pfmodtest_sib.DLL");
  ASSERT_TRUE(fromSub && fromProgram);
  // Two files with the same name in different folders are two modules with their own handles.
  // WhoAmI tells them apart: 2 for the copy in pfmodsub, 1 for the one beside the program.
  EXPECT_NE(fromSub, fromProgram);
  EXPECT_EQ(2, As<Nullary>(GetProcAddress(fromSub, "WhoAmI"))());
  EXPECT_EQ(1, As<Nullary>(GetProcAddress(fromProgram, "WhoAmI"))());
  for (HMODULE h : {fromSub, fromProgram, loader}) EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, SearchFoldersInOrder) {
  pftest::TempDir cwd, onPath;
  std::string systemDir = pf::WindowsDirHost() + "/system";
  std::string windowsDir = pf::WindowsDirHost();
  std::string top = Built("pfmodtest_sib.so"), sub = Built("pfmodsub/pfmodtest_sib.so");
  // Overwriting matters in the system and Windows folders, where a copy from an earlier run may
  // still exist; without the option copy_file would throw.
  auto place = [](const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  };
  place(top, systemDir + "/pfmodsrch_sys.so");
  // The file carries the "lib" prefix while the load asks for PFMODSRCH_WIN.DLL, so this row also
  // checks that the prefix is ignored.
  place(top, windowsDir + "/libpfmodsrch_win.so");
  place(top, cwd.host("pfmodsrch_cwd.so"));
  place(top, onPath.host("pfmodsrch_path.so"));
  // The same name in the current folder and the system folder: the system folder wins.
  place(top, systemDir + "/pfmodsrch_both.so");
  // This copy answers 2 from WhoAmI, so the expected 1 can only come from the system folder.
  place(sub, cwd.host("pfmodsrch_both.so"));

  // The current folder and PATH belong to the whole process. Both are saved here and put back at
  // the end for the tests that follow.
  std::string oldCwd = pf::CurrentDir();
  std::string oldPath = pf::Setting("PATH");
  ASSERT_EQ(0u, pf::SetCurrentDir(cwd.win()));
  struct Case {
    const char* name;
    // PATH may be in Windows form with semicolons or in host form with colons. Both rows begin
    // with a folder that does not exist, which must not end the search.
    std::string path;  // PATH while loading
    int who;
  } cases[] = {
      {"pfmodsrch_sys.DLL", oldPath, 1},
      {"PFMODSRCH_WIN.DLL", oldPath, 1},
      {"pfmodsrch_cwd.dll", oldPath, 1},
      {"pfmodsrch_path.DLL", "C:\\nowhere;" + onPath.win(), 1},
      {"pfmodsrch_path.DLL", "/nowhere:" + onPath.host(), 1},
      {"pfmodsrch_both.DLL", oldPath, 1},
  };
  for (const auto& c : cases) {
    setenv("PATH", c.path.c_str(), 1);
    HMODULE h = LoadLibraryA(c.name);
    // This check does not stop the test, so a row that fails still reaches the lines that restore
    // PATH and the current folder.
    EXPECT_NE(nullptr, h) << c.name << " with PATH " << c.path;
    if (h) {
      EXPECT_EQ(c.who, As<Nullary>(GetProcAddress(h, "WhoAmI"))()) << c.name;
      EXPECT_TRUE(FreeLibrary(h));
    }
  }
  setenv("PATH", oldPath.c_str(), 1);
  // The loop has freed the module, so this load has to search the folders again.
  EXPECT_EQ(nullptr, LoadLibraryA("pfmodsrch_path.DLL")) << "not found once PATH no longer has it";
  pf::SetCurrentDir(oldCwd);
}

TEST_F(ModuleTest, ModuleLinkedWithTheProgramAttachedAtStartUp) {
  HMODULE linked = GetModuleHandleA("pfmodtest_linked.dll");
  ASSERT_NE(nullptr, linked);
  EXPECT_EQ(linked, LinkedHandle());
  EXPECT_EQ(1, LinkedAttachCount());
  EXPECT_TRUE(LinkedStaticLoad());
  // Loading and freeing it does not unload or detach it.
  EXPECT_EQ(linked, LoadLibraryA("PFMODTEST_LINKED.DLL"));
  // There is one load but two frees. The second is one too many, yet it succeeds, because a pinned
  // module does not count references.
  EXPECT_TRUE(FreeLibrary(linked));
  EXPECT_TRUE(FreeLibrary(linked));
  EXPECT_EQ(linked, GetModuleHandleA("pfmodtest_linked"));
  EXPECT_EQ(1, LinkedAttachCount());
  // The extra free must not have reached the entry procedure either.
  EXPECT_EQ(0, LinkedDetachCount());
  EXPECT_TRUE(DisableThreadLibraryCalls(linked));

  HMODULE program = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCSTR>(&ModuleTest::Built), &program));
  EXPECT_EQ(GetModuleHandleA(nullptr), program);
}

// The layer's kernel side (files, processes, strings, time, profiles, modules, threads, memory) is
// one library loaded with the program: one module by any of its addresses, by name and by load.
TEST_F(ModuleTest, KernelLibraryIsOneResidentModule) {
  struct Address {
    const char* what;
    const void* address;
  };
  const Address addresses[] = {
      {"modules", reinterpret_cast<const void*>(&GetModuleHandleA)},
      {"files", reinterpret_cast<const void*>(&CreateFileA)},
      {"processes", reinterpret_cast<const void*>(&GetCommandLineA)},
      {"strings", reinterpret_cast<const void*>(&lstrlenA)},
      {"time", reinterpret_cast<const void*>(&GetTickCount)},
      {"profiles", reinterpret_cast<const void*>(&GetPrivateProfileIntA)},
      {"threads", reinterpret_cast<const void*>(&CreateEventA)},
      {"memory", reinterpret_cast<const void*>(&GlobalAlloc)},
      {"core", reinterpret_cast<const void*>(&CloseHandle)},
  };
  HMODULE kernel = GetModuleHandleA("pfkernel");
  ASSERT_NE(nullptr, kernel);
  EXPECT_NE(GetModuleHandleA(nullptr), kernel);
  // One address from each area of the layer must lead to the same handle, which would fail if an
  // area were built into another library or into the program.
  for (const Address& a : addresses) {
    SCOPED_TRACE(a.what);
    HMODULE h = nullptr;
    // Leaves the reference count unchanged, so these lookups need no matching frees.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   static_cast<LPCSTR>(a.address), &h));
    EXPECT_EQ(kernel, h);
  }
  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(kernel, name, sizeof name), 0u);
  std::string file = name;
  EXPECT_EQ("libpfkernel.so", file.substr(file.find_last_of('\\') + 1));

  // Its exports by name are the functions the program calls; loading and freeing it leaves it.
  EXPECT_EQ(reinterpret_cast<FARPROC>(&CreateFileA), GetProcAddress(kernel, "CreateFileA"));
  EXPECT_EQ(reinterpret_cast<FARPROC>(&LoadLibraryA), GetProcAddress(kernel, "LoadLibraryA"));
  EXPECT_EQ(kernel, LoadLibraryA("pfkernel.dll"));
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_EQ(kernel, GetModuleHandleA("PFKERNEL.DLL"));
  EXPECT_EQ(reinterpret_cast<FARPROC>(&GetTickCount), GetProcAddress(kernel, "GetTickCount"));
}

TEST_F(ModuleTest, ResourceImageOfAModule) {
  HMODULE a = LoadLibraryA("pfmodtest_a.DLL");
  HMODULE sib = LoadLibraryA("pfmodtest_sib.DLL");
  ASSERT_TRUE(a && sib);
  const BYTE* data = nullptr;
  // Starts with a wrong size, so a call that forgets to store the size is noticed.
  size_t size = 99;
  ASSERT_TRUE(pf::ModuleResourceImage(a, &data, &size));
  ASSERT_EQ(8u, size);
  EXPECT_EQ(0x20, data[4]);
  // The variables still hold the image of the first module. A module without resources is a
  // success, and must overwrite them with null and 0.
  ASSERT_TRUE(pf::ModuleResourceImage(sib, &data, &size));
  EXPECT_EQ(nullptr, data);
  EXPECT_EQ(0u, size);
  EXPECT_FALSE(pf::ModuleResourceImage(a, nullptr, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(sib));
}

void* FreeAndExit(void* arg) {
  // This call ends the thread, so control does not come back and no return statement is needed.
  // The 7 is the thread's exit code.
  FreeLibraryAndExitThread(static_cast<HMODULE>(arg), 7);
}

TEST_F(ModuleTest, FreeLibraryAndExitThread) {
  HMODULE a = LoadLibraryA("pfmodtest_a.DLL");
  ASSERT_NE(nullptr, a);
  pthread_t t;
  // The new thread takes over the only reference; the test must not free the module again.
  ASSERT_EQ(0, pthread_create(&t, nullptr, FreeAndExit, a));
  void* result = nullptr;
  // Joining waits until the module is freed, so the journal and the handle can be checked without
  // a race. The exit code arrives as the pointer value.
  ASSERT_EQ(0, pthread_join(t, &result));
  EXPECT_EQ(7u, reinterpret_cast<uintptr_t>(result));
  EXPECT_EQ(2u, Log().size()) << "attached and detached";
  EXPECT_EQ(nullptr, GetModuleHandleA("pfmodtest_a"));
}

}  // namespace
