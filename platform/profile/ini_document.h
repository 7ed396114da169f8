// The text of one profile (INI) file as lines, with an index of its sections and entries, and the
// edits that WritePrivateProfile* make. Untouched lines keep their bytes and line ends exactly.
//
// Reading rules:
//  - A line is trimmed of blanks (space, tab, CR, VT, FF) before it is looked at.
//  - "[name]" starts a section; the name is what lies between '[' and the first ']' (or the line's
//    end when ']' is missing), trimmed. Text after ']' is ignored.
//  - A line starting with ';' is a comment; blank lines are ignored.
//  - "key=value" inside a section is an entry; key and value are trimmed. A line without '=' is an
//    entry whose key is the whole line and whose value is empty. Lines before the first section
//    belong to no section and are never seen.
//  - Section and key names compare without regard to case (Windows-1252 letters); the first
//    section of a name and, within it, the first entry of a key win. Later sections of the same
//    name are neither read nor written.
#pragma once

#include <pf/export.h>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pf::profile {

struct IniEntry {
  std::string key;    // trimmed, case as in the file
  std::string value;  // trimmed, quotes kept
  bool hasEquals = false;
  size_t line = 0;
};

struct IniSection {
  std::string name;  // case as in the file
  size_t headerLine = 0;
  size_t endLine = 0;  // one past the section's last line (the next header or the end)
  std::vector<IniEntry> entries;
  std::unordered_map<std::string, size_t> firstEntry;  // upper-case key -> index into entries
};

class PFAPI IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view text);

  // Sections in file order, each name once (first spelling).
  std::vector<std::string> SectionNames() const;
  const IniSection* FindSection(std::string_view name) const;
  const IniEntry* FindEntry(std::string_view section, std::string_view key) const;

  // Edits. Each answers whether the text changed.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);
  // Replaces the section's lines by `lines` ("key=value" or any text), creating it when missing.
  bool ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

  std::string Text() const;

 private:
  struct Line {
    std::string text;
    std::string eol;  // "\r\n", "\n" or "" (last line without an end)
  };

  void Reindex();
  IniSection* FindSectionMutable(std::string_view name);
  std::string NewLineEnd() const;
  // Index of the line after which a new line of the section goes: its last non-blank line.
  size_t LastContentLine(const IniSection& s) const;
  void InsertLines(size_t at, const std::vector<std::string>& texts);
  void AppendSection(std::string_view section, const std::vector<std::string>& body);

  std::vector<Line> lines_;
  std::vector<IniSection> sections_;
  std::unordered_map<std::string, size_t> firstSection_;  // upper-case name -> index
};

// Upper case of a name as the profile functions compare names.
std::string UpperName(std::string_view s);
// Trims the blanks the profile functions trim.
std::string_view TrimBlanks(std::string_view s);

}  // namespace pf::profile
