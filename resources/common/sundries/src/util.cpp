// Small building blocks for binary resource files and resource scripts (see util.h).
#include "sundries/util.h"

#include <windows.h>

// Reads and writes the string forms of binary resources, handles paths and the current directory,
// and escapes text for resource scripts. The file forms differ in how a string's end is known: a
// count in front, a closing zero, or a count that the caller supplies. Wide forms map one byte to
// one 16-bit unit and back, with no code page conversion. Results go into the caller's string, and
// reading functions answer false when the input runs out.
void RU_WriteCountedString(pf::ByteWriter& out, std::string_view text) {
  out.U32(static_cast<uint32_t>(text.size()));
  out.Bytes(text);
}

bool RU_ReadCountedString(pf::ByteReader& in, std::string& text) {
  size_t start = in.position();
  uint32_t n = in.U32();
  std::string_view v = in.View(n);
  // Goes back to the count, so the caller finds the position where it was; text is not changed.
  if (!in.ok()) return in.Seek(start), false;
  text.assign(v);
  return true;
}

bool RU_ReadByteCountedString(pf::ByteReader& in, std::string& text) {
  std::string_view v = in.CountedString();
  if (!in.ok()) return false;
  text.assign(v);
  return true;
}

void RU_WriteWideChars(pf::ByteWriter& out, std::string_view text) {
  for (unsigned char c : text) out.U16(c);
}

bool RU_ReadWideChars(pf::ByteReader& in, int count, std::string& text) {
  // The room is checked before text is cleared, so a negative count or short input leaves the old
  // text.
  if (count < 0 || !in.Has(size_t(count) * 2)) return in.Fail(), false;
  text.clear();
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(in.U16() & 0xFF));
  return true;
}

void RU_WriteText16(pf::ByteWriter& out, std::string_view text) {
  RU_WriteWideChars(out, text);
  out.U16(0);
}

bool RU_ReadText16(pf::ByteReader& in, std::string& text) {
  // Cleared before reading, so a failure leaves text empty, unlike RU_ReadCountedString.
  text.clear();
  std::u16string units = in.TerminatedString16();
  if (!in.ok()) return false;
  for (char16_t u : units) text.push_back(static_cast<char>(u & 0xFF));
  return true;
}

void RU_WriteText8(pf::ByteWriter& out, std::string_view text) { out.TerminatedString(text); }

bool RU_ReadText8(pf::ByteReader& in, std::string& text) {
  text.clear();
  std::string_view v = in.TerminatedString();
  if (!in.ok()) return false;
  text.assign(v);
  return true;
}

void RU_WriteText(pf::ByteWriter& out, bool is32, std::string_view text) {
  is32 ? RU_WriteText16(out, text) : RU_WriteText8(out, text);
}

bool RU_ReadText(pf::ByteReader& in, bool is32, std::string& text) {
  return is32 ? RU_ReadText16(in, text) : RU_ReadText8(in, text);
}

void RU_AlignWriter(pf::ByteWriter& out, size_t base) {
  // Padding is counted from base, not from the start of the output: with base 4 and size 10 the
  // offset is 2, and two zero bytes follow.
  size_t off = (out.size() - base) % 4;
  if (off) out.Fill(0, 4 - off);
}

bool RU_AlignReader(pf::ByteReader& in, size_t base) {
  size_t off = (in.position() - base) % 4;
  return off ? in.Skip(4 - off) : true;
}

void RU_GetCurrentDir(std::string& dir) {
  char buf[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  // If the buffer is too small, the call returns the size it needs, so a count that does not fit
  // gives an empty string.
  dir.assign(buf, n < sizeof buf ? n : 0);
}

int RU_SetCurrentDir(const char* path) {
  std::string p = path ? path : "";
  // One trailing backslash goes, unless it follows the drive's colon or is the whole path.
  if (p.size() > 1 && p.back() == '\\' && p[p.size() - 2] != ':') p.pop_back();
  // The drive letter is taken in either case (the drive number counts from A = 1).
  if (p.size() >= 2 && p[1] == ':') {
    char letter = p[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (letter < 'A' || letter > 'Z') return -1;
    char root[4] = {letter, ':', '\0', '\0'};
    if (p.size() == 2 && !SetCurrentDirectoryA(root)) return -1;
  }
  return SetCurrentDirectoryA(p.c_str()) ? 0 : -1;
}

void RU_ReplaceFileName(std::string& path, std::string_view name) {
  size_t slash = path.rfind('\\');
  if (slash != std::string::npos) path.resize(slash + 1);
  path.append(name);
}

void RU_ReplaceExtension(std::string& path, std::string_view ext) {
  // The search stops at the last backslash, so a dot in a directory name is not cut: "a.b\c" with
  // ".rc" becomes "a.b\c.rc". The extension brings its own dot.
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] == '\\') break;
    if (path[i] == '.') {
      path.resize(i);
      break;
    }
  }
  path.append(ext);
}

void RU_AddDefaultExtension(std::string& path, std::string_view ext) {
  size_t slash = path.rfind('\\');
  size_t dot = path.rfind('.');
  // A dot counts as an extension only after the last backslash.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return;
  path.append(ext);
}

void RU_GetFileName(std::string_view path, std::string& name) {
  // The colon also ends the directory part, so "C:a.txt" gives "a.txt".
  size_t cut = path.find_last_of("\\:");
  name.assign(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

namespace {

std::string FullPath(const char* path) {
  char buf[MAX_PATH + 1] = {};
  DWORD n = GetFullPathNameA(path, sizeof buf, buf, nullptr);
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

}  // namespace

// The path is made absolute first, and the result keeps its closing backslash.
void RU_GetDirectory(const char* path, std::string& dir) {
  std::string full = FullPath(path);
  size_t cut = full.find_last_of("\\:");
  dir = cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
}

// Resolves name by switching the current directory for a moment. That directory belongs to the
// whole process, so other threads using relative paths are affected meanwhile.
void RU_MakeFullPath(const char* name, const char* dir, std::string& full) {
  std::string saved;
  RU_GetCurrentDir(saved);
  RU_SetCurrentDir(dir);
  full = FullPath(name);
  RU_SetCurrentDir(saved.c_str());
}

// Checks the directory, not the file: 0 if it exists or no directory could be worked out, 3
// otherwise.
int RU_CheckPath(const char* path) {
  std::string dir;
  RU_GetDirectory(path, dir);
  if (dir.empty()) return 0;
  // The backslash of a root such as "C:\" stays, since "C:" alone means the current directory on
  // that drive.
  if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.pop_back();
  DWORD attrs = GetFileAttributesA(dir.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 3;
}

void RU_EscapeBackslashes(std::string_view text, std::string& out) {
  out.clear();
  for (char c : text) {
    out.push_back(c);
    if (c == '\\') out.push_back('\\');
  }
}

void RU_EscapeRCString(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case 7: out += "\\a"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 13:
        // A CR LF pair becomes a single \n, so unescaping gives back LF alone; a lone CR keeps its
        // own escape.
        if (i + 1 < text.size() && text[i + 1] == 10) {
          out += "\\n";
          ++i;
        } else {
          out += "\\r";
        }
        break;
      case '"': out += "\"\""; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
}

// A doubled quote becomes one quote. An unknown escape yields the character after the backslash,
// which also turns two backslashes into one, and a backslash at the very end is kept.
void RU_UnescapeRCString(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      out.push_back('"');
      ++i;
    } else if (c == '\\' && i + 1 < text.size()) {
      char e = text[++i];
      switch (e) {
        case 'a': out.push_back(7); break;
        case 't': out.push_back(9); break;
        case 'n': out.push_back(10); break;
        case 'r': out.push_back(13); break;
        default: out.push_back(e);
      }
    } else {
      out.push_back(c);
    }
  }
}

// Bytes from 128 up become a backslash and three octal digits: 0xE9 is 233, which gives 3, 5 and
// 1, so \351. The fixed length keeps a digit that follows in the text apart from the escape.
void RU_EscapeHighChars(std::string_view text, std::string& out) {
  out.clear();
  for (unsigned char c : text) {
    if (c < 128) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('\\');
      out.push_back(static_cast<char>('0' + (c >> 6)));
      out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
      out.push_back(static_cast<char>('0' + (c & 7)));
    }
  }
}
