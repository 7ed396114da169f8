// COFF and OMF object conversion: the public entry points, short import members and the COFF
// archive the host's linker reads.
#include "omfconv.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "model.h"
#include "pf/bytes.h"
#include "records.h"

namespace omfconv {

// Each test checks the size before it looks at a byte, so short or empty input falls through to
// kUnknown. The match rests on leading bytes alone; the readers do the real checking.
FileKind Classify(std::span<const std::uint8_t> b) {
  if (b.size() >= 8 && std::memcmp(b.data(), "!<arch>\n", 8) == 0) return FileKind::kCoffArchive;
  if (b.size() >= 20 && b[0] == 0x4C && b[1] == 0x01) return FileKind::kCoffObject;
  // The words 0 and 0xFFFF are how ShortImport opens its output, where an object has its machine
  // type.
  if (b.size() >= 20 && b[0] == 0 && b[1] == 0 && b[2] == 0xFF && b[3] == 0xFF) return FileKind::kCoffImport;
  if (b.size() >= 4 && b[0] == omf::kLIBHDR) return FileKind::kOmfLibrary;
  if (b.size() >= 4 && (b[0] == omf::kTHEADR || b[0] == omf::kLHEADR)) return FileKind::kOmfObject;
  return FileKind::kUnknown;
}

pf::Result<Bytes> CoffToOmf(std::span<const std::uint8_t> coff, std::string_view name) {
  auto object = ReadCoff(coff, name);
  if (!object) return std::move(object).error();
  return WriteOmf(*object, name, name);
}

pf::Result<Bytes> OmfToCoff(std::span<const std::uint8_t> omf, std::string_view name) {
  auto module = ReadOmfModule(omf, name);
  if (!module) return std::move(module).error();
  // An import definition has no sections to write, so it leaves by the short import path and
  // WriteCoff never sees it.
  if (module->isImport) return ShortImport(module->import, name);
  return WriteCoff(module->object, name);
}

// Parses the whole object, so a malformed one gives the reader's error and not a partial list.
// Both readers leave their directives in one form, which lets a single filter serve COFF and OMF.
pf::Result<std::vector<std::string>> DefaultLibraries(std::span<const std::uint8_t> bytes, std::string_view name) {
  std::vector<std::string> directives;
  FileKind kind = Classify(bytes);
  if (kind == FileKind::kCoffObject) {
    auto object = ReadCoff(bytes, name);
    if (!object) return std::move(object).error();
    directives = std::move(object->directives);
  } else if (kind == FileKind::kOmfObject) {
    auto module = ReadOmfModule(bytes, name);
    if (!module) return std::move(module).error();
    directives = std::move(module->object.directives);
  } else {
    return pf::MakeError(std::string(name) + ": not an object file", 1);
  }
  std::vector<std::string> out;
  for (const std::string& d : directives) {
    // "/DEFAULTLIB:" takes 12 characters, so a directive of that length or less has no library
    // name, and the substr calls below stay in range.
    if (d.size() <= 12 || (d[0] != '/' && d[0] != '-')) continue;
    std::string key = d.substr(1, 11);
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (key != "DEFAULTLIB:") continue;
    std::string lib;
    // Quotes are dropped wherever they stand: /DEFAULTLIB:"my lib" gives my lib.
    for (char c : d.substr(12))
      if (c != '"') lib += c;
    if (!lib.empty()) out.push_back(lib);
  }
  return out;
}

namespace {

// The name an import by undecorated name gives: without the leading '_', '@' or '?' and without
// the '@' and argument size at the end.
std::string Undecorate(std::string_view s) {
  // "_Foo@8" loses its first character and is cut at the next '@', giving "Foo". The prefix must
  // go first, or "@Foo@8" would be cut to nothing.
  if (!s.empty() && (s[0] == '_' || s[0] == '@' || s[0] == '?')) s.remove_prefix(1);
  size_t at = s.find('@');
  return std::string(at == std::string_view::npos ? s : s.substr(0, at));
}

struct Member {
  std::string name;
  Bytes bytes;
  std::vector<std::string> symbols;
};

std::string Field(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace

// Picks how the loader's name follows from the symbol: 0 by ordinal, 1 the symbol as it stands, 2
// without its first character, 3 undecorated. For "_Foo@8", the entry "Foo@8" gives 2 and "Foo"
// gives 3. An entry none of these can yield is an error, since the member has no field for a
// separate name.
pf::Result<Bytes> ShortImport(const Import& im, std::string_view name) {
  uint16_t nameType;
  if (im.byOrdinal) nameType = 0;
  else if (im.entry.empty() || im.entry == im.symbol) nameType = 1;
  else if (im.entry == Undecorate(im.symbol)) nameType = 3;
  else if (im.symbol.size() > 1 && im.entry == im.symbol.substr(1)) nameType = 2;
  else
    return pf::MakeError(std::string(name) + ": " + im.symbol + " is imported from " + im.dll + " as " + im.entry +
                             ", which a short import cannot say", 1);
  // A module named without extension is a DLL, as the system loader reads such a name.
  std::string dll = im.dll.find('.') == std::string::npos ? im.dll + ".DLL" : im.dll;
  Bytes out;
  pf::ByteWriter w(out);
  w.U16(0);
  w.U16(0xFFFF);
  w.U16(0);
  w.U16(coff::kMachineI386);
  w.U32(0);
  // Counts both strings with their NULs but not the 20 header bytes: "_Foo@8" and "A.DLL" give 7 +
  // 6 = 13.
  w.U32(uint32_t(im.symbol.size() + 1 + dll.size() + 1));
  w.U16(im.byOrdinal ? im.ordinal : 0);
  // The name type starts at bit 2, above the two bits of the import type, which stay zero here.
  w.U16(uint16_t(nameType << 2));  // code import
  w.TerminatedString(im.symbol);
  w.TerminatedString(dll);
  return out;
}

// Works in two stages: it converts every module into a Member, then lays out the archive. The
// symbol index comes first in the file yet holds the members' offsets, so all sizes must be known
// before a byte is written. One bad module fails the whole library.
pf::Result<Bytes> OmfLibraryToCoffArchive(std::span<const std::uint8_t> lib, std::string_view name) {
  auto bad = [&](const std::string& what) { return pf::MakeError(std::string(name) + ": not a valid OMF library: " + what, 1); };
  pf::ByteReader in(lib.data(), lib.size());
  omf::LibraryHeader header;
  if (!omf::ReadLibraryHeader(in, header)) return bad("no library header");
  const size_t page = header.pageSize;
  if (page < 16 || (page & (page - 1))) return bad("page size " + std::to_string(page));
  size_t end = header.dictionaryOffset ? std::min<size_t>(header.dictionaryOffset, lib.size()) : lib.size();
  if (end < page) return bad("the dictionary lies inside the header");

  std::vector<Member> members;
  std::set<std::string> used;
  for (size_t pos = page; pos < end;) {
    if (lib[pos] == omf::kLIBEND) break;
    if (lib[pos] == 0) {  // padding to the next page
      // Modules start on page boundaries, so a zero here means an empty page. The + 1 forces
      // progress: with 16-byte pages, position 32 moves to 48.
      pos = (pos / page + 1) * page;
      continue;
    }
    // The module runs to its end record.
    size_t at = pos;
    bool ended = false;
    while (at < end && !ended) {
      if (end - at < 3) return bad("a record is cut short at " + std::to_string(at));
      uint8_t type = lib[at];
      size_t length = lib[at + 1] | size_t(lib[at + 2]) << 8;
      // The length counts the checksum byte, so zero cannot occur in a valid record.
      if (length == 0 || at + 3 + length > end) return bad("a record runs past the modules at " + std::to_string(at));
      at += 3 + length;
      ended = omf::IsModuleEnd(type);
    }
    if (!ended) return bad("the last module has no end record");
    std::span<const uint8_t> bytes = lib.subspan(pos, at - pos);
    std::string where = std::string(name) + "(" + std::to_string(members.size() + 1) + ")";
    auto module = ReadOmfModule(bytes, where);
    if (!module) return std::move(module).error();
    Member m;
    if (module->isImport) {
      auto imp = ShortImport(module->import, where);
      if (!imp) return std::move(imp).error();
      m.bytes = std::move(*imp);
      m.name = module->import.dll.find('.') == std::string::npos ? module->import.dll + ".DLL" : module->import.dll;
      m.symbols = {"__imp_" + module->import.symbol, module->import.symbol};
    } else {
      auto coff = WriteCoff(module->object, where);
      if (!coff) return std::move(coff).error();
      m.bytes = std::move(*coff);
      std::string stem = module->name;
      // "src\foo.c" becomes "foo.obj", and a second one "foo_2.obj".
      size_t slash = stem.find_last_of("\\/:");
      if (slash != std::string::npos) stem = stem.substr(slash + 1);
      size_t dot = stem.rfind('.');
      if (dot != std::string::npos) stem.resize(dot);
      if (stem.empty()) stem = "module";
      std::string candidate = stem + ".obj";
      for (int k = 2; used.count(candidate); ++k) candidate = stem + "_" + std::to_string(k) + ".obj";
      m.name = candidate;
      // Undefined names stay out of the index, or the linker would pull in a member that does not
      // define them.
      for (const Symbol& s : module->object.symbols)
        if (s.global && s.kind != SymbolKind::kUndefined) m.symbols.push_back(s.name);
    }
    used.insert(m.name);
    members.push_back(std::move(m));
    // Rounds up to a page: with 16-byte pages, 35 becomes 48, while 48 stays.
    pos = (at + page - 1) / page * page;
  }

  // GNU-form archive: the symbol index, the long names, the members.
  std::string longNames;
  std::vector<std::string> headerNames;
  for (const Member& m : members) {
    // The header's name field has 16 bytes and the closing '/' takes one. A longer name goes to
    // the long-name table, and the header holds '/' and its offset there.
    if (m.name.size() <= 15) {
      headerNames.push_back(m.name + "/");
    } else {
      headerNames.push_back("/" + std::to_string(longNames.size()));
      longNames += m.name + "/\n";
    }
  }
  size_t symbolCount = 0, symbolBytes = 0;
  for (const Member& m : members) {
    symbolCount += m.symbols.size();
    for (auto& s : m.symbols) symbolBytes += s.size() + 1;
  }
  size_t indexSize = 4 + 4 * symbolCount + symbolBytes;
  // Must follow the write order below exactly: magic, index, long names, members, with a pad byte
  // after odd sizes. Any difference would make the index point into the middle of a member.
  size_t offset = 8 + 60 + indexSize + (indexSize & 1);
  if (!longNames.empty()) offset += 60 + longNames.size() + (longNames.size() & 1);
  std::vector<uint32_t> memberOffset;
  for (const Member& m : members) {
    memberOffset.push_back(uint32_t(offset));
    offset += 60 + m.bytes.size() + (m.bytes.size() & 1);
    // Tested after each member, so the next offset still fits the index's 32 bits.
    if (offset > 0xFFFFFFFFu) return pf::MakeError(std::string(name) + ": the archive would exceed 4 GB", 1);
  }
  Bytes out;
  pf::ByteWriter w(out);
  auto memberHeader = [&](const std::string& nm, size_t size) {
    w.Bytes(Field(nm, 16));
    w.Bytes(Field("0", 12));
    w.Bytes(Field("0", 6));
    w.Bytes(Field("0", 6));
    w.Bytes(Field("644", 8));
    w.Bytes(Field(std::to_string(size), 10));
    w.Bytes("`\n");
  };
  auto be32 = [&](uint32_t v) {
    w.U8(uint8_t(v >> 24)), w.U8(uint8_t(v >> 16)), w.U8(uint8_t(v >> 8)), w.U8(uint8_t(v));
  };
  w.Bytes("!<arch>\n");
  memberHeader("/", indexSize);
  be32(uint32_t(symbolCount));
  // One offset per symbol, in the same member and symbol order as the names that follow, since
  // position alone pairs them.
  for (size_t i = 0; i < members.size(); ++i)
    for (size_t k = 0; k < members[i].symbols.size(); ++k) be32(memberOffset[i]);
  for (const Member& m : members)
    for (auto& s : m.symbols) w.TerminatedString(s);
  // The pad byte is not part of the size in the header.
  if (indexSize & 1) w.U8('\n');
  if (!longNames.empty()) {
    memberHeader("//", longNames.size());
    w.Bytes(longNames);
    if (longNames.size() & 1) w.U8('\n');
  }
  for (size_t i = 0; i < members.size(); ++i) {
    memberHeader(headerNames[i], members[i].bytes.size());
    w.Bytes(members[i].bytes.data(), members[i].bytes.size());
    if (members[i].bytes.size() & 1) w.U8('\n');
  }
  return out;
}

}  // namespace omfconv
