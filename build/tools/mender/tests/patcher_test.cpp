// The object patcher: each patch on hand-made records, fresh checksums, the usage text and the
// error texts, and in-place patching that never loses its input.
#include <windows.h>

#include "capture_io.h"
#include "omf_fixture.h"
#include "patcher.h"
#include "pftest.h"
#include "run_program.h"

using namespace omftest;

namespace {

// Tests build object files from single records in a temporary directory, run the patcher on them
// and compare the result byte for byte with a second file built from the records expected. Most
// call the patcher in process through the fixture, which makes that directory current so that
// relative names resolve there, and read its messages from `io`. One test instead has nasm
// assemble an object and starts the real program on it. The usage text is repeated here, so a
// change to the patcher's wording must be made in both places.
const char kUsage[] =
    "Use:\n\tmender {infile[.obj]} {flags}\n-e\t    Rename __LMUL@, __LDIV@, and __LCMP@ to _fgXXX@\n"
    "-lfrom to   Change LNAME 'from' to 'to'\n-m\t    Remove memory model specifier\n-n\t    Remove default "
    "libraries\n-ooutfile[.obj]   Set output file name\n";

// The class goes into the second content byte, which is where the patcher looks for it.
Bytes Comment(uint8_t cls, const std::string& text) {
  Bytes c{0x00, cls};
  c.insert(c.end(), text.begin(), text.end());
  return Coment(c);
}
Bytes Extdef(const std::vector<std::string>& names) {
  Bytes c;
  for (auto& n : names) {
    Append(c, Name(n));
    // Each external name is followed by a type index, here zero.
    c.push_back(0);
  }
  return Record(0x8C, c);
}

// Every record's bytes sum to zero.
bool ChecksumsValid(const Bytes& b) {
  size_t pos = 0;
  while (pos + 3 <= b.size()) {
    // The length is stored low byte first and counts the checksum but not the three header bytes,
    // so a whole record takes 3 + n bytes.
    size_t n = b[pos + 1] | b[pos + 2] << 8;
    uint8_t sum = 0;
    for (size_t i = pos; i < pos + 3 + n; ++i) sum = uint8_t(sum + b[i]);
    if (sum) return false;
    pos += 3 + n;
  }
  // Bytes left over after the last whole record make the file invalid as well.
  return pos == b.size();
}

class MenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetCurrentDirectoryA(dir.win().c_str())); }
  int Mender(const std::vector<std::string>& words) { return RunWords(mender::RunMender, words, io); }
  pftest::TempDir dir;
  CaptureIo io;
};

TEST_F(MenderTest, DropsLibraryAndModelCommentsOnly) {
  Bytes obj = Theadr("t.asm");
  Append(obj, Comment(0x9F, "LIBC"));
  Append(obj, Comment(0x81, "OLDLIB"));
  Append(obj, Comment(0x9D, "0s"));
  Append(obj, Comment(0x00, "translator"));
  Append(obj, Modend());
  // A zero checksum byte is accepted and comes out recomputed.
  obj[obj.size() - 1] = 0;
  WriteFile(dir.host("t.obj"), obj);

  // The name without an extension finds t.obj, and without `-o` the file is patched in place. Both
  // library classes, 9F and 81, go, while the model comment stays.
  ASSERT_EQ(Mender({"t", "-n"}), 0) << io.output;
  Bytes expected = Theadr("t.asm");
  Append(expected, Comment(0x9D, "0s"));
  Append(expected, Comment(0x00, "translator"));
  Append(expected, Modend());
  EXPECT_EQ(ReadFile(dir.host("t.obj")), expected);
  EXPECT_EQ(io.output, "");

  // Works on the result of the first run, so only the model comment is left to drop, and this time
  // the output goes to a file of its own.
  ASSERT_EQ(Mender({"t.obj", "-m", "-ou.obj"}), 0);
  Bytes u = Theadr("t.asm");
  Append(u, Comment(0x00, "translator"));
  Append(u, Modend());
  EXPECT_EQ(ReadFile(dir.host("u.obj")), u);
  EXPECT_TRUE(ChecksumsValid(u));
  EXPECT_FALSE(dir.exists("temp.$$$"));
}

TEST_F(MenderTest, RenamesHelpersAndLnames) {
  Bytes obj = Theadr("t");
  Append(obj, Extdef({"__LDIV@", "__LMUL@"}));
  Append(obj, Extdef({"_other", "__LCMP@"}));
  Append(obj, Lnames({"", "CODE", "DATA", "CODE"}));
  Append(obj, Modend());
  WriteFile(dir.host("t.obj"), obj);
  ASSERT_EQ(Mender({"t.obj", "-e", "-lCODE", "_TEXT"}), 0) << io.output;
  Bytes expected = Theadr("t");
  // Only the first name of each record is renamed: "__LMUL@" stays in second place here, and so
  // does "__LCMP@" in the next record.
  Append(expected, Extdef({"_fgDIV@", "__LMUL@"}));
  Append(expected, Extdef({"_other", "__LCMP@"}));
  // Each matching entry changes, not just the first. The name content grows from 16 to 18 bytes,
  // so the record's length field is tested along with the names.
  Append(expected, Lnames({"", "_TEXT", "DATA", "_TEXT"}));
  Append(expected, Modend());
  EXPECT_EQ(ReadFile(dir.host("t.obj")), expected);
}

TEST_F(MenderTest, UsageAndErrors) {
  Bytes cut = Theadr("t");
  // The file ends inside the header: the type and one of the two length bytes are there.
  Append(cut, Bytes{0x96, 0x10});
  WriteFile(dir.host("cut.obj"), cut);
  Bytes shortRecord = Theadr("t");
  // The header is whole and announces 16 bytes, but only one follows.
  Append(shortRecord, Bytes{0x96, 0x10, 0x00, 0x04});
  WriteFile(dir.host("short.obj"), shortRecord);
  WriteFile(dir.host("b.obj"), Theadr("b"));
  struct {
    std::vector<std::string> words;
    std::string output;
  } rows[] = {
      {{}, kUsage},
      {{"b.obj", "-x"}, kUsage},
      {{"a.obj", "b.obj", "-ox.obj"}, kUsage},
      {{"b.obj", "-o"}, kUsage},
      {{"cut.obj"}, "Premature end of file 'cut.obj'\n"},
      {{"short.obj"}, "Premature end of file 'short.obj'\n"},
      {{"none"}, "Can't open file 'none.obj'\n"},
  };
  for (auto& r : rows) {
    // A fresh capture for each row, so that its text is compared without that of the rows before.
    io = CaptureIo();
    EXPECT_EQ(Mender(r.words), 1);
    EXPECT_EQ(io.output, r.output);
  }
  // A failed run leaves its input as it was and no temporary file.
  EXPECT_EQ(ReadFile(dir.host("cut.obj")), cut);
  EXPECT_FALSE(dir.exists("temp.$$$"));
}

TEST_F(MenderTest, ArgumentsFromTheEnvironmentOrAFileAndAPlantedTemporary) {
  Bytes obj = Theadr("t");
  Append(obj, Comment(0x9F, "LIBC"));
  Append(obj, Modend());
  WriteFile(dir.host("t.obj"), obj);
  // Takes the name the patcher would prefer for its temporary file. The run has to choose another
  // and leave this one's content alone.
  dir.write("temp.$$$", "someone else's");
  SetEnvironmentVariableA("MENDARGS", "t.obj -n");
  ASSERT_EQ(Mender({"@MENDARGS"}), 0);
  SetEnvironmentVariableA("MENDARGS", nullptr);
  Bytes expected = Theadr("t");
  Append(expected, Modend());
  EXPECT_EQ(ReadFile(dir.host("t.obj")), expected);
  EXPECT_EQ(dir.read("temp.$$$"), "someone else's");

  // No environment variable has this name, so the words come from the file. They are split at the
  // line end and at the blank, which makes "-lCODE" and "X" two words, as the option needs.
  dir.write("args.txt", "t.obj\n-lCODE X\n");
  WriteFile(dir.host("t.obj"), [] {
    Bytes b = Theadr("t");
    Append(b, Lnames({"CODE"}));
    Append(b, Modend());
    return b;
  }());
  ASSERT_EQ(Mender({"@args.txt"}), 0);
  Bytes renamed = Theadr("t");
  Append(renamed, Lnames({"X"}));
  Append(renamed, Modend());
  EXPECT_EQ(ReadFile(dir.host("t.obj")), renamed);
}

TEST(MenderGolden, PatchesAnAssembledObject) {
  if (!HaveProgram("nasm")) GTEST_SKIP() << "nasm is not installed";
  pftest::TempDir dir;
  ASSERT_TRUE(Assemble(dir, "m",
                       "extern __LMUL@\n"
                       "section CODE class=CODE\n"
                       "call __LMUL@\n"));
  Bytes before = ReadFile(dir.host("m.obj"));
  ProgramRun run = RunProgram(dir.host(), "mender", {"m", "-e", "-lCODE", "_TEXT"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  Bytes after = ReadFile(dir.host("m.obj"));
  EXPECT_TRUE(ChecksumsValid(after));
  std::string text(after.begin(), after.end());
  EXPECT_NE(text.find("_fgMUL@"), std::string::npos);
  EXPECT_EQ(text.find("__LMUL@"), std::string::npos);
  // The length byte before the name has to change from 4 to 5 along with the text.
  EXPECT_NE(text.find("\x05_TEXT"), std::string::npos);
  EXPECT_EQ(after.size(), before.size() + 2);  // segment and class name CODE both became _TEXT

  // Two inputs with one output are refused while the arguments are parsed, so n.obj does not have
  // to exist.
  run = RunProgram(dir.host(), "mender", {"m.obj", "n.obj", "-ox.obj"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, kUsage);
}


// Records without content, first in the file or later, go out as they came with a fresh checksum.
TEST_F(MenderTest, EmptyRecordsArePatchedAsTheyCame) {
  // An empty record in first place meets the patcher before it has allocated any content buffer.
  Bytes obj = Record(0x88, {});
  Append(obj, Theadr("t"));
  Append(obj, Record(0x96, {}));
  Append(obj, Modend());
  WriteFile(dir.host("t.obj"), obj);
  for (const char* option : {"-n", "-lA", "-e"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> words{"t.obj", option, "-ou.obj"};
    // The new name must directly follow `-lA`, which gives the words t.obj, -lA, B, -ou.obj.
    if (std::string(option) == "-lA") words.insert(words.begin() + 2, "B");
    ASSERT_EQ(Mender(words), 0) << io.output;
    EXPECT_EQ(ReadFile(dir.host("u.obj")), obj);
  }
}

}  // namespace
