// Registry keys in memory and the hive file's text form (described in reg_tree.h).
#include "reg_tree.h"
#include "pfi/filetime.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "ini_document.h"  // UpperName
#include "pfi/paths.h"

namespace pf::profile {

namespace {

// Binary search by the upper-case form: gives the first subkey not less than `upper`, so callers
// must still compare for equality. It works only while `subkeys` stays sorted.
auto LowerBound(const std::vector<std::unique_ptr<RegKey>>& v, const std::string& upper) {
  return std::lower_bound(v.begin(), v.end(), upper,
                          [](const std::unique_ptr<RegKey>& k, const std::string& u) { return k->upper < u; });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits a line into blank-separated tokens (the format never has blanks inside a token).
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    size_t sp = line.find(' ', i);
    if (sp == std::string_view::npos) sp = line.size();
    out.push_back(line.substr(i, sp - i));
    // Steps over exactly one blank, so two blanks in a row give an empty token and the line no
    // longer has the four tokens ParseHive wants.
    i = sp + 1;
  }
  return out;
}

bool Quoted(std::string_view tok, std::string& out) {
  // The size test keeps a lone quote from serving as both the opening and the closing one.
  if (tok.size() < 2 || tok.front() != '"' || tok.back() != '"') return false;
  return UnescapeRegText(tok.substr(1, tok.size() - 2), out);
}

bool Number(std::string_view tok, unsigned long long& out) {
  if (tok.empty() || tok.size() > 20) return false;
  unsigned long long v = 0;
  for (char c : tok) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  out = v;
  return true;
}

// Writes the key's line, then its values, then recurses into the subkeys. ParseHive attaches each
// V line to the last K line, so the values must come before any subkey.
void WriteKey(const RegKey& k, const std::string& path, std::string& out) {
  out += "K \"" + EscapeRegText(path) + "\" " + std::to_string(k.lastWrite) + " \"" + EscapeRegText(k.className) +
         "\"\n";
  for (const RegValue& v : k.values) {
    out += "V \"" + EscapeRegText(v.name) + "\" " + std::to_string(v.type) + " \"" + EscapeRegText(v.data) + "\"\n";
  }
  // The root's path is empty, so its children get no leading '\': "Software", then
  // "Software\Classes".
  for (const auto& s : k.subkeys) WriteKey(*s, path.empty() ? s->name : path + "\\" + s->name, out);
}

}  // namespace

RegKey* RegKey::FindSub(std::string_view name) const {
  std::string u = UpperName(name);
  auto it = LowerBound(subkeys, u);
  return it != subkeys.end() && (*it)->upper == u ? it->get() : nullptr;
}

// The position comes from `upper`, so a name already present in another case would end up as a
// second, equal entry; callers try FindSub first.
RegKey* RegKey::AddSub(std::string_view name) {
  auto k = std::make_unique<RegKey>();
  k->name = std::string(name);
  k->upper = UpperName(name);
  k->lastWrite = RegNow();
  auto it = LowerBound(subkeys, k->upper);
  // Inserting moves only the owning pointers, so RegKey pointers to sibling keys stay valid.
  return subkeys.insert(it, std::move(k))->get();
}

bool RegKey::RemoveSub(std::string_view name) {
  std::string u = UpperName(name);
  auto it = LowerBound(subkeys, u);
  if (it == subkeys.end() || (*it)->upper != u) return false;
  subkeys.erase(it);
  return true;
}

RegValue* RegKey::FindValue(std::string_view name) {
  for (RegValue& v : values) {
    if (EqualNoCase(v.name, name)) return &v;
  }
  return nullptr;
}

bool RegKey::RemoveValue(std::string_view name) {
  RegValue* v = FindValue(name);
  if (!v) return false;
  // The pointer's offset from the start of the array is the value's index. Later values move down
  // one place, so enumeration indexes shift and RegValue pointers from there on go stale.
  values.erase(values.begin() + (v - values.data()));
  return true;
}

ULONGLONG RegNow() { return pf::HostNowFileTime(); }

std::string EscapeRegText(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // Unsigned, so that bytes from 0x80 up give table indexes 0 to 15: 0xE9 becomes "%E9" through 14
  // and 9.
  for (unsigned char c : s) {
    if (c > 0x20 && c < 0x7F && c != '%' && c != '"') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Accepts either case of hex digit, and escapes of bytes that need none ("%41" reads as 'A'). On
// failure `out` keeps what was decoded so far.
bool UnescapeRegText(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%41" passes with i = 0 and size 3, "%4" fails.
      if (i + 2 >= s.size()) return false;
      int h = HexDigit(s[i + 1]);
      int l = HexDigit(s[i + 2]);
      if (h < 0 || l < 0) return false;
      out += static_cast<char>(h * 16 + l);
      i += 2;
    } else if (c == '"' || static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      return false;
    } else {
      out += c;
    }
  }
  return true;
}

std::string SerializeHive(const RegKey& root, const std::string& writeId) {
  std::string out = "PFREG 1 " + writeId + "\n";
  WriteKey(root, "", out);
  out += "END\n";
  return out;
}

// Works on a whole file or just its first bytes, which is how Refresh checks for a new version
// without reading everything. The newline must be within the bytes given, or the answer is empty.
std::string HiveWriteId(std::string_view first) {
  constexpr std::string_view kHead = "PFREG 1 ";
  if (first.substr(0, kHead.size()) != kHead) return std::string();
  first.remove_prefix(kHead.size());
  size_t nl = first.find('\n');
  if (nl == std::string_view::npos) return std::string();
  return std::string(first.substr(0, nl));
}

std::string NewWriteId() {
  static std::atomic<unsigned long long> counter{0};
  static const unsigned long long seed = [] {
    std::random_device rd;
    return (static_cast<unsigned long long>(rd()) << 32) ^ rd();
  }();
  char buf[64];
  // At most 16 + 1 + 8 + 1 + 16 = 42 characters, which fits the buffer. The counter separates ids
  // within a process, and the process id separates a forked child that inherits the seed and
  // counter.
  std::snprintf(buf, sizeof buf, "%016llx-%x-%llx", seed, static_cast<unsigned>(::getpid()), ++counter);
  return buf;
}

// Fills `root` as it goes, so after a false answer it may hold part of a hive and must be thrown
// away, as Refresh does.
bool ParseHive(std::string_view text, RegKey& root, std::string& writeId) {
  root.subkeys.clear();
  root.values.clear();
  root.className.clear();
  std::vector<std::string_view> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t nl = text.find('\n', i);
    if (nl == std::string_view::npos) return false;  // every line of a whole file ends
    lines.push_back(text.substr(i, nl - i));
    i = nl + 1;
  }
  if (lines.size() < 2 || lines.back() != "END") return false;
  writeId = HiveWriteId(text);
  // SerializeHive puts the id in unescaped, so a blank in it means a malformed first line.
  if (writeId.empty() || writeId.find(' ') != std::string::npos) return false;
  RegKey* current = nullptr;
  for (size_t n = 1; n + 1 < lines.size(); ++n) {
    std::vector<std::string_view> t = Tokens(lines[n]);
    if (t.size() == 4 && t[0] == "K") {
      std::string path, cls;
      unsigned long long when = 0;
      if (!Quoted(t[1], path) || !Number(t[2], when) || !Quoted(t[3], cls)) return false;
      RegKey* k = &root;
      size_t p = 0;
      // An empty path skips the loop and leaves `k` at the root. The `<=` gives a trailing '\' one
      // more round, where the empty component is refused.
      while (!path.empty() && p <= path.size()) {
        size_t sep = path.find('\\', p);
        if (sep == std::string::npos) sep = path.size();
        std::string_view comp = std::string_view(path).substr(p, sep - p);
        if (comp.empty()) return false;
        RegKey* sub = k->FindSub(comp);
        // AddSub stamps the current time; the key named by the line gets its stored time below,
        // while a parent made here keeps the stamp unless its own K line follows.
        k = sub ? sub : k->AddSub(comp);
        p = sep + 1;
      }
      k->lastWrite = when;
      k->className = std::move(cls);
      current = k;
    } else if (t.size() == 4 && t[0] == "V" && current) {
      RegValue v;
      unsigned long long type = 0;
      if (!Quoted(t[1], v.name) || !Number(t[2], type) || type > 0xFFFFFFFFULL || !Quoted(t[3], v.data)) return false;
      v.type = static_cast<DWORD>(type);
      // Names compare without case, so "Path" and "PATH" under one key make the whole hive
      // invalid.
      if (current->FindValue(v.name)) return false;
      current->values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace pf::profile
