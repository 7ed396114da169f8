// .RES files in both forms: the exact layout written, files of other compilers read, the refusal of
// damaged files, saves that fail half-way, and the oracles' view of what we write.
#include <gtest/gtest.h>
#include <pf/bytes.h>
#include <windows.h>

#include <filesystem>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <algorithm>

#include "atelier/container.h"
#include "filetests.h"
#include "pffuzz.h"
#include "pftest.h"

// The declaration stands outside the namespace on purpose: inside resfile_test it would name
// another function, and FuzzInputsReplay could not hand this one to the replay helper.
int PfFuzzAtelierResFile(const uint8_t* data, size_t size);

using namespace atelier;

namespace resfile_test {

using Bytes = std::vector<uint8_t>;

// A file that cannot be read and an empty file both come back as no bytes, so a comparison proves
// that the file exists only when the expected content is not empty.
Bytes ReadAll(const std::string& path) {
  auto r = ReadWholeFile(path);
  return r.ok() ? r.value() : Bytes{};
}

// A flat copy of one resource that owns its data, so it outlives the CResFile it was read from.
// The language, the versions and the characteristics are not held, so two files that differ only
// in those compare equal.
struct Res {
  std::string type, name;
  uint16_t flags;
  Bytes data;
  bool operator==(const Res&) const = default;
};

// Bytes as hexadecimal text, 16 a line, for readable differences.
std::string Hex(const Bytes& b) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < b.size(); ++i) {
    // The buffer of 4 takes two digits and the closing zero, with one to spare.
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    out += buf;
    // The bytes at 15, 31 and so on end a line. The last byte is followed by a separator too,
    // which does no harm because both sides of a comparison come through here.
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  return out;
}

// The mark keeps an ordinal apart from a name spelt with the same digits: ordinal 10 gives "#10",
// a resource named "10" gives "10".
std::string Id(const RU_CNameOrOrdinal& v) { return v.HasName() ? v.NameText() : "#" + v.GetText(); }

// Opens, then loads, and hands on the error of whichever step fails first. On failure *is32 keeps
// the value the caller gave it, so callers that check it start from the opposite value.
pf::Result<std::vector<Res>> Load(const Bytes& bytes, bool* is32 = nullptr) {
  CResFile f;
  if (auto r = f.OpenFromBytes(bytes); !r) return std::move(r).error();
  if (auto r = f.Load(); !r) return std::move(r).error();
  if (is32) *is32 = f.Is32();
  std::vector<Res> out;
  // The entries are reached through pointers taken from f, which ends with this function, so the
  // text, flags and bytes are copied out here.
  for (CResourceEntry* e : f.EditEntries()) out.push_back({Id(e->type), Id(e->name), e->memoryFlags, StreamBytes(e->data)});
  return out;
}

// Only type and name decide the order, and std::sort may swap equal keys. Two lists are therefore
// comparable only while no pair of type and name occurs twice in them.
std::vector<Res> Sorted(std::vector<Res> v) {
  std::sort(v.begin(), v.end(), [](const Res& a, const Res& b) { return std::tie(a.type, a.name) < std::tie(b.type, b.name); });
  return v;
}

// The steps use EXPECT and not ASSERT because ASSERT needs a function returning void. After a
// failed step the function goes on, and a failed save gives no bytes, which the caller's own
// comparison then shows as well.
Bytes Rewrite(const Bytes& bytes, int form) {  // form 32, 16 or 0 (its own)
  CResFile f;
  EXPECT_TRUE(f.OpenFromBytes(bytes));
  EXPECT_TRUE(f.Load());
  // The form is changed only after loading, so the file is read in the form it has and written in
  // the one asked for.
  if (form) f.Set32(form == 32);
  auto out = f.SaveToBytes();
  EXPECT_TRUE(out.ok());
  return out.ok() ? out.value() : Bytes{};
}

// A 32-bit record as another tool writes it: language, version and characteristics set.
void Record32(pf::ByteWriter& w, const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name, const Bytes& data,
              uint16_t flags, uint16_t language = 0x407, size_t extraHeader = 0) {
  // The record's start is kept because the header size, 4 bytes further on, is known only after
  // the type and the name with their varying lengths are written.
  size_t p = w.size();
  w.U32(static_cast<uint32_t>(data.size()));
  w.U32(0);
  type.Write(w, true);
  name.Write(w, true);
  // The padding counts from the start of the buffer, not of the record. The two agree because each
  // record ends with an Align(4) of its own, so the next starts on a multiple of 4.
  w.Align(4);
  // 7, 9 and 11 are arbitrary values other than 0, so a field carried over by a save would show up
  // where the layout test expects zeros.
  w.U32(7);
  w.U16(flags);
  w.U16(language);
  w.U32(9);
  w.U32(11);
  // Extra bytes go in before the size is patched, so the header size covers them and a reader that
  // trusts that size still finds the data.
  w.Fill(0, extraHeader);
  w.PatchU32(p + 4, static_cast<uint32_t>(w.size() - p));
  w.Bytes(data.data(), data.size());
  w.Align(4);
}

// The record that opens a 32-bit file: 8 bytes of sizes, 4 each for type and name as ordinal 0,
// and 16 of fixed fields, 32 in all with no data. The tests append their records to this buffer,
// so the first real record starts at offset 32.
Bytes Empty32() {
  Bytes out;
  pf::ByteWriter w(out);
  Record32(w, RU_CNameOrOrdinal(0), RU_CNameOrOrdinal(0), {}, 0, 0);
  // The empty record's other fields are 0, as compilers write it.
  for (size_t i = 16; i < 32; ++i) out[i] = 0;
  return out;
}

// The input carries language 0x407 and the values 7, 9 and 11, and the expected bytes have zeros
// there: a save keeps only the memory flags of those fields.
TEST(ResFile, ThirtyTwoBitLayoutIsExact) {
  Bytes in = Empty32();
  pf::ByteWriter w(in);
  Record32(w, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named("AB"), {1, 2, 3}, 0x1030);
  Record32(w, RU_CNameOrOrdinal::Named("MYDATA"), RU_CNameOrOrdinal::Named("ABC"), {}, 0x30);
  Bytes out = Rewrite(in, 0);
  // The header sizes can be worked out by hand. For #10 and "AB" it is 8 + 4 + 6 = 18, padded to
  // 20, plus 16 fixed bytes: 36, or 0x24. For "MYDATA" and "ABC" it is 8 + 14 + 8 = 30, padded to
  // 32, plus 16: 48, or 0x30. The 3 data bytes get one byte of padding, the empty resource none.
  Bytes expect = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  // data size 3, header size 0x24, type #10, name "AB", two padding bytes
                  3, 0, 0, 0, 0x24, 0, 0, 0, 0xFF, 0xFF, 10, 0, 'A', 0, 'B', 0, 0, 0, 0, 0,
                  // data version, flags, language 0, version, characteristics: zeros but the flags
                  0, 0, 0, 0, 0x30, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  1, 2, 3, 0,
                  // a resource of 0 bytes: type "MYDATA", name "ABC", 2 padding bytes (30 to 32)
                  0, 0, 0, 0, 0x30, 0, 0, 0, 'M', 0, 'Y', 0, 'D', 0, 'A', 0, 'T', 0, 'A', 0, 0, 0,
                  'A', 0, 'B', 0, 'C', 0, 0, 0, 0, 0,
                  0, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Hex(out), Hex(expect));
}

// Goes from 32-bit to 16-bit and back, comparing the exact bytes in the short form and the
// resources after each step.
TEST(ResFile, SixteenBitFormAndBackAgain) {
  Bytes in = Empty32();
  pf::ByteWriter w(in);
  Record32(w, RU_CNameOrOrdinal(5), RU_CNameOrOrdinal(100), {9, 8, 7, 6, 5}, 0x1030);
  Record32(w, RU_CNameOrOrdinal::Named("MYDATA"), RU_CNameOrOrdinal::Named("caf\xE9"), {1}, 0x30);
  Bytes out16 = Rewrite(in, 16);
  // The short form has no opening empty record and no padding. An ordinal is 0xFF and two bytes, a
  // name is 8-bit text closed by a zero, then come two bytes of flags, four of size and the data.
  // The accented letter, one 16-bit unit in the long form, is the single byte 0xE9 here.
  Bytes expect = {0xFF, 5, 0, 0xFF, 100, 0, 0x30, 0x10, 5, 0, 0, 0, 9, 8, 7, 6, 5,
                  'M', 'Y', 'D', 'A', 'T', 'A', 0, 'c', 'a', 'f', 0xE9, 0, 0x30, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(Hex(out16), Hex(expect));
  // Starts as true, so the check for false below proves that Load set it.
  bool is32 = true;
  auto a = Load(in), b = Load(out16, &is32);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_FALSE(is32);
  EXPECT_EQ(a.value(), b.value());
  Bytes back32 = Rewrite(out16, 32);
  auto c = Load(back32, &is32);
  ASSERT_TRUE(c.ok());
  EXPECT_TRUE(is32);
  EXPECT_EQ(a.value(), c.value());
  EXPECT_EQ(Rewrite(back32, 0), back32);  // stable
}

// Every damaged input must give the same message and code, whichever form it has and whichever
// field is wrong.
TEST(ResFile, DamagedFilesAreRefusedWithNoEntries) {
  // Builds a file with a sound record followed by the one under test. With claimAll the second
  // record really holds the number of bytes it states. Without it only 4 bytes are there while the
  // size field claims more, so sized(100, false) runs past the end.
  auto sized = [](uint32_t size, bool claimAll) {
    Bytes in = Empty32();
    pf::ByteWriter w(in);
    Record32(w, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1), {1, 2}, 0x30);
    size_t p = w.size();
    Record32(w, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(2), Bytes(claimAll ? size : 4), 0x30);
    w.PatchU32(p, size);
    return in;
  };
  // The largest data size accepted, 256 KiB. With the first case below, one byte longer, it pins
  // the limit from both sides.
  EXPECT_TRUE(Load(sized(262144, true)).ok());
  struct {
    const char* what;
    Bytes bytes;
  } bad[] = {
      {"a data size of 262145", sized(262145, true)},
      {"a record running past the end", sized(100, false)},
      {"a header size below its fields", [] {
         Bytes in = Empty32();
         pf::ByteWriter w(in);
         Record32(w, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1), {1}, 0x30);
         // Offset 36 is the header size of the second record: 32 bytes of empty record, then 4 of
         // data size. 8 covers only the two size fields, while a header with two ordinals needs
         // 32.
         w.PatchU32(36, 8);
         return in;
       }()},
      {"a 16-bit record cut in its name", Bytes{0xFF, 10, 0, 'A', 'B'}},
  };
  for (auto& c : bad) {
    auto r = Load(c.bytes);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message, "Resource item size is invalid; this is not a valid resource file.");
    EXPECT_EQ(r.error().code, 551);
  }
}

// Three things a reader may meet in files of other tools: a header longer than its known fields,
// the same type and name twice, and a name of 100 characters.
TEST(ResFile, LongerHeadersAndRepeatedResources) {
  Bytes in = Empty32();
  pf::ByteWriter w(in);
  Record32(w, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1), {4, 5, 6}, 0x30, 0x409, 8);
  Record32(w, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1), {7}, 0x30);  // same type and name
  std::string longName(100, 'L');
  Record32(w, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal::Named(longName), {8}, 0x30);
  CResFile f;
  ASSERT_TRUE(f.OpenFromBytes(in));
  ASSERT_TRUE(f.Load());
  // The second #10/#1 is dropped and counted, and the first keeps its place with its own data, 4,
  // 5, 6. The saved file then holds two resources, not three.
  EXPECT_EQ(f.UnkeptCount(), 1u);
  auto entries = f.EditEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(StreamBytes(entries[0]->data), (Bytes{4, 5, 6}));  // found past the longer header
  EXPECT_EQ(entries[1]->name.NameText(), longName);
  auto out = f.SaveToBytes();
  ASSERT_TRUE(out.ok());
  auto back = Load(out.value());
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[1].name, longName);
}

// A writer that gives up after some bytes, as a full disk does.
class FailingWriter : public FileWriter {
 public:
  explicit FailingWriter(size_t allow) : allow_(allow) {}
  bool Write(HANDLE file, const uint8_t* bytes, size_t n) override {
    // The allowance is not used up between calls: each call may write up to allow_ bytes, and one
    // asking for more fails. The allowed part really reaches the file, so the save is interrupted
    // with data already on disk.
    size_t part = std::min(n, allow_);
    FileWriter::Write(file, bytes, part);
    return part == n;
  }

 private:
  size_t allow_;
};

// A resource of 5000 bytes is replaced by one of 6000 and the save is cut off at 1000. The file on
// disk must still equal the first version byte for byte.
TEST(ResFile, SaveFailingHalfWayLeavesTheOriginal) {
  pftest::TempDir dir;
  Bytes in = Empty32();
  pf::ByteWriter w(in);
  Record32(w, RU_CNameOrOrdinal(10), RU_CNameOrOrdinal(1), Bytes(5000, 0x5A), 0x30);
  std::string path = dir.win("app.res");
  ASSERT_TRUE(ReplaceFileSafely(path, in));
  CResFile f;
  ASSERT_TRUE(f.OpenForRead(path));
  ASSERT_TRUE(f.Load());
  Bytes bigger(6000, 0x33);
  ASSERT_TRUE(SetStreamBytes(f.EditEntries()[0]->data, bigger.data(), bigger.size()));
  FailingWriter failing(1000);
  // Set after the original was put in place, so only the save under test meets the failing writer.
  f.SetFileWriter(&failing);
  ASSERT_TRUE(f.OpenForWrite(path));
  auto r = f.Save();
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(ReadAll(path), in);
  // Nothing is left beside it.
  int files = 0;
  // Adds 1 for each regular file. A temporary left behind by the failed save would make the count
  // 2.
  for (auto& e : std::filesystem::directory_iterator(dir.host())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// A script and its header written together: the second write failing half-way leaves both old
// files as they were and no temporary behind.
TEST(ResFile, FilesReplacedTogetherStayWholeWhenALaterWriteFails) {
  pftest::TempDir dir;
  dir.write("app.rc", "old script\r\n");
  dir.write("resource.h", "old header\r\n");
  // Both new contents are 3000 bytes, which is what lets the allowances below choose the file that
  // fails.
  const std::vector<std::pair<std::string, Bytes>> files = {
      {dir.win("app.rc"), Bytes(3000, 'S')}, {dir.win("resource.h"), Bytes(3000, 'H')}};
  for (size_t allow : {size_t(1000), size_t(3000) + 10}) {
    // 1000: the first file fails half-way; 3010: the first is whole, the second fails.
    class SecondFails : public FileWriter {
     public:
      explicit SecondFails(size_t allow) : allow_(allow) {}
      bool Write(HANDLE file, const uint8_t* bytes, size_t n) override {
        size_t part = std::min(n, allow_);
        // Unlike FailingWriter, this one spends its allowance across calls. With 3010 the first
        // file takes 3000 and leaves 10, so the second write stops after 10 bytes.
        allow_ -= part;
        FileWriter::Write(file, bytes, part);
        return part == n;
      }

     private:
      size_t allow_;
    } writer(allow);
    EXPECT_FALSE(ReplaceFilesSafely(files, &writer).ok()) << allow;
    // Checked after each round, so the second round also starts from the old contents. With 3010
    // the script had already been written in full, yet its old text must still be there.
    EXPECT_EQ(ReadAll(dir.win("app.rc")), Bytes({'o', 'l', 'd', ' ', 's', 'c', 'r', 'i', 'p', 't', '\r', '\n'}));
    EXPECT_EQ(ReadAll(dir.win("resource.h")), Bytes({'o', 'l', 'd', ' ', 'h', 'e', 'a', 'd', 'e', 'r', '\r', '\n'}));
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.host())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 2);
  }
  // The same list without a failing writer goes through, which shows that the refusals above came
  // from the writer and not from the paths or contents.
  ASSERT_TRUE(ReplaceFilesSafely(files).ok());
  EXPECT_EQ(ReadAll(dir.win("app.rc")), files[0].second);
  EXPECT_EQ(ReadAll(dir.win("resource.h")), files[1].second);
}

// `command -v` is built into the shell, hence the run through sh. It succeeds only if the tool can
// be found, and tests skip the parts whose tool is absent.
bool Have(const char* tool) {
  return pftest::Run({"sh", "-c", std::string("command -v ") + tool}).ok();
}

// The raw records of a 32-bit .RES file: type and name as text, and the data.
std::vector<Res> Records32(const Bytes& b) {
  // Reads the records without CResFile, so a test sees what is stored in the file and not the form
  // it is edited in. Flags are not read and stay 0 in the result.
  std::vector<Res> out;
  pf::ByteReader r(b);
  while (r.Has(8)) {
    size_t start = r.position();
    uint32_t size = r.U32(), header = r.U32();
    RU_CNameOrOrdinal type, name;
    type.Read(r, true);
    name.Read(r, true);
    // The data is found from the header size, not from where the names ended, which steps over the
    // padding and the fixed fields. At the first damaged record the loop stops and what was read
    // so far is returned.
    if (!r.ok() || !r.Seek(start + header) || !r.Has(size)) break;
    out.push_back({Id(type), Id(name), 0, Bytes(r.data() + r.position(), r.data() + r.position() + size)});
    r.Skip(size);
    // Records start on multiples of 4: data ending at 121 makes the next record start at 124, data
    // ending at 124 adds nothing.
    r.Seek((r.position() + 3) & ~size_t(3));
  }
  return out;
}

// The font directory rebuilt on saving names each font's device before its face, as the published
// entry layout has them and as our compiler writes them.
TEST(ResFile, TheFontDirectoryNamesTheDeviceBeforeTheFace) {
  pftest::TempDir dir;
  Bytes font(118, 0);
  pf::ByteWriter w(font);
  w.PatchU16(0, 0x200);
  // The whole size: 118 bytes of header, "Dev" and "Face" with their closing zeros, 127 in all.
  // The writer appends after the 118 zero bytes already in the buffer, so the device text lands at
  // 118 and the face text at 122, as the two offsets below say.
  w.PatchU32(2, 118 + 4 + 5);
  w.PatchU32(101, 118);      // the device name
  w.PatchU32(105, 118 + 4);  // the face name
  w.TerminatedString("Dev");
  w.TerminatedString("Face");
  ASSERT_TRUE(ReplaceFileSafely(dir.win("f.fnt"), font));
  dir.write("f.rc", "9 FONT \"f.fnt\"\n");
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  // Error output is joined to the normal output so that a failed assertion can print what the tool
  // complained about.
  opt.err = pftest::RunOptions::kWithOut;
  auto c = pftest::Run({std::string(ATELIER_BIN) + "/kilnc", "-32", "-of.res", "f.rc"}, opt);
  ASSERT_EQ(c.code, 0) << c.out;
  auto text = [](const Bytes& b) {  // the directory's texts in order, 8-bit or 16-bit characters
    // The texts follow the count (2 bytes), the font's ordinal (2) and 113 bytes of header, so
    // they start at 117.
    const size_t start = 2 + 115;
    // A first character followed by a zero byte means 16-bit text: "D", 0, "e", 0 gives a step of
    // 2, "D", "e" gives 1. This needs a first text of at least two characters, which "Dev" is.
    const size_t step = b.size() > start + 1 && b[start] && !b[start + 1] ? 2 : 1;
    std::string t;
    for (size_t i = start; i < b.size(); i += step) t += b[i] ? static_cast<char>(b[i]) : '|';
    return t;
  };
  const Bytes theirs = ReadAll(dir.win("f.res"));
  const Bytes ours = Rewrite(theirs, 0);
  std::map<std::string, Bytes> dirs;
  for (const Bytes* b : {&theirs, &ours})
    for (const Res& r : Records32(*b))
      if (r.type == "#7") dirs[b == &theirs ? "kilnc" : "ours"] = r.data;
  // Must come before the lookups below, because indexing a map with a missing key would add an
  // empty directory instead of failing.
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(text(dirs["kilnc"]), "Dev|Face|");
  EXPECT_EQ(text(dirs["ours"]), "Dev|Face|");
  // The count, the font's ordinal and its header up to the name offsets are the same.
  EXPECT_EQ(Bytes(dirs["ours"].begin(), dirs["ours"].begin() + 2 + 2 + 101),
            Bytes(dirs["kilnc"].begin(), dirs["kilnc"].begin() + 2 + 2 + 101));
}

// The compilers' output is read as `windres` reads it; what we write is read by `windres` and
// `llvm-cvtres`.
TEST(ResFile, TheCompilersFilesAndTheOraclesView) {
  // String identifiers 1 and 50 are chosen to fall into different blocks of 16, numbers 1 and 4. A
  // compiled file therefore has six resources, while the editing form has five entries.
  const char* script =
      "#include <windows.h>\n"
      "1 DIALOG 0, 0, 100, 50\nCAPTION \"Hello\"\nBEGIN\n  LTEXT \"Text\", 10, 5, 5, 80, 10\nEND\n"
      "2 MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"E&xit\", 100\n  END\nEND\n"
      "STRINGTABLE\nBEGIN\n  1 \"one\"\n  50 \"fifty cents\"\nEND\n"
      "DATA MYDATA\nBEGIN\n  \"payload\\0\"\nEND\n"
      "LANGUAGE 7, 1\n3 RCDATA\nBEGIN\n  1, 2, 3\nEND\n";
  int compiled = 0;
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres", "kilnc"}) {
    pftest::TempDir dir;
    dir.write("t.rc", script);
    std::vector<std::string> argv;
    // Our own compiler is taken from the build folder and not looked up, so this round always
    // runs. The other two are skipped where they are not installed.
    if (std::string(tool) == "kilnc") {
      argv = {std::string(ATELIER_BIN) + "/kilnc", "-32", "-I" + std::string(KILN_LAYER_INCLUDE), "-ot.res", "t.rc"};
    } else if (!Have(tool)) {
      continue;
    } else if (std::string(tool) == "llvm-rc-14") {
      argv = {tool, "/I", KILN_LAYER_INCLUDE, "/fo", "t.res", "t.rc"};
    } else {
      argv = {tool, "--preprocessor=cpp", std::string("--include-dir=") + KILN_LAYER_INCLUDE, "-O", "res", "t.rc", "-o", "t.res"};
    }
    pftest::RunOptions opt;
    opt.cwd = dir.host();
    opt.err = pftest::RunOptions::kWithOut;
    auto run = pftest::Run(argv, opt);
    ASSERT_EQ(run.code, 0) << tool << ": " << run.out;
    ++compiled;
    Bytes theirs = ReadAll(dir.win("t.res"));
    bool is32 = false;
    auto read = Load(theirs, &is32);
    ASSERT_TRUE(read.ok()) << tool << ": " << read.error().message;
    EXPECT_TRUE(is32);
    std::vector<std::string> ids;
    for (auto& r : read.value()) ids.push_back(r.type + "/" + r.name);
    std::sort(ids.begin(), ids.end());  // the compilers order them differently
    // The editing form: the two string blocks are one string table.
    EXPECT_EQ(ids, (std::vector<std::string>{"#10/#3", "#4/#2", "#5/#1", "MYDATA/DATA", "STRTABLE/#1"})) << tool;

    // Written back, in both forms.
    Bytes ours = Rewrite(theirs, 0);
    ASSERT_TRUE(ReplaceFileSafely(dir.win("ours.res"), ours));
    auto again = Load(ours);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), read.value());
    // The language of the RCDATA resource has no place in the 16-bit form. Res does not hold it,
    // so the comparison covers type, name, flags and data.
    auto via16 = Load(Rewrite(theirs, 16));
    ASSERT_TRUE(via16.ok());
    EXPECT_EQ(via16.value(), read.value());

    if (Have("i686-w64-mingw32-windres")) {
      // windres reads ours and writes it again: the same resources, the same bytes.
      auto conv = pftest::Run({"i686-w64-mingw32-windres", "-J", "res", "-O", "res", "ours.res", "-o", "back.res"}, opt);
      ASSERT_EQ(conv.code, 0) << conv.out;
      auto back = Load(ReadAll(dir.win("back.res")));
      ASSERT_TRUE(back.ok());
      // Sorted on both sides, as windres need not keep the order of the file it read.
      EXPECT_EQ(Sorted(back.value()), Sorted(read.value()));
      auto rc = pftest::Run({"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "ours.res"}, opt);
      ASSERT_EQ(rc.code, 0);
      // The text comes from the second string block, so finding it shows that the joined table was
      // split into its blocks again on saving.
      EXPECT_NE(rc.out.find("fifty cents"), std::string::npos) << rc.out;
    }
    if (Have("llvm-cvtres-14") && Have("llvm-readobj-14")) {
      auto cv = pftest::Run({"llvm-cvtres-14", "/machine:x86", "/out:ours.obj", "ours.res"}, opt);
      ASSERT_EQ(cv.code, 0) << cv.out;
      auto ro = pftest::Run({"llvm-readobj-14", "--coff-resources", "ours.obj"}, opt);
      ASSERT_EQ(ro.code, 0);
      // Six and not five: the tools count the two string blocks as separate resources.
      EXPECT_NE(ro.out.find("Total Number of Resources: 6"), std::string::npos) << ro.out;
      EXPECT_NE(ro.out.find("Type: MYDATA"), std::string::npos) << ro.out;
      EXPECT_NE(ro.out.find("Name: DATA"), std::string::npos) << ro.out;
    }
  }
  EXPECT_GE(compiled, 1);
}

// An icon file with two images, as a paint program writes it.
std::string IconFile() {
  // Directory entries are written while the images are only collected, because each entry needs
  // the size of its image and the offset where it will lie. The images follow after the loop in
  // the same order.
  Bytes out;
  pf::ByteWriter w(out);
  w.U16(0);
  w.U16(1);
  w.U16(2);
  const int sizes[] = {16, 32};
  // The first image lies behind the 6-byte file header and two directory entries of 16 bytes, at
  // 38. The 16-pixel image takes 40 + 64 + 128 + 64 = 296 bytes, so the second starts at 334.
  uint32_t offset = 6 + 32;
  std::vector<Bytes> images;
  for (int s : sizes) {
    Bytes img;
    pf::ByteWriter iw(img);
    iw.U32(40);
    iw.U32(s);
    // An icon's bitmap header states twice the height, since it counts the colour rows and the
    // mask rows together.
    iw.U32(s * 2);
    iw.U16(1);
    iw.U16(4);
    iw.U32(0);
    iw.U32(0);
    iw.Fill(0, 16);
    for (int c = 0; c < 16; ++c) iw.U32(static_cast<uint32_t>(c * 0x101010));
    // Four bits a pixel make s * s / 2 bytes. Adding s gives the two images different patterns, so
    // a mix-up between them would be noticed.
    for (int i = 0; i < s * s / 2; ++i) iw.U8(static_cast<uint8_t>(i * 7 + s));
    iw.Fill(0, s * 4);  // the mask, 4 bytes a row
    w.U8(static_cast<uint8_t>(s));
    w.U8(static_cast<uint8_t>(s));
    w.U8(16);
    w.U8(0);
    w.U16(1);
    w.U16(4);
    w.U32(static_cast<uint32_t>(img.size()));
    w.U32(offset);
    offset += static_cast<uint32_t>(img.size());
    images.push_back(std::move(img));
  }
  for (auto& img : images) w.Bytes(img.data(), img.size());
  return std::string(out.begin(), out.end());
}

// Icons compiled by the other compilers come back as the very icon file they were made from, and
// icotool lists the one we extract.
TEST(ResFile, IconGroupsBecomeTheIconFilesTheyCameFrom) {
  int ran = 0;
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"}) {
    if (!Have(tool)) continue;
    pftest::TempDir dir;
    std::string icon = IconFile();
    dir.write("app.ico", icon);
    // Both groups come from one icon file, so the same images are stored for two groups and each
    // group must still be joined with its own.
    dir.write("t.rc", "100 ICON \"app.ico\"\n200 ICON \"app.ico\"\n");
    std::vector<std::string> argv = std::string(tool) == "llvm-rc-14"
                                        ? std::vector<std::string>{tool, "/fo", "t.res", "t.rc"}
                                        : std::vector<std::string>{tool, "--preprocessor=cpp", "-O", "res", "t.rc", "-o", "t.res"};
    pftest::RunOptions opt;
    opt.cwd = dir.host();
    opt.err = pftest::RunOptions::kWithOut;
    auto run = pftest::Run(argv, opt);
    ASSERT_EQ(run.code, 0) << tool << ": " << run.out;
    ++ran;
    CResFile f;
    ASSERT_TRUE(f.OpenFromBytes(ReadAll(dir.win("t.res"))));
    ASSERT_TRUE(f.Load());
    for (int group : {100, 200}) {
      // In the editing form a group's entry holds a complete icon file, images included, and can
      // be compared directly with the file that was compiled.
      CResourceEntry* e = f.FindEditEntry(RT_GROUP_ICON_ID(), RU_CNameOrOrdinal(group));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(Hex(StreamBytes(e->data)), Hex(Bytes(icon.begin(), icon.end()))) << tool;
    }
    // Which group comes first does not matter here, as both must equal the same icon file.
    ASSERT_TRUE(ReplaceFileSafely(dir.win("out.ico"), StreamBytes(f.EditEntries()[0]->data)));
    if (Have("icotool")) {
      auto list = pftest::Run({"icotool", "-l", "out.ico"}, opt);
      ASSERT_EQ(list.code, 0) << list.out;
      EXPECT_NE(list.out.find("--width=16 --height=16 --bit-depth=4"), std::string::npos) << list.out;
      EXPECT_NE(list.out.find("--width=32 --height=32 --bit-depth=4"), std::string::npos) << list.out;
    }
    // Saved, the images are numbered 1 to 4 and the compilers' tools read the file.
    auto saved = f.SaveToBytes();
    ASSERT_TRUE(saved.ok());
    CResFile raw;
    ASSERT_TRUE(raw.OpenFromBytes(saved.value()));
    // Needed before Load: this check reads FileEntries, the records as they are stored, where
    // groups and images are separate.
    raw.SetSymbolsOnly(true);
    ASSERT_TRUE(raw.Load());
    std::vector<std::string> ids;
    for (auto* r : raw.FileEntries()) ids.push_back(r->type.GetText() + "/" + r->name.GetText());
    // Type 14 is an icon group and type 3 a single image. Each group is followed by its images,
    // and the numbering runs on across groups: 1 and 2, then 3 and 4, even though the bytes are
    // the same.
    EXPECT_EQ(ids, (std::vector<std::string>{"14/100", "3/1", "3/2", "14/200", "3/3", "3/4"}));
  }
  // Reported as skipped, so a machine without either compiler does not show a pass for checks that
  // never ran.
  if (!ran) GTEST_SKIP() << "no resource compiler of the others is installed";
}

TEST(ResFile, FuzzInputsReplay) {
  auto files = pftest::ReplayFuzzFolder(ATELIER_FUZZ_DIR, PfFuzzAtelierResFile);
  // A wrong or empty folder would otherwise pass without replaying a single input.
  EXPECT_FALSE(files.empty());
}

// The console program, its transcript against the kept one.
TEST(ResFileTool, ListExtractReplaceCopy) {
  pftest::TempDir dir;
  dir.write("app.rc",
            "#include <windows.h>\n"
            "STRINGTABLE\nBEGIN\n  1 \"Hello from the kit\"\nEND\n"
            "7 RCDATA\nBEGIN\n  \"raw bytes\"\nEND\n"
            "GREETING TEXT\nBEGIN\n  \"hi\\0\"\nEND\n");
  pftest::RunOptions opt;
  opt.cwd = dir.host();
  opt.err = pftest::RunOptions::kWithOut;
  const std::string bin = ATELIER_BIN;
  auto c = pftest::Run({bin + "/kilnc", "-32", "-I" + std::string(KILN_LAYER_INCLUDE), "-oapp.res", "app.rc"}, opt);
  ASSERT_EQ(c.code, 0) << c.out;
  dir.write("new.bin", "new bytes!");
  // Collects the transcript of every step in session.text, so the order of the steps is part of
  // what the kept file fixes.
  filetests::ResfileTranscript session(dir);
  auto step = [&](std::vector<std::string> args) { session.Step(std::move(args)); };
  step({"list", "app.res"});
  step({"extract", "app.res", "10", "7", "seven.bin"});
  step({"replace", "app.res", "10", "99", "new.bin"});  // no such resource: nothing written
  // The type is given as 10, RCDATA and #10 in different steps, and each must lead to the same
  // resource.
  step({"replace", "app.res", "RCDATA", "7", "new.bin"});
  step({"extract", "app.res", "#10", "7", "seven2.bin"});
  step({"copy", "app.res", "app16.res", "-16"});
  step({"list", "app16.res"});
  step({"copy", "app16.res", "app16b.res"});
  step({"copy", "app16.res", "app32.res", "-32"});
  step({"extract", "app32.res", "TEXT", "GREETING", "greeting.bin"});
  // The last two steps cover a missing file and a missing argument, whose replies are kept in the
  // transcript too.
  step({"list", "nothere.res"});
  step({"list"});
  pftest::ExpectGolden(session.text, std::string(ATELIER_TEST_DATA) + "/golden/resfile.txt");
  // Only the nine characters of the string are compared, so bytes after them do not matter. This
  // file was extracted before the replacement, and seven2.bin after it.
  EXPECT_EQ(dir.read("seven.bin").substr(0, 9), "raw bytes");
  EXPECT_EQ(dir.read("seven2.bin"), "new bytes!");
  auto a = Load(ReadAll(dir.win("app.res"))), b = Load(ReadAll(dir.win("app32.res")));
  ASSERT_TRUE(a.ok() && b.ok());
  // app32.res went through the 16-bit form and back, and must still hold the same resources as
  // app.res with its replaced data.
  EXPECT_EQ(a.value(), b.value());
}

}  // namespace resfile_test
