// The Java debug engine: one program at a time, a Java application run by the virtual machine
// kernel over its two request channels. State lives in one Engine object.
#include "sleuth.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kerneldriver.h"
#include "native/engine.h"
#include "native/texts.h"
#include "pf/bytes.h"

namespace sleuth {
namespace {

using jkcheck::KernelDriver;

constexpr int kInterfaceVersion = 34;

// A breakpoint as the engine lists it; callers know it by its position. A marked one lasts until
// the next stop, where DeleteMarked removes it, and enabled tells whether the kernel was asked to
// set it.
struct Bpt {
  int line = 0;
  bool enabled = true, marked = false;
  uint32_t classId = 0;
  std::string className, fileName;
};

// The source position of a call-list frame, for which the public entry has no room. Entry n of
// sides_ belongs to entry n of calls_.
struct FrameSide {
  std::string file, cls;
  uint32_t line = 0, classId = 0;
};

// A run holds the ordinary channel until the program stops, so what has to be asked meanwhile goes
// over the runtime channel. Methods may therefore be called from another thread while Go or
// StartApp waits, and the atomic flags tell them which channel is taken.
class Engine {
 public:
  ~Engine() { Unlink(); }

  int Init(int version) {
    if (version != kInterfaceVersion) {
      Error("Incompatible version of Debug Engine");
      return 1;
    }
    initialised_ = true;
    // The native half is made once and kept if Init is called again. Its host functions look at
    // callback_ when they run, so a callback registered later is still used, while the patch
    // callback has to be handed over explicitly.
    if (!native_)
      native_ = std::make_unique<NativeEngine>(NativeHost{
          &texts_, [this](const std::string& line) { if (callback_) callback_(line.c_str()); },
          [this](const std::string& text) { Error(text); }});
    native_->SetPatchCallBack(patchCallBack_);
    return 0;
  }

  int SetCurrentApp(const char* path, const char* args, const char* dir) {
    if (!initialised_) return 2;
    // The application cannot change while one is loaded, since kind_ decides which half answers
    // the calls.
    if (loaded_ || NativeLoaded() || !path) return 1;
    path_ = path;
    args_ = args ? args : "";
    dir_ = dir ? dir : "";
    size_t dot = path_.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path_.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The extension alone chooses the half: 1 for a class file, 2 for an HTML page with an applet,
    // 0 for a native program, which includes a path without an extension.
    kind_ = ext == ".class" ? 1 : ext == ".html" ? 2 : 0;
    return 0;
  }

  // Starts the kernel ahead of time and sends it through one initialise and stop cycle, so that a
  // later start finds it running. Returns 8 when the kernel cannot be reached or does not
  // initialise.
  int Preload(int background) {
    preloading_ = false;
    if (!Link()) return 8;
    if (!background) return InitRequest() ? StopRequest() : 8;
    // An earlier preload thread has to be joined first: assigning to a std::thread that is still
    // joinable ends the process.
    if (preloadThread_.joinable()) preloadThread_.join();
    preloadDone_ = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    preloading_ = true;
    preloadThread_ = std::thread([this] {
      if (InitRequest()) StopRequest();
      preloading_ = false;
      ReleaseSemaphore(preloadDone_, 1, nullptr);
    });
    return 0;
  }

  int StartApp(int runToStart, VEStopRec* stop) {
    auto finish = [&](int code) {
      if (stop) stop->code = code;
      guard_ = false;
      return code;
    };
    if (stop) stop->detail = 0;
    // A second start while one is in progress returns at once. It must not go through finish,
    // which would release the guard held by the first.
    if (guard_.exchange(true)) {
      if (stop) stop->code = 1;
      return 1;
    }
    if (loaded_ || running_ || NativeLoaded()) {
      StopApp(1);
      if (running_) {
        running_ = false;
        return finish(0);
      }
    }
    if (kind_ == 0) {
      if (!native_ || path_.empty()) return finish(1);
      int code = native_->Start(path_, args_, dir_, runToStart, stop);
      return finish(code);
    }
    // The preload thread has to be done with the ordinary channel before this start sends its own
    // requests. The semaphore is closed after the join because releasing it is the thread's last
    // step.
    if (preloadThread_.joinable()) {
      WaitForSingleObject(preloadDone_, 5000);
      preloadThread_.join();
      CloseHandle(preloadDone_);
      preloadDone_ = nullptr;
      preloading_ = false;
    }
    if (!Link() || !InitRequest()) return finish(8);
    if (path_.empty()) return finish(1);
    // A page is run through the applet viewer class with the page as its first argument. The
    // arguments are split and joined again with single blanks, so Foo.class with "a   b" becomes
    // "Foo.class a b".
    std::string text = kind_ == 2 ? "sun.applet.AppletViewer.class " + path_ : path_;
    for (const std::string& w : Words(args_)) text += " " + w;
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(1);
    w.U8(0);
    w.U8(uint8_t(text.size()));
    w.TerminatedString(text);
    // Both flags go up before the request, so that a StopApp from another thread already sees a
    // run in progress.
    loaded_ = running_ = true;
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    running_ = false;
    if (r.empty()) {
      loaded_ = false;
      return finish(9);
    }
    pf::ByteReader rr(r);
    int code = rr.U8();
    rr.U8();
    pid_ = rr.U32();
    // The engine owns the process handle, so the one from an earlier start is closed before the
    // new one is stored.
    CloseProcess();
    process_ = reinterpret_cast<HANDLE>(uintptr_t(rr.U32()));
    // Answers 1 and 7 both leave no program loaded. After 1 the kernel is also told to stop, which
    // brings it back to its state before the start.
    if (code == 1 || code == 7) loaded_ = false;
    if (code == 1) {
      StopRequest();
      return finish(1);
    }
    // The guard covers only the start. Go waits until the program stops or ends, and its code
    // becomes the result of the whole call.
    guard_ = false;
    if (!runToStart && loaded_) return Go(4, stop);
    return finish(code);
  }

  int StopApp(int how) {
    if (kind_ == 0) return native_ ? native_->Stop(how) : 0;
    if (!loaded_ && !running_) return 0;
    if (how == 0) {
      // With how 0 the program is not ended: request 15 goes over the runtime channel while a run
      // occupies the ordinary one. Without an outstanding run, or with the runtime channel in use,
      // the answer is 1.
      if (!ordinaryBusy_ || runtimeBusy_) return 1;
      std::vector<uint8_t> r = Ask(KernelDriver::kRuntime, {15});
      return r.empty() ? 9 : r[0];
    }
    // A run is outstanding, or on its way to the kernel (the running flag is set before the run's
    // request goes out): a stop request on the same channel would wait behind it for ever.
    if (!ordinaryBusy_ && !running_) return StopRequest();
    if (!process_) return 1;
    // The program runs: end its virtual machine; the outstanding run answers that it ended.
    quiet_ = true;
    TerminateProcess(process_, 1);
    // The state is cleared here and not by the kernel's answer. The wait that follows lets the
    // thread inside the run finish before the caller goes on, and the kernel's messages stay muted
    // until then.
    loaded_ = false;
    pid_ = 0;
    CloseProcess();
    while (ordinaryBusy_ || running_) Sleep(1);
    quiet_ = false;
    return 0;
  }

  int QueryStatus() const {
    // Bit 0 means loaded and bit 1 running, for both halves. Bit 2 marks a Java application.
    if (kind_ == 0 && native_) return (native_->Loaded() ? 1 : 0) | (native_->Running() ? 2 : 0);
    return (loaded_ ? 1 : 0) | (running_ ? 2 : 0) | (kind_ != 0 ? 4 : 0);
  }

  // The native half, while the application is a native program.
  bool Native() const { return kind_ == 0 && native_; }
  // Valid only while Native() holds, as the pointer is not checked here.
  NativeEngine& native() { return *native_; }
  // Asks the native half whatever the current kind is, so that a loaded native program also blocks
  // a new start or a change of application.
  bool NativeLoaded() const { return native_ && native_->Loaded(); }

  // Runs the program until its next stop and returns the stop code. Modes 0, 1 and 3 become
  // requests 3, 4 and 18; the others continue with request 5. The call blocks for as long as the
  // program runs, and a missing answer is reported as the end of the program.
  int Go(int mode, VEStopRec* stop) {
    if (kind_ == 0) return native_ ? native_->Go(mode, stop) : 1;
    if (!loaded_ || running_) return 1;
    running_ = true;
    int code;
    if (mode == 0 || mode == 1 || mode == 3) {
      std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {uint8_t(mode == 0 ? 3 : mode == 1 ? 4 : 18)});
      running_ = false;
      if (r.empty()) return Ended(stop);
      code = r[0];
      if (stop) stop->detail = -1;
      DeleteMarked();
    } else {
      // Mode 4 continues with the breakpoints taken out: each enabled one is cleared in the kernel
      // and counts as disabled once the kernel confirms. Since running_ is already set, these
      // requests take the runtime channel.
      if (mode == 4)
        for (Bpt& b : bpts_)
          if (b.enabled && Simple(10, b.classId, uint32_t(b.line)) == 0) b.enabled = false;
      fresh_ = false;
      std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {5});
      running_ = false;
      if (r.empty()) return Ended(stop);
      code = r[0];
      // One-shot breakpoints go before the search below, so the reported number fits the list as
      // the caller will see it. A stop at a one-shot breakpoint alone leaves detail at -1.
      DeleteMarked();
      if (stop) stop->detail = -1;
      // The call list is fetched to learn where the program stopped, and frame 0 is compared with
      // the breakpoints by class and line. After code 7 there are no frames to ask for.
      if (code != 7 && FetchCalls() == 0) {
        // The list was fetched here and not by the caller, so the next CallList must not report it
        // as unchanged.
        fresh_ = true;
        if (stop && !sides_.empty())
          for (size_t i = 0; i < bpts_.size(); ++i) {
            auto it = std::next(bpts_.begin(), long(i));
            if (it->classId == sides_[0].classId && uint32_t(it->line) == sides_[0].line) stop->detail = int(i);
          }
      }
    }
    // Code 7 means the program has ended, so its process handle is released as well.
    if (code == 7) {
      loaded_ = false;
      CloseProcess();
    }
    if (stop) stop->code = code;
    return code;
  }

  // Asks the kernel which classes belong to a source file (request 7). A null result can mean that
  // nothing was found, that no program is loaded, or that both channels are busy; the count is 0
  // in each case.
  VESrcIndexRec* SrcIndexList(const char* file, const char* cls, int* count) {
    if (count) *count = 0;
    if (!file || !loaded_ || (ordinaryBusy_ && runtimeBusy_)) return nullptr;
    std::string name = file;
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::string klass = cls ? cls : "";
    // Without a class name the file name supplies it: C:\src\Foo.java is asked for as file
    // Foo.java and class Foo. A file with another extension has no such default.
    if (klass.empty()) {
      size_t dot = name.rfind('.');
      std::string ext = dot == std::string::npos ? "" : name.substr(dot);
      for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".java") return nullptr;
      klass = name.substr(0, dot);
    }
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(7);
    w.U32(uint32_t(name.size()));
    w.U32(uint32_t(klass.size()));
    w.TerminatedString(name);
    w.TerminatedString(klass);
    std::vector<uint8_t> r = Ask(Either(), b);
    pf::ByteReader rr(r);
    if (r.empty() || rr.U8() != 0) return nullptr;
    uint32_t n = rr.U32();
    rr.U32();
    VESrcIndexRec* head = nullptr;
    VESrcIndexRec** tail = &head;
    // An entry is linked only once it has been read whole, so a reply cut short gives a list of
    // the complete entries before the cut.
    for (uint32_t i = 0; i < n && rr.ok(); ++i) {
      std::string c(rr.CountedString16());
      uint32_t id = rr.U32();
      if (!rr.ok()) break;
      auto* rec = new VESrcIndexRec{};
      // The key and the record get separate copies of the same texts, each with its own slot.
      // FreeIndexList therefore releases four references per entry, and none of them is released
      // twice.
      rec->key = {2, texts_.Add(c), id, texts_.Add(name)};
      rec->fileName = texts_.Add(name);
      rec->className = texts_.Add(c);
      *tail = rec;
      tail = &rec->next;
      if (count) ++*count;
    }
    return head;
  }

  void FreeIndexList(VESrcIndexRec* list) {
    while (list) {
      VESrcIndexRec* next = list->next;
      texts_.Free(list->key.className);
      texts_.Free(list->key.fileName);
      texts_.Free(list->fileName);
      texts_.Free(list->className);
      delete list;
      list = next;
    }
  }

  // Works from the key alone without asking the kernel, so the answer does not depend on a program
  // being loaded.
  int SrcInfoOfIndex(const VESrcIndexKey* key, VESrcInfoRec* rec) {
    if (!key || !rec || key->kind != 2) return 1;
    FillJava(rec, texts_.Get(key->className), key->classId, texts_.Get(key->fileName));
    return 0;
  }

  // Releases the record's old texts before it stores new ones, so one record can be filled again
  // and again. The record must come from VENewSrcInfo or an earlier fill, because its references
  // are read first.
  void FillJava(VESrcInfoRec* rec, const std::string& cls, uint32_t id, const std::string& file) {
    texts_.Free(rec->className);
    texts_.Free(rec->fileName);
    *rec = {2, texts_.Add(cls), id, 0, texts_.Add(file)};
  }

  void FreeSrcInfo(VESrcInfoRec* rec) {
    if (!rec) return;
    if (rec->kind == 2) {
      texts_.Free(rec->className);
      texts_.Free(rec->fileName);
    }
    delete rec;
  }

  // Adds a breakpoint, asking the kernel first, so a line that it refuses never enters the list.
  // Codes: 6 for an unsuitable kind or record, 15 without a loaded program, 16 when both channels
  // are busy, otherwise the kernel's own.
  int SetSrcBpt(int kind, VESrcInfoRec* rec, int line, int enabled) {
    if (kind == 2) return 6;
    if (!loaded_) return 15;
    if (!rec || rec->kind != 2) return 6;
    if (ordinaryBusy_ && runtimeBusy_) return 16;
    // Setting the same line of the same class again succeeds without a change: neither the enabled
    // state nor the one-shot mark of the existing breakpoint is touched.
    for (const Bpt& b : bpts_)
      if (b.classId == rec->classId && b.line == line) return 0;
    if (enabled) {
      int code = Simple(8, rec->classId, uint32_t(line));
      if (code) return code;
    }
    Bpt b;
    b.line = line;
    b.enabled = enabled != 0;
    b.marked = kind == 1;
    b.classId = rec->classId;
    b.className = texts_.Get(rec->className);
    b.fileName = texts_.Get(rec->fileName);
    bpts_.push_back(b);
    return 0;
  }

  int BptCount() const { return int(bpts_.size()); }

  // Breakpoint n's class and source file, and its line.
  int SrcInfoFromBpt(int n, VESrcInfoRec* rec, int* line, int* incremental) {
    if (!rec) return 1;
    if (n < 0 || size_t(n) >= bpts_.size()) return 5;
    auto it = std::next(bpts_.begin(), n);
    FillJava(rec, it->className, it->classId, it->fileName);
    if (line) *line = it->line;
    if (incremental) *incremental = 0;
    return 0;
  }

  // Removes breakpoint n, which moves the numbers of all later ones down by one.
  int ClearBpt(int n) {
    if (ordinaryBusy_ && runtimeBusy_) return 16;
    if (n < 0 || size_t(n) >= bpts_.size()) return 5;
    auto it = std::next(bpts_.begin(), n);
    // The kernel keeps its breakpoints from one start to the next: it forgets this one too when
    // no program is loaded (its answer then does not matter).
    int code = link_ ? Simple(10, it->classId, uint32_t(it->line)) : 0;
    // While a program is loaded, a breakpoint the kernel does not release stays listed, so that
    // the list and the kernel agree.
    if (code != 0 && loaded_) return code;
    bpts_.erase(it);
    return 0;
  }

  void ClearAllBpts() {
    if (ordinaryBusy_ && runtimeBusy_) return;
    // The number of rounds is fixed beforehand, so a breakpoint that cannot be cleared does not
    // keep the loop going for ever.
    for (size_t i = bpts_.size(); i > 0; --i) ClearBpt(0);
  }

  // Refreshes the call list and hands out the engine's own storage: the caller must not free it,
  // and it holds only until the list is fetched or cleared again.
  int CallList(VECallEntryRec** list, int* count) {
    if (running_ || ordinaryBusy_) return 16;
    int code = FetchCalls();
    if (list) *list = calls_.data();
    if (count) *count = int(calls_.size());
    // Go has already fetched this list, so the kernel calls it unchanged although the caller has
    // not seen it. The first call after such a stop turns that 3 into 0, later ones pass it on.
    if (code == 3 && fresh_) {
      fresh_ = false;
      return 0;
    }
    return code;
  }

  // Request 6: the data of a frame or object (every element of an array, or with mode 1 the
  // elements first to last); the items in the kernel's order, their handles the kernel's until
  // the list is freed.
  int DataList(const VEObjHandleRec* context, VEDataItemRec** list, uint32_t mode = 0, uint32_t first = 0,
               uint32_t last = 0) {
    if (!list) return 1;
    *list = nullptr;
    if (!context) return 1;
    // Only handles of kind 4 name an object or frame of the virtual machine, whose number is in
    // word 1.
    if (context->w[0] != 4) return 13;
    if (running_ || ordinaryBusy_) return 16;
    std::vector<uint8_t> req;
    pf::ByteWriter w(req);
    w.U8(6);
    w.U32(context->w[1]);
    w.U32(mode);
    w.U32(first);
    w.U32(last);
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, req);
    if (r.empty()) return 20;
    pf::ByteReader rr(r);
    int code = rr.U8();
    if (code) return code;
    uint32_t n = rr.U32();
    VEDataItemRec** tail = list;
    for (uint32_t i = 0; i < n && rr.ok(); ++i) {
      auto* item = new VEDataItemRec{};
      if (!ReadValueBlock(rr, item, "(not in scope)")) {
        // An item that could not be read is not linked yet, so it is freed by itself. The check
        // after the loop then gives up the items before it too, and the caller gets a whole list
        // or none.
        FreeItem(item);
        break;
      }
      *tail = item;
      tail = &item->next;
    }
    if (!rr.ok()) {
      FreeDataList(list);
      return 1;
    }
    return 0;
  }

  // Frees the items and their texts and handles; the kernel lets go of the items' handles.
  void FreeDataList(VEDataItemRec** list) {
    if (!list) return;
    std::vector<uint8_t> req;
    pf::ByteWriter w(req);
    w.U8(26);
    // Placeholder for the number of handles, known only after the walk. PatchU32 fills it in at
    // offset 1, right behind the command byte.
    w.U32(0);
    uint32_t handles = 0;
    for (VEDataItemRec* item = *list; item;) {
      VEDataItemRec* next = item->next;
      if (item->handle) {
        w.U32(item->handle->w[1]);
        ++handles;
      }
      FreeItem(item);
      item = next;
    }
    *list = nullptr;
    // The kernel is told only while it holds a stopped program; otherwise just the engine's own
    // records are freed. One request covers all handles of the list.
    if (handles && link_ && loaded_ && !running_) {
      w.PatchU32(1, handles);
      Ask(KernelDriver::kOrdinary, req);
    }
  }

  // Request 20: the expression class defined in the stopped virtual machine.
  int LoadExprClass(const void* bytes, int length, VEObjHandleRec** handle, int* flag) {
    if (handle) *handle = nullptr;
    if (flag) *flag = 0;
    if (!loaded_) return 15;
    if (ordinaryBusy_ || running_ || !bytes || length <= 0 || !handle) return 1;
    std::vector<uint8_t> req;
    pf::ByteWriter w(req);
    w.U8(20);
    w.U32(uint32_t(length));
    w.Bytes(static_cast<const uint8_t*>(bytes), size_t(length));
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, req);
    pf::ByteReader rr(r);
    if (r.empty() || rr.U8() != 0) return 1;
    const uint32_t id = rr.U32();
    const int32_t flagWord = int32_t(rr.U32());
    // Checked before the handle is allocated, so a short reply leaves the caller's pointer null.
    // In the new handle word 1 is set to tell it from a linked native object, and word 10 keeps
    // the class id for the later requests.
    if (!rr.ok()) return 1;
    *handle = new VEObjHandleRec{};
    (*handle)->w[0] = 1;
    (*handle)->w[1] = 1;
    (*handle)->w[10] = id;
    if (flag) *flag = flagWord > 0 ? 1 : 0;
    return 0;
  }

  // Request 24: the first and last source lines of the expression's scope.
  int ExprContextRange(const VEObjHandleRec* handle, int* first, int* last) {
    // Word 1 is 0 for a handle that does not stand for an expression class, and there is then no
    // class id to ask about.
    if (ordinaryBusy_ || !handle || handle->w[1] == 0) return 1;
    std::vector<uint8_t> r = AskClass(24, handle->w[10]);
    if (r.empty()) return 20;
    pf::ByteReader rr(r);
    const int code = rr.U8();
    if (code) return code;
    const uint32_t a = rr.U32(), b = rr.U32();
    if (!rr.ok()) return 1;
    if (first) *first = int(a);
    if (last) *last = int(b);
    return 0;
  }

  // Request 21: the expression's value in the current frame; void when it has none or failed.
  int Evaluate(const VEObjHandleRec* handle, VEExprResultRec* result) {
    if (!handle) return 1;
    if (handle->w[0] == 0) return 8;
    if (!result) return 1;
    *result = VEExprResultRec{};
    // Type 3 is void. It is set before anything can fail, so from here on the result can be read
    // and freed whatever code comes back.
    result->type = 3;
    if (handle->w[1] == 0 || ordinaryBusy_ || running_) return 1;
    std::vector<uint8_t> r = AskClass(21, handle->w[10]);
    if (r.empty()) return 20;
    pf::ByteReader rr(r);
    const int code = rr.U8();
    const uint32_t hasValue = rr.U32();
    // The expression threw an exception: its text becomes the value, yet the code returned is
    // still 19. The texts are owned, so the result has to be freed in this case too.
    if (code == 19) {
      std::string text(rr.CountedString16());
      result->owned = 1;
      result->typeName = texts_.Add("(exception)");
      result->value = texts_.Add(text);
      return code;
    }
    if (code || !hasValue) return code;
    // Read into a separate record, so a damaged reply leaves the caller's result void. On success
    // the copy takes over the texts and the handle, and nothing is freed here.
    VEExprResultRec got{};
    if (!ReadValueBlock(rr, &got, "(no value)")) {
      FreeItem(&got, false);
      return 1;
    }
    *result = got;
    result->next = nullptr;
    return 0;
  }

  // The result's texts and handle; an object's handle is let go of in the virtual machine.
  void FreeExprResult(VEExprResultRec* result) {
    if (!result) return;
    // Letting go of the object needs a stopped program and a free channel. If either is missing,
    // only the engine's side of the result is released.
    if (result->handle && result->handle->w[0] == 4 && link_ && loaded_ && !running_ && !ordinaryBusy_) {
      std::vector<uint8_t> req;
      pf::ByteWriter w(req);
      w.U8(26);
      w.U32(1);
      w.U32(result->handle->w[1]);
      Ask(KernelDriver::kOrdinary, req);
    }
    FreeItem(result, false);
    *result = VEExprResultRec{};
  }

  // Request 11: the program's threads; 3 when they are the same as at the last call (the list
  // is kept), 1 without a program.
  int ThreadList(VEThreadEntryRec** list, int* count, int* current) {
    if (!loaded_ || !link_) return 1;
    if (running_ || ordinaryBusy_) return 16;
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {11});
    if (r.empty()) return 20;
    pf::ByteReader rr(r);
    int code = rr.U8();
    if (code) return code;
    const uint32_t n = rr.U32(), at = rr.U32();
    std::vector<std::pair<std::string, std::string>> seen;
    // The count from the reply is capped, and the loop ends with the data, so a wrong count cannot
    // make the list grow without limit.
    for (uint32_t i = 0; i < n && i < 4096 && rr.ok(); ++i) {
      std::string name(rr.CountedString16());
      std::string group(rr.CountedString16());
      seen.emplace_back(std::move(name), std::move(group));
    }
    if (!rr.ok()) return 1;
    // The comparison uses plain copies of the texts. The entries hand out references, and these
    // must stay the same as long as the threads do, so the entries are rebuilt only after a
    // change.
    const bool same = seen == threadTexts_ && at == threadCurrent_ && !threads_.empty();
    if (!same) {
      ClearThreads();
      threadTexts_ = seen;
      threadCurrent_ = at;
      for (uint32_t i = 0; i < seen.size(); ++i)
        threads_.push_back({1, texts_.Add(seen[i].first), texts_.Add(seen[i].second), i});
    }
    if (list) *list = threads_.data();
    if (count) *count = int(threads_.size());
    if (current) *current = int(threadCurrent_);
    return same ? 3 : 0;
  }

  void ClearThreads() {
    for (VEThreadEntryRec& t : threads_) {
      texts_.Free(t.name);
      texts_.Free(t.group);
    }
    threads_.clear();
    threadTexts_.clear();
    threadCurrent_ = 0;
  }

  // Answers from the frames of the last fetch without asking the kernel, so n counts in the list
  // that CallList last returned. Code 5 means there is no such frame.
  int SrcInfoFromCall(int n, VESrcInfoRec* rec, int* line, int* incremental) {
    if (n < 0 || size_t(n) >= sides_.size()) return 5;
    if (!rec) return 1;
    FillJava(rec, sides_[size_t(n)].cls, sides_[size_t(n)].classId, sides_[size_t(n)].file);
    if (line) *line = int(sides_[size_t(n)].line);
    if (incremental) *incremental = 0;
    return 0;
  }

  void SetCallback(VEInfoCallBackProc p) { callback_ = p; }
  void SetPatchCallBack(VEPatchCallBackProc p) {
    // Kept here as well, since the callback may be registered before Init has made the native
    // half.
    patchCallBack_ = p;
    if (native_) native_->SetPatchCallBack(p);
  }
  void SetLevel(int level) { level_ = level; }

  // The caller gets a plain pointer and frees nothing. Four buffers are used in turn, so a
  // returned text survives three more calls and is overwritten by the fourth. Reference 0 gives
  // null, and one without the owned bit gives an empty text.
  const char* RefString(VEStrRef ref) {
    if (!ref) return nullptr;
    std::lock_guard<std::mutex> g(refLock_);
    ref_ = (ref_ + 1) % 4;
    refBuf_[ref_] = (ref & kOwned) ? texts_.Get(ref) : std::string();
    return refBuf_[ref_].c_str();
  }

 private:
  // Splits at blanks and tabs, and runs of them produce no empty words. Quotes have no special
  // meaning, so a quoted argument with a blank inside becomes two words.
  static std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
      if (c == ' ' || c == '\t') {
        if (!cur.empty()) out.push_back(cur), cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
  }

  // A value block (a data item, or an evaluation's value): the name; the type text when there is
  // one (the text before its last blank); in scope: the type code, the value text, whether it
  // expands, and the handle with its element count when it has one.
  bool ReadValueBlock(pf::ByteReader& rr, VEDataItemRec* item, const char* outOfScope) {
    std::string name(rr.CountedString16());
    std::string typeText;
    if (rr.U32()) typeText = rr.CountedString16();
    const bool inScope = rr.U32() != 0;
    uint32_t type = 0, elements = 0, handle = 0;
    bool expandable = false, hasHandle = false;
    std::string value = outOfScope;
    if (inScope) {
      type = rr.U32();
      value = rr.CountedString16();
      expandable = rr.U32() != 0;
      hasHandle = rr.U32() != 0;
      if (hasHandle) {
        elements = rr.U32();
        handle = rr.U32();
      }
    }
    // Everything is read before the item is touched. A short reply thus leaves the item without
    // texts or a handle, and the caller can free it like any other.
    if (!rr.ok()) return false;
    // The type text ends with one more word after its last blank, which is cut off: "int count"
    // becomes "int".
    if (size_t blank = typeText.rfind(' '); blank != std::string::npos) typeText.resize(blank);
    item->type = type;
    item->owned = 1;
    item->value = texts_.Add(value);
    item->typeName = texts_.Add(typeText);
    item->expandable = expandable ? 1 : 0;
    item->elements = elements;
    item->name = texts_.Add(name);
    if (hasHandle) {
      item->handle = new VEObjHandleRec{};
      item->handle->w[0] = 4;
      item->handle->w[1] = handle;
    }
    return true;
  }

  // An item's texts and handle record, and the item itself unless it is the caller's.
  void FreeItem(VEDataItemRec* item, bool own = true) {
    texts_.Free(item->value);
    texts_.Free(item->typeName);
    texts_.Free(item->name);
    delete item->handle;
    item->handle = nullptr;
    if (own) delete item;
  }

  // The message box holds the calling thread until it is dismissed; the same text then goes to the
  // info callback as a line.
  void Error(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), "Vantorix Win32 Debugger Engine", MB_ICONINFORMATION | MB_SETFOREGROUND);
    if (callback_) callback_((text + "\n").c_str());
  }

  // Makes sure there is a live kernel connection. A working one is reused, so the kernel stays up
  // between starts; one that has ended is torn down with all that depended on it, and a new one is
  // opened.
  bool Link() {
    if (link_ && !link_->ended()) return true;
    Unlink();
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string dir = exe;
    // The kernel driver is opened with the folder of the running executable: C:\bin\ide.exe gives
    // C:\bin.
    dir.resize(dir.rfind('\\') == std::string::npos ? 0 : dir.rfind('\\'));
    auto link = std::make_unique<KernelDriver>();
    pf::Result<bool> open = link->Open(dir);
    if (!open) {
      // The text of the failure decides how it is shown: one that begins with "Error:" gets a
      // message box, another goes to the info callback if there is one.
      if (open.error().message.rfind("Error:", 0) == 0)
        MessageBoxA(nullptr, open.error().message.c_str(), "Error", MB_ICONEXCLAMATION | MB_SETFOREGROUND);
      else if (callback_)
        callback_((open.error().message + "\n").c_str());
      return false;
    }
    link_ = std::move(link);
    return true;
  }

  // The preload thread is joined first because it still uses the connection and the semaphore.
  // Breakpoints stay listed, while the call and thread lists go, as they describe a program that
  // is no longer reachable.
  void Unlink() {
    if (preloadThread_.joinable()) preloadThread_.join();
    if (preloadDone_) CloseHandle(preloadDone_), preloadDone_ = nullptr;
    if (link_) link_->Close();
    link_.reset();
    CloseProcess();
    ClearCalls();
    ClearThreads();
    loaded_ = running_ = false;
  }

  void CloseProcess() {
    if (process_) CloseHandle(process_);
    process_ = nullptr;
  }

  // The channel for requests that are allowed during a run. running_ is tested too, because it is
  // set a moment before the run's request makes the ordinary channel busy.
  KernelDriver::Channel Either() const { return ordinaryBusy_ || running_ ? KernelDriver::kRuntime : KernelDriver::kOrdinary; }

  // One request; the kernel's messages that came with it go to the info callback.
  std::vector<uint8_t> Ask(KernelDriver::Channel c, const std::vector<uint8_t>& req) {
    // An empty reply stands for every failure to get an answer, including no connection at all,
    // and each caller turns it into its own code.
    if (!link_) return {};
    std::atomic<bool>& busy = c == KernelDriver::kOrdinary ? ordinaryBusy_ : runtimeBusy_;
    busy = true;
    std::vector<uint8_t> r = link_->Request(c, req);
    // The channel is marked free before the messages are delivered, so a callback that asks the
    // engine something does not find it busy on account of a finished request.
    busy = false;
    Messages();
    return r;
  }

  void Messages() {
    if (!link_) return;
    // Messages are taken from the driver even when they are not shown, so muted ones do not turn
    // up later. Those above the set level are dropped.
    for (auto& m : link_->TakeMessages())
      if (m.first <= level_ && callback_ && !quiet_) callback_((m.second + "\n").c_str());
  }

  // A request about an expression class on the ordinary channel: the command and the class id.
  std::vector<uint8_t> AskClass(uint8_t cmd, uint32_t classId) {
    std::vector<uint8_t> req;
    pf::ByteWriter w(req);
    w.U8(cmd);
    w.U32(classId);
    return Ask(KernelDriver::kOrdinary, req);
  }

  // For requests made of a command and two numbers, such as 8 to set a breakpoint and 10 to clear
  // one. Code 20 means the kernel did not answer.
  int Simple(uint8_t cmd, uint32_t a, uint32_t b) {
    std::vector<uint8_t> req;
    pf::ByteWriter w(req);
    w.U8(cmd);
    w.U32(a);
    w.U32(b);
    std::vector<uint8_t> r = Ask(Either(), req);
    return r.empty() ? 20 : r[0];
  }

  bool InitRequest() {
    fresh_ = false;
    std::vector<uint8_t> b;
    pf::ByteWriter w(b);
    w.U8(0);
    w.U32(uint32_t(dir_.size()));
    w.TerminatedString(dir_);
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, b);
    // Here a nonzero first byte means success, the opposite of most other requests.
    return !r.empty() && r[0] != 0;
  }

  // Ends the program but keeps the connection for the next start. The state is cleared only when
  // the kernel agrees, so after a refusal the program still counts as loaded.
  int StopRequest() {
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {9});
    if (r.empty()) return 9;
    if (r[0]) return r[0];
    loaded_ = false;
    pid_ = 0;
    CloseProcess();
    return 0;
  }

  // A run without an answer means the kernel is gone, and the program with it. The caller sees
  // code 9 and no breakpoint number.
  int Ended(VEStopRec* stop) {
    loaded_ = false;
    if (stop) stop->code = 9, stop->detail = -1;
    return 9;
  }

  void DeleteMarked() {
    for (auto it = bpts_.begin(); it != bpts_.end();) {
      if (it->marked) {
        // The kernel's answer is not looked at: a one-shot breakpoint leaves the list in any case.
        if (loaded_) Simple(10, it->classId, uint32_t(it->line));
        it = bpts_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void ClearEntry(VECallEntryRec& e) { FreeCallEntry(texts_, e); }
  // Clears both lists together, as they are read with the same index.
  void ClearCalls() {
    for (VECallEntryRec& e : calls_) ClearEntry(e);
    calls_.clear();
    sides_.clear();
  }

  // Request 2: the call list replaced (or only frame 0); 3 when the kernel says it is unchanged.
  int FetchCalls() {
    std::vector<uint8_t> r = Ask(KernelDriver::kOrdinary, {2});
    if (r.empty()) return 20;
    pf::ByteReader rr(r);
    int code = rr.U8();
    if (code) return code;
    uint32_t n = rr.U32();
    bool onlyTop = rr.U8() != 0;
    auto read = [&](VECallEntryRec& e, FrameSide& s) {
      uint32_t id = rr.U32();
      std::string method(rr.CountedString16()), cls(rr.CountedString16()), file(rr.CountedString16());
      uint32_t line = rr.U32(), classId = rr.U32(), handle = rr.U32();
      // Frame 0 may be read into an entry still in use, so its old texts and context are released
      // before the new ones are stored.
      ClearEntry(e);
      e.frameId = id;
      e.frameBase = 0;
      e.method = texts_.Add(method);
      e.className = texts_.Add(cls);
      e.modulePath = texts_.Add("");
      e.context = new VEObjHandleRec{};
      e.context->w[0] = 4;
      e.context->w[1] = handle;
      s = {file, cls, line, classId};
    };
    // While stepping inside one method the kernel can send just the top frame, and the frames
    // below stay as they are. With no earlier list to update, the reply is read as a full one.
    if (onlyTop && !calls_.empty()) {
      read(calls_[0], sides_[0]);
      return rr.ok() ? 0 : 1;
    }
    ClearCalls();
    // At most 256 frames are kept, however deep the recursion of the program goes.
    for (uint32_t i = 0; i < n && i < 256 && rr.ok(); ++i) {
      calls_.push_back(VECallEntryRec{});
      sides_.emplace_back();
      read(calls_.back(), sides_.back());
    }
    return rr.ok() ? 0 : 1;
  }

  std::unique_ptr<KernelDriver> link_;
  bool initialised_ = false;
  std::string path_, args_, dir_;
  int kind_ = 0;
  // Atomic because one thread may sit in a run while others ask for the status or stop the
  // program.
  std::atomic<bool> loaded_{false}, running_{false}, guard_{false}, preloading_{false}, quiet_{false};
  std::atomic<bool> ordinaryBusy_{false}, runtimeBusy_{false};
  bool fresh_ = false;
  std::thread preloadThread_;
  HANDLE preloadDone_ = nullptr;
  DWORD pid_ = 0;
  HANDLE process_ = nullptr;
  std::list<Bpt> bpts_;
  std::vector<VECallEntryRec> calls_;
  std::vector<FrameSide> sides_;
  std::vector<VEThreadEntryRec> threads_;
  // The names and groups behind threads_, kept as plain text to tell whether a new reply differs.
  std::vector<std::pair<std::string, std::string>> threadTexts_;
  uint32_t threadCurrent_ = 0;
  Texts texts_;
  VEInfoCallBackProc callback_ = nullptr;
  VEPatchCallBackProc patchCallBack_ = nullptr;
  int level_ = 0;
  std::mutex refLock_;
  std::string refBuf_[4];
  int ref_ = 0;
  std::unique_ptr<NativeEngine> native_;  // last: its threads end before the texts go
};

// Created at the first call of the interface. Its destructor at process exit closes the connection
// to the kernel.
Engine& TheEngine() {
  static Engine engine;
  return engine;
}

}  // namespace
}  // namespace sleuth

using sleuth::TheEngine;

int VEInitDebug(int v) { return TheEngine().Init(v); }
int VEPreloadDebuggeeVM(int background) { return TheEngine().Preload(background); }
int VESetCurrentApp(const char* p, const char* a, const char* d) { return TheEngine().SetCurrentApp(p, a, d); }
int VEStartApp(int f, VEStopRec* s) { return TheEngine().StartApp(f, s); }
int VEStopApp(int how) { return TheEngine().StopApp(how); }
int VEQueryStatus(void) { return TheEngine().QueryStatus(); }
int VEGo(int mode, VEStopRec* s) { return TheEngine().Go(mode, s); }
void VERegisterInfoCallBack(VEInfoCallBackProc p) { TheEngine().SetCallback(p); }
void VESetDebugMsgLevel(int level) { TheEngine().SetLevel(level); }
const char* VEGetRefString(VEStrRef ref) { return TheEngine().RefString(ref); }
// The record starts out initialised because the functions that fill it first release the texts it
// refers to.
VESrcInfoRec* VENewSrcInfo(void) { return new VESrcInfoRec{}; }
void VEFreeSrcInfo(VESrcInfoRec* rec) {
  // The record's own kind decides who frees it, not just the current application: one of kind 2
  // holds engine texts and goes to the Java half even while a native program is set.
  if (rec && rec->kind != 2 && TheEngine().Native()) return TheEngine().native().FreeSrcInfo(rec);
  TheEngine().FreeSrcInfo(rec);
}
VESrcIndexRec* VEGetSrcInfoIndexList(const char* f, const char* c, int* n) {
  if (TheEngine().Native()) return TheEngine().native().SrcIndexList(f, n);
  return TheEngine().SrcIndexList(f, c, n);
}
void VEFreeSrcInfoIndexList(VESrcIndexRec* l) {
  // The key of the first entry speaks for the whole list, as one call fills it with entries of a
  // single kind.
  if (l && l->key.kind == 1 && TheEngine().Native()) return TheEngine().native().FreeIndexList(l);
  TheEngine().FreeIndexList(l);
}
int VEGetSrcInfoOfIndex(const VESrcIndexKey* k, VESrcInfoRec* r) {
  if (k && k->kind == 1 && TheEngine().Native()) return TheEngine().native().SrcInfoOfIndex(k, r);
  return TheEngine().SrcInfoOfIndex(k, r);
}
int VESetSrcBpt(int kind, VESrcInfoRec* r, int line, int en, int inc) {
  if (TheEngine().Native()) return TheEngine().native().SetSrcBpt(kind, r, line, en, inc);
  return TheEngine().SetSrcBpt(kind, r, line, en);
}
int VEGetBptCount(void) { return TheEngine().Native() ? TheEngine().native().BptCount() : TheEngine().BptCount(); }
int VEClearBpt(int n) { return TheEngine().Native() ? TheEngine().native().ClearBpt(n) : TheEngine().ClearBpt(n); }
void VEClearAllBpts(void) {
  if (TheEngine().Native()) return TheEngine().native().ClearAllBpts();
  TheEngine().ClearAllBpts();
}
int VEGetCallList(VECallEntryRec** l, int* n) {
  return TheEngine().Native() ? TheEngine().native().CallList(l, n) : TheEngine().CallList(l, n);
}
int VEGetSrcInfoFromCall(int n, VESrcInfoRec* r, int* line, int* inc) {
  if (TheEngine().Native()) return TheEngine().native().SrcInfoFromCall(n, r, line, inc);
  return TheEngine().SrcInfoFromCall(n, r, line, inc);
}
int VEGetDataList(const VEObjHandleRec* c, VEDataItemRec** l) {
  // The handle chooses the half. A null handle or one of kind 4 goes to the Java side, which
  // checks it and returns the fitting code.
  if (c && c->w[0] != 4 && TheEngine().Native()) return TheEngine().native().DataList(c, l);
  return TheEngine().DataList(c, l);
}
int VEGetArrayDataList(const VEObjHandleRec* a, int first, int last, VEDataItemRec** l) {
  if (l) *l = nullptr;
  // Only a Java handle names an array here; an empty or negative range lists nothing.
  if (!a || a->w[0] != 4 || !l) return 1;
  if (first < 0 || last < first) return 0;
  const int code = TheEngine().DataList(a, l, 1, uint32_t(first), uint32_t(last));
  // The handle's kind was checked above, so a 13 can only be the kernel's own answer; callers of
  // this function see it as 1.
  return code == 13 ? 1 : code;
}
void VEFreeDataList(VEDataItemRec** l) {
  // Items of the Java half are marked as owned, so the first item tells which half made the list.
  if (l && *l && (*l)->owned == 0 && TheEngine().Native()) return TheEngine().native().FreeDataList(l);
  TheEngine().FreeDataList(l);
}
int VEGetThreadList(VEThreadEntryRec** l, int* n, int* c) {
  return TheEngine().Native() ? TheEngine().native().ThreadList(l, n, c) : TheEngine().ThreadList(l, n, c);
}

// Native only: a Java application answers as the interface says (mostly 1).
namespace {
// Null for a Java application, and also before VEInitDebug has made the native half. Each caller
// below has its own answer for that case.
sleuth::NativeEngine* NativeOrNull() { return TheEngine().Native() ? &TheEngine().native() : nullptr; }
}  // namespace
void VESuspendApplication(int flag) {
  if (auto* n = NativeOrNull()) n->Suspend(flag);
}
int VEGetFileOfSrcInfo(const VESrcInfoRec* r, char* f, char* m, char* p) {
  auto* n = NativeOrNull();
  return n ? n->FileOfSrcInfo(r, f, m, p) : 8;
}
int VEGetCallFromSrcInfo(const VESrcInfoRec* r, int line, int inc, int* index) {
  if (index) *index = -1;
  auto* n = NativeOrNull();
  return n ? n->CallFromSrcInfo(r, line, inc, index) : 1;
}
int VESetSrcCondBpt(VESrcInfoRec* r, int line, int en, int inc, int limit, const char* cond,
                    const VEObjHandleRec* expr) {
  auto* n = NativeOrNull();
  return n ? n->SetSrcCondBpt(r, line, en, inc, limit, cond, expr) : 1;
}
int VESetDataBpt(uint32_t a, int size, int rw, int en) {
  auto* n = NativeOrNull();
  // Without the native half the code still tells two cases apart: 1 when a Java program is loaded,
  // 15 when none is.
  if (!n) return TheEngine().QueryStatus() & 1 ? 1 : 15;
  return n->SetDataBpt(a, size, rw, en);
}
int VEGetBptList(VEBptEntryRec** l, int* count) {
  auto* n = NativeOrNull();
  if (!n) {
    if (count) *count = 0;
    return 1;
  }
  return n->BptList(l, count);
}
int VEClearBptIndexList(const int* i, int count) {
  auto* n = NativeOrNull();
  return n ? n->ClearBptIndexList(i, count) : 1;
}
int VEGetSrcInfoFromBpt(int i, VESrcInfoRec* r, int* line, int* inc) {
  // Unlike its neighbours this call also works for Java, from the engine's own breakpoint list.
  if (auto* n = NativeOrNull()) return n->SrcInfoFromBpt(i, r, line, inc);
  return TheEngine().SrcInfoFromBpt(i, r, line, inc);
}
int VEEnableBpt(int i, int en) {
  auto* n = NativeOrNull();
  return n ? n->EnableBpt(i, en) : 1;
}
void VEEnableAllBpts(int en) {
  if (auto* n = NativeOrNull()) n->EnableAllBpts(en);
}
int VEGetGlobalDataList(VEObjHandleRec* c, VEDataItemRec** l) {
  if (l) *l = nullptr;
  auto* n = NativeOrNull();
  return n ? n->GlobalDataList(c, l) : 1;
}
int VESelectThreadContext(int i) {
  auto* n = NativeOrNull();
  return n ? n->SelectThread(i) : 1;
}
int VESetThreadMode(int i, int resume) {
  auto* n = NativeOrNull();
  return n ? n->SetThreadMode(i, resume) : 1;
}
int VESetThreadModeIndexList(const int* i, int count, int resume) {
  auto* n = NativeOrNull();
  return n ? n->SetThreadModeIndexList(i, count, resume) : 1;
}
int VEGetRegisterSet(int i, void* c) {
  auto* n = NativeOrNull();
  return n ? n->GetRegisters(i, c) : 1;
}
int VESetRegisterSet(int i, const void* c) {
  auto* n = NativeOrNull();
  return n ? n->SetRegisters(i, c) : 1;
}
int VEReadAppMemory(uint32_t a, void* b, int len) {
  auto* n = NativeOrNull();
  return n ? n->ReadMemory(a, b, len) : 15;
}
int VEWriteAppMemory(const void* b, uint32_t a, int len) {
  auto* n = NativeOrNull();
  return n ? n->WriteMemory(b, a, len) : 15;
}
int VELoadLibraryInApp(const char* path, uint32_t* module, uint32_t* error) {
  auto* n = NativeOrNull();
  if (!n) return 17;
  return n->LoadLibraryInApp(path, module, error);
}
int VEGetProcAddressInApp(uint32_t module, const char* name, uint32_t* address, uint32_t* error) {
  auto* n = NativeOrNull();
  if (!n) return 17;
  return n->ProcAddressInApp(module, name, address, error);
}
int VELinkObj(const void* b, int len, const char* name, VEObjHandleRec** h) {
  if (h) *h = nullptr;
  auto* n = NativeOrNull();
  // The handle was set to null first, so a caller that ignores the code does not use an old one.
  return n ? n->LinkObj(b, len, name, h) : 15;
}
int VEPatchFunction(VEObjHandleRec* h, int redirect, const char* module) {
  auto* n = NativeOrNull();
  return n ? n->PatchFunction(h, redirect, module) : 15;
}
int VEAddFunction(const VEObjHandleRec* h, const VESrcInfoRec* source) {
  auto* n = NativeOrNull();
  return n ? n->AddFunction(h, source) : 15;
}
void VERegisterPatchCallBack(VEPatchCallBackProc proc) { TheEngine().SetPatchCallBack(proc); }
// Reads the address out of the handle itself, in word 10, so no program has to be loaded. An empty
// handle gives address 0 and code 1.
int VEGetFunctionEntryPoint(const VEObjHandleRec* h, uint32_t* address) {
  if (address) *address = 0;
  if (!h || h->w[0] == 0) return 1;
  if (address) *address = h->w[10];
  return 0;
}
void VEClearExceptionList(void) {
  if (auto* n = NativeOrNull()) n->ClearExceptions();
}
int VEAddExceptionEntry(const VEExceptionEntry* e) {
  auto* n = NativeOrNull();
  return n ? n->AddException(e) : 1;
}
int VERemoveExceptionEntry(int i) {
  auto* n = NativeOrNull();
  return n ? n->RemoveException(i) : 1;
}
int VEModifyExceptionEntry(int i, const VEExceptionEntry* e) {
  auto* n = NativeOrNull();
  return n ? n->ModifyException(i, e) : 1;
}
int VELoadExprClass(const void* b, int n, VEObjHandleRec** h, int* f) { return TheEngine().LoadExprClass(b, n, h, f); }
int VEGetExprContextRange(const VEObjHandleRec* h, int* a, int* b) { return TheEngine().ExprContextRange(h, a, b); }
int VEEvaluate(const VEObjHandleRec* h, int frame, VEExprResultRec* r) {
  // A linked native object is kind 1 without the expression-class word.
  if (h && h->w[0] == 1 && h->w[1] == 0 && TheEngine().Native())
    return TheEngine().native().Evaluate(h, uint32_t(frame), r);
  // The frame number is used only by the native half; a Java expression is evaluated in the
  // current frame.
  return TheEngine().Evaluate(h, r);
}
void VEFreeExprResult(VEExprResultRec* r) {
  // A native result owns no texts: its word 3 is an address.
  if (r && r->owned == 0) {
    // Only the handle record is released. Resetting the result afterwards makes a second call on
    // it harmless.
    delete r->handle;
    *r = VEExprResultRec{};
    return;
  }
  TheEngine().FreeExprResult(r);
}
// Frees the record and clears the caller's pointer, so calling it twice does no harm. The kernel
// is not told about it.
void VEFreeObjHandle(VEObjHandleRec** h) {
  if (!h) return;
  delete *h;
  *h = nullptr;
}
