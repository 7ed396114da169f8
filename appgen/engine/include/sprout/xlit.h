// The project generator's translation core: the token table built from a template description,
// the replacement of token names in one line of a template file in the three translation modes,
// the GUID tokens and the check of output file names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pf/result.h>
#include <pf/types.h>

#include "sprout/iniscan.h"

namespace sprout {

// Translation modes: replacements as they are, in double quotes (project files), or with every
// character that is neither a letter nor a digit made '_' (class names).
enum XlateMode : int { kModePlain = 0, kModeQuoted = 1, kModeIdentifier = 2 };

// The translation of a line holds at most this many bytes, its terminating zero included.
constexpr size_t kLineCapacity = 1096;
constexpr size_t kMaxTokens = 128;

struct TokenEntry {
  std::string name;
  std::string replacement;
  uint32_t flags = 0;
};

struct TokenTable {
  std::vector<TokenEntry> entries;
  // The first entry of that name, compared without case (file names look entries up this way).
  const TokenEntry* FindByName(std::string_view name) const;
};

// Every token of every section, in file order; "Unable to initialize token symbols." for a
// template of more than 128 tokens.
pf::Result<TokenTable> BuildTokenTable(const CIniScan& scan);

// Replaces every occurrence of the entry's name in `line` (case-sensitive, left to right, not
// searching inside a replacement just written). False when the result would reach the capacity.
bool ReplaceToken(std::string_view line, const TokenEntry& entry, int mode, std::string* out,
                  size_t capacity = kLineCapacity);

// Applies every entry in table order, each to the result of the one before. A class entry is
// replaced identifier-safe; in a quoted file a line naming ".DEF", ".OPN" or ".PRJ" is plain.
// On failure `failed` names the entry that did not fit.
bool TranslateLine(const TokenTable& table, std::string_view line, int fileMode, std::string* out,
                   const TokenEntry** failed = nullptr, size_t capacity = kLineCapacity);

// The GUID as a C initializer "{0x...,0x...,0x...,{0x..,...}}" and in registry form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidInitializer(const GUID& g);
std::string GuidRegistryForm(const GUID& g);
// The GUID as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
std::string GuidPlainForm(const GUID& g);
// Gives the first entries named "@_GUIID1_@" and "@_GUIID2_@" (any case) the GUID in those forms.
void SetGuidTokens(TokenTable* table, const GUID& g);

// A name that may stand as one file name in the target folder: not empty, no '\', '/' or ':',
// no control character, and neither "." nor "..".
bool IsPlainFileName(std::string_view name);

}  // namespace sprout
