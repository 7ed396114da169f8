// Builds 32-bit .RES images for tests, entry by entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resbuild {

// Assembles the bytes of a .RES image in memory, so that tests can embed or damage a known one.
// Image starts with the empty leading entry, and each Add appends a header, its data and padding
// to one growing vector. Strings packs a string block and passes it to Add, and Fixture puts the
// shared test contents together in a fixed order that the tests rely on.
struct Id {
  bool ordinal;
  uint16_t number;
  std::u16string text;
  static Id Ord(uint16_t n) { return {true, n, {}}; }
  static Id Str(std::u16string s) { return {false, 0, std::move(s)}; }
};

// Writes the low byte first and drops bits above 16, so Put32 can pass its halves in the same
// order.
inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

class Image {
 public:
  Image() { Add(Id::Ord(0), Id::Ord(0), 0, 0, {}); }  // the empty leading entry of a .RES file
  Image& Add(const Id& type, const Id& name, uint16_t lang, uint16_t flags, const std::vector<uint8_t>& data) {
    // The rest of the header is built apart because its length has to be written in front of it.
    std::vector<uint8_t> h;
    auto putId = [&](const Id& id) {
      if (id.ordinal) {
        Put16(h, 0xFFFF);
        Put16(h, id.number);
      } else {
        for (char16_t c : id.text) Put16(h, c);
        Put16(h, 0);
      }
    };
    putId(type);
    putId(name);
    while ((h.size() + 8) % 4) h.push_back(0);
    Put32(h, 0);      // data version
    Put16(h, flags);  // memory flags
    Put16(h, lang);
    Put32(h, 0);      // version
    Put32(h, 0);      // characteristics
    Put32(bytes_, static_cast<uint32_t>(data.size()));
    // The 8 stands for the two size words, which the header size includes. Two ordinal ids give 8
    // + 8 + 16 = 32.
    Put32(bytes_, static_cast<uint32_t>(h.size() + 8));
    bytes_.insert(bytes_.end(), h.begin(), h.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    while (bytes_.size() % 4) bytes_.push_back(0);
    return *this;
  }
  // A string table block: strings[i] is string id (block - 1) * 16 + i.
  Image& Strings(uint16_t block, const std::vector<std::u16string>& strings, uint16_t lang = 0x409) {
    std::vector<uint8_t> d;
    // All 16 positions are written, with a count of 0 for a missing string, since a reader reaches
    // a string by stepping over those before it.
    for (size_t i = 0; i < 16; ++i) {
      const std::u16string s = i < strings.size() ? strings[i] : std::u16string();
      Put16(d, static_cast<uint32_t>(s.size()));
      for (char16_t c : s) Put16(d, c);
    }
    return Add(Id::Ord(6), Id::Ord(block), lang, 0x1030, d);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The fixture the module tests embed in a test module and in the test program.
inline Image Fixture(const std::string& who) {
  Image img;
  img.Strings(1, {u"", u"Hello", u"Gr\u00fc\u00dfe", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"last"});
  // Gives block 438, where index 8 is string id 437 * 16 + 8 = 7000.
  img.Strings(7000 / 16 + 1, {u"", u"", u"", u"", u"", u"", u"", u"", u"Quill option"});
  img.Add(Id::Ord(10), Id::Str(u"DATA"), 0x407, 0x30, Bytes("DE"));
  img.Add(Id::Ord(10), Id::Str(u"DATA"), 0x409, 0x30, Bytes("US"));
  img.Add(Id::Ord(10), Id::Ord(5), 0, 0x30, Bytes("five"));
  img.Add(Id::Str(u"MYTYPE"), Id::Ord(3), 0x409, 0x30, Bytes(who));
  return img;
}

}  // namespace resbuild
