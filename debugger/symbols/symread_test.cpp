// The CodeView reader on the test kit's converted program, checked against independent readers:
// winedump (the CodeView procedures and line pairs) and llvm-dwarfdump (the DWARF line table the
// CodeView was made from); and the statuses of files without CodeView or not found.
#include "sym/symread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string SrtRun(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// Writes a file through the layer (the path is a Windows path).
void SrtWrite(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD done = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr);
  CloseHandle(h);
}

std::string SrtKit(const char* name) { return std::string(KIT_DIR) + "/" + name; }

class CodeViewKit : public ::testing::Test {
 protected:
  uint16_t modules = 0;
  int result = -1;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    FileIO::Init();
    FileIO::SetCacheSize(64);
    std::string exe = SrtKit("hello.exe");
    SymRead::OpenSymbolFile(int(exe.size()), exe.c_str(), 7, 1, 0, &modules, &result);
  }
  void TearDown() override { SymRead::CloseAll(); }
};

TEST_F(CodeViewKit, TheProgramsModulesAndProceduresAreThoseWinedumpLists) {
  ASSERT_EQ(result, 0);
  ASSERT_NE(SymRead::Current(), nullptr);
  EXPECT_EQ(SymRead::Current()->format, 5);
  EXPECT_EQ(SymRead::Current()->fileKind, 1);
  EXPECT_EQ(SymRead::Current()->userValue, 7);
  EXPECT_EQ(modules, 2);
  SymRead::ModuleDesc d;
  ASSERT_TRUE(SymRead::ModuleInfo(1, &d));
  EXPECT_NE(d.name.find("hello.c"), std::string::npos);
  ASSERT_TRUE(SymRead::ModuleInfo(2, &d));
  EXPECT_NE(d.name.find("shapes.cpp"), std::string::npos);
  EXPECT_FALSE(SymRead::ModuleInfo(3, &d));

  std::string dump = SrtRun(std::string(WINEDUMP) + " dump -j debug " + SrtKit("hello.exe"));
  if (dump.empty()) GTEST_SKIP() << "winedump gives nothing";
  std::set<std::tuple<std::string, uint16_t, uint32_t, uint32_t>> want, got;
  std::regex proc(R"((Global|Local)-Proc V1: '([^']*)' \(([0-9a-f]+):([0-9a-f]+)#([0-9a-f]+)\))");
  for (std::sregex_iterator it(dump.begin(), dump.end(), proc), end; it != end; ++it) {
    // Procedures are listed per module; the global symbols' copies say the same.
    want.emplace((*it)[2], uint16_t(std::stoul((*it)[3], nullptr, 16)), uint32_t(std::stoul((*it)[4], nullptr, 16)),
                 uint32_t(std::stoul((*it)[5], nullptr, 16)));
  }
  for (uint16_t m = 1; m <= modules; ++m)
    for (const auto& p : SymRead::ModuleProcedures(m)) got.emplace(p.name, p.segment, p.offset, p.length);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  EXPECT_NE(SymRead::CompileFlags(1), -1);
}

TEST_F(CodeViewKit, LineTablesAgreeWithTheDwarfRows) {
  ASSERT_EQ(result, 0);
  std::string dump = SrtRun(std::string(DWARFDUMP) + " --debug-line " + SrtKit("hello.exe"));
  if (dump.empty()) GTEST_SKIP() << "llvm-dwarfdump gives nothing";
  // Rows of the DWARF line program: address and line (end_sequence rows end a range, not a line).
  std::map<uint32_t, uint16_t> dwarf;
  std::regex row(R"(^0x([0-9a-f]{16})\s+(\d+)\s+\d+\s+\d+\s+\d+\s+\d+\s*(.*)$)");
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    if (m[3].str().find("end_sequence") != std::string::npos) continue;
    dwarf[uint32_t(std::stoull(m[1], nullptr, 16))] = uint16_t(std::stoul(m[2]));
  }
  ASSERT_FALSE(dwarf.empty());
  uint32_t base = SymRead::TranslateSegment(1, 0).offset;
  size_t checked = 0;
  for (const auto& [addr, line] : dwarf) {
    if (line == 0) continue;
    uint16_t found = 0;
    bool ok = false;
    for (uint16_t m = 1; m <= modules && !ok; ++m) {
      std::string file;
      ok = SymRead::FindLineByAddr(m, 1, addr - base, &found, &file);
      if (ok) {
        EXPECT_EQ(found, line) << std::hex << addr;
        uint16_t seg = 0;
        uint32_t off = 0;
        // The first address of that line lies at or before this one.
        ASSERT_TRUE(SymRead::FindAddrByLine(m, file.c_str(), line, &seg, &off)) << std::hex << addr;
        EXPECT_LE(off, addr - base);
      }
    }
    EXPECT_TRUE(ok) << "no module holds " << std::hex << addr;
    ++checked;
  }
  EXPECT_GT(checked, 100u);
  uint16_t l = 0;
  EXPECT_FALSE(SymRead::FindLineByAddr(1, 1, 0x100000, &l, nullptr));
}

TEST_F(CodeViewKit, GlobalsByNameHashAndPublicsByAddress) {
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(SymRead::Current()->nameHash.present);
  ASSERT_TRUE(SymRead::Current()->addrHash.present);
  uint16_t seg = 0;
  uint32_t off = 0;
  int kind = -1;
  // Not in module 0: only the hash can find it.
  ASSERT_TRUE(SymRead::FindGlobalSymbol(0, "g_watched", &seg, &off, &kind));
  EXPECT_EQ(kind, 1);
  std::string pub;
  ASSERT_TRUE(SymRead::PublicByAddr(seg, off, &pub));
  EXPECT_EQ(pub, "_g_watched");
  ASSERT_TRUE(SymRead::FindGlobalSymbol(0, "D::g", &seg, &off, &kind));
  EXPECT_EQ(kind, 0);
  ASSERT_TRUE(SymRead::PublicByAddr(seg, off, &pub));
  EXPECT_EQ(pub, "?g@D@@QAEHH@Z");
  EXPECT_FALSE(SymRead::PublicByAddr(seg, off + 1, &pub));
  EXPECT_FALSE(SymRead::FindGlobalSymbol(0, "no_such_name", &seg, &off, &kind));
  // Within a module, wildcard names match its own records.
  ASSERT_TRUE(SymRead::FindGlobalSymbol(1, "div*", &seg, &off, &kind));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(off, SymRead::ModuleProcedures(1)[2].offset);
  // A changed checksum in the name is never taken: the hash is really used.
  EXPECT_NE(SymRead::NameChecksum("g_watched"), SymRead::NameChecksum("g_watchee"));
  EXPECT_EQ(SymRead::NameChecksum("ABCDE"), SymRead::NameChecksum("abcde"));
  EXPECT_EQ(SymRead::NameSum("ab"), uint32_t('A' + 'B'));
}

TEST_F(CodeViewKit, TheSignatureAtTheEndFindsTheSameInformationAndFilesCanBeSuspended) {
  ASSERT_EQ(result, 0);
  std::ifstream in(SrtKit("hello.exe"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes[0] = 'X';  // no longer an image: only the end-of-file record leads to the information
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  std::string copy = std::string(tmp) + "plain-" + std::to_string(GetCurrentProcessId()) + ".bin";
  SrtWrite(copy, bytes);
  uint16_t n = 0;
  int r = -1;
  SymRead::OpenSymbolFile(int(copy.size()), copy.c_str(), 0, 2, 0, &n, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(SymRead::Current()->fileKind, 0);
  EXPECT_EQ(n, modules);
  auto plain = SymRead::ModuleProcedures(2);
  ASSERT_TRUE(SymRead::SelectSymbolFile(1));
  auto image = SymRead::ModuleProcedures(2);
  ASSERT_EQ(plain.size(), image.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].offset, image[i].offset);
  uint16_t id = 0;
  SymRead::CurrentSymbolFileId(&id);
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(SymRead::SelectSymbolFile(9));

  SymRead::SuspendFiles();
  EXPECT_EQ(SymRead::Current()->file, nullptr);
  SymRead::ResumeFiles();
  ASSERT_NE(SymRead::Current()->file, nullptr);
  EXPECT_EQ(SymRead::ModuleProcedures(2).size(), image.size());
  char name[80];
  SymRead::GetSymbolFileName(2, sizeof name, name);
  EXPECT_EQ(std::string(name), copy);
  SymRead::CloseSymbolFile(2);
  EXPECT_FALSE(SymRead::SelectSymbolFile(2));
  DeleteFileA(copy.c_str());
}

TEST(CodeViewStatus, FilesWithoutCodeViewAndMissingFiles) {
  FileIO::Init();
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  struct Row {
    std::string bytes;
    int status;
  } rows[] = {
      {"just some text, no debug information at all", 4},
      {std::string("NB05\x08\x00\x00\x00", 8) + std::string(16, '\0') + std::string("NB05\x18\x00\x00\x00", 8), 4},
      {std::string("NB09\xFF\xFF\xFF\xFF", 8) + std::string("NB09\x10\x00\x00\x00", 8), 4},
      {std::string("NB09\x08\x00\x00\x00", 8) + std::string("\x10\x00\x0C\x00\x00\x00\x00\x00", 8) +
           std::string(8, '\0') + std::string("NB09\x20\x00\x00\x00", 8), 0},
  };
  int i = 0;
  for (const auto& r : rows) {
    std::string path = std::string(tmp) + "cvstatus-" + std::to_string(i++) + ".bin";
    SrtWrite(path, r.bytes);
    uint16_t n = 0;
    int status = -1;
    SymRead::OpenSymbolFile(int(path.size()), path.c_str(), 0, uint16_t(i), 0, &n, &status);
    EXPECT_EQ(status, r.status) << i;
    DeleteFileA(path.c_str());
  }
  SymRead::CloseAll();
  uint16_t n = 0;
  int status = -1;
  SymRead::OpenSymbolFile(12, "C:\\nothere.x", 0, 99, 0, &n, &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
