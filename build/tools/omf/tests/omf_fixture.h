// Test helpers: OMF records and object files built byte by byte, a host that records warnings and
// turns fatal errors into exceptions, and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "omf_reader.h"
#include "toolio.h"
#include "toolkit.h"

namespace omftest {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

inline Bytes Name(const std::string& s) {
  Bytes b;
  if (s.size() > 255) b = {0xFF, 0x00, uint8_t(s.size()), uint8_t(s.size() >> 8)};
  else b.push_back(uint8_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

inline Bytes Word(unsigned v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes Dword(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A record with its length and a checksum that makes its bytes sum to zero.
inline Bytes Record(uint8_t type, const Bytes& content) {
  Bytes r{type};
  Append(r, Word(unsigned(content.size() + 1)));
  Append(r, content);
  uint8_t sum = 0;
  for (uint8_t b : r) sum = uint8_t(sum + b);
  r.push_back(uint8_t(-sum));
  return r;
}

inline Bytes Theadr(const std::string& name) { return Record(0x80, Name(name)); }
inline Bytes Modend() { return Record(0x8A, {0x00}); }
inline Bytes Lnames(const std::vector<std::string>& names) {
  Bytes c;
  for (auto& n : names) Append(c, Name(n));
  return Record(0x96, c);
}
// PUBDEF with segment 1 and offsets of `offsetSize` bytes.
inline Bytes Pubdef(const std::vector<std::string>& names, int offsetSize = 2, uint8_t type = 0x90) {
  Bytes c{0x00, 0x01};
  uint32_t offset = 0x1234;
  for (auto& n : names) {
    Append(c, Name(n));
    Bytes off = Dword(offset++);
    off.resize(size_t(offsetSize));
    Append(c, off);
    c.push_back(0x00);
  }
  return Record(type, c);
}
inline Bytes Coment(const Bytes& content) { return Record(0x88, content); }
inline Bytes Marker386() { return Coment({0x80, 0xAA, '8', '0', '3', '8', '6'}); }

// A module: header, the given records, module end.
inline Bytes Module(const std::string& name, const std::vector<Bytes>& records) {
  Bytes m = Theadr(name);
  for (auto& r : records) Append(m, r);
  Append(m, Modend());
  return m;
}

inline void PadTo(Bytes& b, size_t multiple) {
  while (b.size() % multiple) b.push_back(0);
}

inline void WriteFile(const std::string& hostPath, const Bytes& b) {
  std::ofstream(hostPath, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
inline Bytes ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Fatal {
  std::string text;
};

class RecordingHost : public omf::OmfHost {
 public:
  [[noreturn]] void Fatal(const std::string& text) { throw omftest::Fatal{text}; }
  [[noreturn]] void EndRun(int status) { throw omftest::Fatal{"(run ended with " + std::to_string(status) + ")"}; }
  [[noreturn]] void FatalErrno(const std::string& text, int err) { throw omftest::Fatal{text + " : " + std::strerror(err)}; }
  bool Warning(const std::string& text) override {
    warnings.push_back(text);
    return true;
  }
  // An error of the reader or the writer as the tools end their runs with it: its message as a
  // fatal error, or, without a message, its status alone.
  [[noreturn]] void Fail(const pf::Error& error) {
    if (error.message.empty()) EndRun(error.code);
    Fatal(error.message);
  }
  // The tool's boundary: an error the reader or the writer answers ends the run through this host.
  void Check(pf::Result<void> result) {
    if (!result) Fail(result.error());
  }
  template <class T>
  T Check(pf::Result<T> result) {
    if (!result) Fail(result.error());
    return std::move(result).value();
  }
  std::vector<std::string> warnings;
};

// A host that only takes warnings, answering each with `goOn`.
class ValueHost : public omf::OmfHost {
 public:
  bool Warning(const std::string& text) override {
    warnings.push_back(text);
    return goOn;
  }
  bool goOn = true;
  std::vector<std::string> warnings;
};

// Publics of a state as "name=module" lines in table order.
inline std::vector<std::string> PublicsOf(omf::OmfState& s) {
  std::vector<std::string> out;
  s.publics().ForEach([&](const omf::SymbolTable::Entry& e) { out.push_back(e.name + "=" + e.ownerP->name); });
  std::sort(out.begin(), out.end());
  return out;
}

inline void ScanAll(omf::OmfState& s) {
  for (omf::LibModule* m = s.modules(); m; m = m->next)
    if (pf::Result<bool> scanned = s.ScanModule(*m); !scanned) throw Fatal{scanned.error().message};
}

}  // namespace omftest
