// The type-library source (ODL) of a document class reachable through automation: a library
// with one dispatch interface and one component class, named after the class, with the blocks
// the class wizard maintains.
#pragma once

#include <string>
#include <string_view>

#include <pf/types.h>

namespace sprout {

class COdlWriter {
 public:
  // `projectFile` names the project file; the source goes beside it with the extension ".odl".
  // The 32-bit form imports "stdole32.tlb", the other "stdole.tlb".
  COdlWriter(std::string_view projectFile, bool form32);

  const std::string& FilePath() const { return path_; }
  // Creates (or truncates) the file and writes the text; false, writing nothing, when the file
  // cannot be created.
  bool Write(std::string_view className, const GUID& libraryGuid);
  // The text for the class: each "$GUID$" gets a new GUID, "$DEFGUID$" the library's.
  std::string ExpandPlaceholders(std::string_view className, const GUID& libraryGuid) const;
  static std::string FormatGuid(const GUID& g);

 private:
  std::string path_;
  bool form32_;
};

}  // namespace sprout
