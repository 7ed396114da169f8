// The generator as a user's script runs it, through sproutgen: generated trees compared with the
// kept ones (diff -r, after each GUID is given a stable name), GUIDs checked by uuidgen's shape and
// Python's uuid module, the type-library source by widl, compressed template files against
// msexpand, the sources of the SDI and console projects by the host's C++ compiler against the
// layer's headers, and the hand-off to a stand-in environment window.
#include <gtest/gtest.h>

#include <windows.h>

#include <pf/com.h>
#include <pf/hostpath.h>

#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"
#include "receiver.h"
#include "sprout/filespec.h"

// Runs the generator as a separate process in a scratch directory and judges what it leaves there:
// its output, its files and the messages it sends. The tests that generate a project go through
// one helper, which maps drive G: to a host folder, so a path under G:\HELLO is read back under
// that folder's HELLO. GUIDs differ from run to run, so a tree is rewritten in place to numbered
// names before it is compared, and a test that needs the real values reads them first. Checks that
// lean on an outside tool skip when it is absent. The hand-off tests start a receiver process and
// read its record only after it has ended.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const char kVirtualClock[] = "PF_CLOCK=virtual:2001-02-03T04:05:06";

// Binary mode keeps CR LF pairs and zero bytes as they are. A file that cannot be opened reads as
// an empty string, the same as an empty file.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Replaces the whole file. The folder must exist already, and a failed write is not reported.
void WriteHost(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Runs sproutgen with drive G: on `gRoot`; the project goes to G:\HELLO.
pftest::RunResult Sproutgen(const std::string& gRoot, const std::string& templ, int platform, int kind,
                            std::vector<std::string> extra = {}) {
  fs::create_directories(gRoot);
  std::vector<std::string> argv = {SPROUTGEN_PATH, "--template", templ,  "--target",           "G:\\HELLO",
                                   "--project",    "Hello",      "--platform", std::to_string(platform), "--kind",
                                   std::to_string(kind)};
  // Extra switches follow the fixed ones, as with --no-help or --class and its value.
  argv.insert(argv.end(), extra.begin(), extra.end());
  pftest::RunOptions options;
  // G: is added to the drives the tests normally have, so other host paths stay reachable. With
  // gRoot "/t/g" the project G:\HELLO is found at /t/g/HELLO.
  options.env = {kVirtualClock, "PF_DRIVES=" + pftest::TestDrives() + ";G=" + gRoot};
  // Error output is merged into r.out, so failure messages and kept transcripts show both streams.
  options.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, options);
}

// Holds each GUID once, however often and in whichever form the tree repeats it.
struct Guids {
  std::vector<std::string> all;  // canonical upper-case form, in order of first appearance
};

// Gives every GUID in the tree (as "XXXXXXXX-XXXX-..." or as a C initializer) the name GUID-n,
// numbered in the order of first appearance over the files sorted by path; one GUID written in
// both forms gets one name.
Guids NormalizeGuids(const std::string& root) {
  // The list is complete before the first file is rewritten, so the walk never runs over a tree
  // that is changing.
  std::vector<fs::path> files;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory iteration has no set order. Without the sort the same tree could be numbered
  // differently on two runs and differ from the kept one.
  std::sort(files.begin(), files.end());
  // The initializer form as the generator writes it: lower-case, no spaces. Groups 1 to 3 are the
  // leading fields, and groups 4 to 11 are the eight single bytes.
  const std::regex init(
      "\\{0x([0-9a-f]{8}),0x([0-9a-f]{4}),0x([0-9a-f]{4}),\\{0x([0-9a-f]{2}),0x([0-9a-f]{2}),0x([0-9a-f]{2}),0x([0-9a-"
      "f]{2}),0x([0-9a-f]{2}),0x([0-9a-f]{2}),0x([0-9a-f]{2}),0x([0-9a-f]{2})\\}\\}");
  // Finds either form in one pass, so numbers follow the order in the text. Its repeated group
  // keeps only the last byte matched, which is why an initializer is matched again with the
  // expression above to get at its parts.
  const std::regex either(std::string("(") + "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}" +
                          ")|(\\{0x[0-9a-f]{8},0x[0-9a-f]{4},0x[0-9a-f]{4},\\{(0x[0-9a-f]{2},){7}0x[0-9a-f]{2}\\}\\})");
  Guids out;
  // Maps the canonical form to its number and is shared by all files, so a GUID used in two files
  // has one name in both.
  std::map<std::string, int> names;
  for (const fs::path& f : files) {
    std::string text = ReadHost(f.string()), result;
    auto begin = std::sregex_iterator(text.begin(), text.end(), either);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
      std::string found = it->str(), canonical;
      std::smatch m;
      if (std::regex_match(found, m, init)) {
        // Rebuilds the hyphenated form:
        // {0x01234567,0x89ab,0x4cde,{0x8f,0x01,0x23,0x45,0x67,0x89,0xab,0xcd}} becomes
        // 01234567-89ab-4cde-8f01-23456789abcd. The first two bytes make the fourth field and the
        // other six the last.
        canonical = m[1].str() + "-" + m[2].str() + "-" + m[3].str() + "-" + m[4].str() + m[5].str() + "-";
        for (int i = 6; i <= 11; ++i) canonical += m[i].str();
      } else {
        canonical = found;
      }
      // Initializers are lower-case and the hyphenated form may be either, so without one case the
      // same GUID could get two names.
      std::transform(canonical.begin(), canonical.end(), canonical.begin(), ::toupper);
      // The size is taken before the insertion, so the first GUID gets 1. For a GUID already known
      // nothing is inserted and its old number comes back.
      auto [at, fresh] = names.emplace(canonical, int(names.size()) + 1);
      if (fresh) out.all.push_back(canonical);
      // The braces of an initializer are part of the match and disappear, while those around the
      // hyphenated form stay. That is why the kept guids.h has GUID-4 in one line and {GUID-4} in
      // the next.
      result += text.substr(last, size_t(it->position()) - last) + "GUID-" + std::to_string(at->second);
      last = size_t(it->position() + it->length());
    }
    // The text after the last match, or the whole file when there was none.
    result += text.substr(last);
    if (result != text) WriteHost(f.string(), result);
  }
  return out;
}

// Compares a tree with its kept copy or, when goldens are being updated, makes the tree the new
// kept copy without comparing anything. The caller must have normalized the GUIDs first, or fresh
// values would be stored or reported as differences.
void ExpectTreeLikeGolden(const std::string& tree, const std::string& golden) {
  if (pftest::UpdatingGoldens()) {
    // The old copy goes first, since a plain copy over it would keep files the generator no longer
    // writes.
    fs::remove_all(golden);
    fs::create_directories(fs::path(golden).parent_path());
    fs::copy(tree, golden, fs::copy_options::recursive);
    return;
  }
  // The skip returns from this helper only, so a caller should have nothing left to do after the
  // call.
  if (!pftest::HaveTool("diff")) GTEST_SKIP() << "diff is not installed";
  pftest::RunOptions options;
  options.err = pftest::RunOptions::kWithOut;
  // With -r, diff also reports a file found in only one of the trees, so missing and surplus files
  // fail as well as changed ones.
  pftest::RunResult r = pftest::Run({"diff", "-r", tree, golden}, options);
  EXPECT_EQ(r.code, 0) << r.out;
}

// One run of the generator. The name serves three times: as the kept folder, as the stem of the
// .transcript file and as the suffix of the test's name, so it may hold only letters, digits and
// underscores.
struct GoldenCase {
  const char* name;
  std::string templ;
  int platform, kind;
  std::vector<std::string> extra;
};

class SproutgenGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SproutgenGolden, TheGeneratedTreeIsTheKeptOne) {
  const GoldenCase& c = GetParam();
  pftest::TempDir dir;
  pftest::RunResult r = Sproutgen(dir.host("g"), c.templ, c.platform, c.kind, c.extra);
  EXPECT_EQ(r.code, 0) << r.out;
  // The output is compared as it was printed; only the tree has its GUIDs renamed.
  pftest::ExpectGolden(r.out, std::string(SPROUT_TESTDATA) + "/golden/" + c.name + ".transcript");
  NormalizeGuids(dir.host("g/HELLO"));
  ExpectTreeLikeGolden(dir.host("g/HELLO"), std::string(SPROUT_TESTDATA) + "/golden/" + c.name);
}

// FEATURES runs twice to cover both sides of its choices: platform 2 keeps start32.c and the given
// class name, which arrives in the code as My_App, while platform 1 keeps start16.c and the
// default CHelloApp.
INSTANTIATE_TEST_SUITE_P(
    Templates, SproutgenGolden,
    ::testing::Values(GoldenCase{"features", SPROUT_TESTDATA "/templates/FEATURES", 2, 2, {"--class", "Application Class=My App"}},
                      GoldenCase{"features16", SPROUT_TESTDATA "/templates/FEATURES", 1, 2, {"--no-help"}},
                      GoldenCase{"sdiapp", SPROUT_TEMPLATES "/SDIAPP", 2, 2, {}},
                      GoldenCase{"mdiapp", SPROUT_TEMPLATES "/MDIAPP", 2, 2, {}},
                      GoldenCase{"dlgapp", SPROUT_TEMPLATES "/DLGAPP", 2, 2, {}},
                      GoldenCase{"console", SPROUT_TEMPLATES "/CONSOLE", 3, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SproutgenOracles, GuidsAreDistinctVersion4AndTheTypeLibrarySourceCompiles) {
  pftest::TempDir dir;
  pftest::RunResult r = Sproutgen(dir.host("g"), SPROUT_TESTDATA "/templates/FEATURES", 2, 2);
  ASSERT_EQ(r.code, 0) << r.out;
  // Both texts are read before the GUIDs are renamed on disk, because widl below needs the real
  // values.
  const std::string odl = ReadHost(dir.host("g/HELLO/Hello.odl"));
  const std::string guids = ReadHost(dir.host("g/HELLO/guids.h"));
  Guids found = NormalizeGuids(dir.host("g/HELLO"));
  // guids.h holds one GUID in two forms, the type-library source three more.
  ASSERT_EQ(found.all.size(), 4u) << odl << guids;
  std::set<std::string> distinct(found.all.begin(), found.all.end());
  EXPECT_EQ(distinct.size(), 4u);

  if (pftest::HaveTool("uuidgen")) {
    pftest::RunResult u = pftest::Run({"uuidgen", "-r"});
    ASSERT_EQ(u.code, 0);
    // Turns each hex digit into x and leaves the hyphens, so upper-case GUIDs can be compared with
    // uuidgen's output whatever its case.
    auto shape = [](std::string s) {
      for (char& ch : s) ch = std::isxdigit(static_cast<unsigned char>(ch)) ? 'x' : ch;
      return s;
    };
    std::string reference = u.out.substr(0, u.out.find('\n'));
    for (const std::string& g : found.all) EXPECT_EQ(shape(g), shape(reference)) << g;
  }
  if (pftest::HaveTool("python3")) {
    // The script ends with a non-zero code on the first GUID that does not parse or has the wrong
    // version or variant, and the assertion message names it.
    std::vector<std::string> argv = {"python3", "-c",
                                     "import sys, uuid\n"
                                     "for a in sys.argv[1:]:\n"
                                     "    u = uuid.UUID(a)\n"
                                     "    assert u.version == 4 and u.variant == uuid.RFC_4122, a\n"
                                     "print('ok')\n"};
    argv.insert(argv.end(), found.all.begin(), found.all.end());
    pftest::RunOptions o;
    o.err = pftest::RunOptions::kWithOut;
    pftest::RunResult p = pftest::Run(argv, o);
    EXPECT_EQ(p.code, 0) << p.out;
  }

  // widl needs the standard declarations (IDispatch) that a type-library compiler knows itself.
  std::string oaidl;
  // If both folders have the file, the later one is used. If neither has, the string stays empty
  // and the widl part is skipped.
  for (const char* d : {"/usr/include/wine/wine/windows", "/usr/include/wine/windows"})
    if (fs::exists(std::string(d) + "/oaidl.idl")) oaidl = d;
  std::string stdole;
  for (const char* d : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/wine/x86_64-windows"})
    if (fs::exists(std::string(d) + "/stdole32.tlb")) stdole = d;
  if (!pftest::HaveTool("widl") || oaidl.empty() || stdole.empty()) GTEST_SKIP() << "widl with wine's headers is not installed";
  fs::create_directories(dir.host("w"));
  WriteHost(dir.host("w/Hello.odl"), odl);
  // A wrapper that imports the standard declarations ahead of the generated source, which can then
  // be compiled unchanged.
  WriteHost(dir.host("w/check.idl"), "import \"oaidl.idl\";\n#include \"Hello.odl\"\n");
  pftest::RunOptions o;
  o.err = pftest::RunOptions::kWithOut;
  o.cwd = dir.host("w");
  // The include path "." finds Hello.odl beside the wrapper, and -L names the folder where
  // stdole32.tlb was found.
  pftest::RunResult w = pftest::Run({"widl", "-t", "-I" + oaidl, "-I.", "-L", stdole, "-o", "Hello.tlb", "check.idl"}, o);
  EXPECT_EQ(w.code, 0) << w.out << odl;
  EXPECT_TRUE(fs::exists(dir.host("w/Hello.tlb")));
}

TEST(SproutgenOracles, CompressedTemplateFilesExpandAsMsexpandDoes) {
  if (!pftest::HaveTool("mscompress") || !pftest::HaveTool("msexpand") || !pftest::HaveTool("cmp"))
    GTEST_SKIP() << "mscompress, msexpand or cmp is not installed";
  pftest::TempDir dir;
  // Text that compresses well, bytes that do not, and every byte value.
  std::string data;
  for (int i = 0; i < 300; ++i) data += "line " + std::to_string(i % 17) + " of the data, again and again\r\n";
  // A fixed seed and unsigned wrap-around give the same 5000 bytes on each run. The top byte is
  // taken because the low bits of such a generator repeat after short periods.
  uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) data += char((x = x * 1103515245 + 12345) >> 24);
  for (int i = 0; i < 256; ++i) data += char(i);
  dir.write("tpl/data.bin", data);
  dir.write("tpl/plain.bin", data.substr(0, 3000));
  dir.write("tpl/notes.txt", "Notes of _PROJECT_\r\nsecond line\r\n");
  pftest::RunOptions quiet;
  quiet.cwd = dir.host("tpl");
  // Writes data.bin_ and notes.txt_ beside the originals, the names that tokens.ini lists below.
  ASSERT_EQ(pftest::Run({"mscompress", "data.bin", "notes.txt"}, quiet).code, 0);
  // With the originals gone, the generator can get this content only by expanding the compressed
  // files.
  unlink(dir.host("tpl/data.bin").c_str());
  unlink(dir.host("tpl/notes.txt").c_str());
  // Each [FileNames] line gives the template file, the name to write and how to treat it. The
  // binary files must arrive byte for byte, while the text file has _PROJECT_ replaced.
  dir.write("tpl/tokens.ini",
            "[ModuleInfo]\r\n_PROJECT_=x,token\r\n[FileNames]\r\n_PROJEC_.PRJ=_PROJEC_.prj,token\r\n"
            "data.bin_=data.bin,binary\r\nplain.bin=plain.bin,binary\r\nnotes.txt_=notes.txt,text\r\n");
  pftest::RunResult r = Sproutgen(dir.host("g"), dir.host("tpl"), 2, 2);
  ASSERT_EQ(r.code, 0) << r.out;

  pftest::RunOptions expand;
  expand.in = dir.host("tpl/data.bin_");
  expand.out = dir.host("expanded.bin");
  ASSERT_EQ(pftest::Run({"msexpand"}, expand).code, 0);
  EXPECT_EQ(pftest::Run({"cmp", dir.host("expanded.bin"), dir.host("g/HELLO/data.bin")}).code, 0);
  // Checked against the original bytes too, so that agreement with msexpand alone is not enough.
  EXPECT_EQ(ReadHost(dir.host("g/HELLO/data.bin")), data);
  EXPECT_EQ(pftest::Run({"cmp", dir.host("tpl/plain.bin"), dir.host("g/HELLO/plain.bin")}).code, 0);
  // A compressed text file is translated after expansion.
  EXPECT_EQ(ReadHost(dir.host("g/HELLO/notes.txt")), "Notes of Hello\r\nsecond line\r\n");
}

// The generated sources of the SDI, MDI, dialog-based and console projects are C++ (and C) the class library of the
// layer takes: a syntax check with the host's compiler against the layer's headers.
TEST(SproutgenOracles, GeneratedSourcesCompileAgainstTheLayersHeaders) {
  if (!pftest::HaveTool("clang++")) GTEST_SKIP() << "clang++ is not installed";
  pftest::TempDir dir;
  // Each project has its own G: folder, since all four are generated to the same G:\HELLO.
  ASSERT_EQ(Sproutgen(dir.host("sdi"), SPROUT_TEMPLATES "/SDIAPP", 2, 2).code, 0);
  ASSERT_EQ(Sproutgen(dir.host("con"), SPROUT_TEMPLATES "/CONSOLE", 2, 1).code, 0);
  ASSERT_EQ(Sproutgen(dir.host("mdi"), SPROUT_TEMPLATES "/MDIAPP", 2, 2).code, 0);
  ASSERT_EQ(Sproutgen(dir.host("dlg"), SPROUT_TEMPLATES "/DLGAPP", 2, 2).code, 0);
  const std::string platform = SPROUT_PLATFORM_INCLUDE;
  std::vector<std::pair<std::string, std::vector<std::string>>> compiles = {
      {dir.host("con/HELLO"), {"clang", "-x", "c", "-fsyntax-only", "-Wall", "-Werror", "hello.c"}}};
  // The layer's headers come in through -isystem, which silences warnings from inside them, so
  // -Werror acts on the generated code.
  for (const char* f : {"stdafx.cpp", "hello.cpp", "mainfrm.cpp", "hellodoc.cpp", "hellovw.cpp"})
    compiles.push_back({dir.host("sdi/HELLO"), {"clang++", "-std=c++20", "-fsyntax-only", "-Wall", "-Werror",
                                                "-isystem", platform + "/appfw/include", "-isystem", platform + "/com/include", "-isystem", platform + "/include", f}});
  for (const char* f : {"stdafx.cpp", "hello.cpp", "mainfrm.cpp", "childfrm.cpp", "hellodoc.cpp", "hellovw.cpp"})
    compiles.push_back({dir.host("mdi/HELLO"), {"clang++", "-std=c++20", "-fsyntax-only", "-Wall", "-Werror",
                                                "-isystem", platform + "/appfw/include", "-isystem", platform + "/com/include", "-isystem", platform + "/include", f}});
  for (const char* f : {"stdafx.cpp", "hello.cpp", "hellodlg.cpp"})
    compiles.push_back({dir.host("dlg/HELLO"), {"clang++", "-std=c++20", "-fsyntax-only", "-Wall", "-Werror",
                                                "-isystem", platform + "/appfw/include", "-isystem", platform + "/com/include", "-isystem", platform + "/include", f}});
  for (auto& [cwd, argv] : compiles) {
    pftest::RunOptions o;
    o.cwd = cwd;
    o.err = pftest::RunOptions::kWithOut;
    pftest::RunResult r = pftest::Run(argv, o);
    EXPECT_EQ(r.code, 0) << argv.back() << ":\n" << r.out;
  }
}

// The same projects through the environment's compiler tool, as a Build runs it: the precompiled
// header made first (-HF, as the generated makefile does), then every source with the project's
// switches, against the layer's headers beside the programs' runtime. No error and no warning.
TEST(SproutgenOracles, GeneratedSourcesCompileWithTheCompilerTool) {
#ifndef SPROUT_QN_PATH
  GTEST_SKIP() << "the compiler tool or the programs' runtime is not built (clang, lld or llvm missing)";
#else
  if (!pftest::HaveTool("clang-14") && !pftest::HaveTool("clang")) GTEST_SKIP() << "clang is not installed";
  pftest::TempDir dir;
  struct Project {
    const char* templ;
    const char* folder;
    std::vector<const char*> sources;
  };
  const Project projects[] = {
      {"SDIAPP", "sdi", {"stdafx.cpp", "hello.cpp", "mainfrm.cpp", "hellodoc.cpp", "hellovw.cpp"}},
      {"MDIAPP", "mdi", {"stdafx.cpp", "hello.cpp", "mainfrm.cpp", "childfrm.cpp", "hellodoc.cpp", "hellovw.cpp"}},
      {"DLGAPP", "dlg", {"stdafx.cpp", "hello.cpp", "hellodlg.cpp"}},
      {"CONSOLE", "con", {"hello.c"}},
  };
  // Shared by the precompiled header and the C++ sources, so that both are compiled with the same
  // switches.
  const std::vector<std::string> cpp = {"-cpp", "-Ae", "-mn", "-o+time", "-WA", "-3", "-a8", "-c", "-H", "-HO-"};
  for (const Project& p : projects) {
    SCOPED_TRACE(p.templ);
    const bool console = std::string(p.templ) == "CONSOLE";
    ASSERT_EQ(Sproutgen(dir.host(p.folder), std::string(SPROUT_TEMPLATES "/") + p.templ, 2, console ? 1 : 2).code, 0);
    pftest::RunOptions o;
    o.cwd = dir.host(std::string(p.folder) + "/HELLO");
    o.err = pftest::RunOptions::kWithOut;
    std::vector<std::vector<std::string>> runs;
    if (!console) {
      std::vector<std::string> pch = cpp;
      pch.insert(pch.end(), {"-HF.\\stdafx.SYM", "-o.\\stdafx.PCO", "stdafx.h"});
      // First in the list, because the sources after it are compiled with the header already made.
      runs.push_back(pch);
    }
    for (const char* source : p.sources) {
      std::vector<std::string> run = console ? std::vector<std::string>{"-mn", "-c"} : cpp;
      std::string object = std::string(source).substr(0, std::string(source).rfind('.')) + ".obj";
      // The output switch and then the source must stay the last two arguments: the checks below
      // find them by counting from the end.
      run.insert(run.end(), {"-o" + object, source});
      runs.push_back(run);
    }
    for (std::vector<std::string>& run : runs) {
      run.insert(run.begin(), SPROUT_QN_PATH);
      pftest::RunResult r = pftest::Run(run, o);
      EXPECT_EQ(r.code, 0) << run.back() << ":\n" << r.out;
      // The text is searched as well as the exit code, since a warning, or an error that is only
      // printed, can come with code 0.
      EXPECT_EQ(r.out.find("error"), std::string::npos) << run.back() << ":\n" << r.out;
      EXPECT_EQ(r.out.find("warning"), std::string::npos) << run.back() << ":\n" << r.out;
      // Drops the "-o" and then any folder: "-o.\stdafx.PCO" gives stdafx.PCO. In "-ohello.obj"
      // there is no backslash, so rfind gives npos, npos + 1 wraps to 0 and the whole name is
      // kept.
      const std::string made = run[run.size() - 2].substr(2);
      EXPECT_TRUE(fs::exists(o.cwd + "/" + made.substr(made.rfind('\\') + 1))) << "no " << made;
    }
    if (!console) {
      // CPCH is the signature at the start of a clang precompiled header, so the file is a real
      // one and not just a file of that name.
      EXPECT_EQ(ReadHost(o.cwd + "/stdafx.SYM").substr(0, 4), "CPCH");
    }
  }
#endif
}

// ---- The hand-off, with the receiver standing in for the environment's main window ----

class Handoff : public ::testing::Test {
 protected:
  pftest::TempDir dir;
  // Above 0 only while a receiver is running; the destructor relies on this.
  pid_t pid = -1;
  HWND window = nullptr;

  void Start() {
    window = sprouttest::StartReceiver(dir, "record.txt", &pid);
    ASSERT_NE(window, nullptr) << "the receiver did not come up";
  }
  // The messages received, each with its atom, which must be gone by now.
  std::vector<std::string> Stop() {
    // Returns after the receiver process has ended, so the record read below is complete.
    sprouttest::StopReceiver(window, pid);
    // Keeps the destructor from stopping the same process twice.
    pid = -1;
    std::vector<std::string> out;
    std::istringstream in(ReadHost(dir.host("record.txt")));
    const std::regex atom(" atom=([0-9]+)");
    for (std::string line; std::getline(in, line);) {
      // The line with the window handle, written for StartReceiver, is not a message.
      if (line.rfind("window ", 0) == 0) continue;
      std::smatch m;
      if (std::regex_search(line, m, atom)) {
        char name[300];
        // A result of 0 means the atom no longer exists, so the sender has released it. The buffer
        // is larger than the 255 characters an atom's name can have.
        EXPECT_EQ(GlobalGetAtomNameA(static_cast<ATOM>(std::stoul(m[1])), name, sizeof name), 0u) << "atom kept: " << line;
      }
      // Atom numbers vary between runs, so they are cut out before the lines are compared with
      // fixed text.
      out.push_back(std::regex_replace(line, atom, ""));
    }
    return out;
  }
  // Ends the receiver when a test stops before reaching Stop, so no process outlives it.
  ~Handoff() override {
    if (pid > 0) sprouttest::StopReceiver(window, pid);
  }
};

TEST_F(Handoff, OptionFileThenProjectAndOnlyTheProjectForAControl) {
  Start();
  pftest::RunResult r = Sproutgen(dir.host("g"), SPROUT_TEMPLATES "/SDIAPP", 2, 2);
  EXPECT_EQ(r.code, 0) << r.out;
  // The order matters: the request for the option file arrives before the one that opens the
  // project.
  EXPECT_EQ(Stop(), (std::vector<std::string>{"0x825 wParam=0x202 text=\"G:\\HELLO\\Hello.opn\" -> 1",
                                              "0x802 wParam=0x0 text=\"G:\\HELLO\\Hello.prj\" -> 1"}));
  window = nullptr;
  // The old record begins with the first receiver's window line, which the next Start could read
  // before the new receiver has written its own.
  unlink(dir.host("record.txt").c_str());
  Start();
  r = Sproutgen(dir.host("g2"), SPROUT_TEMPLATES "/CONSOLE", 3, 3);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Stop(), (std::vector<std::string>{"0x802 wParam=0x0 text=\"G:\\HELLO\\Hello.prj\" -> 1"}));
}

TEST_F(Handoff, APathThatDoesNotFitAnAtomIsNotSent) {
  Start();
  sprout::CEnvironmentLink link;
  ASSERT_TRUE(link.FindEnvironmentWindow());
  EXPECT_EQ(link.Window(), window);
  // 3 characters for the drive, 248 for the name and 4 for the extension make 255, the longest
  // string an atom can hold. The next path has 256.
  const std::string fits = "C:\\" + std::string(248, 'p') + ".prj";  // 255 characters
  const std::string longer = "C:\\" + std::string(249, 'p') + ".prj";
  EXPECT_TRUE(link.OpenProject(fits));
  EXPECT_FALSE(link.OpenProject(longer));
  // Only the path that fits is in the record, so the longer one was refused before anything was
  // posted.
  EXPECT_EQ(Stop(), (std::vector<std::string>{"0x802 wParam=0x0 text=\"" + fits + "\" -> 1"}));
  // Without the window nothing is sent and nothing is started.
  sprout::CEnvironmentLink none;
  EXPECT_FALSE(none.OpenProject(fits));
  EXPECT_FALSE(none.GenerateOptionFile(fits, 2, 2));
}

// A started program that shows no environment window within six timer ticks: no request is sent.
TEST(SproutHandoffStart, AProgramWithoutTheWindowIsGivenUpOn) {
  pftest::TempDir dir;
  // The generator itself plays the environment here: a program that does start but never shows the
  // expected window.
  sprout::CEnvironmentLink link(pf::WindowsFileName(SPROUTGEN_PATH));
  EXPECT_FALSE(link.StartEnvironment());
  EXPECT_FALSE(link.OpenProject("C:\\p\\demo.prj"));
  // Here the start itself fails, as no such file exists.
  sprout::CEnvironmentLink missing(dir.win("nothere\\ATRIUM.EXE"));
  EXPECT_FALSE(missing.StartEnvironment());
}

// The program's quit message while the wait for the environment's window runs ends the wait; the
// quit is kept, with its code, for the program's own loop.
TEST(SproutHandoffStart, AQuitEndsTheWaitAndIsKeptForTheProgramsLoop) {
  sprout::CEnvironmentLink link(pf::WindowsFileName(SPROUTGEN_PATH));
  // Posted before the call, so the quit is already waiting when the wait begins.
  PostQuitMessage(4);
  EXPECT_FALSE(link.StartEnvironment());
  MSG quit{};
  // Takes the quit off the queue, which shows that it was kept and also stops it from reaching a
  // later test on this thread.
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 4u);
}

}  // namespace
