// Name-or-ordinal values in both binary forms, binary strings, alignment, path surgery and the
// escapes of script texts.
#include <gtest/gtest.h>

#include <cstring>
#include <windows.h>

#include <string>
#include <vector>

#include "sundries/blocks.h"
#include "sundries/nameord.h"
#include "sundries/util.h"

namespace {

// Gives the bytes of one value in its 32-bit or 16-bit form, for comparison with the tables below.
std::vector<uint8_t> Bytes(const RU_CNameOrOrdinal& v, bool is32) {
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  v.Write(w, is32);
  return out;
}

RU_CNameOrOrdinal Symbol(const char* name, int ordinal) {
  RU_CNameOrOrdinal v;
  v.SetSymbol(name, ordinal);
  return v;
}

// An ordinal is a marker of FF bytes, two in the 32-bit form and one in the 16-bit form, followed
// by the number in two bytes, low byte first. A name is its characters and a terminator, each two
// bytes or one byte wide.
TEST(NameOrOrdinal, BinaryFormsAndReadBack) {
  RU_CNameOrOrdinal empty;
  // An empty name is still a name, so it is written as a lone terminator and not as ordinal 0.
  empty.SetEmptyName();
  struct Case {
    RU_CNameOrOrdinal value;
    std::vector<uint8_t> form32, form16;
  } cases[] = {
      {RU_CNameOrOrdinal(5), {0xFF, 0xFF, 0x05, 0x00}, {0xFF, 0x05, 0x00}},
      {RU_CNameOrOrdinal("AB"), {0x41, 0x00, 0x42, 0x00, 0x00, 0x00}, {0x41, 0x42, 0x00}},
      {Symbol("IDR_MAIN", 128), {0xFF, 0xFF, 0x80, 0x00}, {0xFF, 0x80, 0x00}},
      {RU_CNameOrOrdinal("\xE9"), {0xE9, 0x00, 0x00, 0x00}, {0xE9, 0x00}},  // zero extension
      {empty, {0x00, 0x00}, {0x00}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.value.GetText());
    EXPECT_EQ(Bytes(c.value, true), c.form32);
    EXPECT_EQ(Bytes(c.value, false), c.form16);
    for (bool is32 : {true, false}) {
      const auto& form = is32 ? c.form32 : c.form16;
      pf::ByteReader in(form.data(), form.size());
      // Starts as ordinal 7, so a Read that left the old value in place would be noticed.
      RU_CNameOrOrdinal back(7);
      ASSERT_TRUE(back.Read(in, is32));
      EXPECT_TRUE(in.atEnd());
      // A symbol is written as its number alone, so its name cannot come back and only the ordinal
      // is compared.
      if (c.value.IsSymbol()) {
        EXPECT_FALSE(back.HasName());
        EXPECT_EQ(back.GetOrdinal(), c.value.GetOrdinal());
      } else {
        EXPECT_TRUE(back.IsEqual(c.value));
        EXPECT_EQ(back.GetText(), c.value.GetText());
      }
    }
  }
}

TEST(NameOrOrdinal, LongNamesAreReadWholeAndTruncatedInputFails) {
  std::string name(200, 'N');
  auto form = Bytes(RU_CNameOrOrdinal(name.c_str()), true);
  // Read must stop right after the terminator and leave this byte for the next reader.
  form.push_back(0x42);  // the next field
  pf::ByteReader in(form.data(), form.size());
  RU_CNameOrOrdinal v;
  ASSERT_TRUE(v.Read(in, true));
  EXPECT_EQ(v.NameText(), name);
  EXPECT_EQ(in.U8(), 0x42);

  // Cut in the middle of the ordinal, of a wide character and of the marker.
  for (std::vector<uint8_t> cut : {std::vector<uint8_t>{0xFF, 0xFF, 0x05}, {0x41, 0x00, 0x42}, {0xFF}}) {
    pf::ByteReader r(cut.data(), cut.size());
    EXPECT_FALSE(v.Read(r, true));
    EXPECT_TRUE(r.failed());
    // A failed read leaves the position where it began, although some bytes were present.
    EXPECT_EQ(r.position(), 0u);
  }
  // Two characters with no terminator before the end.
  std::vector<uint8_t> cut16 = {0x41, 0x42};
  pf::ByteReader r16(cut16.data(), cut16.size());
  EXPECT_FALSE(v.Read(r16, false));
}

TEST(NameOrOrdinal, QueriesAndComparisons) {
  // A symbol has a name but does not count as a string, because its ordinal is what identifies it
  // in the binary form.
  EXPECT_FALSE(Symbol("IDR_MAIN", 128).IsString());
  EXPECT_TRUE(Symbol("IDR_MAIN", 128).IsSymbol());
  EXPECT_TRUE(RU_CNameOrOrdinal("x").IsString());
  EXPECT_EQ(RU_CNameOrOrdinal(65535).GetText(), "65535");
  // The sign is kept; -1 does not turn into 65535.
  EXPECT_EQ(RU_CNameOrOrdinal(-1).GetText(), "-1");
  EXPECT_EQ(RU_CNameOrOrdinal(MAKEINTRESOURCEA(300)).GetOrdinal(), 300);

  RU_CNameOrOrdinal abc("abc");
  // IsEqual ignores letter case, while Matches wants the exact text.
  EXPECT_TRUE(abc.IsEqual(RU_CNameOrOrdinal("ABC")));
  EXPECT_FALSE(abc.Matches("ABC"));
  EXPECT_TRUE(abc.Matches("abc"));
  EXPECT_FALSE(abc.Matches(MAKEINTRESOURCEA(0)));
  EXPECT_TRUE(RU_CNameOrOrdinal(9).Matches(MAKEINTRESOURCEA(9)));
  // The number 9 and the name "9" are different values, even though their texts agree.
  EXPECT_FALSE(RU_CNameOrOrdinal(9).IsEqual(RU_CNameOrOrdinal("9")));
  // Two symbols are equal when both the name, ignoring case, and the ordinal agree. A symbol never
  // equals the plain string of the same name here.
  EXPECT_TRUE(Symbol("ID_A", 5).IsEqual(Symbol("id_a", 5)));
  EXPECT_FALSE(Symbol("ID_A", 5).IsEqual(Symbol("ID_A", 6)));
  EXPECT_FALSE(Symbol("ID_A", 5).IsEqual(RU_CNameOrOrdinal("ID_A")));

  // SetName keeps the symbolic flag; SetOrdinal clears everything.
  RU_CNameOrOrdinal s = Symbol("ID_A", 5);
  // The old ordinal goes with the old name and becomes 0.
  s.SetName("ID_B");
  EXPECT_TRUE(s.IsSymbol());
  EXPECT_EQ(s.GetOrdinal(), 0);
  s.SetOrdinal(3);
  EXPECT_FALSE(s.IsSymbol());
  EXPECT_EQ(s.GetName(), nullptr);
}

TEST(Strings, CountedAndWideFormsRoundTrip) {
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  RU_WriteCountedString(w, "hey");
  RU_WriteText16(w, "A\xE9");
  RU_WriteText8(w, "zz");
  RU_WriteWideChars(w, "ok");
  // The counted string has a 4-byte length and no terminator. The two texts end with a terminator
  // as wide as their characters. The wide characters have neither, so the reader below has to be
  // told that there are 2.
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 0, 0, 0, 'h', 'e', 'y', 'A', 0, 0xE9, 0, 0, 0, 'z', 'z', 0, 'o', 0, 'k', 0}));
  pf::ByteReader in(out.data(), out.size());
  std::string a, b, c, d;
  ASSERT_TRUE(RU_ReadCountedString(in, a));
  ASSERT_TRUE(RU_ReadText(in, true, b));
  ASSERT_TRUE(RU_ReadText(in, false, c));
  ASSERT_TRUE(RU_ReadWideChars(in, 2, d));
  EXPECT_EQ(a, "hey");
  EXPECT_EQ(b, "A\xE9");
  EXPECT_EQ(c, "zz");
  EXPECT_EQ(d, "ok");
  EXPECT_TRUE(in.atEnd());

  // Claims 200 characters where one follows.
  std::vector<uint8_t> lying = {200, 0, 0, 0, 'x'};
  pf::ByteReader bad(lying.data(), lying.size());
  EXPECT_FALSE(RU_ReadCountedString(bad, a));
  // Three wide characters need 6 bytes, more than the 5 in the whole buffer.
  EXPECT_FALSE(RU_ReadWideChars(bad, 3, a));
}

// Alignment is to 4 bytes, counted from the given base. From base 0, 13 bytes are padded to 16 and
// 16 stay as they are. From base 1, 16 bytes are an offset of 15, so one more is added, giving 17.
TEST(Alignment, CountsFromTheBase) {
  std::vector<uint8_t> out(13, 1);
  pf::ByteWriter w(out);
  RU_AlignWriter(w, 0);
  EXPECT_EQ(out.size(), 16u);
  RU_AlignWriter(w, 0);
  EXPECT_EQ(out.size(), 16u);
  RU_AlignWriter(w, 1);
  EXPECT_EQ(out.size(), 17u);
  pf::ByteReader in(out.data(), out.size());
  in.Skip(13);
  EXPECT_TRUE(RU_AlignReader(in, 0));
  EXPECT_EQ(in.position(), 16u);
  // From base 3, position 16 is an offset of 13, which aligns to position 19, past the 17 bytes.
  EXPECT_FALSE(RU_AlignReader(in, 3));  // would pass the end
}

// Only a dot after the last backslash starts an extension, so DIR.X\NAME has none, and of several
// dots the last one counts: A.B.C becomes A.B.D.
TEST(Paths, Surgery) {
  struct {
    const char* path;
    const char* ext;
    const char* replaced;
    const char* defaulted;
  } cases[] = {
      {"DIR.X\\NAME", ".RC", "DIR.X\\NAME.RC", "DIR.X\\NAME.RC"},
      {"A.B.C", ".D", "A.B.D", "A.B.C"},
      {"C:\\W\\app.res", ".rc", "C:\\W\\app.rc", "C:\\W\\app.res"},
      {"plain", ".rc", "plain.rc", "plain.rc"},
  };
  for (auto& c : cases) {
    std::string p = c.path;
    RU_ReplaceExtension(p, c.ext);
    EXPECT_EQ(p, c.replaced);
    p = c.path;
    RU_AddDefaultExtension(p, c.ext);
    EXPECT_EQ(p, c.defaulted);
  }
  std::string p = "C:\\W\\old.rc";
  RU_ReplaceFileName(p, "new.h");
  EXPECT_EQ(p, "C:\\W\\new.h");
  p = "old.rc";
  RU_ReplaceFileName(p, "new.h");
  // With no backslash nothing is cut, and the new name is simply appended.
  EXPECT_EQ(p, "old.rcnew.h");
  std::string name;
  RU_GetFileName("C:\\W\\x.rc", name);
  EXPECT_EQ(name, "x.rc");
  // A drive colon ends the directory part just as a backslash does.
  RU_GetFileName("D:x.rc", name);
  EXPECT_EQ(name, "x.rc");
  RU_EscapeBackslashes("C:\\a\\b", name);
  EXPECT_EQ(name, "C:\\\\a\\\\b");
}

TEST(Paths, CurrentDirectoryAndChecks) {
  std::string start;
  RU_GetCurrentDir(start);
  ASSERT_FALSE(start.empty());
  // The directory may remain from an earlier run, which is fine.
  ASSERT_TRUE(CreateDirectoryA("sub", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  // A drive root already ends in a backslash, so one is added only when it is missing.
  std::string sub = start + (start.back() == '\\' ? "" : "\\") + "sub\\";
  EXPECT_EQ(RU_SetCurrentDir(sub.c_str()), 0);  // the trailing backslash dropped
  std::string now;
  RU_GetCurrentDir(now);
  EXPECT_EQ(now, sub.substr(0, sub.size() - 1));
  std::string full;
  // The current directory is sub at this point, so the result shows that the given base is used
  // instead.
  RU_MakeFullPath("f.rc", start.c_str(), full);
  EXPECT_EQ(full, start + (start.back() == '\\' ? "" : "\\") + "f.rc");
  RU_GetCurrentDir(now);
  EXPECT_EQ(now, sub.substr(0, sub.size() - 1));  // put back
  EXPECT_EQ(RU_SetCurrentDir(start.c_str()), 0);
  // Only the directory has to exist: x.rc is not created anywhere in this test.
  EXPECT_EQ(RU_CheckPath("sub\\x.rc"), 0);
  EXPECT_EQ(RU_CheckPath("nowhere\\x.rc"), 3);
  EXPECT_EQ(RU_CheckPath("x.rc"), 0);
  EXPECT_EQ(RU_SetCurrentDir("nowhere"), -1);
  std::string drive = start.substr(0, 3);  // "C:\"
  // Setting bit 0x20 turns an ASCII capital into its small letter: 0x43, C, becomes 0x63, c.
  drive[0] = static_cast<char>(drive[0] | 0x20);
  EXPECT_EQ(RU_SetCurrentDir(drive.c_str()), 0);  // a lower-case drive letter works
  // The current directory belongs to the whole process, so later tests need it put back.
  EXPECT_EQ(RU_SetCurrentDir(start.c_str()), 0);
}

// A carriage return with a line feed becomes a single \n, while one standing alone becomes \r.
// Quotes are doubled, as script strings need, and not given a backslash.
TEST(ScriptText, Escapes) {
  struct {
    std::string text, escaped;
  } cases[] = {
      {"a\r\nb", "a\\nb"},   {"a\nb", "a\\nb"},          {"a\rb", "a\\rb"}, {"\a\t", "\\a\\t"},
      {"say \"hi\"", "say \"\"hi\"\""}, {"C:\\x", "C:\\\\x"},
  };
  std::string out;
  for (auto& c : cases) {
    RU_EscapeRCString(c.text, out);
    EXPECT_EQ(out, c.escaped);
  }
  // Covers the odd endings: an unknown escape such as \q loses its backslash, and a lone backslash
  // at the end is kept.
  RU_UnescapeRCString("say \"\"hi\"\"\\n\\q\\", out);
  EXPECT_EQ(out, "say \"hi\"\nq\\");
  // Bytes above ASCII become three octal digits: 0xE9 is 233, or 3 * 64 + 5 * 8 + 1, hence \351.
  RU_EscapeHighChars("caf\xE9!", out);
  EXPECT_EQ(out, "caf\\351!");
}

// Through the library's ordinals, as an editor that loads it finds them: the value made, set,
// asked, compared, written and read back, and destroyed.
TEST(Exports, TheNameOrOrdinalValueThroughItsOrdinals) {
  HMODULE lib = LoadLibraryA("sundries.dll");
  ASSERT_NE(lib, nullptr);
  auto fn = [&](int ordinal) { return GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)); };
  // Ordinals 818, 819, 821 and 823 are passed over and not required.
  for (int ordinal = 801; ordinal <= 828; ++ordinal)
    if (ordinal < 818 || ordinal > 823 || ordinal == 820 || ordinal == 822) {
      EXPECT_NE(fn(ordinal), nullptr) << ordinal;
    }
  using V = RU_CNameOrOrdinal;
  // Raw storage for two values. Ordinals 801 and 802 build them and 803 ends them, so nothing may
  // touch a value before its first call or after its last.
  alignas(V) unsigned char storage[sizeof(V)], otherStorage[sizeof(V)];
  V* v = reinterpret_cast<V*>(storage);
  V* other = reinterpret_cast<V*>(otherStorage);
  auto write = [&](bool is32) {
    std::vector<uint8_t> out;
    pf::ByteWriter w(out);
    reinterpret_cast<void (*)(const V*, pf::ByteWriter*, BOOL)>(fn(816))(v, &w, is32);
    return out;
  };
  auto boolOf = [&](int ordinal) { return reinterpret_cast<BOOL (*)(const V*)>(fn(ordinal))(v); };
  reinterpret_cast<void (*)(V*, int)>(fn(801))(v, 5);
  EXPECT_EQ(write(true), (std::vector<uint8_t>{0xFF, 0xFF, 5, 0}));
  EXPECT_EQ(write(false), (std::vector<uint8_t>{0xFF, 5, 0}));
  EXPECT_EQ(reinterpret_cast<int (*)(const V*)>(fn(810))(v), 5);
  reinterpret_cast<void (*)(V*, const char*, int)>(fn(827))(v, "IDR_MAIN", 128);
  EXPECT_FALSE(boolOf(808));
  EXPECT_TRUE(boolOf(828));
  // The form holds the number 128 although the value now has a name too.
  EXPECT_EQ(write(true), (std::vector<uint8_t>{0xFF, 0xFF, 128, 0}));
  std::string text;
  reinterpret_cast<void (*)(const V*, std::string*)>(fn(811))(v, &text);
  EXPECT_EQ(text, "IDR_MAIN");
  reinterpret_cast<void (*)(V*, const char*)>(fn(807))(v, "Abc");
  reinterpret_cast<void (*)(V*, const char*)>(fn(802))(other, "ABC");
  EXPECT_TRUE((reinterpret_cast<BOOL (*)(const V*, const V*)>(fn(812))(v, other)));  // letter case aside
  EXPECT_FALSE((reinterpret_cast<BOOL (*)(const V*, const char*)>(fn(814))(v, "ABC")));  // exactly
  EXPECT_TRUE((reinterpret_cast<BOOL (*)(const V*, const char*)>(fn(814))(v, "Abc")));
  const std::vector<uint8_t> ab = {'A', 0, 'B', 0, 0, 0};
  pf::ByteReader r(ab);
  ASSERT_TRUE((reinterpret_cast<BOOL (*)(V*, pf::ByteReader*, BOOL)>(fn(817))(v, &r, TRUE)));
  EXPECT_STREQ(reinterpret_cast<const char* (*)(const V*)>(fn(809))(v), "AB");
  reinterpret_cast<void (*)(V*)>(fn(824))(v);
  EXPECT_TRUE(boolOf(825));
  // Both values must be ended while the library is still loaded, because the code that does it
  // lives there.
  reinterpret_cast<void (*)(V*)>(fn(803))(v);
  reinterpret_cast<void (*)(V*)>(fn(803))(other);
  FreeLibrary(lib);
}

TEST(Blocks, ChainsFrontFirstAndFreesWhole) {
  // A null head is an empty chain. New blocks go in at the front, so the head must be passed by
  // address.
  RU_BLOCK* chain = nullptr;
  RU_BLOCK* first = RU_AllocBlock(&chain, 64, 24);
  RU_BLOCK* second = RU_AllocBlock(&chain, 3, 1000);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(chain, second);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(first->count, 64u);
  EXPECT_EQ(second->reserved, 0u);
  // Every data byte is the block's (the sanitizer catches a short block).
  std::memset(RU_BlockData(first), 0xAB, 64 * 24);
  std::memset(RU_BlockData(second), 0xCD, 3 * 1000);
  // The data begins on a pointer boundary, so callers may store structures with pointers in it.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(RU_BlockData(first)) % alignof(void*), 0u);
  // Takes the head and frees both blocks; neither pointer may be used afterwards.
  RU_FreeBlockChain(chain);
}

}  // namespace
