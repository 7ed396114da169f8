// Class records of self-describing objects: one static record per class, whose address is the
// class's identity and whose factory makes a fresh object of the class; cTypedObject, the root
// of the objects that carry such a record (agent messages use the same two operations).
#pragma once

struct sMsgClass {
  void* (*factory)();
};

class cTypedObject {
 public:
  // The object itself when its own (most derived) class record is `c`: an exact class match.
  virtual cTypedObject* IsKindOf(const sMsgClass* c) { return c && c == GetClass() ? this : nullptr; }
  // The root has no record.
  virtual const sMsgClass* GetClass() const { return nullptr; }
  virtual ~cTypedObject() {}
};

// Declares a typed class's record and its class operation.
#define CT_DECLARE_TYPED_CLASS(Class)               \
 public:                                            \
  static const sMsgClass classRecord;               \
  const sMsgClass* GetClass() const override { return &classRecord; }

#define CT_DEFINE_TYPED_CLASS(Class) \
  const sMsgClass Class::classRecord = {[]() -> void* { return new (std::nothrow) Class; }};

// The record of an abstract class whose factory builds the concrete class that carries the
// operations; the concrete object reports the abstract class's record.
#define CT_DEFINE_TYPED_CLASS_MAKING(Class, Concrete) \
  const sMsgClass Class::classRecord = {[]() -> void* { return static_cast<Class*>(new (std::nothrow) Concrete); }};
