// The library writer and dictionary: file layout, block counts, the extended name form, the order
// independence of the dictionary, and reading a written library back.
#include <io.h>

#include "lib_writer.h"
#include "omf_dump.h"
#include "omf_fixture.h"
#include "pftest.h"

using namespace omftest;

namespace {

// Builds object files in a temporary directory, turns them into libraries and checks the bytes
// written, name lookups and the result of reading a library back. The usual path is Put to store
// an object, AddInput to load it, ScanAll to go through its modules, then Write. The host's Check
// turns an error answered on the way into a thrown Fatal, which ends the test unless it is caught.
// Several tests walk the dictionary by hand: its offset is at header byte 3, its block count at
// byte 7, and each 512-byte block starts with 37 bucket bytes.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override { mem_start(); }
  std::string Put(const std::string& name, const Bytes& bytes) {
    WriteFile(dir.host(name), bytes);
    return dir.win(name);
  }
  // Writes the state's library as `name` and answers its bytes.
  Bytes Write(omf::OmfState& s, const std::string& name) {
    // Binary mode matters: text mode would widen each 0Ah byte to 0Dh 0Ah and shift every offset
    // after it. Truncation lets a test write the same name twice without leftovers from the longer
    // file.
    int fd = _open(dir.win(name).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    EXPECT_GE(fd, 0);
    host.Check(omf::WriteLibrary(s, fd, name));
    return ReadFile(dir.host(name));
  }
  static uint32_t U32(const Bytes& b, size_t at) {
    // The top byte is widened before its shift, because shifting a value of 80h or more by 24 bits
    // would not fit an int.
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | uint32_t(b[at + 3]) << 24;
  }
  pftest::TempDir dir;
  RecordingHost host;
};

// Names and bytes can each force a larger dictionary alone: 500 names with no bytes need 17
// blocks, and 13260 bytes with no names need 31. The rows for 35 and 36 names sit on either side
// of the step from 2 to 3 blocks.
TEST(DictionarySizing, BlockCountsFromThePrimeTable) {
  struct {
    long count, bytes;
    int slack;
    long blocks;
  } rows[] = {
      {0, 0, 32, 1},       {4, 40, 32, 2},       {35, 100, 32, 2},    {36, 100, 32, 3},
      {500, 0, 32, 17},    {0, 4420 * 3, 32, 31}, {17815, 0, 32, 521}, {0, 0, 464, 1},
  };
  for (auto& r : rows) EXPECT_EQ(omf::Dictionary::BlockCount(r.count, r.bytes, r.slack), r.blocks) << r.count;
}

TEST_F(WriterTest, EmptyLibraryHasOneBlockAndTheExactHeader) {
  omf::OmfState s(host);
  s.outPageSize = 16;
  Bytes lib = Write(s, "empty.lib");
  ASSERT_EQ(lib.size(), 512u + 512u);
  Bytes header(lib.begin(), lib.begin() + 16);
  // Length 13 makes the header record 3 + 13 = 16 bytes, one page. Bytes 3 to 6 hold the
  // dictionary offset 200h = 512, and byte 7 the single block.
  EXPECT_EQ(header, (Bytes{0xF0, 13, 0, 0x00, 0x02, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(lib[16], 0xF1);
  // The end record fills the gap up to the dictionary: 16 + 3 + 493 = 512.
  EXPECT_EQ(lib[16 + 1] | lib[16 + 2] << 8, 512 - 19);
  // The free pointer counts words: 19 * 2 = 38, the first byte after the 37 buckets and the
  // pointer itself.
  EXPECT_EQ(lib[512 + 37], 19);
}

TEST_F(WriterTest, ModulesOnPageBoundariesAndEveryNameFound) {
  for (unsigned page : {16u, 512u}) {
    omf::OmfState s(host);
    s.outPageSize = page;
    host.Check(s.AddInput(Put("a.obj", Module("a.asm", {Pubdef({"_alpha", "_beta"})})), omf::ACT_ADD));
    host.Check(s.AddInput(Put("bb.obj", Module("bb.asm", {Pubdef({"_gamma"})})), omf::ACT_ADD));
    ScanAll(s);
    Bytes lib = Write(s, "two.lib");
    uint32_t dictOffset = U32(lib, 3);
    EXPECT_EQ(dictOffset % 512, 0u);
    EXPECT_EQ(lib[7], 2) << "blocks";
    EXPECT_EQ(lib[1] | lib[2] << 8, int(page - 3));
    omf::LibModule* a = s.modules();
    omf::LibModule* b = a->next;
    // The header takes page 0, so the first module starts at byte 16 or 512, depending on the page
    // size.
    EXPECT_EQ(a->page, 1);
    EXPECT_EQ(size_t(b->page) * page % page, 0u);
    EXPECT_EQ(Bytes(lib.begin() + long(a->page) * page, lib.begin() + long(a->page) * page + a->size),
              Module("a.asm", {Pubdef({"_alpha", "_beta"})}));
    EXPECT_EQ(lib[size_t(b->page) * page], 0x80);
    // A module is entered under its name followed by '!', beside the public names.
    EXPECT_EQ(omf::LookupInLibrary(lib, "a!", false), a->page);
    EXPECT_EQ(omf::LookupInLibrary(lib, "bb!", false), b->page);
    EXPECT_EQ(omf::LookupInLibrary(lib, "_alpha", false), a->page);
    EXPECT_EQ(omf::LookupInLibrary(lib, "_BETA", false), a->page);
    EXPECT_EQ(omf::LookupInLibrary(lib, "_gamma", false), b->page);
    EXPECT_EQ(omf::LookupInLibrary(lib, "_delta", false), -1);
  }
}

TEST_F(WriterTest, LongNamesTakeTheExtendedForm) {
  std::string longName(300, 'q');
  longName[0] = '_';
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("long.obj", Module("long", {Pubdef({longName, "_short"})})), omf::ACT_ADD));
  ScanAll(s);
  Bytes lib = Write(s, "long.lib");
  EXPECT_EQ(omf::LookupInLibrary(lib, longName, false), 1);
  EXPECT_EQ(omf::LookupInLibrary(lib, "_short", false), 1);
  // The entry itself: FFh 00h, the length word, the characters, the page.
  uint32_t dictOffset = U32(lib, 3);
  // Without this flag the test would pass even if the loops met no extended entry.
  bool seen = false;
  for (unsigned b = 0; b < lib[7]; ++b)
    for (unsigned k = 0; k < 37; ++k) {
      const uint8_t* blk = &lib[dictOffset + 512 * b];
      // A bucket holds half the entry's offset within its block, and zero means an empty bucket.
      if (blk[k] && blk[2 * blk[k]] == 0xFF) {
        const uint8_t* e = blk + 2 * blk[k];
        EXPECT_EQ(e[1], 0);
        EXPECT_EQ(e[2] | e[3] << 8, 300);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 4), 300), longName);
        // The page follows the 4 bytes of marker and length and the 300 characters, hence offset
        // 304.
        EXPECT_EQ(e[304] | e[305] << 8, 1);
        seen = true;
      }
    }
  EXPECT_TRUE(seen);
}

TEST_F(WriterTest, DictionaryDoesNotDependOnDefinitionOrder) {
  std::vector<std::string> names;
  // 7919 shares no factor with 1000, so the 200 names are all different but not in sorted order.
  for (int i = 0; i < 200; ++i) names.push_back("_sym" + std::to_string(i * 7919 % 1000));
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  Bytes libs[2];
  for (int k = 0; k < 2; ++k) {
    omf::OmfState s(host);
    host.Check(s.AddInput(Put("m.obj", Module("m", {Pubdef(k ? reversed : names)})), omf::ACT_ADD));
    ScanAll(s);
    libs[k] = Write(s, "order.lib");
  }
  uint32_t dictOffset = U32(libs[0], 3);
  EXPECT_GT(libs[0][7], 2);
  // Just the dictionaries are compared, as the module bytes differ with the order of the names.
  // One offset serves both libraries because the same names make modules of equal size.
  EXPECT_EQ(Bytes(libs[0].begin() + dictOffset, libs[0].end()), Bytes(libs[1].begin() + dictOffset, libs[1].end()));
  for (auto& n : names) EXPECT_EQ(omf::LookupInLibrary(libs[0], n, false), 1) << n;
}

TEST_F(WriterTest, ReadBackRestoresNamesCaseFlagAndFreshHeaders) {
  omf::OmfState s(host);
  s.publics().SetCaseSensitive(true);
  host.Check(s.AddInput(Put("first.obj", Module("whatever.asm", {Pubdef({"Pub1"})})), omf::ACT_ADD));
  host.Check(s.AddInput(Put("cmod.obj", Module("C", {Pubdef({"Pub2"})})), omf::ACT_ADD));
  ScanAll(s);
  Bytes lib = Write(s, "back.lib");
  EXPECT_EQ(lib[9], 1);
  omf::LibModule* c = s.modules()->next;
  // The dropped header comes back naming the module, followed by all of its other records.
  Bytes expected = Theadr("cmod");
  Append(expected, Pubdef({"Pub2"}));
  Append(expected, Modend());
  EXPECT_EQ(Bytes(lib.begin() + 16 * c->page, lib.begin() + 16 * c->page + long(expected.size())), expected);

  omf::OmfState r(host);
  host.Check(r.AddInput(Put("back.lib", lib), omf::ACT_MAIN));
  EXPECT_TRUE(r.publics().caseSensitive());
  EXPECT_EQ(r.outPageSize, 16u);
  ASSERT_EQ(r.moduleCount(), 2u);
  // The object's header said "whatever.asm": the module goes by its file's name, not by its
  // header.
  EXPECT_STREQ(r.modules()->name, "first");
  EXPECT_STREQ(r.modules()->next->name, "cmod");
  EXPECT_EQ(r.modules()->kind, 0);
  // Loading a library as the main input does not by itself mark it for rewriting.
  EXPECT_FALSE(r.rewrite);
  ScanAll(r);
  EXPECT_EQ(PublicsOf(r), (std::vector<std::string>{"Pub1=first", "Pub2=cmod"}));
}

TEST_F(WriterTest, ADictionaryThatLiesIsRefused) {
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("a.obj", Module("a", {Pubdef({"p"})})), omf::ACT_ADD));
  ScanAll(s);
  Bytes lib = Write(s, "lie.lib");
  // Point the module's entry at a page no module starts on.
  uint32_t dictOffset = U32(lib, 3);
  for (unsigned b = 0; b < lib[7]; ++b)
    for (unsigned k = 0; k < 37; ++k) {
      uint8_t* blk = &lib[dictOffset + 512 * b];
      // Picks the entry "a!", stored as 2, 'a', '!' and then the page word, and changes the page's
      // low byte from 1 to 9.
      if (blk[k] && blk[2 * blk[k]] == 2 && blk[2 * blk[k] + 2] == '!') blk[2 * blk[k] + 3] = 9;
    }
  omf::OmfState r(host);
  try {
    host.Check(r.AddInput(Put("lie.lib", lib), omf::ACT_MAIN));
    // Reached when the altered library was accepted, which must fail the test.
    ADD_FAILURE();
  } catch (const Fatal& f) {
    EXPECT_EQ(f.text, "corrupt dictionary in library");
  }
}

}  // namespace

namespace {

TEST_F(WriterTest, DumpOfASmallLibrary) {
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("a.obj", Module("a.asm", {Pubdef({"_alpha", "_beta"})})), omf::ACT_ADD));
  host.Check(s.AddInput(Put("bb.obj", Module("bb.asm", {Lnames({"CODE"}), Pubdef({"_gamma"})})), omf::ACT_ADD));
  ScanAll(s);
  // The offsets can be checked by hand. The first module ends at 33h + 5 = 38h and is padded to
  // 40h, which is page 4. The end record at 70h = 112 spans 112 + 3 + 397 = 512, where the
  // dictionary starts. Block 1 holds entries of 10 and 6 bytes after its first 38, so its free
  // pointer is 54 / 2 = 1Bh.
  EXPECT_EQ(omf::DumpOmf(Write(s, "dump.lib")),
            "library page size 16, dictionary at 00000200, 2 blocks, flags 00h\n"
            "module page 1\n"
            "  00000010 THEADR length 7 \"a.asm\"\n"
            "  0000001A PUBDEF length 22\n"
            "  00000033 MODEND length 2\n"
            "module page 4\n"
            "  00000040 THEADR length 8 \"bb.asm\"\n"
            "  0000004B LNAMES length 6 \"CODE\"\n"
            "  00000054 PUBDEF length 13\n"
            "  00000064 MODEND length 2\n"
            "end record at 00000070, 397 bytes of padding\n"
            "block 0 free 1Fh\n"
            "  bucket 21 \"bb!\" page 4\n"
            "  bucket 27 \"_beta\" page 1\n"
            "  bucket 36 \"_alpha\" page 1\n"
            "block 1 free 1Bh\n"
            "  bucket 19 \"_gamma\" page 4\n"
            "  bucket 24 \"a!\" page 1\n");
}

// A library cut short anywhere: the dump, the lookup and the reader see what is left and no more,
// and reading it back either succeeds or ends with the tool's own message.
TEST_F(WriterTest, TruncatedLibrariesAreReadWithinTheirBytes) {
  std::string longName(300, 'q');
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("a.obj", Module("a.asm", {Pubdef({"_alpha", longName})})), omf::ACT_ADD));
  host.Check(s.AddInput(Put("bb.obj", Module("bb.asm", {Lnames({"CODE"}), Pubdef({"_gamma"})})), omf::ACT_ADD));
  ScanAll(s);
  const Bytes whole = Write(s, "whole.lib");
  ASSERT_GT(whole.size(), 1024u);
  // Every cut is tried in the first 64 bytes and near the end, where the last 600 bytes cover the
  // whole last dictionary block; between them each seventh is enough to keep the run short. The
  // full size is excluded, so each part lacks at least one byte.
  for (size_t cut = 0; cut < whole.size(); cut += (cut < 64 || cut + 600 > whole.size()) ? 1 : 7) {
    Bytes part(whole.begin(), whole.begin() + long(cut));
    // The dump names what it could not read; looking a name up needs the whole dictionary.
    std::string dump = omf::DumpOmf(part);
    EXPECT_FALSE(dump.empty());
    EXPECT_EQ(omf::LookupInLibrary(part, "_gamma", false), -1) << cut;
    omf::OmfState back(host);
    // Success and Fatal are both accepted here. An exception of another type would still fail the
    // test.
    try {
      host.Check(back.AddInput(Put("part.lib", part), omf::ACT_ADD));
      for (omf::LibModule* m = back.modules(); m; m = m->next) host.Check(back.ScanModule(*m));
    } catch (const omftest::Fatal&) {
    }
  }
  // Shows that the name is found in the uncut library, so the -1 answers above come from the cuts.
  EXPECT_GT(omf::LookupInLibrary(whole, "_gamma", false), 0);
}

}  // namespace
