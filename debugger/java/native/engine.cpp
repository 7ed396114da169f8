// The native half of the engine. One debug worker thread makes every create, wait and continue
// of the debugging interface (the thread that creates a program is the only one that may wait
// for its events); the engine's callers hand it requests through semaphores. A symbol-loader
// thread reads the CodeView of each module the program loads. Run control, breakpoints and the
// call list work on the current process and thread.
#include "engine.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cvview.h"
#include "lendecode.h"
#include "omflink.h"
#include "pf/bytes.h"
#include "pf/hostpath.h"
#include "pf/w32dbg.h"
#include "texts.h"

namespace sleuth {

// The environment variable that tells the program's part of the transport it runs under the
// engine. It goes only into the environment given to the program's creation.
constexpr char kMarkerVariable[] = "$$dedaol$won$si$htuels$$";
// The helper thread of the transport announces itself at a breakpoint with these in ESI and
// EDI, its data area in EDX and its thread id in EAX; the data area starts with the version.
constexpr uint32_t kMarkerEsi = 0x4B6C7470u;  // "ptlK"
constexpr uint32_t kMarkerEdi = 0x7073706Bu;  // "kpsp"
constexpr uint32_t kTransportVersion = 0x00010001u;

namespace native {

using w32dbg::CONTEXT;
using w32dbg::DEBUG_EVENT;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Windows 95 answers GetVersion with both top bits set.
bool OnWindows95() { return (GetVersion() & 0xC0000000u) == 0xC0000000u; }

std::string FilePart(const std::string& s) {
  size_t at = s.find_last_of("\\/");
  return at == std::string::npos ? s : s.substr(at + 1);
}

struct Module {
  int id = 0;
  bool loaded = false;
  std::string path;  // as the program names it
  uint32_t base = 0;
  std::unique_ptr<CvView> cv;
};

// The symbol found for an address or a name, and where it lives.
struct Lookup {
  int moduleId = 0;
  int kind = 1;
  int module = -1;
  uint32_t record = 0;
  std::string name;
  uint32_t address = 0;
  uint16_t segment = 0;
  uint16_t type = 0;
  uint32_t length = 0;
};

struct ThreadRec {
  DWORD id = 0;
  HANDLE handle = nullptr;
};

struct Slot {
  uint32_t address = 0;
  int length = 0, access = 0;
  bool used = false, disabled = false;
};

struct Bpt {
  uint8_t flags = 1;  // 1 code, 2 data, 4 step-into marker, 8 temporary, 16 conditional
  uint32_t address = 0;
  bool enabled = true;
  int limit = 0;   // conditional: the count limit; data: the size
  int hits = 0;    // conditional: hits so far; data: access code
  std::string condition;
  uint32_t expression = 0;  // conditional: the linked expression object evaluating the condition
  bool saved = false;  // code: the original byte read
  uint8_t mask = 0;    // data: the debug-register slots
  uint8_t original = 0;
  bool inserted = false;
  bool marked = false;
};

struct ExceptionEntry {
  uint32_t code = 0;
  std::optional<std::string> name;
  int action = 0;
};

// Internal event codes.
enum Code {
  kNothing = 0, kFailure = 1, kStepDone = 2, kBreakpoint = 3, kGoStep = 4, kException = 5, kPass = 6,
  kDllLoad = 7, kDllUnload = 8, kThreadNew = 9, kThreadEnd = 10, kExit = 11, kOutput = 12, kBreakIn = 13,
  kMarker = 14, kInSymbols = 15,
};

}  // namespace native
using namespace native;

struct NativeEngine::State {
  NativeHost host;
  Texts& texts;

  // ---- the debug worker ----
  std::thread worker;
  HANDLE semRequest = nullptr, semCreated = nullptr, semContinued = nullptr, semEvented = nullptr;
  int request = 0;  // 0 wait, 1 create, 2 continue, 3 end the worker
  std::string createApp, createCmd, createDir, createEnv;
  PROCESS_INFORMATION createPi{};
  BOOL result = FALSE;
  DWORD resultError = 0, continueStatus = 0;
  DEBUG_EVENT event{};
  bool eventOk = false;
  DWORD waitMillis = INFINITE;
  bool eventTaken = false;  // the last event waits to be continued

  // ---- the symbol loader ----
  std::thread loader;
  std::mutex loaderLock;
  std::condition_variable loaderCv, loaderDoneCv;
  bool loaderEnabled = false, loaderQuit = false, loaderBusy = false;
  unsigned loaderWakes = 0, loaderRounds = 0;
  std::recursive_mutex modLock;  // held by the loader while it reads a module, and by readers
  std::list<Module> modules;
  int nextModuleId = 1;

  // ---- process and threads ----
  DWORD pid = 0;
  HANDLE process = nullptr;
  std::vector<ThreadRec> threads;  // newest first
  DWORD curTid = 0;
  HANDLE curThread = nullptr;
  uint32_t imageBase = 0;
  bool starting = false;
  std::atomic<bool> loaded{false}, running{false};
  bool threadsChanged = true;

  // ---- run control ----
  bool goInProgress = false, atBreakpoint = false, stepping = false;
  uint32_t stepOverTarget = 0;
  std::vector<std::pair<uint32_t, uint8_t>> planted;
  std::atomic<bool> plantedFlag{false};
  std::mutex breakLock;  // a break request against the run's own handling of its breaks and end

  // Puts back the bytes a break request planted; true when there were any.
  bool RestorePlanted() {
    if (!plantedFlag) return false;
    for (auto& [a, byte] : planted) Write(a, &byte, 1);
    planted.clear();
    plantedFlag = false;
    return true;
  }
  uint32_t lastException = 0;
  DWORD lastError = 0;

  // ---- transport ----
  bool attached = false;
  int attachAttempts = 0;
  DWORD helperTid = DWORD(-1);
  uint32_t dataArea = 0;
  uint32_t block[4] = {};

  // ---- breakpoints ----
  std::list<Bpt> bpts;
  Slot slots[4];
  int freeSlots = 4;
  bool bptsChanged = true, enableChanged = false;
  std::vector<VEBptEntryRec> bptArray;

  // ---- call list ----
  std::vector<VECallEntryRec> calls;
  bool callsChanged = false;
  uint32_t lastTopFp = 0, lastTopProc = 0;
  uint32_t stopProc = 0;
  bool haveStopProc = false;

  // ---- threads and exceptions ----
  std::vector<VEThreadEntryRec> threadArray;
  int threadCurrent = 0;
  std::list<ExceptionEntry> exceptions;

  // ---- symbol cache ----
  std::vector<std::pair<uint32_t, Lookup>> cache;
  size_t cacheNext = 0;

  explicit State(NativeHost h) : host(std::move(h)), texts(*host.texts) {
    semRequest = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    semCreated = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    semContinued = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    semEvented = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    worker = std::thread([this] { WorkerLoop(); });
    loader = std::thread([this] { LoaderLoop(); });
  }

  ~State() {
    if (loaded) EndProgram();
    request = 3;
    ReleaseSemaphore(semRequest, 1, nullptr);
    worker.join();
    {
      std::lock_guard<std::mutex> g(loaderLock);
      loaderQuit = true;
    }
    loaderCv.notify_all();
    loader.join();
    for (HANDLE h : {semRequest, semCreated, semContinued, semEvented}) CloseHandle(h);
    ClearCalls();
    FreeBptArray();
  }

  // ---------------------------------------------------------------- the worker
  void WorkerLoop() {
    for (;;) {
      WaitForSingleObject(semRequest, INFINITE);
      const int r = request;
      request = 0;
      if (r == 3) return;
      if (r == 1) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::vector<char> cmd(createCmd.begin(), createCmd.end());
        cmd.push_back(0);
        result = w32dbg::CreateProcessA(createApp.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                                        createEnv.data(), createDir.empty() ? nullptr : createDir.c_str(), &si,
                                        &createPi);
        resultError = result ? 0 : GetLastError();
        ReleaseSemaphore(semCreated, 1, nullptr);
      } else if (r == 2) {
        result = w32dbg::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        resultError = result ? 0 : GetLastError();
        ReleaseSemaphore(semContinued, 1, nullptr);
      } else {
        eventOk = w32dbg::WaitForDebugEvent(&event, waitMillis);
        resultError = eventOk ? 0 : GetLastError();
        ReleaseSemaphore(semEvented, 1, nullptr);
      }
    }
  }

  void HandOver(int r, HANDLE done) {
    request = r;
    ReleaseSemaphore(semRequest, 1, nullptr);
    WaitForSingleObject(done, INFINITE);
  }

  bool WorkerCreate(const std::string& app, const std::string& cmd, const std::string& dir, const std::string& env,
                    PROCESS_INFORMATION* pi) {
    createApp = app;
    createCmd = cmd;
    createDir = dir;
    createEnv = env;
    HandOver(1, semCreated);
    *pi = createPi;
    if (result) eventTaken = false;
    lastError = resultError;
    return result;
  }

  // Waits for the next event (at most `millis`); an event taken is continued by the next
  // WorkerContinue. After a wait that timed out there is nothing to continue.
  bool WorkerWait(DEBUG_EVENT* ev, DWORD millis = INFINITE) {
    waitMillis = millis;
    HandOver(0, semEvented);
    if (!eventOk) return lastError = resultError, false;
    *ev = event;
    eventTaken = true;
    return true;
  }

  bool WorkerContinue(DWORD status) {
    if (!eventTaken) return true;
    continueStatus = status;
    HandOver(2, semContinued);
    if (!result) lastError = resultError;
    else eventTaken = false;
    return result;
  }

  // ---------------------------------------------------------------- the symbol loader
  void LoaderLoop() {
    std::unique_lock<std::mutex> lk(loaderLock);
    for (;;) {
      loaderCv.wait(lk, [&] { return loaderQuit || (loaderWakes && loaderEnabled); });
      if (loaderQuit) return;
      loaderWakes = 0;
      loaderBusy = true;
      lk.unlock();
      ReadPendingModules();
      lk.lock();
      loaderBusy = false;
      ++loaderRounds;
      loaderDoneCv.notify_all();
    }
  }

  void ReadPendingModules() {
    std::lock_guard<std::recursive_mutex> g(modLock);
    for (auto it = modules.begin(); it != modules.end();) {
      if (it->cv) {
        ++it;
        continue;
      }
      // A name without a folder is a library beside the program.
      std::string path = it->path;
      if (path.find_first_of("\\/:") == std::string::npos) {
        size_t slash = appPath.find_last_of("\\/");
        if (slash != std::string::npos) path = appPath.substr(0, slash + 1) + path;
      }
      std::string host = pf::HostFileName(path);
      std::ifstream f(host, std::ios::binary);
      auto view = std::make_unique<CvView>();
      std::string why = f ? view->Load(std::vector<uint8_t>((std::istreambuf_iterator<char>(f)),
                                                            std::istreambuf_iterator<char>()))
                          : std::string("cannot open");
      if (!why.empty()) {
        it = modules.erase(it);  // its symbols are unknown
        continue;
      }
      it->cv = std::move(view);
      ++it;
    }
  }

  // Wakes the loader; with `wait` returns once it has read what is pending.
  void WakeLoader(bool wait) {
    std::unique_lock<std::mutex> lk(loaderLock);
    if (!loaderEnabled) return;
    ++loaderWakes;
    // A reading under way may have begun before what is pending now: wait for the next one.
    const unsigned until = loaderRounds + (loaderBusy ? 2 : 1);
    loaderCv.notify_all();
    if (wait) loaderDoneCv.wait(lk, [&] { return loaderRounds >= until || loaderQuit; });
  }

  void EnableLoader(bool on) {
    {
      std::lock_guard<std::mutex> g(loaderLock);
      if (loaderEnabled == on) return;
      loaderEnabled = on;
    }
    if (on) WakeLoader(true);
  }

  void AppendModule(const std::string& path, uint32_t base) {
    {
      std::lock_guard<std::recursive_mutex> g(modLock);
      Module m;
      m.id = nextModuleId++;
      m.loaded = true;
      m.path = path;
      m.base = base;
      modules.push_back(std::move(m));
    }
    WakeLoader(false);
  }

  void RemoveModule(uint32_t base) {
    std::lock_guard<std::recursive_mutex> g(modLock);
    modules.remove_if([&](const Module& m) { return m.base == base; });
  }

  void ClearModules() {
    std::lock_guard<std::recursive_mutex> g(modLock);
    modules.clear();
  }

  const Module* ModuleById(int id) {
    for (const Module& m : modules)
      if (m.id == id && m.cv) return &m;
    return nullptr;
  }

  // ---------------------------------------------------------------- symbols
  static Lookup FromSym(const Module& m, const CvSymbol& s) {
    Lookup l;
    l.moduleId = m.id;
    l.kind = s.kind;
    l.module = s.module;
    l.record = s.record;
    l.name = s.name;
    auto base = m.cv->SegmentBase(s.segment);
    l.address = (base ? *base : 0) + s.offset + m.base;
    l.segment = s.segment;
    l.type = s.type;
    l.length = s.length;
    return l;
  }

  // Functions of linked code first (not those patched in: the program's name is theirs), then
  // the modules' symbols.
  std::optional<Lookup> FindByName(const std::string& name, int mask) {
    for (const Incremental& e : incremental)
      if (!e.patched && e.name == name) {
        Lookup l;
        l.moduleId = e.moduleId;
        l.kind = 0;
        l.module = e.module;
        l.name = e.name;
        l.address = e.start;
        l.length = e.end - e.start;
        return l;
      }
    std::lock_guard<std::recursive_mutex> g(modLock);
    for (const Module& m : modules)
      if (m.cv)
        if (auto s = m.cv->FindByName(name, mask)) return FromSym(m, *s);
    return std::nullopt;
  }

  // kind 0: the procedure holding a code address; 1: the public at a data address.
  std::optional<Lookup> FindByAddress(int kind, uint32_t address) {
    for (auto& [a, l] : cache)
      if (a == address && l.kind == kind) return l;
    std::lock_guard<std::recursive_mutex> g(modLock);
    for (const Module& m : modules) {
      if (!m.cv || address < m.base) continue;
      auto s = kind == 0 ? m.cv->ProcAt(address - m.base) : m.cv->PublicAt(address - m.base);
      if (!s) continue;
      Lookup l = FromSym(m, *s);
      if (cache.size() < 32) cache.push_back({address, l});
      else cache[cacheNext] = {address, l}, cacheNext = (cacheNext + 1) % 32;
      return l;
    }
    return std::nullopt;
  }

  // Code with symbols: of the program's modules, or linked code with its procedure.
  bool HasSymbols(uint32_t address) { return FindByAddress(0, address).has_value() || IncrementalAt(address); }

  // The texts of the function holding a code address (of the program's symbols, else of linked
  // code): its name, its CodeView module's name and the module's file; false when none has it.
  bool NameTexts(uint32_t address, VEStrRef* function, VEStrRef* module, VEStrRef* path) {
    int moduleId = 0, index = 0;
    if (auto sym = FindByAddress(0, address)) {
      *function = texts.Add(sym->name);
      moduleId = sym->moduleId, index = sym->module;
    } else if (const Incremental* e = IncrementalAt(address)) {
      *function = texts.Add(e->name);
      moduleId = e->moduleId, index = e->module;
    } else {
      return false;
    }
    std::lock_guard<std::recursive_mutex> g(modLock);
    if (const Module* m = ModuleById(moduleId)) {
      *module = texts.Add(m->cv->ModuleName(index));
      *path = texts.Add(m->path);
    }
    return true;
  }

  // The line of a code address: the module, its source file, the line, the address where the
  // next line starts (0 for the last row of its block).
  struct LineAt {
    int moduleId = 0, module = 0;
    uint32_t fileEntry = 0;
    std::string file;
    int line = 0;
    uint32_t next = 0;
    bool incremental = false;  // a line of linked code
  };
  std::optional<LineAt> AddressToLine(uint32_t address) {
    if (const Incremental* e = IncrementalAt(address)) {
      const Linked* o = ObjectOf(*e);
      if (!o) return std::nullopt;
      auto it = std::upper_bound(o->lines.begin(), o->lines.end(), std::make_pair(address, uint16_t(0xFFFF)));
      if (it == o->lines.begin()) return std::nullopt;
      const auto& row = *(it - 1);
      LineAt r{e->moduleId, e->module, e->fileEntry, e->file, row.second, 0, true};
      while (it != o->lines.end() && it->second == row.second) ++it;
      if (it != o->lines.end() && it->first < e->end) r.next = it->first;
      return r;
    }
    auto sym = FindByAddress(0, address);
    if (!sym) return std::nullopt;
    std::lock_guard<std::recursive_mutex> g(modLock);
    const Module* m = ModuleById(sym->moduleId);
    if (!m) return std::nullopt;
    auto segBase = m->cv->SegmentBase(sym->segment);
    if (!segBase) return std::nullopt;
    const uint32_t off = address - m->base - *segBase;
    for (const CvSourceFile& f : m->cv->SourceFiles(sym->module))
      for (const CvLineBlock& b : f.blocks) {
        if (b.segment != sym->segment || off < b.start || off > b.end || b.offsets.empty()) continue;
        auto it = std::upper_bound(b.offsets.begin(), b.offsets.end(), off);
        if (it == b.offsets.begin()) continue;
        size_t i = size_t(it - b.offsets.begin()) - 1;
        LineAt r{m->id, sym->module, f.entry, f.name, b.lines[i], 0};
        // The next line begins at the first following row of another line.
        size_t k = i + 1;
        while (k < b.offsets.size() && b.lines[k] == b.lines[i]) ++k;
        if (k < b.offsets.size()) r.next = b.offsets[k] + *segBase + m->base;
        return r;
      }
    return std::nullopt;
  }

  // The smallest line start of the module above an address (for a function's last line).
  uint32_t NextLineStart(uint32_t address) {
    auto sym = FindByAddress(0, address);
    if (!sym) return 0;
    std::lock_guard<std::recursive_mutex> g(modLock);
    const Module* m = ModuleById(sym->moduleId);
    if (!m) return 0;
    uint32_t best = 0;
    for (int mod = 0; mod < m->cv->ModuleCount(); ++mod)
      for (const CvSourceFile& f : m->cv->SourceFiles(mod))
        for (const CvLineBlock& b : f.blocks) {
          auto base = m->cv->SegmentBase(b.segment);
          if (!base) continue;
          for (uint32_t o : b.offsets) {
            uint32_t a = o + *base + m->base;
            if (a > address && (!best || a < best)) best = a;
          }
        }
    return best;
  }

  // 0 and the address; 4 when the module is gone; 1 when the line has no code. With
  // `incremental`, the line is looked for in linked code of the record's source file.
  int LineToAddress(const VESrcInfoRec* rec, int line, uint32_t* address, bool inLinked = false) {
    if (inLinked) {
      for (const Incremental& e : incremental)
        if (e.moduleId == int(rec->className) && e.module == int(rec->classId) && e.fileEntry == rec->reserved)
          if (const Linked* o = ObjectOf(e))
            for (const auto& [at, l] : o->lines)
              if (l == line && at >= e.start && at < e.end) {
                *address = at;
                return 0;
              }
      return 1;
    }
    std::lock_guard<std::recursive_mutex> g(modLock);
    const Module* m = ModuleById(int(rec->className));
    if (!m) return 4;
    for (const CvSourceFile& f : m->cv->SourceFiles(int(rec->classId))) {
      if (f.entry != rec->reserved) continue;
      for (const CvLineBlock& b : f.blocks)
        for (size_t i = 0; i < b.lines.size(); ++i)
          if (b.lines[i] == line) {
            auto base = m->cv->SegmentBase(b.segment);
            if (!base) continue;
            *address = b.offsets[i] + *base + m->base;
            return 0;
          }
    }
    return 1;
  }

  // The size of a type of the program: of the module the current thread is in, else of the
  // program's image.
  uint32_t TypeSize(uint16_t type) {
    std::optional<Lookup> at = curThread ? FindByAddress(0, Eip()) : std::nullopt;
    std::lock_guard<std::recursive_mutex> g(modLock);
    const Module* m = at ? ModuleById(at->moduleId) : nullptr;
    for (const Module& each : modules)
      if (!m && each.cv && each.base == imageBase) m = &each;
    return m ? m->cv->TypeSize(type) : 0;
  }

  void FillNative(VESrcInfoRec* rec, uint32_t kind, const LineAt& l) {
    if (rec->kind != 2) texts.Free(rec->fileName);
    *rec = {kind, uint32_t(l.moduleId), uint32_t(l.module), l.fileEntry, texts.Add(l.file)};
  }

  // ---------------------------------------------------------------- process tables and context
  ThreadRec* FindThread(DWORD tid) {
    for (ThreadRec& t : threads)
      if (t.id == tid) return &t;
    return nullptr;
  }

  void SetCurrent(DWORD tid) {
    if (ThreadRec* t = FindThread(tid)) {
      curTid = tid;
      curThread = t->handle;
    }
  }

  bool GetContext(HANDLE thread, DWORD flags, CONTEXT* c) {
    memset(c, 0, sizeof *c);
    c->ContextFlags = flags;
    return thread && w32dbg::GetThreadContext(thread, c);
  }

  bool Read(uint32_t address, void* buffer, size_t n) {
    SIZE_T done = 0;
    return process && w32dbg::ReadProcessMemory(process, address, buffer, n, &done) && done == n;
  }
  bool Write(uint32_t address, const void* buffer, size_t n) {
    SIZE_T done = 0;
    bool ok = process && w32dbg::WriteProcessMemory(process, address, buffer, n, &done) && done == n;
    if (ok) w32dbg::FlushInstructionCache(process, address, n);
    return ok;
  }

  void FreeProcess() {
    for (ThreadRec& t : threads) CloseHandle(t.handle);
    threads.clear();
    if (process) CloseHandle(process);
    process = nullptr;
    pid = 0;
    curTid = 0;
    curThread = nullptr;
    threadsChanged = true;
  }

  // After the program ended: nothing of it stays.
  void Reset() {
    attached = false;
    attachAttempts = 0;
    helperTid = DWORD(-1);
    cache.clear();
    ResetCalls();
    ClearAllBpts();
    threadsChanged = true;
    goInProgress = false;
    stepOverTarget = 0;
    atBreakpoint = false;
    linked.clear();
    incremental.clear();
  }

  // ---------------------------------------------------------------- events
  void Message(const std::string& text) { host.line(text + "\n"); }

  int OnCreateProcess(const DEBUG_EVENT& ev) {
    ClearModules();
    starting = true;
    imageBase = ev.u.CreateProcessInfo.lpBaseOfImage;
    FreeProcess();
    pid = ev.dwProcessId;
    process = ev.u.CreateProcessInfo.hProcess;
    threads.insert(threads.begin(), ThreadRec{ev.dwThreadId, ev.u.CreateProcessInfo.hThread});
    if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
    SetCurrent(ev.dwThreadId);
    AppendModule(appPath, imageBase);
    int code;
    do code = Next(DBG_CONTINUE);
    while (code == kDllLoad || code == kOutput);
    starting = false;
    if (code == kBreakpoint) loaded = true;
    return code == kBreakpoint ? kNothing : kFailure;
  }

  std::optional<std::string> ReadName(uint32_t pointerAt, bool unicode) {
    uint32_t p = 0;
    if (!pointerAt || !Read(pointerAt, &p, 4) || !p) return std::nullopt;
    // The longest readable run of the name, found by halving steps.
    uint32_t len = 260, step = 130, good = 0;
    std::vector<char> buf(520);
    while (step) {
      if (Read(p, buf.data(), len)) {
        good = std::max(good, len);
        len += step;
      } else {
        len -= step;
      }
      len = std::min<uint32_t>(len, 520);
      step /= 2;
    }
    if (Read(p, buf.data(), len)) good = std::max(good, len);
    if (!good) return std::nullopt;
    Read(p, buf.data(), good);
    std::string name;
    if (unicode) {
      for (uint32_t i = 0; i + 1 < good; i += 2) {
        uint16_t c = uint16_t(uint8_t(buf[i]) | uint8_t(buf[i + 1]) << 8);
        if (!c) break;
        name += c < 0x100 ? char(c) : '?';
      }
    } else {
      name.assign(buf.data(), strnlen(buf.data(), good));
    }
    return name;
  }

  bool InStopList(uint32_t code) {
    for (const ExceptionEntry& e : exceptions)
      if (e.code == code && e.action == 1) return true;
    return false;
  }

  // The transport's helper announces itself at a breakpoint with its markers.
  bool AttachCheck(const DEBUG_EVENT* given) {
    if (attached) return true;
    helperTid = DWORD(-1);
    if (attachAttempts >= 2) return false;
    ++attachAttempts;
    DEBUG_EVENT ev{};
    if (given) {
      ev = *given;
    } else {
      // A program that neither announces the transport nor stops or ends is given a time limit
      // on the layer's clock (the test clock where one runs); the wait goes in slices.
      const ULONGLONG deadline = GetTickCount64() + kAttachWaitMillis;
      if (!WorkerContinue(DBG_CONTINUE)) return false;
      for (;;) {
        if (!WorkerWait(&ev, kAttachWaitSlice)) {
          if (lastError == ERROR_SEM_TIMEOUT && GetTickCount64() < deadline) continue;
          return false;
        }
        if (ev.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) break;
        if (ev.dwDebugEventCode != CREATE_THREAD_DEBUG_EVENT) {
          eventPending = ev;  // handled by whoever waits next
          return false;
        }
        threads.insert(threads.begin(), ThreadRec{ev.dwThreadId, ev.u.CreateThread.hThread});
        threadsChanged = true;
        if (!WorkerContinue(DBG_CONTINUE)) return false;
      }
    }
    ThreadRec* t = FindThread(ev.dwThreadId);
    CONTEXT c;
    if (!t || !GetContext(t->handle, CONTEXT_FULL, &c)) return false;
    if (c.Esi != kMarkerEsi && c.Edi != kMarkerEdi) return false;
    uint32_t b[4] = {};
    if (!Read(c.Edx, b, sizeof b) || b[0] != kTransportVersion) {
      host.error("cannot initialize transport layer (version error)");
      return false;
    }
    memcpy(block, b, sizeof b);
    dataArea = c.Edx;
    helperTid = c.Eax;
    // The helper parks itself once it is let go: a suspended thread would hold the whole program
    // on the emulator's back end, which has no per-thread stops.
    attached = true;
    threadsChanged = true;
    return true;
  }
  std::optional<DEBUG_EVENT> eventPending;
  bool waitFailed = false;
  static constexpr ULONGLONG kAttachWaitMillis = 10000;
  static constexpr DWORD kAttachWaitSlice = 100;

  // ---- transport calls ----
  // Where texts passed to the program's routines go in the transport's data area.
  static constexpr uint32_t kTextAt = 16, kTextMax = 1024 - kTextAt;
  std::atomic<bool> callInProgress{false};
  bool callFailed = false;
  CONTEXT callResult{};

  // The routine's breakpoint (or fault) ends the call: its registers are the results.
  void CompleteCall(DWORD tid, bool failed) {
    ThreadRec* t = FindThread(tid);
    if (!t || !GetContext(t->handle, CONTEXT_FULL, &callResult)) failed = true;
    callFailed = failed;
    callInProgress = false;
  }

  // Runs a routine of the program's part with A and B; false when no call was made. The
  // routine runs on the stopped current thread, whose registers are put back afterwards: the
  // helper thread only announces the transport. On a back end without all-stop a second thread
  // that stops while the first one's stop is handled garbles the link, so a call runs one thread
  // and only while the program is stopped (while a go runs no call is made).
  bool Call(uint32_t routine, uint32_t a, uint32_t b) {
    if (!attached || !process || running || !curThread) return false;
    CONTEXT saved;
    if (!GetContext(curThread, CONTEXT_FULL, &saved)) return false;
    CONTEXT call = saved;
    call.Eip = routine;
    call.Esi = a;
    call.Edi = b;
    call.Esp = (saved.Esp - 1024) & ~15u;
    if (!w32dbg::SetThreadContext(curThread, &call)) return false;
    const DWORD holder = curTid;
    callFailed = false;
    callInProgress = true;
    bool ended = false;
    for (int guard = 0; callInProgress && guard < 1000000; ++guard) {
      DEBUG_EVENT ev{};
      if (!WorkerContinue(DBG_CONTINUE) || !WorkerWait(&ev)) break;
      if (ev.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
        const auto& x = ev.u.Exception.ExceptionRecord;
        if (ev.dwThreadId != holder) {
          host.error("assert (kltransp.TransportDispatch):  non-matching thread IDs");
          continue;
        }
        if (x.ExceptionCode != EXCEPTION_BREAKPOINT)
          host.error("assert (kltransp.TransportDispatch):  internal exception");
        CompleteCall(ev.dwThreadId, x.ExceptionCode != EXCEPTION_BREAKPOINT);
        continue;
      }
      if (Dispatch(ev) == kExit) {
        ended = true;
        break;
      }
    }
    if (callInProgress) {
      callInProgress = false;
      callFailed = true;
    }
    if (ended) return false;
    SetCurrent(holder);
    w32dbg::SetThreadContext(curThread, &saved);
    return true;
  }

  // 0 and the routine's first result; 17 no transport, 18 the call could not be made, 19 it
  // failed in the program, 1 the routine answered 0 (its error in `error`).
  int CallForResult(uint32_t routine, uint32_t a, uint32_t b, uint32_t* value, uint32_t* error) {
    if (value) *value = 0;
    if (error) *error = 0;
    if (!attached) return 17;
    if (!Call(routine, a, b)) return 18;
    if (callResult.Esi) {
      if (value) *value = callResult.Esi;
      return 0;
    }
    if (callFailed) return 19;
    if (error) *error = callResult.Edi;
    return 1;
  }

  // Linked objects: the number in its handle, the name each was linked under, its public's
  // name, patched in, its own symbols and line table, its result area once evaluated.
  struct Linked {
    uint32_t id = 0;
    std::string name, publicName;
    bool patched = false;
    std::vector<uint8_t> symbols;
    std::vector<std::pair<uint32_t, uint16_t>> lines;  // sorted by address
    uint32_t entry = 0;
    uint32_t resultArea = 0;  // an expression's, in the program (0: none yet)
  };
  std::vector<Linked> linked;
  uint32_t nextLinkId = 1;
  int lastLinkError = 0;
  VEPatchCallBackProc patchCallBack = nullptr;

  Linked* LinkedOf(const VEObjHandleRec* h) {
    if (!h || h->w[0] != 1) return nullptr;
    for (Linked& l : linked)
      if (l.id == h->w[3]) return &l;
    return nullptr;
  }

  // Functions that came with linked objects (patched in or added), newest first: the
  // procedure's name and range, the object it came with, and the source file its lines are of.
  struct Incremental {
    uint32_t object = 0;
    std::string name;
    uint32_t start = 0, end = 0;
    bool patched = false;
    int moduleId = 0, module = 0;
    uint32_t fileEntry = 0;
    std::string file;
  };
  std::list<Incremental> incremental;

  // Each record of an object's own symbols (which begin with the signature 1) until `fn` is
  // done with one (true); false when none was taken or the symbols are malformed.
  template <typename Fn>
  static bool ObjectRecords(const std::vector<uint8_t>& sym, Fn fn) {
    pf::ByteReader r(sym);
    if (r.U32() != 1 || r.failed()) return false;
    while (r.Has(4)) {
      const uint16_t length = r.U16();
      if (length < 2 || !r.Has(length)) return false;
      const uint16_t kind = r.U16();
      std::string_view body(reinterpret_cast<const char*>(r.current()), length - 2);
      r.Skip(length - 2);
      if (fn(kind, body)) return true;
    }
    return false;
  }

  // The first procedure record of an object's symbols: its name and code length.
  static std::optional<std::pair<std::string, uint32_t>> ObjectProc(const std::vector<uint8_t>& sym) {
    std::optional<std::pair<std::string, uint32_t>> out;
    ObjectRecords(sym, [&](uint16_t kind, std::string_view b) {
      if ((kind != kS_GPROC32 && kind != kS_LPROC32) || b.size() < 34) return false;
      out = std::make_pair(CvView::Name(b.substr(33)), U32(b, 12));
      return true;
    });
    return out;
  }

  // The type of the user-defined-type record of a name among an object's symbols.
  static std::optional<uint16_t> ObjectUdt(const std::vector<uint8_t>& sym, const std::string& name) {
    std::optional<uint16_t> out;
    ObjectRecords(sym, [&](uint16_t kind, std::string_view b) {
      if (kind != kS_UDT || b.size() < 3 || CvView::Name(b.substr(2)) != name) return false;
      out = U16(b, 0);
      return true;
    });
    return out;
  }

  bool IsIncrementalStart(uint32_t address) const {
    for (const Incremental& e : incremental)
      if (e.start == address) return true;
    return false;
  }
  const Incremental* IncrementalAt(uint32_t address) const {
    for (const Incremental& e : incremental)
      if (address >= e.start && address < e.end) return &e;
    return nullptr;
  }
  const Linked* ObjectOf(const Incremental& e) const {
    for (const Linked& l : linked)
      if (l.id == e.object) return &l;
    return nullptr;
  }

  bool AddIncremental(const Linked& obj, uint32_t entry, const LineAt& source);

  // Runs a linked expression's code on the stopped current thread with its result area in ESI
  // and the frame pointer in EDI; it ends at a breakpoint. 0 and the result's type; 11 not an
  // expression (no name, or a public), 12 no type of its name, 17-19 as the transport's calls.
  int EvaluateObject(Linked& obj, uint32_t frame, uint16_t* type) {
    if (obj.name.empty() || !obj.publicName.empty()) return 11;
    auto t = ObjectUdt(obj.symbols, obj.name);
    if (!t) return 12;
    if (!attached) return 17;
    if (!obj.resultArea) {
      uint32_t area = 0;
      if (int r = CallForResult(block[3], std::max<uint32_t>(TypeSize(*t), 4), 0, &area, nullptr)) return r;
      obj.resultArea = area;
    }
    if (!Call(obj.entry, obj.resultArea, frame)) return 18;
    if (callFailed) return 19;
    *type = *t;
    return 0;
  }

  // Whether a conditional breakpoint's expression holds where the current thread stopped: a
  // reference type by its address, a basic one by any non-zero byte of its value; a failed
  // evaluation or read counts as true, a type of size 0 as false.
  bool ConditionHolds(const Bpt& b) {
    Linked* obj = nullptr;
    for (Linked& l : linked)
      if (l.id == b.expression) obj = &l;
    if (!obj) return true;
    CONTEXT c;
    if (!GetContext(curThread, CONTEXT_CONTROL, &c)) return true;
    uint16_t type = 0;
    const bool was = running;
    running = false;
    const int r = EvaluateObject(*obj, c.Ebp, &type);
    running = was;
    if (r) return true;
    if (type >= 0x1000) return obj->resultArea != 0;
    const uint32_t size = std::min<uint32_t>(TypeSize(type), 16);
    if (!size) return false;
    uint8_t value[16] = {};
    if (!Read(obj->resultArea, value, size)) return true;
    return std::any_of(value, value + size, [](uint8_t x) { return x != 0; });
  }


  bool WriteText(const char* text, uint32_t* at) {
    size_t n = strlen(text) + 1;
    if (n > kTextMax) return false;
    *at = dataArea + kTextAt;
    return Write(*at, text, n);
  }

  int OnException(const DEBUG_EVENT& ev) {
    const auto& x = ev.u.Exception.ExceptionRecord;
    if (attached && ev.dwThreadId == helperTid) return kNothing;  // the parked helper
    if (x.ExceptionCode == EXCEPTION_BREAKPOINT) {
      if (starting) return kBreakpoint;
      if (!attached && AttachCheck(&ev)) return kNothing;
      std::unique_lock<std::mutex> breaks(breakLock);
      if (RestorePlanted()) {
        breaks.unlock();
        BackUp();
        return kBreakIn;
      }
      breaks.unlock();
      SetCurrent(ev.dwThreadId);
      // Only a break instruction of ours is backed up over: the program's own int3 stays passed.
      if (FindCodeBpt(x.ExceptionAddress)) BackUp();
      if (stepping)
        for (const Bpt& b : bpts)
          if ((b.flags & 4) && b.address == x.ExceptionAddress) return kMarker;
      return kBreakpoint;
    }
    if (x.ExceptionCode == EXCEPTION_SINGLE_STEP) {
      atBreakpoint = false;
      return goInProgress ? kGoStep : kStepDone;
    }
    atBreakpoint = false;
    if (x.ExceptionCode == EXCEPTION_ENTRY_POINT_NOT_FOUND) return kPass;
    if (ev.u.Exception.dwFirstChance && InStopList(x.ExceptionCode)) return kPass;
    lastException = x.ExceptionCode;
    return kException;
  }

  void BackUp() {
    CONTEXT c;
    if (!GetContext(curThread, CONTEXT_CONTROL, &c)) return;
    c.Eip -= 1;
    w32dbg::SetThreadContext(curThread, &c);
    atBreakpoint = true;
  }

  int Dispatch(const DEBUG_EVENT& ev) {
    switch (ev.dwDebugEventCode) {
      case EXCEPTION_DEBUG_EVENT:
        return OnException(ev);
      case CREATE_THREAD_DEBUG_EVENT:
        threads.insert(threads.begin(), ThreadRec{ev.dwThreadId, ev.u.CreateThread.hThread});
        threadsChanged = true;
        return kThreadNew;
      case CREATE_PROCESS_DEBUG_EVENT:
        return OnCreateProcess(ev);
      case EXIT_THREAD_DEBUG_EVENT: {
        auto it = std::find_if(threads.begin(), threads.end(), [&](const ThreadRec& t) { return t.id == ev.dwThreadId; });
        if (it != threads.end()) {
          CloseHandle(it->handle);
          threads.erase(it);
        }
        if (curTid == ev.dwThreadId) {
          curTid = 0;
          curThread = nullptr;
          if (!threads.empty()) SetCurrent(threads.back().id);
        }
        threadsChanged = true;
        return kThreadEnd;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        ClearModules();
        FreeProcess();
        WorkerContinue(DBG_CONTINUE);
        loaded = false;
        Reset();
        return kExit;
      case LOAD_DLL_DEBUG_EVENT: {
        if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
        if (auto name = ReadName(ev.u.LoadDll.lpImageName, ev.u.LoadDll.fUnicode != 0))
          AppendModule(*name, ev.u.LoadDll.lpBaseOfDll);
        return kDllLoad;
      }
      case UNLOAD_DLL_DEBUG_EVENT:
        RemoveModule(ev.u.UnloadDll.lpBaseOfDll);
        cache.clear();
        return kDllUnload;
      case OUTPUT_DEBUG_STRING_EVENT: {
        const auto& d = ev.u.DebugString;
        uint32_t n = std::min<uint32_t>(d.nDebugStringLength, 1024);
        std::vector<char> buf(n + 1, 0);
        if (n && !Read(d.lpDebugStringData, buf.data(), n)) return kFailure;
        std::string text(buf.data(), strnlen(buf.data(), n));
        for (char& c : text)
          if (c == '\r' || c == '\n') c = ' ';
        host.line(text + "\n");
        return kOutput;
      }
      case RIP_EVENT: {
        char text[160];
        snprintf(text, sizeof text, "RIP event: error code 0x%lX", static_cast<unsigned long>(ev.u.RipInfo.dwError));
        std::string line = text;
        static const char* kinds[] = {"Invalid parameter - application failure",
                                      "Invalid parameter - application failure possible",
                                      "Invalid parameter - application recovered"};
        if (ev.u.RipInfo.dwType >= 1 && ev.u.RipInfo.dwType <= 3) line += std::string("; ") + kinds[ev.u.RipInfo.dwType - 1];
        host.line(line + "\n");
        return kOutput;
      }
      default: {
        char text[96];
        snprintf(text, sizeof text, "ProcessDebugEvent: unhandled event (0x%lX)",
                 static_cast<unsigned long>(ev.dwDebugEventCode));
        host.error(text);
        return kFailure;
      }
    }
  }

  // Continues the last event, waits for the next and handles it.
  int Next(DWORD status) {
    DEBUG_EVENT ev{};
    waitFailed = false;
    if (eventPending) {
      ev = *eventPending;
      eventPending.reset();
    } else {
      if (!WorkerContinue(status) || !WorkerWait(&ev)) return waitFailed = true, kFailure;
    }
    // The transport's helper never becomes the current thread.
    const DWORD before = curTid;
    if (ev.dwDebugEventCode != EXIT_PROCESS_DEBUG_EVENT && ev.dwDebugEventCode != CREATE_THREAD_DEBUG_EVENT)
      SetCurrent(ev.dwThreadId);
    int code = Dispatch(ev);
    if (ev.dwDebugEventCode == CREATE_THREAD_DEBUG_EVENT) SetCurrent(ev.dwThreadId);
    if (attached && ev.dwThreadId == helperTid && before) SetCurrent(before);
    return code;
  }

  // ---------------------------------------------------------------- breakpoints
  Bpt* FindCodeBpt(uint32_t address) {
    for (Bpt& b : bpts)
      if ((b.flags & 1) && b.address == address) return &b;
    return nullptr;
  }

  void Insert(Bpt& b) {
    if (!(b.flags & 1) || !b.enabled || b.inserted) return;
    if (!b.saved) {
      if (!Read(b.address, &b.original, 1)) return;
      b.saved = true;
    }
    const uint8_t cc = 0xCC;
    if (Write(b.address, &cc, 1)) b.inserted = true;
  }
  void Remove(Bpt& b) {
    if (!b.inserted) return;
    Write(b.address, &b.original, 1);
    b.inserted = false;
  }
  void InsertAll(uint32_t except) {
    for (Bpt& b : bpts)
      if (b.address != except || !except) Insert(b);
  }
  void RemoveAll() {
    for (auto it = bpts.rbegin(); it != bpts.rend(); ++it) Remove(*it);
  }
  void DeleteTemporaries() {
    RemoveAll();
    for (auto it = bpts.begin(); it != bpts.end();) {
      it->flags &= uint8_t(~4);
      if (it->flags & 8) {
        it = bpts.erase(it);
        bptsChanged = true;
      } else {
        ++it;
      }
    }
  }
  void AddTemporary(uint8_t flags, uint32_t address) {
    for (Bpt& b : bpts)
      if ((b.flags & 1) && b.address == address) {
        if (flags & 4) b.flags |= 4;
        b.enabled = true;
        return;
      }
    Bpt b;
    b.flags = uint8_t(flags | 8 | 1);
    b.address = address;
    bpts.push_back(b);
  }

  // Debug-register slots for a data breakpoint of `size` bytes at `address`.
  bool Reserve(Bpt& b) {
    struct Piece {
      uint32_t at;
      int len;
    };
    std::vector<Piece> pieces;
    const uint32_t a = b.address;
    if (b.limit == 1) pieces = {{a, 0}};
    else if (b.limit == 2) pieces = a & 1 ? std::vector<Piece>{{a, 0}, {a + 1, 0}} : std::vector<Piece>{{a, 1}};
    else if (a & 1) pieces = {{a, 0}, {a + 1, 1}, {a + 3, 0}};
    else if (a & 2) pieces = {{a, 1}, {a + 2, 1}};
    else pieces = {{a, 3}};
    if (int(pieces.size()) > freeSlots) return false;
    b.mask = 0;
    for (const Piece& p : pieces)
      for (int i = 0; i < 4; ++i)
        if (!slots[i].used) {
          slots[i] = {p.at, p.len, b.hits, true, !b.enabled};
          b.mask |= uint8_t(1 << i);
          --freeSlots;
          break;
        }
    return true;
  }
  void Release(Bpt& b) {
    for (int i = 0; i < 4; ++i)
      if (b.mask & (1 << i)) {
        slots[i] = Slot{};
        ++freeSlots;
      }
    b.mask = 0;
  }
  void WriteDebugRegisters(bool clear) {
    CONTEXT c{};
    c.ContextFlags = CONTEXT_DEBUG_REGISTERS;
    if (!clear) {
      uint32_t dr7 = 0x600;
      uint32_t* addr[4] = {&c.Dr0, &c.Dr1, &c.Dr2, &c.Dr3};
      for (int i = 0; i < 4; ++i) {
        *addr[i] = slots[i].used ? slots[i].address : 0;
        if (slots[i].used && !slots[i].disabled)
          dr7 |= (1u << (2 * i)) | (uint32_t(slots[i].access) << (16 + 4 * i)) | (uint32_t(slots[i].length) << (18 + 4 * i));
      }
      c.Dr7 = dr7;
    }
    for (ThreadRec& t : threads) w32dbg::SetThreadContext(t.handle, &c);
  }

  int IndexOfCodeBpt(uint32_t address) {
    int i = 0;
    for (const Bpt& b : bpts) {
      if ((b.flags & 1) && !(b.flags & 8) && b.address == address) return i;
      ++i;
    }
    return -1;
  }
  int IndexOfFiredData() {
    CONTEXT c;
    if (!GetContext(curThread, CONTEXT_DEBUG_REGISTERS, &c)) return -1;
    int i = 0;
    for (const Bpt& b : bpts) {
      if ((b.flags & 2) && (b.mask & c.Dr6 & 0xF)) return i;
      ++i;
    }
    return -1;
  }

  std::list<Bpt>::iterator Nth(int n) {
    auto it = bpts.begin();
    std::advance(it, n);
    return it;
  }

  // Adds a breakpoint, or with `update` changes the one of the same flags and address.
  int AddBpt(Bpt nb) {
    for (Bpt& b : bpts)
      if (b.flags == nb.flags && b.address == nb.address) {
        if (b.flags & 2) {
          Bpt old = b;
          Release(b);
          nb.mask = 0;
          if (!Reserve(nb)) {
            Reserve(old);
            b.mask = old.mask;
            return 14;
          }
        }
        nb.saved = b.saved;
        nb.original = b.original;
        nb.inserted = b.inserted;
        b = nb;
        return 0;
      }
    if ((nb.flags & 2) && !Reserve(nb)) return 14;
    bpts.push_back(nb);
    return 0;
  }

  void FreeBptArray() {
    for (VEBptEntryRec& e : bptArray) {
      texts.Free(e.w6);
      texts.Free(e.function);
      texts.Free(e.module);
      texts.Free(e.modulePath);
    }
    bptArray.clear();
  }

  void ClearAllBpts() {
    RemoveAll();
    bpts.clear();
    for (Slot& s : slots) s = Slot{};
    freeSlots = 4;
    if (running && loaded) WriteDebugRegisters(true);
    bptsChanged = true;
  }

  // ---------------------------------------------------------------- run control
  int SingleStep() {
    CONTEXT c;
    if (!GetContext(curThread, CONTEXT_CONTROL, &c)) return kFailure;
    c.EFlags |= W32DBG_EFLAGS_TRAP;
    if (!w32dbg::SetThreadContext(curThread, &c)) return kFailure;
    int code = Next(DBG_CONTINUE);
    if (code == kPass) code = Next(DBG_EXCEPTION_NOT_HANDLED);
    if (code != kExit && GetContext(curThread, CONTEXT_CONTROL, &c) && (c.EFlags & W32DBG_EFLAGS_TRAP)) {
      c.EFlags &= ~W32DBG_EFLAGS_TRAP;
      w32dbg::SetThreadContext(curThread, &c);
    }
    return code;
  }

  uint32_t Eip() {
    CONTEXT c;
    return GetContext(curThread, CONTEXT_CONTROL, &c) ? c.Eip : 0;
  }

  // Whether a breakpoint stop goes on: a conditional one below its count continues after
  // stepping over it with its byte restored.
  bool KeepGoingAfterBreakpoint() {
    Bpt* b = FindCodeBpt(Eip());
    if (!b || !(b->flags & 16)) return false;
    if (b->hits < b->limit) ++b->hits;
    const bool holds = ConditionHolds(*b);
    if (holds && b->hits >= b->limit) return false;
    Remove(*b);
    const bool was = goInProgress;
    goInProgress = false;
    int code = SingleStep();
    goInProgress = was;
    Insert(*b);
    return code == kStepDone;
  }

  bool ShouldStop(int code) {
    switch (code) {
      case kStepDone: case kGoStep: case kException: case kExit: case kBreakIn: case kInSymbols:
      case kFailure:  // a failed wait or continue: going on would spin
        return true;
      case kBreakpoint:
        return !KeepGoingAfterBreakpoint();
      default:
        return false;
    }
  }

  int TraceInto() {
    uint32_t eip = Eip();
    for (int hops = 0; hops < 16; ++hops) {
      uint8_t op[2] = {};
      int code;
      do {
        Bpt* b = FindCodeBpt(eip);
        bool lifted = b && b->inserted;
        if (lifted) Remove(*b);
        Read(eip, op, 2);  // the instruction's own bytes, its breakpoint lifted
        code = SingleStep();
        if (lifted) Insert(*b);
        if (code == kExit || code == kFailure) return code;
      } while (code != kStepDone);
      // Windows 95 does not let a step enter the callee of a call through memory: the step
      // ends after the call, and the caller runs on.
      if (OnWindows95() && op[0] == 0xFF && op[1] == 0x15 && Eip() == eip + 6) return kNothing;
      eip = Eip();
      if (HasSymbols(eip)) return kInSymbols;
      uint8_t two[2] = {};
      if (!Read(eip, two, 2) || two[0] != 0xFF || two[1] != 0x25) return kNothing;
    }
    return kNothing;
  }

  void FillStop(int code, VEStopRec* stop, uint32_t eip, int dataIndex) {
    int mapped = code == kInSymbols ? 2 : code == kExit ? 7 : code == kBreakIn ? 6 : code <= 5 ? code : 1;
    int detail = 0;
    if (code == kFailure) detail = int(lastError);
    if (code == kBreakpoint) detail = IndexOfCodeBpt(eip);
    if (code == kGoStep) detail = dataIndex;
    if (code == kException) detail = int(lastException);
    if (stop) stop->code = mapped, stop->detail = detail;
  }

  // A go until a stop: the code, and the stop record filled before the temporaries go.
  int GoLoopWithDetail(VEStopRec* stop) {
    WriteDebugRegisters(false);
    InsertAll(stepOverTarget);
    goInProgress = true;
    DWORD status = DBG_CONTINUE;
    int code;
    for (;;) {
      code = Next(status);
      status = code == kPass ? DBG_EXCEPTION_NOT_HANDLED : DBG_CONTINUE;
      if (code == kMarker) {
        goInProgress = false;
        code = TraceInto();
        goInProgress = true;
      }
      if (ShouldStop(code)) break;
    }
    goInProgress = false;
    uint32_t eip = code == kExit ? 0 : Eip();
    int dataIndex = code == kGoStep ? IndexOfFiredData() : -1;
    if (code != kExit) {
      RemoveAll();
      WriteDebugRegisters(true);
    }
    FillStop(code, stop, eip, dataIndex);
    DeleteTemporaries();
    return code;
  }

  // Returns the return address of the nearest calling frame with symbols (0 when none).
  uint32_t CallerWithSymbols() {
    for (size_t i = 1; i < calls.size(); ++i)
      if (calls[i].method) return calls[i].frameId;
    return 0;
  }

  int LineStep(bool over, VEStopRec* stop) {
    if (calls.empty()) return kFailure;
    uint32_t start = calls[0].frameId;
    // A branch into linked code (the jump at a patched function's entry) is followed one
    // instruction at a time, and the step starts again from where it led.
    for (int hops = 0;; ++hops) {
      bool intoLinked = false;
      const int r = ScanLine(over, start, &intoLinked);
      if (r >= 0) return r;
      if (!intoLinked || hops >= 64) break;
      DeleteTemporaries();
      stepOverTarget = 0;
      const int s = SingleStep();
      if (s != kStepDone) {
        FillStop(s, stop, s == kExit ? 0 : Eip(), -1);
        return s;
      }
      start = Eip();
    }
    return StepFromScan(stop);
  }

  // Plants the line's temporary breakpoints from `start`; -1 when done, else a failure code.
  // `intoLinked` tells whether a branch of the line leads into linked code; `backToCurrent`
  // whether one leads back to the current instruction.
  bool backToCurrent = false;
  int ScanLine(bool over, uint32_t start, bool* intoLinked) {
    auto line = AddressToLine(start);
    if (!line) return kFailure;
    uint32_t end = line->next;
    bool endBpt = end != 0;
    if (!end) {
      end = NextLineStart(start);
      if (auto sym = FindByAddress(0, start); !end && sym) end = sym->address + sym->length;
      if (const Incremental* e = IncrementalAt(start); !end && e) end = e->end;
    }
    if (end <= start || end - start > 4096) end = start + 1;
    std::vector<uint8_t> code(end - start + 16);
    SIZE_T got = 0;
    w32dbg::ReadProcessMemory(process, start, code.data(), code.size(), &got);
    backToCurrent = false;
    for (uint32_t at = start; at < end;) {
      size_t off = at - start;
      if (off >= got) break;
      Insn in = DecodeInsn(code.data() + off, got - off, at);
      if (!in.length) break;
      switch (in.kind) {
        case Insn::kShortBranch:
        case Insn::kNearBranch:
          if (HasSymbols(in.target)) AddTemporary(0, in.target);
          if (IncrementalAt(in.target) && !IncrementalAt(start)) *intoLinked = true;
          if (in.target == start && !(over && in.target == start)) backToCurrent = true;
          if (in.target == start && !over) backToCurrent = true;
          break;
        case Insn::kDirectCall:
        case Insn::kFarCall:
        case Insn::kIndirectCall:
          // A step over runs a call, direct or through a register or memory, to the line's end.
          if (!over) AddTemporary(4, at);
          break;
        case Insn::kIndirectJump:
          // Where a jump through a register or memory leads is known only once it is taken.
          AddTemporary(4, at);
          break;
        case Insn::kReturn:
          if (uint32_t r = CallerWithSymbols()) AddTemporary(0, r);
          break;
        default:
          break;
      }
      at += in.length;
    }
    if (endBpt) AddTemporary(0, end);
    return -1;
  }

  // Runs the step the scan planted: into the call at the current instruction, or on to a
  // temporary breakpoint.
  int StepFromScan(VEStopRec* stop) {
    stepOverTarget = Eip();
    stepping = true;
    int result = -1;
    for (const Bpt& b : bpts)
      if ((b.flags & 4) && b.address == stepOverTarget) {
        int t = TraceInto();
        if (t == kInSymbols || t == kExit || t == kFailure) {
          result = t;
          DeleteTemporaries();
          uint32_t eip = t == kExit ? 0 : Eip();
          FillStop(t, stop, eip, -1);
        }
        break;
      }
    if (result < 0 && backToCurrent && atBreakpoint) {
      stepOverTarget = 0;
      int s = SingleStep();
      if (s != kStepDone) {
        result = s;
        DeleteTemporaries();
        FillStop(s, stop, s == kExit ? 0 : Eip(), -1);
      }
    }
    if (result < 0) {
      result = GoLoopWithDetail(stop);
      if (result == kBreakpoint && stop && stop->detail < 0) {
        result = kStepDone;
        stop->code = 2;
        stop->detail = 0;
      }
    }
    stepping = false;
    stepOverTarget = 0;
    return result;
  }

  int Go(int mode, VEStopRec* stop) {
    if (!loaded || running) return 1;
    running = true;
    int code = -1;
    if (mode != 0 && mode != 1 && atBreakpoint) {
      int s;
      do s = SingleStep();
      while (ShouldStop(s) == false && s != kStepDone);
      if (s != kStepDone) {
        code = s;
        FillStop(s, stop, s == kExit ? 0 : Eip(), -1);
      }
    }
    if (code < 0) {
      if (mode == 0 || mode == 1) {
        code = LineStep(mode == 1, stop);
        if (code == kFailure && stop) stop->code = 1, stop->detail = 0;
      } else {
        if (mode == 3) {
          if (uint32_t r = CallerWithSymbols()) AddTemporary(0, r);
        } else if (mode == 4) {
          ClearAllBpts();
        }
        code = GoLoopWithDetail(stop);
        if (mode == 3 && code == kBreakpoint && stop && stop->detail < 0) stop->code = 2, stop->detail = 0;
      }
    }
    if (code != kExit) Walk(code);
    else ResetCalls();
    // A break request that came after the stop is dropped with its break instructions.
    std::lock_guard<std::mutex> breaks(breakLock);
    RestorePlanted();
    running = false;
    if (code == kExit) loaded = false;
    return stop ? stop->code : (code == kInSymbols ? 2 : code == kExit ? 7 : code <= 5 ? code : 1);
  }

  std::string appPath;

  int Start(const std::string& path, const std::string& args, const std::string& dir, int runToStart, VEStopRec* stop) {
    EnableLoader(false);
    appPath = path;
    std::string cmd = path;
    if (!args.empty()) cmd += " " + args;
    std::string env = std::string(kMarkerVariable) + "=0001";
    env.push_back(0);
    env.push_back(0);
    PROCESS_INFORMATION pi{};
    attached = false;
    attachAttempts = 0;
    ResetCalls();
    if (!WorkerCreate(path, cmd, dir, env, &pi)) {
      if (stop) stop->code = 1, stop->detail = int(lastError);
      return 1;
    }
    DEBUG_EVENT ev{};
    int code = kFailure;
    if (WorkerWait(&ev)) {
      if (ev.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
        code = OnCreateProcess(ev);
      } else {
        pid = pi.dwProcessId;
        process = pi.hProcess;
        threads.insert(threads.begin(), ThreadRec{pi.dwThreadId, pi.hThread});
        SetCurrent(pi.dwThreadId);
        code = Dispatch(ev) == kDllLoad ? kNothing : kFailure;
      }
    }
    if (code != kNothing || !loaded) {
      if (process) EndProgram();
      if (stop) stop->code = 1, stop->detail = int(lastError);
      return 1;
    }
    if (!runToStart) return Go(4, stop);
    EnableLoader(true);
    return RunToStart(stop);
  }

  int RunToStart(VEStopRec* stop) {
    uint32_t target = 0;
    std::optional<Lookup> fn = FindByName("WinMain", 3);
    if (!fn) fn = FindByName("main", 3);
    if (fn) {
      target = fn->address;
    } else {
      std::lock_guard<std::recursive_mutex> g(modLock);
      if (!modules.empty() && modules.front().cv) target = modules.front().base + modules.front().cv->EntryPoint();
      else target = imageBase;
    }
    ResetCalls();
    if (fn && fn->kind == 0) stopProc = fn->record, haveStopProc = true;
    AddTemporary(0, target);
    int code = Go(2, stop);
    if (!loaded) return code;
    if (!attached && !AttachCheck(nullptr) && !AttachCheck(nullptr)) {
      // Without its part of the transport the program cannot be debugged here.
      EndProgram();
      if (stop) stop->code = 8, stop->detail = 0;
      return 8;
    }
    return code;
  }

  void EndProgram() {
    ClearModules();
    if (process) w32dbg::TerminateProcess(process, 1);
    if (!running) {
      int guard = 0;
      while (process && guard++ < 100000) {
        int code = Next(DBG_CONTINUE);
        if (code == kExit || waitFailed) break;
      }
    }
    if (process) {
      FreeProcess();
      loaded = false;
      Reset();
    }
    atBreakpoint = false;
    loaded = false;
  }

  int Stop(int how) {
    if (how == 1) {
      if (loaded || process) EndProgram();
      Sleep(0);
      return 0;
    }
    std::lock_guard<std::mutex> breaks(breakLock);
    if (running) {
      if (!plantedFlag) {
        for (ThreadRec& t : threads) {
          if (t.id == helperTid) continue;
          w32dbg::SuspendThread(t.handle);
          CONTEXT c;
          uint8_t byte = 0;
          if (GetContext(t.handle, CONTEXT_CONTROL, &c) && Read(c.Eip, &byte, 1) && byte != 0xCC) {
            const uint8_t cc = 0xCC;
            if (Write(c.Eip, &cc, 1)) planted.push_back({c.Eip, byte});
          }
        }
        plantedFlag = true;
        for (ThreadRec& t : threads) {
          if (t.id == helperTid) continue;
          w32dbg::ResumeThread(t.handle);
          w32dbg::PostThreadMessageA(t.id, 0, 0, 0);
        }
      }
      // A request while break instructions are planted leaves them: clearing the flag would
      // leave them in the program's code, unrestored, and report the break as a breakpoint.
    }
    EnableLoader(true);
    return 0;
  }

  // ---------------------------------------------------------------- call list
  void ClearCalls() {
    for (VECallEntryRec& e : calls) FreeCallEntry(texts, e);
    calls.clear();
  }
  void ResetCalls() {
    ClearCalls();
    callsChanged = false;
    lastTopFp = lastTopProc = 0;
    haveStopProc = false;
    stopProc = 0;
  }

  void Walk(int code) {
    callsChanged = true;
    if (code == kExit) {
      ClearCalls();
      return;
    }
    CONTEXT c;
    if (!GetContext(curThread, CONTEXT_CONTROL | CONTEXT_INTEGER, &c)) {
      ClearCalls();
      return;
    }
    uint8_t two[2] = {};
    Read(c.Eip, two, 2);
    // A patched function's entry jumps to its linked code before any frame is set up.
    uint32_t rel = 0;
    const bool patchedEntry = two[0] == 0xE9 && Read(c.Eip + 1, &rel, 4) && IsIncrementalStart(c.Eip + 5 + rel);
    int state = (two[0] == 0x55 || two[0] == 0xC8 || two[0] == 0xC3 || two[0] == 0xC2 || patchedEntry) ? 0
                : ((two[0] == 0x89 && two[1] == 0xE5) || (two[0] == 0x8B && two[1] == 0xEC)) ? 1 : 2;
    uint32_t pc = c.Eip, fp = c.Ebp;
    std::vector<VECallEntryRec> out;
    for (int i = 0; i < 256; ++i) {
      std::optional<Lookup> sym = FindByAddress(0, pc);
      uint32_t proc = sym ? sym->record : 0;
      if (i == 0) {
        if (!calls.empty() && fp == lastTopFp && proc == lastTopProc && sym) {
          calls[0].frameId = pc;
          callsChanged = false;
          return;
        }
        lastTopFp = fp;
        lastTopProc = proc;
      }
      VECallEntryRec e{};
      e.frameId = pc;
      e.frameBase = fp;
      e.context = new VEObjHandleRec{};
      e.context->w[0] = 2;
      // Frame 0 before its frame is set up: its locals count from the frame pointer it is about
      // to get (the caller's is still in EBP).
      e.context->w[10] = i == 0 && state == 0 ? c.Esp - 4 : i == 0 && state == 1 ? c.Esp : fp;
      NameTexts(pc, &e.method, &e.className, &e.modulePath);
      if (const Incremental* inc = sym ? nullptr : IncrementalAt(pc)) {
        e.context->w[2] = uint32_t(inc->moduleId);
        e.context->w[4] = uint32_t(inc->module);
        e.context->w[6] = inc->object;
        e.context->w[7] = inc->start;
      }
      if (sym) {
        e.context->w[1] = sym->record;
        e.context->w[2] = uint32_t(sym->moduleId);
        e.context->w[3] = uint32_t(sym->kind);
        e.context->w[4] = uint32_t(sym->module);
        e.context->w[5] = sym->record;
        e.context->w[7] = sym->address;
        e.context->w[8] = sym->type;
      }
      out.push_back(e);
      if (sym && haveStopProc && sym->record == stopProc) break;
      if (OnWindows95() && (pc & 0x80000000u)) break;  // system code: its frames are not walked
      uint32_t ret = 0;
      if (i > 0 || state == 2 || (i == 0 && code == kException && state == 0)) {
        uint32_t pair[2];
        if (!fp || !Read(fp, pair, 8)) break;
        ret = pair[1];
        fp = pair[0];
      } else {
        // Frame not set up yet (state 0) or the frame pointer just pushed (state 1).
        if (!Read(c.Esp + (state == 1 ? 4 : 0), &ret, 4)) break;
      }
      if (!ret || !fp) break;
      pc = ret;
    }
    ClearCalls();
    calls = std::move(out);
  }

  int CallList(VECallEntryRec** list, int* count) {
    if (calls.empty()) {
      if (list) *list = nullptr;
      if (count) *count = 0;
      return 1;
    }
    if (list) *list = calls.data();
    if (count) *count = int(calls.size());
    if (!callsChanged) return 3;
    callsChanged = false;
    return 0;
  }

  // ---------------------------------------------------------------- data lists
  // CodeView register numbers of the x86.
  uint32_t RegisterValue(int reg, const CONTEXT& c) {
    const uint32_t r32[8] = {c.Eax, c.Ecx, c.Edx, c.Ebx, c.Esp, c.Ebp, c.Esi, c.Edi};
    if (reg >= 1 && reg <= 8) return (r32[(reg - 1) & 3] >> (reg > 4 ? 8 : 0)) & 0xFF;
    if (reg >= 9 && reg <= 16) return r32[reg - 9] & 0xFFFF;
    if (reg >= 17 && reg <= 24) return r32[reg - 17];
    switch (reg) {
      case 25: return c.SegEs;
      case 26: return c.SegCs;
      case 27: return c.SegSs;
      case 28: return c.SegDs;
      case 29: return c.SegFs;
      case 30: return c.SegGs;
      case 33: return c.Eip;
      case 34: return c.EFlags;
      default: return 0;
    }
  }

  VEDataItemRec* NewItem(uint16_t type, const std::string& name, const VEObjHandleRec* context, bool inRegs,
                         uint32_t where, uint32_t second, const CvView& cv) {
    auto* it = new VEDataItemRec{};
    it->type = type < 0x1000 ? type : 4096u + uint32_t(cv.ClassCode(type));
    it->owned = 0;
    it->value = inRegs ? 1 : 0;
    it->typeName = where;
    it->expandable = second;
    it->name = texts.Add(name);
    if (type >= 0x1000) {
      it->handle = new VEObjHandleRec{};
      it->handle->w[0] = 1;
      it->handle->w[1] = type;
      for (int k = 2; k <= 8; ++k) it->handle->w[k] = context->w[k];
      it->handle->w[9] = inRegs ? 1 : 0;
      it->handle->w[10] = where;
    }
    return it;
  }

  static uint16_t U16(std::string_view s, size_t at) {
    return at + 2 <= s.size() ? uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8) : 0;
  }
  static uint32_t U32(std::string_view s, size_t at) {
    return at + 4 <= s.size() ? uint32_t(U16(s, at)) | uint32_t(U16(s, at + 2)) << 16 : 0;
  }

  // A frame's data: the procedure's records from its record in the module's symbols, or, for
  // linked code (word 6 the object), from the object's own symbols (whose types are the
  // program's).
  int FrameList(const VEObjHandleRec* ctx, VEDataItemRec** list) {
    std::lock_guard<std::recursive_mutex> g(modLock);
    const Module* m = ModuleById(int(ctx->w[2]));
    const Linked* obj = nullptr;
    if (!ctx->w[1])
      for (const Linked& l : linked)
        if (ctx->w[6] && l.id == ctx->w[6]) obj = &l;
    if (!m || (!ctx->w[1] && !obj)) return 13;
    const CvView& cv = *m->cv;
    CONTEXT regs;
    GetContext(curThread, CONTEXT_CONTROL | CONTEXT_INTEGER, &regs);
    VEDataItemRec** tail = list;
    auto add = [&](VEDataItemRec* it) {
      *tail = it;
      tail = &it->next;
    };
    uint16_t procType = 0;
    int depth = 0;
    // One record of the procedure; true once its end is reached.
    auto each = [&](uint16_t kind, std::string_view b) {
      if (kind == kS_GPROC32 || kind == kS_LPROC32) {
        if (depth == 0) procType = U16(b, 30);
        ++depth;
      } else if (depth == 0) {
        // Records of an object's symbols before its procedure.
      } else if (kind == kS_BLOCK32) {
        ++depth;
      } else if (kind == kS_END) {
        if (--depth <= 0) return true;
      } else if (kind == kS_BPREL32 && b.size() >= 7) {
        add(NewItem(U16(b, 4), CvView::Name(b.substr(6)), ctx, false, ctx->w[10] + U32(b, 0), 0, cv));
      } else if (kind == kS_REGISTER && b.size() >= 5) {
        add(NewItem(U16(b, 0), CvView::Name(b.substr(4)), ctx, true, U16(b, 2) & 0xFF, (U16(b, 2) >> 8) & 0xFF, cv));
      } else if (kind == kS_REGREL32 && b.size() >= 9) {
        uint32_t addr = RegisterValue(U16(b, 6), regs) + U32(b, 0);
        add(NewItem(U16(b, 4), CvView::Name(b.substr(8)), ctx, false, addr, 0, cv));
      } else if ((kind == kS_LDATA32 || kind == kS_GDATA32) && b.size() >= 9 && !obj) {
        auto base = cv.SegmentBase(U16(b, 4));
        if (base) add(NewItem(U16(b, 6), CvView::Name(b.substr(8)), ctx, false, U32(b, 0) + *base + m->base, 0, cv));
      }
      return false;
    };
    if (obj) {
      ObjectRecords(obj->symbols, each);
    } else {
      uint16_t kind;
      std::string_view b;
      uint32_t next, end = cv.ModuleSymbols(int(ctx->w[4])).second;
      for (uint32_t at = ctx->w[1]; at < end && cv.Record(at, &kind, &b, &next); at = next)
        if (each(kind, b)) break;
    }
    // The value the procedure returns, in EAX or in EDX:EAX for the 64-bit integers.
    std::string_view pt = cv.TypeRecord(procType);
    uint16_t leaf = U16(pt, 0);
    if (leaf == 0x0008 || leaf == 0x0009) {
      uint16_t ret = U16(pt, 2);
      if (ret != 0x0003) {
        const bool pair = ret == 0x0076 || ret == 0x0077;
        add(NewItem(ret, "[return]", ctx, true, 17, pair ? 19 : 0, cv));
      }
    }
    return 0;
  }

  // The members of a field list at `base`.
  void Fields(const CvView& cv, const Module& m, uint16_t fieldList, uint32_t base, const VEObjHandleRec* ctx,
              const std::string& className, VEDataItemRec**& tail, int depth) {
    std::string_view f = cv.TypeRecord(fieldList);
    if (U16(f, 0) != 0x0204 || depth > 16) return;
    auto add = [&](VEDataItemRec* it) {
      *tail = it;
      tail = &it->next;
    };
    size_t at = 2, n = 0;
    while (at + 2 <= f.size()) {
      uint8_t pad = uint8_t(f[at]);
      if (pad > 0xF0) {
        at += pad & 0x0F;
        continue;
      }
      uint16_t leaf = U16(f, at);
      std::string_view r = f.substr(at);
      switch (leaf) {
        case 0x0400: {  // LF_BCLASS
          int64_t off = CvView::Numeric(r.substr(6), &n);
          uint16_t bt = U16(r, 2);
          std::string_view br = cv.TypeRecord(bt);
          Fields(cv, m, U16(br, 4), base + uint32_t(off), ctx, className, tail, depth + 1);
          break;
        }
        case 0x0401:
        case 0x0402: {  // LF_VBCLASS, LF_IVBCLASS
          size_t n2 = 0;
          int64_t vbpoff = CvView::Numeric(r.substr(8), &n);
          int64_t vboff = CvView::Numeric(r.substr(8 + n), &n2);
          uint32_t table = 0, disp = 0;
          if (Read(base + uint32_t(vbpoff), &table, 4) && Read(table + 4 * uint32_t(vboff), &disp, 4)) {
            std::string_view br = cv.TypeRecord(U16(r, 2));
            Fields(cv, m, U16(br, 4), base + uint32_t(vbpoff) + disp, ctx, className, tail, depth + 1);
          }
          break;
        }
        case 0x0403: {  // LF_ENUMERATE
          int64_t v = CvView::Numeric(r.substr(4), &n);
          std::string name = CvView::Name(r.substr(4 + n));
          add(NewItem(0x0074, name, ctx, false, uint32_t(v), 0, cv));
          break;
        }
        case 0x0406: {  // LF_MEMBER
          int64_t off = CvView::Numeric(r.substr(6), &n);
          std::string name = CvView::Name(r.substr(6 + n));
          uint16_t t = U16(r, 2);
          VEDataItemRec* it = NewItem(t, name, ctx, false, base + uint32_t(off), 0, cv);
          std::string_view tr = cv.TypeRecord(t);
          if (U16(tr, 0) == 0x0206) it->expandable = uint32_t(uint8_t(tr[2])) | uint32_t(uint8_t(tr[3])) << 8;
          add(it);
          break;
        }
        case 0x0407: {  // LF_STMEMBER
          std::string name = CvView::Name(r.substr(6));
          if (auto s = FindByName(className + "::" + name, 7)) add(NewItem(U16(r, 2), name, ctx, false, s->address, 0, cv));
          break;
        }
        case 0x040A: {  // LF_VFUNCTAB: the table pointer's type
          add(NewItem(U16(r, 2), "__vfptr", ctx, false, base, 0, cv));
          break;
        }
        default: break;  // the entry is skipped (methods, nested types, friends)
      }
      const size_t used = CvView::FieldLength(r);
      if (!used) return;
      at += used;
    }
  }

  int TypedList(const VEObjHandleRec* ctx, VEDataItemRec** list) {
    std::lock_guard<std::recursive_mutex> g(modLock);
    const Module* m = ModuleById(int(ctx->w[2]));
    if (!m) return 1;
    const CvView& cv = *m->cv;
    uint16_t type = uint16_t(ctx->w[1]);
    uint32_t addr = ctx->w[10];
    VEDataItemRec** tail = list;
    std::string_view r = cv.TypeRecord(type);
    while (U16(r, 0) == 0x0001) r = cv.TypeRecord(type = U16(r, 4));  // modifiers
    switch (cv.ClassCode(type)) {
      case 1: {  // pointer
        uint32_t target = 0;
        if (ctx->w[9]) {
          CONTEXT c;
          GetContext(curThread, CONTEXT_INTEGER | CONTEXT_CONTROL, &c);
          target = RegisterValue(int(addr & 0xFF), c);
        } else if (!Read(addr, &target, 4)) {
          return 1;
        }
        uint16_t to = U16(r, 4);
        while (to >= 0x1000 && U16(cv.TypeRecord(to), 0) == 0x0001) to = U16(cv.TypeRecord(to), 4);  // const, volatile
        if (to >= 0x1000) {
          std::string_view tr = cv.TypeRecord(to);
          int cls = cv.ClassCode(to);
          if (cls == 3 || cls == 4) {
            MostDerived(cv, *m, tr, target, ctx, tail);
            Fields(cv, *m, U16(tr, 4), target, ctx, ClassName(cv, tr), tail, 0);
            return 0;
          }
        }
        *tail = NewItem(to, "", ctx, false, target, 0, cv);
        return 0;
      }
      case 2: {  // array
        uint16_t elem = U16(r, 2);
        size_t n = 0;
        uint32_t total = uint32_t(CvView::Numeric(r.substr(6), &n));
        uint32_t size = cv.TypeSize(elem);
        for (uint32_t i = 0; size && i < total / size && i < 65536; ++i) {
          *tail = NewItem(elem, "", ctx, false, addr + i * size, 0, cv);
          tail = &(*tail)->next;
        }
        return 0;
      }
      case 3:
      case 4:
        MostDerived(cv, *m, r, addr, ctx, tail);
        Fields(cv, *m, U16(r, 4), addr, ctx, ClassName(cv, r), tail, 0);
        return 0;
      case 5:
        Fields(cv, *m, U16(r, 4), addr, ctx, ClassName(cv, r), tail, 0);
        return 0;
      case 6:
        Fields(cv, *m, U16(r, 6), addr, ctx, ClassName(cv, r), tail, 0);
        return 0;
      default:
        return 0;
    }
  }

  static std::string ClassName(const CvView&, std::string_view r) {
    size_t n = 0, at = U16(r, 0) == 0x0006 ? 8 : U16(r, 0) == 0x0007 ? 10 : 12;
    if (U16(r, 0) == 0x0007) return CvView::Name(r.substr(std::min(at, r.size())));
    if (r.size() <= at) return {};
    CvView::Numeric(r.substr(at), &n);
    return CvView::Name(r.substr(std::min(at + n, r.size())));
  }

  // The most-derived view of an object whose class has a virtual table: its first word names a
  // virtual-table symbol "??_7Class@@...".
  void MostDerived(const CvView& cv, const Module& m, std::string_view r, uint32_t obj, const VEObjHandleRec* ctx,
                   VEDataItemRec**& tail) {
    if (U16(r, 10) == 0 && !HasVfptr(cv, U16(r, 4))) return;
    uint32_t vt = 0;
    if (!Read(obj, &vt, 4)) return;
    auto sym = FindByAddress(1, vt);
    if (!sym || sym->name.rfind("??_7", 0) != 0 || sym->address != vt) return;
    std::string cls = sym->name.substr(4, sym->name.find('@') == std::string::npos ? std::string::npos
                                                                                   : sym->name.find('@') - 4);
    uint16_t t = cv.FindClass(cls);
    if (!t) return;
    (void)m;
    *tail = NewItem(t, cls, ctx, false, obj, 0, cv);
    (*tail)->type = 4103;
    tail = &(*tail)->next;
  }

  bool HasVfptr(const CvView& cv, uint16_t fieldList) {
    std::string_view f = cv.TypeRecord(fieldList);
    // A class with a virtual method or a virtual-table pointer member.
    for (size_t at = 2; at + 2 <= f.size(); ++at)
      if (U16(f, at) == 0x040A) return true;
    return false;
  }

  int DataList(const VEObjHandleRec* ctx, VEDataItemRec** list) {
    if (!list) return 1;
    *list = nullptr;
    if (!ctx) return 1;
    if (!loaded) return 15;
    if (ctx->w[0] == 2) return FrameList(ctx, list);
    if (ctx->w[0] == 1) return TypedList(ctx, list);
    return 13;
  }

  int GlobalDataList(VEObjHandleRec* ctx, VEDataItemRec** list) {
    if (!list || !ctx) return 1;
    *list = nullptr;
    if (ctx->w[0] == 4) return 1;
    ctx->w[0] = 3;
    std::lock_guard<std::recursive_mutex> g(modLock);
    const Module* m = ModuleById(int(ctx->w[2]));
    if (!m) {
      ctx->w[0] = 4;
      return 4;
    }
    VEDataItemRec** tail = list;
    for (const CvSymbol& s : m->cv->GlobalData()) {
      auto base = m->cv->SegmentBase(s.segment);
      *tail = NewItem(s.type, s.name, ctx, false, s.offset + *base + m->base, 0, *m->cv);
      tail = &(*tail)->next;
    }
    return 0;
  }

  void FreeDataList(VEDataItemRec** list) {
    if (!list) return;
    for (VEDataItemRec* it = *list; it;) {
      VEDataItemRec* next = it->next;
      texts.Free(it->name);
      delete it->handle;
      delete it;
      it = next;
    }
    *list = nullptr;
  }

  // ---------------------------------------------------------------- threads
  int ThreadList(VEThreadEntryRec** list, int* count, int* current) {
    if (!threadsChanged) {
      if (list) *list = threadArray.data();
      if (count) *count = int(threadArray.size());
      if (size_t(threadCurrent) < threadArray.size() && threadArray[size_t(threadCurrent)].name == curTid) {
        if (current) *current = threadCurrent;
        return 3;
      }
      threadCurrent = 0;
      for (size_t i = 0; i < threadArray.size(); ++i)
        if (threadArray[i].name == curTid) threadCurrent = int(i);
      if (current) *current = threadCurrent;
      return 0;
    }
    if (!process) return 1;
    threadsChanged = false;
    threadArray.clear();
    threadCurrent = 0;
    for (const ThreadRec& t : threads) {
      if (t.id == helperTid) continue;
      DWORD n = w32dbg::SuspendThread(t.handle);
      if (n != DWORD(-1)) w32dbg::ResumeThread(t.handle);
      if (t.id == curTid) threadCurrent = int(threadArray.size());
      threadArray.push_back({0, t.id, n == DWORD(-1) ? 0 : n, 0});
    }
    if (list) *list = threadArray.data();
    if (count) *count = int(threadArray.size());
    if (current) *current = threadCurrent;
    return 0;
  }

  int Entry(int n) {
    if (threadsChanged) return 4;
    if (n < 0 || size_t(n) >= threadArray.size()) return 5;
    return 0;
  }

  HANDLE EntryHandle(int n) {
    ThreadRec* t = FindThread(threadArray[size_t(n)].name);
    return t ? t->handle : nullptr;
  }
};

// ---------------------------------------------------------------- the exports' side

NativeEngine::NativeEngine(NativeHost host) : s_(std::make_unique<State>(std::move(host))) {}
NativeEngine::~NativeEngine() = default;

bool NativeEngine::Loaded() const { return s_->loaded; }
bool NativeEngine::Running() const { return s_->running; }

int NativeEngine::Start(const std::string& path, const std::string& args, const std::string& dir, int runToStart,
                        VEStopRec* stop) {
  return s_->Start(path, args, dir, runToStart, stop);
}
int NativeEngine::Stop(int how) { return s_->Stop(how); }
int NativeEngine::Go(int mode, VEStopRec* stop) { return s_->Go(mode, stop); }

void NativeEngine::Suspend(int flag) {
  if (!s_->loaded || !s_->running) return;
  for (const ThreadRec& t : s_->threads)
    if (t.id != s_->helperTid) flag ? w32dbg::SuspendThread(t.handle) : w32dbg::ResumeThread(t.handle);
  s_->threadsChanged = true;
}

VESrcIndexRec* NativeEngine::SrcIndexList(const char* file, int* count) {
  if (count) *count = 0;
  if (!file || !s_->loaded) return nullptr;
  s_->EnableLoader(true);
  s_->WakeLoader(true);  // modules that came in since the last reading (a DLL just loaded)
  const std::string query = Lower(FilePart(file));
  VESrcIndexRec* head = nullptr;
  VESrcIndexRec** tail = &head;
  std::lock_guard<std::recursive_mutex> g(s_->modLock);
  for (const Module& m : s_->modules) {
    if (!m.cv) continue;
    for (auto& [mod, name] : m.cv->FileIndex()) {
      std::string lower = Lower(name);
      if (Lower(FilePart(name)) != query) continue;
      auto* rec = new VESrcIndexRec{};
      rec->key = {1, uint32_t(m.id), uint32_t(mod), s_->texts.Add(lower)};
      rec->fileName = s_->texts.Add(lower);
      rec->className = s_->texts.Add(m.cv->ModuleName(mod));
      rec->modulePath = s_->texts.Add(m.path);
      *tail = rec;
      tail = &rec->next;
      if (count) ++*count;
    }
  }
  return head;
}

void NativeEngine::FreeIndexList(VESrcIndexRec* list) {
  while (list) {
    VESrcIndexRec* next = list->next;
    s_->texts.Free(list->key.fileName);
    s_->texts.Free(list->fileName);
    s_->texts.Free(list->className);
    s_->texts.Free(list->modulePath);
    delete list;
    list = next;
  }
}

int NativeEngine::SrcInfoOfIndex(const VESrcIndexKey* key, VESrcInfoRec* rec) {
  if (!key || !rec || key->kind != 1) return 1;
  std::lock_guard<std::recursive_mutex> g(s_->modLock);
  const Module* m = s_->ModuleById(int(key->className));
  if (!m) return 1;
  const std::string want = s_->texts.Get(key->fileName);
  for (const CvSourceFile& f : m->cv->SourceFiles(int(key->classId)))
    if (Lower(f.name) == want) {
      State::LineAt l{m->id, int(key->classId), f.entry, f.name, 0, 0};
      s_->FillNative(rec, 1, l);
      return 0;
    }
  return 1;
}

void NativeEngine::FreeSrcInfo(VESrcInfoRec* rec) {
  if (!rec) return;
  s_->texts.Free(rec->fileName);
  delete rec;
}

int NativeEngine::FileOfSrcInfo(const VESrcInfoRec* rec, char* file, char* module, char* path) {
  if (!rec || rec->kind != 0) return 8;
  std::lock_guard<std::recursive_mutex> g(s_->modLock);
  const Module* m = s_->ModuleById(int(rec->className));
  if (!m) return 4;
  auto copy = [](char* to, const std::string& s) {
    if (to) snprintf(to, 260, "%s", s.c_str());
  };
  copy(file, s_->texts.Get(rec->fileName));
  copy(module, m->cv->ModuleName(int(rec->classId)));
  copy(path, m->path);
  return 0;
}

int NativeEngine::SetSrcBpt(int kind, VESrcInfoRec* rec, int line, int enabled, int incremental) {
  if (!s_->loaded) return 15;
  if (kind == 2) return 6;
  if (!rec || rec->kind > 1) return 6;
  uint32_t address = 0;
  if (int r = s_->LineToAddress(rec, line, &address, incremental != 0)) return r;
  Bpt b;
  b.flags = kind == 1 ? 9 : 1;
  b.address = address;
  b.enabled = enabled != 0;
  int r = s_->AddBpt(b);
  s_->bptsChanged = true;
  if (!r && s_->running && enabled)
    if (Bpt* nb = s_->FindCodeBpt(address)) s_->Insert(*nb);
  return r;
}

int NativeEngine::SetSrcCondBpt(VESrcInfoRec* rec, int line, int enabled, int incremental, int limit,
                                const char* condition, const VEObjHandleRec* expression) {
  if (!s_->loaded) return 15;
  if (!rec || rec->kind > 1) return 6;
  uint32_t address = 0;
  if (int r = s_->LineToAddress(rec, line, &address, incremental != 0)) return r;
  Bpt b;
  b.flags = 17;
  b.address = address;
  b.enabled = enabled != 0;
  b.limit = limit;
  b.condition = condition ? condition : "";
  if (expression && s_->LinkedOf(expression)) b.expression = expression->w[3];
  int r = s_->AddBpt(b);
  s_->bptsChanged = true;
  return r;
}

int NativeEngine::SetDataBpt(uint32_t address, int size, int readWrite, int enabled) {
  if (!s_->loaded) return 15;
  if (size != 1 && size != 2 && size != 4) return 7;
  Bpt b;
  b.flags = 2;
  b.address = address;
  b.enabled = enabled != 0;
  b.limit = size;
  b.hits = readWrite ? 3 : 1;
  int r = s_->AddBpt(b);
  if (r) return r;
  s_->bptsChanged = true;
  if (s_->running && enabled) s_->WriteDebugRegisters(false);
  return 0;
}

int NativeEngine::BptList(VEBptEntryRec** list, int* count) {
  if (!s_->bptsChanged && !s_->enableChanged) {
    if (list) *list = s_->bptArray.data();
    if (count) *count = int(s_->bptArray.size());
    return 3;
  }
  s_->enableChanged = false;
  s_->bptsChanged = false;
  s_->FreeBptArray();
  for (const Bpt& b : s_->bpts) {
    VEBptEntryRec e{};
    e.data = (b.flags & 2) ? 2 : 0;
    e.address = b.address;
    e.enabled = b.enabled ? 1 : 0;
    if (b.flags & 16) {
      e.w4 = uint32_t(b.hits);
      e.w5 = uint32_t(b.limit);
      e.w6 = s_->texts.Add(b.condition);
    } else if (b.flags & 2) {
      e.w4 = uint32_t(b.limit);
      e.w5 = b.hits == 3 ? 1 : 0;
    }
    if (b.flags & 1) s_->NameTexts(b.address, &e.function, &e.module, &e.modulePath);
    s_->bptArray.push_back(e);
  }
  if (list) *list = s_->bptArray.data();
  if (count) *count = int(s_->bptArray.size());
  return 0;
}

int NativeEngine::BptCount() const { return int(s_->bpts.size()); }

int NativeEngine::ClearBpt(int n) {
  if (s_->bptsChanged) return 4;
  if (n < 0 || size_t(n) >= s_->bpts.size()) return 5;
  auto it = s_->Nth(n);
  if (it->flags & 2) {
    s_->Release(*it);
    if (s_->running) s_->WriteDebugRegisters(false);
  } else {
    s_->Remove(*it);
  }
  s_->bpts.erase(it);
  s_->bptsChanged = true;
  return 0;
}

int NativeEngine::ClearBptIndexList(const int* indices, int count) {
  if (s_->bptsChanged) return 4;
  int result = 0, k = 0, pos = 0;
  const int total = int(s_->bpts.size());
  for (auto it = s_->bpts.begin(); it != s_->bpts.end() && k < count; ++it, ++pos)
    if (pos == indices[k]) {
      it->marked = true;
      ++k;
      if (k < count && indices[k] >= total) {
        result = 5;
        break;
      }
    }
  for (auto it = s_->bpts.begin(); it != s_->bpts.end();) {
    if (it->marked) {
      if (it->flags & 2) s_->Release(*it);
      s_->Remove(*it);
      it = s_->bpts.erase(it);
    } else {
      ++it;
    }
  }
  s_->bptsChanged = true;
  return result;
}

void NativeEngine::ClearAllBpts() { s_->ClearAllBpts(); }

int NativeEngine::SrcInfoFromBpt(int n, VESrcInfoRec* rec, int* line, int* incremental) {
  if (n < 0 || size_t(n) >= s_->bpts.size()) return 5;
  if (s_->bptsChanged) return 4;
  auto it = s_->Nth(n);
  if (it->flags & 2) return 6;
  if (incremental) *incremental = 0;
  auto l = s_->AddressToLine(it->address);
  if (!l || !rec) return 1;
  s_->FillNative(rec, 0, *l);
  if (line) *line = l->line;
  if (incremental) *incremental = l->incremental ? 1 : 0;
  return 0;
}

int NativeEngine::EnableBpt(int n, int enabled) {
  if (n < 0 || size_t(n) >= s_->bpts.size()) return 5;
  if (s_->bptsChanged) return 4;
  auto it = s_->Nth(n);
  it->enabled = enabled != 0;
  if (it->flags & 2) {
    for (int i = 0; i < 4; ++i)
      if (it->mask & (1 << i)) s_->slots[i].disabled = !enabled;
    if (s_->running) s_->WriteDebugRegisters(false);
  } else if (s_->running) {
    enabled ? s_->Insert(*it) : s_->Remove(*it);
  }
  s_->enableChanged = true;
  return 0;
}

void NativeEngine::EnableAllBpts(int enabled) {
  for (size_t i = 0; i < s_->bpts.size(); ++i) {
    const bool changed = s_->bptsChanged;
    s_->bptsChanged = false;
    EnableBpt(int(i), enabled);
    s_->bptsChanged = changed;
  }
}

int NativeEngine::CallList(VECallEntryRec** list, int* count) { return s_->CallList(list, count); }

int NativeEngine::SrcInfoFromCall(int n, VESrcInfoRec* rec, int* line, int* incremental) {
  if (n < 0 || size_t(n) >= s_->calls.size()) return 5;
  if (incremental) *incremental = 0;
  auto l = s_->AddressToLine(s_->calls[size_t(n)].frameId);
  if (!l || !rec) return 1;
  s_->FillNative(rec, 0, *l);
  if (line) *line = l->line;
  if (incremental) *incremental = l->incremental ? 1 : 0;
  return 0;
}

int NativeEngine::CallFromSrcInfo(const VESrcInfoRec* rec, int line, int incremental, int* index) {
  if (index) *index = -1;
  uint32_t address = 0;
  if (!rec || s_->LineToAddress(rec, line, &address, incremental != 0)) return 1;
  if (const auto* e = s_->IncrementalAt(address)) {
    for (size_t i = 0; i < s_->calls.size(); ++i)
      if (s_->calls[i].frameId >= e->start && s_->calls[i].frameId < e->end) {
        if (index) *index = int(i);
        return 0;
      }
    return 1;
  }
  auto sym = s_->FindByAddress(0, address);
  if (!sym) return 1;
  for (size_t i = 0; i < s_->calls.size(); ++i)
    if (s_->calls[i].context && s_->calls[i].context->w[1] == sym->record) {
      if (index) *index = int(i);
      return 0;
    }
  return 1;
}

int NativeEngine::DataList(const VEObjHandleRec* context, VEDataItemRec** list) { return s_->DataList(context, list); }
int NativeEngine::GlobalDataList(VEObjHandleRec* context, VEDataItemRec** list) {
  return s_->GlobalDataList(context, list);
}
void NativeEngine::FreeDataList(VEDataItemRec** list) { s_->FreeDataList(list); }

int NativeEngine::ThreadList(VEThreadEntryRec** list, int* count, int* current) {
  return s_->ThreadList(list, count, current);
}

int NativeEngine::SelectThread(int n) {
  if (int r = s_->Entry(n)) return r;
  s_->SetCurrent(s_->threadArray[size_t(n)].name);
  s_->Walk(kBreakpoint);
  return 0;
}

int NativeEngine::SetThreadMode(int n, int resume) {
  if (int r = s_->Entry(n)) return r;
  HANDLE h = s_->EntryHandle(n);
  DWORD prev = resume ? w32dbg::ResumeThread(h) : w32dbg::SuspendThread(h);
  if (prev == DWORD(-1)) return 1;
  s_->threadsChanged = true;
  return 0;
}

int NativeEngine::SetThreadModeIndexList(const int* indices, int count, int resume) {
  std::vector<HANDLE> handles;
  for (int i = 0; i < count; ++i) {
    if (int r = s_->Entry(indices[i])) return r;
    handles.push_back(s_->EntryHandle(indices[i]));
  }
  for (HANDLE h : handles) {
    DWORD prev = resume ? w32dbg::ResumeThread(h) : w32dbg::SuspendThread(h);
    if (prev == DWORD(-1)) {
      s_->threadsChanged = true;
      return 1;
    }
  }
  s_->threadsChanged = true;
  return 0;
}

int NativeEngine::GetRegisters(int n, void* context) {
  if (int r = s_->Entry(n)) return r;
  return w32dbg::GetThreadContext(s_->EntryHandle(n), static_cast<CONTEXT*>(context)) ? 0 : 1;
}

int NativeEngine::SetRegisters(int n, const void* context) {
  if (int r = s_->Entry(n)) return r;
  return w32dbg::SetThreadContext(s_->EntryHandle(n), static_cast<const CONTEXT*>(context)) ? 0 : 1;
}

int NativeEngine::ReadMemory(uint32_t address, void* buffer, int length) {
  if (!s_->loaded) return 15;
  return length >= 0 && s_->Read(address, buffer, size_t(length)) ? 0 : 1;
}

int NativeEngine::WriteMemory(const void* buffer, uint32_t address, int length) {
  if (!s_->loaded) return 15;
  return length >= 0 && s_->Write(address, buffer, size_t(length)) ? 0 : 1;
}

int NativeEngine::LoadLibraryInApp(const char* path, uint32_t* module, uint32_t* error) {
  if (module) *module = 0;
  if (error) *error = 0;
  if (!s_->attached) return 17;
  uint32_t at = 0;
  if (!path || !s_->WriteText(path, &at)) return 18;
  return s_->CallForResult(s_->block[1], 0, 0, module, error);
}

int NativeEngine::ProcAddressInApp(uint32_t module, const char* nameOrOrdinal, uint32_t* address, uint32_t* error) {
  if (address) *address = 0;
  if (error) *error = 0;
  if (!s_->attached) return 17;
  uint32_t b = uint32_t(reinterpret_cast<uintptr_t>(nameOrOrdinal));
  // An ordinal has no bit of its high 16 set; a name goes into the data area.
  if (reinterpret_cast<uintptr_t>(nameOrOrdinal) > 0xFFFF && !s_->WriteText(nameOrOrdinal, &b)) return 18;
  return s_->CallForResult(s_->block[2], module, b, address, error);
}

// A linked object's handle: word 2 set once patched in, word 3 the number of the object in the
// engine's list of linked objects (its name, public, symbols, lines and result area), word 5 -1,
// word 8 the size of its symbols, word 10 its entry.
int NativeEngine::LinkObj(const void* bytes, int length, const char* name, VEObjHandleRec** handle) {
  if (handle) *handle = nullptr;
  if (!s_->loaded) return 15;
  if (!bytes || length <= 0 || !handle) return 1;
  s_->EnableLoader(true);
  std::vector<uint8_t> object(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
  LinkTarget target;
  target.allocate = [&](uint32_t size, bool code) {
    uint32_t at = 0;
    return s_->CallForResult(s_->block[3], size, code ? 1 : 0, &at, nullptr) == 0 ? at : 0u;
  };
  target.symbol = [&](const std::string& n, bool local) -> std::optional<uint32_t> {
    auto sym = s_->FindByName(n, local ? 4 : 3);
    if (!sym) return std::nullopt;
    return sym->address;
  };
  target.write = [&](uint32_t at, const std::vector<uint8_t>& b) { return s_->Write(at, b.data(), b.size()); };
  LinkResult r = LinkObject(object, target);
  s_->lastLinkError = r.error;
  if (r.error) return 1;
  State::Linked l;
  l.id = s_->nextLinkId++;
  l.name = name ? name : "";
  l.publicName = r.publicName;
  l.symbols = std::move(r.symbols);
  l.lines = std::move(r.lines);
  l.entry = r.entry;
  std::stable_sort(l.lines.begin(), l.lines.end(), [](auto& x, auto& y) { return x.first < y.first; });
  auto* h = new VEObjHandleRec{};
  h->w[0] = 1;
  h->w[3] = l.id;
  h->w[5] = 0xFFFFFFFFu;
  h->w[8] = uint32_t(l.symbols.size());
  h->w[10] = r.entry;
  s_->linked.push_back(std::move(l));
  *handle = h;
  if (s_->patchCallBack) s_->patchCallBack(h);
  return 0;
}

void NativeEngine::SetPatchCallBack(VEPatchCallBackProc proc) { s_->patchCallBack = proc; }

// An entry of linked code: its procedure from the object's own symbols (none: no entry), from
// the entry address for the procedure's length.
bool NativeEngine::State::AddIncremental(const Linked& obj, uint32_t entry, const LineAt& source) {
  auto proc = ObjectProc(obj.symbols);
  if (!proc) return false;
  Incremental e;
  e.object = obj.id;
  e.name = proc->first.empty() ? obj.publicName : proc->first;
  e.start = entry;
  e.end = entry + std::max<uint32_t>(proc->second, 1);
  e.patched = obj.patched;
  e.moduleId = source.moduleId;
  e.module = source.module;
  e.fileEntry = source.fileEntry;
  e.file = source.file;
  incremental.push_front(e);
  cache.clear();
  callsChanged = true;
  lastTopProc = 0;
  return true;
}

int NativeEngine::PatchFunction(VEObjHandleRec* handle, int redirect, const char* moduleFile) {
  if (!s_->loaded) return 15;
  if (!handle || handle->w[0] == 0) return 8;
  State::Linked* obj = s_->LinkedOf(handle);
  if (!obj) return 8;
  if (obj->publicName.empty()) return 6;
  if (handle->w[2]) return 1;
  std::optional<uint32_t> old;
  {
    std::lock_guard<std::recursive_mutex> g(s_->modLock);
    const Module* found = nullptr;
    for (const Module& m : s_->modules)
      if (m.cv && Lower(FilePart(m.path)) == Lower(moduleFile ? moduleFile : "")) found = &m;
    if (!found) return 9;
    if (auto s = found->cv->FindByName(obj->publicName, 7)) old = State::FromSym(*found, *s).address;
  }
  if (!old) return 1;
  if (redirect) {
    // A jump from the old function's entry to the new one.
    uint8_t jump[5] = {0xE9};
    const uint32_t rel = handle->w[10] - (*old + 5);
    memcpy(jump + 1, &rel, 4);
    for (Bpt& b : s_->bpts) b.saved = false;
    if (!s_->Write(*old, jump, 5)) return 1;
    handle->w[2] = 1;
    obj->patched = true;
  }
  // The new code's lines are of the old function's source file (of the linked code it replaces,
  // when the old function was itself linked).
  auto source = s_->AddressToLine(*old);
  if (!source) return 1;
  s_->AddIncremental(*obj, handle->w[10], *source);
  return 0;
}

int NativeEngine::AddFunction(const VEObjHandleRec* handle, const VESrcInfoRec* source) {
  if (!s_->loaded) return 15;
  if (!handle || handle->w[0] == 0) return 8;
  const State::Linked* obj = s_->LinkedOf(handle);
  if (!obj) return 8;
  if (obj->publicName.empty()) return 6;
  if (handle->w[2] || !source || source->kind > 1) return 1;
  if (s_->FindByName(obj->publicName, 7)) return 10;
  State::LineAt at;
  at.moduleId = int(source->className);
  at.module = int(source->classId);
  at.fileEntry = source->reserved;
  {
    std::lock_guard<std::recursive_mutex> g(s_->modLock);
    const Module* m = s_->ModuleById(at.moduleId);
    if (!m) return 4;
    for (const CvSourceFile& f : m->cv->SourceFiles(at.module))
      if (f.entry == at.fileEntry) at.file = f.name;
  }
  if (at.file.empty()) return 1;
  // An object without a procedure record cannot be listed as a function.
  return s_->AddIncremental(*obj, handle->w[10], at) ? 0 : 1;
}

// A linked expression: the object linked under a name, with no public, whose own symbols give
// the result's type by a user-defined-type record of that name.
int NativeEngine::Evaluate(const VEObjHandleRec* handle, uint32_t frame, VEExprResultRec* result) {
  if (!handle) return 1;
  if (handle->w[0] == 0) return 8;
  if (result) *result = VEExprResultRec{};
  State::Linked* obj = s_->LinkedOf(handle);
  if (!obj) return 11;
  uint16_t type = 0;
  if (int r = s_->EvaluateObject(*obj, frame, &type)) return r;
  if (result) {
    result->type = type;
    result->typeName = obj->resultArea;
    if (type >= 0x1000) {
      result->handle = new VEObjHandleRec{};
      result->handle->w[0] = 1;
      result->handle->w[1] = type;
      result->handle->w[10] = obj->resultArea;
    }
  }
  return 0;
}

void NativeEngine::ClearExceptions() { s_->exceptions.clear(); }

int NativeEngine::AddException(const VEExceptionEntry* entry) {
  if (!entry) return 1;
  ExceptionEntry e{entry->code, entry->name ? std::optional<std::string>(entry->name) : std::nullopt, entry->action};
  s_->exceptions.push_back(e);
  return 0;
}

int NativeEngine::RemoveException(int n) {
  if (n < 0 || size_t(n) >= s_->exceptions.size()) return 5;
  auto it = s_->exceptions.begin();
  std::advance(it, n);
  s_->exceptions.erase(it);
  return 0;
}

int NativeEngine::ModifyException(int n, const VEExceptionEntry* entry) {
  if (!entry || n < 0 || size_t(n) >= s_->exceptions.size()) return 5;
  auto it = s_->exceptions.begin();
  std::advance(it, n);
  it->code = entry->code;
  it->action = entry->action;
  it->name = entry->name ? std::optional<std::string>(entry->name) : std::nullopt;
  return 0;
}

}  // namespace sleuth
