// The option file: the bytes written (built here from the record tables, field by field), the
// version gates of the reader on hand-made files, refusal of newer files, the older headerless
// files and the build password's way out of the files.
#include <gtest/gtest.h>
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileopts.h"
#include "roster_members.h"
#include "roster.h"
#include "roster_options.h"

namespace roster_optfile_test {

using Bytes = std::vector<unsigned char>;

// Collects the expected file image in memory. Multi-byte values go out low byte first, and a
// fixed-width slot is padded with zeros, so an expected record can be compared with a saved file
// byte for byte.
struct Out {
  Bytes b;
  void U8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
  // Low byte first: 4123 (0x101B) is appended as 1B 10. D builds on this and puts its low word
  // first, so 0x4082A becomes 2A 08 04 00.
  void W(unsigned v) { U8(v & 0xFF); U8((v >> 8) & 0xFF); }
  void D(uint32_t v) { W(v & 0xFFFF); W(v >> 16); }
  void Z(std::size_t n) { b.insert(b.end(), n, 0); }
  // Fills a slot of exactly n bytes: "65530" in a slot of 6 is five characters and one zero. The
  // text must not be longer than n, because n - k is unsigned and would wrap to a huge padding
  // count. A text of exactly n characters gets no terminator.
  void T(const char* s, std::size_t n) {
    std::size_t k = std::strlen(s);
    b.insert(b.end(), s, s + k);
    Z(n - k);
  }
  void Raw(const Bytes& x) { b.insert(b.end(), x.begin(), x.end()); }
  // A field: length word, then what `fill` appends.
  template <class F>
  void Field(std::size_t n, F fill) {
    // The length word comes before the data and is not counted in n, so a field of 16 takes 18
    // bytes in the file.
    W(static_cast<unsigned>(n));
    std::size_t at = b.size();
    fill();
    // Guards the tables themselves: a lambda whose parts do not add up to n is reported here, with
    // the field's size, instead of surfacing later as a puzzling byte mismatch. It is an EXPECT,
    // so building goes on.
    EXPECT_EQ(b.size() - at, n) << "field of " << n;
  }
};

// The default text options body, from the field table.
Bytes DefaultBody() {
  // Starting from zeros means that empty texts, terminators and the unused tail of each slot need
  // no code of their own. The last entry starts at 13543 and takes the remaining 262 bytes.
  Bytes body(13805, 0);
  struct F { int off; unsigned char kind, hint; const char* text; };
  const F fields[] = {{0, 0x82, 2, ""}, {262, 0x82, 2, ""}, {392, 0x42, 7, "_TEXT"}, {458, 0x82, 3, "."}, {720, 0x82, 2, ""},
                      {850, 0x82, 2, ""}, {980, 0x82, 13, "WINSTUB.EXE"}, {1110, 0x82, 2, ""}, {2136, 0x82, 2, ""},
                      {2398, 0x82, 2, ""}, {2660, 0x82, 2, ""}, {3686, 0x82, 2, ""}, {4712, 0x82, 2, ""}, {4974, 0x82, 2, ""},
                      {5236, 0x42, 2, ""}, {5302, 0x82, 2, ""}, {5564, 0x82, 2, ""}, {5694, 0x82, 2, ""}, {5824, 0x82, 2, ""},
                      {6850, 0x82, 2, ""}, {6980, 0x82, 1, ""}, {7110, 0x82, 1, ""}, {7372, 0x82, 2, ""}, {7502, 0x82, 1, ""},
                      {7632, 0, 0, ""}, {8658, 0x82, 2, ""}, {9684, 1, 0, ""}, {9941, 1, 0, ""}, {10967, 0x82, 0, ""},
                      {11229, 2, 0, ""}, {12255, 2, 0, ""}, {13281, 0x82, 1, ""}, {13543, 0, 0, ""}};
  for (const F& f : fields) {
    // Each slot opens with two bytes, kind and hint, and its text starts behind them: the entry at
    // 392 puts 0x42 at 392, 7 at 393 and "_TEXT" from 394 on. The text is copied without a
    // terminator, which the zeroed body supplies.
    body[f.off] = f.kind;
    body[f.off + 1] = f.hint;
    std::memcpy(&body[f.off + 2], f.text, std::strlen(f.text));
  }
  return body;
}

// The record of a default set of a Windows NT executable, with optional per-file record and DLL.
Bytes DefaultRecord(bool debug, const char* perFile, const char* dll, const Bytes& body) {
  // The items stand in file order, so moving a line changes the expected format. Most are
  // length-prefixed fields, but the single W calls are bare words without a length. The debug flag
  // changes values only, never sizes; a per-file record is what makes one record longer than
  // another.
  Out o;
  o.Field(16, [&] { o.D(0); o.D(1); o.D(0); o.D(0); });
  o.Field(8, [&] { o.D(0); o.D(11); });
  o.Field(8, [&] { o.D(debug ? 0x2000 : 0x0FFF); o.D(debug ? 0 : 4); });
  o.W(0);
  o.Field(4, [&] { o.D(0); });
  o.Field(16, [&] { o.D(debug ? 0x410 : 0x400); o.D(2); o.D(3); o.W(0xFFFF); o.W(0); });
  o.Field(12, [&] { o.D(0); o.D(0); o.D(1); });
  o.Field(4, [&] { o.D(0x0FFF); });
  o.Field(8, [&] { o.D(debug ? 3 : 0); o.D(0); });
  o.W(0);
  o.Field(112, [&] {
    o.D(debug ? 0x56041 : 0x56040);
    // Each text is padded to its own slot width, so the sizes must still add up: 4 for the flags,
    // 6 + 6 + 4 * 14 for the texts, 4 + 2 + 2 for the numbers and 32 zeros give 112.
    o.T("65530", 6); o.T("65530", 6); o.T("4096         ", 14); o.T("4194304", 14); o.T("1.0", 14); o.T("512", 14);
    o.D(debug ? 0x2 : 0x4082A); o.W(0); o.W(16); o.Z(32);
  });
  o.Field(1348, [&] { o.D(0); o.T("128k", 14); o.T("400k", 14); o.T("1m", 14); o.T("16m", 14); o.Z(262 + 1024 + 2); });
  o.Field(40, [&] { o.D(0); o.D(1); o.D(0x82); o.D(0); o.D(0x180); o.D(1); o.T("4096         ", 14); o.Z(2); });
  o.Field(48, [&] { o.D(0); o.D(2); o.D(2); o.D(1); o.Z(20 + 12); });
  o.Field(20, [&] { o.D(5); o.D(0); o.D(1); o.D(0); o.W(0x409); o.W(0); });
  o.Field(48, [&] { o.D(0); o.D(0); o.D(5); o.D(0); o.U8(0); o.T("PEERLINE           ", 23); o.D(0); o.U8(0); o.Z(3); });
  o.W(0);
  o.Field(4, [&] { o.D(0); });
  o.W(2);
  o.Field(4, [&] { o.D(0); });
  if (perFile) {
    // A word of 1 announces a per-file record and a word of 0 ends the list. Without perFile only
    // the 0 further down is written, which is how an empty list looks in the file.
    o.W(1);
    o.Field(260, [&] { o.T(perFile, 260); });
    o.W(7);  // number
    o.W(0);  // mark
    o.Field(16, [&] { o.Z(16); });
    o.Field(8, [&] { o.Z(8); });
    o.Field(20, [&] { o.Z(20); });
    o.Field(12, [&] { o.Z(12); });
    o.Field(4, [&] { o.Z(4); });
    o.Field(8, [&] { o.Z(8); });
    // The per-file texts follow one another without length words, so this is one run of 1501 zero
    // bytes. A changed slot size has to be changed in this sum as well.
    o.Z(262 + 130 + 66 + 262 + 257 + 262 + 262);
  }
  o.W(0);
  o.W(1);
  o.W(1);
  o.Field(8, [&] { o.D(3); o.D(16); });
  // The record carries its own debug-set flag: 0 in the release record, 1 in the debug record.
  o.W(debug ? 1 : 0);
  o.W(0); o.W(0); o.W(0);
  o.W(0); o.W(0);
  o.Field(4, [&] { o.D(0); });
  o.Field(16, [&] { o.D(0); o.D(0); o.D(0); o.D(0x160); });
  o.Field(4, [&] { o.D(0x3FFFF); });
  o.Field(20, [&] { o.D(debug ? 0x410 : 0x400); o.D(2); o.D(3); o.W(0xFFFF); o.W(0); o.D(0); });
  // This word says that the DLL list follows. OldRecord writes 0 at the same place and then leaves
  // the 4096-byte field out altogether.
  o.W(1);
  o.Field(4096, [&] {
    if (dll) {
      // List layout: a count byte, then an entry of a length byte and 128 text bytes. The length
      // includes the terminator, so "MY.DLL" is stored as 7. The rest is 4096 - 130 zeros, 130
      // being 1 + 1 + 128.
      o.U8(1); o.U8(static_cast<unsigned>(std::strlen(dll) + 1)); o.T(dll, 128); o.Z(4096 - 130);
    } else {
      o.Z(4096);
    }
  });
  o.W(1);
  o.W(0);
  o.W(0);
  o.Field(36, [&] { o.Z(36); });
  o.Field(13805, [&] { o.Raw(body); });
  return o.b;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers check
// the size or the contents.
Bytes ReadAll(const char* path) {
  FILE* f = pf_fopen(path, "rb");
  Bytes b;
  if (!f) return b;
  unsigned char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  return b;
}

// The ASSERT leaves only this helper. The calling test runs on after a failed open and then fails
// on its own checks.
void WriteAll(const char* path, const Bytes& b) {
  FILE* f = pf_fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// Answers -2 when the file cannot be opened, which keeps that case apart from the reader's own
// answers checked below: 0 for a read, 1 for a newer version and -1 for a damaged file. Inside
// this namespace the name hides the Win32 function.
int ReadFile(const char* path) {
  FILE* f = pf_fopen(path, "rb");
  if (!f) return -2;
  int rc = roster::ReadOptionSets(f);
  std::fclose(f);
  return rc;
}

// Empties the per-file list of both sets by removing the head by its name until no head is left.
// The list calls work on the current set, so each set is selected in turn, and the function leaves
// set 0 current.
void ClearLists() {
  for (int i = 0; i < 2; ++i) {
    SETCURRENTOPTIONINDEX(i);
    while (sFileLevelOptions* r = *GETFILELEVELOPTIONSHEAD()) RemoveFileLevelOptionsStruct(r->fileName);
  }
  SETCURRENTOPTIONINDEX(0);
}

// Gives each test empty per-file lists, the options of project type 2 with the release set
// current, and a message box hook, so a refused file cannot stop the run waiting for a click.
class OptionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearLists();
    SETPROJECTOPTIONS(2, 0);
    // The lambda has no captures, so it can reach the log only through the static boxes(). Each
    // call is kept as "caption|text|type", with the type in decimal, and answered with IDOK.
    roster::SetBoxHook([](const char* text, const char* caption, UINT type) {
      boxes().push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
      return IDOK;
    });
    // The log is static and outlives the fixture object, so messages of an earlier test have to be
    // dropped before a test counts its own.
    boxes().clear();
  }
  void TearDown() override { ClearLists(); }
  static std::vector<std::string>& boxes() {
    static std::vector<std::string> b;
    return b;
  }
};

// Builds the 29 bytes in front of the first record: 24 characters of signature without a
// terminator, 0x1A at offset 24, the version word 4096 + 27 at 25 and the current set's index at
// 27.
Bytes Header(unsigned index) {
  Out o;
  o.T("Vantorixland Option File", 24);
  o.U8(0x1A);
  o.W(4096 + 27);
  o.W(index);
  return o.b;
}

TEST_F(OptionFile, WrittenBytesFollowTheRecordTables) {
  // A per-file record in the release set and one DLL in the shared list.
  sFileLevelOptions* rec = AddNewFileLevelOptionsStruct("A.CPP");
  ASSERT_NE(rec, nullptr);
  // Any value but the default would do, but it has to match the number word that DefaultRecord
  // writes for the per-file record.
  rec->number = 7;
  std::vector<unsigned char> list(4096, 0);
  list[0] = 1;
  list[1] = 7;
  std::strcpy(reinterpret_cast<char*>(&list[2]), "MY.DLL");
  tagDEBUGGER_OPT block;
  // The current block is fetched and handed back unchanged, so the call that follows changes
  // nothing but the DLL list. Both expected records name MY.DLL, because the list is shared by the
  // two sets.
  GETDEBUGGINGOPTIONS(&block, nullptr);
  SETDEBUGGINGOPTIONS(&block, list.data());
  SETCURRENTOPTIONINDEX(1);  // written with the debug set current: the release record still comes first
  ASSERT_EQ(SAVEPROJECTOPTIONS("T.OPN"), 1);
  // The index stored is 1, the set current at the time of saving, although the records still
  // follow in the order release, debug.
  Bytes expected = Header(1);
  Bytes body = DefaultBody();
  Out a;
  a.Raw(DefaultRecord(false, "A.CPP", "MY.DLL", body));
  a.Raw(DefaultRecord(true, nullptr, "MY.DLL", body));
  expected.insert(expected.end(), a.b.begin(), a.b.end());
  Bytes got = ReadAll("T.OPN");
  // Fatal on purpose: the loop below indexes both vectors by the size of one.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != expected[i]) {
      ADD_FAILURE() << "first difference at byte " << i;
      break;
    }
  EXPECT_EQ(GetFileAttributesA("T.OPN~"), INVALID_FILE_ATTRIBUTES);  // the temporary file is gone
  EXPECT_TRUE(roster::IsOptionFile("T.OPN"));
}

TEST_F(OptionFile, RoundTripRestoresBothSetsAndTheCurrentIndex) {
  // The sets are given different contents, an output folder in the debug set and defines in the
  // release set, so a reader that swapped them or filled both from one record would be caught.
  SETPROJECTOPTIONS(3, 1);
  GETPROJECTALLVAROPTIONS()->SetText(varopt::kOutputDir, "OUT DIR");
  SETCURRENTOPTIONINDEX(0);
  GETPROJECTALLVAROPTIONS()->SetText(varopt::kDefines, "A=1; B");
  SETCURRENTOPTIONINDEX(1);
  Bytes before(reinterpret_cast<unsigned char*>(&roster::Options().slot[0].opt),
               reinterpret_cast<unsigned char*>(&roster::Options().slot[0].opt) + sizeof(tagALL_OPT));
  Bytes beforeOther(reinterpret_cast<unsigned char*>(&roster::Options().slot[1].opt),
                    reinterpret_cast<unsigned char*>(&roster::Options().slot[1].opt) + sizeof(tagALL_OPT));
  ASSERT_EQ(SAVEPROJECTOPTIONS("R.OPN"), 1);
  // Overwrites the options with another project type, so the checks can pass only if the values
  // really come back from the file.
  SETPROJECTOPTIONS(24, 0);
  ASSERT_EQ(ReadFile("R.OPN"), 0);
  EXPECT_EQ(GetCurrentOptionIndex(), 1);
  // The whole struct is compared, so a member that the writer or the reader forgets shows up here
  // without a check of its own.
  EXPECT_EQ(std::memcmp(&roster::Options().slot[0].opt, before.data(), before.size()), 0);
  EXPECT_EQ(std::memcmp(&roster::Options().slot[1].opt, beforeOther.data(), beforeOther.size()), 0);
  EXPECT_STREQ(GETPROJECTALLVAROPTIONS()->Text(varopt::kOutputDir), "OUT DIR");
  SETCURRENTOPTIONINDEX(0);
  EXPECT_STREQ(GETPROJECTALLVAROPTIONS()->Text(varopt::kDefines), "A=1; B");
}

TEST_F(OptionFile, PerFileRecordsAreReadIntoTheirSetsReversed) {
  AddNewFileLevelOptionsStruct("B.CPP");
  AddNewFileLevelOptionsStruct("A.CPP");  // list: A, B
  // A new record goes to the head of the list, so the file holds A, then B. Reading adds each at
  // the head again, A first and B after it, which turns the list into B, A.
  ASSERT_EQ(SAVEPROJECTOPTIONS("P.OPN"), 1);
  // Without this the records still in memory would satisfy the checks, whatever the reader did.
  ClearLists();
  ASSERT_EQ(ReadFile("P.OPN"), 0);
  sFileLevelOptions* first = *GETFILELEVELOPTIONSHEAD();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->fileName, "B.CPP");
  EXPECT_STREQ(first->next->fileName, "A.CPP");
  SETCURRENTOPTIONINDEX(1);
  EXPECT_EQ(*GETFILELEVELOPTIONSHEAD(), nullptr);
  SETCURRENTOPTIONINDEX(0);
}

// A file damaged in its second set, after the first set's per-file records: the read is undone
// whole, the records it made go with it (the sanitizer build saw them leak), the sets keep the
// records they had and stay in their places (the debug set had become the current one).
TEST_F(OptionFile, ADamagedFileTakesThePerFileRecordsItReadWithIt) {
  SETPROJECTOPTIONS(2, 0);
  // The two sets get different defines so that the last checks can tell which set ended up in
  // which slot.
  ASSERT_TRUE(roster::Options().slot[1].var.SetText(varopt::kDefines, "DEBUG_SET=1"));
  ASSERT_TRUE(roster::Options().current->var.SetText(varopt::kDefines, "RELEASE_SET=1"));
  AddNewFileLevelOptionsStruct("A.CPP");
  ASSERT_EQ(SAVEPROJECTOPTIONS("R.OPN"), 1);
  Bytes whole = ReadAll("R.OPN");
  ASSERT_GT(whole.size(), 200u);
  // The file ends with the 13805-byte text body of the debug record. Cutting 100 bytes therefore
  // lets the whole release record and most of the debug one be read before the failure.
  WriteAll("R.OPN", Bytes(whole.begin(), whole.end() - 100));
  ClearLists();
  AddNewFileLevelOptionsStruct("KEPT.CPP");
  sFileLevelOptions* kept = *GETFILELEVELOPTIONSHEAD();
  EXPECT_EQ(ReadFile("R.OPN"), -1);
  // Compares the pointer, not just the name: the record held before must still be the same object,
  // with nothing from the file linked in front of it.
  ASSERT_EQ(*GETFILELEVELOPTIONSHEAD(), kept);
  EXPECT_STREQ(kept->fileName, "KEPT.CPP");
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_EQ(roster::Options().currentIndex, 0u);
  EXPECT_EQ(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->isDebugSet, 0);
  EXPECT_STREQ(roster::Options().current->var.Text(varopt::kDefines), "RELEASE_SET=1");
  EXPECT_STREQ(roster::Options().slot[1].var.Text(varopt::kDefines), "DEBUG_SET=1");
}

// A hand-made record of an older version: the items its version stores, in order.
Bytes OldRecord(int version, bool debug, const char* defines, uint32_t legacyProlog) {
  // Values that a later version stores again are given differently in the two places, so the test
  // can see which one the reader took. The warning mask, for example, is 0x0ABC here and 0x3FFFF
  // in the field added with version 6.
  Out o;
  o.Field(16, [&] { o.D(1u << 11); o.D(1); o.D(0); o.D(0); });
  o.Field(8, [&] { o.D(0); o.D(4); });
  o.Field(8, [&] { o.D(0x0FFF); o.D(4); });
  o.W(0);
  o.Field(4, [&] { o.D(legacyProlog); });
  o.Field(16, [&] { o.D(0x455); o.D(1); o.D(1); o.W(0x1234); o.W(0); });
  o.Field(12, [&] { o.D(0); o.D(0); o.D(1); });
  o.Field(4, [&] { o.D(0x0ABC); });
  if (version >= 26) {
    // Version 26 widened this field from 4 bytes to 8. The older form is a bit word: 0x86 has bits
    // 1, 2 and 7 set, and the test expects it to be read as debugInfo 4.
    o.Field(8, [&] { o.D(debug ? 3 : 0); o.D(0); });
  } else {
    o.Field(4, [&] { o.D(debug ? 0x86u : 0u); });  // bits 1, 2 and 7: reduced information
  }
  o.W(1);
  o.Field(112, [&] { o.D(0x56040); o.T("65530", 6); o.T("65530", 6); o.T("8192", 14); o.T("4194304", 14); o.T("1.0", 14); o.T("512", 14); o.D(0); o.W(0); o.W(16); o.Z(32); });
  if (version >= 27) o.Field(1348, [&] { o.D(0x7F); o.T("1k", 14); o.T("2k", 14); o.T("3m", 14); o.T("4m", 14); o.Z(1288); });
  o.Field(40, [&] { o.D(0); o.D(1); o.D(0x82); o.D(0); o.D(0x180); o.D(1); o.T("4096", 14); o.Z(2); });
  o.Field(48, [&] { o.D(0); o.D(2); o.D(2); o.D(1); o.T("", 20); o.Z(12); });
  o.Field(20, [&] { o.D(5); o.D(0); o.D(1); o.D(0); o.W(0x409); o.W(0); });
  o.Field(48, [&] { o.D(0); o.D(0); o.D(5); o.D(0); o.U8(0); o.T("NODE", 23); o.D(0); o.U8(0); o.Z(3); });
  o.W(0);
  o.Field(4, [&] { o.D(0); });
  o.W(12);
  o.Field(4, [&] { o.D(0x3F); });  // legacy class library: bits 0-5
  o.W(0);
  o.W(1);
  o.W(1);
  o.Field(8, [&] { o.D(3); o.D(16); });
  o.W(9);  // a wrong debug-set flag: recomputed from the slot
  if (version >= 1) { o.W(0); o.W(0); o.W(0); }
  if (version >= 2) { o.W(0); o.W(0); }
  if (version >= 4) o.Field(4, [&] { o.D(1); });
  if (version >= 5) o.Field(16, [&] { o.D(1); o.D(2); o.D(3); o.D(0x1FF); });
  if (version >= 6) {
    o.Field(4, [&] { o.D(0x3FFFF); });
    // The final 6 is in the file from version 6 on, but the test expects it in libraryRefs only
    // from version 26; for the versions between, 0 is expected.
    o.Field(20, [&] { o.D(0x400); o.D(2); o.D(3); o.W(0xFFFF); o.W(0); o.D(6); });
  }
  if (version >= 7) o.W(0);
  if (version >= 18) o.W(0);
  if (version >= 27) { o.W(0); o.W(0); o.Field(36, [&] { o.Z(36); }); }
  if (version >= 23) {
    o.Field(13805, [&] {
      Bytes body(13805, 0);
      // 9684 is the slot of the defines in the current layout, and the text starts behind its two
      // leading bytes. The other slots stay zero, so from version 23 on the output folder and code
      // segment are not checked.
      std::memcpy(&body[9684 + 2], defines, std::strlen(defines));
      o.Raw(body);
    });
  } else {
    // Older text layout, object offsets of the 7108-byte object (body = object - 4).
    Bytes obj(7108, 0);
    // Offsets count from the start of the 7108-byte object, and the text again follows two leading
    // bytes: put(2656, "OUTD") writes from 2658 on.
    auto put = [&](int off, const char* t) { std::memcpy(&obj[off + 2], t, std::strlen(t)); };
    // Version 3 brought the defines a 257-byte slot of their own at 4282. Before that they sat in
    // the first slot, at 4, which has 130 bytes.
    put(version >= 3 ? 4282 : 4, defines);
    put(2656, "OUTD");
    put(394, "_SEG");
    if (version >= 21) {
      // Versions 21 and 22 store the object as one length-prefixed block without its first 4
      // bytes: 7108 - 4 = 7104.
      o.Field(7104, [&] { o.b.insert(o.b.end(), obj.begin() + 4, obj.end()); });
    } else {
      // Up to version 20 the slots are written one by one, without length words, after this single
      // word. A wrong size or a wrong "since" would therefore shift everything behind it.
      o.W(0);
      struct F { int off, size, since; };
      const F fields[] = {{4, 130, 0}, {134, 130, 0}, {264, 130, 0}, {394, 66, 0}, {460, 130, 0}, {590, 130, 0}, {720, 130, 0},
                          {850, 130, 0}, {980, 130, 0}, {1110, 130, 0}, {1240, 130, 0}, {1370, 1026, 0}, {2396, 130, 0},
                          {2526, 130, 0}, {2656, 130, 0}, {2786, 66, 0}, {2852, 130, 0}, {2982, 130, 0}, {3112, 130, 0},
                          {3242, 130, 0}, {3372, 130, 0}, {3502, 130, 0}, {3632, 130, 0}, {3762, 130, 0}, {3892, 130, 0},
                          {4022, 130, 1}, {4152, 130, 1}, {4282, 257, 3}, {4539, 257, 8}, {4796, 130, 9}, {4926, 1026, 16},
                          {5952, 1026, 16}, {6978, 130, 19}};
      for (const F& f : fields)
        if (version >= f.since) {
          // In version 16 alone the two slots at 4926 and 5952 take 257 bytes in the file instead
          // of 1026. The offset test keeps the slot at 1370, also 1026 bytes, out of this
          // exception.
          int size = (version == 16 && f.size == 1026 && f.off >= 4926) ? 257 : f.size;
          o.b.insert(o.b.end(), obj.begin() + f.off, obj.begin() + f.off + size);
        }
    }
  }
  return o.b;
}

// Builds a complete file of the given version with the release record first. Version 0 has no
// version word, so the index follows 0x1A directly; version 5 stores 4101 there and the index
// after it.
Bytes OldFile(int version, unsigned index, const char* defines, uint32_t legacyProlog = 0) {
  Out o;
  o.T("Vantorixland Option File", 24);
  o.U8(0x1A);
  if (version > 0) {
    o.W(4096 + static_cast<unsigned>(version));
    o.W(index);
  } else {
    o.W(index);
  }
  o.Raw(OldRecord(version, false, defines, legacyProlog));
  o.Raw(OldRecord(version, true, defines, legacyProlog));
  return o.b;
}

TEST_F(OptionFile, EveryVersionIsReadWithItsGates) {
  // SCOPED_TRACE names the version in each failure message. Resetting the options in every round
  // matters as well: a value that an old file does not store must come from the defaults, not from
  // the version read just before.
  for (int version = 0; version <= 27; ++version) {
    SCOPED_TRACE(version);
    SETPROJECTOPTIONS(2, 0);
    WriteAll("V.OPN", OldFile(version, 1, "_MBCS; X=1", 0x888));
    // The stored index is 1, so the checks below look at the debug record. That is why debugInfo
    // is expected as 3 or 4, while the release record holds 0.
    ASSERT_EQ(ReadFile("V.OPN"), 0);
    ASSERT_EQ(GetCurrentOptionIndex(), 1);
    EXPECT_EQ(roster::Options().fileVersion, version);
    const tagALL_OPT& o = *static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
    EXPECT_EQ(o.targetType, 12);
    EXPECT_EQ(o.model.memoryModel, 4);
    EXPECT_EQ(o.isDebugSet, 1);
    EXPECT_STREQ(o.link.stackSize, "8192");
    EXPECT_EQ(o.source.sourceFlags, version >= 25 ? (1u << 11) : 0u);
    EXPECT_EQ(o.debug.debugInfo, version >= 26 ? 3 : 4);
    // A file before version 27 has no such field, so the default "400k" has to survive the read.
    EXPECT_STREQ(o.java.javaStack, version >= 27 ? "2k" : "400k");
    EXPECT_EQ(o.java.javaFlags & 0x7F, version >= 27 ? 0x7Fu : 0u);
    // Version 4 added a field of its own, holding 1. Older files have only the legacy word 0x3F,
    // from which bits 0 to 4 are expected, giving 0x1F.
    EXPECT_EQ(o.libraryFlags, version >= 4 ? 1u : 0x1Fu);
    if (version >= 5) {
      EXPECT_EQ(o.prolog.prologMode, 1);
      EXPECT_EQ(o.prolog.prologFlags, 0x1FFu);
    } else {
      // L = 0x888: bits 3, 7 and 11 give flags bits 0, 5, 6 and 8, and bit 1 is always set.
      EXPECT_EQ(o.prolog.prologMode, 0);
      EXPECT_EQ(o.prolog.prologFlags, 0x163u);
    }
    EXPECT_EQ(o.warningMask, version >= 6 ? 0x3FFFFu : 0x0ABCu);
    EXPECT_EQ(o.codeGen.codeFlags, version >= 6 ? 0x400u : 0x455u);
    EXPECT_EQ(o.codeGen.libraryRefs, version >= 26 ? 6u : 0u);
    EXPECT_EQ(o.parseSystemFiles, version >= 18 ? 0 : 1);
    EXPECT_EQ(o.charSet, 1);  // the _MBCS define became the character set
    std::string defs = GETPROJECTALLVAROPTIONS()->Text(varopt::kDefines);
    // The file holds "_MBCS; X=1". The bare define is taken out, and the character set puts it
    // back at the end with a value.
    EXPECT_EQ(defs, "X=1; _MBCS=1");
    if (version < 23) {
      EXPECT_STREQ(GETPROJECTALLVAROPTIONS()->Text(varopt::kOutputDir), "OUTD");
      EXPECT_STREQ(GETPROJECTALLVAROPTIONS()->Text(varopt::kCodeSegment), "_SEG");
    }
  }
}

TEST_F(OptionFile, StoredIndexOutOfRangeOpensTheReleaseSet) {
  WriteAll("I.OPN", OldFile(27, 7, ""));
  ASSERT_EQ(ReadFile("I.OPN"), 0);
  EXPECT_EQ(GetCurrentOptionIndex(), 0);
  EXPECT_EQ(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->isDebugSet, 0);
}

TEST_F(OptionFile, NewerVersionIsRefusedAndTheSetsStay) {
  Bytes file = OldFile(27, 0, "");
  // Offset 25 is the low byte of the version word, behind 24 signature bytes and 0x1A. Raising it
  // from 0x1B to 0x1C makes version 28, one above the highest the loop over all versions accepts.
  file[25] = 0x1C;  // 4124
  WriteAll("N.OPN", file);
  // Type 4 differs from the file's type 12, so the last check shows that nothing was taken over
  // from the refused file.
  SETPROJECTOPTIONS(4, 0);
  ASSERT_EQ(ReadFile("N.OPN"), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0],
            "Error|This version of the Kelm is unable to open this project (the project file has been created by a newer "
            "version of " + std::string(roster::ProductCaption()) + ").|" + std::to_string(MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK));
  EXPECT_EQ(GETPROJECTTYPE(), 4);
}

TEST_F(OptionFile, ShortOrDamagedFilesAreReportedAndBounded) {
  Bytes file = OldFile(27, 0, "");
  // Both records have the same length here, so half the file is the 29-byte header and a release
  // record lacking its last 15 bytes. The debug record is never reached.
  file.resize(file.size() / 2);
  WriteAll("S.OPN", file);
  EXPECT_EQ(ReadFile("S.OPN"), -1);
  // A stored length beyond the member: only the member's bytes are kept, the rest is skipped.
  Out o;
  o.T("Vantorixland Option File", 24);
  o.U8(0x1A);
  o.W(4096 + 27);
  o.W(0);
  // Stores 20 bytes where the other records store 16. The file ends right after this field, so the
  // read has to end with -1 in any case.
  o.Field(20, [&] { o.D(1); o.D(0); o.D(0); o.D(0); o.D(0xDEADBEEF); });
  WriteAll("L.OPN", o.b);
  SETPROJECTOPTIONS(2, 0);
  EXPECT_EQ(ReadFile("L.OPN"), -1);
  EXPECT_EQ(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->model.modelFlags, 0u);
}

// A damaged file read by the project's loader: the sets keep what they held (nothing half read),
// the user is told, and the file is never written over, so its settings can still be recovered.
TEST_F(OptionFile, ADamagedFileIsRefusedWholeAndNeverWrittenOver) {
  SETPROJECTOPTIONS(2, 0);
  tagALL_VAROPT& v = roster::Options().current->var;
  ASSERT_TRUE(v.SetText(varopt::kDefines, "USER_SETTING=1"));
  ASSERT_TRUE(roster::SaveOptionFile("DAMAGED.OPN"));
  Bytes whole = ReadAll("DAMAGED.OPN");
  // 100 bytes are the 29 of the header and 71 of the release record, which end five bytes into its
  // 12-byte field. The signature and version are intact, so the failure comes from the record and
  // not from the header.
  Bytes cut(whole.begin(), whole.begin() + 100);
  WriteAll("DAMAGED.OPN", cut);
  // Memory now differs from both the whole and the cut file, so the defines show afterwards
  // whether anything was loaded.
  ASSERT_TRUE(v.SetText(varopt::kDefines, "IN_MEMORY=1"));
  const uint32_t flags = static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->source.sourceFlags;
  boxes().clear();
  PARSEMAKE("DAMAGED.OPN");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("is damaged"), std::string::npos) << boxes()[0];
  EXPECT_STREQ(roster::Options().current->var.Text(varopt::kDefines), "IN_MEMORY=1");
  EXPECT_EQ(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->source.sourceFlags, flags);
  EXPECT_FALSE(roster::SaveOptionFile("DAMAGED.OPN"));
  // A refused save must leave the file as it was: the cut bytes are still there, neither replaced
  // nor emptied.
  EXPECT_EQ(ReadAll("DAMAGED.OPN"), cut);
  // Another option file read whole lifts the guard.
  WriteAll("DAMAGED.OPN", whole);
  PARSEMAKE("DAMAGED.OPN");
  EXPECT_STREQ(roster::Options().current->var.Text(varopt::kDefines), "USER_SETTING=1");
  EXPECT_TRUE(roster::SaveOptionFile("DAMAGED.OPN"));
  DeleteFileA("DAMAGED.OPN");
}

TEST_F(OptionFile, APasswordFoundInAFileMovesToTheUsersStore) {
  Bytes file = OldFile(27, 0, "");
  // The release record's make block: after its length word, four words, then the password.
  Bytes make48 = {48, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
  // The search stops at the first match. The release record comes first in the file, so the
  // password lands in the set that index 0 makes current.
  auto at = std::search(file.begin(), file.end(), make48.begin(), make48.end());
  ASSERT_NE(at, file.end());
  // 18 is the length word plus four 32-bit values. Seven characters fit the 20-byte slot, and the
  // zeros already there end the text.
  std::memcpy(&*(at + 18), "hunter2", 7);
  WriteAll("W.OPN", file);
  ASSERT_EQ(ReadFile("W.OPN"), 0);
  // Reading takes the password out of the option block, and PasswordLength then reports its 7
  // characters. A file saved afterwards must not contain it.
  EXPECT_STREQ(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->make.remotePassword, "");
  EXPECT_EQ(roster::PasswordLength(), 7u);
  ASSERT_EQ(SAVEPROJECTOPTIONS("W2.OPN"), 1);
  Bytes again = ReadAll("W2.OPN");
  EXPECT_EQ(std::search(again.begin(), again.end(), "hunter2", "hunter2" + 7), again.end());
}

TEST_F(OptionFile, AFailedWriteIsReportedAndKeepsTheOldFile) {
  std::vector<std::string> status;
  static std::vector<std::string>* sink = &status;
  roster::SetStatusHook([](const char* t, int level) { sink->push_back(std::to_string(level) + " " + t); });
  // A folder of that name exists, so the finished file cannot take its place. The checks below
  // want the failure reported at level 3 and no temporary file left behind.
  CreateDirectoryA("D.OPN", nullptr);  // a folder where the file should go
  EXPECT_EQ(SAVEPROJECTOPTIONS("D.OPN"), 1);  // the status line tells; the answer is 1 in either case
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "3 Error writing to file D.OPN");
  EXPECT_EQ(GetFileAttributesA("D.OPN~"), INVALID_FILE_ATTRIBUTES);
  // The hook writes into a vector local to this test, so it must be gone before the test returns.
  roster::SetStatusHook(nullptr);
}

// Builds a file of the older kind, without signature or version: 181 bytes of fixed values, 3628
// of texts and 4096 for the DLL list, 7905 in all. The parts are found by position alone.
Bytes LegacyFile() {
  Bytes fixed(181, 0), texts(3628, 0), dll(4096, 0);
  auto w16 = [&](int off, int v) { fixed[off] = v & 0xFF; fixed[off + 1] = (v >> 8) & 0xFF; };
  w16(0, 0x03);     // strict ANSI, C++
  w16(2, 2);        // strict prototypes
  w16(10, 11);      // flat model
  w16(14, 3);       // for space
  w16(22, 3);       // 80486
  w16(24, 2);
  w16(30, 2);
  w16(32, 0xFFF);
  w16(34, 0x26);    // debug word: bits 1, 2, 5
  w16(38, 0x0009);  // linker old bits 0 and 3: new bits 0 and 2
  std::memcpy(&fixed[60], "8000", 4);
  w16(142, 2);
  // The word at 179 fills the last two of the 181 fixed bytes. The conversion renumbers the type:
  // 4 here is expected as 2 after loading.
  w16(179, 4);      // old type 4: Windows NT executable
  // The slot starts at 2 and its text two bytes later, behind the same kind of lead as in the
  // newer layouts.
  std::memcpy(&texts[2 + 2], "OLD=1", 5);
  std::memcpy(&texts[2524 + 2], "OBJ", 3);
  Bytes all = fixed;
  all.insert(all.end(), texts.begin(), texts.end());
  all.insert(all.end(), dll.begin(), dll.end());
  return all;
}

TEST_F(OptionFile, SavingWithoutAPathWritesTheDefaultFileAndAnswersOne) {
  CreateDirectoryA("DEFSAVE", nullptr);
  roster::SetDefaultOptionDirectory("DEFSAVE");
  // A null path and an empty one are treated alike: both answer 1, and the null case is shown to
  // create QOVDEF.OPN in the default folder.
  EXPECT_EQ(SAVEPROJECTOPTIONS(nullptr), 1);
  EXPECT_TRUE(roster::IsOptionFile("DEFSAVE\\QOVDEF.OPN"));
  EXPECT_EQ(SAVEPROJECTOPTIONS(""), 1);
}

TEST_F(OptionFile, TheLegacyLoaderRefusesACurrentOptionFile) {
  SETPROJECTOPTIONS(PTNTEXE, 0);
  ASSERT_EQ(SAVEPROJECTOPTIONS("NEW.OPN"), 1);
  ASSERT_TRUE(roster::IsOptionFile("NEW.OPN"));
  // The options are moved away from the saved type first. Had the loader taken anything from the
  // file, the comparison with the copy in "before" would show it.
  SETPROJECTOPTIONS(PTNTConsole, 0);
  const tagALL_OPT before = *static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
  EXPECT_EQ(LoadProjectOptions("NEW.OPN"), 0);
  const tagALL_OPT* after = static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
  EXPECT_EQ(after->optimize.optimizeMode, before.optimize.optimizeMode);
  EXPECT_EQ(after->targetType, PTNTConsole);
  EXPECT_EQ(std::memcmp(after, &before, sizeof before), 0);
  // A legacy file still loads.
  WriteAll("OLD.OPT", LegacyFile());
  EXPECT_EQ(LoadProjectOptions("OLD.OPT"), 1);
}

TEST_F(OptionFile, LegacyDefaultFileIsConvertedDeletedAndReplaced) {
  CreateDirectoryA("DEF", nullptr);
  WriteAll("DEF\\QOVDEF.OPT", LegacyFile());
  roster::SetDefaultOptionDirectory("DEF");
  // One call does the whole conversion: it loads the .OPT file, deletes it, writes the .OPN file
  // and leaves the release set current. The checks below follow single values of LegacyFile
  // through it.
  ASSERT_EQ(INITPROJECTOPTIONS(), 1);
  EXPECT_EQ(GetFileAttributesA("DEF\\QOVDEF.OPT"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(roster::IsOptionFile("DEF\\QOVDEF.OPN"));
  EXPECT_EQ(GetCurrentOptionIndex(), 0);
  const tagALL_OPT* o = static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
  EXPECT_EQ(o->targetType, 2);
  EXPECT_EQ(o->source.sourceFlags & 0xFF, 3u);
  EXPECT_EQ(o->source.prototypeMode, 2);
  EXPECT_EQ(o->optimize.optimizeMode, 3);
  EXPECT_EQ(o->codeGen.targetCpu, 2);  // converted to 3, then the type's preset sets the processor
  EXPECT_EQ(o->debugger.dbgDisplay, 2);
  // The old word 0x0009 has bits 0 and 3, which become bits 0 and 2, so 0x5. With bit 6 from the
  // preset the masked value is 0x45.
  EXPECT_EQ(o->link.linkFlags & 0x1FFFu, 0x5u | (1u << 6));  // converted bits, then the preset's bit 6
  EXPECT_TRUE(o->link.linkFlags & (1u << 18));
  EXPECT_STREQ(GETPROJECTALLVAROPTIONS()->Text(varopt::kDefines), "OLD=1");
  EXPECT_STREQ(GETPROJECTALLVAROPTIONS()->Text(varopt::kOutputDir), "OBJ");
  EXPECT_EQ(o->debug.debugInfo, 0);  // the release set keeps its own debug block
  SETCURRENTOPTIONINDEX(1);
  // The legacy debug word 0x26 goes to the debug set only, where it is expected as debugInfo 2 and
  // debugFlags 1.
  EXPECT_EQ(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->debug.debugInfo, 2);
  EXPECT_EQ(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->debug.debugFlags, 1u);
  SETCURRENTOPTIONINDEX(0);
  // Next start: the new default file is read.
  SETPROJECTOPTIONS(4, 0);
  // The .OPT file was deleted by the first call, so type 2 and "OLD=1" can come only from the
  // converted file. Type 4 was set just before to rule out leftovers.
  ASSERT_EQ(INITPROJECTOPTIONS(), 1);
  EXPECT_EQ(GETPROJECTTYPE(), 2);
  EXPECT_STREQ(GETPROJECTALLVAROPTIONS()->Text(varopt::kDefines), "OLD=1");
}

TEST_F(OptionFile, FirstRunWithoutDefaultFilesStartsFromTheDefaults) {
  CreateDirectoryA("EMPTY", nullptr);
  // The folder is given with a trailing backslash here and without one in the tests above, so both
  // forms have to work.
  roster::SetDefaultOptionDirectory("EMPTY\\");
  // Starts from another type and the debug set, so both the type and the index have to be changed
  // by the initialization.
  SETPROJECTOPTIONS(4, 1);
  ASSERT_EQ(INITPROJECTOPTIONS(), 1);
  EXPECT_EQ(GetCurrentOptionIndex(), 0);
  EXPECT_EQ(GETPROJECTTYPE(), 2);
  EXPECT_STREQ(GETPROJECTALLVAROPTIONS()->Text(varopt::kDefines), "");
  SETCURRENTOPTIONINDEX(1);
  EXPECT_EQ(GETPROJECTTYPE(), 2);
  EXPECT_EQ(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->debug.debugInfo, 3);
  SETCURRENTOPTIONINDEX(0);
}

}  // namespace roster_optfile_test

namespace roster_optfile_test {

TEST(GeneratedOptionFile, PrecompiledHeaderAndClassLibraryInADll) {
  tagOPTION_SETS& s = roster::Options();
  SETCURRENTOPTIONINDEX(0);  // the files are written with the first set current, whatever ran before
  // A console project keeps the console defaults; an executable names the generated header.
  GENERATEOPTIONFILE("CON.OPN", PTNTConsole, 0, 1, 1, "", 0);
  EXPECT_STREQ(s.current->var.Text(varopt::kPchName), roster::Options().slot[1].var.Text(varopt::kPchName));
  EXPECT_STRNE(s.current->var.Text(varopt::kPchName), "stdafx.h");
  // The third argument is 1 here and 0 for the console file. With it, both sets are expected to
  // carry _AFXDLL, _DLL and _MT, and the text of ComposeText(2) has to contain /NOD.
  GENERATEOPTIONFILE("EXE.OPN", PTNTEXE, 1u, 1, 0, "RC1", 1);
  for (int i = 0; i < 2; ++i) {
    roster::Select(i);
    EXPECT_EQ(s.current->opt.targetType, PTNTEXE);
    EXPECT_STREQ(s.current->var.Text(varopt::kPchName), "stdafx.h");
    EXPECT_STREQ(s.current->var.Text(varopt::kRcDefines), "RC1");
    EXPECT_EQ(s.current->opt.autoParse, 0);
    std::string defines = s.current->var.Text(varopt::kDefines);
    for (const char* d : {"_AFXDLL", "_DLL", "_MT"}) EXPECT_NE(defines.find(d), std::string::npos) << d << " in " << defines;
    EXPECT_NE(roster::ComposeText(2).find(" /NOD"), std::string::npos);
  }
  // ComposeText and current follow the selected set, so set 0 is chosen again before its texts are
  // taken for the comparison with the file.
  roster::Select(0);
  // The file holds the same sets.
  std::string cflags = roster::ComposeText(1), defines = s.current->var.Text(varopt::kDefines);
  // Replaces the sets with those of another project type, so equal texts after PARSEMAKE prove
  // that the file holds them.
  SETPROJECTOPTIONS(PTDOSEXE, 0);
  PARSEMAKE("EXE.OPN");
  EXPECT_EQ(roster::ComposeText(1), cflags);
  EXPECT_EQ(std::string(s.current->var.Text(varopt::kDefines)), defines);
  SETPROJECTOPTIONS(PTNTEXE, 0);
}


// A generated file: the named header replaces automatic precompilation (and its companion
// switch) outside console projects, and the file list shows what the parser found.
TEST(GeneratedOptionFile, NamedHeaderReplacesAutomaticPrecompilationAndParsedFilesShow) {
  tagOPTION_SETS& s = roster::Options();
  for (int type : {PTNTEXE, PTNTConsole}) {
    for (int i = 0; i < 2; ++i) {
      // Bits 7 and 4 and the word below are switched on in both sets beforehand. Finding them
      // cleared then shows that the generator did it, rather than that they were off by default.
      s.slot[i].opt.source.sourceFlags |= (1u << 7) | (1u << 4);
      s.slot[i].opt.projectWord3 = 1;
    }
    GENERATEOPTIONFILE("GEN.OPN", type, 0, 1, 1, "", 0);
    for (int i = 0; i < 2; ++i) {
      roster::Select(i);
      EXPECT_EQ(s.current->opt.projectWord3, 0) << type << " set " << i;
      // For the console type only projectWord3 is checked. The two source flags have to be off,
      // and the two low output flags on, for the executable alone.
      if (type == PTNTEXE) {
        EXPECT_EQ(s.current->opt.source.sourceFlags & ((1u << 7) | (1u << 4)), 0u) << "set " << i;
        EXPECT_EQ(s.current->opt.output.outputFlags & 3u, 3u);
      }
    }
    roster::Select(0);
    // The file holds it too.
    s.current->opt.projectWord3 = 1;
    PARSEMAKE("GEN.OPN");
    // The word was set to 1 in memory just before the load, so the 0 must come from the file.
    EXPECT_EQ(s.current->opt.projectWord3, 0);
  }
  SETPROJECTOPTIONS(PTNTEXE, 0);
}

}  // namespace roster_optfile_test
