// The image reader of cvgen and cvdump on images it must refuse with a message.
#include "pefile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The smallest image the reader takes: DOS header, PE header, a 96-byte optional header with no
// data directories, and one section whose name is given.
std::vector<uint8_t> PfTinyImage(const char* sectionName) {
  std::vector<uint8_t> b(0x200, 0);
  b[0] = 'M';
  b[1] = 'Z';
  const uint32_t pe = 0x40;
  b[0x3C] = pe;
  memcpy(&b[pe], "PE\0\0", 4);
  b[pe + 4] = 0x4C;
  b[pe + 5] = 0x01;  // i386
  b[pe + 6] = 1;     // one section
  b[pe + 0x14] = 96; // optional header size
  b[pe + 0x18] = 0x0B;
  b[pe + 0x19] = 0x01;
  const uint32_t sh = pe + 0x18 + 96;
  memcpy(&b[sh], sectionName, strnlen(sectionName, 8));
  return b;
}

TEST(PeFileReader, LongSectionNamesThatAreNoOffsetAreRefusedWithAMessage) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pefile-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    bool loads;
  } cases[] = {{".text", true}, {"/4", true}, {"/", true}, {"/x", false}, {"/12ab", false}, {"/99999999", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "image.exe").string();
    const std::vector<uint8_t> bytes = PfTinyImage(c.name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    cvtool::PeFile pe;
    std::string error;
    EXPECT_EQ(pe.load(path, error), c.loads) << error;
    if (!c.loads) {
      EXPECT_NE(error.find("string-table offset"), std::string::npos) << error;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
