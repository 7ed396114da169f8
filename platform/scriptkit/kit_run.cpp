// The interpreter: runs a validated program's entry on the calling thread, calls extension sets and
// script objects through their callbacks, and keeps the thread's string handles.
#include <climits>
#include <exception>
#include <cstring>

#include "kit_runtime.h"

namespace kit {

// Executes compiled procedures by walking their node tree. RunThread builds a Machine, whose Run
// sets up globals and decodes the entry arguments; from there Invoke makes a frame, Exec and Stmt
// run statements, and Eval yields values. Extension routines and object members get an argument
// block filled by FillSlot, and after the callback ResultOf, WriteBack and Release read the
// result, copy by-reference arguments back and free the strings, in that order. Failures travel as
// thrown codes up to Run, while the current line stays at the failing statement for the error
// report. String handles belong to the Thread and are shared by structure bytes and argument
// blocks.
const char* RuntimeMessage(int code) {
  switch (code) {
    case ebRT_ILLEGALCALL: return "Illegal function call";
    case ebRT_OVERFLOW: return "Overflow";
    case 7: return "Out of memory";
    case ebRT_SUBSCRIPT: return "Subscript out of range";
    case ebRT_DIVZERO: return "Division by zero";
    case ebRT_TYPEMISMATCH: return "Type mismatch";
    case ebRT_BREAK: return "User interrupt occurred";
    case ebRT_STACK: return "Out of stack space";
    case ebRT_UNDEFINED: return "Sub or function not defined";
    case ebRT_NOOBJECT: return "Object variable not set";
    case ebRT_NOMEMBER: return "Object does not support this property or method";
    default: return "Runtime error";
  }
}

// ---- strings of a thread
ebHSTRING Thread::NewString(const std::string& text) {
  // Index 0 is kept empty because handle 0 means "no string" throughout the interpreter.
  if (strings.empty()) strings.resize(1);
  // handles count up and wrap, so a handle freed a moment ago is not handed out again at once
  for (uint32_t tries = 0; tries < 65535; ++tries) {
    // Handles run from 1 to 65535 and the search resumes where the last one stopped. After 65535
    // comes 1 again, and slots still in use are passed over.
    uint32_t h = nextString;
    nextString = nextString >= 65535 ? 1 : nextString + 1;
    if (h >= strings.size()) strings.resize(h + 1);
    if (!strings[h]) {
      strings[h] = std::make_unique<StringEntry>();
      strings[h]->text = text;
      return static_cast<ebHSTRING>(h);
    }
  }
  // All 65535 handles are taken. Callers must test for 0, which most of them turn into error 7.
  return 0;
}
// Gives null for 0, for a handle beyond the table and for a freed one. The entry is a heap object
// of its own, so the pointer survives growth of the table and stays good until that handle is
// freed.
StringEntry* Thread::FindString(ebHSTRING h) {
  if (h == 0 || h >= strings.size()) return nullptr;
  return strings[h].get();
}
// Freeing 0, an unknown handle or one already freed does nothing. Release depends on this, as it
// can free the same handle twice.
void Thread::FreeString(ebHSTRING h) {
  if (h != 0 && h < strings.size()) strings[h].reset();
}

namespace run_detail {

// Thrown for script errors and caught in Run. It does not derive from std::exception, so the
// handler in RunThread, which turns exceptions into code 7, does not catch it.
struct RtError {
  int code;
};

struct ObjHold;
struct StructData;

enum class VT : uint8_t { Empty, Int, Long, Str, Obj, Struct };

// A script value, where t tells which of the other fields counts. Copying one copies the text but
// shares the object or structure behind o and st, so code that needs a separate structure must go
// through CopyStruct.
struct Value {
  VT t = VT::Empty;
  int32_t i = 0;
  std::string s;
  std::shared_ptr<ObjHold> o;  // null with VT::Obj: Nothing
  std::shared_ptr<StructData> st;
  // The tag follows from the size of the number: 32767 becomes Int, 32768 becomes Long. Num and
  // Text treat both alike.
  static Value Int(int32_t v) {
    Value r;
    r.t = (v >= -32768 && v <= 32767) ? VT::Int : VT::Long;
    r.i = v;
    return r;
  }
  static Value Str(std::string v) {
    Value r;
    r.t = VT::Str;
    r.s = std::move(v);
    return r;
  }
};

void CallObjectOp(Thread& th, const ExtSet& set, const ExtClass& cls, int op, void* ptr, void** result);

// One reference of a script object, released when the last script value holding it goes.
struct ObjHold {
  Thread* th;
  std::shared_ptr<ExtSet> set;
  const ExtClass* cls;
  void* ptr;
  ObjHold(Thread* t, std::shared_ptr<ExtSet> s, const ExtClass* c, void* p) : th(t), set(std::move(s)), cls(c), ptr(p) {}
  ObjHold(const ObjHold&) = delete;
  ObjHold& operator=(const ObjHold&) = delete;
  ~ObjHold() {
    // Operation 2 gives the reference back. Since this calls into the extension set through the
    // Thread, no value may outlive the Thread it was made on.
    if (ptr && set && set->callback) CallObjectOp(*th, *set, *cls, 2, ptr, nullptr);
  }
};

// The bytes of one structure variable, laid out as the extension sees them. String members hold a
// 16-bit handle in those bytes, and this object owns the handles: each must belong to exactly one
// StructData, because the destructor frees them.
struct StructData {
  Thread* th;
  std::shared_ptr<ExtSet> set;  // keeps the layout alive
  const ExtStruct* def;
  std::vector<uint8_t> bytes;
  // Zero filling matters: numeric members start at 0, and string members start with handle 0,
  // which reads as an empty string.
  StructData(Thread* t, std::shared_ptr<ExtSet> s, const ExtStruct* d)
      : th(t), set(std::move(s)), def(d), bytes(d->size + 4, 0) {}
  ~StructData() {
    for (const StructMember& m : def->members)
      if (m.isString) th->FreeString(Handle(m));
  }
  // The handle is copied out with memcpy because a member's offset need not suit the alignment of
  // a 16-bit read.
  ebHSTRING Handle(const StructMember& m) const {
    uint16_t h;
    std::memcpy(&h, bytes.data() + m.offset, 2);
    return h;
  }
  void SetHandle(const StructMember& m, ebHSTRING h) { std::memcpy(bytes.data() + m.offset, &h, 2); }
};

// Sends an object operation to the set's callback under the class's objectId. As used here, 0
// creates an object, 1 adds a reference and 2 releases one. Slot 0 receives the answer and slot 1
// carries the object, which is null for a create.
void CallObjectOp(Thread& th, const ExtSet& set, const ExtClass& cls, int op, void* ptr, void** result) {
  ebARGBLOCK block;
  block.thread = &th;
  block.slots.resize(2);
  block.slots[1].p = ptr;
  block.slots[1].t = ebTYPE_APPOBJECT;
  set.callback(th.handle, cls.objectId, static_cast<DWORD>(op), &block);
  if (result) *result = block.slots[0].p;
  for (const Slot& s : block.slots)
    if (s.h) th.FreeString(s.h);
}

// One running call. The locals vector gets its full size in Invoke before any statement runs and
// is not resized later, so pointers handed out by Var hold for the whole call.
struct Frame {
  const Proc* proc;
  std::vector<Value> locals;
};

// How a statement ended. Exec stops at the first result other than Normal and passes it outwards
// until the matching For, While or Invoke absorbs it, so an Exit For inside a While also leaves
// that While.
enum class Flow { Normal, ExitProc, ExitFor, ExitDo };

class Machine {
 public:
  // The lookup is taken once, and its shared pointers keep the extension sets alive for the whole
  // run even if a callback drops one.
  Machine(Thread& th, Instance& inst) : th_(th), inst_(inst), prog_(*th.program) {
    lookup_ = inst.MakeLookup();
  }

  // Returns 0 on success or the error code. On failure line_ is left alone so that Line still
  // tells where it happened.
  long Run() {
    // Setting up globals can fail before any statement has run; the entry's own line is then the
    // one reported.
    line_ = prog_.procs[th_.entry].line;
    try {
      globals_.resize(prog_.globals.size());
      for (size_t k = 0; k < prog_.globals.size(); ++k) globals_[k] = Initial(prog_.globals[k]);
    } catch (const RtError& e) {
      globals_.clear();
      return e.code;
    }
    const Proc& entry = prog_.procs[th_.entry];
    std::vector<Value> args;
    for (size_t k = 0; k < entry.params.size(); ++k) {
      // An argument without a type or a cell stays Empty, which Invoke then converts to the
      // parameter's type, for instance 0 for a Long or an empty text for a String.
      uint16_t type = k < th_.entryTypes.size() ? th_.entryTypes[k] : 0;
      uint64_t cell = k < th_.parms.size() ? th_.parms[k] : 0;
      Value v;
      switch (type & ebTYPE_MASK) {
        case ebTYPE_INTEGER: {
          int16_t x;
          // The cell is 64 bits wide but only its first bytes count, two here. Going through
          // int16_t restores the sign, so 0xFFFF becomes -1.
          std::memcpy(&x, &cell, 2);
          v = Value::Int(x);
          break;
        }
        case ebTYPE_LONG:
        case ebTYPE_SINGLE: {
          int32_t x;
          std::memcpy(&x, &cell, 4);
          v = Value::Int(x);
          break;
        }
        case ebTYPE_STRING: {
          uint16_t h;
          std::memcpy(&h, &cell, 2);
          // The text is copied, so the script's parameter does not depend on the caller's handle
          // afterwards.
          StringEntry* e = th_.FindString(h);
          v = Value::Str(e ? e->text : std::string());
          break;
        }
        default:
          break;
      }
      args.push_back(std::move(v));
    }
    try {
      Value ignored;
      Invoke(th_.entry, std::move(args), ignored, nullptr);
      // Globals are dropped here rather than in the destructor so that script objects are released
      // while the thread still counts as running.
      globals_.clear();
    } catch (const RtError& e) {
      try {
        globals_.clear();
      } catch (const RtError&) {
      }
      return e.code;
    }
    return 0;
  }

  int Line() const { return line_; }

 private:
  Thread& th_;
  Instance& inst_;
  const Program& prog_;
  Lookup lookup_;
  std::vector<Value> globals_;
  int line_ = 0;
  int depth_ = 0;
  unsigned ticks_ = 0;

  // Limits nesting to 1500 levels, counted together for expressions, blocks and procedure calls. A
  // statement such as x = F() inside F costs three levels per call (Eval, Invoke, Exec), so such a
  // recursion ends with ebRT_STACK after about 500 calls instead of exhausting the native stack.
  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& x) : d(x) {
      if (++d > 1500) {
        // A constructor that throws gets no destructor call, so the count must be taken back by
        // hand.
        --d;
        throw RtError{ebRT_STACK};
      }
    }
    ~DepthGuard() { --d; }
  };

  [[noreturn]] void Fail(int code) { throw RtError{code}; }

  // ---- values
  Value Initial(const VarDecl& d) {
    Value v;
    switch (d.type) {
      case kInteger:
      case kLong:
      case kBoolean:
        v.t = d.type == kLong ? VT::Long : VT::Int;
        break;
      case kString:
        v.t = VT::Str;
        break;
      case kObject:
        v.t = VT::Obj;
        break;
      case kStruct: {
        std::shared_ptr<ExtSet> set;
        const ExtStruct* s = FindStruct(prog_.strings[d.typeRef], &set);
        if (!s) Fail(ebRT_UNDEFINED);
        v.t = VT::Struct;
        v.st = std::make_shared<StructData>(&th_, set, s);
        break;
      }
      default:
        break;
    }
    return v;
  }
  // Also hands back the owning set, which StructData has to hold on to. Sets are searched in
  // registration order, so the first definition of a name wins.
  const ExtStruct* FindStruct(const std::string& name, std::shared_ptr<ExtSet>* set) {
    for (const auto& s : lookup_.sets)
      for (const ExtStruct& x : s->content.structs)
        if (SameName(x.name, name)) {
          *set = s;
          return &x;
        }
    return nullptr;
  }
  // Turns a value into a 32-bit number. Empty counts as 0, but an empty text is a type mismatch,
  // as are objects and structures. Text may have spaces around it and a sign, so " -42 " gives
  // -42, while "1.5" fails because something is left after the digits.
  int32_t Num(const Value& v) {
    switch (v.t) {
      case VT::Empty: return 0;
      case VT::Int:
      case VT::Long: return v.i;
      case VT::Str: {
        const std::string& s = v.s;
        size_t k = 0;
        while (k < s.size() && s[k] == ' ') ++k;
        bool neg = false;
        if (k < s.size() && (s[k] == '-' || s[k] == '+')) neg = s[k++] == '-';
        if (k >= s.size()) Fail(ebRT_TYPEMISMATCH);
        int64_t x = 0;
        for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k) {
          x = x * 10 + (s[k] - '0');
          // Stops before x itself could overflow. 2147483648 is let through here because it is
          // valid after a minus sign; the range test below rejects it without one.
          if (x > 0x80000000LL) Fail(ebRT_OVERFLOW);
        }
        while (k < s.size() && s[k] == ' ') ++k;
        if (k != s.size()) Fail(ebRT_TYPEMISMATCH);
        if (neg) x = -x;
        if (x > INT32_MAX || x < INT32_MIN) Fail(ebRT_OVERFLOW);
        return static_cast<int32_t>(x);
      }
      default:
        Fail(ebRT_TYPEMISMATCH);
    }
  }
  std::string Text(const Value& v) {
    switch (v.t) {
      case VT::Empty: return std::string();
      case VT::Int:
      case VT::Long: return std::to_string(v.i);
      case VT::Str: return v.s;
      default: Fail(ebRT_TYPEMISMATCH);
    }
  }
  // Arithmetic is done in 64 bits and narrowed here, so 2147483647 + 1 raises ebRT_OVERFLOW
  // instead of wrapping.
  Value Checked(int64_t x) {
    if (x > INT32_MAX || x < INT32_MIN) Fail(ebRT_OVERFLOW);
    return Value::Int(static_cast<int32_t>(x));
  }
  // A value made fit for a variable of declared type `d`.
  Value Convert(Value v, const VarDecl& d) {
    switch (d.type) {
      case kInteger:
      case kBoolean: {
        int32_t x = Num(v);
        // Both types are kept in 16 bits, so 32768 is an overflow even though Num accepts it.
        if (x < -32768 || x > 32767) Fail(ebRT_OVERFLOW);
        Value r;
        r.t = VT::Int;
        r.i = x;
        return r;
      }
      case kLong: {
        Value r;
        r.t = VT::Long;
        r.i = Num(v);
        return r;
      }
      case kString:
        if (v.t == VT::Str) return v;
        return Value::Str(Text(v));
      case kObject:
        if (v.t != VT::Obj) Fail(ebRT_TYPEMISMATCH);
        if (v.o && d.hasTypeRef && !SameName(v.o->cls->name, prog_.strings[prog_.refs[d.typeRef]]))
          Fail(ebRT_TYPEMISMATCH);
        return v;
      case kStruct:
        if (v.t != VT::Struct || !SameName(v.st->def->name, prog_.strings[d.typeRef])) Fail(ebRT_TYPEMISMATCH);
        // Structures are assigned by value: the variable gets its own bytes, and later changes to
        // one side do not show on the other.
        return CopyStruct(*v.st);
      default:
        // A variant keeps whatever it is given, but a structure is still copied, as Eval hands out
        // shared ones.
        if (v.t == VT::Struct) return CopyStruct(*v.st);
        return v;
    }
  }
  Value CopyStruct(const StructData& from) {
    Value r;
    r.t = VT::Struct;
    r.st = std::make_shared<StructData>(&th_, from.set, from.def);
    // This also copies the source's string handles. The loop below must replace each one, or both
    // structures would free the same handle.
    r.st->bytes = from.bytes;
    for (const StructMember& m : from.def->members) {
      if (!m.isString) continue;
      StringEntry* e = th_.FindString(from.Handle(m));
      r.st->SetHandle(m, e ? th_.NewString(e->text) : 0);
    }
    return r;
  }

  // ---- variables
  Value* Var(const Node& n, Frame& f) {
    if (n.op == Op::Local) return &f.locals[n.u];
    return &globals_[n.u];
  }
  const VarDecl& DeclOf(const Node& n, Frame& f) {
    if (n.op == Op::Local) return f.proc->locals[n.u];
    return prog_.globals[n.u];
  }
  bool IsLValue(const Node& n) {
    return n.op == Op::Local || n.op == Op::Global || (n.op == Op::Field && IsLValue(n.kids[0]));
  }
  // The structure or object a Field node's base names, by reference when it is a variable.
  Value BaseOf(const Node& n, Frame& f, Value*& place) {
    place = nullptr;
    if (n.op == Op::Local || n.op == Op::Global) {
      place = Var(n, f);
      return Value{};
    }
    return Eval(n, f);
  }

  Value ReadField(const Value& base, const std::string& name) {
    if (base.t == VT::Struct) {
      const StructMember* m = base.st->def->FindMember(name);
      if (!m) Fail(ebRT_NOMEMBER);
      const uint8_t* at = base.st->bytes.data() + m->offset;
      if (m->isString) {
        StringEntry* e = th_.FindString(base.st->Handle(*m));
        return Value::Str(e ? e->text : std::string());
      }
      if (m->size == 4) {
        int32_t x;
        std::memcpy(&x, at, 4);
        return Value::Int(x);
      }
      int16_t x;
      std::memcpy(&x, at, 2);
      // Any nonzero Boolean set by an extension reads as -1, the value the script's comparisons
      // give for true.
      if ((m->type & ebTYPE_MASK) == ebTYPE_BOOLEAN) return Value::Int(x ? -1 : 0);
      return Value::Int(x);
    }
    if (base.t == VT::Obj) {
      if (!base.o) Fail(ebRT_NOOBJECT);
      const ExtRoutine* r = base.o->cls->FindMember(name);
      // Reading a property is a member call without arguments.
      if (!r) Fail(ebRT_NOMEMBER);
      std::vector<const Node*> none;
      return CallMemberOf(base, *r, none, nullptr, false);
    }
    Fail(ebRT_NOOBJECT);
  }
  void WriteField(Value& base, const std::string& name, Value v) {
    if (base.t == VT::Struct) {
      const StructMember* m = base.st->def->FindMember(name);
      if (!m) Fail(ebRT_NOMEMBER);
      uint8_t* at = base.st->bytes.data() + m->offset;
      if (m->isString) {
        // The text is made before the old handle is freed, so a type mismatch leaves the field as
        // it was.
        std::string text = Text(v);
        th_.FreeString(base.st->Handle(*m));
        ebHSTRING h = th_.NewString(text);
        if (!h) Fail(7);
        base.st->SetHandle(*m, h);
        return;
      }
      int32_t x = Num(v);
      if (m->size == 4) {
        std::memcpy(at, &x, 4);
        return;
      }
      if ((m->type & ebTYPE_MASK) == ebTYPE_BOOLEAN) x = x ? -1 : 0;
      // Signed and unsigned 16-bit values are both accepted. 40000 is stored as the same bits as
      // -25536 and reads back as -25536.
      if (x < -32768 || x > 65535) Fail(ebRT_OVERFLOW);
      int16_t y = static_cast<int16_t>(x);
      std::memcpy(at, &y, 2);
      return;
    }
    if (base.t == VT::Obj) {
      if (!base.o) Fail(ebRT_NOOBJECT);
      const ExtRoutine* r = base.o->cls->FindMember(name);
      // Setting a property passes the value as the member's first parameter, so a member without
      // parameters cannot be assigned to.
      if (!r || r->params.empty()) Fail(ebRT_NOMEMBER);
      CallMemberWithValue(base, *r, std::move(v));
      return;
    }
    Fail(ebRT_NOOBJECT);
  }

  // Converts to the target's declared type and stores. fromLValue says that v was read from a
  // variable; an object then needs a reference of its own, whereas a fresh result or a new object
  // already brings one.
  void Store(const Node& target, Value v, Frame& f, bool fromLValue) {
    if (target.op == Op::Local || target.op == Op::Global) {
      Value* place = Var(target, f);
      const VarDecl& d = DeclOf(target, f);
      if (v.t == VT::Obj && v.o && fromLValue) v = AddRef(v);
      *place = Convert(std::move(v), d);
      return;
    }
    // a field: of a structure variable (changed in place) or an object's property
    Value* place = nullptr;
    Value tmp = BaseOf(target.kids[0], f, place);
    // A field of a field, as in a.b.c = x, is refused, since BaseOf yields a temporary for a.b
    // rather than a place to write to.
    if (!place && target.kids[0].op == Op::Field) {
      Fail(ebRT_NOMEMBER);
    }
    WriteField(place ? *place : tmp, prog_.strings[target.u], std::move(v));
  }
  // Asks the extension for one more reference first and then wraps the same pointer in a new
  // holder. Each holder thus matches exactly one release.
  Value AddRef(const Value& v) {
    ObjHold& h = *v.o;
    CallObjectOp(th_, *h.set, *h.cls, 1, h.ptr, nullptr);
    Value r;
    r.t = VT::Obj;
    r.o = std::make_shared<ObjHold>(&th_, h.set, h.cls, h.ptr);
    return r;
  }
  Value Create(uint32_t ref) {
    std::shared_ptr<ExtSet> set;
    const ExtClass* cls = lookup_.FindClass(prog_.strings[prog_.refs[ref]], &set);
    if (!cls || !set->callback) Fail(ebRT_UNDEFINED);
    void* ptr = nullptr;
    CallObjectOp(th_, *set, *cls, 0, nullptr, &ptr);
    // A create callback that leaves slot 0 null is reported as ebRT_NOOBJECT, so no holder is made
    // for it.
    if (!ptr) Fail(ebRT_NOOBJECT);
    Value r;
    r.t = VT::Obj;
    r.o = std::make_shared<ObjHold>(&th_, set, cls, ptr);
    return r;
  }

  // ---- expressions
  Value Eval(const Node& n, Frame& f) {
    DepthGuard g(depth_);
    switch (n.op) {
      case Op::IntLit: return Value::Int(n.i);
      case Op::StrLit: return Value::Str(prog_.strings[n.u]);
      case Op::Local:
      case Op::Global: {
        const Value& v = *Var(n, f);
        if (v.t == VT::Struct) {
          Value r;
          r.t = VT::Struct;
          r.st = v.st;  // shared: callers copy when they store
          return r;
        }
        return v;
      }
      case Op::Field: {
        Value* place = nullptr;
        Value tmp = BaseOf(n.kids[0], f, place);
        return ReadField(place ? *place : tmp, prog_.strings[n.u]);
      }
      case Op::Unary: {
        Value a = Eval(n.kids[0], f);
        // A parenthesised structure is copied, so a callee cannot change the original. Nothing is
        // written back either, as a Unary node is not an lvalue.
        if (n.i == kValueOf) return a.t == VT::Struct ? CopyStruct(*a.st) : a;
        if (n.i == kNeg) return Checked(-static_cast<int64_t>(Num(a)));
        // Not works on all bits: Not 0 is -1 and Not -1 is 0, but Not 5 is -6, which still counts
        // as true.
        return Value::Int(~Num(a));
      }
      case Op::Binary: return Binary(n, f);
      case Op::CallProc: return CallProc(n, f);
      case Op::CallExt: return CallExt(n, f);
      case Op::CallMember: {
        Value obj = Eval(n.kids[0], f);
        if (obj.t != VT::Obj || !obj.o) Fail(ebRT_NOOBJECT);
        const ExtRoutine* r = obj.o->cls->FindMember(prog_.strings[n.u]);
        if (!r) Fail(ebRT_NOMEMBER);
        std::vector<const Node*> args;
        for (size_t k = 1; k < n.kids.size(); ++k) args.push_back(&n.kids[k]);
        // Left-out arguments written as Missing nodes count towards this number too.
        if (args.size() < r->required || args.size() > r->params.size()) Fail(ebRT_ILLEGALCALL);
        return CallMemberOf(obj, *r, args, &f, false);
      }
      case Op::NewObject: return Create(n.u);
      case Op::MsgBoxFn: {
        std::string text = Text(Eval(n.kids[0], f));
        UINT type = 0;
        std::string title = "Macro";
        if (n.kids.size() > 1 && n.kids[1].op != Op::Missing) type = static_cast<UINT>(Num(Eval(n.kids[1], f)));
        if (n.kids.size() > 2 && n.kids[2].op != Op::Missing) title = Text(Eval(n.kids[2], f));
        // The owner window may have been closed while the script ran; the box then opens without
        // an owner.
        HWND owner = inst_.owner && IsWindow(inst_.owner) ? inst_.owner : nullptr;
        return Value::Int(MessageBoxA(owner, text.c_str(), title.c_str(), type));
      }
      case Op::Nothing: {
        Value r;
        r.t = VT::Obj;
        return r;
      }
      case Op::Missing: return Value{};
      default: Fail(ebRT_ILLEGALCALL);
    }
  }

  // Both operands are evaluated first, so And and Or do not skip the right side: a test like x <>
  // 0 And 10 / x > 1 still divides when x is 0.
  Value Binary(const Node& n, Frame& f) {
    Value a = Eval(n.kids[0], f);
    Value b = Eval(n.kids[1], f);
    switch (n.i) {
      case kConcat: {
        std::string r = a.t == VT::Str ? std::move(a.s) : Text(a);
        if (b.t == VT::Str) r += b.s;
        else r += Text(b);
        return Value::Str(std::move(r));
      }
      case kAdd:
        // Plus joins only when both sides are text. "2" + "3" gives "23", while "2" + 3 gives 5.
        if (a.t == VT::Str && b.t == VT::Str) return Value::Str(a.s + b.s);
        return Checked(static_cast<int64_t>(Num(a)) + Num(b));
      case kSub: return Checked(static_cast<int64_t>(Num(a)) - Num(b));
      case kMul: return Checked(static_cast<int64_t>(Num(a)) * Num(b));
      case kDiv:
      case kIntDiv: {
        int64_t y = Num(b);
        if (y == 0) Fail(ebRT_DIVZERO);
        // Both division operators drop the fraction towards zero: 7 / 2 is 3 and -7 / 2 is -3. The
        // 64-bit division turns -2147483648 / -1 into an overflow error rather than undefined
        // behaviour.
        return Checked(static_cast<int64_t>(Num(a)) / y);
      }
      case kMod: {
        int64_t y = Num(b);
        if (y == 0) Fail(ebRT_DIVZERO);
        // The result takes the sign of the left operand, so -7 Mod 3 is -1.
        return Checked(static_cast<int64_t>(Num(a)) % y);
      }
      case kAnd: return Value::Int(Num(a) & Num(b));
      case kOr: return Value::Int(Num(a) | Num(b));
      case kXor: return Value::Int(Num(a) ^ Num(b));
      default: break;
    }
    int c;
    if (a.t == VT::Obj || b.t == VT::Obj) {
      // Objects can only be compared with objects, and only for equal or not equal. The test is on
      // the pointer, with Nothing as null.
      if (a.t != VT::Obj || b.t != VT::Obj || (n.i != kEq && n.i != kNe)) Fail(ebRT_TYPEMISMATCH);
      void* pa = a.o ? a.o->ptr : nullptr;
      void* pb = b.o ? b.o->ptr : nullptr;
      c = pa == pb ? 0 : 1;
    } else if ((a.t == VT::Str || a.t == VT::Empty) && (b.t == VT::Str || b.t == VT::Empty) &&
               (a.t == VT::Str || b.t == VT::Str)) {
      // Text is compared byte by byte, so case matters and "10" sorts before "9". An Empty operand
      // has no text and so equals "". Text against a number goes to the numeric branch below and
      // fails if it is not a number.
      int r = a.s.compare(b.s);
      c = r < 0 ? -1 : r > 0 ? 1 : 0;
    } else {
      int32_t x = Num(a), y = Num(b);
      c = x < y ? -1 : x > y ? 1 : 0;
    }
    bool r = false;
    switch (n.i) {
      case kEq: r = c == 0; break;
      case kNe: r = c != 0; break;
      case kLt: r = c < 0; break;
      case kGt: r = c > 0; break;
      case kLe: r = c <= 0; break;
      case kGe: r = c >= 0; break;
    }
    // True is -1, all bits set, so the bitwise And, Or and Not also work on comparison results.
    return Value::Int(r ? -1 : 0);
  }

  // ---- calls of the script's own procedures (arguments by reference unless ByVal: copied in
  // and written back to variables and fields when the procedure ends)
  Value CallProc(const Node& n, Frame& f) {
    const Proc& p = prog_.procs[n.u];
    std::vector<Value> args;
    for (const Node& a : n.kids) args.push_back(a.op == Op::Missing ? Value{} : Eval(a, f));
    Value result;
    std::vector<Value> out;
    Invoke(n.u, std::move(args), result, &out);
    // Copies by-reference parameters back from left to right through Store, which converts them to
    // each variable's type. If one variable is passed twice, the later parameter's value remains.
    // An error inside the procedure skips this step altogether.
    for (size_t k = 0; k < p.params.size() && k < out.size(); ++k) {
      if (p.params[k].byVal || !IsLValue(n.kids[k])) continue;
      // Objects are not written back: setting an object parameter to another object does not
      // change the caller's variable.
      if (out[k].t == VT::Obj) continue;
      Store(n.kids[k], std::move(out[k]), f, false);
    }
    return result;
  }
  // Runs one procedure in a new frame. args must hold a value for each parameter, as they are
  // indexed without a check; a left-out one is passed as Empty. With out set, the final parameter
  // values are moved there for the caller to write back.
  void Invoke(size_t index, std::vector<Value> args, Value& result, std::vector<Value>* out) {
    DepthGuard g(depth_);
    const Proc& p = prog_.procs[index];
    Frame fr{&p, {}};
    fr.locals.resize(p.locals.size());
    for (size_t k = 0; k < p.locals.size(); ++k) {
      if (k < p.params.size()) {
        fr.locals[k] = Convert(std::move(args[k]), p.locals[k]);
      } else {
        fr.locals[k] = Initial(p.locals[k]);
      }
    }
    // The caller's line comes back only after a normal end. When Exec throws, the restore is
    // skipped and line_ keeps naming the innermost failing statement.
    int savedLine = line_;
    // The returned Flow is dropped, which is where Exit Sub and Exit Function stop.
    Exec(p.body, fr);
    line_ = savedLine;
    // The result is read from the local directly after the parameters, at index params.size().
    if (p.isFunction) result = std::move(fr.locals[p.params.size()]);
    if (out) {
      out->clear();
      for (size_t k = 0; k < p.params.size(); ++k) out->push_back(std::move(fr.locals[k]));
    }
  }

  // ---- extension calls
  void FillSlot(Slot& s, const ExtParam& param, const Node* arg, Frame* f, std::vector<ebHSTRING>& made,
                Value* preset = nullptr) {
    if (!preset && (!arg || arg->op == Op::Missing)) return;
    Value v;
    Value* place = nullptr;
    if (preset) {
      v = std::move(*preset);
    } else if ((arg->op == Op::Local || arg->op == Op::Global) && f) {
      // A variable is used in place, which saves copying it and lets a callback change a structure
      // variable's bytes directly.
      place = Var(*arg, *f);
    } else {
      v = Eval(*arg, *f);
    }
    const Value& src = place ? *place : v;
    uint16_t type = param.type & ebTYPE_MASK;
    // An untyped parameter takes its type from the value at hand; numbers and Empty go as Long.
    // The choice is kept in s.t, which WriteBack consults later.
    if (type == ebTYPE_VARIANT || type == 0) {
      switch (src.t) {
        case VT::Str: type = ebTYPE_STRING; break;
        case VT::Obj: type = ebTYPE_APPOBJECT; break;
        case VT::Struct: type = ebTYPE_STRUCT; break;
        default: type = ebTYPE_LONG; break;
      }
    }
    s.t = type;
    switch (type) {
      case ebTYPE_INTEGER:
      case ebTYPE_BOOLEAN: {
        int32_t x = Num(src);
        // Unsigned 16-bit values are let through as well: 65535 arrives in the slot as -1.
        if (x < -32768 || x > 65535) Fail(ebRT_OVERFLOW);
        s.i = static_cast<int16_t>(x);
        if (type == ebTYPE_BOOLEAN && x) s.i = -1;
        break;
      }
      case ebTYPE_STRING: {
        ebHSTRING h = th_.NewString(Text(src));
        if (!h) Fail(7);
        made.push_back(h);
        s.h = h;
        break;
      }
      case ebTYPE_OBJREF:
      case ebTYPE_APPOBJECT:
        if (src.t != VT::Obj) Fail(ebRT_TYPEMISMATCH);
        if (src.o && !param.typeName.empty() && !SameName(param.typeName, src.o->cls->name)) Fail(ebRT_TYPEMISMATCH);
        s.p = src.o ? src.o->ptr : nullptr;
        break;
      case ebTYPE_STRUCT:
        if (src.t != VT::Struct) Fail(ebRT_TYPEMISMATCH);
        if (!param.typeName.empty() && !SameName(param.typeName, src.st->def->name)) Fail(ebRT_TYPEMISMATCH);
        s.p = src.st->bytes.data();
        break;
      default:
        s.i = Num(src);
        break;
    }
  }
  // Copies a slot back after the callback, only for by-reference parameters whose argument is a
  // variable or field. For untyped parameters s.t decides, as the callback left it.
  void WriteBack(const Slot& s, const ExtParam& param, const Node* arg, Frame* f) {
    if (!(param.type & ebTYPE_BYREF) || !arg || !f || !IsLValue(*arg)) return;
    uint16_t type = param.type & ebTYPE_MASK;
    if (type == 0 || type == ebTYPE_VARIANT) type = s.t;
    switch (type) {
      case ebTYPE_INTEGER:
        Store(*arg, Value::Int(static_cast<int16_t>(s.i)), *f, false);
        break;
      case ebTYPE_BOOLEAN:
        Store(*arg, Value::Int(static_cast<int16_t>(s.i) ? -1 : 0), *f, false);
        break;
      case ebTYPE_LONG:
      case ebTYPE_SINGLE:
        Store(*arg, Value::Int(s.i), *f, false);
        break;
      case ebTYPE_STRING: {
        StringEntry* e = th_.FindString(s.h);
        Store(*arg, Value::Str(e ? e->text : std::string()), *f, false);
        break;
      }
      default:
        break;  // structures are changed in place; objects stay
    }
  }
  // Turns slot 0 into a script value, copying text out of its handle, so it has to run before
  // Release frees that handle.
  Value ResultOf(const Slot& s, const ExtParam& result) {
    uint16_t type = result.type & ebTYPE_MASK;
    if (type == 0 || type == ebTYPE_VARIANT) type = s.t;
    switch (type) {
      case ebTYPE_INTEGER: return Value::Int(static_cast<int16_t>(s.i));
      case ebTYPE_BOOLEAN: return Value::Int(static_cast<int16_t>(s.i) ? -1 : 0);
      case ebTYPE_STRING: {
        StringEntry* e = th_.FindString(s.h);
        return Value::Str(e ? e->text : std::string());
      }
      case ebTYPE_OBJREF:
      case ebTYPE_APPOBJECT: {
        Value r;
        r.t = VT::Obj;
        // A null pointer is a valid answer and becomes Nothing.
        if (!s.p) return r;
        std::shared_ptr<ExtSet> set;
        const ExtClass* cls = lookup_.FindClass(result.typeName, &set);
        if (!cls) Fail(ebRT_TYPEMISMATCH);
        // No reference is added here: the holder takes over the one the callback returned and
        // releases it later.
        r.o = std::make_shared<ObjHold>(&th_, set, cls, s.p);
        return r;
      }
      default: return Value::Int(s.i);
    }
  }
  // Frees the strings made for the call as well as those now in the slots, including ones the
  // callback put there. A handle found in both lists is freed twice, which is harmless because no
  // new string is made in between.
  void Release(ebARGBLOCK& block, std::vector<ebHSTRING>& made) {
    for (const Slot& s : block.slots)
      if (s.h) made.push_back(s.h);
    for (ebHSTRING h : made) th_.FreeString(h);
  }
  // Called for each statement and loop pass but does its work only on every 256th call, to keep
  // the cost low. The limit of 200 messages keeps a busy queue from holding up the script.
  void Poll() {
    if ((++ticks_ & 255) != 0) return;
    if (th_.pump) {
      MSG msg;
      int budget = 200;
      while (budget-- > 0 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    // The top bit tells that the key is down at this moment. Either Cancel or Ctrl with Pause ends
    // the script with ebRT_BREAK.
    if ((GetAsyncKeyState(VK_CANCEL) & 0x8000) ||
        ((GetAsyncKeyState(VK_CONTROL) & 0x8000) && (GetAsyncKeyState(VK_PAUSE) & 0x8000)))
      Fail(ebRT_BREAK);
  }

  Value CallExt(const Node& n, Frame& f) {
    std::shared_ptr<ExtSet> set;
    const ExtRoutine* r = lookup_.FindRoutine(prog_.strings[prog_.refs[n.u]], &set);
    // Entries are declared in the same table as routines, but a script cannot call them.
    if (!r || r->isEntry || !set->callback) Fail(ebRT_UNDEFINED);
    if (n.kids.size() < r->required || n.kids.size() > r->params.size()) Fail(ebRT_ILLEGALCALL);
    ebARGBLOCK block;
    block.thread = &th_;
    // Slot 0 is for the result and slots 1 onwards for the parameters. There is a slot for every
    // declared parameter, even when fewer arguments are given; the callback learns the real number
    // from its third argument.
    block.slots.resize(1 + r->params.size());
    std::vector<ebHSTRING> made;
    for (size_t k = 0; k < r->params.size(); ++k)
      FillSlot(block.slots[1 + k], r->params[k], k < n.kids.size() ? &n.kids[k] : nullptr, &f, made);
    std::vector<uint8_t> keep;  // the callback may drop the set; copy what we read afterwards
    ExtRoutine copy = *r;
    std::shared_ptr<ExtSet> hold = set;
    set->callback(th_.handle, r->id, static_cast<DWORD>(n.kids.size()), &block);
    Value result = copy.hasResult ? ResultOf(block.slots[0], copy.result) : Value{};
    for (size_t k = 0; k < copy.params.size() && k < n.kids.size(); ++k)
      WriteBack(block.slots[1 + k], copy.params[k], &n.kids[k], &f);
    Release(block, made);
    return result;
  }
  // Like CallExt, but slot 1 carries the object and the arguments start at slot 2. Its callers
  // look the member up and ReadField calls it without arguments and without a frame.
  Value CallMemberOf(const Value& obj, const ExtRoutine& r, const std::vector<const Node*>& args, Frame* f,
                     bool) {
    ObjHold& h = *obj.o;
    // The script may drop its last reference to the object during the call, for example when a
    // by-reference argument overwrites the variable; this copy holds it until the end.
    std::shared_ptr<ObjHold> keepObject = obj.o;
    ebARGBLOCK block;
    block.thread = &th_;
    block.slots.resize(2 + r.params.size());
    block.slots[1].p = h.ptr;
    block.slots[1].t = ebTYPE_APPOBJECT;
    std::vector<ebHSTRING> made;
    for (size_t k = 0; k < r.params.size(); ++k)
      FillSlot(block.slots[2 + k], r.params[k], k < args.size() ? args[k] : nullptr, f, made);
    ExtRoutine copy = r;
    std::shared_ptr<ExtSet> set = h.set;
    set->callback(th_.handle, r.id, static_cast<DWORD>(args.size()), &block);
    Value result = copy.hasResult ? ResultOf(block.slots[0], copy.result) : Value{};
    for (size_t k = 0; k < copy.params.size() && k < args.size(); ++k)
      WriteBack(block.slots[2 + k], copy.params[k], args[k], f);
    Release(block, made);
    return result;
  }
  // The property-set form of a member call: one argument is reported, the value goes into slot 2,
  // and no result is read.
  void CallMemberWithValue(const Value& obj, const ExtRoutine& r, Value v) {
    ObjHold& h = *obj.o;
    ebARGBLOCK block;
    block.thread = &th_;
    block.slots.resize(2 + r.params.size());
    block.slots[1].p = h.ptr;
    block.slots[1].t = ebTYPE_APPOBJECT;
    std::vector<ebHSTRING> made;
    FillSlot(block.slots[2], r.params[0], nullptr, nullptr, made, &v);
    std::shared_ptr<ExtSet> set = h.set;
    set->callback(th_.handle, r.id, 1, &block);
    Release(block, made);
  }

  // ---- statements
  Flow Exec(const Node& block, Frame& f) {
    DepthGuard g(depth_);
    for (const Node& s : block.kids) {
      line_ = s.line;
      Poll();
      Flow fl = Stmt(s, f);
      if (fl != Flow::Normal) return fl;
    }
    return Flow::Normal;
  }
  bool Truth(const Value& v) { return Num(v) != 0; }
  Flow Stmt(const Node& s, Frame& f) {
    switch (s.op) {
      case Op::Assign: {
        const Node& src = s.kids[1];
        Value v = Eval(src, f);
        bool fromLValue = src.op == Op::Local || src.op == Op::Global;
        Store(s.kids[0], std::move(v), f, fromLValue);
        return Flow::Normal;
      }
      case Op::CallStmt:
        Eval(s.kids[0], f);
        return Flow::Normal;
      case Op::If: {
        // Conditions and blocks alternate, with a lone else block at the end when i is set. Five
        // kids with i = 1 give pairs = 4: conditions at 0 and 2, and the else block at 4.
        size_t pairs = s.i ? s.kids.size() - 1 : s.kids.size();
        for (size_t k = 0; k < pairs; k += 2) {
          if (Truth(Eval(s.kids[k], f))) return Exec(s.kids[k + 1], f);
          line_ = s.line;
        }
        if (s.i) return Exec(s.kids.back(), f);
        return Flow::Normal;
      }
      case Op::While:
        while (true) {
          line_ = s.line;
          if (!Truth(Eval(s.kids[0], f))) break;
          Flow fl = Exec(s.kids[1], f);
          if (fl == Flow::ExitDo) break;
          if (fl != Flow::Normal) return fl;
          // Exec polls once per statement, so a loop with an empty body would never notice a break
          // without this call.
          Poll();
        }
        return Flow::Normal;
      case Op::For: {
        const Node& var = s.kids[0];
        // Start, limit and step are evaluated once; changing their variables inside the body does
        // not affect the loop.
        int64_t from = Num(Eval(s.kids[1], f));
        int64_t to = Num(Eval(s.kids[2], f));
        int64_t step = Num(Eval(s.kids[3], f));
        Store(var, Value::Int(static_cast<int32_t>(from)), f, false);
        while (true) {
          int64_t v = Num(*Var(var, f));
          // Step 0 counts as upwards, so such a loop runs on until the body moves the counter past
          // the limit or exits.
          if (step >= 0 ? v > to : v < to) break;
          Flow fl = Exec(s.kids[4], f);
          if (fl == Flow::ExitFor) break;
          if (fl != Flow::Normal) return fl;
          line_ = s.line;
          Poll();
          // The counter is read again, so changes made by the body count. For 1 To 3 leaves it at
          // 4. The step past the limit must fit the variable as well: an Integer counter going To
          // 32767 ends in ebRT_OVERFLOW on reaching 32768.
          Store(var, Checked(Num(*Var(var, f)) + step), f, false);
        }
        return Flow::Normal;
      }
      case Op::Exit:
        return s.i == 1 ? Flow::ExitProc : s.i == 2 ? Flow::ExitFor : Flow::ExitDo;
      case Op::SendKeys: {
        std::string keys = Text(Eval(s.kids[0], f));
        // The wait argument is evaluated for its effects and errors only; its value is not used.
        if (s.kids.size() > 1) Eval(s.kids[1], f);
        if (!TypeKeys(keys)) Fail(ebRT_ILLEGALCALL);
        return Flow::Normal;
      }
      case Op::DimNew:
        // A new object already carries its own reference, hence false: no further one is added.
        Store(s.kids[0], Create(s.u), f, false);
        return Flow::Normal;
      default:
        Fail(ebRT_ILLEGALCALL);
    }
  }
};

}  // namespace run_detail

// Runs the thread's entry to its end and records the outcome in lastError and lastLine. Standard
// exceptions are reported as code 7, and lastLine is 0 after a success.
long RunThread(Thread& th, Instance& inst) {
  run_detail::Machine m(th, inst);
  th.running = true;
  long code;
  try {
    code = m.Run();
  } catch (const std::exception&) {
    code = 7;  // out of memory
  }
  th.running = false;
  th.lastError = static_cast<int>(code);
  th.lastLine = code ? m.Line() : 0;
  // The callback comes after running is cleared and the outcome is stored, so the host sees the
  // finished state if it inspects the thread from there.
  if (code && inst.errorCallback) {
    inst.errorCallback(th.handle, RuntimeMessage(static_cast<int>(code)), static_cast<WORD>(code),
                       static_cast<WORD>(th.lastLine), 0);
  }
  return code;
}

// Checks that a host's entry description fits a procedure. The first procedure with that name,
// ignoring case, decides. procIndex may be null, and it is set as soon as the name matches, even
// if the parameters then do not fit.
long CheckEntryOf(const Program& p, const ebENTRY* entry, size_t* procIndex) {
  if (!entry || !entry->name) return ebCHECK_NOENTRY;
  for (size_t k = 0; k < p.procs.size(); ++k) {
    const Proc& pr = p.procs[k];
    if (!SameName(p.strings[pr.name], entry->name)) continue;
    if (procIndex) *procIndex = k;
    if (pr.params.size() != entry->count) return ebCHECK_PARAMS;
    if (entry->count && !entry->types) return ebCHECK_PARAMS;
    for (size_t j = 0; j < pr.params.size(); ++j) {
      // Each parameter takes six bytes in types, and its type code is in the first two, low byte
      // first. For the second parameter that is bytes 6 and 7. Flag bits outside ebTYPE_MASK are
      // ignored.
      uint16_t t = static_cast<uint16_t>(entry->types[6 * j] | entry->types[6 * j + 1] << 8) & ebTYPE_MASK;
      uint8_t d = pr.params[j].decl.type;
      bool ok = false;
      switch (d) {
        case kVariant: ok = t == ebTYPE_INTEGER || t == ebTYPE_LONG || t == ebTYPE_STRING || t == ebTYPE_SINGLE; break;
        case kInteger:
        case kBoolean: ok = t == ebTYPE_INTEGER; break;
        // An Integer may be passed for a Long, since widening loses nothing; a Long for an Integer
        // is refused. Object and structure parameters cannot be supplied by a host at all.
        case kLong: ok = t == ebTYPE_LONG || t == ebTYPE_INTEGER; break;
        case kString: ok = t == ebTYPE_STRING; break;
        default: ok = false; break;
      }
      if (!ok) return ebCHECK_PARAMS;
    }
    return ebCHECK_OK;
  }
  return ebCHECK_NOENTRY;
}

}  // namespace kit
