// The symbol file of a small flat program (cvprogram.h).
#include "cvprogram.h"

#include <algorithm>

#include "sym/modtable.h"
#include "sym/symread.h"

namespace CvWrite {
namespace {

// Overwrites four bytes already in s, lowest byte first: 0x1234 becomes 34 12 00 00. The string
// isn't grown, so at + 4 must not exceed its size.
void CpPatch32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char(v >> (8 * k) & 0xFF);
}

// The image header in front of the symbols: one section at address 0, image base 0, no debug
// directory (the symbols are found by the signature at the file's end).
std::string CpImageHeader() {
  Bytes h;
  h.u16(0x5A4D);
  while (h.b.size() < 60) h.u8(0);
  // The word at offset 60 gives the place of the PE signature, which follows directly at 64.
  h.u32(64);
  // The explicit length keeps the two zero bytes, which a plain C string would lose.
  h.b += std::string("PE\0\0", 4);
  // The 224 here is the size of the optional header and must match the length opt is padded to
  // below.
  h.u16(0x14C).u16(1).u32(0).u32(0).u32(0).u16(224).u16(0x0102);
  Bytes opt;
  opt.u16(0x10B);
  while (opt.b.size() < 16) opt.u8(0);
  opt.u32(0);           // entry
  opt.u32(0).u32(0);    // code and data bases
  opt.u32(0);           // image base
  opt.u32(0x1000).u32(0x200);
  while (opt.b.size() < 60) opt.u8(0);
  opt.u32(0x200);       // size of the headers
  while (opt.b.size() < 92) opt.u8(0);
  // Sixteen directory entries of 8 bytes fill offsets 96 to 224. All stay zero, so the debug entry
  // is empty.
  opt.u32(16);
  while (opt.b.size() < 224) opt.u8(0);
  h.b += opt.b;
  h.b += std::string(".text\0\0\0", 8);
  h.u32(0x7FFFFFFF).u32(0).u32(0).u32(0).u32(0).u32(0).u16(0).u16(0).u32(0x60000020);
  while (h.b.size() < 0x200) h.u8(0);
  return h.b;
}

}  // namespace

// A kind that isn't listed, such as 16, gives 0, which no listed kind maps to.
uint16_t KindTypeIndex(uint8_t kind) {
  static const std::pair<uint8_t, uint16_t> kTypes[] = {
      {3, 0x20},  {4, 0x10},  {5, 0x21},  {6, 0x11},  {7, 0x22},  {8, 0x12},  {9, 0x77},  {10, 0x76},
      {11, 0x40}, {12, 0x41}, {13, 0x42}, {14, 0x51}, {15, 0x53}, {17, 0x30}, {18, 0x31}, {19, 0x32},
      {27, 0x05}, {35, 0x04}, {47, 0x01}, {48, 0x02}, {71, 0x03}};
  for (const auto& [k, index] : kTypes)
    if (k == kind) return index;
  return 0;
}

// An unlisted convention gives 0, the same result as convention 7, so callers can't tell the two
// apart.
uint8_t CallingForm(uint32_t convention) {
  static const std::pair<uint32_t, uint8_t> kForms[] = {{7, 0}, {6, 1}, {9, 2}, {8, 3}, {11, 4},
                                                        {10, 5}, {18, 6}, {1, 7}, {0, 8}};
  for (const auto& [conv, form] : kForms)
    if (conv == convention) return form;
  return 0;
}

uint16_t ProgramFile::Type(const CvWrite::Bytes& body) {
  types_.push_back(TypeRecord(body));
  // A type's index is 0x1000 plus its position in types_, so records may be replaced but not
  // removed or reordered. Smaller indices mean primitive types.
  return uint16_t(0x1000 + types_.size() - 1);
}

// Takes an index now and leaves an empty list record in its slot until Define() replaces it. A
// type that refers to itself needs its index before its body can be written.
uint16_t ProgramFile::Reserve() { return Type(CvWrite::Bytes().u16(0x0201).u16(0)); }

void ProgramFile::Define(uint16_t index, const CvWrite::Bytes& body) {
  // The new record may differ in length from the old one, since Bytes() works out the offsets only
  // when writing. An index outside the table is ignored.
  if (index >= 0x1000 && index - 0x1000u < types_.size()) types_[index - 0x1000u] = TypeRecord(body);
}

uint16_t ProgramFile::Pointer(uint16_t target, bool farPointer) {
  // A primitive target carries the pointer mode inside its own index, so no record is added. Other
  // targets get a new record on each call.
  if (target < 0x1000) return PrimitivePointer(target, farPointer);
  return Type(CvWrite::Bytes().u16(0x0002).u16(farPointer ? 1 : sixteen_ ? 0 : 10).u16(target));
}

uint16_t ProgramFile::PrimitivePointer(uint16_t target, bool farPointer) const {
  // The low byte keeps the primitive and the mode goes above it: 0x12 becomes 0x0412 in a flat
  // program, 0x0112 in a sixteen-bit one and 0x0212 when far.
  return uint16_t((farPointer ? 0x0200 : sixteen_ ? 0x0100 : 0x0400) | (target & 0xFF));
}

uint16_t ProgramFile::Procedure(uint16_t returns, uint8_t callType) {
  // The empty argument list goes in first because the procedure record holds its index. Each call
  // therefore adds two records.
  uint16_t args = Type(CvWrite::Bytes().u16(0x0201).u16(0));
  return Type(CvWrite::Bytes().u16(0x0008).u16(returns).u8(callType).u8(0).u16(0).u16(args));
}

uint16_t ProgramFile::Record(uint16_t leaf, const std::string& name, uint32_t size, const std::vector<Field>& fields) {
  // For a record whose fields refer to it, call Reserve() twice and then DefineRecord(), as the
  // record's index is known here only after the fields were built.
  uint16_t fieldList = Reserve(), record = Reserve();
  DefineRecord(fieldList, record, leaf, name, size, fields);
  return record;
}

void ProgramFile::DefineRecord(uint16_t fieldsIndex, uint16_t recordIndex, uint16_t leaf, const std::string& name,
                               uint32_t size, const std::vector<Field>& fields) {
  CvWrite::Bytes list;
  list.u16(0x0204);
  // Offsets here and the size below are written as plain 16-bit numbers, which CodeView reads as
  // the value itself only below 0x8000.
  for (const Field& f : fields) list.u16(0x0406).u16(f.type).u16(3).u16(f.offset).name(f.name).pad();
  Define(fieldsIndex, list);
  CvWrite::Bytes r;
  r.u16(leaf).u16(unsigned(fields.size())).u16(fieldsIndex).u16(0);
  // A union (leaf 0x0006) has neither a derivation list nor a virtual table shape, so these two
  // words are left out for it.
  if (leaf != 0x0006) r.u16(0).u16(0);
  r.u16(size).name(name);
  Define(recordIndex, r);
}

uint16_t ProgramFile::Module(const std::string& source) {
  ModuleDecl m;
  m.source = source;
  modules_.push_back(m);
  // Module numbers start at 1, and the other methods subtract 1 to reach the entry.
  return uint16_t(modules_.size());
}

void ProgramFile::Static(uint16_t module, const std::string& name, uint16_t type, uint32_t addr, uint16_t segment) {
  if (module >= 1 && module <= modules_.size()) modules_[module - 1].data.push_back({name, segment, type, addr, false});
}

void ProgramFile::Global(uint16_t module, const std::string& name, uint16_t type, uint32_t addr, uint16_t segment) {
  // The last value is all that differs from Static(): it makes Bytes() write the symbol to the
  // global table as well.
  if (module >= 1 && module <= modules_.size()) modules_[module - 1].data.push_back({name, segment, type, addr, true});
}

uint16_t ProgramFile::Proc(uint16_t module, const std::string& name, uint32_t start, uint32_t length, uint16_t type,
                           uint16_t segment) {
  // Procedure numbers start at 0, so this 0 is also a valid number. Local() and ProcFlags() still
  // ignore it when given the same bad module.
  if (module < 1 || module > modules_.size()) return 0;
  modules_[module - 1].procs.push_back({name, segment, start, length, type, {}});
  return uint16_t(modules_[module - 1].procs.size() - 1);
}

void ProgramFile::Local(uint16_t module, uint16_t proc, const std::string& name, uint16_t type, int32_t frameOffset) {
  if (module >= 1 && module <= modules_.size() && proc < modules_[module - 1].procs.size())
    modules_[module - 1].procs[proc].locals.push_back({name, type, frameOffset});
}

void ProgramFile::ProcFlags(uint16_t module, uint16_t proc, uint8_t flags) {
  if (module >= 1 && module <= modules_.size() && proc < modules_[module - 1].procs.size())
    modules_[module - 1].procs[proc].flags = flags;
}

void ProgramFile::TypeName(const std::string& name, uint16_t type) { typeNames_.emplace_back(name, type); }

void ProgramFile::CompileFlags(uint16_t module, int32_t flags) {
  if (module >= 1 && module <= modules_.size()) modules_[module - 1].flags = flags;
}

// Builds the whole file from the declarations on each call and changes none of them, so more can
// be declared afterwards.
std::string ProgramFile::Bytes() const {
  std::vector<Subsection> subs;
  CvWrite::Bytes globals;
  std::vector<std::pair<uint32_t, std::string>> hashed;
  auto global = [&](uint16_t type, const CvWrite::Bytes& body, const std::string& name) {
    // The offset is taken before the symbol is appended, so it points at the record's start.
    hashed.emplace_back(uint32_t(globals.b.size()), name);
    Symbol(globals, type, body);
  };
  for (size_t i = 0; i < modules_.size(); ++i) {
    const ModuleDecl& m = modules_[i];
    const uint16_t number = uint16_t(i + 1);
    CvWrite::Bytes syms;
    syms.u32(1);
    // machine 3 (80386), then the flags word of the memory model
    if (m.flags >= 0) Symbol(syms, 0x0001, CvWrite::Bytes().u8(3).u8(0).u16(unsigned(m.flags)).name(""));
    uint32_t low = 0xFFFFFFFF, high = 0;
    // The first procedure's segment stands for the module. Procedures in other segments still get
    // symbols but don't widen the code range.
    uint16_t codeSegment = m.procs.empty() ? 1 : m.procs.front().segment;
    for (const ProcDecl& p : m.procs) {
      if (p.segment == codeSegment) {
        low = std::min(low, p.start);
        // A length of 0 counts as 1. Procedures at 0x100 with length 0x20 and at 0x140 with length
        // 0 give low 0x100 and high 0x141.
        high = std::max(high, p.start + std::max<uint32_t>(p.length, 1));
      }
      size_t at = syms.b.size();
      if (sixteen_) {
        Symbol(syms, 0x0105, CvWrite::Bytes().u32(0).u32(0).u32(0).u16(p.length).u16(0).u16(p.length).u16(p.start)
                                 .u16(p.segment).u16(p.type).u8(p.flags).name(p.name));
        for (const Var& v : p.locals)
          Symbol(syms, 0x0100, CvWrite::Bytes().u16(uint16_t(v.offset)).u16(v.type).name(v.name));
      } else {
        Symbol(syms, 0x0205, CvWrite::Bytes().u32(0).u32(0).u32(0).u32(p.length).u32(0).u32(p.length).u32(p.start)
                                 .u16(p.segment).u16(p.type).u8(p.flags).name(p.name));
        for (const Var& v : p.locals)
          Symbol(syms, 0x0200, CvWrite::Bytes().u32(uint32_t(v.offset)).u16(v.type).name(v.name));
      }
      // The end field lies 8 bytes into the record, after length, kind and parent. It must be
      // patched before the next line, while the size is still the offset of the closing symbol.
      CpPatch32(syms.b, at + 8, uint32_t(syms.b.size()));  // the procedure's end
      Symbol(syms, 0x0006, CvWrite::Bytes());
    }
    for (const Data& d : m.data) {
      CvWrite::Bytes body = sixteen_ ? CvWrite::Bytes().u16(d.addr).u16(d.segment).u16(d.type).name(d.name)
                                     : CvWrite::Bytes().u32(d.addr).u16(d.segment).u16(d.type).name(d.name);
      uint16_t kind = uint16_t((sixteen_ ? 0x0100 : 0x0200) | (d.global ? 2 : 1));
      Symbol(syms, kind, body);
      if (d.global) global(kind, body, d.name);
    }
    // a module without procedures has a code segment of no bytes (a module without any is not
    // read)
    std::vector<CodeSegment> code{{codeSegment, high > low ? low : 0, high > low ? high - low : 0}};
    subs.push_back({0x120, number, ModuleDescription(0, code, m.source)});
    subs.push_back({0x125, number, syms.b});
    SourceFile file{m.source, {}};
    if (high > low) file.blocks.push_back({codeSegment, {{low, 1}}, low, high - 1});
    subs.push_back({0x127, number, SourceModule({file})});
  }
  for (const auto& [name, type] : typeNames_) global(0x0004, CvWrite::Bytes().u16(type).name(name), name);
  NameHashTable hash(64);
  for (const auto& [at, name] : hashed) {
    // The reader's own checksum function is used, so that its lookups land in the same bucket.
    // With 64 buckets, a sum of 130 goes to bucket 2.
    uint32_t sum = SymRead::NameChecksum(name.c_str());
    hash[sum % hash.size()].emplace_back(at, sum);
  }
  subs.push_back({0x129, 0xFFFF, GlobalSymbols(globals.b, hash)});
  CvWrite::Bytes types;
  types.u32(1).u32(uint32_t(types_.size()));
  uint32_t at = 0;
  // Offsets count from the first record, not from the start of the subsection: records of 8 and 12
  // bytes get 0 and 8.
  for (const auto& r : types_) types.u32(at), at += uint32_t(r.size());
  for (const auto& r : types_) types.b += r;
  subs.push_back({0x12B, 0xFFFF, types.b});
  // A sixteen-bit program ends here, with neither a segment map nor an image header.
  if (sixteen_) return File(subs);
  // the segment map: segment 1 is the image's one section, from address 0
  subs.push_back({0x12D, 0xFFFF, CvWrite::Bytes().u16(1).u16(1).u16(0x010D).u16(0).u16(0).u16(1).u16(0xFFFF).u16(0xFFFF)
                                     .u32(0).u32(0xFFFFFFFF).b});
  return CpImageHeader() + File(subs);
}

bool ProgramFile::Load(const std::string& path, uint16_t fileId) const {
  if (!WriteFile(path, Bytes())) return false;
  uint16_t modules = 0;
  // Starting at -1 makes an open that never sets the result count as a failure.
  int result = -1;
  SymRead::OpenSymbolFile(int(path.size()), path.c_str(), 0, fileId, 0, &modules, &result);
  if (result != 0) return false;
  ModTable::Init();
  // Success means that every module the open reported was also loaded.
  return ModTable::LoadSymbols(fileId, modules, nullptr) == modules;
}

}  // namespace CvWrite
