// Writing the module list and publics as an OMF library: header page, modules on page boundaries,
// the end record that pads to 512 bytes, and the hashed dictionary.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "omf_reader.h"

namespace omf {

// The dictionary while it is built: 512-byte blocks of 37 buckets.
class Dictionary {
 public:
  using Block = std::array<uint8_t, 512>;
  // The block count for `count` entries taking `bytes` bytes, with the current slack.
  static long BlockCount(long count, long bytes, int slack);
  // The bytes of an entry's name as the dictionary stores it (length byte or FFh 00h and a word).
  static std::vector<uint8_t> EntryName(const std::string& name);

  explicit Dictionary(unsigned blocks);
  unsigned blockCount() const { return unsigned(blocks_.size()); }
  // Places an entry; false when no block has room for it.
  bool Insert(const std::vector<uint8_t>& entryName, uint16_t page);
  const std::vector<Block>& blocks() const { return blocks_; }

 private:
  std::vector<Block> blocks_;
};

// The four-part hash of an entry name: starting block and block delta, starting bucket and
// bucket delta.
struct DictProbe {
  unsigned block, blockDelta, bucket, bucketDelta;
};
DictProbe HashEntry(const std::vector<uint8_t>& entryName, unsigned blocks);

// Finds a name (a public, or a module name followed by '!') in a library image through its
// dictionary, the way a linker does; answers the page or -1.
long LookupInLibrary(const std::vector<uint8_t>& library, const std::string& name, bool caseSensitive);

// Writes the whole library to an open descriptor, closed here once the library is complete (on
// failure it stays open, for the caller to close and remove); `displayName` names the file in
// messages, `afterModule` runs after each module written and answers false when the run is to stop.
pf::Result<void> WriteLibrary(OmfState& state, int& fd, const std::string& displayName,
                              const std::function<bool()>& afterModule = {});

// Writes one module's bytes (a fresh header first when its own was not stored); false on a
// failed write.
bool WriteModule(int fd, const OmfState& state, const LibModule& module);

// The publics sorted by name ignoring ASCII case (ties in exact order), as the dictionary and the
// listing take them.
std::vector<const SymbolTable::Entry*> SortedPublics(const SymbolTable& publics);

}  // namespace omf
