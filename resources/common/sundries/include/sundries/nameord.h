// A resource type or name: a 16-bit ordinal, a text, or a symbol (a name standing for a number,
// written as the number). Reads and writes the two binary forms of resource files and executables:
// the 32-bit form with 16-bit characters and the 16-bit form with 8-bit characters.
#pragma once

#include <pf/bytes.h>
#include <pf/export.h>

#include <cstdint>
#include <string>
#include <vector>

class PFAPI RU_CNameOrOrdinal {
 public:
  explicit RU_CNameOrOrdinal(int ordinal = -1) : ordinal_(ordinal) {}
  // A string-or-ordinal pointer: below 0x10000 an ordinal in its low 16 bits, else a text.
  explicit RU_CNameOrOrdinal(const char* nameOrOrdinal) { SetNameOrOrdinal(nameOrOrdinal); }
  RU_CNameOrOrdinal(const RU_CNameOrOrdinal&) = default;
  RU_CNameOrOrdinal& operator=(const RU_CNameOrOrdinal&) = default;
  RU_CNameOrOrdinal(RU_CNameOrOrdinal&&) = default;
  RU_CNameOrOrdinal& operator=(RU_CNameOrOrdinal&&) = default;

  static RU_CNameOrOrdinal Named(std::string_view name) {
    RU_CNameOrOrdinal v(0);
    v.SetName(std::string(name).c_str());
    return v;
  }

  void Assign(const RU_CNameOrOrdinal& other) { *this = other; }
  void SetOrdinal(int ordinal);
  void SetNameOrOrdinal(const char* nameOrOrdinal);
  void SetName(const char* name);  // keeps the symbolic flag
  void SetSymbol(const char* name, int ordinal);
  void SetEmptyName();

  bool IsString() const { return hasName_ && !symbolic_; }
  bool IsSymbol() const { return symbolic_; }
  bool IsEmptyName() const { return hasName_ && name_.empty(); }
  bool HasName() const { return hasName_; }
  const char* GetName() const { return hasName_ ? name_.c_str() : nullptr; }
  const std::string& NameText() const { return name_; }
  int GetOrdinal() const { return ordinal_; }
  // The name; else "-1" for the ordinal -1; else the ordinal as an unsigned 16-bit number.
  std::string GetText() const;

  // Names compare without regard to ASCII letter case; see the notes in nameord.cpp.
  bool IsEqual(const RU_CNameOrOrdinal& other) const;
  bool IsNotEqual(const RU_CNameOrOrdinal& other) const { return !IsEqual(other); }
  // A text matches a value with exactly that name; an ordinal a value without a name.
  bool Matches(const char* nameOrOrdinal) const;
  bool DiffersFrom(const char* nameOrOrdinal) const { return !Matches(nameOrOrdinal); }

  // Binary forms. Characters widen by zero extension; a 16-bit unit read back keeps its low byte.
  void Write(pf::ByteWriter& out, bool is32) const;
  static void WriteEmpty(pf::ByteWriter& out, bool is32);
  // Reads one value; the whole name is read up to its terminator. False (the reader failed) when
  // the input ends first.
  bool Read(pf::ByteReader& in, bool is32);
  // As Read, and a text read is stored with SetName (the symbolic flag kept).
  bool ReadText(pf::ByteReader& in, bool is32);

 private:
  void Clear();
  int ordinal_ = -1;
  std::string name_;
  bool hasName_ = false;
  bool symbolic_ = false;
};
