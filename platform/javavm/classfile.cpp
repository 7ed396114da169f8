// The class-file reader: big-endian fields read through the bounds-checked reader.
#include "pf/classfile.h"

#include "pf/bytes.h"

namespace pf::classfile {

namespace {

// Turns the bytes of a Java class file into a ClassFile. Parse walks the file once, front to back:
// ReadPool collects the constant pool first, because later names are indexes into it, then fields,
// methods and class attributes follow in file order, with ReadCode taking the line and variable
// tables out of a method's Code body. Reads go through Be, whose failed state stops the loops and
// is tested before a result is handed out. SourceType stands apart and spells a descriptor as Java
// source.
class Be {
 public:
  explicit Be(const std::vector<uint8_t>& b) : r_(b) {}
  Be(const uint8_t* p, size_t n) : r_(p, n) {}
  uint8_t U8() { return r_.U8(); }
  uint16_t U16() {
    const uint8_t* p = r_.Bytes(2);
    // The high byte comes first: 01 02 gives 258. A failed read gives 0, which only ok() tells
    // from a stored zero.
    return p ? uint16_t(p[0] << 8 | p[1]) : 0;
  }
  uint32_t U32() {
    const uint8_t* p = r_.Bytes(4);
    // The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as an int,
    // would not fit.
    return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
  }
  const uint8_t* Bytes(size_t n) { return r_.Bytes(n); }
  bool Skip(size_t n) { return r_.Skip(n); }
  bool ok() const { return r_.ok(); }
  void Fail() { r_.Fail(); }

 private:
  pf::ByteReader r_;
};

// Parallel vectors, all indexed by constant pool index. Slots that hold no entry keep tag 0, so
// Utf8 answers null for them.
struct Pool {
  std::vector<uint8_t> tags;
  std::vector<std::string> utf8;
  std::vector<uint16_t> classNames;  // for class entries: the index of their name
  const std::string* Utf8(uint16_t i) const {
    return i < tags.size() && tags[i] == 1 ? &utf8[i] : nullptr;
  }
};

bool ReadPool(Be& in, Pool& pool) {
  uint16_t count = in.U16();
  // The stored count is one more than the highest index, so even an empty pool has 1.
  if (count == 0) return false;
  pool.tags.assign(count, 0);
  pool.utf8.assign(count, {});
  pool.classNames.assign(count, 0);
  for (uint16_t i = 1; i < count && in.ok(); ++i) {
    uint8_t tag = in.U8();
    pool.tags[i] = tag;
    switch (tag) {
      case 1: {
        uint16_t n = in.U16();
        const uint8_t* p = in.Bytes(n);
        if (p) pool.utf8[i].assign(reinterpret_cast<const char*>(p), n);
        break;
      }
      case 3: case 4: in.Skip(4); break;
      case 5: case 6:
        in.Skip(8);
        // A long or double at index 5 makes 7 the next index; slot 6 keeps tag 0.
        ++i;  // takes two entries
        break;
      // The name may come later in the pool, so the index is kept unchecked and Parse resolves it
      // afterwards.
      case 7: pool.classNames[i] = in.U16(); break;
      case 8: case 16: case 19: case 20: in.Skip(2); break;
      case 9: case 10: case 11: case 12: case 17: case 18: in.Skip(4); break;
      case 15: in.Skip(3); break;
      // An unknown tag has an unknown length, so the next entry could not be found.
      default: return false;
    }
  }
  return in.ok();
}

bool ReadCode(const uint8_t* p, size_t n, const Pool& pool, Method& m) {
  Be in(p, n);
  in.Skip(4);  // max stack, max locals
  uint32_t codeLength = in.U32();
  in.Skip(codeLength);
  uint16_t handlers = in.U16();
  // Each exception handler takes 8 bytes, so 3 handlers skip 24.
  in.Skip(size_t(handlers) * 8);
  uint16_t attributes = in.U16();
  for (uint16_t a = 0; a < attributes && in.ok(); ++a) {
    const std::string* name = pool.Utf8(in.U16());
    uint32_t length = in.U32();
    const uint8_t* body = in.Bytes(length);
    if (!body || !name) return false;
    // A reader of its own keeps a wrong count inside the table from running into the next
    // attribute.
    Be at(body, length);
    if (*name == "LineNumberTable") {
      uint16_t count = at.U16();
      for (uint16_t k = 0; k < count && at.ok(); ++k) {
        LineEntry e;
        e.pc = at.U16();
        e.line = at.U16();
        // Entries are appended, so several tables of one method add up; a cut-off entry is not
        // stored.
        if (at.ok()) m.lines.push_back(e);
      }
    } else if (*name == "LocalVariableTable") {
      uint16_t count = at.U16();
      for (uint16_t k = 0; k < count && at.ok(); ++k) {
        LocalVariable v;
        v.start = at.U16();
        v.length = at.U16();
        const std::string* vn = pool.Utf8(at.U16());
        const std::string* vd = pool.Utf8(at.U16());
        v.slot = at.U16();
        if (!vn || !vd) return false;
        v.name = *vn;
        v.descriptor = *vd;
        if (at.ok()) m.locals.push_back(std::move(v));
      }
    }
    if (!at.ok()) return false;
  }
  return in.ok() && codeLength <= n;
}

bool SkipAttributes(Be& in) {
  uint16_t n = in.U16();
  for (uint16_t i = 0; i < n && in.ok(); ++i) {
    in.Skip(2);
    in.Skip(in.U32());
  }
  return in.ok();
}

}  // namespace

pf::Result<ClassFile> Parse(const std::vector<uint8_t>& bytes) {
  Be in(bytes);
  if (in.U32() != 0xCAFEBABE) return pf::MakeError("not a Java class file");
  in.Skip(4);
  Pool pool;
  if (!ReadPool(in, pool)) return pf::MakeError("damaged class file (constant pool)");
  ClassFile cf;
  in.Skip(2);
  uint16_t self = in.U16();
  // The order matters: the index must be in range before its tag is read, and be a class entry
  // before its name is looked up.
  if (self >= pool.tags.size() || pool.tags[self] != 7 || !pool.Utf8(pool.classNames[self]))
    return pf::MakeError("damaged class file (class name)");
  cf.name = *pool.Utf8(pool.classNames[self]);
  in.Skip(2);
  in.Skip(size_t(in.U16()) * 2);
  uint16_t fields = in.U16();
  for (uint16_t i = 0; i < fields && in.ok(); ++i) {
    Field f;
    f.access = in.U16();
    const std::string* name = pool.Utf8(in.U16());
    const std::string* desc = pool.Utf8(in.U16());
    // A truncated read also ends here: it gives index 0, whose tag is 0, so the name is null.
    if (!name || !desc) return pf::MakeError("damaged class file (field)");
    f.name = *name;
    f.descriptor = *desc;
    SkipAttributes(in);
    cf.fields.push_back(std::move(f));
  }
  uint16_t methods = in.U16();
  for (uint16_t i = 0; i < methods && in.ok(); ++i) {
    Method m;
    m.access = in.U16();
    const std::string* name = pool.Utf8(in.U16());
    const std::string* desc = pool.Utf8(in.U16());
    if (!name || !desc) return pf::MakeError("damaged class file (method)");
    m.name = *name;
    m.descriptor = *desc;
    uint16_t attributes = in.U16();
    for (uint16_t a = 0; a < attributes && in.ok(); ++a) {
      const std::string* an = pool.Utf8(in.U16());
      uint32_t length = in.U32();
      const uint8_t* body = in.Bytes(length);
      if (!body || !an) return pf::MakeError("damaged class file (method attribute)");
      if (*an == "Code" && !ReadCode(body, length, pool, m)) return pf::MakeError("damaged class file (code)");
    }
    cf.methods.push_back(std::move(m));
  }
  uint16_t attributes = in.U16();
  for (uint16_t a = 0; a < attributes && in.ok(); ++a) {
    const std::string* an = pool.Utf8(in.U16());
    uint32_t length = in.U32();
    const uint8_t* body = in.Bytes(length);
    // Bad names here cost only the remaining attributes; truncation is still reported by the check
    // after the loop.
    if (!body || !an) break;
    if (*an == "SourceFile" && length == 2) {
      const std::string* sf = pool.Utf8(uint16_t(body[0] << 8 | body[1]));
      if (sf) cf.sourceFile = *sf;
    }
  }
  if (!in.ok()) return pf::MakeError("damaged class file (truncated)");
  return cf;
}

// Counts the leading brackets, names the element type, then puts the brackets behind it: "[[I" has
// two dimensions and gives "int[][]".
std::string SourceType(const std::string& d) {
  size_t dims = 0;
  while (dims < d.size() && d[dims] == '[') ++dims;
  std::string base;
  std::string rest = d.substr(dims);
  if (rest.size() == 1) {
    switch (rest[0]) {
      case 'Z': base = "boolean"; break;
      case 'B': base = "byte"; break;
      case 'C': base = "char"; break;
      case 'S': base = "short"; break;
      case 'I': base = "int"; break;
      case 'J': base = "long"; break;
      case 'F': base = "float"; break;
      case 'D': base = "double"; break;
      default: return "";
    }
  } else if (rest.size() > 2 && rest[0] == 'L' && rest.back() == ';') {
    base = rest.substr(1, rest.size() - 2);
    for (char& c : base)
      if (c == '/' || c == '$') c = '.';
  } else {
    // Void, an empty string and "L;" all end without a type name.
    return "";
  }
  for (size_t i = 0; i < dims; ++i) base += "[]";
  return base;
}

}  // namespace pf::classfile
