// The tool-DLL shell: the entry the runner calls, the per-run static data, the exit route and the
// reporting interface. See dllshell.h for what a run looks like and what tools keep to.
#include "dllshell.h"

#include <dlfcn.h>
#include <link.h>
#include <pf/module.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "shellrun.h"

// Build choices of the tool DLL, defined in its generated export table.
extern "C" PF_MODULE_LOCAL const int pfshell_cmdline_between;
extern "C" PF_MODULE_LOCAL const int pfshell_console_break;

// The program's entry (its `main`, renamed by dllshell_crt.h).
int dllshell_main(int argc, char** argv);

// Everything in this section outlives the restore of the static data at the start of a run: the
// copy of the writable data skips it. The linker names its bounds.
extern "C" PF_MODULE_LOCAL char __start_pfshell_keep[];
extern "C" PF_MODULE_LOCAL char __stop_pfshell_keep[];

namespace pfshell {

PF_SHELL_KEEP Lasting g_keep;

namespace {

constexpr const char* kWrongVersionText = "Fatal Error: IDE Using Improper Version of DLLSHELL";
constexpr const char* kWrongVersionCaption = "Version Control";

// The ends of a run, thrown from `exit` and fatal errors and caught in DllEntry. Not derived from
// std::exception, so that a tool's own handlers for its errors let them pass.
struct ExitRun {
  int code;
};
struct FatalRun {};

// Copies between the module's data and a block. Plain byte stores: the data holds the sanitizer's
// poisoned gaps between globals, which the checked copy routines would refuse to touch.
__attribute__((no_sanitize("address", "undefined"))) void RawCopy(void* dst, const void* src, size_t n) {
  volatile unsigned char* d = static_cast<volatile unsigned char*>(dst);
  const volatile unsigned char* s = static_cast<const volatile unsigned char*>(src);
  for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

struct FindData {
  uintptr_t anchor;
  bool found;
  Range writable[kMaxRanges];
  int writableCount;
  uintptr_t relroBegin, relroEnd;
};

int FindModuleData(struct dl_phdr_info* info, size_t, void* arg) {
  FindData* fd = static_cast<FindData*>(arg);
  bool mine = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && fd->anchor >= begin && fd->anchor < begin + ph.p_memsz) mine = true;
  }
  if (!mine) return 0;
  fd->found = true;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_W) && fd->writableCount < kMaxRanges) {
      fd->writable[fd->writableCount++] = {begin, begin + ph.p_memsz};
    } else if (ph.p_type == PT_GNU_RELRO) {
      fd->relroBegin = begin;
      fd->relroEnd = begin + ph.p_memsz;
    }
  }
  return 1;
}

// Adds [begin, end) less the keep section to the image's ranges.
void AddRange(uintptr_t begin, uintptr_t end) {
  uintptr_t keepBegin = reinterpret_cast<uintptr_t>(__start_pfshell_keep);
  uintptr_t keepEnd = reinterpret_cast<uintptr_t>(__stop_pfshell_keep);
  auto add = [](uintptr_t b, uintptr_t e) {
    if (e > b && g_keep.rangeCount < kMaxRanges) g_keep.ranges[g_keep.rangeCount++] = {b, e};
  };
  if (keepEnd <= begin || keepBegin >= end) {
    add(begin, end);
    return;
  }
  add(begin, keepBegin);
  add(keepEnd, end);
}

// The module's writable data, found once: its writable load segments without the part that the
// dynamic linker makes read-only after relocation.
bool LocateData() {
  if (g_keep.located) return g_keep.imageSize > 0;
  g_keep.located = true;
  FindData fd{};
  fd.anchor = reinterpret_cast<uintptr_t>(&g_keep);
  dl_iterate_phdr(&FindModuleData, &fd);
  if (!fd.found) return false;
  for (int i = 0; i < fd.writableCount; ++i) {
    uintptr_t b = fd.writable[i].begin, e = fd.writable[i].end;
    if (fd.relroEnd > fd.relroBegin) {
      if (fd.relroBegin <= b && fd.relroEnd > b) b = fd.relroEnd < e ? fd.relroEnd : e;
      if (fd.relroBegin > b && fd.relroBegin < e) {
        AddRange(b, fd.relroBegin);
        b = fd.relroEnd < e ? fd.relroEnd : e;
      }
    }
    AddRange(b, e);
  }
  size_t size = 0;
  for (int i = 0; i < g_keep.rangeCount; ++i) size += g_keep.ranges[i].end - g_keep.ranges[i].begin;
  g_keep.imageSize = size;
  return size > 0;
}

void SaveData(unsigned char* block) {
  for (int i = 0; i < g_keep.rangeCount; ++i) {
    size_t n = g_keep.ranges[i].end - g_keep.ranges[i].begin;
    RawCopy(block, reinterpret_cast<void*>(g_keep.ranges[i].begin), n);
    block += n;
  }
}

void LoadData(const unsigned char* block) {
  for (int i = 0; i < g_keep.rangeCount; ++i) {
    size_t n = g_keep.ranges[i].end - g_keep.ranges[i].begin;
    RawCopy(reinterpret_cast<void*>(g_keep.ranges[i].begin), block, n);
    block += n;
  }
}

// A movable global block and its locked address.
struct Block {
  HGLOBAL handle = nullptr;
  unsigned char* data = nullptr;
  bool Alloc(size_t size, UINT flags) {
    handle = GlobalAlloc(flags, size);
    if (!handle) return false;
    data = static_cast<unsigned char*>(GlobalLock(handle));
    if (!data) {
      GlobalFree(handle);
      handle = nullptr;
      return false;
    }
    return true;
  }
  void Free() {
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
    handle = nullptr;
    data = nullptr;
  }
};

FARPROC RunnerProc(const char* name) {
  if (!g_keep.runner) g_keep.runner = LoadLibraryA("runhouse.DLL");
  return g_keep.runner ? GetProcAddress(g_keep.runner, name) : nullptr;
}

void ReportShellMessage(Run* run, const char* text, tToolMsgType type) {
  if (!run || !run->callbacks.ReportMessage) return;
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = const_cast<char*>(text);
  msg.msgType = type;
  msg.fileName = const_cast<char*>("");
  msg.lineNumber = -1;
  msg.colNumber = -1;
  msg.msgNumber = 0;
  run->callbacks.ReportMessage(&msg);
}

// Win32s gives tools the runner's environment block in place of their own; the platform reports
// itself as 3.x there.
bool OnWin32s() {
  DWORD v = GetVersion();
  return (v & 0xFF) == 3 && ((v >> 8) & 0xFF) < 12;
}

void UseToolEnvironment(Run* run) {
  if (!OnWin32s()) return;
  auto get = reinterpret_cast<void* (*)(void)>(RunnerProc("_GetRTLEnvironmentVariable"));
  const char* block = get ? static_cast<const char*>(get()) : nullptr;
  if (!block) return;
  size_t count = 0;
  for (const char* p = block; *p; p += std::strlen(p) + 1) ++count;
  char** table = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
  if (!table) return;
  size_t i = 0;
  for (const char* p = block; *p; p += std::strlen(p) + 1) table[i++] = const_cast<char*>(p);
  run->savedEnviron = environ;
  run->environTable = table;
  environ = table;
  run->environSwapped = true;
}

void RestoreEnvironment(Run* run) {
  if (!run->environSwapped) return;
  environ = run->savedEnviron;
  std::free(run->environTable);
  run->environSwapped = false;
}

// Runs what the program registered during this run, last first: its atexit procedures when
// `procedures` is set, and always the destructors of the static objects it built (they hold what
// the run allocated, and the next run starts from the data as loaded, where they are unbuilt
// again). An `exit` from one of them ends the run with its code and leaves the further atexit
// procedures uncalled; the destructors still run.
int RunTermination(Run* run, int result, bool procedures) {
  while (run->exitCount > 0) {
    ExitProc entry = run->exitProcs[--run->exitCount];
    if (!entry.destroy && !procedures) continue;
    try {
      if (entry.destroy) {
        entry.destroy(entry.object);
      } else {
        entry.plain();
      }
    } catch (const ExitRun& e) {
      result = e.code;
      procedures = false;
    } catch (const FatalRun&) {
      result = -1;
      procedures = false;
    }
  }
  return result;
}

int CallMain(Run* run, int argc, char** argv) {
  try {
    ++g_keep.nesting;
    run->mainEntered = true;
    return dllshell_main(argc, argv);
  } catch (const ExitRun& e) {
    return e.code;
  } catch (const FatalRun&) {
    run->fatal = true;
    return -1;
  } catch (const std::bad_alloc&) {
    ReportShellMessage(run, "Out of memory", eMsgFatalError);
    run->fatal = true;
    return -1;
  } catch (const std::exception& e) {
    ReportShellMessage(run, e.what(), eMsgFatalError);
    run->fatal = true;
    return -1;
  }
}

}  // namespace

Run* CurrentRun() { return g_keep.current; }

}  // namespace pfshell

using namespace pfshell;

extern "C" int DllShellEntry(int argc, char** argv, tToolCallbacks* callbacks) {
  if (!callbacks || callbacks->version != TOOL_CALLBACKS_VERSION) {
    MessageBoxA(nullptr, kWrongVersionText, kWrongVersionCaption, MB_OK | MB_ICONHAND);
    return 1;
  }
  Run run{};
  run.callbacks = *callbacks;

  Block saved;
  if (!g_keep.pristine) {
    if (!LocateData()) return 1;
    Block image;
    if (!image.Alloc(g_keep.imageSize, GMEM_MOVEABLE)) return 1;
    SaveData(image.data);
    g_keep.pristine = image.handle;
    g_keep.pristineData = image.data;
  } else {
    if (g_keep.nesting > 0) {
      if (!saved.Alloc(g_keep.imageSize, GMEM_MOVEABLE)) return 1;
      SaveData(saved.data);
    }
    LoadData(g_keep.pristineData);
  }

  run.outer = g_keep.current;
  g_keep.current = &run;
  UseToolEnvironment(&run);

  int result = CallMain(&run, argc, argv);
  --g_keep.nesting;
  result = RunTermination(&run, result, result >= 0 && !run.fatal);

  RestoreEnvironment(&run);
  CloseRunFiles(&run);
  g_keep.current = run.outer;
  std::memset(&run.callbacks, 0, sizeof run.callbacks);
  if (saved.handle) {
    LoadData(saved.data);
    saved.Free();
  }
  return result;
}

extern "C" int DllShellVersion(void) { return 0; }
extern "C" int DllShellInterfaceVersion(void) { return TOOL_INTERFACE_VERSION; }

// ---- exit route ----

extern "C" [[noreturn]] void dllshell_exit(int code) {
  if (g_keep.current) throw ExitRun{code};
  std::exit(code);
}

namespace {

bool AddExitProc(Run* run, const ExitProc& entry) {
  // FIXME: past kMaxExitProcs registrations in one run, further ones are refused: such atexit
  // procedures fail, such static objects are never destroyed (their memory stays taken).
  if (run->exitCount >= kMaxExitProcs) return false;
  run->exitProcs[run->exitCount++] = entry;
  return true;
}

}  // namespace

extern "C" int dllshell_atexit(void (*proc)(void)) {
  Run* run = g_keep.current;
  if (!run) return std::atexit(proc);
  if (!proc) return -1;
  return AddExitProc(run, {proc, nullptr, nullptr}) ? 0 : -1;
}

// The module's destructor registrations of static objects (the compiler's calls for globals and
// function-local statics; atexit of code built without dllshell_crt.h comes here too). Those made
// during a run belong to the run: its data is put back to the state at load when the next run
// starts, so the object is built again then and a registration with the C runtime would destroy
// the same storage once per run when the module goes. Those made outside a run (at load) stay the
// C runtime's.
extern "C" int __real___cxa_atexit(void (*destroy)(void*), void* object, void* dso);
extern "C" int __wrap___cxa_atexit(void (*destroy)(void*), void* object, void* dso) {
  Run* run = g_keep.current;
  if (!run) return __real___cxa_atexit(destroy, object, dso);
  if (!destroy) return -1;
  return AddExitProc(run, {nullptr, destroy, object}) ? 0 : -1;
}

extern "C" [[noreturn]] void dllshell_fatal(const char* text) {
  const char* shown = text ? text : "";
  if (std::strlen(shown) >= 2) {
    if (std::strncmp(shown + 2, "Thread error", 12) == 0) {
      shown = "Thread error (out of memory?)";
    } else if (std::strncmp(shown + 2, "Semaphore error", 15) == 0) {
      shown = "Semaphore error (out of memory?)";
    }
  }
  Run* run = g_keep.current;
  if (!run) {
    std::fputs(shown, stderr);
    std::fputs("\n", stderr);
    std::abort();
  }
  ReportShellMessage(run, shown, eMsgFatalError);
  run->fatal = true;
  throw FatalRun{};
}

extern "C" int dllshell_running(void) { return g_keep.current != nullptr; }

// ---- reporting interface ----

extern "C" int dllshell_yield(void) {
  Run* run = g_keep.current;
  if (!run || run->callbacks.YieldMode != yieldOften || !run->callbacks.ReportProgress) return 0;
  return run->callbacks.ReportProgress(-1) ? 1 : 0;
}

extern "C" int dllshell_progress(long lines) {
  Run* run = g_keep.current;
  if (!run) return 0;
  if (run->callbacks.LineReportMode == reportByFile) {
    run->pendingLines = lines;
    if (run->callbacks.YieldMode != yieldOften) return 0;
  }
  if (!run->callbacks.ReportProgress) return 0;
  return run->callbacks.ReportProgress(static_cast<LONG>(lines)) ? 1 : 0;
}

extern "C" void dllshell_file(const char* name, int level) {
  Run* run = g_keep.current;
  if (!run) return;
  if (run->callbacks.LineReportMode == reportByFile) {
    if (run->callbacks.ReportProgress) run->callbacks.ReportProgress(static_cast<LONG>(run->pendingLines));
    run->pendingLines = 0;
  }
  if (run->callbacks.ReportFile) run->callbacks.ReportFile(name, level);
}

extern "C" void dllshell_target(const char* name) {
  Run* run = g_keep.current;
  if (run && run->callbacks.ReportTarget) run->callbacks.ReportTarget(name, targetNotice);
}

extern "C" void dllshell_message(const tToolMsg* msg) {
  Run* run = g_keep.current;
  if (run && run->callbacks.ReportMessage) run->callbacks.ReportMessage(msg);
}

extern "C" void dllshell_activity(const tToolData* data) {
  Run* run = g_keep.current;
  if (run && run->callbacks.ReportActivity) run->callbacks.ReportActivity(data);
}

extern "C" void dllshell_cmdline1(const char* text) {
  Run* run = g_keep.current;
  if (!run || !run->callbacks.ReportMessage) return;
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = const_cast<char*>(text);
  msg.msgType = eMsgToolCmdLine;
  msg.fileName = nullptr;
  msg.lineNumber = -1;
  msg.colNumber = -1;
  msg.msgNumber = 0;
  run->callbacks.ReportMessage(&msg);
}

extern "C" void dllshell_cmdline(int argc, char** argv) {
  if (argc <= 0 || !argv || !argv[0]) return;
  size_t size = 1;
  for (int i = 0; i < argc && argv[i]; ++i) size += std::strlen(argv[i]) + 1;
  char* text = static_cast<char*>(std::malloc(size));
  if (!text) {
    dllshell_cmdline1(argv[0]);
    return;
  }
  char* p = text;
  for (int i = 0; i < argc && argv[i]; ++i) {
    if (pfshell_cmdline_between && i > 0) *p++ = ' ';
    size_t n = std::strlen(argv[i]);
    std::memcpy(p, argv[i], n);
    p += n;
    if (!pfshell_cmdline_between) *p++ = ' ';
  }
  *p = '\0';
  dllshell_cmdline1(text);
  std::free(text);
}

namespace {

void BindHooks(Run* run) {
  if (run->hooksBound) return;
  run->hooksBound = true;
  auto retrieveTranslate = reinterpret_cast<tTranslateCallback (*)(void)>(RunnerProc("RetrieveTranslateCallback"));
  auto retrieveDispose = reinterpret_cast<tDisposeCallback (*)(void)>(RunnerProc("RetrieveDisposeCallback"));
  if (retrieveTranslate) run->translate = retrieveTranslate();
  if (retrieveDispose) run->dispose = retrieveDispose();
}

}  // namespace

extern "C" char* dllshell_translate(const char* name, int mode) {
  Run* run = g_keep.current;
  if (!run) return const_cast<char*>(name);
  BindHooks(run);
  return run->translate ? run->translate(name, mode) : const_cast<char*>(name);
}

extern "C" void dllshell_dispose(char* name) {
  Run* run = g_keep.current;
  if (!run) return;
  BindHooks(run);
  // Without a translate hook the name was handed back as it came, so there is nothing to free.
  if (run->translate && run->dispose) run->dispose(name);
}

extern "C" int dllshell_compiler_flags(void) {
  auto get = reinterpret_cast<int (*)(void)>(RunnerProc("_GetCompilerFlags"));
  auto set = reinterpret_cast<int (*)(int)>(RunnerProc("_SetCompilerFlags"));
  if (!get || !set) return 0;
  int flags = get();
  set(flags & ~(COMPILER_FLAG_NEW_BUILD | COMPILER_FLAG_STATE_CHANGED));
  return flags;
}

extern "C" int dllshell_shell_flags(void) {
  auto get = reinterpret_cast<int (*)(void)>(RunnerProc("_GetShellFlags"));
  auto set = reinterpret_cast<int (*)(int)>(RunnerProc("_SetShellFlags"));
  if (!get || !set) return 0;
  int flags = get();
  set(flags & ~SHELL_FLAG_NEW_BUILD);
  return flags;
}

extern "C" void* dllshell_buffer(unsigned size) {
  if (g_keep.buffer && g_keep.bufferSize == size) return g_keep.bufferData;
  if (g_keep.buffer) {
    GlobalUnlock(g_keep.buffer);
    GlobalFree(g_keep.buffer);
    g_keep.buffer = nullptr;
    g_keep.bufferData = nullptr;
    g_keep.bufferSize = 0;
  }
  Block block;
  if (!block.Alloc(size ? size : 1, GHND)) return nullptr;
  g_keep.buffer = block.handle;
  g_keep.bufferData = block.data;
  g_keep.bufferSize = size;
  return block.data;
}

extern "C" void dllshell_on_unload(void (*proc)(void)) { g_keep.unload = proc; }

extern "C" int dllshell_break_flag(void) { return g_keep.breakFlag.load(); }
extern "C" void dllshell_clear_break_flag(void) { g_keep.breakFlag.store(0); }

// ---- DLL notifications ----

namespace {

// The modules this one needs (the layer's libraries above all) stay in the process once it is
// loaded, as system modules do: they start threads of their own (the reaper of a started program,
// watchers) that may still be finishing when the tool's last run ends, and unloading a library
// that only this module brought in would pull its code from under them.
int PinNeededModules(struct dl_phdr_info* info, size_t, void* arg) {
  uintptr_t anchor = *static_cast<uintptr_t*>(arg);
  const ElfW(Dyn)* dynamic = nullptr;
  bool mine = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && anchor >= begin && anchor < begin + ph.p_memsz) mine = true;
    if (ph.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(begin);
  }
  if (!mine) return 0;
  if (!dynamic) return 1;
  uintptr_t strings = 0;
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_STRTAB) strings = d->d_un.d_ptr;
  }
  if (!strings) return 1;
  // The dynamic linker rewrites the table's addresses to loaded ones on most hosts, not on all.
  if (strings < info->dlpi_addr) strings += info->dlpi_addr;
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag != DT_NEEDED) continue;
    const char* name = reinterpret_cast<const char*>(strings + d->d_un.d_val);
    if (void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
  return 1;
}

BOOL WINAPI ConsoleBreak(DWORD) {
  g_keep.breakFlag.store(1);
  return TRUE;
}

BOOL WINAPI ShellDllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    uintptr_t anchor = reinterpret_cast<uintptr_t>(&g_keep);
    dl_iterate_phdr(&PinNeededModules, &anchor);
    if (pfshell_console_break) SetConsoleCtrlHandler(&ConsoleBreak, TRUE);
  } else if (reason == DLL_PROCESS_DETACH) {
    if (g_keep.unload) g_keep.unload();
    if (pfshell_console_break) SetConsoleCtrlHandler(&ConsoleBreak, FALSE);
    if (g_keep.buffer) {
      GlobalUnlock(g_keep.buffer);
      GlobalFree(g_keep.buffer);
      g_keep.buffer = nullptr;
    }
    if (g_keep.pristine) {
      GlobalUnlock(g_keep.pristine);
      GlobalFree(g_keep.pristine);
      g_keep.pristine = nullptr;
    }
    // The runner stays referenced: freeing a module from inside another module's detach would
    // re-enter the loader.
  }
  return TRUE;
}

}  // namespace

PF_DLL_ENTRY(ShellDllMain)
