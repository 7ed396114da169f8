// The OMF record types and the library header, each defined once, and the name forms records and
// dictionary entries use, read and written through the platform's byte reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pf/bytes.h"

namespace omf {

// Every record type the tools know: code, name.
#define OMF_RECORD_TYPES(X) \
  X(0x80, THEADR)           \
  X(0x82, LHEADR)           \
  X(0x88, COMENT)           \
  X(0x8A, MODEND)           \
  X(0x8B, MODEND32)         \
  X(0x8C, EXTDEF)           \
  X(0x8E, TYPDEF)           \
  X(0x90, PUBDEF)           \
  X(0x91, PUBDEF32)         \
  X(0x94, LINNUM)           \
  X(0x95, LINNUM32)         \
  X(0x96, LNAMES)           \
  X(0x98, SEGDEF)           \
  X(0x99, SEGDEF32)         \
  X(0x9A, GRPDEF)           \
  X(0x9C, FIXUPP)           \
  X(0x9D, FIXUPP32)         \
  X(0xA0, LEDATA)           \
  X(0xA1, LEDATA32)         \
  X(0xA2, LIDATA)           \
  X(0xA3, LIDATA32)         \
  X(0xB0, COMDEF)           \
  X(0xB4, LEXTDEF)          \
  X(0xB5, LEXTDEF32)        \
  X(0xB6, LPUBDEF)          \
  X(0xB7, LPUBDEF32)        \
  X(0xB8, LCOMDEF)          \
  X(0xBC, CEXTDEF)          \
  X(0xC2, COMDAT)           \
  X(0xC3, COMDAT32)         \
  X(0xC4, LINSYM)           \
  X(0xC5, LINSYM32)         \
  X(0xC6, ALIAS)            \
  X(0xCA, LLNAMES)          \
  X(0xF0, LIBHDR)           \
  X(0xF1, LIBEND)

enum RecordType : uint8_t {
#define OMF_RECORD_ENUM(code, name) k##name = code,
  OMF_RECORD_TYPES(OMF_RECORD_ENUM)
#undef OMF_RECORD_ENUM
};

// The record's name, or null for a type outside the table.
inline const char* RecordTypeName(uint8_t type) {
  switch (type) {
#define OMF_RECORD_NAME(code, name) \
  case code: return #name;
    OMF_RECORD_TYPES(OMF_RECORD_NAME)
#undef OMF_RECORD_NAME
    default: return nullptr;
  }
}

inline bool IsModuleHeader(unsigned type) { return type == kTHEADR || type == kLHEADR; }
inline bool IsModuleEnd(unsigned type) { return type == kMODEND || type == kMODEND32; }

// The library header record at the start of a library: type F0h, its length (the page size less
// 3), the dictionary's offset and block count, and the flags (bit 0: names are case-sensitive).
struct LibraryHeader {
  static constexpr size_t kFieldBytes = 10;  // type to flags; the rest of the page is zero
  unsigned pageSize = 16;
  uint32_t dictionaryOffset = 0;
  uint16_t dictionaryBlocks = 0;
  uint8_t flags = 0;
  uint16_t recordLength = 13;  // as stored: the page size less 3

  bool caseSensitive() const { return flags & 1; }
};

// Reads the header's fields; false (and the reader failed) when they are not all there or the
// first byte is not F0h. Whether the numbers make sense is the caller's question.
inline bool ReadLibraryHeader(pf::ByteReader& in, LibraryHeader& header) {
  if (!in.Has(LibraryHeader::kFieldBytes) || in.data()[in.position()] != kLIBHDR) {
    in.Fail();
    return false;
  }
  in.U8();
  header.recordLength = in.U16();
  header.pageSize = unsigned(header.recordLength) + 3;
  header.dictionaryOffset = in.U32();
  header.dictionaryBlocks = in.U16();
  header.flags = in.U8();
  return in.ok();
}

// Writes the header's fields (kFieldBytes); the rest of its page is zeros.
inline void WriteLibraryHeader(pf::ByteWriter& out, const LibraryHeader& header) {
  out.U8(kLIBHDR);
  out.U16(uint16_t(header.pageSize - 3));
  out.U32(header.dictionaryOffset);
  out.U16(header.dictionaryBlocks);
  out.U8(header.flags);
}

// A name as records and dictionary entries hold it: a length byte and the characters, or, for a
// long name, FFh 00h, a 16-bit length and the characters.
//
// The form of a name's start: from the first `available` bytes at `head` (at most 4 are looked
// at), how many bytes the length takes and how many characters follow. False when not even the
// length is there.
inline bool OmfNameForm(const uint8_t* head, size_t available, size_t& lengthBytes, size_t& characters) {
  if (available == 0) return false;
  if (head[0] == 0xFF && available >= 4 && head[1] == 0) {
    lengthBytes = 4;
    characters = size_t(head[2] | head[3] << 8);
  } else {
    lengthBytes = 1;
    characters = head[0];
  }
  return true;
}

// The characters of the name at the reader's position; empty, with the reader failed and its
// position kept, when the name does not fit.
inline std::string_view ReadOmfName(pf::ByteReader& in) {
  size_t lengthBytes = 0, characters = 0;
  if (!OmfNameForm(in.current(), in.remaining(), lengthBytes, characters) || !in.Has(lengthBytes + characters)) {
    in.Fail();
    return {};
  }
  in.Skip(lengthBytes);
  return in.View(characters);
}

// The written form: one length byte up to 255 characters, else FFh 00h and a 16-bit length.
inline void WriteOmfName(pf::ByteWriter& out, std::string_view name) {
  if (name.size() <= 0xFF) {
    out.CountedString(name);
  } else {
    out.U8(0xFF);
    out.U8(0);
    out.CountedString16(name);
  }
}

}  // namespace omf
