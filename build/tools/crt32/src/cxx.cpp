// What C++ programs need of the runtime without exceptions: the allocation operators (a failed
// allocation by the throwing forms ends the program with a message; the nothrow forms answer a
// null pointer) and the pure virtual call trap.
#include <stddef.h>
#include <stdlib.h>
#include <new>
#include <string.h>
#include <typeinfo>
#include "crt.h"

namespace std {
const nothrow_t nothrow{};
}

static void qn_fatal(const char* msg, size_t n) {
  _qn_flush_all();
  K_DWORD done;
  WriteFile(GetStdHandle((K_DWORD)-12), msg, (K_DWORD)n, &done, 0);
  ExitProcess(3);
}

static void* qn_alloc(size_t n) {
  void* p = malloc(n ? n : 1);
  if (!p) {
    static const char msg[] = "runtime error: out of memory in operator new\r\n";
    qn_fatal(msg, sizeof msg - 1);
  }
  return p;
}

void* operator new(size_t n) { return qn_alloc(n); }
void* operator new[](size_t n) { return qn_alloc(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

extern "C" int __cdecl _purecall(void) {
  static const char msg[] = "runtime error: pure virtual function call\r\n";
  qn_fatal(msg, sizeof msg - 1);
  return 0;
}
extern "C" void __cxa_pure_virtual(void) { _purecall(); }

// The type descriptors the compiler writes for polymorphic classes point at this class's table.
type_info::~type_info() {}
bool type_info::operator==(const type_info& o) const noexcept { return strcmp(name_, o.name_) == 0; }
bool type_info::before(const type_info& o) const noexcept { return strcmp(name_, o.name_) < 0; }
const char* type_info::name() const noexcept { return name_; }
const char* type_info::raw_name() const noexcept { return name_; }
// The table is written where an object of the class is built: this one makes it part of the library.
__attribute__((used)) static type_info* qn_typeInfoTable(void* at) { return new (at) type_info; }

// ---- run-time type information: typeid and dynamic_cast over the tables the compiler writes ----
// Each virtual function table is preceded by its complete object locator: {signature, offset of
// the subobject, offset of the constructor displacement, type descriptor, class hierarchy}. The
// hierarchy lists every base class (the class itself first) with the way to reach it.
namespace {
struct QnTypeDesc {
  const void* vftable;
  void* spare;
  char name[1];
};
struct QnPmd {
  int mdisp, pdisp, vdisp;
};
struct QnHierarchy;
struct QnBase {
  const QnTypeDesc* type;
  unsigned contained;
  QnPmd where;
  unsigned attributes;  // 1 not visible, 2 ambiguous, 4 private or protected base
};
struct QnHierarchy {
  unsigned signature, attributes, count;
  const QnBase* const* bases;
};
struct QnLocator {
  unsigned signature, offset, cdOffset;
  const QnTypeDesc* type;
  const QnHierarchy* hierarchy;
};

const QnLocator* QnLocatorOf(void* obj) { return static_cast<const QnLocator* const*>(*static_cast<void**>(obj))[-1]; }

char* QnCompleteObject(void* obj) {
  const QnLocator* loc = QnLocatorOf(obj);
  char* p = static_cast<char*>(obj) - loc->offset;
  if (loc->cdOffset) p -= *reinterpret_cast<int*>(static_cast<char*>(obj) - loc->cdOffset);
  return p;
}

bool QnSameType(const QnTypeDesc* a, const QnTypeDesc* b) { return a == b || strcmp(a->name, b->name) == 0; }

char* QnAt(char* complete, const QnPmd& w) {
  char* p = complete + w.mdisp;
  if (w.pdisp >= 0) {
    const int* vbtable = *reinterpret_cast<int* const*>(complete + w.pdisp);
    p += w.pdisp + *reinterpret_cast<const int*>(reinterpret_cast<const char*>(vbtable) + w.vdisp);
  }
  return p;
}

void QnFatal(const char* msg) { qn_fatal(msg, strlen(msg)); }
}  // namespace

extern "C" void* __cdecl __RTtypeid(void* obj) {
  if (!obj) QnFatal("runtime error: typeid of a null pointer\r\n");
  return const_cast<QnTypeDesc*>(QnLocatorOf(obj)->type);
}

extern "C" void* __cdecl __RTCastToVoid(void* obj) { return obj ? QnCompleteObject(obj) : nullptr; }

// The target found in the complete object's hierarchy: a single visible, unambiguous instance of
// the type (the object's own type first), or null.
extern "C" void* __cdecl __RTDynamicCast(void* obj, long vfDelta, void* srcType, void* targetType, int isReference) {
  (void)srcType;
  if (!obj) return nullptr;
  char* complete = QnCompleteObject(obj);
  (void)vfDelta;
  const QnLocator* loc = QnLocatorOf(obj);
  const QnTypeDesc* target = static_cast<const QnTypeDesc*>(targetType);
  const QnHierarchy* h = loc->hierarchy;
  char* found = nullptr;
  int hits = 0;
  for (unsigned i = 0; i < h->count; ++i) {
    const QnBase* b = h->bases[i];
    if (!QnSameType(b->type, target)) continue;
    if (b->attributes & 3) continue;  // not visible or ambiguous
    char* at = QnAt(complete, b->where);
    if (!found || at != found) ++hits;
    found = at;
    if (i == 0) break;  // the object's own type
  }
  if (hits == 1) return found;
  if (isReference) QnFatal("runtime error: bad dynamic_cast of a reference\r\n");
  return nullptr;
}

// Functions compiled with exception tables register this handler; it runs only while an exception
// passes, and this runtime raises none (a throw does not link: _CxxThrowException is not here).
extern "C" int __cdecl __CxxFrameHandler3(void*, void*, void*, void*) { return 1; /* continue the search */ }
extern "C" void __cdecl __std_terminate(void) { QnFatal("runtime error: terminate called\r\n"); }
namespace std {
void terminate() noexcept { QnFatal("runtime error: terminate called\r\n"); }
}
