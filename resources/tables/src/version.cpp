// The version information resource: name tables, version numbers, the node forms, the statement.
#include <sundries/util.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tables/version.h"

namespace tables {

namespace {

// Moves version information between the binary resource (16-bit or 32-bit node layout), the
// VERSIONINFO script text and an archive stream. ReadResource walks the nested nodes with
// NodeReader and fills fixed_, thirteen 32-bit fields, and blocks_, one block per language and
// code page pair. WriteResource builds the node tree again through NodeWriter, where a child must
// be closed before its parent, and WriteVersionScript prints the same state as text. A block holds
// its texts by index into kTextMembers, so the row order of that table ties the reader, both
// writers and the archive together.
const NameRow kOsRows[] = {
    {0x00000000, "Unknown", "VOS_UNKNOWN"},           {0x00010000, "DOS", "VOS_DOS"},
    {0x00040000, "NT", "VOS_NT"},                     {0x00010001, "16 bit Windows on DOS", "VOS_DOS_WINDOWS16"},
    {0x00010004, "32 bit Windows on DOS", "VOS_DOS_WINDOWS32"}, {0x00040004, "32 bit Windows on NT", "VOS_NT_WINDOWS32"},
};
// Types 3 and 4 are the ones SubtypeSymbol tests for, to pick the driver or font table. There is
// no row for 6, so TypeSymbol gives "0x6" for it.
const NameRow kTypeRows[] = {
    {0, "Unknown", "VFT_UNKNOWN"}, {1, "Application", "VFT_APP"},     {2, "Dynamic link library", "VFT_DLL"},
    {3, "Device driver", "VFT_DRV"}, {4, "Font", "VFT_FONT"},        {5, "Virtual device", "VFT_VXD"},
    {7, "Static link library", "VFT_STATIC_LIB"},
};
// Lookups scan the rows by value, so they need not be sorted; 10 can stand second.
const NameRow kDriverRows[] = {
    {0, "Unknown", "VFT2_UNKNOWN"},        {10, "Communications", "VFT2_DRV_COMM"}, {1, "Printer", "VFT2_DRV_PRINTER"},
    {2, "Keyboard", "VFT2_DRV_KEYBOARD"},  {3, "Language", "VFT2_DRV_LANGUAGE"},    {4, "Display", "VFT2_DRV_DISPLAY"},
    {5, "Mouse", "VFT2_DRV_MOUSE"},        {6, "Network", "VFT2_DRV_NETWORK"},      {7, "System", "VFT2_DRV_SYSTEM"},
    {8, "Installable", "VFT2_DRV_INSTALLABLE"}, {9, "Sound", "VFT2_DRV_SOUND"},
};
const NameRow kFontRows[] = {
    {0, "Unknown", "VFT2_UNKNOWN"}, {1, "Raster", "VFT2_FONT_RASTER"}, {2, "Vector", "VFT2_FONT_VECTOR"},
    {3, "TrueType", "VFT2_FONT_TRUETYPE"},
};
// Each value is a single bit, because FormatFlags tests the rows one by one against the flag word
// and emits names in row order. Bit 0x10 has no row, so a script shows it as a number.
const NameRow kFlagRows[] = {
    {0x01, "Debug", "VS_FF_DEBUG"},          {0x02, "Pre-release", "VS_FF_PRERELEASE"}, {0x04, "Patched", "VS_FF_PATCHED"},
    {0x08, "Private build", "VS_FF_PRIVATEBUILD"}, {0x20, "Special build", "VS_FF_SPECIALBUILD"},
};
// The symbol column is null here and in the charset table, so these two tables must not go through
// SymbolOf, which builds a std::string from the symbol. Only the display name is read from them.
// The escape \xE5 is one byte, the a with ring in Windows-1252, and it ends before the l because l
// is no hex digit.
const NameRow kLanguageRows[] = {
    {0x0401, "Arabic", nullptr}, {0x0402, "Bulgarian", nullptr}, {0x0403, "Catalan", nullptr},
    {0x0404, "Traditional Chinese", nullptr}, {0x0405, "Czech", nullptr}, {0x0406, "Danish", nullptr},
    {0x0407, "German", nullptr}, {0x0408, "Greek", nullptr}, {0x0409, "U.S. English", nullptr},
    {0x040A, "Castilian English", nullptr}, {0x040B, "Finnish", nullptr}, {0x040C, "French", nullptr},
    {0x040D, "Hebrew", nullptr}, {0x040E, "Hungarian", nullptr}, {0x040F, "Icelandic", nullptr},
    {0x0410, "Italian", nullptr}, {0x0411, "Japanese", nullptr}, {0x0412, "Korean", nullptr},
    {0x0413, "Dutch", nullptr}, {0x0414, "Norwegian - Bokm\xE5l", nullptr}, {0x0415, "Polish", nullptr},
    {0x0416, "Brazilian Portugese", nullptr}, {0x0417, "Phaeto-Romanic", nullptr}, {0x0418, "Romanian", nullptr},
    {0x0419, "Russian", nullptr}, {0x041A, "Croato-Serbian (Latin)", nullptr}, {0x041B, "Slovak", nullptr},
    {0x041C, "Albanian", nullptr}, {0x041D, "Swedish", nullptr}, {0x041E, "Thai", nullptr},
    {0x041F, "Turkish", nullptr}, {0x0420, "Urdu", nullptr}, {0x0421, "Bahasa", nullptr},
    {0x0804, "Simplified Chinese", nullptr}, {0x0807, "Swiss German", nullptr}, {0x0809, "U.K. English", nullptr},
    {0x080A, "Mexican Spanish", nullptr}, {0x080C, "Belgian French", nullptr}, {0x0810, "Swiss Italian", nullptr},
    {0x0813, "Belgian Dutch", nullptr}, {0x0814, "Norwegian - Nynorsk", nullptr}, {0x0816, "Portugese", nullptr},
    {0x081A, "Serbo-Croatian (Cyrillic)", nullptr}, {0x0C0C, "Canadian French", nullptr},
    {0x100C, "Swiss French", nullptr},
};
const NameRow kCharsetRows[] = {
    {0, "7-bit ASCII", nullptr}, {932, "Windows, Japan (Shift-JIS)", nullptr},
    {949, "Windows, Korea (Shift-KSC)", nullptr}, {950, "Windows, Taiwan (GB5)", nullptr},
    {1200, "Unicode", nullptr}, {1250, "Windows, Latin-2 (Eastern European)", nullptr},
    {1251, "Windows, Cyrillic", nullptr}, {1252, "Windows, Multilingual", nullptr},
    {1253, "Windows, Greek", nullptr}, {1254, "Windows, Turkish", nullptr},
    {1255, "Windows, Hebrew", nullptr}, {1256, "Windows, Arabic", nullptr},
};

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// A value without a row comes back as a hex number, which keeps it in the script: OS 0x00020000
// gives "0x20000".
std::string SymbolOf(const NameTable& table, uint32_t value) {
  const NameRow* row = table.Find(value);
  return row ? row->symbol : Hex(value);
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Round4(size_t n) { return (n + 3) & ~size_t(3); }

}  // namespace

// The count comes from sizeof, so rows can be added above without touching it. This works only
// while the argument is a real array, not a pointer.
#define TABLE(name, rows) const NameTable name = {rows, sizeof(rows) / sizeof(rows[0])}
TABLE(kOsNames, kOsRows);
TABLE(kTypeNames, kTypeRows);
TABLE(kDriverSubtypes, kDriverRows);
TABLE(kFontSubtypes, kFontRows);
TABLE(kFlagNames, kFlagRows);
TABLE(kLanguageNames, kLanguageRows);
TABLE(kCharsetNames, kCharsetRows);
#undef TABLE

// Linear search that returns the first match, or null when no row has the value; callers must test
// for null.
const NameRow* NameTable::Find(uint32_t value) const {
  for (size_t i = 0; i < count; ++i)
    if (rows[i].value == value) return &rows[i];
  return nullptr;
}

// The row index is also the index into a block's texts, and the archive stores the texts in that
// order, so moving a row changes what existing archives mean. The count 12 is repeated as a
// literal in MemberByKey and both writers. The last field decides whether an empty text is still
// written: the first seven members are, the other five are skipped.
const TextMember kTextMembers[12] = {
    {"CompanyName", 3, "Company name:", "Company name", true},
    {"FileDescription", 4, "File description:", "File description", true},
    {"FileVersion", 1, "File version:", "File version", true},
    {"InternalName", 5, "Internal name:", "Internal name", true},
    {"OriginalFilename", 6, "Original filename:", "Original filename", true},
    {"ProductName", 7, "Product name:", "Product name", true},
    {"ProductVersion", 2, "Product version:", "Product version", true},
    {"Comments", 8, "Comments:", "Comment", false},
    {"LegalCopyright", 9, "Copyright:", "Copyright", false},
    {"LegalTrademarks", 10, "Trademarks:", "Trademarks", false},
    {"PrivateBuild", 11, "Private build:", "Private build", false},
    {"SpecialBuild", 12, "Special build:", "Special build", false},
};

FixedInfo NewFixedInfo() {
  // The values follow the order of VS_FIXEDFILEINFO, starting with its signature and structure
  // version. Both version numbers start as 1,0,0,1, the OS as VOS_DOS_WINDOWS16 and the type as
  // VFT_APP.
  return {0xFEEF04BD, 0x00010000, 0x00010000, 0x00000001, 0x00010000, 0x00000001, 0x3F, 0, 0x00010001, 1, 0, 0, 0};
}

// Each 32-bit word carries two 16-bit parts, high half first: 0x00010002 and 0x00030004 give
// "1,2,3,4".
std::string FormatVersion(uint32_t high, uint32_t low) {
  return std::to_string(high >> 16) + "," + std::to_string(high & 0xFFFF) + "," + std::to_string(low >> 16) + "," +
         std::to_string(low & 0xFFFF);
}

// Accepts four decimal numbers separated by commas. Spaces and signs fail the digit test. The
// outputs are assigned only after all four parts pass, so a false return leaves them unchanged.
bool ParseVersion(const std::string& text, uint32_t& high, uint32_t& low) {
  std::vector<std::string> pieces;
  std::string piece;
  // The added comma flushes the last piece. Empty pieces are skipped, so "1,,2,3,4" still yields
  // four.
  for (char c : text + ",") {
    if (c != ',') {
      piece += c;
    } else if (!piece.empty()) {
      pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is cleared before it collects the next
      // piece.
      piece.clear();
    }
  }
  if (pieces.size() != 4) return false;
  uint32_t parts[4];
  for (size_t i = 0; i < 4; ++i) {
    const std::string& p = pieces[i];
    // At most four digits means at most 9999, so a part fits its 16-bit half and stoul cannot
    // overflow or throw.
    if (p.size() > 4 || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    parts[i] = static_cast<uint32_t>(std::stoul(p));
  }
  high = parts[0] << 16 | parts[1];
  low = parts[2] << 16 | parts[3];
  return true;
}

// Joins the names of the set bits, with "|" between symbols for the script and ", " between
// display names otherwise. For 0x41 the script form is "VS_FF_DEBUG|0x40" and the display form is
// "Debug". When nothing was added the result is "0".
std::string FormatFlags(uint32_t flags, bool script) {
  std::string out;
  uint32_t known = 0;
  for (size_t i = 0; i < kFlagNames.count; ++i) {
    const NameRow& r = kFlagNames.rows[i];
    known |= r.value;
    if (flags & r.value) out += (out.empty() ? "" : script ? "|" : ", ") + std::string(script ? r.symbol : r.display);
  }
  // The script keeps bits that no row names, as a number, rather than drop them.
  if (script && (flags & ~known)) out += (out.empty() ? "" : "|") + Hex(flags & ~known);
  return out.empty() ? "0" : out;
}

std::string OsSymbol(uint32_t os) { return SymbolOf(kOsNames, os); }
std::string TypeSymbol(uint32_t type) { return SymbolOf(kTypeNames, type); }
// The meaning of a subtype depends on the file type: 1 is a printer for type 3 but a raster font
// for type 4. For other types the result ends in a line comment, so the caller must put a line
// break straight after it.
std::string SubtypeSymbol(uint32_t type, uint32_t subtype) {
  if (type == 3) return SymbolOf(kDriverSubtypes, subtype);
  if (type == 4) return SymbolOf(kFontSubtypes, subtype);
  return "0\t// not used";
}

// Ignores case, so a resource that spells a key "companyname" still finds its member. Returns -1
// for a key outside the table.
int MemberByKey(const std::string& key) {
  for (int i = 0; i < 12; ++i)
    if (strcasecmp(key.c_str(), kTextMembers[i].key) == 0) return i;
  return -1;
}

// Language then code page, four hex digits each: 0x0409 and 1200 (0x04B0) give "040904B0".
// ReadResource splits the same form back into two halves.
std::string CVarInfoBlock::Key() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X%04X", language, codePage);
  return buf;
}

// Returns false and changes nothing for an unknown key. A key that occurs twice keeps the later
// text.
bool CVarInfoBlock::AssignByKey(const std::string& key, const std::string& text) {
  int m = MemberByKey(key);
  if (m < 0) return false;
  texts[static_cast<size_t>(m)] = text;
  return true;
}

// The archive has no keys or counts, so the reading overload below must take the fields in exactly
// this order.
void CVarInfoBlock::Serialize(pf::ByteWriter& out) const {
  out.U16(language);
  out.U16(codePage);
  for (const std::string& t : texts) reedit::WriteArchiveString(out, t);
}

bool CVarInfoBlock::Serialize(pf::ByteReader& in) {
  language = in.U16();
  codePage = in.U16();
  for (std::string& t : texts)
    if (!reedit::ReadArchiveString(in, t)) return false;
  return in.ok();
}

// ------------------------------------------------------------------------------------------
// The node forms.

namespace {

// Appends one node to the shared byte vector: a header filled in last, a key, an optional value,
// then the children. It keeps offsets rather than pointers, since the vector may reallocate as it
// grows.
class NodeWriter {
 public:
  // The node starts at the current end of the data, so construct it only once the parent's key and
  // value and any earlier sibling are written. Padding after each part keeps that end on a 4-byte
  // boundary.
  NodeWriter(std::vector<uint8_t>& data, bool is32, NodeWriter* parent, bool stringTable = false)
      : data_(data), is32_(is32), parent_(parent), stringTable_(stringTable), start_(data.size()) {}

  void WriteKey(const std::string& key, uint16_t type) {
    type_ = type;
    pf::ByteWriter out(data_);
    // Reserves room for the header: length and value length, plus a type word in the 32-bit form.
    // Close fills it in, when the lengths are known.
    out.Fill(0, is32_ ? 6 : 4);
    if (is32_) {
      RU_WriteText16(out, key);
    } else {
      RU_WriteText8(out, key);
    }
    Pad();
    // The padding after the key counts towards the length, because the value begins behind it.
    // Padding after a value does not. In the 32-bit form "VS_VERSION_INFO" takes 6 + 32 = 38
    // bytes, padded to 40, and its 52-byte value makes 92.
    length_ = data_.size() - start_;
  }
  void WriteBinaryValue(const uint8_t* bytes, size_t n) {
    pf::ByteWriter out(data_);
    length_ += n;
    valueLength_ = n;
    out.Bytes(bytes, n);
    Pad();
  }
  void WriteTextValue(const std::string& text) {
    pf::ByteWriter out(data_);
    size_t n = text.size() + 1;
    // The 32-bit form counts the value length in characters but the node length in bytes. "ab"
    // with its NUL adds 6 to length_, while valueLength_ is 3.
    length_ += is32_ ? 2 * n : n;
    valueLength_ = n;
    if (is32_) {
      RU_WriteText16(out, text);
    } else {
      RU_WriteText8(out, text);
    }
    Pad();
  }
  // Writes the final header and adds the node to its parent; false when a length does not fit.
  bool Close() {
    // Both header fields are 16 bits wide. On failure the header stays zero and the parent's
    // length is not increased, but the bytes already appended remain in the vector.
    if (length_ > 0xFFFF || valueLength_ > 0xFFFF) return false;
    auto put = [&](size_t at, size_t v) {
      data_[at] = static_cast<uint8_t>(v);
      data_[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(start_, length_);
    put(start_ + 2, valueLength_);
    if (is32_) put(start_ + 4, type_);
    // A child's trailing padding is charged to its parent: a text node of 30 bytes adds 32. A
    // string table adds its plain length, as NodeReader::AddChild does.
    if (parent_) parent_->length_ += stringTable_ ? length_ : Round4(length_);
    return true;
  }

 private:
  void Pad() {
    while ((data_.size() - start_) % 4) data_.push_back(0);
  }
  std::vector<uint8_t>& data_;
  bool is32_;
  NodeWriter* parent_;
  bool stringTable_;
  size_t start_, length_ = 0, valueLength_ = 0;
  uint16_t type_ = 1;
};

// Reads one node at a time, with a bounds check before the bytes are taken. length is the size the
// header claims, and consumed is how much of it the key, value and children have used so far; the
// parent-child loops run on these two.
struct NodeReader {
  NodeReader(const std::vector<uint8_t>& bytes, bool wide) : data(bytes), is32(wide) {}
  const std::vector<uint8_t>& data;
  bool is32;
  size_t start = 0, pos = 0, length = 0, valueLength = 0, consumed = 0;
  std::string key;
  bool stringTable = false;

  bool U16(uint16_t& v) {
    if (pos + 2 > data.size()) return false;
    v = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
    pos += 2;
    return true;
  }
  // The padding after the resource's last value may be left out (the compilers end the data
  // there); whatever follows is bounds-checked when it is read.
  bool Align() {
    // Rounding the absolute position equals rounding within the node, because the root starts at 0
    // and ChildStart steps by multiples of 4. The clamp keeps pos inside the data when the final
    // padding is absent.
    pos = std::min(Round4(pos), data.size());
    return true;
  }
  bool ReadHeader(size_t at, bool isStringTable) {
    start = pos = at;
    stringTable = isStringTable;
    uint16_t len = 0, vlen = 0, type = 0;
    if (!U16(len) || !U16(vlen) || (is32 && !U16(type))) return false;
    length = len;
    valueLength = vlen;
    // A zero length is refused because such a child would not move its parent forward. The other
    // tests reject a value larger than its node and a node that runs past the data.
    if (length == 0 || length < valueLength || start + length > data.size()) return false;
    key.clear();
    if (is32 && isStringTable) {
      // A 32-bit table key has a fixed size of eight hex digits and a terminator, which is read
      // but not kept. With the 6-byte header that makes 24 bytes, already a multiple of 4, so no
      // Align is needed.
      for (int i = 0; i < 9; ++i) {
        uint16_t c = 0;
        if (!U16(c)) return false;
        if (i < 8) key.push_back(static_cast<char>(c & 0xFF));
      }
      pos = start + 24;
    } else {
      for (;;) {
        uint16_t c = 0;
        if (is32) {
          if (!U16(c)) return false;
        } else {
          if (pos >= data.size()) return false;
          c = data[pos++];
        }
        if (!c) break;
        key.push_back(static_cast<char>(c & 0xFF));
      }
      if (!Align()) return false;
    }
    consumed = pos - start;
    // The key's padding may reach past an unrounded length, hence the comparison with the rounded
    // one.
    return consumed <= Round4(length);
  }
  bool ReadBinaryValue(std::vector<uint8_t>& out) {
    if (pos + valueLength > data.size()) return false;
    out.assign(data.begin() + static_cast<std::ptrdiff_t>(pos), data.begin() + static_cast<std::ptrdiff_t>(pos + valueLength));
    pos += valueLength;
    if (!Align()) return false;
    consumed = pos - start;
    return true;
  }
  // valueLength counts 16-bit characters in the 32-bit form and bytes in the 16-bit form. Stopping
  // early at a NUL does no harm to the walk, since the parent advances by the child's length and
  // not by what was consumed.
  bool ReadTextValue(std::string& text) {
    text.clear();
    if (is32) {
      size_t n = valueLength;
      for (size_t i = 0; i < n; ++i) {
        uint16_t c = 0;
        if (!U16(c)) return false;
        if (!c) break;  // the NUL (or a text shorter than its count)
        text.push_back(static_cast<char>(c & 0xFF));
      }
    } else {
      if (pos + valueLength > data.size()) return false;
      text.assign(reinterpret_cast<const char*>(&data[pos]), valueLength);
      pos += valueLength;
      // When the last byte is NUL the text is cut at its first NUL, which removes extra
      // terminators too. Without a final NUL the whole count is kept.
      if (!text.empty() && text.back() == '\0') text.resize(strnlen(text.c_str(), text.size()));
    }
    if (!Align()) return false;
    consumed = pos - start;
    return true;
  }
  bool AtEnd() const { return consumed >= length; }
  // The next child's start, and the child added to this node.
  size_t ChildStart() const { return start + Round4(consumed); }
  // Call this after a child is fully read; ChildStart then points at the next sibling. It fails
  // when the children outgrow the length this node declared.
  bool AddChild(const NodeReader& child) {
    consumed = Round4(consumed) + (child.stringTable ? child.length : Round4(child.length));
    return consumed <= Round4(length);
  }
};

}  // namespace

// Blocks are appended to blocks_, and fixed_ is filled before the children are checked. A false
// return can therefore leave a partly loaded document, which the caller must not go on using.
bool CVersionDoc::ReadResource(const std::vector<uint8_t>& data, bool is32) {
  NodeReader root{data, is32};
  std::vector<uint8_t> value;
  if (!root.ReadHeader(0, false) || root.key != "VS_VERSION_INFO" || !root.ReadBinaryValue(value) || value.size() != 52)
    return false;
  pf::ByteReader fixedIn(value);
  for (uint32_t& f : fixed_) f = fixedIn.U32();
  // The root holds a StringFileInfo and a VarFileInfo in either order, but a compiler writes
  // either one only when it holds something, and may write one of them twice: every child the
  // root holds is read, the tables of each StringFileInfo and the pairs of each Translation.
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  while (!root.AtEnd()) {
    NodeReader child{data, is32};
    if (!child.ReadHeader(root.ChildStart(), false)) return false;
    if (child.key == "StringFileInfo") {
      while (!child.AtEnd()) {
        NodeReader table{data, is32};
        if (!table.ReadHeader(child.ChildStart(), true)) return false;
        char* end = nullptr;
        unsigned long id = std::strtoul(table.key.c_str(), &end, 16);
        // The whole key must be hex digits, as strtoul has to stop at its end. "040904B0" gives
        // language 0x0409 and code page 0x04B0, which is 1200.
        if (table.key.empty() || *end) return false;
        auto block = std::make_unique<CVarInfoBlock>();
        block->language = static_cast<uint16_t>(id >> 16);
        block->codePage = static_cast<uint16_t>(id & 0xFFFF);
        // The vector owns the block; this pointer remains valid after the move because the block
        // itself stays where it is on the heap.
        CVarInfoBlock* b = block.get();
        blocks_.push_back(std::move(block));
        while (!table.AtEnd()) {
          NodeReader text{data, is32};
          std::string value;
          if (!text.ReadHeader(table.ChildStart(), false) || !text.ReadTextValue(value)) return false;
          b->AssignByKey(text.key, value);  // unknown keys are dropped
          if (!table.AddChild(text)) return false;
        }
        if (!child.AddChild(table)) return false;
      }
    } else if (child.key == "VarFileInfo") {
      if (child.valueLength != 0) return false;
      while (!child.AtEnd()) {
        NodeReader var{data, is32};
        if (!var.ReadHeader(child.ChildStart(), false) || !var.ReadBinaryValue(value)) return false;
        if (var.key == "Translation") {  // other pairs have no place in the editor and are dropped
          if (var.valueLength % 2) return false;
          pf::ByteReader pin(value);
          // Each pair is two 16-bit words. Two bytes left over after the last full pair are
          // ignored.
          for (size_t i = 0; i < value.size() / 4; ++i) {
            uint16_t a = pin.U16(), b = pin.U16();
            pairs.push_back({a, b});
          }
        }
        if (!child.AddChild(var)) return false;
      }
    } else {
      return false;
    }
    if (!root.AddChild(child)) return false;
  }
  // Without a Translation the blocks give it; without blocks each pair names an empty one.
  if (pairs.empty()) return true;
  if (blocks_.empty()) {
    for (auto [language, codePage] : pairs) {
      auto block = std::make_unique<CVarInfoBlock>();
      block->language = language;
      block->codePage = codePage;
      blocks_.push_back(std::move(block));
    }
    return true;
  }
  // The editor writes the Translation from its blocks, so one it cannot give back is refused.
  if (pairs.size() != blocks_.size()) return false;
  for (size_t i = 0; i < pairs.size(); ++i) {
    uint16_t l = blocks_[i]->language, c = blocks_[i]->codePage;
    // Pairs are matched to blocks by position, and either word order is accepted: block 040904B0
    // matches 0409 04B0 as well as 04B0 0409. WriteResource puts the language first in both cases.
    if (!(pairs[i] == std::make_pair(l, c) || pairs[i] == std::make_pair(c, l))) return false;
  }
  return true;
}

// Writes every node even after one fails to fit, and gathers the results in ok. When it returns
// false, data holds an unusable partial tree, so the result must be checked.
bool CVersionDoc::WriteResource(std::vector<uint8_t>& data, bool is32) const {
  data.clear();
  bool ok = true;
  NodeWriter root(data, is32, nullptr);
  // The second argument is the type word of the 32-bit header: 0 for binary data, 1 for text.
  root.WriteKey("VS_VERSION_INFO", 0);
  std::vector<uint8_t> fixedBytes;
  pf::ByteWriter fout(fixedBytes);
  for (uint32_t f : fixed_) fout.U32(f);
  root.WriteBinaryValue(fixedBytes.data(), fixedBytes.size());
  {
    NodeWriter strings(data, is32, &root);
    strings.WriteKey("StringFileInfo", 1);
    for (const auto& b : blocks_) {
      NodeWriter table(data, is32, &strings, true);
      table.WriteKey(b->Key(), 1);
      for (size_t m = 0; m < 12; ++m) {
        if (!kTextMembers[m].writtenWhenEmpty && b->texts[m].empty()) continue;
        NodeWriter text(data, is32, &table);
        text.WriteKey(kTextMembers[m].key, 1);
        text.WriteTextValue(b->texts[m]);
        ok &= text.Close();
      }
      // The table is closed after its texts and before strings, since Close adds the finished
      // length to the parent. Closing in another order would put a short length in the parent's
      // header.
      ok &= table.Close();
    }
    ok &= strings.Close();
  }
  {
    NodeWriter vars(data, is32, &root);
    vars.WriteKey("VarFileInfo", 1);
    NodeWriter translation(data, is32, &vars);
    translation.WriteKey("Translation", 0);
    std::vector<uint8_t> pairs;
    pf::ByteWriter pout(pairs);
    // Written in block order, the order in which ReadResource compares them again.
    for (const auto& b : blocks_) {
      pout.U16(b->language);
      pout.U16(b->codePage);
    }
    translation.WriteBinaryValue(pairs.data(), pairs.size());
    ok &= translation.Close();
    ok &= vars.Close();
  }
  ok &= root.Close();
  return ok;
}

// Needs site_ to be set, as the resource name and memory flags come from it. The numbers are taken
// from fixed_ and the texts from blocks_, with the same skipping of empty members as in
// WriteResource.
std::string CVersionDoc::WriteVersionScript() const {
  const FixedInfo& f = fixed_;
  std::string out = site_->GetResourceName() + "\tVERSIONINFO\t" + site_->GetMemoryFlagsText() + "\r\n";
  out += "  FILEVERSION\t" + FormatVersion(f[kFileVersionMS], f[kFileVersionLS]) + "\r\n";
  out += "  PRODUCTVERSION\t" + FormatVersion(f[kProductVersionMS], f[kProductVersionLS]) + "\r\n";
  out += "  FILEFLAGSMASK\tVS_FFI_FILEFLAGSMASK\r\n";
  out += "  FILEFLAGS\t" + FormatFlags(f[kFlags], true) + "\r\n";
  out += "  FILEOS\t" + OsSymbol(f[kFileOS]) + "\r\n";
  out += "  FILETYPE\t" + TypeSymbol(f[kFileType]) + "\r\n";
  out += "  FILESUBTYPE\t" + SubtypeSymbol(f[kFileType], f[kFileSubtype]) + "\r\n";
  out += "BEGIN\r\n    BLOCK \"StringFileInfo\"\r\n    BEGIN\r\n";
  for (const auto& b : blocks_) {
    const NameRow* lang = kLanguageNames.Find(b->language);
    const NameRow* cs = kCharsetNames.Find(b->codePage);
    // The names only fill a comment at the end of the line, so a language or charset without a row
    // is simply left blank there.
    out += "        BLOCK \"" + b->Key() + "\"\t//Block: language ID = " + (lang ? lang->display : "") +
           ", char set = " + (cs ? cs->display : "") + "\r\n        BEGIN\r\n";
    for (size_t m = 0; m < 12; ++m) {
      if (!kTextMembers[m].writtenWhenEmpty && b->texts[m].empty()) continue;
      std::string escaped;
      RU_EscapeRCString(b->texts[m], escaped);
      // The terminator is written as the two characters \0 inside the quotes, added after escaping
      // so that its backslash is not doubled.
      out += "            VALUE\t\"" + std::string(kTextMembers[m].key) + "\",\t\"" + escaped + "\\0\"\r\n";
    }
    out += "        END\r\n";
  }
  out += "    END\r\n    BLOCK \"VarFileInfo\"\r\n    BEGIN\r\n        VALUE\t\"Translation\"";
  for (const auto& b : blocks_) {
    char buf[32];
    // Language in hex, code page in decimal: U.S. English with Unicode gives ", 0x0409, 1200". The
    // block key above shows the same code page in hex, as 04B0.
    std::snprintf(buf, sizeof buf, ", 0x%04X, %d", b->language, b->codePage);
    out += buf;
  }
  return out + "\r\n    END\r\nEND\r\n";
}

}  // namespace tables
