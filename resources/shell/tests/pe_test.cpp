// The resources of 32-bit executables built here (clang for 32-bit Windows, lld-link), read as
// wrestool reads them; damaged images refused without a crash.
#include <gtest/gtest.h>
#include <pf/bytes.h>

#include <cstring>
#include <filesystem>

#include "atelier/container.h"
#include "filetests.h"
#include "pffuzz.h"
#include "pftest.h"

// Declared at global scope because the replay test at the end hands it over by name; declared
// inside pe_test it would name a different function.
int PfFuzzAtelierPeRead(const uint8_t* data, size_t size);

using namespace atelier;

namespace pe_test {

using Bytes = std::vector<uint8_t>;

// `command -v` is built into the shell, hence the `sh -c`. The name goes into the shell line
// unquoted, so pass plain program names. Tests use the answer either to skip altogether or to
// leave out one outside reader's checks.
bool Have(const char* tool) { return pftest::Run({"sh", "-c", std::string("command -v ") + tool}).ok(); }

// A file that cannot be read comes back as empty bytes and raises no test failure here, so a wrong
// path shows up later, in the caller's first check on the contents.
Bytes Read(const std::string& path) {
  auto r = ReadWholeFile(path);
  return r.ok() ? r.value() : Bytes{};
}

// Builds t.exe in `dir` from a resource script; false when the tools are missing.
bool BuildExe(const pftest::TempDir& dir, const std::string& script) {
  // The tools are looked up before anything is written or run, so a missing one returns false
  // without recording a failure, and the caller can skip.
  for (const char* tool : {"llvm-rc-14", "clang-14", "lld-link"})
    if (!Have(tool)) return false;
  // The link uses /nodefaultlib, so no C runtime supplies a start routine; the source defines the
  // entry point itself.
  dir.write("m.c", "int mainCRTStartup(void) { return 0; }\n");
  dir.write("t.rc", script);
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  // The order matters: the resource compiler and the C compiler write t.res and m.obj, which the
  // linker then takes as inputs.
  for (auto argv : std::vector<std::vector<std::string>>{
           {"llvm-rc-14", "/I", KILN_LAYER_INCLUDE, "/fo", "t.res", "t.rc"},
           {"clang-14", "--target=i686-pc-windows-msvc", "-c", "m.c", "-o", "m.obj"},
           {"lld-link", "/entry:mainCRTStartup", "/subsystem:console", "/nodefaultlib", "/out:t.exe", "m.obj", "t.res"}}) {
    auto r = pftest::Run(argv, opt);
    // A tool that is present but fails records a test failure with its output, unlike a missing
    // one. ASSERT_EQ cannot be used here, since it returns void and this function returns bool.
    EXPECT_EQ(r.code, 0) << argv[0] << ": " << r.out;
    if (r.code) return false;
  }
  return true;
}

// Reads a linked image with one resource of each interesting kind, compares the entries with a
// list written by hand, and then compares each entry's bytes with what wrestool extracts.
TEST(PeRead, TheTreeAsWrestoolSeesIt) {
  pftest::TempDir dir;
  // A LANGUAGE line gives the language as sub-language * 1024 + primary: 7, 1 is 1031 and 9, 1 is
  // 1033. Strings 1 and 2 share one block, numbered 1 / 16 + 1 = 1, which is why the list below
  // has a single entry of type 6 (string table) named 1.
  if (!BuildExe(dir, "#include <windows.h>\n"
                     "STRINGTABLE\nBEGIN\n  1 \"Hello\"\n  2 \"World\"\nEND\n"
                     "NAMED MYDATA\nBEGIN\n  \"abc\"\nEND\n"
                     "LANGUAGE 7, 1\n5 RCDATA\nBEGIN\n  1, 2\nEND\n"
                     "LANGUAGE 9, 1\n5 RCDATA\nBEGIN\n  3, 4\nEND\n"
                     "LANGUAGE 9, 1\n1 MENU\nBEGIN\n  MENUITEM \"A\", 1\nEND\n"))
    GTEST_SKIP() << "clang-14, lld-link or llvm-rc-14 is not installed";
  CPEResourceFile f;
  ASSERT_TRUE(f.OpenFromBytes(Read(dir.win("t.exe"))));
  f.SetSymbolsOnly(true);  // the file list as read
  ASSERT_TRUE(f.Load());
  EXPECT_EQ(f.UnkeptCount(), 1u);  // the second language of RCDATA 5
  std::vector<std::string> ids;
  for (CResourceEntry* e : f.FileEntries()) {
    // The menu, for example, becomes "4/1/1033": type 4, name 1, language 1033. The language is
    // part of the text so that the check shows which of the two RCDATA 5 resources was kept.
    ids.push_back(e->type.GetText() + "/" + e->name.GetText() + "/" + std::to_string(e->language));
    EXPECT_EQ(e->memoryFlags, 0);
  }
  // Named types first, then ordinals ascending, as the linker lays the tree out.
  EXPECT_EQ(ids, (std::vector<std::string>{"MYDATA/NAMED/1033", "4/1/1033", "6/1/1033", "10/5/1031"}));
  // The hand-written list has been checked by now; without wrestool only the byte comparison is
  // left out.
  if (!Have("wrestool")) return;
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  for (CResourceEntry* e : f.FileEntries()) {
    std::string type = e->type.HasName() ? e->type.NameText() : e->type.GetText();
    // The language has to be given because RCDATA 5 exists in two languages. --raw asks for the
    // stored bytes; otherwise wrestool may convert some types into a file format.
    auto x = pftest::Run({"wrestool", "-x", "--raw", "--type=" + type, "--name=" + e->name.GetText(),
                          "--language=" + std::to_string(e->language), "t.exe"}, opt);
    ASSERT_EQ(x.code, 0);
    auto ours = StreamBytes(e->data);
    EXPECT_EQ(x.out, std::string(ours.begin(), ours.end())) << type << "/" << e->name.GetText();
  }
}

// Each case changes a few bytes of one good image, so a refusal can be put down to that one
// damage.
TEST(PeRead, DamagedImagesAreRefused) {
  pftest::TempDir dir;
  if (!BuildExe(dir, "1 RCDATA\nBEGIN\n  1\nEND\n")) GTEST_SKIP() << "the build tools are not installed";
  Bytes good = Read(dir.win("t.exe"));
  pf::ByteReader r(good);
  // The 32-bit value at offset 60 of the MZ header is the file offset of the "PE" signature.
  // Counted from there, the section count is at 6 and the size of the optional header at 20.
  uint32_t pe = r.U32At(60);
  uint16_t sections = r.U16At(pe + 6), optional = r.U16At(pe + 20);
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header, hence 24 + optional. Each section header takes 40 bytes.
  size_t table = pe + 24 + optional, rsrc = 0;
  for (uint16_t i = 0; i < sections; ++i)
    if (std::string(reinterpret_cast<const char*>(&good[table + 40 * i])) == ".rsrc") rsrc = table + 40 * i;
  // An offset of 0 means that no ".rsrc" was found. Going on would patch the MZ header in place of
  // the section header.
  ASSERT_NE(rsrc, 0u);
  // Offset 20 of a section header is the file offset of its data; for this section that is where
  // the root resource directory starts.
  uint32_t raw = r.U32At(rsrc + 20);
  // Patches a fresh copy each time, so the cases do not add up. The patch must lie inside the
  // image, as the copy is not enlarged.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    Bytes b = good;
    for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
    return b;
  };
  // The numbers are little-endian. The root directory has a 16-byte header, so raw + 20 is the
  // second half of its first entry: 0x80000000 there means "subdirectory at offset 0", the root
  // itself. In the section header, 12 is the virtual address (set to 0x70000000) and 16 the raw
  // size (set to 0x0FFFFFFF). The header offset at 60 becomes 0x7FFFFFF0.
  struct {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"no MZ", with(0, {'Z', 'M'}), kNotExecutable},
      {"no PE signature", with(pe, {'P', 'F'}), kNotPortable},
      {"the header beyond the file", with(60, {0xF0, 0xFF, 0xFF, 0x7F}), kNotPortable},
      {"a directory that contains itself", with(raw + 20, {0x00, 0x00, 0x00, 0x80}), kNotPortable},
      {"a data RVA outside the section", with(rsrc + 12, {0x00, 0x00, 0x00, 0x70}), kNotPortable},
      {"a section past the end", with(rsrc + 16, {0xFF, 0xFF, 0xFF, 0x0F}), kNotPortable},
  };
  for (auto& c : cases) {
    CPEResourceFile f;
    // Opening takes any of these bytes; it is Load that refuses them. The message tells an image
    // without "MZ" from one that fails further in.
    ASSERT_TRUE(f.OpenFromBytes(c.bytes));
    auto l = f.Load();
    ASSERT_FALSE(l.ok()) << c.what;
    EXPECT_EQ(l.error().message, c.message) << c.what;
    // A refused load must leave no entries behind, not even those read before the damage was met.
    EXPECT_TRUE(f.EditEntries().empty());
  }
  // Without a resource section the file opens with no resources.
  CPEResourceFile none;
  // Turns ".rsrc" into ".xsrc" and leaves the data directory as it was, so the resources are
  // looked up by the section's name. Finding none is a successful load, not an error.
  ASSERT_TRUE(none.OpenFromBytes(with(rsrc, {'.', 'x'})));
  ASSERT_TRUE(none.Load());
  EXPECT_TRUE(none.HadNoResources());
  EXPECT_TRUE(none.EditEntries().empty());
  // The same image counts as a 16-bit executable once its signature reads "NE"; nothing else in it
  // is changed.
  EXPECT_FALSE(IsNEExecutable(good));
  Bytes ne = good;
  ne[pe] = 'N';
  ne[pe + 1] = 'E';
  EXPECT_TRUE(IsNEExecutable(ne));
}

// The console program on an executable: its resources listed, extracted, copied into a .RES, and
// one replaced in the executable itself.
TEST(PeRead, ResfileOnAnExecutable) {
  pftest::TempDir dir;
  if (!BuildExe(dir, "#include <windows.h>\n"
                     "STRINGTABLE\nBEGIN\n  1 \"Hello from the kit\"\nEND\n"
                     "GREETING TEXT\nBEGIN\n  \"hi\\0\"\nEND\n"
                     "LANGUAGE 7, 1\n5 RCDATA\nBEGIN\n  1, 2\nEND\n"
                     "LANGUAGE 9, 1\n5 RCDATA\nBEGIN\n  3, 4\nEND\n"))
    GTEST_SKIP() << "clang-14, lld-link or llvm-rc-14 is not installed";
  // Kept to show at the end that the replacement reached the executable itself and not some other
  // file.
  Bytes before = Read(dir.win("t.exe"));
  dir.write("new.bin", "xy");
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  filetests::ResfileTranscript session(dir);
  auto step = [&](std::vector<std::string> args) { session.Step(std::move(args)); };
  step({"list", "t.exe"});
  step({"extract", "t.exe", "RCDATA", "5", "five.bin"});
  step({"extract", "t.exe", "STRTABLE", "1", "strings.bin"});
  // The copy is taken before the replacement, so the listing of t.res shows the original
  // resources.
  step({"copy", "t.exe", "t.res"});
  step({"list", "t.res"});
  step({"replace", "t.exe", "RCDATA", "5", "new.bin"});
  step({"list", "t.exe"});
  step({"extract", "t.exe", "RCDATA", "5", "again.bin"});
  // The golden file holds every command with its output and exit code, so a change in resfile's
  // wording or listing order shows up here too.
  pftest::ExpectGolden(session.text, std::string(ATELIER_TEST_DATA) + "/golden/resfile_exe.txt");
  // The script's numbers 1 and 2 are stored as 16-bit little-endian words. The length 4 is given
  // because the text contains zero bytes, at which a plain literal would end.
  EXPECT_EQ(dir.read("five.bin"), std::string("\x01\x00\x02\x00", 4));  // the first language
  EXPECT_EQ(dir.read("again.bin"), "xy");
  EXPECT_NE(Read(dir.win("t.exe")), before);
}

// A program that prints a line, with a string table and a small RCDATA; false without the tools.
bool BuildProgram(const pftest::TempDir& dir, bool withResources) {
  // One tool more than BuildExe needs: llvm-dlltool makes the import library, as this program
  // calls KERNEL32.
  for (const char* tool : {"llvm-rc-14", "clang-14", "lld-link", "llvm-dlltool-14"})
    if (!Have(tool)) return false;
  // The three functions are declared by hand, so no Windows headers are needed for the C code. -11
  // is the standard output handle, and sizeof msg - 1 leaves out the closing zero.
  dir.write("p.c",
            "__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long);\n"
            "__declspec(dllimport) int __stdcall WriteFile(void*, const void*, unsigned long, unsigned long*, void*);\n"
            "__declspec(dllimport) void __stdcall ExitProcess(unsigned);\n"
            "static const char msg[] = \"program ran\\n\";\n"
            "void mainCRTStartup(void) {\n"
            "  unsigned long n;\n"
            "  WriteFile(GetStdHandle((unsigned long)-11), msg, sizeof msg - 1, &n, 0);\n"
            "  ExitProcess(0);\n"
            "}\n");
  dir.write("p.rc", "#include <windows.h>\nSTRINGTABLE\nBEGIN\n  1 \"Hello there\"\nEND\n"
                    "7 RCDATA\nBEGIN\n  \"small\"\nEND\nNAMED MYDATA\nBEGIN\n  \"abc\"\nEND\n");
  // The number after @ is the size of a __stdcall function's arguments in bytes: WriteFile takes
  // five of 4 bytes, so 20. The compiler refers to the decorated names, while -k below takes the
  // suffix off the imported names, as the DLL exports them without it.
  dir.write("k.def", "LIBRARY KERNEL32.DLL\nEXPORTS\n  ExitProcess@4\n  WriteFile@20\n  GetStdHandle@4\n");
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  std::vector<std::vector<std::string>> steps = {
      {"llvm-rc-14", "/I", KILN_LAYER_INCLUDE, "/fo", "p.res", "p.rc"},
      {"llvm-dlltool-14", "-m", "i386", "-k", "-d", "k.def", "-l", "k32.lib"},
      {"clang-14", "--target=i686-pc-windows-msvc", "-c", "p.c", "-o", "p.obj"},
      {"lld-link", "/entry:mainCRTStartup", "/subsystem:console", "/nodefaultlib", "/out:p.exe", "p.obj", "k32.lib"}};
  // The linker command has to stay last in `steps`, since the compiled resources are added to
  // whichever command is at the back. Without them the image has no ".rsrc" section.
  if (withResources) steps.back().push_back("p.res");
  for (auto& argv : steps) {
    auto r = pftest::Run(argv, opt);
    EXPECT_EQ(r.code, 0) << argv[0] << ": " << r.out;
    if (r.code) return false;
  }
  return true;
}

// A Python with pefile: the one on the path, else the system's; empty when neither has it.
std::string PythonWithPefile() {
  // Trying the import itself shows both that the interpreter runs and that it has the module; a
  // python3 on the path may lack what the system's own has.
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (pftest::Run({python, "-c", "import pefile"}).ok()) return python;
  return {};
}

// One section header in short. The virtual address comes before the virtual size here, the other
// way round from the header in the file, so the order in Sections() must match this one.
struct SectionRow {
  std::string name;
  uint32_t va, vsize, rawSize, raw;
};

// Reads the section table independently of the code under test, in file order, so tests can refer
// to sections by index. It checks no bounds of its own and is meant for complete images.
std::vector<SectionRow> Sections(const Bytes& b) {
  pf::ByteReader r(b);
  uint32_t pe = r.U32At(60);
  uint16_t n = r.U16At(pe + 6), opt = r.U16At(pe + 20);
  std::vector<SectionRow> out;
  for (uint16_t i = 0; i < n; ++i) {
    size_t h = pe + 24 + opt + 40 * i;
    // A section name of eight characters has no closing zero in the header; the ninth byte
    // supplies it.
    char name[9] = {};
    std::memcpy(name, &b[h], 8);
    // In the header the virtual size is at 8, the virtual address at 12, the raw size at 16 and
    // the file offset at 20. The first two are swapped here to suit SectionRow.
    out.push_back({name, r.U32At(h + 12), r.U32At(h + 8), r.U32At(h + 16), r.U32At(h + 20)});
  }
  return out;
}

// Reads one field of data directory `i`: part 0 is its RVA, part 1 its size. The directories start
// 96 bytes into a 32-bit optional header and take 8 bytes each, so the RVA of directory 2, the
// resources, is 24 + 96 + 16 = 136 bytes after the PE signature. A 64-bit image has them
// elsewhere.
uint32_t Dir(const Bytes& b, int i, int part) {
  pf::ByteReader r(b);
  return r.U32At(r.U32At(60) + 24 + 96 + 8 * i + 4 * part);
}

// The bytes as stored in the file, padding included, so two sections compare equal only when their
// raw sizes agree too.
Bytes SectionBytes(const Bytes& b, const SectionRow& s) { return Bytes(b.begin() + s.raw, b.begin() + s.raw + s.rawSize); }

// A resource replaced by a bigger one: the resource section grows, ".reloc" moves behind it, the
// program still runs, and the oracles see the new tree.
TEST(PeWrite, ReplacingAResourceMovesTheRelocationsAndTheProgramStillRuns) {
  pftest::TempDir dir;
  if (!BuildProgram(dir, true)) GTEST_SKIP() << "clang-14, lld-link, llvm-dlltool-14 or llvm-rc-14 is not installed";
  Bytes before = Read(dir.win("p.exe"));
  auto oldSections = Sections(before);
  // The indices used below depend on this layout: two sections, then the resources, then the
  // relocations. A linker that lays the image out differently stops the test here.
  ASSERT_EQ(oldSections.size(), 4u);
  ASSERT_EQ(oldSections[2].name, ".rsrc");
  ASSERT_EQ(oldSections[3].name, ".reloc");

  CPEResourceFile f;
  ASSERT_TRUE(f.OpenForRead(dir.win("p.exe")));
  ASSERT_TRUE(f.Load());
  // More than two 4096-byte pages, so the small resource section has to grow in memory as well as
  // in the file, which pushes ".reloc" to a later page. The pattern repeats every 256 bytes, so
  // data shifted by a few bytes would not compare equal.
  Bytes big(9000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
  CResourceEntry* e = f.FindEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(7));
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(SetStreamBytes(e->data, big.data(), big.size()));
  // The file is loaded first and then opened for writing under the same name, so Save replaces the
  // executable that the entries came from.
  ASSERT_TRUE(f.OpenForWrite(dir.win("p.exe")));
  auto saved = f.Save();
  ASSERT_TRUE(saved.ok()) << saved.error().message;

  Bytes after = Read(dir.win("p.exe"));
  auto newSections = Sections(after);
  ASSERT_EQ(newSections.size(), 4u);
  for (int i = 0; i < 2; ++i) {  // the sections before the resources: where they were, as they were
    EXPECT_EQ(newSections[i].raw, oldSections[i].raw);
    EXPECT_EQ(newSections[i].va, oldSections[i].va);
    EXPECT_EQ(SectionBytes(after, newSections[i]), SectionBytes(before, oldSections[i]));
  }
  const SectionRow &rsrc = newSections[2], &reloc = newSections[3];
  EXPECT_EQ(rsrc.raw, oldSections[2].raw);
  // Raw data is kept in multiples of 512 bytes, and the next section follows in the file without a
  // gap.
  EXPECT_EQ(rsrc.rawSize % 512, 0u);
  EXPECT_EQ(reloc.raw, rsrc.raw + rsrc.rawSize);
  // In memory a section starts on a 4096-byte page. For example, resources at 0x3000 with a size
  // of 0x2400 end at 0x5400, and rounding up puts ".reloc" at 0x6000.
  EXPECT_EQ(reloc.va, (rsrc.va + rsrc.vsize + 0xFFF) & ~0xFFFu);
  EXPECT_GT(reloc.va, oldSections[3].va);
  EXPECT_EQ(SectionBytes(after, reloc), SectionBytes(before, oldSections[3]));  // moved unchanged
  EXPECT_EQ(Dir(after, 2, 0), rsrc.va);
  EXPECT_EQ(Dir(after, 5, 0), reloc.va);
  // The size stays because the relocations name places in the sections before the resources, and
  // those did not move.
  EXPECT_EQ(Dir(after, 5, 1), Dir(before, 5, 1));
  pf::ByteReader r(after);
  // The image size is at offset 56 of the optional header and must cover the last section, rounded
  // up to a page. A loader reserves memory by it.
  EXPECT_EQ(r.U32At(r.U32At(60) + 24 + 56), (reloc.va + reloc.vsize + 0xFFF) & ~0xFFFu);  // SizeOfImage

  // Read back: named first, then ordinals ascending, language 1033.
  CPEResourceFile back;
  ASSERT_TRUE(back.OpenFromBytes(after));
  back.SetSymbolsOnly(true);
  ASSERT_TRUE(back.Load());
  std::vector<std::string> ids;
  for (CResourceEntry* x : back.FileEntries())
    ids.push_back(x->type.GetText() + "/" + x->name.GetText() + "/" + std::to_string(x->language));
  EXPECT_EQ(ids, (std::vector<std::string>{"MYDATA/NAMED/1033", "6/1/1033", "10/7/1033"}));
  EXPECT_EQ(StreamBytes(back.FindFileEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(7))->data), big);

  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  // From here on, outside programs judge the saved file. Each is optional, so a machine without
  // one of them still runs the other checks.
  if (Have("llvm-readobj-14")) {
    auto ro = pftest::Run({"llvm-readobj-14", "--coff-resources", "p.exe"}, opt);
    ASSERT_EQ(ro.code, 0) << ro.out;
    EXPECT_NE(ro.out.find("DataSize: 9000"), std::string::npos) << ro.out;
    EXPECT_NE(ro.out.find("Type: MYDATA"), std::string::npos) << ro.out;
  }
  if (Have("llvm-objdump-14")) {
    auto od = pftest::Run({"llvm-objdump-14", "-p", "p.exe"}, opt);
    ASSERT_EQ(od.code, 0) << od.out;
    char want[80];
    // llvm-objdump prints each data directory with its address as eight hexadecimal digits; entry
    // 5 is the base relocations.
    std::snprintf(want, sizeof want, "Entry 5 %08x", reloc.va);
    EXPECT_NE(od.out.find(want), std::string::npos) << od.out;
  }
  if (Have("wrestool")) {
    auto x = pftest::Run({"wrestool", "-x", "--raw", "--type=10", "--name=7", "p.exe"}, opt);
    EXPECT_EQ(x.out, std::string(big.begin(), big.end()));
  }
  if (const std::string python = PythonWithPefile(); !python.empty()) {
    // Prints pefile's warnings, or "clean" when there are none, and then the number of types at
    // the top of the resource tree: MYDATA, 6 and 10 make 3.
    auto pf = pftest::Run({python, "-c",
                           "import pefile, sys\n"
                           "p = pefile.PE(sys.argv[1])\n"
                           "w = p.get_warnings()\n"
                           "print('\\n'.join(w) if w else 'clean')\n"
                           "print(len(p.DIRECTORY_ENTRY_RESOURCE.entries))\n",
                           dir.host("p.exe")},
                          opt);
    EXPECT_EQ(pf.out, "clean\n3\n");
  }
  const std::string perun = std::string(ATELIER_BIN) + "/../platform/w32dbg/pe-run";
  // The program is 32-bit x86 code, so it is run under qemu-i386 with pe-run. Its printed line
  // shows that the image still loads and that its imports still resolve.
  if (Have("qemu-i386") && std::filesystem::exists(perun)) {
    auto run = pftest::Run({"qemu-i386", perun, dir.host("p.exe"), "p.exe"}, opt);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out, "program ran\n");
  }
}

// Covers the two ends of the resource section's life, created when there is none and removed with
// its last resource, and then two images whose layout makes Save refuse.
TEST(PeWrite, NewSectionAllDeletedAndRefusals) {
  pftest::TempDir dir;
  if (!BuildProgram(dir, false)) GTEST_SKIP() << "the build tools are not installed";
  Bytes plain = Read(dir.win("p.exe"));
  auto plainSections = Sections(plain);
  {
    // No resource section: a new last one.
    CPEResourceFile f;
    ASSERT_TRUE(f.OpenFromBytes(plain));
    ASSERT_TRUE(f.Load());
    const uint8_t data[] = {1, 2, 3};
    ASSERT_TRUE(f.AddEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1), data, 3, 0));
    // Saving to bytes leaves p.exe alone, so the result can be loaded again directly for the next
    // step.
    auto out = f.SaveToBytes();
    ASSERT_TRUE(out.ok()) << out.error().message;
    auto s = Sections(out.value());
    ASSERT_EQ(s.size(), plainSections.size() + 1);
    EXPECT_EQ(s.back().name, ".rsrc");
    EXPECT_EQ(Dir(out.value(), 2, 0), s.back().va);
    pf::ByteReader r(out.value());
    // Reads the last section's flags, at offset 36 of its 40-byte header. 224 is the size of a
    // 32-bit optional header, and the products with 0 add nothing. 0x40000040 stands for
    // initialised data that may be read, neither written nor executed.
    EXPECT_EQ(r.U32At(r.U32At(60) + 24 + 20 * 0 + 0 + 40 * 0 + 224 + 40 * (s.size() - 1) + 36), 0x40000040u);

    // All resources deleted again: the section goes.
    CPEResourceFile g;
    ASSERT_TRUE(g.OpenFromBytes(out.value()));
    ASSERT_TRUE(g.Load());
    // Dropping the only resource must take away the section header and also clear both halves of
    // data directory 2; an address left there would point at no section.
    g.DropEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1));
    auto none = g.SaveToBytes();
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(Sections(none.value()).size(), plainSections.size());
    EXPECT_EQ(Dir(none.value(), 2, 0), 0u);
    EXPECT_EQ(Dir(none.value(), 2, 1), 0u);
  }
  // A section behind the resources that cannot move: refused, the file unchanged.
  ASSERT_TRUE(BuildProgram(dir, true));
  Bytes exe = Read(dir.win("p.exe"));
  pf::ByteReader r(exe);
  // The header of the fourth section, index 3, which is ".reloc" in this build.
  size_t relocHeader = r.U32At(60) + 24 + 224 + 40 * 3;
  Bytes tls = exe;
  // All eight bytes of the name are written, so nothing of ".reloc" remains behind the shorter
  // name. The section's contents and the data directory stay as they were.
  std::memcpy(&tls[relocHeader], ".tls\0\0\0\0", 8);
  ASSERT_TRUE(ReplaceFileSafely(dir.win("p.exe"), tls));
  CPEResourceFile f;
  ASSERT_TRUE(f.OpenForRead(dir.win("p.exe")));
  ASSERT_TRUE(f.Load());
  // No resource was edited, and still the save is refused: what matters is the section behind the
  // resources, not whether they changed.
  ASSERT_TRUE(f.OpenForWrite(dir.win("p.exe")));
  auto refused = f.Save();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "This file contains sections that cannot be modified");
  EXPECT_EQ(Read(dir.win("p.exe")), tls);
  // An optional header of another size is refused the same way.
  Bytes odd = exe;
  // 0xF0 is 240 where a 32-bit image has 224. The section table is then looked for 16 bytes too
  // far on.
  odd[r.U32At(60) + 20] = 0xF0;
  CPEResourceFile g;
  ASSERT_TRUE(g.OpenFromBytes(odd));
  g.SetSymbolsOnly(true);
  // Load may already refuse such an image, and that is accepted. If it does load, the save has to
  // fail.
  if (g.Load()) {
    auto out = g.SaveToBytes();
    EXPECT_FALSE(out.ok());
  }
}

// What pefile sees of an image, in terms of sections and offsets inside them, so that an image whose
// sections moved gives the same facts: every 32-bit relocated address (where it lies, what it points
// at), every import and the section its address-table slot lies in, every debug entry with its data.
const char kPeFacts[] = R"(import pefile, sys
p = pefile.PE(sys.argv[1])
base = p.OPTIONAL_HEADER.ImageBase
def at(rva):
    for s in p.sections:
        if s.VirtualAddress <= rva < s.VirtualAddress + max(s.Misc_VirtualSize, s.SizeOfRawData):
            return '%s+%x' % (s.Name.rstrip(b'\0').decode(), rva - s.VirtualAddress)
    return 'outside %x' % rva
for w in p.get_warnings():
    print('warning', w)
relocs = []
for b in getattr(p, 'DIRECTORY_ENTRY_BASERELOC', []):
    for e in b.entries:
        if e.type == 3:
            relocs.append('reloc %s -> %s' % (at(e.rva), at(p.get_dword_at_rva(e.rva) - base)))
print('\n'.join(sorted(relocs)))
for d in getattr(p, 'DIRECTORY_ENTRY_IMPORT', []):
    for i in d.imports:
        print('import', d.dll.decode(), i.name.decode() if i.name else i.ordinal, at(i.address - base))
for d in getattr(p, 'DIRECTORY_ENTRY_DEBUG', []):
    s = d.struct
    data = p.__data__[s.PointerToRawData:s.PointerToRawData + s.SizeOfData]
    agrees = not s.AddressOfRawData or p.get_offset_from_rva(s.AddressOfRawData) == s.PointerToRawData
    print('debug', s.Type, s.SizeOfData, at(s.AddressOfRawData) if s.AddressOfRawData else '-', agrees, bytes(data).hex())
)";

// A program linked by GNU ld with a script that puts the imports, the initialiser table (".CRT"),
// the build-id debug directory and the base relocations behind the resources; it prints a line
// only its initialiser sets. False when the tools are missing.
bool BuildGnuProgram(const pftest::TempDir& dir) {
  // GNU ld is needed because its scripts can place sections behind the resources; the plain
  // lld-link build above has just ".reloc" there.
  for (const char* tool : {"llvm-rc-14", "clang-14", "i686-w64-mingw32-ld", "i686-w64-mingw32-dlltool",
                           "i686-w64-mingw32-windres"})
    if (!Have(tool)) return false;
  // `init` is reached only through the pointer in ".CRT$XCU", so the good line is printed only if
  // the table was found and its address is right. The text's length is counted at run time because
  // `msg` changes. C names get a leading underscore on this target, so __crt_xc_start__ is
  // ___crt_xc_start__ in the linker script.
  dir.write("g.c",
            "__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long);\n"
            "__declspec(dllimport) int __stdcall WriteFile(void*, const void*, unsigned long, unsigned long*, void*);\n"
            "__declspec(dllimport) void __stdcall ExitProcess(unsigned);\n"
            "typedef void (*init_fn)(void);\n"
            "extern init_fn __crt_xc_start__[], __crt_xc_end__[];\n"
            "static const char* msg = \"the initialiser did not run\\n\";\n"
            "static void init(void) { msg = \"program ran, its initialiser too\\n\"; }\n"
            "__attribute__((section(\".CRT$XCU\"), used)) static init_fn hook = init;\n"
            "void start(void) {\n"
            "  for (init_fn* p = __crt_xc_start__; p < __crt_xc_end__; ++p)\n"
            "    if (*p) (*p)();\n"
            "  unsigned long n, len = 0;\n"
            "  while (msg[len]) ++len;\n"
            "  WriteFile(GetStdHandle((unsigned long)-11), msg, len, &n, 0);\n"
            "  ExitProcess(0);\n"
            "}\n");
  dir.write("k.def", "LIBRARY KERNEL32.DLL\nEXPORTS\n  ExitProcess@4\n  WriteFile@20\n  GetStdHandle@4\n");
  dir.write("g.rc", "1 RCDATA\nBEGIN\n  \"small\"\nEND\nNAMED MYDATA\nBEGIN\n  \"abc\"\nEND\n");
  // The order of the output sections is the point of this script: everything after .rsrc has to
  // move when the resources grow. In .idata the five zero LONGs, 20 bytes, are the empty
  // descriptor that ends the list of imported DLLs, so they must come right after the descriptors
  // in $2 and $3.
  dir.write("g.ld",
            "SECTIONS {\n"
            "  . = SIZEOF_HEADERS;\n"
            "  . = ALIGN(__section_alignment__);\n"
            "  .text __image_base__ + __section_alignment__ : { *(.text) *(SORT(.text$*)) *(.text.*) }\n"
            "  .data BLOCK(__section_alignment__) : { *(.data) *(SORT(.data$*)) }\n"
            "  .rdata BLOCK(__section_alignment__) : { *(.rdata) *(SORT(.rdata$*)) }\n"
            "  .bss BLOCK(__section_alignment__) : { *(.bss) *(COMMON) }\n"
            "  /DISCARD/ : { *(.drectve) *(.note.GNU-stack) *(.comment) *(.eh_frame) *(.llvm_addrsig) }\n"
            "  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4) { KEEP(*(.rsrc)) KEEP(*(.rsrc$*)) }\n"
            "  .idata BLOCK(__section_alignment__) : {\n"
            "    KEEP(SORT(*)(.idata$2)) KEEP(SORT(*)(.idata$3))\n"
            "    LONG(0); LONG(0); LONG(0); LONG(0); LONG(0);\n"
            "    KEEP(SORT(*)(.idata$4)) KEEP(SORT(*)(.idata$5)) KEEP(SORT(*)(.idata$6)) KEEP(SORT(*)(.idata$7))\n"
            "  }\n"
            "  .CRT BLOCK(__section_alignment__) : {\n"
            "    ___crt_xc_start__ = .; KEEP(*(SORT(.CRT$XC*))) ___crt_xc_end__ = .;\n"
            "  }\n"
            "  .buildid BLOCK(__section_alignment__) : { *(.buildid*) }\n"
            "  .reloc BLOCK(__section_alignment__) : { *(.reloc) }\n"
            "}\n");
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  // GNU ld takes the resources as an object file, so windres turns g.res into r.o. --build-id
  // produces the debug directory, and --dynamicbase goes with the base relocations the tests rely
  // on. The entry is `start` with the underscore of its symbol, and -s leaves the symbols out.
  for (auto argv : std::vector<std::vector<std::string>>{
           {"clang-14", "--target=i686-w64-windows-gnu", "-O1", "-ffreestanding", "-fno-builtin", "-c", "g.c", "-o", "g.o"},
           {"i686-w64-mingw32-dlltool", "-k", "-d", "k.def", "-l", "k32.a"},
           {"llvm-rc-14", "/fo", "g.res", "g.rc"},
           {"i686-w64-mingw32-windres", "-J", "res", "-O", "coff", "g.res", "r.o"},
           {"i686-w64-mingw32-ld", "-T", "g.ld", "--dynamicbase", "--build-id", "-e", "_start", "-s", "-o", "g.exe",
            "g.o", "r.o", "k32.a"}}) {
    auto r = pftest::Run(argv, opt);
    EXPECT_EQ(r.code, 0) << argv[0] << ": " << r.out;
    if (r.code) return false;
  }
  return true;
}

// The RVAs of the 32-bit addresses the base relocations name.
std::vector<uint32_t> RelocatedAddresses(const Bytes& b) {
  // Walks the base relocation table by hand, apart from the code under test. The tests use it to
  // find the 4-byte addresses that may differ between two images of one program.
  std::vector<uint32_t> out;
  uint32_t rva = Dir(b, 5, 0), size = Dir(b, 5, 1);
  for (const SectionRow& s : Sections(b)) {
    // Finds the section whose stored bytes contain the table. The lower bound is checked first,
    // since the unsigned subtraction would wrap around for a smaller address.
    if (rva < s.va || rva - s.va >= s.rawSize) continue;
    // The reader ends with the directory's size, so the padding at the end of the section is not
    // taken for more blocks.
    pf::ByteReader r(b.data() + s.raw + (rva - s.va), size);
    while (r.Has(8)) {
      // Each block starts with the RVA of a page and the block's size in bytes, these 8 included.
      // A smaller size cannot be a block, so the walk ends there.
      uint32_t page = r.U32(), block = r.U32();
      if (block < 8) break;
      for (uint32_t i = 8; i + 2 <= block; i += 2) {
        uint16_t e = r.U16();
        // The top four bits are the kind and the lower twelve the offset in the page: 0x3010 in
        // the block for page 0x1000 gives 0x1010. Kind 3 is a full 32-bit address; others, such as
        // the zero entries that pad a block, are passed over.
        if (e >> 12 == 3) out.push_back(page + (e & 0xFFF));
      }
    }
  }
  return out;
}

// Returns a pointer into the caller's vector, which must stay alive and unchanged while it is
// used. A missing name gives null; of two sections with one name the first is returned.
const SectionRow* Named(const std::vector<SectionRow>& sections, const std::string& name) {
  for (const SectionRow& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

// The resource section grows under the imports, the initialiser table, the debug directory and the
// relocations: they move behind it, and every reference into them follows (the import tables, the
// data directories, the debug entries, the addresses the relocations name), so the program still
// runs and the independent readers see the same program. Debug data stored behind the sections is
// carried to the new end; other bytes there are dropped.
TEST(PeWrite, SectionsBehindTheResourcesMoveWithTheirReferences) {
  pftest::TempDir dir;
  if (!BuildGnuProgram(dir)) GTEST_SKIP() << "clang-14, GNU ld, dlltool, windres or llvm-rc-14 is not installed";
  const Bytes built = Read(dir.win("g.exe"));
  auto builtSections = Sections(built);
  std::vector<std::string> names;
  for (auto& s : builtSections) names.push_back(s.name);
  // Checks the layout that the indices below stand for: 0 to 2 lie before the resources, 3 is the
  // resources, and 4 onwards lie behind them.
  ASSERT_EQ(names, (std::vector<std::string>{".text", ".data", ".rdata", ".rsrc", ".idata", ".CRT", ".buildid", ".reloc"}));

  // The same program with its debug data moved behind the sections, and bytes no entry names after it.
  Bytes overlay = built;
  {
    pf::ByteReader r(built);
    const SectionRow* id = Named(builtSections, ".buildid");
    // Turns the directory's RVA into a file offset: its distance from the start of the section,
    // added to where the section lies in the file. In the debug entry found there, 16 is the
    // data's size, 20 its RVA and 24 its file offset.
    size_t entry = id->raw + (Dir(built, 6, 0) - id->va);
    uint32_t size = r.U32At(entry + 16), raw = r.U32At(entry + 24);
    // Copies from `built`, not from `overlay` itself, because inserting may move the vector's
    // memory while its own bytes are being read.
    overlay.insert(overlay.end(), built.begin() + raw, built.begin() + raw + size);
    overlay.insert(overlay.end(), {'j', 'u', 'n', 'k'});
    pf::ByteWriter w(overlay);
    // An RVA of 0 says that the data is not mapped into memory, so the file offset is the one way
    // to find it. That offset is the old file size, where the copy was appended.
    w.PatchU32(entry + 20, 0);
    w.PatchU32(entry + 24, static_cast<uint32_t>(built.size()));
  }
  const std::string python = PythonWithPefile();
  const std::string perun = std::string(ATELIER_PERUN);
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  // Runs the Python script above on one file. It names places by section and offset, so the text
  // can be compared even though the sections have moved.
  auto facts = [&](const std::string& file) { return pftest::Run({python, "-c", kPeFacts, dir.host(file)}, opt).out; };

  Bytes big(9000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  for (const Bytes* before : std::vector<const Bytes*>{&built, &overlay}) {
    SCOPED_TRACE(before == &built ? "as linked" : "debug data behind the sections");
    // old.exe stays as it is for the comparison of facts; new.exe is the one edited and saved.
    ASSERT_TRUE(ReplaceFileSafely(dir.win("old.exe"), *before));
    ASSERT_TRUE(ReplaceFileSafely(dir.win("new.exe"), *before));
    CPEResourceFile f;
    ASSERT_TRUE(f.OpenForRead(dir.win("new.exe")));
    ASSERT_TRUE(f.Load());
    CResourceEntry* e = f.FindEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(SetStreamBytes(e->data, big.data(), big.size()));
    ASSERT_TRUE(f.OpenForWrite(dir.win("new.exe")));
    auto saved = f.Save();
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const Bytes after = Read(dir.win("new.exe"));

    auto oldS = Sections(*before), newS = Sections(after);
    ASSERT_EQ(newS.size(), oldS.size());
    // Before the resources: in place, byte for byte but for the relocated addresses (which point
    // into the moved sections; the facts below show where they point).
    auto masked = [](const Bytes& b, const SectionRow& s) {
      // Blanks the four bytes of every relocated address in this section. Addresses in other
      // sections are skipped, as is one that would run past the stored bytes.
      Bytes out = SectionBytes(b, s);
      for (uint32_t rva : RelocatedAddresses(b))
        if (rva >= s.va && rva - s.va + 4 <= out.size()) std::fill_n(out.begin() + (rva - s.va), 4, 0);
      return out;
    };
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(newS[i].raw, oldS[i].raw);
      EXPECT_EQ(newS[i].va, oldS[i].va);
      EXPECT_EQ(masked(after, newS[i]), masked(*before, oldS[i])) << newS[i].name;
    }
    // Makes sure the masking above did not hide a missing update: the code refers to the imports
    // by absolute address, so it cannot stay the same once they move.
    EXPECT_NE(SectionBytes(after, newS[0]), SectionBytes(*before, oldS[0]));  // the code's addresses changed
    for (size_t i = 4; i < newS.size(); ++i) {  // behind it: one after the other past the grown resources
      EXPECT_EQ(newS[i].name, oldS[i].name);
      EXPECT_EQ(newS[i].raw, newS[i - 1].raw + newS[i - 1].rawSize) << newS[i].name;
      // The larger of the two sizes counts, as the stored bytes may be more than the virtual size.
      // At 0x6000 with 0x10 virtual and 0x200 stored bytes, for example, the next section starts
      // at 0x7000.
      EXPECT_EQ(newS[i].va, (newS[i - 1].va + std::max(newS[i - 1].vsize, newS[i - 1].rawSize) + 0xFFF) & ~0xFFFu);
      EXPECT_GT(newS[i].va, oldS[i].va);
      EXPECT_EQ(newS[i].rawSize, oldS[i].rawSize);
    }
    // The initialiser table holds an address into the code, which did not move: the same bytes.
    EXPECT_EQ(SectionBytes(after, *Named(newS, ".CRT")), SectionBytes(*before, *Named(oldS, ".CRT")));
    // A directory has to keep its distance from the start of its section. Comparing the
    // differences checks this without knowing how far the section moved.
    for (auto [dirIndex, section] : {std::pair{1, ".idata"}, {5, ".reloc"}, {6, ".buildid"}}) {
      EXPECT_EQ(Dir(after, dirIndex, 0) - Named(newS, section)->va, Dir(*before, dirIndex, 0) - Named(oldS, section)->va)
          << section;
      EXPECT_EQ(Dir(after, dirIndex, 1), Dir(*before, dirIndex, 1)) << section;
    }
    pf::ByteReader r(after);
    EXPECT_EQ(r.U32At(r.U32At(60) + 24 + 56), (newS.back().va + newS.back().vsize + 0xFFF) & ~0xFFFu);
    if (before == &overlay) {
      // The carried debug data ends the file; "junk" is gone.
      EXPECT_EQ(after.size(), newS.back().raw + newS.back().rawSize + (overlay.size() - built.size() - 4));
    }

    if (!python.empty()) {
      // The old file, mostly zeros, earns a warning about them; the new one none.
      std::string was = facts("old.exe"), is = facts("new.exe");
      // Takes off the first line with its line break, and only when it is that warning, so any
      // other warning about the old file still makes the comparison fail.
      if (was.rfind("warning Byte 0x00 makes up", 0) == 0) was.erase(0, was.find('\n') + 1);
      EXPECT_EQ(is, was);
      EXPECT_EQ(is.find("warning"), std::string::npos) << is;
      // Two failed Python runs could give equal texts, so the new file's facts must also contain
      // one line of each kind: a relocation, an address into the imports, the initialiser's
      // address, an import and the debug entry.
      EXPECT_NE(is.find("reloc .text+"), std::string::npos) << is;  // the facts are not empty
      EXPECT_NE(is.find("-> .idata+"), std::string::npos) << is;
      EXPECT_NE(is.find("reloc .CRT+0 -> .text+"), std::string::npos) << is;
      EXPECT_NE(is.find("import KERNEL32.DLL WriteFile .idata+"), std::string::npos) << is;
      EXPECT_NE(is.find("debug 2 "), std::string::npos) << is;
    }
    if (Have("llvm-readobj-14")) {
      auto ro = pftest::Run({"llvm-readobj-14", "--coff-resources", "--coff-imports", "new.exe"}, opt);
      ASSERT_EQ(ro.code, 0) << ro.out;
      EXPECT_NE(ro.out.find("DataSize: 9000"), std::string::npos) << ro.out;
      EXPECT_NE(ro.out.find("Symbol: GetStdHandle"), std::string::npos) << ro.out;
    }
    if (Have("llvm-objdump-14")) {
      auto od = pftest::Run({"llvm-objdump-14", "-p", "new.exe"}, opt);
      ASSERT_EQ(od.code, 0) << od.out;
      // The data directories of imports, resources, relocations and debug data. The first test
      // looked at an address alone; here the size is compared too.
      for (int entry : {1, 2, 5, 6}) {
        char want[80];
        std::snprintf(want, sizeof want, "Entry %d %08x %08x", entry, Dir(after, entry, 0), Dir(after, entry, 1));
        EXPECT_NE(od.out.find(want), std::string::npos) << want << "\n" << od.out;
      }
      EXPECT_NE(od.out.find("DLL Name: KERNEL32.DLL"), std::string::npos) << od.out;
    }
    if (Have("qemu-i386") && std::filesystem::exists(perun)) {
      auto run = pftest::Run({"qemu-i386", perun, dir.host("new.exe"), "new.exe"}, opt);
      EXPECT_EQ(run.code, 0) << run.out;
      // This line needs the moved imports for the call, the moved table for the initialiser and
      // the updated addresses in the code, so it covers them all in one run.
      EXPECT_EQ(run.out, "program ran, its initialiser too\n");
    }
  }

  // Without the base relocations the addresses into the moved imports cannot be found: refused,
  // the file unchanged.
  Bytes stripped = built;
  // Offset 22 from the signature is the file header's flag word, and bit 0x01 says that the
  // relocations were stripped. The table itself is still in the file, so the flag alone brings
  // about the refusal.
  stripped[pf::ByteReader(built).U32At(60) + 22] |= 0x01;
  ASSERT_TRUE(ReplaceFileSafely(dir.win("s.exe"), stripped));
  CPEResourceFile s;
  ASSERT_TRUE(s.OpenForRead(dir.win("s.exe")));
  ASSERT_TRUE(s.Load());
  CResourceEntry* grown = s.FindEditEntry(RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1));
  ASSERT_NE(grown, nullptr);
  // The file loads and the edit is accepted; the refusal comes with Save, once the sections would
  // have to move.
  ASSERT_TRUE(SetStreamBytes(grown->data, big.data(), big.size()));
  ASSERT_TRUE(s.OpenForWrite(dir.win("s.exe")));
  auto refused = s.Save();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, kSectionsCannotBeModified);
  EXPECT_EQ(Read(dir.win("s.exe")), stripped);
}

TEST(PeWrite, ASaveFailingHalfWayLeavesTheExecutable) {
  pftest::TempDir dir;
  if (!BuildProgram(dir, true)) GTEST_SKIP() << "the build tools are not installed";
  Bytes before = Read(dir.win("p.exe"));
  CPEResourceFile f;
  ASSERT_TRUE(f.OpenForRead(dir.win("p.exe")));
  ASSERT_TRUE(f.Load());
  filetests::HalfWriter half;
  // The writer is put in place before the save. It writes half of the bytes and then reports
  // failure, so the original survives only if the new contents go somewhere else first.
  f.SetFileWriter(&half);
  ASSERT_TRUE(f.OpenForWrite(dir.win("p.exe")));
  EXPECT_FALSE(f.Save().ok());
  EXPECT_EQ(Read(dir.win("p.exe")), before);
  int files = 0;
  // The folder also holds the files of the build, so only leftovers ending in ".tmp" are counted,
  // rather than everything but the executable.
  for (auto& e : std::filesystem::directory_iterator(dir.host())) files += e.path().extension() == ".tmp";
  EXPECT_EQ(files, 0);
}

// The user's road: the kit's program prints its string; resfile replaces the string table in the
// executable, and the program run again prints the new string.
TEST(PeWrite, TheKitProgramPrintsTheReplacedString) {
  const std::string kit = std::string(ATELIER_KIT_DIR) + "/restext.exe";
  if (!std::filesystem::exists(kit) || !std::filesystem::exists(ATELIER_PERUN) || !Have("qemu-i386"))
    GTEST_SKIP() << "the kit's restext.exe, pe-run or qemu-i386 is not there";
  pftest::TempDir dir;
  // The test works on a copy, as the replacement changes the executable in place and the kit's own
  // file must stay as it is.
  std::filesystem::copy_file(kit, dir.host("restext.exe"));
  std::string table;  // the editing form: count, then {ID, length, characters}
  std::string text = "A new string, written by resfile";
  // Count 1 and ID 1, each a 16-bit little-endian number. The length 4 is stated because the
  // literal contains zero bytes.
  table += std::string("\x01\x00\x01\x00", 4);
  // The length is 16 bits wide too: this byte is its low half, here 32, and the zero after it the
  // high half. The whole table is 4 + 2 + 32 = 38 bytes. A text of 256 characters or more would
  // need a real high byte.
  table += static_cast<char>(text.size());
  table += '\0';
  table += text;
  dir.write("strings.bin", table);
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  std::string transcript;
  // `shown` goes into the transcript in place of the real arguments, whose full paths differ from
  // one machine to the next and would never match the golden file.
  auto step = [&](const std::string& shown, std::vector<std::string> argv) {
    transcript += "$ " + shown + "\n";
    auto r = pftest::Run(argv, opt);
    transcript += r.out + "[exit " + std::to_string(r.code) + "]\n";
  };
  const std::string resfile = std::string(ATELIER_BIN) + "/resfile";
  auto run = [&] { step("qemu-i386 pe-run restext.exe", {"qemu-i386", ATELIER_PERUN, dir.host("restext.exe"), "restext.exe"}); };
  // Run once before and once after the replacement, so the transcript holds the old string and the
  // new one side by side.
  run();
  step("resfile list restext.exe", {resfile, "list", "restext.exe"});
  step("resfile extract restext.exe STRTABLE 1 old.bin", {resfile, "extract", "restext.exe", "STRTABLE", "1", "old.bin"});
  step("resfile replace restext.exe STRTABLE 1 strings.bin", {resfile, "replace", "restext.exe", "STRTABLE", "1", "strings.bin"});
  step("resfile list restext.exe", {resfile, "list", "restext.exe"});
  run();
  pftest::ExpectGolden(transcript, std::string(ATELIER_TEST_DATA) + "/golden/kit_restext.txt");
  if (Have("llvm-readobj-14")) {
    auto ro = pftest::Run({"llvm-readobj-14", "--coff-resources", "restext.exe"}, opt);
    // An outside reader must still find both types, so replacing the string table did not lose the
    // RCDATA next to it.
    EXPECT_NE(ro.out.find("Type: STRINGTABLE (ID 6)"), std::string::npos) << ro.out;
    EXPECT_NE(ro.out.find("Type: RCDATA (ID 10)"), std::string::npos) << ro.out;
  }
}

// Feeds the stored inputs to the fuzz entry point in an ordinary test run. The list must not be
// empty, or a wrong folder would pass without testing anything.
TEST(PeRead, FuzzInputsReplay) {
  auto files = pftest::ReplayFuzzFolder(ATELIER_PE_FUZZ_DIR, PfFuzzAtelierPeRead);
  EXPECT_FALSE(files.empty());
}

}  // namespace pe_test
