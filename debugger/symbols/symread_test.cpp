// The CodeView reader on the test kit's converted program, checked against independent readers:
// winedump (the CodeView procedures and line pairs) and llvm-dwarfdump (the DWARF line table the
// CodeView was made from); and the statuses of files without CodeView or not found.
#include "sym/symread.h"

#include <windows.h>

#include "dbg/kernel.h"
#include "dbg/win32dbg.h"
#include "prjmodules.h"
#include "projectdoc.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "sym/modtable.h"
#include "sym/typeinfo.h"
#include "cvwrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include "pftest.h"

namespace {

// Keeps the tool's output and drops its exit status, so a tool that fails without printing comes
// back as an empty string, which the callers take as a reason to skip.
std::string SrtRun(const std::vector<std::string>& argv) { return pftest::Run(argv).out; }

// Writes a file through the layer (the path is a Windows path).
void SrtWrite(const std::string& path, const std::string& bytes) { ASSERT_TRUE(CvWrite::WriteFile(path, bytes)) << path; }

std::string SrtKit(const char* name) { return std::string(KIT_DIR) + "/" + name; }

// Opens the kit's program anew for each test under file id 1 with user value 7. SetUp does not
// check the outcome: the open call fills in result and modules, and a test has to assert that
// result is 0 before it relies on either.
class CodeViewKit : public ::testing::Test {
 protected:
  uint16_t modules = 0;
  // Starts at -1 because 0 means success; a call that never wrote its status would otherwise pass
  // as a good one.
  int result = -1;
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, but TearDown still runs, so CloseAll is
    // then called with no file opened by this fixture.
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    FileIO::Init();
    FileIO::SetCacheSize(64);
    std::string exe = SrtKit("hello.exe");
    SymRead::OpenSymbolFile(int(exe.size()), exe.c_str(), 7, 1, 0, &modules, &result);
  }
  void TearDown() override { SymRead::CloseAll(); }
};

// Both sides are reduced to sets of name, segment, offset and length. The sets ignore listing
// order and fold together a procedure that winedump shows more than once.
TEST_F(CodeViewKit, TheProgramsModulesAndProceduresAreThoseWinedumpLists) {
  ASSERT_EQ(result, 0);
  ASSERT_NE(SymRead::Current(), nullptr);
  EXPECT_EQ(SymRead::Current()->format, 5);
  EXPECT_EQ(SymRead::Current()->fileKind, 1);
  EXPECT_EQ(SymRead::Current()->userValue, 7);
  EXPECT_EQ(modules, 2);
  // Module numbers start at 1, so with two modules number 3 is the first that must be refused.
  SymRead::ModuleDesc d;
  ASSERT_TRUE(SymRead::ModuleInfo(1, &d));
  EXPECT_NE(d.name.find("hello.c"), std::string::npos);
  ASSERT_TRUE(SymRead::ModuleInfo(2, &d));
  EXPECT_NE(d.name.find("shapes.cpp"), std::string::npos);
  EXPECT_FALSE(SymRead::ModuleInfo(3, &d));

  std::string dump = SrtRun({WINEDUMP, "dump", "-j", "debug", SrtKit("hello.exe")});
  if (dump.empty()) GTEST_SKIP() << "winedump gives nothing";
  std::set<std::tuple<std::string, uint16_t, uint32_t, uint32_t>> want, got;
  // The groups are scope, name, segment, offset and length, the last three in hex. A line with
  // 'add' (0001:00000020#0000000b) gives the tuple "add", 1, 0x20, 0xb.
  std::regex proc(R"((Global|Local)-Proc V1: '([^']*)' \(([0-9a-f]+):([0-9a-f]+)#([0-9a-f]+)\))");
  for (std::sregex_iterator it(dump.begin(), dump.end(), proc), end; it != end; ++it) {
    // Procedures are listed per module; the global symbols' copies say the same.
    want.emplace((*it)[2], uint16_t(std::stoul((*it)[3], nullptr, 16)), uint32_t(std::stoul((*it)[4], nullptr, 16)),
                 uint32_t(std::stoul((*it)[5], nullptr, 16)));
  }
  for (uint16_t m = 1; m <= modules; ++m)
    for (const auto& p : SymRead::ModuleProcedures(m)) got.emplace(p.name, p.segment, p.offset, p.length);
  // Two empty sets would compare equal, so a dump whose wording no longer fits the pattern has to
  // fail here.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  EXPECT_NE(SymRead::CompileFlags(1), -1);
}

// Walks the DWARF rows and asks the reader for the line at each address, then asks the other way
// round for the address of that line.
TEST_F(CodeViewKit, LineTablesAgreeWithTheDwarfRows) {
  ASSERT_EQ(result, 0);
  std::string dump = SrtRun({DWARFDUMP, "--debug-line", SrtKit("hello.exe")});
  if (dump.empty()) GTEST_SKIP() << "llvm-dwarfdump gives nothing";
  // Rows of the DWARF line program: address and line (end_sequence rows end a range, not a line).
  std::map<uint32_t, uint16_t> dwarf;
  // Group 1 is the address and group 2 the line; four more numbers are passed over and whatever
  // flags follow land in group 3. Headings and other text do not match and are skipped.
  std::regex row(R"(^0x([0-9a-f]{16})\s+(\d+)\s+\d+\s+\d+\s+\d+\s+\d+\s*(.*)$)");
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    if (m[3].str().find("end_sequence") != std::string::npos) continue;
    // A later row at the same address replaces the earlier one, so the last row wins. The reader
    // is held to the same choice by SrtPlainLine and by the generated table further down.
    dwarf[uint32_t(std::stoull(m[1], nullptr, 16))] = uint16_t(std::stoul(m[2]));
  }
  ASSERT_FALSE(dwarf.empty());
  // DWARF rows carry full addresses while the reader wants offsets within segment 1, so the
  // segment's start is taken off. With a start of 0x401000, the address 0x401020 becomes 1:0x20.
  uint32_t base = SymRead::TranslateSegment(1, 0).offset;
  size_t checked = 0;
  for (const auto& [addr, line] : dwarf) {
    if (line == 0) continue;
    uint16_t found = 0;
    bool ok = false;
    // The search ends at the first module that claims the address, and that module number is then
    // reused for the reverse lookup.
    for (uint16_t m = 1; m <= modules && !ok; ++m) {
      std::string file;
      ok = SymRead::FindLineByAddr(m, 1, addr - base, &found, &file);
      if (ok) {
        EXPECT_EQ(found, line) << std::hex << addr;
        uint16_t seg = 0;
        uint32_t off = 0;
        // The first address of that line lies at or before this one.
        ASSERT_TRUE(SymRead::FindAddrByLine(m, file.c_str(), line, &seg, &off)) << std::hex << addr;
        // A line can own several rows, so its first address may be lower than the one asked about,
        // but not higher.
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

// Addresses found by name are fed straight into the lookup by address, so the two hash tables
// check each other as well as the expected names.
TEST_F(CodeViewKit, GlobalsByNameHashAndPublicsByAddress) {
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(SymRead::Current()->nameHash.present);
  ASSERT_TRUE(SymRead::Current()->addrHash.present);
  uint16_t seg = 0;
  uint32_t off = 0;
  int kind = -1;
  // Not in module 0: only the hash can find it.
  ASSERT_TRUE(SymRead::FindGlobalSymbol(0, "g_watched", &seg, &off, &kind));
  // The kind comes back as 1 for g_watched and as 0 for D::g, which is a procedure. The segment
  // and offset from the same call are the input of the public lookup that follows.
  EXPECT_EQ(kind, 1);
  std::string pub;
  ASSERT_TRUE(SymRead::PublicByAddr(seg, off, &pub));
  EXPECT_EQ(pub, "_g_watched");
  ASSERT_TRUE(SymRead::FindGlobalSymbol(0, "D::g", &seg, &off, &kind));
  EXPECT_EQ(kind, 0);
  ASSERT_TRUE(SymRead::PublicByAddr(seg, off, &pub));
  EXPECT_EQ(pub, "?g@D@@QAEHH@Z");
  // Publics are matched at their exact address: one byte further on finds nothing, unlike the line
  // lookup, which answers for addresses between rows.
  EXPECT_FALSE(SymRead::PublicByAddr(seg, off + 1, &pub));
  // The display names of publics: the member name of a decorated name, a C name as it stands.
  uint32_t namePos = 0;
  // This overload hands back the position of the record instead of its name, which is what
  // GetSymbolName takes.
  ASSERT_TRUE(SymRead::PublicByAddr(seg, off, &namePos));
  std::string shown;
  // With false the decorated ?g@D@@QAEHH@Z is cut down to the member name g; with true the class
  // and the parameter list are shown too.
  SymRead::GetSymbolName(namePos, false, 511, &shown);
  EXPECT_EQ(shown, "g");
  SymRead::GetSymbolName(namePos, true, 511, &shown);
  EXPECT_EQ(shown, "D::g([near this,]int)");
  ASSERT_TRUE(SymRead::PublicByAddr(1, 0x20, &namePos));
  SymRead::GetSymbolName(namePos, false, 511, &shown);
  EXPECT_EQ(shown, "_add");
  // Position 0 stands for no symbol. The string still holds "_add" from the call before, so the
  // check also shows that it gets cleared.
  SymRead::GetSymbolName(0, false, 511, &shown);
  EXPECT_EQ(shown, "");
  EXPECT_FALSE(SymRead::FindGlobalSymbol(0, "no_such_name", &seg, &off, &kind));
  // Within a module, wildcard names match its own records.
  ASSERT_TRUE(SymRead::FindGlobalSymbol(1, "div*", &seg, &off, &kind));
  EXPECT_EQ(kind, 0);
  // The list index counts from 0, so the match has to be the third procedure of module 1.
  EXPECT_EQ(off, SymRead::ModuleProcedures(1)[2].offset);
  // A changed checksum in the name is never taken: the hash is really used.
  EXPECT_NE(SymRead::NameChecksum("g_watched"), SymRead::NameChecksum("g_watchee"));
  EXPECT_EQ(SymRead::NameChecksum("ABCDE"), SymRead::NameChecksum("abcde"));
  // Letters are summed in upper case: "ab" gives 65 + 66 = 131, the same as "AB" would.
  EXPECT_EQ(SymRead::NameSum("ab"), uint32_t('A' + 'B'));
}

// Opens a damaged copy beside the intact image and compares what the two yield, then suspends and
// resumes the open files.
TEST_F(CodeViewKit, TheSignatureAtTheEndFindsTheSameInformationAndFilesCanBeSuspended) {
  ASSERT_EQ(result, 0);
  std::ifstream in(SrtKit("hello.exe"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes[0] = 'X';  // no longer an image: only the end-of-file record leads to the information
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  // The process id in the name keeps test runs going on at the same time from writing over each
  // other's copy.
  std::string copy = std::string(tmp) + "plain-" + std::to_string(GetCurrentProcessId()) + ".bin";
  SrtWrite(copy, bytes);
  uint16_t n = 0;
  int r = -1;
  // Opening the copy as id 2 also makes it the current file, so the calls below read the copy
  // until id 1 is selected again.
  SymRead::OpenSymbolFile(int(copy.size()), copy.c_str(), 0, 2, 0, &n, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(SymRead::Current()->fileKind, 0);
  EXPECT_EQ(n, modules);
  auto plain = SymRead::ModuleProcedures(2);
  ASSERT_TRUE(SymRead::SelectSymbolFile(1));
  auto image = SymRead::ModuleProcedures(2);
  // An assertion, not an expectation, because the loop below indexes both lists by the length of
  // the first.
  ASSERT_EQ(plain.size(), image.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].offset, image[i].offset);
  uint16_t id = 0;
  SymRead::CurrentSymbolFileId(&id);
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(SymRead::SelectSymbolFile(9));

  // Suspending drops the file handle but keeps the file's record, so Current() can still be used
  // and only its file member is null. After resuming, the procedures are read again and must be as
  // many as before.
  SymRead::SuspendFiles();
  EXPECT_EQ(SymRead::Current()->file, nullptr);
  SymRead::ResumeFiles();
  ASSERT_NE(SymRead::Current()->file, nullptr);
  EXPECT_EQ(SymRead::ModuleProcedures(2).size(), image.size());
  char name[80];
  SymRead::GetSymbolFileName(2, sizeof name, name);
  EXPECT_EQ(std::string(name), copy);
  // The copy is closed before it is deleted, since Windows refuses to delete a file held open
  // without delete sharing. Its id must no longer be selectable afterwards.
  SymRead::CloseSymbolFile(2);
  EXPECT_FALSE(SymRead::SelectSymbolFile(2));
  DeleteFileA(copy.c_str());
}

TEST(CodeViewStatus, FilesWithoutCodeViewAndMissingFiles) {
  FileIO::Init();
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  // The closing record holds a signature and the distance from the end of the file back to the
  // start of the information. In the last row the file is 32 bytes long and the distance is 0x20,
  // which leads to offset 0. The offset there points to a directory at 8 whose header says 16
  // bytes, entries of 12 bytes and a count of 0. An empty directory is still a success. The NB09
  // row before it also leads back to offset 0, but its directory offset is 0xFFFFFFFF, far outside
  // the file.
  struct Row {
    // The contents hold zero bytes, so the literals in the rows are given with explicit lengths;
    // otherwise they would end at the first zero.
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
    // The counter is raised here, before the open call uses it, so file names count from 0 and
    // file ids from 1.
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
  // The path goes in as a length and a pointer; 12 is the length of C:\nothere.x once the escaped
  // backslash counts as one character.
  SymRead::OpenSymbolFile(12, "C:\\nothere.x", 0, 99, 0, &n, &status);
  EXPECT_EQ(status, 1);
}

}  // namespace

namespace {

// Prepares the module table and the debug ini around the reader, but loads no symbol file: each
// test does that itself, because some need other ini text in place first.
class ModuleTableKit : public ::testing::Test {
 protected:
  std::string exe, output;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    FileIO::Init();
    Kernel::Init();
    // Characters the debugger prints are gathered in output, so a test can compare the messages as
    // one string.
    dbg::TargetOps.putChar = [this](uint32_t ch) { output += char(ch); };
    ModTable::Init();
    // Loading empty text clears the ignore and no-step rules. TearDown does it again so that rules
    // set by one test do not reach the next.
    DbgIni::LoadText("");
    dbg::TargetEnvKind = 3;  // a Win32 program: flat addresses
    exe = SrtKit("hello.exe");
  }
  void TearDown() override {
    SymRead::CloseAll();
    ModTable::Reset();
    DbgIni::LoadText("");
  }
};

TEST_F(ModuleTableKit, ModulesProceduresAndAddressLookups) {
  // Preset to a value that is not success, so a 0 afterwards proves that the call wrote it.
  uint8_t status = 9;
  ASSERT_EQ(ModTable::LoadSymbolFile(exe, 1, &status), 2);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "-- generating module list\x1e");
  const ModTable::SymModuleRec* m1 = ModTable::Get(1);
  const ModTable::SymModuleRec* m2 = ModTable::Get(2);
  ASSERT_TRUE(m1 && m2);
  EXPECT_NE(m1->name.find("hello.c"), std::string::npos);
  EXPECT_EQ(m1->language, 0);
  EXPECT_EQ(m2->language, 6);
  EXPECT_EQ(m1->flags & 1, 1);  // absent until relocated
  // Within a module the procedures must be in order of start offset; equal starts are allowed.
  for (const auto* m : {m1, m2})
    for (size_t i = 1; i < m->procs.size(); ++i) EXPECT_LE(m->procs[i - 1].start.offset, m->procs[i].start.offset);
  bool failed = true;
  // A single call is enough for the whole program: addresses in module 2 resolve in the table
  // below as well as those in module 1.
  ModTable::RelocateModule(1, 0x400000, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(ModTable::Get(1)->flags & 1, 0);

  // Some addresses are the start of a procedure and others lie inside one, such as 0x401020 + 5 in
  // add, so the lookup must find the procedure that covers an address and not just an equal start.
  struct Row {
    uint32_t addr;
    uint16_t module;
    const char* proc;
  } rows[] = {
      {0x401020 + 5, 1, "add"},   {0x401000, 1, "marked"}, {0x401845, 2, "D::g"},
      {0x401780, 2, "kit_shapes"}, {0x401090 + 0x4EC, 1, "start"},
  };
  for (const auto& r : rows) {
    uint32_t index = 0;
    uint16_t proc = 0;
    ModTable::FindProc(dbg::FlatAddr(r.addr), &index, &proc);
    // The module number sits in the low 16 bits of the index, so the rest is masked off before
    // comparing.
    EXPECT_EQ(index & 0xFFFF, r.module) << std::hex << r.addr;
    EXPECT_EQ(ModTable::GetProcName(uint16_t(index), proc), r.proc) << std::hex << r.addr;
  }
  // Preset to 7 to show that a failed lookup resets the whole 32-bit index to 0 and does not leave
  // the old value.
  uint32_t index = 7;
  uint16_t proc = 0;
  ModTable::FindProc(dbg::FlatAddr(0x500000), &index, &proc);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(proc, ModTable::kNoProc);
  // An address of the module before its first procedure gives procedure 0.
  ModTable::FindProcInModule(dbg::FlatAddr(0x400000), 1, &proc);
  EXPECT_EQ(proc, 0);
  EXPECT_TRUE(ModTable::IsSteppable(1));

  // Kind names follow the current module: a flat C++ module names kind 8 "int".
  char kindName[20];
  ModTable::SetCurrentModule(2);
  // The limit of 19 counts characters without the closing zero, which is why the buffer has 20.
  TypeInfo::NameOfKind(8, 19, kindName);
  EXPECT_STREQ(kindName, "int");
  EXPECT_EQ(TypeInfo::KindOfName(5, "short"), 6);
  TypeInfo::NameOfKind(65, 19, kindName);
  EXPECT_STREQ(kindName, "class");
  ModTable::SetCurrentModule(0);
  TypeInfo::NameOfKind(8, 19, kindName);
  EXPECT_STREQ(kindName, "long");
  // A limit of 2 cuts "long" to "lo" and still ends the text with a zero.
  TypeInfo::NameOfKind(8, 2, kindName);
  EXPECT_STREQ(kindName, "lo");

  // The project window lists every module of the program: the ones that are no members of the
  // open project become module-only rows with their module number and executable.
  roster::SetProjectFile("C:\\w\\P.PRJ");
  CProjectmDoc* doc = roster::CreateProjectDocument();
  doc->OnNewDocument();
  roster::SetProjectOpen(true);
  // As the environment hands them on: to the project window's module list.
  ModTable::SetProjectModuleSink([](const ModTable::ProjectModule& m) {
    PrjModuleRec rec;
    rec.module = m.module;
    lstrcpynA(rec.source, m.source.c_str(), sizeof rec.source);
    lstrcpynA(rec.symbolFile, m.symbolFile.c_str(), sizeof rec.symbolFile);
    rec.absent = m.absent ? 1 : 0;
    ADDENTRYTOPRJMODLIST(&rec);
  });
  ModTable::FillProjectModuleList();
  // Taken out again so that later module loads do not write into a project document that has been
  // destroyed.
  ModTable::SetProjectModuleSink(nullptr);
  std::vector<std::string> rows2;
  for (CPrjItem* i = doc->currentGroup->firstChild; i; i = i->next) {
    // The cast is unchecked and relies on the children of this group being file items.
    auto* f = static_cast<CPrjFileItem*>(i);
    std::string name = f->node.name;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the name is kept
    // whole.
    name = name.substr(name.find_last_of("\\/") + 1);
    rows2.push_back(name + " " + std::to_string(f->node.moduleState) + " " + std::to_string(f->node.moduleId) +
                    ((f->node.flags & kNodeSymbols) ? " absent " : " ") + (f->imageName == exe ? "EXE" : f->imageName));
  }
  // Sorted because the order of rows in the group is not part of what is checked.
  std::sort(rows2.begin(), rows2.end());
  EXPECT_EQ(rows2, (std::vector<std::string>{"hello.c 1 1 EXE", "shapes.cpp 1 2 EXE"}));
  roster::SetProjectOpen(false);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
}

TEST_F(ModuleTableKit, ModuleSymbolsWalkedOneRecordAtATime) {
  uint8_t status = 9;
  ASSERT_EQ(ModTable::LoadSymbolFile(exe, 1, &status), 2);
  for (uint16_t m = 1; m <= 2; ++m) {
    ASSERT_TRUE(SymRead::SelectModuleSymbols(m));
    EXPECT_EQ(SymRead::SymbolRangeKind(), 1);
    EXPECT_EQ(SymRead::SymbolPos(), SymRead::SymbolRangeStart());
    // The walk meets the procedure records the reader lists, in order, and ends at the range's end.
    std::vector<uint32_t> procs, want;
    uint16_t length = 0, type = 0;
    // NextSymbol reports the record at the current position but does not move past it. The loop
    // has to add the length itself, or it would read the same record for ever.
    for (; SymRead::NextSymbol(&length, &type); SymRead::SetSymbolPos(SymRead::SymbolPos() + length)) {
      // A length below 4 could not cover the record's own length and type words, and a length of 0
      // would keep the walk in place, so the test stops here.
      ASSERT_GE(length, 4);
      if (type == 0x0204 || type == 0x0205) procs.push_back(SymRead::SymbolPos());
    }
    // The table's module number and the number within the symbol file are separate, so the reader
    // is asked with fileModuleNo.
    for (const auto& p : SymRead::ModuleProcedures(ModTable::Get(m)->fileModuleNo)) want.push_back(p.pos);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(procs, want) << m;
    // At most four bytes may be left when the walk stops, so it cannot have ended early in the
    // middle of the range.
    EXPECT_GE(SymRead::SymbolPos() + 4, SymRead::SymbolRangeEnd());
    EXPECT_EQ(SymRead::ModuleMemoryModel(), 7) << m;  // flat 32-bit
    EXPECT_EQ(SymRead::ModuleAddrKind(ModTable::Get(m)->fileModuleNo), 4);
    EXPECT_EQ(ModTable::Get(m)->addrKind, dbg::AddrFlat);
  }
  // Past the end of the range no record is read.
  SymRead::SetSymbolPos(SymRead::SymbolRangeEnd());
  uint16_t length = 0, type = 0;
  EXPECT_FALSE(SymRead::NextSymbol(&length, &type));
  // Numbers 0 and 3 lie on either side of the valid 1 and 2. A refused selection also drops the
  // one before it: the memory model falls back to 0 and no record can be read.
  EXPECT_FALSE(SymRead::SelectModuleSymbols(0));
  EXPECT_FALSE(SymRead::SelectModuleSymbols(3));
  EXPECT_EQ(SymRead::ModuleMemoryModel(), 0);
  EXPECT_FALSE(SymRead::NextSymbol(&length, &type));
}

TEST_F(ModuleTableKit, TheDebugIniIgnoresAndMakesUnsteppable) {
  // The second module's name, cut short, as an IGNORE pattern.
  uint16_t n = 0;
  int r = 0;
  // The file is opened directly under id 9 just to learn the module's stored name, then closed
  // again before the module table loads it.
  SymRead::OpenSymbolFile(int(exe.size()), exe.c_str(), 0, 9, 0, &n, &r);
  SymRead::ModuleDesc d;
  ASSERT_TRUE(SymRead::ModuleInfo(2, &d));
  SymRead::CloseAll();
  // A name ending in shapes.cpp loses its last six characters and ends in shap*, so the match
  // depends on the wildcard.
  std::string pattern = d.name.substr(0, d.name.size() - 6) + "*";
  // The text mixes line endings, holds two unknown words before a keyword and ends without a line
  // break; the rules around them must still take effect.
  DbgIni::LoadText("IGNORE " + pattern + "\r\nfoo bar NOSTEP *\nEXTPUB");
  uint8_t status = 9;
  // The count is 1 because an ignored module gets no entry at all, which leaves hello.c as module
  // 1.
  EXPECT_EQ(ModTable::LoadSymbolFile(exe, 1, &status), 1);
  EXPECT_NE(ModTable::Get(1)->name.find("hello.c"), std::string::npos);
  EXPECT_FALSE(ModTable::IsSteppable(1));
  EXPECT_TRUE(DbgIni::ExtPub());
  EXPECT_TRUE(DbgIni::IsNoStep(3, "abc"));
  // Loading replaces the earlier rules: if NOSTEP * had survived, "beta" would still match. The
  // names are out of order and differ in case from the queries, MID?LE has to match "middle", and
  // the last IGNORE has no pattern.
  DbgIni::LoadText("NOSTEP ZETA NOSTEP ALPHA NOSTEP MID?LE IGNORE");
  EXPECT_TRUE(DbgIni::IsNoStep(4, "zeta"));
  EXPECT_TRUE(DbgIni::IsNoStep(5, "Alpha"));
  EXPECT_TRUE(DbgIni::IsNoStep(6, "middle"));
  EXPECT_FALSE(DbgIni::IsNoStep(4, "beta"));
  EXPECT_FALSE(DbgIni::IsIgnored(4, "zeta"));
}

// Three loads of the same program give modules 1 and 2, 3 and 4, 5 and 6. Removing file 2 takes
// out 3 and 4, and the old 5 and 6 move down to take their numbers.
TEST_F(ModuleTableKit, RemovingASymbolFileRenumbersTheModulesBehindIt) {
  uint8_t status = 9;
  ASSERT_EQ(ModTable::LoadSymbolFile(exe, 1, &status), 2);
  ASSERT_EQ(ModTable::LoadSymbolFile(exe, 2, &status), 2);
  ASSERT_EQ(ModTable::LoadSymbolFile(exe, 3, &status), 2);
  EXPECT_EQ(ModTable::LastModule(), 6);
  bool failed = true;
  ModTable::RemoveSymbolFile(2, &failed);
  EXPECT_FALSE(failed);
  ASSERT_EQ(ModTable::LastModule(), 4);
  EXPECT_EQ(ModTable::Get(2)->symbolFile, 1u);
  EXPECT_EQ(ModTable::Get(3)->symbolFile, 3u);
  // Only the table number changes: the module now numbered 3 keeps symbol file 3 and its own
  // number 1 within that file.
  EXPECT_EQ(ModTable::Get(3)->fileModuleNo, 1);
  // The load-order chain runs 0, 1, 2, 3, 4 and ends at the end marker.
  std::vector<uint16_t> chain;
  // Record 0 is the head of the chain and holds no module, so the walk starts from its next link.
  for (uint16_t m = ModTable::Get(0)->next; m != ModTable::kNone; m = ModTable::Get(m)->next) chain.push_back(m);
  EXPECT_EQ(chain, (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(ModTable::Get(3)->prev, 2);
  // The end marker has a record of its own, whose prev leads to the last module, so it must be
  // updated when the tail changes.
  EXPECT_EQ(ModTable::Get(ModTable::kNone)->prev, 4);
  // A fatal error is turned into an exception so that the test can observe it and go on. The
  // handler is global and is taken out again at the end.
  Win32Dbg::SetFatalHandler([](int, const char* m) { throw std::runtime_error(m); });
  // Removing a file that is already gone is fatal and not a mere failure flag, and so is asking
  // for module 9 when the last is 4.
  EXPECT_THROW(ModTable::RemoveSymbolFile(2, &failed), std::runtime_error);
  EXPECT_THROW(ModTable::Get(9), std::runtime_error);
  Win32Dbg::SetFatalHandler(nullptr);
}

}  // namespace

namespace {

// The line at or before an address read the plain way: every row of the module's line table,
// the highest offset at or before the address in its segment, the last such row in table order.
bool SrtPlainLine(uint16_t module, uint16_t segment, uint32_t offset, uint16_t* line, std::string* file) {
  SymRead::ModuleDesc d;
  if (!SymRead::ModuleInfo(module, &d)) return false;
  // The address must first lie in one of the module's code ranges, end excluded. For start 0x04
  // and size 0x80, offset 0x83 gives 0x7F and is inside, while 0x84 gives 0x80 and is not.
  // Subtracting the start, after checking that the offset is not below it, avoids the overflow
  // that start plus size could have.
  bool inside = false;
  for (size_t i = 0; i < d.segs.size(); ++i)
    if (d.segs[i].first == segment && offset >= d.segs[i].second && offset - d.segs[i].second < d.sizes[i]) inside = true;
  if (!inside) return false;
  std::vector<SymRead::LineRow> rows = SymRead::ModuleLines(module);
  // Points into the local list of rows, so line and file are copied out before the function
  // returns.
  const SymRead::LineRow* best = nullptr;
  // The rows may come in any order, so all are looked at. The >= lets a later row replace an
  // earlier one at the same offset.
  for (const auto& r : rows)
    if (r.segment == segment && r.offset <= offset && (!best || r.offset >= best->offset)) best = &r;
  if (!best) return false;
  *line = best->line;
  *file = best->file;
  return true;
}

// Every probe through the indexed lookup and the plain walk: the same answer, line and file.
void SrtCompareLookups(uint16_t modules, const std::vector<std::pair<uint16_t, uint32_t>>& probes) {
  // Goes one module past the last, where both lookups must answer that there is nothing.
  for (uint16_t m = 1; m <= modules + 1; ++m) {
    for (const auto& [seg, off] : probes) {
      uint16_t fastLine = 0, plainLine = 0;
      std::string fastFile = "-", plainFile = "-";
      bool fast = SymRead::FindLineByAddr(m, seg, off, &fastLine, &fastFile);
      bool plain = SrtPlainLine(m, seg, off, &plainLine, &plainFile);
      // An assertion, because comparing line and file makes sense only when both lookups agree on
      // whether there is an answer.
      ASSERT_EQ(fast, plain) << "module " << m << " " << seg << ":" << std::hex << off;
      if (!fast) continue;
      EXPECT_EQ(fastLine, plainLine) << "module " << m << " " << seg << ":" << std::hex << off;
      EXPECT_EQ(fastFile, plainFile) << "module " << m << " " << seg << ":" << std::hex << off;
    }
  }
}

// Each row's address, the bytes either side of it, and the ends of every module's code.
std::vector<std::pair<uint16_t, uint32_t>> SrtProbes(uint16_t modules) {
  // A set, since neighbouring rows give many of the same probes.
  std::set<std::pair<uint16_t, uint32_t>> probes;
  auto around = [&](uint16_t seg, uint32_t off) {
    // Taking off the smaller of the offset and the distance stops at 0 and does not wrap: offset 1
    // gives 1, 0 and 0.
    for (uint32_t d : {0u, 1u, 2u}) probes.emplace(seg, off + d), probes.emplace(seg, off - std::min(off, d));
    // The same offset in the next segment catches a lookup that pays no heed to the segment.
    probes.emplace(uint16_t(seg + 1), off);
  };
  for (uint16_t m = 1; m <= modules; ++m) {
    for (const auto& r : SymRead::ModuleLines(m)) around(r.segment, r.offset);
    SymRead::ModuleDesc d;
    if (!SymRead::ModuleInfo(m, &d)) continue;
    // Adds the start of each code range and the first address after its end, where an answer must
    // begin and cease.
    for (size_t i = 0; i < d.segs.size(); ++i) around(d.segs[i].first, d.segs[i].second), around(d.segs[i].first, d.segs[i].second + d.sizes[i]);
  }
  return {probes.begin(), probes.end()};
}

TEST_F(CodeViewKit, IndexedLineLookupAnswersAsThePlainWalkAtEveryLineAddress) {
  ASSERT_EQ(result, 0);
  std::vector<std::pair<uint16_t, uint32_t>> probes = SrtProbes(modules);
  ASSERT_GT(probes.size(), 100u);
  SrtCompareLookups(modules, probes);
  // Asked again, from the kept index, the answers stay the same.
  SrtCompareLookups(modules, probes);
}

// A small CodeView 4 file: one module with two code segments and a line table of two files whose
// rows are out of address order, with several rows at one address; a second module with code but
// no line table.
std::string SrtBuildCodeView(const std::vector<CvWrite::SourceFile>& files) {
  // Each entry is a subsection type, a module number and the contents. The code ranges are given
  // as segment, start and size, so module 1 covers 1:0x04 to 1:0x83 and 2:0x10 to 2:0x2F.
  return CvWrite::File({
      {0x120, 1, CvWrite::ModuleDescription(0, {{1, 0x04, 0x80}, {2, 0x10, 0x20}}, "synth.obj")},
      {0x120, 2, CvWrite::ModuleDescription(0, {{1, 0x100, 0x40}}, "nolines.obj")},
      {0x127, 1, CvWrite::SourceModule(files)},
  });
}

TEST(CodeViewLines, IndexedLookupOfAGeneratedTableAnswersAsThePlainWalk) {
  FileIO::Init();
  FileIO::SetCacheSize(64);
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  std::string path = std::string(tmp) + "cvlines-synth.bin";
  // Each pair is an offset and a line. The row at 1:0x90 lies beyond the module's code and segment
  // 3 is not one of its segments; both rows are listed among the 12 but must never be an answer.
  std::vector<CvWrite::SourceFile> files = {
      {"a.c", {{1, {{0x20, 10}, {0x10, 5}, {0x20, 11}, {0x40, 20}, {0x08, 3}, {0x90, 99}}}, {2, {{0x18, 30}, {0x10, 31}}}}},
      {"b.h", {{1, {{0x30, 100}, {0x20, 101}, {0x60, 102}}}, {3, {{0x04, 7}}}}},
  };
  SrtWrite(path, SrtBuildCodeView(files));
  uint16_t modules = 0;
  int status = -1;
  SymRead::OpenSymbolFile(int(path.size()), path.c_str(), 0, 1, 0, &modules, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(modules, 2);
  ASSERT_EQ(SymRead::ModuleLines(1).size(), 12u);

  // The answers a reader of the table expects, among them the later of rows at one address.
  struct Want {
    uint16_t segment;
    uint32_t offset;
    bool found;
    uint16_t line;
    const char* file;
  } wants[] = {
      {1, 0x03, false, 0, ""},      {1, 0x04, false, 0, ""},       {1, 0x08, true, 3, "a.c"},
      {1, 0x1F, true, 5, "a.c"},    {1, 0x20, true, 101, "b.h"},   {1, 0x2F, true, 101, "b.h"},
      {1, 0x30, true, 100, "b.h"},  {1, 0x45, true, 20, "a.c"},    {1, 0x83, true, 102, "b.h"},
      {1, 0x84, false, 0, ""},      {1, 0x90, false, 0, ""},       {2, 0x10, true, 31, "a.c"},
      {2, 0x2F, true, 30, "a.c"},   {2, 0x30, false, 0, ""},       {3, 0x04, false, 0, ""},
  };
  for (const Want& w : wants) {
    uint16_t line = 0;
    std::string file;
    ASSERT_EQ(SymRead::FindLineByAddr(1, w.segment, w.offset, &line, &file), w.found) << w.segment << ":" << std::hex << w.offset;
    if (!w.found) continue;
    EXPECT_EQ(line, w.line) << w.segment << ":" << std::hex << w.offset;
    EXPECT_EQ(file, w.file) << w.segment << ":" << std::hex << w.offset;
  }
  uint16_t line = 0;
  // Module 2 covers 1:0x100 to 1:0x13F, so this address is in its code, but it has no line table.
  // Modules 0 and 3 do not exist.
  EXPECT_FALSE(SymRead::FindLineByAddr(2, 1, 0x110, &line, nullptr));
  EXPECT_FALSE(SymRead::FindLineByAddr(0, 1, 0x20, &line, nullptr));
  EXPECT_FALSE(SymRead::FindLineByAddr(3, 1, 0x20, &line, nullptr));

  std::vector<std::pair<uint16_t, uint32_t>> probes;
  // Sweeps the whole of module 1 and the first 0x20 bytes of module 2, plus segment 0, which
  // neither module uses.
  for (uint16_t seg = 0; seg <= 3; ++seg)
    for (uint32_t off = 0; off < 0x120; ++off) probes.emplace_back(seg, off);
  SrtCompareLookups(modules, probes);
  SymRead::CloseAll();
  DeleteFileA(path.c_str());
}

}  // namespace

// Counts, offsets and sizes of the kit's image made hostile one at a time: each read stays within
// the bytes that hold the table and ends at once (they once grew without bound or walked for
// minutes).
TEST_F(CodeViewKit, HostileCountsAndSizesStayWithinTheirTables) {
  ASSERT_EQ(result, 0);
  const SymRead::SymFileRec* s = SymRead::Current();
  const uint32_t src = s->moduleDir[1].srcModule.pos;
  // The table positions are copied while the kit's file is current, because the cases below open
  // other files.
  const SymRead::HashTableRef names = s->nameHash, addrs = s->addrHash;
  ASSERT_NE(src, 0u);
  ASSERT_TRUE(names.present);
  ASSERT_TRUE(addrs.present);
  const size_t rowsBefore = SymRead::ModuleLines(1).size();
  std::ifstream in(SrtKit("hello.exe"), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto put16 = [](std::string& b, uint32_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
  };
  auto put32 = [](std::string& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
  };
  // Reads from the untouched image and not from the copy being patched, so a patch may overwrite a
  // field and still use its first value.
  auto get32 = [&](uint32_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(image[at + i])) << (8 * i);
    return v;
  };
  // Offset 60 of the image holds the position of the PE header. From there come 24 bytes of
  // signature and file header, 96 bytes of the 32-bit optional header and six directory entries of
  // 8 bytes; the debug entry follows, and its size field is 4 bytes in.
  const uint32_t pe = get32(60), debugDirSize = pe + 24 + 96 + 48 + 4;
  // The offsets stored in the line table count from its own start, so src is added at both levels:
  // to reach the first file's block, and from there its first block of line pairs.
  const uint32_t fileBlock = src + get32(src + 4);
  const uint32_t lineBlock = src + get32(fileBlock + 4);
  // Each patch changes a fresh copy of the image, so a case shows the effect of one kind of damage
  // alone.
  struct Case {
    const char* what;
    std::function<void(std::string&)> patch;
  } cases[] = {
      {"source files", [&](std::string& b) { put16(b, src, 0xFFFF); }},
      {"segments of a file", [&](std::string& b) { put16(b, fileBlock, 0xFFFF); }},
      {"line pairs", [&](std::string& b) { put16(b, lineBlock + 2, 0xFFFF); }},
      {"every file the same block", [&](std::string& b) {
         // Claims 1024 files and points each at the block of the first. Every pointer is valid by
         // itself, but the rows would multiply by 1024, which the limit on the row count below
         // must catch.
         put16(b, src, 0x0400);
         for (uint32_t i = 0; i < 0x400 && src + 8 + 4 * i < b.size(); ++i) put32(b, src + 4 + 4 * i, get32(src + 4));
       }},
      {"debug directory size", [&](std::string& b) { put32(b, debugDirSize, 0xFFFF001Cu); }},
      {"name hash buckets", [&](std::string& b) {
         // Sets the count of each bucket to the largest positive 32-bit value, far more entries
         // than the file could hold.
         for (uint32_t i = 0; i < names.buckets; ++i) put32(b, names.counts + 4 * i, 0x7FFFFFFFu);
       }},
      {"address hash buckets", [&](std::string& b) {
         for (uint32_t i = 0; i < addrs.buckets; ++i) put32(b, addrs.counts + 4 * i, 0x7FFFFFFFu);
       }},
      {"name hash bucket count", [&](std::string& b) { put16(b, names.offsets - 4, 0xFFFF); }},
  };
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  uint16_t id = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = image;
    c.patch(bytes);
    const std::string path = std::string(tmp) + "hostile-" + std::to_string(id) + ".exe";
    SrtWrite(path, bytes);
    uint16_t n = 0;
    int status = -1;
    SymRead::OpenSymbolFile(int(path.size()), path.c_str(), 0, id, 0, &n, &status);
    // Refusing the file and opening it are both accepted. If it opens, the calls below go through
    // the line, name and address tables, and they have to return.
    if (status == 0) {
      for (uint16_t m = 1; m <= n; ++m) {
        // The limit is 64 times the rows of the intact module 1; the max keeps it above zero if
        // that module had none.
        EXPECT_LE(SymRead::ModuleLines(m).size(), std::max<size_t>(rowsBefore, 1) * 64);
        SymRead::SourceFileNames(m);
      }
      uint16_t seg = 0;
      uint32_t off = 0;
      int kind = 0;
      // The name is not expected to exist, so the search cannot end early on a match. The result
      // is ignored: what matters is that the call comes back.
      SymRead::FindGlobalSymbol(1, "no_such_symbol", &seg, &off, &kind);
      std::string name;
      for (uint16_t sgm = 1; sgm <= 4; ++sgm) SymRead::PublicByAddr(sgm, 0x10, &name);
    }
    SymRead::CloseSymbolFile(id);
    DeleteFileA(path.c_str());
    ++id;
  }
}
