// The template description reader: tokens.ini of an application template read into sections of
// tokens, the look-ups the wizard pages and the generator make, and the default class and file
// names derived from the project name.
//
// tokens.ini is a text file of lines of at most 511 characters. "[Name]" starts a section; every
// other non-empty line is a token "name=replacement,item,item,...", where an item is a type word
// (text, class, binary, token, docclass, ignore, yeartext; any case), a "description" in double
// quotes, or a [source,header] pair naming two FileNames tokens. Nothing is trimmed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sprout/host.h"

namespace sprout {

// Type bits of a token.
enum TokenFlags : uint32_t {
  kTokText = 0x01,      // the file named is translated token by token ("text", "yeartext")
  kTokClass = 0x02,     // a class name the user may change
  kTokBinary = 0x04,    // the file named is copied unchanged (through LZ expansion)
  kTokToken = 0x08,     // a plain substitution token
  kTokDocClass = 0x10,  // with class: a document class that gets a type-library source
  kTokIgnore = 0x20,    // not shown in the token grids; no file is produced for it
};

// How FindToken compares its key.
enum TokenMatch : int { kMatchReplacement = 1, kMatchName = 2, kMatchDescription = 3 };

struct CIniToken {
  std::string name;
  std::string replacement;
  std::string description;
  uint32_t flags = 0;
  std::string sourceToken;
  std::string headerToken;
  int32_t gridRow = -1;
  int32_t gridColumn = -1;
  std::string initialReplacement;
  bool initialKept = false;  // initialReplacement holds the template's value

  // Sets the replacement to the local year, four digits, and marks the token a text token;
  // false when the local time cannot be had.
  bool MakeYearText(const EngineHost& host);
};

struct CIniSection {
  std::string name;
  std::vector<std::unique_ptr<CIniToken>> tokens;
};

class CIniScan {
 public:
  explicit CIniScan(EngineHost& host) : host_(host) {}

  void SetFileName(std::string path) { fileName_ = std::move(path); }
  const std::string& FileName() const { return fileName_; }
  void SetDirectoryPrefix(std::string prefix) { prefix_ = std::move(prefix); }

  // Reads the file: 1 when it was read, 0 when it could not be opened (after a "Fatal Error" box).
  int Read();
  // Reads tokens.ini from bytes already in memory (Read's steps 2 and 3).
  void ReadFromBytes(std::string_view bytes);
  void Clear();

  CIniSection* AddSection(std::string_view line);
  // Parses a token line into `section`; a line that fails to parse adds nothing.
  void AddToken(CIniSection* section, std::string_view line);
  // Parses one token line; false after a fault (shown in two boxes).
  bool ParseTokenLine(std::string_view line, CIniToken* token);

  const std::vector<std::unique_ptr<CIniSection>>& Sections() const { return sections_; }
  CIniSection* FindSection(std::string_view name) const;
  static CIniToken* FindToken(const CIniSection* section, std::string_view key, int match);
  // FindToken in the first section of that name.
  CIniToken* FindToken(std::string_view section, std::string_view key, int match) const;

  bool GetClassDescription(std::string_view className, std::string* description) const;
  bool GetClassFiles(std::string_view className, std::string* sourceFile, std::string* headerFile) const;
  bool GetFileTokenValue(std::string_view tokenName, std::string* value) const;
  bool RenameClass(std::string_view newName, std::string_view description);
  bool RenameClassFile(std::string_view fileName, std::string_view description, std::string_view kind);

  void SetExecutablePath();
  // Derives the default class and file names from the project name (the _PROJECT_ token).
  void ComputeDefaultNames();
  void DeriveClassName(CIniToken* token, std::string_view project);
  void DeriveFileName(CIniToken* token, std::string_view project);

 private:
  EngineHost& host_;
  std::string fileName_;
  std::string prefix_;
  std::vector<std::unique_ptr<CIniSection>> sections_;
};

// Case-blind comparison of ASCII texts, as the template look-ups compare.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace sprout
