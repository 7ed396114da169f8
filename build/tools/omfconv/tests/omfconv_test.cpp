// The converter on real objects: clang's COFF converted to OMF and back links with lld-link into a
// program that runs under pe-run as the direct link does, keeps its DWARF for cvgen, goes through
// the librarian, and the OMF of the independent assembler and import modules link as well. Bad
// files give errors, never crashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "host_tools.h"
#include "omf_dump.h"
#include "omfconv.h"
#include "pffuzz.h"
#include "pftest.h"

// Turns i386 objects from COFF to OMF and back and judges the results by linking, disassembling,
// dumping and running them. The fixture class compiles its sources once into a shared temporary
// folder; tests then pass files through it by name, from RoundTrip to Link to Run, and skip when a
// needed tool is absent. Each test makes the converted files it reads, so none relies on another
// having run first. The error cases need no tools, since their input is built byte by byte. The
// function declared here takes raw bytes of either format and serves both the bit-flip test and
// the replay of stored inputs.
int PfFuzzOmfconv(const uint8_t* data, size_t size);

namespace {

using omfconv::Bytes;
using omftest::ReadHostFile;
using omftest::RunHost;
using omftest::WriteHostFile;

const std::string kFixtures = OMFCONV_FIXTURES;
const std::string kPeRun = OMFCONV_PERUN;
// Shared by the tests that link rt, util and shapes, whichever way the objects were made. A change
// to what those fixtures print has to be made here too.
const char* const kExpected =
    "rect 21\nsquare 25\nbiggest 25\nbuilt 1 next 42\nsum 12 two nine 100101 counter 3\n";

// An empty result means no linker was found, which SetUpTestSuite turns into a skip of the whole
// suite.
std::string LldLink() {
  if (omftest::HaveHostTool("lld-link-14")) return "lld-link-14";
  if (omftest::HaveHostTool("lld-link")) return "lld-link";
  return "";
}

// Prefers the versioned name, then drops everything from the last hyphen: "llvm-dlltool-14" is
// tried as "llvm-dlltool" next. An empty result means neither is on PATH.
std::string Tool(const std::string& versioned) {
  if (omftest::HaveHostTool(versioned)) return versioned;
  std::string plain = versioned.substr(0, versioned.rfind('-'));
  return omftest::HaveHostTool(plain) ? plain : "";
}

// The fixtures compiled once for the whole program, at -O0 and -O2.
class RealObjects : public ::testing::Test {
 protected:
  // Leaving early with dir_ still null makes SetUp skip each test, while a tool that runs and
  // fails sets compileError_, which makes each test fail. A missing tool is thus never mistaken
  // for a broken fixture.
  static void SetUpTestSuite() {
    if (LldLink().empty() || !omftest::HaveHostTool("clang-14") || Tool("llvm-dlltool-14").empty()) return;
    dir_ = new pftest::TempDir();
    for (const char* opt : {"-O0", "-O2"}) {
      for (const char* src : {"rt.c", "util.c", "shapes.cpp", "answer_main.c"}) {
        // The stem and the optimisation level form the name that Obj looks up later: "shapes.cpp"
        // at -O0 becomes "shapes-O0.obj".
        std::string base = std::string(src).substr(0, std::string(src).find('.'));
        std::string out = dir_->host(base + opt + ".obj");
        // The target gives i386 COFF with DWARF in place of CodeView. The -fno flags and
        // -ffreestanding keep the compiler from calling on C runtime helpers, such as guards for
        // static locals or stack cookies, which the /nodefaultlib link could not resolve.
        HostRun run = RunHost({"clang-14", "--target=i686-pc-windows-msvc", "-c", "-gdwarf-4", opt, "-fno-exceptions",
                               "-fno-threadsafe-statics", "-ffreestanding", "-fno-stack-protector", "-I", kFixtures,
                               kFixtures + "/" + src, "-o", out});
        if (run.status != 0) {
          // Stops at the first failure, so the string is allocated once and holds the output of
          // the tool that failed.
          compileError_ = new std::string(run.output);
          return;
        }
      }
    }
    // Makes the import library from a definition file, so no Windows SDK is needed. Link adds it
    // to each program.
    HostRun lib = RunHost({Tool("llvm-dlltool-14"), "-m", "i386", "-k", "-d", kFixtures + "/kernel32.def", "-l",
                           dir_->host("kernel32.lib")});
    if (lib.status != 0) compileError_ = new std::string(lib.output);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    delete compileError_;
    compileError_ = nullptr;
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "clang-14, lld-link or llvm-dlltool is not installed";
    // The message dereferences the pointer only when the assertion fails, that is when it is not
    // null, because the macro evaluates the streamed part on failure alone.
    ASSERT_EQ(compileError_, nullptr) << *compileError_;
  }
  using HostRun = omftest::HostRun;

  static std::string Obj(const std::string& base, const std::string& opt) { return dir_->host(base + opt + ".obj"); }

  // COFF -> OMF -> COFF of one fixture object; the OMF is kept beside it (.omf) and must read
  // cleanly in the dump.
  static std::string RoundTrip(const std::string& base, const std::string& opt) {
    Bytes coff = ReadHostFile(Obj(base, opt));
    auto omf = omfconv::CoffToOmf(coff, base + ".obj");
    EXPECT_TRUE(omf.ok()) << omf.error().message;
    // The assertion macros that return at once need a void function, so this one records the
    // failure with EXPECT and leaves by hand before the missing value is read. Callers get an
    // empty path.
    if (!omf.ok()) return "";
    EXPECT_EQ(omfconv::Classify(*omf), omfconv::FileKind::kOmfObject);
    // Starts as true so that a dump which never sets the flag counts as a failure.
    bool damaged = true;
    std::string dump = omf::DumpOmf(*omf, damaged);
    EXPECT_FALSE(damaged) << dump;
    EXPECT_EQ(dump.find("h length"), std::string::npos) << "a record type the dump does not know:\n" << dump;
    WriteHostFile(dir_->host(base + opt + ".omf"), *omf);
    auto back = omfconv::OmfToCoff(*omf, base + ".omf");
    EXPECT_TRUE(back.ok()) << back.error().message;
    if (!back.ok()) return "";
    EXPECT_EQ(omfconv::Classify(*back), omfconv::FileKind::kCoffObject);
    // The ending .back.obj keeps the result apart from the compiler's own .obj, which the direct
    // link and later tests still read.
    std::string path = dir_->host(base + opt + ".back.obj");
    WriteHostFile(path, *back);
    return path;
  }

  // Links without the C runtime, entering at the fixtures' own start symbol. /safeseh:no admits
  // objects that carry no safe exception handler mark, and /debug:dwarf keeps the DWARF sections
  // in the image for the comparison and for cvgen. Callers check the status; nothing is asserted
  // here.
  static HostRun Link(const std::string& exe, const std::vector<std::string>& inputs, bool debug = true) {
    std::vector<std::string> args = {LldLink(), "/nologo", "/safeseh:no", "/nodefaultlib", "/entry:start",
                                      "/subsystem:console", "/out:" + dir_->host(exe)};
    if (debug) args.push_back("/debug:dwarf");
    for (auto& i : inputs) args.push_back(i);
    args.push_back(dir_->host("kernel32.lib"));
    return RunHost(args);
  }

  // Without the emulator the result keeps its default status of -1, so tests ask CanRun first and
  // end early where the program cannot be run.
  static HostRun Run(const std::string& exe) {
    if (!omftest::HaveHostTool("qemu-i386")) return {};
    return RunHost({"qemu-i386", kPeRun, dir_->host(exe), exe});
  }

  static bool CanRun() { return omftest::HaveHostTool("qemu-i386") && access(kPeRun.c_str(), X_OK) == 0; }

  static std::string Disassembly(const std::string& exe) {
    HostRun d = RunHost({Tool("llvm-objdump-14"), "-d", "--no-show-raw-insn", dir_->host(exe)});
    size_t cut = d.output.find("Disassembly");  // past the line that names the file
    // The heading above the cut holds the path of the program, which differs between the two links
    // under comparison. Output without the word is returned whole.
    return cut == std::string::npos ? d.output : d.output.substr(cut);
  }

  static pftest::TempDir* dir_;
  static std::string* compileError_;
};
pftest::TempDir* RealObjects::dir_ = nullptr;
std::string* RealObjects::compileError_ = nullptr;

TEST_F(RealObjects, ConvertedThereAndBackLinksToTheSameProgram) {
  for (std::string opt : {"-O0", "-O2"}) {
    SCOPED_TRACE(opt);
    std::vector<std::string> direct, converted;
    for (const char* base : {"rt", "util", "shapes"}) {
      direct.push_back(Obj(base, opt));
      converted.push_back(RoundTrip(base, opt));
    }
    // Both programs get the same objects in the same order, since the order of inputs decides the
    // layout and the disassembly is compared with its addresses.
    HostRun a = Link("direct" + opt + ".exe", direct), b = Link("round" + opt + ".exe", converted);
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    // The same code at the same addresses, and the same line table.
    EXPECT_EQ(Disassembly("direct" + opt + ".exe"), Disassembly("round" + opt + ".exe"));
    std::string dwarfdump = Tool("llvm-dwarfdump-14");
    if (!dwarfdump.empty()) {
      HostRun la = RunHost({dwarfdump, "--debug-line", "--debug-info", dir_->host("direct" + opt + ".exe")});
      HostRun lb = RunHost({dwarfdump, "--debug-line", "--debug-info", dir_->host("round" + opt + ".exe")});
      // Drops the first line, which names the file. With no newline, find gives npos, min reduces
      // it to the size and the result is empty instead of an out_of_range exception.
      auto body = [](const std::string& s) { return s.substr(std::min(s.size(), s.find('\n'))); };
      EXPECT_EQ(body(la.output), body(lb.output));
    }
    // cvgen still finds the DWARF it converts.
    HostRun cv = RunHost({pftest::ProgramDir() + "/cvgen", dir_->host("round" + opt + ".exe")});
    EXPECT_EQ(cv.status, 0) << cv.output;
    Bytes image = ReadHostFile(dir_->host("round" + opt + ".exe"));
    // Guards the iterator arithmetic below, which steps back eight bytes from the end.
    ASSERT_GE(image.size(), 8u);
    // CodeView data at the end of an image closes with an eight-byte trailer, the signature and
    // then a four-byte offset, so the signature is the first half of the last eight bytes.
    EXPECT_EQ(std::string(image.end() - 8, image.end() - 4), "NB09");
    if (!CanRun()) continue;
    // The converted program is run after cvgen has handled it, so this also shows that it still
    // loads and runs then.
    HostRun ra = Run("direct" + opt + ".exe"), rb = Run("round" + opt + ".exe");
    EXPECT_EQ(ra.status, 3) << ra.output;
    EXPECT_EQ(ra.output, kExpected);
    EXPECT_EQ(rb.status, 3) << rb.output;
    EXPECT_EQ(rb.output, kExpected);
  }
}

TEST_F(RealObjects, CppObjectsKeepTheirComdatsAndTheDwarfAsSegmentsOfItsOwnClass) {
  Bytes coff = ReadHostFile(Obj("shapes", "-O0"));
  auto omf = omfconv::CoffToOmf(coff, "shapes.obj");
  ASSERT_TRUE(omf.ok()) << omf.error().message;
  bool damaged = true;
  std::string dump = omf::DumpOmf(*omf, damaged);
  EXPECT_NE(dump.find("COMDAT32"), std::string::npos);
  EXPECT_NE(dump.find("\"DWARF\""), std::string::npos);
  EXPECT_NE(dump.find("\".debug_info\""), std::string::npos);
  EXPECT_NE(dump.find("\"??_7Rect@@6B@\""), std::string::npos);  // the vtable's COMDAT name
  EXPECT_NE(dump.find("\"FLAT\""), std::string::npos);
  // Converting the converted object again gives the same bytes: nothing drifts.
  auto back = omfconv::OmfToCoff(*omf, "shapes.omf");
  ASSERT_TRUE(back.ok());
  auto again = omfconv::CoffToOmf(*back, "shapes.obj");
  ASSERT_TRUE(again.ok());
  // Comparing whole files catches any change in record order, names or fixups, beyond what the
  // text searches above can see.
  EXPECT_EQ(*again, *omf);
}

TEST_F(RealObjects, LineNumbersAreTheDwarfStatementRows) {
  std::string dwarfdump = Tool("llvm-dwarfdump-14");
  if (dwarfdump.empty()) GTEST_SKIP() << "llvm-dwarfdump is not installed";
  // util.c at -O0 has all its code in one section, whose offsets are the table's addresses.
  HostRun dump = RunHost({dwarfdump, "--debug-line", Obj("util", "-O0")});
  std::vector<std::pair<unsigned, unsigned>> want;  // (line, offset)
  size_t at = dump.output.find("------------------ ");
  ASSERT_NE(at, std::string::npos) << dump.output;
  // The rows begin on the line after the dashed rule under the column titles.
  std::istringstream rows(dump.output.substr(dump.output.find('\n', at) + 1));
  std::string row;
  while (std::getline(rows, row)) {
    unsigned long long address = 0;
    unsigned line = 0, column = 0, file = 0;
    if (std::sscanf(row.c_str(), "0x%llx %u %u %u", &address, &line, &column, &file) != 4) break;
    // Rows of included files and rows that are not statement starts are left out. An end_sequence
    // row marks the address just past the code, not a statement.
    if (file != 1 || row.find("is_stmt") == std::string::npos || row.find("end_sequence") != std::string::npos) continue;
    if (!want.empty() && want.back().first == line) continue;
    want.push_back({line, unsigned(address)});
  }
  ASSERT_FALSE(want.empty());
  auto omf = omfconv::CoffToOmf(ReadHostFile(Obj("util", "-O0")), "util.obj");
  ASSERT_TRUE(omf.ok());
  std::vector<std::pair<unsigned, unsigned>> got;
  const Bytes& b = *omf;
  // Walks the OMF records by hand, independently of the dump: one type byte, then a little-endian
  // 16-bit length that counts the contents and the checksum byte.
  for (size_t pos = 0; pos + 3 <= b.size();) {
    size_t n = b[pos + 1] | b[pos + 2] << 8;
    if (b[pos] == 0x95) {
      // Skips the three header bytes and the one-byte group and segment indexes, then reads
      // entries of a 16-bit line and a 32-bit offset, stopping before the checksum. With a length
      // of 15 at position 0, entries start at 5 and 11 and the bound is 17, so two are read.
      for (size_t i = pos + 3 + 2; i + 6 <= pos + 3 + n - 1; i += 6)
        got.push_back({unsigned(b[i] | b[i + 1] << 8), unsigned(b[i + 2] | b[i + 3] << 8 | b[i + 4] << 16 | b[i + 5] << 24)});
    }
    pos += 3 + n;
  }
  EXPECT_EQ(got, want);
  // A C++ object's inline functions carry theirs in LINSYM32 records, which the dump reads.
  auto cpp = omfconv::CoffToOmf(ReadHostFile(Obj("shapes", "-O0")), "shapes.obj");
  ASSERT_TRUE(cpp.ok());
  bool damaged = true;
  std::string text = omf::DumpOmf(*cpp, damaged);
  EXPECT_FALSE(damaged);
  EXPECT_NE(text.find("LINSYM32"), std::string::npos);
  EXPECT_NE(text.find("LINNUM32"), std::string::npos);
}

// RoundTrip is called first for the .omf files it leaves behind. The renames then give those files
// the short upper-case names the librarian is handed, and it runs inside the folder so that bare
// names suffice.
TEST_F(RealObjects, ALibraryOfConvertedObjectsFromTheLibrarianLinks) {
  RoundTrip("util", "-O0");
  RoundTrip("shapes", "-O0");
  // The librarian takes object names of its own form.
  std::rename(dir_->host("util-O0.omf").c_str(), dir_->host("UTIL.OBJ").c_str());
  std::rename(dir_->host("shapes-O0.omf").c_str(), dir_->host("SHAPES.OBJ").c_str());
  HostRun lib = RunHost({pftest::ProgramDir() + "/archivist", "FIX.LIB", "+UTIL.OBJ", "+SHAPES.OBJ", ";"}, dir_->host());
  ASSERT_EQ(lib.status, 0) << lib.output;
  Bytes omfLib = ReadHostFile(dir_->host("FIX.LIB"));
  ASSERT_EQ(omfconv::Classify(omfLib), omfconv::FileKind::kOmfLibrary);
  auto archive = omfconv::OmfLibraryToCoffArchive(omfLib, "FIX.LIB");
  ASSERT_TRUE(archive.ok()) << archive.error().message;
  EXPECT_EQ(omfconv::Classify(*archive), omfconv::FileKind::kCoffArchive);
  WriteHostFile(dir_->host("fix.a"), *archive);
  // Only rt is given directly. The linker has to find util and shapes through the archive's symbol
  // index, so a wrong index shows up as unresolved symbols.
  HostRun link = Link("lib.exe", {RoundTrip("rt", "-O0"), dir_->host("fix.a")});
  ASSERT_EQ(link.status, 0) << link.output;
  if (!CanRun()) return;
  HostRun run = Run("lib.exe");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, kExpected);
}

TEST_F(RealObjects, TheObjectPatchersOutputLinks) {
  RoundTrip("shapes", "-O0");
  std::rename(dir_->host("shapes-O0.omf").c_str(), dir_->host("SHP.OBJ").c_str());
  // A renamed name (an LNAMES entry) and no default libraries: the patcher rewrites records.
  HostRun patch = RunHost({pftest::ProgramDir() + "/mender", "SHP.OBJ", "-n", "-l.rdata", ".rdata", "-oSHP2.OBJ"},
                          dir_->host());
  ASSERT_EQ(patch.status, 0) << patch.output;
  auto coff = omfconv::OmfToCoff(ReadHostFile(dir_->host("SHP2.OBJ")), "SHP2.OBJ");
  ASSERT_TRUE(coff.ok()) << coff.error().message;
  WriteHostFile(dir_->host("shp2.obj"), *coff);
  // The other two objects come straight from the compiler, so a failure here points at the patched
  // one.
  HostRun link = Link("patched.exe", {Obj("rt", "-O0"), Obj("util", "-O0"), dir_->host("shp2.obj")});
  ASSERT_EQ(link.status, 0) << link.output;
  if (!CanRun()) return;
  HostRun run = Run("patched.exe");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, kExpected);
}

// An import module as the import-library maker writes one: THEADR, the import definition, MODEND.
Bytes ImportModule(const std::string& internal, const std::string& dll, const std::string& entry) {
  Bytes m;
  // The length counts the contents plus the checksum, low byte first: a 14-character name with its
  // length byte makes 15, stored as 10 00. A checksum of zero means that none was computed.
  auto record = [&](uint8_t type, Bytes c) {
    m.push_back(type);
    m.push_back(uint8_t(c.size() + 1));
    m.push_back(uint8_t((c.size() + 1) >> 8));
    m.insert(m.end(), c.begin(), c.end());
    m.push_back(0);
  };
  // Writes a length byte and then the characters, so a name may have at most 255.
  auto name = [](Bytes& b, const std::string& s) {
    b.push_back(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  };
  Bytes h;
  name(h, internal);
  record(0x80, h);
  // A comment record of class A0, the OMF extensions, with subtype 01 for an import definition.
  // The last zero says that the import is by name and not by ordinal, so an entry name follows the
  // internal name and the DLL.
  Bytes c = {0x00, 0xA0, 0x01, 0x00};
  name(c, internal);
  name(c, dll);
  name(c, entry);
  record(0x88, c);
  record(0x8A, {0x00});
  return m;
}

TEST_F(RealObjects, ImportModulesBecomeShortImportsTheLinkerBinds) {
  // The three imports as modules of a library made by the librarian.
  std::vector<std::string> args = {pftest::ProgramDir() + "/archivist", "K32.LIB"};
  const char* imports[][2] = {{"__imp__ExitProcess@4", "ExitProcess"},
                              {"__imp__WriteFile@20", "WriteFile"},
                              {"__imp__GetStdHandle@4", "GetStdHandle"}};
  int k = 0;
  for (auto& im : imports) {
    // The runtime's calls go through the import address table: the import's symbol is the
    // __imp_ name less its prefix.
    std::string file = "IMP" + std::to_string(++k) + ".OBJ";
    // Cuts the six characters of "__imp_", so "__imp__ExitProcess@4" becomes "_ExitProcess@4",
    // while the entry name stays the plain "ExitProcess".
    WriteHostFile(dir_->host(file), ImportModule(std::string(im[0]).substr(6), "KERNEL32", im[1]));
    args.push_back("+" + file);
  }
  args.push_back(";");
  HostRun lib = RunHost(args, dir_->host());
  ASSERT_EQ(lib.status, 0) << lib.output;
  auto archive = omfconv::OmfLibraryToCoffArchive(ReadHostFile(dir_->host("K32.LIB")), "K32.LIB");
  ASSERT_TRUE(archive.ok()) << archive.error().message;
  WriteHostFile(dir_->host("k32omf.a"), *archive);
  // Written out instead of calling Link, which would add kernel32.lib and resolve the imports from
  // there even if the converted archive offered none.
  std::vector<std::string> link = {LldLink(), "/nologo", "/safeseh:no", "/nodefaultlib", "/entry:start",
                                   "/subsystem:console", "/out:" + dir_->host("imp.exe"), Obj("rt", "-O0"),
                                   Obj("util", "-O0"), Obj("shapes", "-O0"), dir_->host("k32omf.a")};
  HostRun linked = RunHost(link);
  ASSERT_EQ(linked.status, 0) << linked.output;
  if (!CanRun()) return;
  HostRun run = Run("imp.exe");
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_EQ(run.output, kExpected);
  // The import-library maker's own library of a module-definition file converts the same way.
  dir_->write("K.DEF", "LIBRARY KERNEL32\nEXPORTS\n  _ExitProcess@4\n  _GetStdHandle@4\n");
  HostRun implib = RunHost({pftest::ProgramDir() + "/stubsmith", "KDEF.LIB", "K.DEF"}, dir_->host());
  ASSERT_EQ(implib.status, 0) << implib.output;
  auto made = omfconv::OmfLibraryToCoffArchive(ReadHostFile(dir_->host("KDEF.LIB")), "KDEF.LIB");
  ASSERT_TRUE(made.ok()) << made.error().message;
  // The symbol index is at the front of an archive, so a short prefix is enough to search. The min
  // keeps the range inside an archive smaller than 400 bytes.
  std::string index(made->begin(), made->begin() + std::min<size_t>(made->size(), 400));
  EXPECT_NE(index.find("__imp__ExitProcess@4"), std::string::npos);
  EXPECT_NE(index.find("__imp__GetStdHandle@4"), std::string::npos);
  // A standalone import module converts to the short import member itself.
  auto one = omfconv::OmfToCoff(ImportModule("_Beep@8", "KERNEL32", "Beep"), "beep.obj");
  ASSERT_TRUE(one.ok()) << one.error().message;
  EXPECT_EQ(omfconv::Classify(*one), omfconv::FileKind::kCoffImport);
  // A name the short form cannot express is refused, not imported under another name.
  auto odd = omfconv::OmfToCoff(ImportModule("_Beep@8", "KERNEL32", "Sound"), "beep.obj");
  ASSERT_FALSE(odd.ok());
  EXPECT_NE(odd.error().message.find("Sound"), std::string::npos);
}

TEST_F(RealObjects, TheIndependentAssemblersOmfLinks) {
  if (!omftest::HaveHostTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  HostRun as = RunHost({"nasm", "-f", "obj", "-o", dir_->host("answer.o"), kFixtures + "/answer.asm"});
  ASSERT_EQ(as.status, 0) << as.output;
  auto coff = omfconv::OmfToCoff(ReadHostFile(dir_->host("answer.o")), "answer.o");
  ASSERT_TRUE(coff.ok()) << coff.error().message;
  WriteHostFile(dir_->host("answer.obj"), *coff);
  // The last argument leaves out /debug:dwarf, and answer_main takes the place of shapes, so this
  // program prints its own line and not kExpected.
  HostRun link = Link("asm.exe", {Obj("rt", "-O0"), Obj("util", "-O0"), Obj("answer_main", "-O0"), dir_->host("answer.obj")},
                      false);
  ASSERT_EQ(link.status, 0) << link.output;
  if (!CanRun()) return;
  HostRun run = Run("asm.exe");
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_EQ(run.output, "answer 36 table\n");
}

TEST_F(RealObjects, EveryCutOrFlippedObjectGivesAnErrorOrAnObjectThatConvertsBack) {
  Bytes coff = ReadHostFile(Obj("util", "-O2"));
  auto omf = omfconv::CoffToOmf(coff, "util.obj");
  ASSERT_TRUE(omf.ok());
  for (size_t n = 0; n < coff.size(); n += 7) {
    std::span<const uint8_t> cut(coff.data(), n);
    (void)omfconv::CoffToOmf(cut, "cut.obj");
  }
  for (size_t n = 0; n < omf->size(); n += 5) {
    std::span<const uint8_t> cut(omf->data(), n);
    // The length stays below the full size, so each prefix lacks at least the final byte of the
    // module and has to be refused, the empty one included.
    EXPECT_FALSE(omfconv::OmfToCoff(cut, "cut.omf").ok()) << n;
  }
  for (size_t at = 0; at < coff.size(); at += 11) {
    Bytes flipped = coff;
    // XOR with a non-zero value changes the byte whatever it held. At offset 0 the low machine
    // byte 4C becomes E9, so the file no longer claims to be i386.
    flipped[at] ^= 0xA5;
    PfFuzzOmfconv(flipped.data(), flipped.size());
  }
  for (size_t at = 0; at < omf->size(); at += 11) {
    Bytes flipped = *omf;
    flipped[at] ^= 0x5A;
    PfFuzzOmfconv(flipped.data(), flipped.size());
  }
}

// One malformed input: omf selects the converter that reads it, and message is a part of the error
// text that has to appear.
struct BadCase {
  const char* what;
  Bytes bytes;
  bool omf;
  const char* message;
};

// Builds the 20-byte COFF file header, little-endian: machine at 0, section count at 2, symbol
// table offset at 8 and symbol count at 12. Only the low byte of the section count is stored, so
// it must stay below 256. The optional header size stays zero, which puts the section table at
// offset 20.
Bytes CoffHeader(uint16_t machine, uint16_t sections, uint32_t symtab, uint32_t symbols) {
  Bytes b(20);
  b[0] = uint8_t(machine), b[1] = uint8_t(machine >> 8);
  b[2] = uint8_t(sections);
  for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(symtab >> (8 * i)), b[12 + i] = uint8_t(symbols >> (8 * i));
  return b;
}

TEST(OmfconvErrors, BadFilesAreNamedInClearErrors) {
  Bytes sectionPastEnd = CoffHeader(0x14C, 1, 0, 0);
  // Room for the file header and one whole 40-byte section header, so the table itself is complete
  // and the bad data range is what gets reported. The raw size is at 20 + 16 and the data offset
  // at 20 + 20.
  sectionPastEnd.resize(60);
  sectionPastEnd[20] = '.';
  sectionPastEnd[36] = 0x10;                        // raw size 16
  sectionPastEnd[40] = 0x00, sectionPastEnd[41] = 0x10;  // at 4096
  // Each entry breaks one thing. Three sections need 120 bytes after a header that ends the file,
  // and 1000 symbols of 18 bytes need 18000. The OMF record with length 0x40 has two bytes left.
  // The later OMF entries open with a valid header for module "A" and have matching record
  // lengths, so reading gets as far as the intended fault.
  const BadCase cases[] = {
      {"empty", {}, false, "shorter than a COFF header"},
      {"x64", CoffHeader(0x8664, 0, 0, 0), false, "is not i386"},
      {"section table cut", CoffHeader(0x14C, 3, 0, 0), false, "section table"},
      {"symbols past the end", CoffHeader(0x14C, 0, 20, 1000), false, "symbol table"},
      {"section data past the end", sectionPastEnd, false, "past the end of the file"},
      {"no module header", {0x8A, 0x02, 0x00, 0x00, 0x00}, true, "module header"},
      {"record past the end", {0x80, 0x40, 0x00, 0x01, 'A'}, true, "past the end"},
      {"no module end", {0x80, 0x03, 0x00, 0x01, 'A', 0x00}, true, "no end record"},
      {"fixup before data", {0x80, 0x03, 0x00, 0x01, 'A', 0x00, 0x9D, 0x05, 0x00, 0xC4, 0x00, 0x56, 0x01, 0x00}, true,
       "no data record"},
      {"data in a missing segment", {0x80, 0x03, 0x00, 0x01, 'A', 0x00, 0xA1, 0x07, 0x00, 0x05, 0, 0, 0, 0, 0x90, 0x00},
       true, "missing segment"},
      {"a library", {0xF0, 0x0D, 0x00, 0, 0, 0, 0, 0, 0, 0}, true, "a library where an object was expected"},
      {"a NUL byte in a name", {0x80, 0x03, 0x00, 0x01, 'A', 0x00, 0x96, 0x05, 0x00, 0x03, 'a', 0, 'b', 0x00}, true,
       "holds a NUL byte"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = c.omf ? omfconv::OmfToCoff(c.bytes, "bad.obj") : omfconv::CoffToOmf(c.bytes, "bad.obj");
    // Fatal, because the lines below read the error. The trace above names the case that stopped
    // the loop.
    ASSERT_FALSE(r.ok());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the name of the file.
    EXPECT_EQ(r.error().message.rfind("bad.obj: ", 0), 0u) << r.error().message;
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
  }
  auto lib = omfconv::OmfLibraryToCoffArchive(Bytes{0x80, 0x03}, "bad.lib");
  ASSERT_FALSE(lib.ok());
  EXPECT_NE(lib.error().message.find("bad.lib: not a valid OMF library"), std::string::npos);
}

TEST(OmfconvFuzzReplay, TheSeedsAndFindingsReplay) {
  // An empty result fails, so a wrong or empty folder cannot pass as a successful replay.
  EXPECT_FALSE(pftest::ReplayFuzzFolder(OMFCONV_FUZZ_DIR, PfFuzzOmfconv).empty());
}

}  // namespace
