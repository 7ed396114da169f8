// The native objects behind the test script objects (see scobtest.h).
#include "scobtest.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "unknown.h"

namespace scobtest {

namespace {

// Provides two counted native objects whose methods report each call as a line of text, so a host
// can check which calls arrived and with what arguments. The factories create the objects, and
// calls then reach them through the virtual tables of their interfaces. Everything shares one set
// of hooks: without a report hook the lines are dropped, and without both memory hooks Twice
// leaves its text alone. Hooks should therefore be set before the first object is made, or its
// "made" line is lost.
sHooks g_hooks;

void Report(const std::string& line) {
  if (g_hooks.report) g_hooks.report(line);
}

std::string Quoted(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }

// The native form of the structure TESTSTRUCT ("!i", "!i", "!l", "!s"), as its definition lays it
// out: two 32-bit integers, a 32-bit long and the text's address.
struct sTestStruct {
  int32_t ix;
  int32_t iy;
  int32_t lval;
  int32_t pad;
  const char* sval;
};
// Four 32-bit fields fill bytes 0 to 15 and an 8-byte pointer brings the size to 24, so this holds
// only with 64-bit pointers.
static_assert(sizeof(sTestStruct) == 24 && offsetof(sTestStruct, sval) == 16);

// Places 0 to 2 are the interface's own; TESTOBJECT's members follow from place 3 in the order of
// resource 400.
struct iTestObject : iUnknown {
  // The declaration order fixes each table place, so inserting or moving a method shifts all those
  // after it.
  virtual void Message(int value) = 0;                        // 3
  virtual int Count() = 0;                                    // 4
  virtual iUnknown* GetTest2() = 0;                           // 5
  virtual void TestStruct(sTestStruct** data) = 0;            // 6
  virtual void TestDefault(int a, int b, int c, int d) = 0;  // 7
  virtual void SetName(const char* name) = 0;                 // 8
  virtual const char* GetName() = 0;                          // 9
  virtual int AddTwo(int a, int b) = 0;                       // 10
  virtual void SetLong(uint32_t value) = 0;                   // 11
  virtual uint32_t GetLong() = 0;                             // 12
  virtual void Swap(int32_t* a, int32_t* b) = 0;              // 13
  virtual const char* Concat(const char* text) = 0;           // 14
  virtual void SetFlag(int flag) = 0;                         // 15
  virtual int GetFlag() = 0;                                  // 16
  virtual void Reset() = 0;                                   // 17
  virtual const char* Echo() = 0;                             // 18
  virtual void Twice(char** text) = 0;                        // 19
  virtual void Last() = 0;                                    // 20
};

template <class I>
struct tCounted : I {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override {
    // The count starts at 0, so a new object belongs to nobody until the first AddRef. A Release
    // before that would wrap the count to 4294967295 and not delete the object.
    if (--refs) return refs;
    Report("deleted");
    delete this;
    return 0;
  }
  virtual ~tCounted() = default;
  uint32_t refs = 0;
};

struct cTestObject final : tCounted<iTestObject> {
  void Message(int value) override { Report("Message " + std::to_string(value)); }
  int Count() override {
    Report("Count");
    return 5;
  }
  iUnknown* GetTest2() override { return nullptr; }
  void TestStruct(sTestStruct** data) override {
    sTestStruct* s = data ? *data : nullptr;
    if (!s) {
      Report("TestStruct without a structure");
      return;
    }
    Report("TestStruct " + std::to_string(s->ix) + " " + std::to_string(s->iy) + " " + std::to_string(s->lval) + " " +
           Quoted(s->sval));
    s->ix += 1;
    s->iy *= 2;
    s->lval += 1000;
    // The new text is built before sval is redirected, because it reads the old sval. With 3, 4, 5
    // and "a" the caller gets back 4, 8, 1005 and "a?". The returned address points into this
    // object's own buffer, which Concat, Echo or another TestStruct call overwrites.
    text = std::string(s->sval ? s->sval : "") + "?";
    s->sval = text.c_str();
  }
  void TestDefault(int a, int b, int c, int d) override {
    Report("TestDefault " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
           std::to_string(d));
  }
  void SetName(const char* value) override {
    // A null name is reported as "-" but stored as empty, so GetName later returns "" and not
    // null.
    Report(std::string("SetName ") + (value ? value : "-"));
    name = value ? value : "";
  }
  const char* GetName() override {
    Report("GetName");
    return name.c_str();
  }
  int AddTwo(int a, int b) override {
    Report("AddTwo " + std::to_string(a) + " " + std::to_string(b));
    return a + b;
  }
  void SetLong(uint32_t value) override {
    // Reported as signed: 4294967295 appears as -1, while GetLong still returns the unsigned
    // value.
    Report("SetLong " + std::to_string(static_cast<int32_t>(value)));
    number = value;
  }
  uint32_t GetLong() override {
    Report("GetLong");
    return number;
  }
  void Swap(int32_t* a, int32_t* b) override {
    Report("Swap " + std::to_string(a ? *a : 0) + " " + std::to_string(b ? *b : 0));
    if (a && b) std::swap(*a, *b);
  }
  const char* Concat(const char* more) override {
    Report("Concat " + Quoted(more));
    // The name itself stays unchanged; the result lives in the buffer shared with Echo and
    // TestStruct.
    text = name + (more ? more : "");
    return text.c_str();
  }
  void SetFlag(int value) override {
    Report("SetFlag " + std::to_string(value));
    flag = value;
  }
  int GetFlag() override {
    Report("GetFlag");
    return flag;
  }
  void Reset() override {
    Report("Reset");
    name.clear();
    number = 0;
    flag = 0;
  }
  const char* Echo() override {
    Report("Echo");
    text = "echo " + name;
    return text.c_str();
  }
  void Twice(char** cell) override {
    const char* old = cell ? *cell : nullptr;
    Report("Twice " + Quoted(old));
    if (!cell || !g_hooks.alloc || !g_hooks.release) return;
    // The text is copied before the old block is released. For "ab" this gives "abab", for which 5
    // bytes are allocated with the terminator. If the allocation fails, the caller keeps its old
    // text.
    std::string doubled = std::string(old ? old : "") + (old ? old : "");
    auto* fresh = static_cast<char*>(g_hooks.alloc(doubled.size() + 1));
    if (!fresh) return;
    std::memcpy(fresh, doubled.c_str(), doubled.size() + 1);
    if (*cell) g_hooks.release(*cell);
    *cell = fresh;
  }
  void Last() override { Report("Last"); }

  std::string name, text;
  uint32_t number = 0;
  int flag = 0;
};

struct iTest2Object : iUnknown {
  virtual void T2Message() = 0;  // 3
};

struct cTest2Object final : tCounted<iTest2Object> {
  void T2Message() override { Report("T2Message"); }
};

void* MakeTest(uint32_t typeAndParent) {
  Report("made " + std::to_string(typeAndParent));
  // The cast comes before the conversion to void*, which loses the type, so the pointer can be
  // turned back into an iUnknown.
  return static_cast<iUnknown*>(new cTestObject);
}

void* MakeTest2(uint32_t typeAndParent) {
  Report("made " + std::to_string(typeAndParent));
  return static_cast<iUnknown*>(new cTest2Object);
}

}  // namespace

void SetHooks(sHooks hooks) { g_hooks = std::move(hooks); }

const sScriptFactory kTestFactories[] = {{666, &MakeTest}, {0, nullptr}};
const sScriptFactory kTest2Factories[] = {{777, &MakeTest2}, {0, nullptr}};

}  // namespace scobtest
