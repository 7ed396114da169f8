// Stand-in for the class information of the symbol files until the class-information module is
// built: the record of the symbol reader's current file, the members of a class (its base links
// among them) read from the class's field list each time they are asked for, with no queue and
// nothing kept, and the names a class member is shown and compared by ("Class::member",
// "Class::method()").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ClassInfo {

// The class information of one symbol file.
struct Rec {
  uint16_t fileId = 0;
  bool read = false;  // the file has type information to read classes from
};

// Member kinds, by the field-list leaf that declares the member.
enum : uint8_t {
  kOther = 1,           // index leaves, virtual-table pointers, leaves of no member
  kStaticData = 2,
  kData = 3,
  kMethod = 4,          // one overload of a method
  kFriendFunction = 5,
  kFriendClass = 6,
  kEnumerate = 7,
  kNestedType = 8,
  kBase = 12,
  kVirtualBase = 13,
  kIndirectVirtualBase = 14,
};

struct Member {
  uint8_t memberKind = kOther;
  std::string name;   // the plain name; empty for base classes and table pointers
  uint16_t type = 0;  // its type index; methods: the overload's; base classes: the base class
  uint16_t attr = 0;  // the member attribute (access in bits 0-1, method property in bits 2-4)
  // data members: the offset in the object; plain bases: the base's offset in the object; virtual
  // bases: the offset of the virtual-base table pointer; enumerates: the value
  int64_t offset = 0;
  // virtual bases: the base's index in the virtual-base table; virtual methods that introduce
  // their table entry: the entry's offset in the virtual table
  uint32_t tableIndex = 0;

  bool IsVirtualMethod() const;      // virtual, introducing or pure
  bool IntroducesEntry() const;      // introducing or pure introducing virtual
  bool IsDestructor() const;         // a method whose name begins with "~"
};

// A class, structure or union of the symbol file.
struct ClassRec {
  uint32_t pos = 0;    // the position of its type record
  uint8_t kind = 0;    // 65 class, 37 structure, 38 union
  uint32_t size = 0;
  std::string name;    // as the type record names it, enclosing classes included ("Outer::Inner")
  std::vector<Member> members;  // in field-list order, each overload of a method one member
};

// The class information of the symbol reader's current file; false (fileId 0, nothing read) when
// no symbol file is current.
bool GetForCurrentFile(Rec* out);
// The class, structure or union whose type record lies at pos in the record's file, with its
// members; false when pos holds no such record or the file is not the current one.
bool GetClass(const Rec& rec, uint32_t pos, ClassRec* out);
// The members of a field list (a member pointer names its class by the class's field list).
std::vector<Member> FieldListMembers(const Rec& rec, uint32_t fieldListPos);

// The scope and the name joined by two colons; the name alone when there is no scope.
std::string QualifiedName(const std::string& scope, const std::string& name);
// The name of a member of a class with its class scope: "Class::member"; methods end in "()"
// ("Class::~Class()" for a destructor); a name that already holds a colon stays as it is (before
// the "()"); base classes, table pointers and other leaves have no name.
std::string MemberName(const ClassRec& cls, const Member& m);

}  // namespace ClassInfo
