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
    const pf::Status loaded = pe.load(path);
    const std::string error = loaded.ok() ? std::string() : loaded.error().message;
    EXPECT_EQ(loaded.ok(), c.loads) << error;
    if (!c.loads) {
      EXPECT_NE(error.find("string-table offset"), std::string::npos) << error;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string LoadError(const std::vector<uint8_t>& bytes) {
  cvtool::PeFile pe;
  const pf::Status loaded = pe.loadBytes(bytes, "cut.exe");
  return loaded.ok() ? std::string() : loaded.error().message;
}

}  // namespace

// Every cut of an image is refused with what is missing, never read past its end: the headers
// the reader needs end at 0xB8, the one section header at 0xE0.
TEST(PeFileReader, ACutImageIsRefusedWithWhatIsMissing) {
  const std::vector<uint8_t> whole = PfTinyImage(".text");
  for (size_t n = 0; n <= whole.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string error = LoadError(std::vector<uint8_t>(whole.begin(), whole.begin() + n));
    const char* expected = n < 0x40 ? "cut.exe is not an executable"
                           : n < 0xB8 ? "cut.exe is not a 32-bit x86 PE image"
                           : n < 0xE0 ? "section table cut short"
                                      : "";
    EXPECT_EQ(error, expected);
  }
}

// Offsets and counts that point outside the file: the header's place, the symbol table's place
// and size, a long symbol name's string-table offset.
TEST(PeFileReader, OffsetsOutsideTheFileAreRefusedOrReadAsNothing) {
  const std::vector<uint8_t> tiny = PfTinyImage(".text");
  std::vector<uint8_t> distant = tiny;
  Put32(distant, 0x3C, 0xFFFFFFF0u);
  EXPECT_EQ(LoadError(distant), "cut.exe is not a 32-bit x86 PE image");

  // A symbol table of 0xFFFFFFFF entries: at 0x1F0 its first entry runs past the end of the
  // file (none is read); at 0x1E0 the one whole entry is read, its name an offset past the end.
  std::vector<uint8_t> symbols = tiny;
  Put32(symbols, 0x40 + 12, 0x1F0);
  Put32(symbols, 0x40 + 16, 0xFFFFFFFFu);
  cvtool::PeFile pe;
  ASSERT_TRUE(pe.loadBytes(symbols, "cut.exe").ok());
  EXPECT_EQ(pe.symbols.size(), 0u);
  Put32(symbols, 0x40 + 12, 0x1E0);
  Put32(symbols, 0x1E0 + 4, 0x7FFFFFFFu);
  ASSERT_TRUE(pe.loadBytes(symbols, "cut.exe").ok());
  ASSERT_EQ(pe.symbols.size(), 1u);
  EXPECT_EQ(pe.symbols[0].name, "");
  ASSERT_EQ(pe.sections.size(), 1u);
  EXPECT_EQ(pe.sections[0].name, ".text");
}
