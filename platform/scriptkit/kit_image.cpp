// Compiled images and prototype blocks as bytes: written deterministically (little-endian, no
// addresses, times or counters) and read back with every size, index and shape checked.
#include <cstring>

#include "kit_internal.h"

namespace kit {

namespace image_detail {

// Values go out low byte first: U32(0x3143424B) lands as 4B 42 43 31. U8 keeps only the low 8 bits
// of its argument.
class Writer {
 public:
  std::vector<uint8_t> bytes;
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // A 32-bit length, then the raw bytes with no terminator, so embedded zeros survive. An empty
  // string still costs 4 bytes, and the readers' count limits rest on that minimum.
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
};

// Failure is sticky: once a read runs short, ok stays false and later number reads return 0, so
// callers may read several fields and test ok once. The buffer is borrowed and must outlive the
// reader.
class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool ok = true;
  uint32_t U8() {
    if (!Need(1)) return 0;
    return d_[p_++];
  }
  uint32_t U16() {
    // The low part is read in its own statement because the operands of | have no fixed evaluation
    // order; two calls in one expression could swap the bytes.
    uint32_t lo = U8();
    return lo | (U8() << 8);
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (U16() << 16);
  }
  std::string Text(size_t limit = 1u << 20) {
    uint32_t len = U32();
    // The length is tested against the limit and the bytes left before the string is built, so a
    // damaged length can neither read past the end nor force a huge allocation.
    if (!ok || len > limit || !Need(len)) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(d_ + p_), len);
    p_ += len;
    return s;
  }
  bool AtEnd() const { return ok && p_ == n_; }
  size_t Left() const { return n_ - p_; }

 private:
  bool Need(size_t k) {
    // Subtracting keeps the test free of overflow, which p_ + k could suffer; p_ never passes n_,
    // so the difference cannot wrap.
    if (!ok || n_ - p_ < k) {
      ok = false;
      return false;
    }
    return true;
  }
  const uint8_t* d_;
  size_t n_;
  size_t p_ = 0;
};

constexpr uint32_t kCodeMagic = 0x3143424Bu;   // "KBC1"
constexpr uint32_t kProtoMagic = 0x3150424Bu;  // "KBP1"
constexpr uint32_t kVersion = 1;
constexpr size_t kMaxBlock = 64u << 20;
// Caps recursion in ReadNode and in Checker, so a deeply nested tree is refused before it can
// exhaust the stack.
constexpr int kMaxDepth = 1000;

// Table-driven CRC-32 that can be chained: the inversion on entry undoes the one on the previous
// exit, so passing the result for one block as crc for the next equals one run over both joined.
uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Preorder: a fixed 13-byte head (1 op, 2 line, 4 i, 4 u, 2 child count), then the children in
// order. ReadNode must follow any change here, including its division by 13.
void WriteNode(Writer& w, const Node& n) {
  w.U8(static_cast<uint8_t>(n.op));
  w.U16(n.line);
  w.U32(static_cast<uint32_t>(n.i));
  w.U32(n.u);
  w.U16(static_cast<uint32_t>(n.kids.size()));
  for (const Node& k : n.kids) WriteNode(w, k);
}

// Always 6 bytes, since typeRef is written even when hasTypeRef is false; ReadImage divides by
// this size to bound its counts.
void WriteDecl(Writer& w, const VarDecl& d) {
  w.U8(d.type);
  w.U8(d.hasTypeRef ? 1 : 0);
  w.U32(d.typeRef);
}

// The checks of one image's tree.
struct Checker {
  const Program& p;
  // Must point at the procedure whose body is being checked; while it is null, every Op::Local is
  // refused.
  const Proc* proc = nullptr;
  // Runs on across all procedures of the image, so the 4,000,000 limit is for the whole image and
  // not per body.
  size_t nodes = 0;
  // How many For and While bodies enclose the current statement; Op::Exit is judged by them.
  int loopFor = 0, loopDo = 0;

  bool Str(uint32_t k) const { return k < p.strings.size(); }
  bool RefIdx(uint32_t k) const { return k < p.refs.size(); }
  bool IsExpr(Op op) const { return static_cast<int>(op) >= 1 && static_cast<int>(op) <= static_cast<int>(Op::Missing); }
  // A chain of fields counts only if it ends in a variable: Field(Field(Local)) passes,
  // Field(CallMember) does not. Indexes are not checked here, so callers also run Expr on the
  // node.
  bool IsLValue(const Node& n) const {
    return n.op == Op::Local || n.op == Op::Global || (n.op == Op::Field && n.kids.size() == 1 && IsLValue(n.kids[0]));
  }
  // Accepts Op::Missing as a valid leaf. Places that need a real operand go through Value, which
  // leaves omitted values possible only as call arguments.
  bool Expr(const Node& n, int depth) {
    if (depth > kMaxDepth || ++nodes > 4000000) return false;
    switch (n.op) {
      case Op::IntLit:
      case Op::Nothing:
      case Op::Missing:
        return n.kids.empty();
      case Op::StrLit:
        return n.kids.empty() && Str(n.u);
      case Op::Local:
        return n.kids.empty() && proc && n.u < proc->locals.size();
      case Op::Global:
        return n.kids.empty() && n.u < p.globals.size();
      case Op::Field:
        return n.kids.size() == 1 && Str(n.u) && Expr(n.kids[0], depth + 1) && n.kids[0].op != Op::Missing;
      case Op::Unary:
        return n.kids.size() == 1 && (n.i == kNeg || n.i == kNot || n.i == kValueOf) && Value(n.kids[0], depth + 1);
      case Op::Binary:
        return n.kids.size() == 2 && n.i >= kAdd && n.i <= kXor && Value(n.kids[0], depth + 1) &&
               Value(n.kids[1], depth + 1);
      case Op::CallProc:
        // The argument count must match the parameter count exactly, so an omitted argument has to
        // be present as an Op::Missing node.
        if (n.u >= p.procs.size() || n.kids.size() != p.procs[n.u].params.size()) return false;
        return Args(n, 0, depth);
      case Op::CallExt:
        return RefIdx(n.u) && n.kids.size() <= 255 && Args(n, 0, depth);
      case Op::CallMember:
        // Child 0 is the object the member is called on and cannot be missing; the limit of 256 is
        // that object plus 255 arguments.
        return Str(n.u) && !n.kids.empty() && n.kids.size() <= 256 && Value(n.kids[0], depth + 1) &&
               Args(n, 1, depth);
      case Op::NewObject:
        return n.kids.empty() && RefIdx(n.u);
      case Op::MsgBoxFn:
        return !n.kids.empty() && n.kids.size() <= 3 && Value(n.kids[0], depth + 1) && Args(n, 1, depth);
      default:
        return false;
    }
  }
  bool Value(const Node& n, int depth) { return n.op != Op::Missing && Expr(n, depth); }
  bool Args(const Node& n, size_t from, int depth) {
    for (size_t k = from; k < n.kids.size(); ++k)
      if (!Expr(n.kids[k], depth + 1)) return false;
    return true;
  }
  bool Block(const Node& n, int depth) {
    if (n.op != Op::Block || depth > kMaxDepth) return false;
    for (const Node& s : n.kids)
      if (!Stmt(s, depth + 1)) return false;
    return true;
  }
  bool Stmt(const Node& n, int depth) {
    if (depth > kMaxDepth || ++nodes > 4000000) return false;
    switch (n.op) {
      case Op::Assign:
        return n.kids.size() == 2 && (n.i == 0 || n.i == 1) && IsLValue(n.kids[0]) && Expr(n.kids[0], depth + 1) &&
               Value(n.kids[1], depth + 1);
      case Op::CallStmt:
        return n.kids.size() == 1 &&
               (n.kids[0].op == Op::CallProc || n.kids[0].op == Op::CallExt || n.kids[0].op == Op::CallMember ||
                n.kids[0].op == Op::MsgBoxFn) &&
               Expr(n.kids[0], depth + 1);
      case Op::If: {
        // Children are condition and block pairs, with one closing else block when i is 1. Five
        // children with i = 1 give pairs = 4, and child 4 is the else block; three children with i
        // = 0 leave an odd count and are refused.
        size_t k = n.kids.size();
        if (k < 2 || (n.i != 0 && n.i != 1)) return false;
        size_t pairs = n.i ? k - 1 : k;
        if (pairs % 2) return false;
        for (size_t j = 0; j < pairs; j += 2)
          if (!Value(n.kids[j], depth + 1) || !Block(n.kids[j + 1], depth + 1)) return false;
        return !n.i || Block(n.kids[k - 1], depth + 1);
      }
      case Op::While: {
        if (n.kids.size() != 2 || !Value(n.kids[0], depth + 1)) return false;
        // Raised only around the body, so an exit is accepted there and not after the loop. The
        // result is held in ok so that the counter drops again on failure too.
        ++loopDo;
        bool ok = Block(n.kids[1], depth + 1);
        --loopDo;
        return ok;
      }
      case Op::For: {
        // The loop variable must be a plain local or global, not a field. The three values after
        // it must all be present, as Value refuses Op::Missing.
        if (n.kids.size() != 5 || (n.kids[0].op != Op::Local && n.kids[0].op != Op::Global) ||
            !Expr(n.kids[0], depth + 1))
          return false;
        for (int j = 1; j <= 3; ++j)
          if (!Value(n.kids[j], depth + 1)) return false;
        ++loopFor;
        bool ok = Block(n.kids[4], depth + 1);
        --loopFor;
        return ok;
      }
      case Op::Exit:
        // Kind 2 needs an enclosing For and kind 3 an enclosing While, at any distance: kind 2
        // inside a While inside a For is accepted.
        return n.kids.empty() && (n.i == 1 || (n.i == 2 && loopFor > 0) || (n.i == 3 && loopDo > 0));
      case Op::SendKeys:
        return (n.kids.size() == 1 || n.kids.size() == 2) && Value(n.kids[0], depth + 1) &&
               (n.kids.size() == 1 || Value(n.kids[1], depth + 1));
      case Op::DimNew:
        return n.kids.size() == 1 && RefIdx(n.u) && IsLValue(n.kids[0]) && Expr(n.kids[0], depth + 1);
      default:
        return false;
    }
  }
  // The meaning of typeRef depends on the type: for kObject it is an optional index into refs, for
  // kStruct a required index into strings. The other types may not carry one.
  bool Decl(const VarDecl& d) const {
    switch (d.type) {
      case kVariant:
      case kInteger:
      case kLong:
      case kString:
      case kBoolean:
        return !d.hasTypeRef;
      case kObject:
        return !d.hasTypeRef || RefIdx(d.typeRef);
      case kStruct:
        return d.hasTypeRef && Str(d.typeRef);
      default:
        return false;
    }
  }
};

bool ReadNode(Reader& r, Node& n, int depth, size_t& count) {
  if (depth > kMaxDepth || ++count > 4000000) return false;
  // Any byte is taken as an op here; Checker refuses unknown ones later through its default cases.
  n.op = static_cast<Op>(r.U8());
  n.line = static_cast<uint16_t>(r.U16());
  n.i = static_cast<int32_t>(r.U32());
  n.u = r.U32();
  uint32_t kids = r.U16();
  if (!r.ok) return false;
  // every node takes at least 13 bytes, so a count the rest cannot hold is damage
  if (kids > r.Left() / 13) return false;
  n.kids.resize(kids);
  for (Node& k : n.kids)
    if (!ReadNode(r, k, depth + 1, count)) return false;
  return r.ok;
}

bool ReadDecl(Reader& r, VarDecl& d) {
  d.type = static_cast<uint8_t>(r.U8());
  uint32_t has = r.U8();
  d.typeRef = r.U32();
  if (has > 1) return false;
  d.hasTypeRef = has == 1;
  return r.ok;
}

}  // namespace image_detail


// Fills blocks with code, strings and refs in that order. The code block opens with magic, version
// and checksum, 4 bytes each, so the content starts at offset 12.
void WriteImage(const Program& p, std::vector<uint8_t> blocks[3]) {
  image_detail::Writer code;
  code.U32(image_detail::kCodeMagic);
  code.U32(image_detail::kVersion);
  code.U32(0);  // checksum, filled below
  code.U32(static_cast<uint32_t>(p.globals.size()));
  for (const VarDecl& d : p.globals) image_detail::WriteDecl(code, d);
  code.U32(static_cast<uint32_t>(p.procs.size()));
  for (const Proc& pr : p.procs) {
    code.U32(pr.name);
    code.U8(pr.isFunction ? 1 : 0);
    code.U16(pr.line);
    image_detail::WriteDecl(code, pr.result);
    code.U32(static_cast<uint32_t>(pr.params.size()));
    for (const ParamDecl& pd : pr.params) {
      code.U8(pd.byVal ? 1 : 0);
      image_detail::WriteDecl(code, pd.decl);
    }
    code.U32(static_cast<uint32_t>(pr.locals.size()));
    for (const VarDecl& d : pr.locals) image_detail::WriteDecl(code, d);
    image_detail::WriteNode(code, pr.body);
  }
  image_detail::Writer strings;
  strings.U32(static_cast<uint32_t>(p.strings.size()));
  for (const std::string& s : p.strings) strings.Text(s);
  image_detail::Writer refs;
  refs.U32(static_cast<uint32_t>(p.refs.size()));
  for (uint32_t r : p.refs) refs.U32(r);
  // The checksum runs over code from offset 12, then strings, then refs; ReadImage must chain them
  // in the same order. It leaves out its own field and the magic and version, which are compared
  // directly.
  uint32_t crc = image_detail::Crc32(0, code.bytes.data() + 12, code.bytes.size() - 12);
  crc = image_detail::Crc32(crc, strings.bytes.data(), strings.bytes.size());
  crc = image_detail::Crc32(crc, refs.bytes.data(), refs.bytes.size());
  for (int k = 0; k < 4; ++k) code.bytes[8 + k] = static_cast<uint8_t>(crc >> (8 * k));
  blocks[0] = std::move(code.bytes);
  blocks[1] = std::move(strings.bytes);
  blocks[2] = std::move(refs.bytes);
}

// On false, out may hold a partly read program, so callers must not use it.
bool ReadImage(const uint8_t* const blocks[3], const uint32_t sizes[3], Program& out) {
  out = Program{};
  for (int k = 0; k < 3; ++k)
    if (!blocks[k] || sizes[k] < 4 || sizes[k] > image_detail::kMaxBlock) return false;
  // Room for the 12-byte header and the count of globals; without this test sizes[0] - 12 could
  // wrap around.
  if (sizes[0] < 16) return false;
  uint32_t crc = image_detail::Crc32(0, blocks[0] + 12, sizes[0] - 12);
  crc = image_detail::Crc32(crc, blocks[1], sizes[1]);
  crc = image_detail::Crc32(crc, blocks[2], sizes[2]);
  image_detail::Reader code(blocks[0], sizes[0]);
  if (code.U32() != image_detail::kCodeMagic || code.U32() != image_detail::kVersion || code.U32() != crc) return false;

  image_detail::Reader strings(blocks[1], sizes[1]);
  uint32_t ns = strings.U32();
  // Each string needs at least its 4-byte length, so a larger count is damage and is refused
  // before memory is reserved for it.
  if (ns > sizes[1] / 4) return false;
  out.strings.reserve(ns);
  for (uint32_t k = 0; k < ns && strings.ok; ++k) out.strings.push_back(strings.Text());
  if (!strings.AtEnd()) return false;

  image_detail::Reader refs(blocks[2], sizes[2]);
  uint32_t nr = refs.U32();
  if (nr > sizes[2] / 4) return false;
  for (uint32_t k = 0; k < nr && refs.ok; ++k) {
    uint32_t s = refs.U32();
    if (s >= out.strings.size()) return false;
    out.refs.push_back(s);
  }
  if (!refs.AtEnd()) return false;

  uint32_t ng = code.U32();
  if (!code.ok || ng > code.Left() / 6 || ng > 4000) return false;
  out.globals.resize(ng);
  for (VarDecl& d : out.globals)
    if (!image_detail::ReadDecl(code, d)) return false;
  uint32_t np = code.U32();
  // A procedure takes at least 34 bytes, counting its 13-byte body node, so dividing by 16 is a
  // loose bound that never refuses a valid count.
  if (!code.ok || np > code.Left() / 16) return false;
  out.procs.resize(np);
  size_t count = 0;
  for (Proc& pr : out.procs) {
    pr.name = code.U32();
    uint32_t isFn = code.U8();
    pr.line = static_cast<uint16_t>(code.U16());
    if (!image_detail::ReadDecl(code, pr.result) || isFn > 1) return false;
    pr.isFunction = isFn == 1;
    uint32_t npar = code.U32();
    // Each parameter takes 7 bytes: the byVal flag and a 6-byte declaration.
    if (!code.ok || npar > 255 || npar > code.Left() / 7) return false;
    pr.params.resize(npar);
    for (ParamDecl& pd : pr.params) {
      uint32_t bv = code.U8();
      if (bv > 1 || !image_detail::ReadDecl(code, pd.decl)) return false;
      pd.byVal = bv == 1;
    }
    uint32_t nl = code.U32();
    if (!code.ok || nl > 4096 || nl > code.Left() / 6) return false;
    pr.locals.resize(nl);
    for (VarDecl& d : pr.locals)
      if (!image_detail::ReadDecl(code, d)) return false;
    if (!image_detail::ReadNode(code, pr.body, 0, count)) return false;
  }
  if (!code.AtEnd()) return false;

  // shapes and indexes
  image_detail::Checker c{out};
  // Checking waits until everything is read because a call may name a later procedure, whose
  // parameter count must be known by then.
  for (const VarDecl& d : out.globals)
    if (!c.Decl(d)) return false;
  for (size_t k = 0; k < out.procs.size(); ++k) {
    const Proc& pr = out.procs[k];
    if (pr.name >= out.strings.size()) return false;
    // Locals begin with a copy of the parameters, and a function needs one more: two parameters
    // and a result require at least three locals.
    size_t needed = pr.params.size() + (pr.isFunction ? 1 : 0);
    if (pr.locals.size() < needed) return false;
    for (size_t j = 0; j < pr.params.size(); ++j) {
      const VarDecl& a = pr.params[j].decl;
      const VarDecl& b = pr.locals[j];
      if (a.type != b.type || a.hasTypeRef != b.hasTypeRef || a.typeRef != b.typeRef) return false;
    }
    if (!c.Decl(pr.result) || pr.result.type == kStruct) return false;
    for (const VarDecl& d : pr.locals)
      if (!c.Decl(d)) return false;
    for (const ParamDecl& pd : pr.params)
      if (!c.Decl(pd.decl)) return false;
    // Names are compared by their text, since two different indexes can lead to matching strings.
    for (size_t j = 0; j < k; ++j)
      if (SameName(out.strings[out.procs[j].name], out.strings[pr.name])) return false;
    c.proc = &pr;
    if (!c.Block(pr.body, 0)) return false;
  }
  return true;
}

// The caller must keep the three blocks allocated and in place until this returns, because the
// lock taken below is released before ReadImage reads them.
bool ReadImageRecord(const ebSCRIPTIMAGE* image, Program& out) {
  if (!image || image->kind != ebIMAGE_KIND) return false;
  const uint8_t* blocks[3];
  uint32_t sizes[3];
  for (int k = 0; k < 3; ++k) {
    blocks[k] = static_cast<const uint8_t*>(image->blocks[k]);
    sizes[k] = image->sizes[k];
    // compiled blocks are global memory: a size the block cannot hold is refused before any read
    HGLOBAL h = blocks[k] ? GlobalHandle(blocks[k]) : nullptr;
    // GlobalLock returns the start of the block, so a pointer into the middle of one is refused;
    // GlobalSize would otherwise overstate the bytes that follow it.
    if (!h || GlobalLock(h) != blocks[k]) return false;
    GlobalUnlock(h);
    // GlobalSize may report more than was asked for at allocation, so only a smaller size is
    // refused.
    if (GlobalSize(h) < sizes[k]) return false;
  }
  return ReadImage(blocks, sizes, out);
}

// ---- prototype blocks

namespace image_detail {

void WriteParam(Writer& w, const ExtParam& p) {
  w.U16(p.type);
  w.Text(p.typeName);
}
void WriteRoutine(Writer& w, const ExtRoutine& r) {
  w.Text(r.name);
  w.U16(r.id);
  w.U32(r.flags);
  w.U16(r.required);
  // Three flags share one byte: a property with a result is 1 + 2 = 3.
  w.U8((r.hasResult ? 1 : 0) | (r.isProperty ? 2 : 0) | (r.isEntry ? 4 : 0));
  WriteParam(w, r.result);
  w.U16(static_cast<uint32_t>(r.params.size()));
  for (const ExtParam& p : r.params) WriteParam(w, p);
}
bool ReadParam(Reader& r, ExtParam& p) {
  p.type = static_cast<uint16_t>(r.U16());
  p.typeName = r.Text(4096);
  return r.ok;
}
bool ReadRoutine(Reader& r, ExtRoutine& x) {
  x.name = r.Text(4096);
  x.id = static_cast<uint16_t>(r.U16());
  x.flags = r.U32();
  x.required = static_cast<uint16_t>(r.U16());
  uint32_t bits = r.U8();
  x.hasResult = bits & 1;
  x.isProperty = bits & 2;
  x.isEntry = bits & 4;
  if (!ReadParam(r, x.result)) return false;
  uint32_t n = r.U16();
  // A parameter takes at least 6 bytes: a 2-byte type and the length of its type name.
  if (!r.ok || n > r.Left() / 6) return false;
  x.params.resize(n);
  for (ExtParam& p : x.params)
    if (!ReadParam(r, p)) return false;
  return r.ok && x.required <= x.params.size() && !x.name.empty();
}

}  // namespace image_detail

std::vector<uint8_t> WriteProtoBlock(const ProtoContent& c) {
  image_detail::Writer w;
  w.U32(image_detail::kProtoMagic);
  w.U32(static_cast<uint32_t>(c.routines.size()));
  for (const ExtRoutine& r : c.routines) image_detail::WriteRoutine(w, r);
  w.U32(static_cast<uint32_t>(c.consts.size()));
  for (const ExtConst& k : c.consts) {
    w.Text(k.name);
    w.U16(k.type);
    w.U32(static_cast<uint32_t>(k.value));
    w.Text(k.text);
  }
  w.U32(static_cast<uint32_t>(c.classes.size()));
  for (const ExtClass& k : c.classes) {
    w.Text(k.name);
    w.U16(k.objectId);
    w.Text(k.description);
    w.U32(static_cast<uint32_t>(k.members.size()));
    for (const ExtRoutine& m : k.members) image_detail::WriteRoutine(w, m);
  }
  w.U32(static_cast<uint32_t>(c.structs.size()));
  for (const ExtStruct& s : c.structs) {
    w.Text(s.name);
    w.U32(static_cast<uint32_t>(s.members.size()));
    for (const StructMember& m : s.members) {
      w.Text(m.name);
      w.U16(m.type);
      w.Text(m.typeText);
    }
  }
  // the block's length behind the magic lets a reader refuse a cut block
  uint32_t total = static_cast<uint32_t>(w.bytes.size() + 4);
  // The total counts these four bytes as well. Empty content gives 4 bytes of magic and four zero
  // counts, 20 in all, so the trailer holds 24.
  for (int k = 0; k < 4; ++k) w.bytes.push_back(static_cast<uint8_t>(total >> (8 * k)));
  return w.bytes;
}

bool ReadProtoBlock(const uint8_t* data, size_t size, ProtoContent& out) {
  out = ProtoContent{};
  if (!data || size < 8 || size > image_detail::kMaxBlock) return false;
  // The top byte is widened before the shift because a uint8_t promotes to int, where a value of
  // 128 or more shifted by 24 would reach the sign bit.
  uint32_t total = data[size - 4] | data[size - 3] << 8 | data[size - 2] << 16 | static_cast<uint32_t>(data[size - 1]) << 24;
  if (total != size) return false;
  // The trailer is kept out of the reader's range, so AtEnd at the close holds only if the content
  // stops exactly where the trailer begins.
  image_detail::Reader r(data, size - 4);
  if (r.U32() != image_detail::kProtoMagic) return false;
  uint32_t n = r.U32();
  // Eight bytes is the smallest struct record, an empty name and a member count; routines,
  // constants and classes need more, so one divisor serves all four lists.
  if (!r.ok || n > r.Left() / 8) return false;
  out.routines.resize(n);
  for (ExtRoutine& x : out.routines)
    if (!image_detail::ReadRoutine(r, x)) return false;
  n = r.U32();
  if (!r.ok || n > r.Left() / 8) return false;
  out.consts.resize(n);
  for (ExtConst& k : out.consts) {
    k.name = r.Text(4096);
    k.type = static_cast<uint16_t>(r.U16());
    k.value = static_cast<int32_t>(r.U32());
    k.text = r.Text();
    if (!r.ok || k.name.empty()) return false;
  }
  n = r.U32();
  if (!r.ok || n > r.Left() / 8) return false;
  out.classes.resize(n);
  for (ExtClass& k : out.classes) {
    k.name = r.Text(4096);
    k.objectId = static_cast<uint16_t>(r.U16());
    k.description = r.Text();
    uint32_t m = r.U32();
    if (!r.ok || m > r.Left() / 8 || k.name.empty()) return false;
    k.members.resize(m);
    for (ExtRoutine& x : k.members)
      if (!image_detail::ReadRoutine(r, x)) return false;
  }
  n = r.U32();
  if (!r.ok || n > r.Left() / 8) return false;
  out.structs.resize(n);
  for (ExtStruct& s : out.structs) {
    s.name = r.Text(4096);
    uint32_t m = r.U32();
    if (!r.ok || m > r.Left() / 8 || s.name.empty() || m > 1000) return false;
    s.members.resize(m);
    for (StructMember& x : s.members) {
      x.name = r.Text(4096);
      x.type = static_cast<uint16_t>(r.U16());
      x.typeText = r.Text(4096);
    }
    // Runs once all members are in place. A member cut short is not caught in the loop above, but
    // ok stays false, so the next struct's test or the final AtEnd refuses the block.
    s.Layout();
  }
  return r.AtEnd();
}

}  // namespace kit
