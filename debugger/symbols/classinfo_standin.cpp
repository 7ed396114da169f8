// Stand-in for the class information of the symbol files (sym/classinfo_standin.h).
#include "sym/classinfo_standin.h"

#include "sym/fileio.h"
#include "sym/symread.h"

namespace ClassInfo {
namespace {

// Leaves of the 16-bit-index field lists.
constexpr uint16_t kCiFieldList = 0x0204, kCiMethodList = 0x0207, kCiMemberFunction = 0x0009;
// The leaf decides which fields follow and so how many bytes its entry takes. A leaf without a
// case in FieldListMembers ends the reading, since the start of the next entry is then unknown.
constexpr uint16_t kCiBClass = 0x400, kCiVBClass = 0x401, kCiIVBClass = 0x402, kCiEnumerate = 0x403,
                   kCiFriendFcn = 0x404, kCiIndex = 0x405, kCiMember = 0x406, kCiStMember = 0x407,
                   kCiMethod = 0x408, kCiNestType = 0x409, kCiVFuncTab = 0x40A, kCiFriendCls = 0x40B,
                   kCiOneMethod = 0x40C, kCiVFuncOff = 0x40D;

// Reads a name stored as a length byte and that many characters, without a terminating zero, and
// leaves the file just behind it. A length of 0 gives an empty string.
std::string CiName() {
  uint8_t n = FileIO::ReadChar(SymRead::CurrentFile());
  std::string s(n, '\0');
  if (n) FileIO::ReadBytes(SymRead::CurrentFile(), n, s.data());
  return s;
}
// Steps over the filler between entries. The low four bits of a filler byte count from that byte
// itself: 0xF3 at p leads to p + 3. A byte up to 0xF0 belongs to the next entry, so the position
// returns to p.
void CiSkipPad() {
  uint32_t p = SymRead::CurrentPos();
  uint8_t c = FileIO::ReadChar(SymRead::CurrentFile());
  SymRead::SeekCurrent(c > 0xF0 ? p + (c & 0x0F) : p);
}
// The property sits in bits 2 to 4, above the access bits: 0x07 gives 1 and 0x10 gives 4.
unsigned CiMethodProperty(uint16_t attr) { return (attr >> 2) & 7; }

// Positions and type indexes mean something only in the file they came from, so a record of
// another file must not be used for reading.
bool CiIsCurrent(const Rec& rec) {
  return rec.read && SymRead::Current() && SymRead::Current()->fileId == rec.fileId &&
         SymRead::CurrentFile();
}

// The overloads of a method list, each a member named `name`. A method whose one overload is
// given by its member-function type instead of a list is a plain method of that type.
void CiOverloads(uint16_t count, uint16_t list, const std::string& name, std::vector<Member>* out) {
  // The caller is in the middle of its own field list, so each way out restores this position. An
  // index without a record adds no member.
  uint32_t back = SymRead::CurrentPos();
  uint32_t pos = 0;
  SymRead::TypePosition(list, &pos);
  FileIO::FileRec* f = SymRead::CurrentFile();
  if (!pos) {
    SymRead::SeekCurrent(back);
    return;
  }
  SymRead::SeekCurrent(pos);
  // The length word does not count itself, hence the 2: a record at 100 with length 10 ends at
  // 112.
  uint32_t end = pos + 2 + FileIO::ReadWord(f);
  uint16_t leaf = FileIO::ReadWord(f);
  if (leaf == kCiMethodList) {
    // Stops at the given count or at the record's end, whichever comes first; 4 bytes are the
    // attribute and type words.
    for (uint16_t i = 0; i < count && SymRead::CurrentPos() + 4 <= end; ++i) {
      Member m;
      m.memberKind = kMethod;
      m.name = name;
      m.attr = FileIO::ReadWord(f);
      m.type = FileIO::ReadWord(f);
      // The table offset is stored only for methods that introduce an entry. Reading it for
      // others, or leaving it out for these, would shift the overloads that follow.
      if (m.IntroducesEntry()) m.tableIndex = FileIO::ReadLong(f);
      out->push_back(m);
    }
  } else if (leaf == kCiMemberFunction && count == 1) {
    Member m;
    m.memberKind = kMethod;
    m.name = name;
    m.type = list;
    out->push_back(m);
  }
  SymRead::SeekCurrent(back);
}

}  // namespace

// Properties 4 and 6 introduce a table entry, 1 and 5 are virtual without a new one. The kind is
// tested too, because members of other kinds also fill attr.
bool Member::IsVirtualMethod() const {
  unsigned p = CiMethodProperty(attr);
  return memberKind == kMethod && (p == 1 || p == 4 || p == 5 || p == 6);
}
// Also decides how many bytes the readers take from the file, so memberKind and attr must be set
// before it is called.
bool Member::IntroducesEntry() const {
  unsigned p = CiMethodProperty(attr);
  return memberKind == kMethod && (p == 4 || p == 6);
}
bool Member::IsDestructor() const { return memberKind == kMethod && !name.empty() && name[0] == '~'; }

// Notes just the id of the current file; members and classes are read later on demand, while that
// file is current. On failure the caller's record is left reset.
bool GetForCurrentFile(Rec* out) {
  *out = Rec{};
  if (!SymRead::Current() || !SymRead::CurrentFile()) return false;
  out->fileId = SymRead::Current()->fileId;
  out->read = true;
  return true;
}

// Returns the members in list order and puts the file position back. A position of 0, or a record
// whose file is not current, gives an empty list.
std::vector<Member> FieldListMembers(const Rec& rec, uint32_t listPos) {
  std::vector<Member> out;
  if (!CiIsCurrent(rec)) return out;
  FileIO::FileRec* f = SymRead::CurrentFile();
  uint32_t back = SymRead::CurrentPos();
  // continuation lists are followed through their index leaves
  for (int lists = 0; listPos && lists < 64; ++lists) {
    SymRead::SeekCurrent(listPos);
    uint32_t end = listPos + 2 + FileIO::ReadWord(f);
    if (FileIO::ReadWord(f) != kCiFieldList) break;
    // Cleared so that another round needs an index leaf to set it again. The limit of 64 rounds
    // ends a chain of lists that leads back to itself.
    listPos = 0;
    while (SymRead::CurrentPos() + 2 <= end) {
      Member m;
      uint16_t leaf = FileIO::ReadWord(f);
      switch (leaf) {
        case kCiBClass:
          m.memberKind = kBase;
          m.type = FileIO::ReadWord(f);
          m.attr = FileIO::ReadWord(f);
          SymRead::ReadNumeric(&m.offset);
          break;
        case kCiVBClass: case kCiIVBClass: {
          int64_t index = 0;
          m.memberKind = leaf == kCiVBClass ? kVirtualBase : kIndirectVirtualBase;
          m.type = FileIO::ReadWord(f);
          FileIO::Skip(f, 2);  // the virtual-base pointer's type
          m.attr = FileIO::ReadWord(f);
          // Two numbers of variable length follow, first the offset and then the table index, and
          // both must be read to reach the next entry.
          SymRead::ReadNumeric(&m.offset);
          SymRead::ReadNumeric(&index);
          m.tableIndex = uint32_t(index);
          break;
        }
        case kCiEnumerate:
          m.memberKind = kEnumerate;
          m.attr = FileIO::ReadWord(f);
          SymRead::ReadNumeric(&m.offset);
          m.name = CiName();
          break;
        case kCiFriendFcn: case kCiNestType:
          m.memberKind = leaf == kCiFriendFcn ? kFriendFunction : kNestedType;
          m.type = FileIO::ReadWord(f);
          m.name = CiName();
          break;
        case kCiIndex:
          // Once the index resolves, the rest of this record is left and the next list adds to the
          // same result.
          SymRead::TypePosition(FileIO::ReadWord(f), &listPos);
          break;
        case kCiMember:
          m.memberKind = kData;
          m.type = FileIO::ReadWord(f);
          m.attr = FileIO::ReadWord(f);
          SymRead::ReadNumeric(&m.offset);
          m.name = CiName();
          break;
        case kCiStMember:
          m.memberKind = kStaticData;
          m.type = FileIO::ReadWord(f);
          m.attr = FileIO::ReadWord(f);
          m.name = CiName();
          break;
        case kCiMethod: {
          uint16_t count = FileIO::ReadWord(f);
          uint16_t list = FileIO::ReadWord(f);
          std::string name = CiName();
          // Appends one member per overload itself, which is why the common push below leaves this
          // leaf out.
          CiOverloads(count, list, name, &out);
          break;
        }
        case kCiVFuncTab:
          m.type = FileIO::ReadWord(f);
          break;
        case kCiFriendCls:
          m.memberKind = kFriendClass;
          m.type = FileIO::ReadWord(f);
          break;
        case kCiOneMethod:
          m.memberKind = kMethod;
          m.attr = FileIO::ReadWord(f);
          m.type = FileIO::ReadWord(f);
          // Kind and attribute are already set here, as the test needs. The optional offset lies
          // between the type and the name, so a wrong answer would garble the name.
          if (m.IntroducesEntry()) m.tableIndex = FileIO::ReadLong(f);
          m.name = CiName();
          break;
        case kCiVFuncOff:
          m.type = FileIO::ReadWord(f);
          FileIO::Skip(f, 4);
          break;
        default:
          // The members read so far are still returned, with the file position restored.
          SymRead::SeekCurrent(back);
          return out;  // a leaf no field list holds: the rest cannot be read
      }
      CiSkipPad();
      if (leaf != kCiMethod && leaf != kCiIndex) out.push_back(m);
      if (listPos) break;
    }
  }
  SymRead::SeekCurrent(back);
  return out;
}

bool GetClass(const Rec& rec, uint32_t pos, ClassRec* out) {
  *out = ClassRec{};
  if (!pos || !CiIsCurrent(rec)) return false;
  uint32_t back = SymRead::CurrentPos();
  SymRead::TypeDescRec d;
  SymRead::ReadType(pos, &d);
  // Type records of other kinds are refused, and the caller gets false with a cleared record.
  if (d.kind != 37 && d.kind != 38 && d.kind != 65) {
    SymRead::SeekCurrent(back);
    return false;
  }
  out->pos = pos;
  out->kind = d.kind;
  out->size = d.size;
  if (d.namePos) {
    SymRead::SeekCurrent(d.namePos);
    out->name = CiName();
  }
  // Restored before the members are read, since FieldListMembers saves and restores the position
  // it finds. A class without a field list gets no members.
  SymRead::SeekCurrent(back);
  out->members = FieldListMembers(rec, d.fieldListPos);
  return true;
}

std::string QualifiedName(const std::string& scope, const std::string& name) {
  return scope.empty() ? name : scope + "::" + name;
}

// Method "m" of class "A" becomes "A::m()". A name that already holds a colon is taken as
// qualified, and one with a parenthesis gets no second pair. Entries read without a name, such as
// bases, give an empty text.
std::string MemberName(const ClassRec& cls, const Member& m) {
  if (m.name.empty()) return "";
  std::string out = m.name.find(':') != std::string::npos ? m.name : QualifiedName(cls.name, m.name);
  if (m.memberKind == kMethod && out.find('(') == std::string::npos) out += "()";
  return out;
}

}  // namespace ClassInfo
