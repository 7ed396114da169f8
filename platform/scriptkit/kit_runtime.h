// Inside the scripting kit: the handle table, instances, scripts, threads and the interpreter.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit_internal.h"

namespace kit {

struct Thread;

// One position of an extension call.
struct Slot {
  int32_t i = 0;
  ebHSTRING h = 0;
  void* p = nullptr;
  uint16_t t = 0;  // what the last ebSet... stored (a type number), 0 before
};

}  // namespace kit

struct ebARGBLOCK {
  kit::Thread* thread = nullptr;
  std::vector<kit::Slot> slots;
};

namespace kit {

struct Instance {
  std::vector<std::shared_ptr<ExtSet>> sets;
  ebERRORCALLBACK errorCallback = nullptr;
  HWND owner = nullptr;
  std::string debuggerSource;  // the last text the debugger handed back
  Lookup MakeLookup() const {
    Lookup l;
    l.sets = sets;
    return l;
  }
};

struct Script {
  ebHINSTANCE instance = 0;
  std::shared_ptr<const Program> program;
};

struct StringEntry {
  std::string text;
  int locks = 0;
};

struct Thread {
  ebHTHREAD handle = 0;
  ebHINSTANCE instance = 0;
  std::shared_ptr<const Program> program;
  size_t entry = 0;
  std::vector<uint16_t> entryTypes;
  std::vector<uint64_t> parms;  // one cell per argument, written through ebParm
  void* attached = nullptr;
  bool pump = false;
  int lastError = 0;
  int lastLine = 0;
  bool running = false;
  std::vector<std::unique_ptr<StringEntry>> strings;  // index = handle; 0 unused
  uint32_t nextString = 1;

  ebHSTRING NewString(const std::string& text);
  StringEntry* FindString(ebHSTRING h);
  void FreeString(ebHSTRING h);
};

enum class Kind { Instance = 1, Script, Thread, Proto };

struct ProtoTable {
  ProtoContent content;
  int lastClass = -1;
  int lastStruct = -1;
};

// The process's kit handles. Lock() guards the table; the objects themselves are used by one
// thread at a time (the calling UI thread).
std::recursive_mutex& KitLock();
ebHANDLE AddHandle(Kind kind, std::shared_ptr<void> object);
std::shared_ptr<void> FindHandle(ebHANDLE h, Kind kind);
void RemoveHandle(ebHANDLE h);
size_t LiveInstances();

template <class T>
std::shared_ptr<T> Find(ebHANDLE h, Kind kind) {
  return std::static_pointer_cast<T>(FindHandle(h, kind));
}

// Runs the thread's entry: 0 or a runtime error code (reported through the instance's callback).
long RunThread(Thread& th, Instance& inst);
// Entry checks against a validated program.
long CheckEntryOf(const Program& p, const ebENTRY* entry, size_t* procIndex);
const char* RuntimeMessage(int code);

// Keys typed by SendKeys into the focus window (false for a malformed key text).
bool TypeKeys(const std::string& keys);

}  // namespace kit
