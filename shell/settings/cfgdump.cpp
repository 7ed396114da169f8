// The configuration file listing (see cfgdump.h).
#include "cfgdump.h"

#include <cstdarg>
#include <cstdio>

#include "cfgbytes.h"

namespace atrium::CfgDump {
namespace {

// Turns a configuration file's bytes into text, one line per field or record, by walking them once
// from front to back. A single reader is handed from step to step: header, option block, two
// exception lists, palette block, workspace records. The format has no way to find a later part
// except by reading all before it, so each step must consume exactly its own bytes. Past the end
// the reader gives zeros and marks itself short; the loops and stage ends test that mark and close
// the listing with "short file".
struct CdField {
  // Counted from the start of the option block, which follows four header bytes: tab width at 8 is
  // at byte 12 of the file.
  size_t offset;
  int width;  // 1, 2 (16-bit), -2 (16-bit signed), -4 (32-bit signed), 4 (32-bit)
  const char* name;
};

// Must stay in ascending order and keep the entries at 40, 152 and 156: Dump lists the unnamed
// stretches 28-39, 64-151 and 153-155 when it reaches them. The last entry ends at 168 + 4 = 172,
// the block's size.
const CdField kCdFields[] = {
    {0, 1, "save workspace set on exit"}, {1, 1, "flip screen"}, {2, 1, "reserved 2"},
    {3, 1, "reserved 3"}, {4, 1, "reserved 4"}, {5, 1, "assembly opcodes"},
    {6, 1, "assembly display flags"}, {7, 1, "functions of current module"}, {8, 2, "tab width"},
    {10, 1, "char pointers as strings"}, {11, 1, "class display"}, {12, 1, "alternate class display"},
    {13, 1, "flag bits"}, {14, -2, "screen width"}, {16, -2, "screen height"}, {18, 2, "reserved 18"},
    {20, -2, "main x"}, {22, -2, "main y"}, {24, -2, "main width"}, {26, -2, "main height"},
    {40, -4, "work area left"}, {44, -4, "work area top"}, {48, -4, "work area right"},
    {52, -4, "work area bottom"}, {56, 2, "current workspace"}, {58, 1, "new workspace flag 1"},
    {59, 1, "fifth toolbox flag"}, {60, 1, "new workspace flag 2"}, {61, 1, "reserved 61"},
    {62, 1, "main window spans screen"}, {63, 1, "padding 63"}, {152, 1, "environment flags"},
    {156, -4, "native exception count"}, {160, 4, "reserved 160"}, {164, -4, "java exception count"},
    {168, 4, "reserved 168"},
};

// Lets the compiler check the arguments against the format; 2 and 3 are the positions of the
// format and of the first variable argument.
void CdLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CdLine(std::string& out, const char* format, ...) {
  // A line longer than 511 characters is cut; the newline is added afterwards, so a cut line still
  // ends properly.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  out += buffer;
  out += '\n';
}

std::string CdHex(const uint8_t* p, size_t n) {
  std::string s;
  char two[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", p[i]);
    s += two;
  }
  return s;
}

std::string CdQuoted(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') s += '\\';
    // The cast matters where char is signed: a byte such as 0xE4 would otherwise be negative,
    // count as below 32 and be escaped. As it is, bytes from 127 up pass through unchanged.
    if (static_cast<unsigned char>(c) < 32) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned char>(c));
      s += esc;
    } else {
      s += c;
    }
  }
  return s + "\"";
}

void CdPlacement(std::string& out, const char* lead, CfgBytes::Reader& in) {
  // A placement takes 20 bytes. The reads stand in declarations because these run left to right;
  // as arguments of one call their order would be unspecified.
  int16_t x = static_cast<int16_t>(in.U16()), y = static_cast<int16_t>(in.U16());
  int16_t w = static_cast<int16_t>(in.U16()), h = static_cast<int16_t>(in.U16());
  uint32_t invisible = in.U8(), maximised = in.U8(), font = in.U8(), reserved = in.U8();
  uint32_t colour = in.U32(), reserved2 = in.U32();
  CdLine(out, "%sx %d y %d width %d height %d invisible %u maximised %u font %u reserved %u colour 0x%06X reserved %u",
         lead, x, y, w, h, invisible, maximised, font, reserved, colour, reserved2);
}

bool CdExceptions(std::string& out, const char* title, CfgBytes::Reader& in) {
  const uint32_t count = in.U16();
  CdLine(out, "%s exceptions %u", title, count);
  for (uint32_t i = 0; i < count && !in.Short(); ++i) {
    uint32_t code = in.U32(), action = in.U8(), length = in.U16();
    // Sized by what is left, so a cut name is listed without padding. With length 10 and 4 bytes
    // left, the name gets 4 bytes and the extra read below runs past the end, which stops the loop
    // after this line.
    std::string name(length < in.Left() ? length : in.Left(), '\0');
    in.Bytes(name.data(), name.size());
    if (name.size() < length) in.U8();  // marks the stream short
    CdLine(out, "  0x%08X action %u %s", code, action, CdQuoted(name).c_str());
  }
  return !in.Short();
}

}  // namespace

std::string Dump(const std::vector<uint8_t>& bytes, size_t paletteBytes) {
  std::string out;
  CfgBytes::Reader in(bytes.data(), bytes.size());
  const uint32_t magic = in.U16(), version = in.U16();
  CdLine(out, "magic 0x%04X", magic);
  CdLine(out, "version %u", version);
  uint8_t block[172];
  in.Bytes(block, sizeof block);
  // The header and the block need 4 + 172 = 176 bytes; with fewer, only magic and version are
  // listed.
  if (in.Short()) return out + "short file\n";
  CdLine(out, "option block");
  for (const CdField& f : kCdFields) {
    // The unnamed stretches in their places.
    if (f.offset == 40) CdLine(out, "   28 reserved %s", CdHex(block + 28, 12).c_str());
    if (f.offset == 152) {
      // 22 colours of 4 bytes fill 64 to 151 exactly, up to the field at 152.
      for (int i = 0; i < 22; ++i) {
        const uint8_t* c = block + 64 + 4 * i;
        CdLine(out, "  %3d colour %d 0x%08X", 64 + 4 * i, i, c[0] | (c[1] << 8) | (c[2] << 16) | (uint32_t(c[3]) << 24));
      }
    }
    if (f.offset == 156) CdLine(out, "  153 padding %s", CdHex(block + 153, 3).c_str());
    const uint8_t* p = block + f.offset;
    uint32_t u = 0;
    switch (f.width) {
      case 1: CdLine(out, "  %3zu %s %u", f.offset, f.name, p[0]); break;
      case 2: CdLine(out, "  %3zu %s %u", f.offset, f.name, p[0] | (p[1] << 8)); break;
      case -2: CdLine(out, "  %3zu %s %d", f.offset, f.name, static_cast<int16_t>(p[0] | (p[1] << 8))); break;
      default:
        // Widths 4 and -4 both land here; the top byte is widened to unsigned first so that its
        // shift cannot overflow an int.
        u = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
        if (f.width == 4) CdLine(out, "  %3zu %s %u", f.offset, f.name, u);
        else CdLine(out, "  %3zu %s %d", f.offset, f.name, static_cast<int32_t>(u));
        break;
    }
  }
  if (!CdExceptions(out, "java", in) || !CdExceptions(out, "native", in)) return out + "short file\n";
  // Nothing read here tells the palette's size, so a wrong paletteBytes shifts every workspace
  // record after it.
  if (paletteBytes) {
    std::vector<uint8_t> palette(paletteBytes);
    in.Bytes(palette.data(), palette.size());
    CdLine(out, "palette state %s", CdHex(palette.data(), palette.size()).c_str());
  }
  const uint32_t sets = in.U16();
  CdLine(out, "workspaces %u", sets);
  // A set without windows takes 3 + 25 * 2 + 5 * 72 + 50 + 2 + 1 + 20 = 486 bytes. A record cut
  // short is still listed to its end, with zeros for what is lacking.
  for (uint32_t s = 0; s < sets && !in.Short(); ++s) {
    uint8_t flags[3];
    in.Bytes(flags, 3);
    CdLine(out, "workspace record %u flags %u %u %u", s + 1, flags[0], flags[1], flags[2]);
    for (int kind = 0; kind < 25 && !in.Short(); ++kind) {
      const uint32_t count = in.U16();
      if (count) CdLine(out, "  kind %d windows %u", kind, count);
      for (uint32_t n = 0; n < count && !in.Short(); ++n) {
        CdPlacement(out, "    ", in);
        // The entry's own kind byte, not the list it stands in, decides how many bytes follow: 36,
        // 2, 1, 260 + 2 or none.
        const uint32_t entryKind = in.U8();
        switch (entryKind) {
          case 24: {
            uint8_t graph[36];
            in.Bytes(graph, sizeof graph);
            CdLine(out, "    kind 24 data %s", CdHex(graph, sizeof graph).c_str());
            break;
          }
          case 11: CdLine(out, "    kind 11 value %u", in.U16()); break;
          case 9: CdLine(out, "    kind 9 byte %u", in.U8()); break;
          case 6: {
            std::string path = in.Fixed(260);
            const uint32_t line = in.U16();
            CdLine(out, "    kind 6 path %s line %u", CdQuoted(path).c_str(), line);
            break;
          }
          default: CdLine(out, "    kind %u", entryKind); break;
        }
      }
    }
    for (int t = 0; t < 5; ++t) {
      uint8_t layout[72];
      in.Bytes(layout, sizeof layout);
      CdLine(out, "  toolbox %d %s", t + 1, CdHex(layout, sizeof layout).c_str());
    }
    std::string name = in.Fixed(50);
    const uint32_t number = in.U16(), active = in.U8();
    CdLine(out, "  name %s number %u active kind %u", CdQuoted(name).c_str(), number, active);
    CdPlacement(out, "  last source ", in);
  }
  if (in.Short()) return out + "short file\n";
  // Left-over bytes are reported but do not make the file short.
  if (in.Left()) CdLine(out, "trailing bytes %zu", in.Left());
  return out;
}

}  // namespace atrium::CfgDump
