// The project generator's translation core (see xlit.h).
#include "sprout/xlit.h"

#include <cctype>
#include <cstdio>

namespace sprout {

namespace {

// Fills the tokens of a template line with a project's names and formats GUIDs as text.
// BuildTokenTable flattens a finished scan into one list, SetGuidTokens can then put a GUID into
// it, and TranslateLine runs a line through ReplaceToken once for each entry. The order of entries
// matters, since a later entry also sees the text put in by an earlier one.
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

const TokenEntry* TokenTable::FindByName(std::string_view name) const {
  for (const TokenEntry& e : entries)
    if (EqualNoCase(e.name, name)) return &e;
  return nullptr;
}

pf::Result<TokenTable> BuildTokenTable(const CIniScan& scan) {
  TokenTable table;
  for (const auto& section : scan.Sections()) {
    for (const auto& t : section->tokens) {
      // Exactly kMaxTokens entries fit; one more fails the whole build.
      if (table.entries.size() == kMaxTokens) return pf::MakeError("Unable to initialize token symbols.");
      table.entries.push_back(TokenEntry{t->name, t->replacement, t->flags});
    }
  }
  return table;
}

// A result must stay below capacity - 1, so a capacity of 256 allows at most 254 characters. On
// false, out may hold a partial line. Names are matched by exact case here, unlike in FindByName.
bool ReplaceToken(std::string_view line, const TokenEntry& entry, int mode, std::string* out, size_t capacity) {
  const size_t limit = capacity - 1;
  out->clear();
  // An empty name would match at every step without moving forward, so the line is passed through.
  if (entry.name.empty()) {
    if (line.size() >= limit) return false;
    out->assign(line);
    return true;
  }
  std::string_view rest = line;
  while (true) {
    if (out->size() >= limit) return false;
    size_t at = rest.find(entry.name);
    if (at == std::string_view::npos) {
      if (out->size() + rest.size() >= limit) return false;
      out->append(rest);
      return true;
    }
    if (out->size() + at >= limit) return false;
    out->append(rest.substr(0, at));
    // The search goes on behind the match, so a replacement that contains its own token is not
    // expanded again in this call.
    rest = rest.substr(at + entry.name.size());
    std::string piece;
    switch (mode) {
      case kModeQuoted: {
        piece = '"' + entry.replacement;
        // An extension after the name goes inside the quotes.
        if (!rest.empty() && rest[0] == '.') {
          // For @N@.h with the replacement hello, this takes .h from the rest and gives "hello.h"
          // with the quotes around both.
          size_t n = 1;
          while (n < rest.size() && IsAlnum(rest[n])) ++n;
          piece.append(rest.substr(0, n));
          rest = rest.substr(n);
        }
        piece += '"';
        break;
      }
      case kModeIdentifier:
        piece = entry.replacement;
        for (char& c : piece)
          if (!IsAlnum(c)) c = '_';
        break;
      default:
        piece = entry.replacement;
        break;
    }
    if (out->size() + piece.size() >= limit) return false;
    out->append(piece);
  }
}

// The caller's out is written only when every entry has succeeded.
bool TranslateLine(const TokenTable& table, std::string_view line, int fileMode, std::string* out,
                   const TokenEntry** failed, size_t capacity) {
  if (failed) *failed = nullptr;
  std::string current(line), next;
  for (const TokenEntry& e : table.entries) {
    int mode = fileMode;
    // Class tokens become identifiers whatever the file mode, so a replacement my-app is written
    // as my_app.
    if (e.flags & kTokClass)
      mode = kModeIdentifier;
    else if (fileMode == kModeQuoted && (current.find(".DEF") != std::string::npos ||
                                         current.find(".OPN") != std::string::npos ||
                                         current.find(".PRJ") != std::string::npos))
      mode = kModePlain;
    if (!ReplaceToken(current, e, mode, &next, capacity)) {
      if (failed) *failed = &e;
      return false;
    }
    current.swap(next);
  }
  *out = std::move(current);
  return true;
}

std::string GuidInitializer(const GUID& g) {
  char text[128];
  std::snprintf(text, sizeof text,
                "{0x%08lx,0x%04x,0x%04x,{0x%02x,0x%02x,0x%02x,0x%02x,0x%02x,0x%02x,0x%02x,0x%02x}}",
                static_cast<unsigned long>(g.Data1), unsigned(g.Data2), unsigned(g.Data3), unsigned(g.Data4[0]),
                unsigned(g.Data4[1]), unsigned(g.Data4[2]), unsigned(g.Data4[3]), unsigned(g.Data4[4]),
                unsigned(g.Data4[5]), unsigned(g.Data4[6]), unsigned(g.Data4[7]));
  return text;
}

// Gives 36 characters without braces; GuidRegistryForm adds those.
std::string GuidPlainForm(const GUID& g) {
  char text[48];
  std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned long>(g.Data1), unsigned(g.Data2), unsigned(g.Data3), unsigned(g.Data4[0]),
                unsigned(g.Data4[1]), unsigned(g.Data4[2]), unsigned(g.Data4[3]), unsigned(g.Data4[4]),
                unsigned(g.Data4[5]), unsigned(g.Data4[6]), unsigned(g.Data4[7]));
  return text;
}

std::string GuidRegistryForm(const GUID& g) { return "{" + GuidPlainForm(g) + "}"; }

// Only the first entry of each name is set, and a table without them is left as it is.
void SetGuidTokens(TokenTable* table, const GUID& g) {
  bool first = false, second = false;
  for (TokenEntry& e : table->entries) {
    if (!first && EqualNoCase(e.name, "@_GUIID1_@")) {
      e.replacement = GuidInitializer(g);
      first = true;
    } else if (!second && EqualNoCase(e.name, "@_GUIID2_@")) {
      e.replacement = GuidRegistryForm(g);
      second = true;
    }
  }
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 32 || c == '\\' || c == '/' || c == ':') return false;
  return true;
}

}  // namespace sprout
