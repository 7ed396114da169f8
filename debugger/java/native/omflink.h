// The engine's linker of one OMF object module into a running program: its segments placed in
// memory of the program, its fix-ups applied against its own segments and the program's
// symbols, its bytes written into the program only once the module end is reached.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sleuth {

// What the linker needs of the program.
struct LinkTarget {
  std::function<uint32_t(uint32_t size, bool code)> allocate;  // 0 when it failed
  std::function<std::optional<uint32_t>(const std::string& name, bool local)> symbol;
  std::function<bool(uint32_t address, const std::vector<uint8_t>& bytes)> write;
};

struct LinkResult {
  int error = 0;               // 0 success; the codes of LinkError
  std::string publicName;      // the module's one public symbol (empty when none)
  uint32_t entry = 0;          // the code segment's address in the program
  std::vector<uint8_t> symbols;  // the "DEBSYM" segment's bytes
  std::vector<std::pair<uint32_t, uint16_t>> lines;  // program address, line
};

// Error codes of a link.
enum LinkError {
  kLinkAbsolute = 1, kLinkBig32 = 2, kLinkTls = 3, kLinkPublicNoSegment = 4, kLinkTwoPublics = 5,
  kLinkIterated = 6, kLinkBeyondSegment = 7, kLinkCommunalLength = 8, kLinkNoMemory = 9, kLinkTooMany = 10,
  kLinkIndex = 11, kLinkMalformed = 12, kLinkExternalNotFound = 13, kLinkNoHeader = 14, kLinkTooLong = 15,
  kLinkRecordType = 16, kLinkStartAddress = 17, kLinkBackPatch = 18, kLinkFixupBeyond = 19,
  kLinkFixupLocation = 20, kLinkThread = 21, kLinkFrameMethod = 22, kLinkGroup = 23, kLinkByteRange = 24,
  kLinkWrite = 25, kLinkPublicNotAtStart = 26, kLinkNoCode = 27, kLinkAllocate = 28, kLinkLineSegment = 29,
};

LinkResult LinkObject(const std::vector<uint8_t>& object, const LinkTarget& target);

}  // namespace sleuth
