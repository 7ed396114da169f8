// Files, texts and the template expander of the class wizard.
#include <windows.h>

#include <cstring>

#include "dbgutil.h"
#include "hookwright.h"

const char kHwNotSet[] = "Error - Uninitialized";
const char kHwNotSetLow[] = "Error - uninitialized";
const char kHwCaption[] = "Hookwright";

static const char kSrcTemplx[] = "hwtemplx.cpp";

// A missing path and a directory both come back with ok unset. Size and time are each joined from
// two 32-bit halves; the time stays in FILETIME units of 100 ns.
HwFileStatus HwStat(const std::string& path) {
  HwFileStatus st;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return st;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return st;
  st.ok = true;
  st.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  st.mtime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  return st;
}

// Bytes arrive unchanged, line ends and Ctrl-Z included. A read error midway returns false but
// leaves what was read so far in out, so callers must check the result.
bool HwReadFile(const std::string& path, std::string& out) {
  out.clear();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  for (;;) {
    if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes is the end of the file.
    if (got == 0) break;
    out.append(buffer, got);
  }
  CloseHandle(h);
  return ok;
}

// Each line keeps its '\n', every '\r' is dropped and a Ctrl-Z (26) ends the text: "a\r\nb" gives
// "a\n" and "b". Offsets into these lines therefore don't match offsets in the raw file.
std::vector<std::string> HwTextLines(const std::string& raw) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : raw) {
    if (c == 26) break;
    if (c == '\r') continue;
    line += c;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string HwUpper(const std::string& s) {
  std::string u = s;
  if (!u.empty()) CharUpperBuffA(u.data(), static_cast<DWORD>(u.size()));
  return u;
}

bool HwEqualNoCase(const std::string& a, const std::string& b) { return HwUpper(a) == HwUpper(b); }

// A drive letter without a slash is not full: "C:\a.h" passes, "C:a.h" doesn't. A leading slash is
// enough without a drive.
bool HwIsFullPath(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '\\' || name[0] == '/') return true;
  return name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// ---- template expander ----

namespace {

const char kUnavailable[] = "/** Template Error: Substitution String Unavailable **/";
const char kUnknownCode[] = "/** Template Error: Unknown Substitution **/";
const char kUnknownCondition[] = "/** Template Error: Unknown Condition **/";

std::string FileNamePart(const std::string& path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

void cTemplateContext::SetFiles(const char* header, const char* source, const char* project) {
  headerFile = header ? header : "";
  sourceFile = source ? source : "";
  projectFile = project ? project : "";
}

// Bit 1 of flags appends to out instead of replacing it. An error doesn't stop the expansion: a
// marker goes into the text, the rest is still expanded, and the result is 0. A null template
// counts as success.
int cTemplateContext::Expand(const char* templ, std::string& out, int flags) {
  if (!templ) return 1;
  if (!(flags & 1)) out.clear();
  bool ok = true;
  const char* p = templ;
  auto fail = [&](const char* marker, bool report) {
    out += marker;
    ok = false;
    if (report) AssertionFailed(marker, kSrcTemplx, 1);
  };
  while (*p) {
    const char* run = p;
    while (*p && *p != '$' && *p != '?') ++p;
    out.append(run, static_cast<size_t>(p - run));
    if (!*p) break;
    if (*p == '$') {
      char code = p[1];
      // A '$' that ends the template advances by one only, so that p stops on the terminator and
      // not behind it.
      p += code ? 2 : 1;
      const char* value = nullptr;
      // Declared outside the switch because value may point into it until the text is appended.
      std::string file;
      bool known = true;
      switch (code) {
        case 'c': value = className; break;
        case 'b': value = baseName; break;
        case 'h': if (!headerFile.empty()) { file = FileNamePart(headerFile); value = file.c_str(); } break;
        case 'H': if (!headerFile.empty()) value = headerFile.c_str(); break;
        case 's': if (!sourceFile.empty()) { file = FileNamePart(sourceFile); value = file.c_str(); } break;
        case 'S': if (!sourceFile.empty()) value = sourceFile.c_str(); break;
        case 'p': if (!projectFile.empty()) { file = FileNamePart(projectFile); value = file.c_str(); } break;
        case 'd': value = dialogId; break;
        case 'x': value = externalName; break;
        case 'g': value = classIdText; break;
        // Unlike the other context values, a null here or for 'D' is legal and expands to nothing;
        // Generate passes a null includeLine when there is no project header.
        case 'C': value = includeLine ? includeLine : ""; break;
        case 'D': value = kindText ? kindText : ""; break;
        case 'm': value = "m_"; break;
        case '$': value = "$"; break;
        default: known = false; break;
      }
      if (!known) fail(kUnknownCode, true);
      else if (!value) fail(kUnavailable, true);
      else out += value;
      continue;
    }
    // A condition: at the start of a line, or right behind another condition.
    const bool lineStart = p == templ || p[-1] == '\n' || (p - templ >= 2 && p[-2] == '?');
    char letter = p[1];
    p += letter ? 2 : 1;
    uint32_t bit = 0;
    switch (letter) {
      case 'o': bit = tsAutomation; break;
      case 'c': bit = tsCreatable; break;
      case 'n': bit = tsNewFile; break;
      case 's': bit = tsComments; break;
      case '?': out += '?'; break;
      default: fail(kUnknownCondition, false); break;
    }
    if (bit && !(switches & bit)) {
      while (*p && *p != '\n') ++p;
      if (*p == '\n' && lineStart) ++p;
    }
  }
  return ok ? 1 : 0;
}

// The array ends with a null pointer. The first failing entry stops the loop, with the text up to
// and including its marker left in out.
int cTemplateContext::ExpandLines(const char* const* lines, std::string& out, int flags) {
  if (!lines) return 0;
  if (!(flags & 1)) out.clear();
  for (; *lines; ++lines)
    if (!Expand(*lines, out, 1)) return 0;
  return 1;
}

// Inserted values are not scanned again, so the '$' signs of the long placeholders survive: "$c"
// becomes "$CLASS$". If anything fails to expand, the text is returned unchanged.
std::string ExpandClassBasePlaceholders(const std::string& text) {
  cTemplateContext context;
  context.className = "$CLASS$";
  context.baseName = "$BASE$";
  std::string out;
  if (!context.Expand(text.c_str(), out, 0)) return text;
  return out;
}
