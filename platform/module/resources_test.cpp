// Tests of module resources: found by ordinal, name and type, language fallback, strings and
// damaged images.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "pfi/resimage.h"
#include "resbuild.h"

namespace {

// Looks up resources through the Win32 calls and compares bytes, strings and last errors with the
// contents of resbuild::Fixture, then runs ParseImage alone on cut and altered copies of that
// image. The test class loads the resource module before each of its tests and frees it
// afterwards, while a null module stands for the test program's own image. Data turns an HRSRC
// into a string by way of LoadResource, LockResource and SizeofResource.
std::string Data(HMODULE m, HRSRC r) {
  HGLOBAL g = LoadResource(m, r);
  const char* p = static_cast<const char*>(LockResource(g));
  return p ? std::string(p, SizeofResource(m, r)) : std::string("<null>");
}

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    mod = LoadLibraryA("pfmodtest_res.DLL");
    ASSERT_NE(nullptr, mod);
  }
  void TearDown() override { FreeLibrary(mod); }
  HMODULE mod = nullptr;
};

TEST_F(Resources, FoundByOrdinalNameAndTypeInEachModule) {
  struct Case { HMODULE m; LPCSTR type; LPCSTR name; const char* data; } cases[] = {
      {mod, RT_RCDATA, MAKEINTRESOURCEA(5), "five"},
      {mod, RT_RCDATA, "#5", "five"},
      {mod, RT_RCDATA, "data", "US"},              // names without case; the user's language wins
      {mod, "MyType", MAKEINTRESOURCEA(3), "module"},
      {mod, "#10", "DATA", "US"},
      {nullptr, "MYTYPE", "#3", "program"},        // the program's own image
  };
  for (const auto& c : cases) {
    HRSRC r = FindResourceA(c.m, c.name, c.type);
    ASSERT_NE(nullptr, r) << c.data;
    EXPECT_EQ(Data(c.m, r), c.data);
  }
}

TEST_F(Resources, LanguagesFallBackInTheDocumentedOrder) {
  struct Case { WORD lang; const char* data; } cases[] = {
      {0x407, "DE"}, {0x409, "US"}, {0x0C07, "US"}, {0x040C, "US"}, {0, "US"},
  };
  // Only 0x407 and 0x409 exist for "DATA", so those two match exactly. The other requests find
  // neither a neutral sublanguage nor a neutral entry and reach the user's language. The expected
  // "US" therefore needs an English user language; otherwise the first entry, "DE", could win.
  for (const auto& c : cases) {
    HRSRC r = FindResourceExA(mod, RT_RCDATA, "DATA", c.lang);
    ASSERT_NE(nullptr, r) << c.lang;
    EXPECT_EQ(Data(mod, r), c.data) << c.lang;
  }
}

TEST_F(Resources, MissingTypeNameOrImageSayWhich) {
  SetLastError(0);
  EXPECT_EQ(nullptr, FindResourceA(mod, "NOPE", RT_RCDATA));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, FindResourceA(mod, "DATA", RT_BITMAP));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
  HMODULE none = LoadLibraryA("pfmodtest_a.DLL");
  ASSERT_NE(nullptr, none);
  // This module's image is too short to hold an entry, so the search ends before types are
  // compared and reports a different error from a missing type.
  EXPECT_EQ(nullptr, FindResourceA(none, "DATA", RT_RCDATA));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND), GetLastError());
  FreeLibrary(none);
  EXPECT_EQ(0u, SizeofResource(mod, reinterpret_cast<HRSRC>(0x1234)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(Resources, StringsAreConvertedAndCutToTheBuffer) {
  char buf[64];
  struct Case { UINT id; int size; const char* text; int answer; } cases[] = {
      {1, 64, "Hello", 5},
      {2, 64, "Gr\xfc\xdf" "e", 5},
      {15, 64, "last", 4},
      {7000, 64, "Quill option", 12},
      {1, 3, "He", 2},
      {3, 64, "", 0},     // empty string: not there
      {4000, 64, "", 0},  // no such block
  };
  for (const auto& c : cases) {
    // The filler makes a missing terminator or an untouched buffer show up in the string
    // comparison, also for the calls that answer 0.
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadStringA(mod, c.id, buf, c.size), c.answer) << c.id;
    EXPECT_STREQ(buf, c.text) << c.id;
  }
  EXPECT_EQ(0, LoadStringA(mod, 1, buf, 0));
}

TEST(ResourceImage, TruncatedImagesKeepTheEntriesBeforeTheDamage) {
  // auto copies the vector here. A reference would dangle once the temporary Image is gone.
  auto img = resbuild::Fixture("x").bytes();
  auto all = pf::res::ParseImage(img.data(), img.size());
  // The fixture adds six entries; the empty leading one is not counted, so index 2 is the first
  // "DATA".
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[2].name.text, "DATA");
  EXPECT_EQ(all[2].language, 0x407);
  EXPECT_EQ(all[0].memoryFlags, 0x1030);
  for (size_t cut = 0; cut < img.size(); cut += 7) {
    auto part = pf::res::ParseImage(img.data(), cut);
    EXPECT_LE(part.size(), all.size());
    for (const auto& e : part) EXPECT_LE(e.data + e.size, img.data() + cut);
    // Exactly the entries that lie wholly before the cut are kept, as they are.
    size_t whole = 0;
    while (whole < all.size() && all[whole].data + all[whole].size <= img.data() + cut) ++whole;
    ASSERT_EQ(part.size(), whole) << cut;
    for (size_t i = 0; i < whole; ++i) {
      EXPECT_EQ(part[i].data, all[i].data) << cut;
      EXPECT_EQ(part[i].name.text, all[i].name.text) << cut;
      EXPECT_EQ(part[i].language, all[i].language) << cut;
    }
  }
  // A header that claims more than the image holds ends the list.
  auto bad = img;
  // The leading entry takes 32 bytes, so these four are the data size of the first real entry. It
  // becomes 0x7FFFFFFF, and with the leading entry skipped nothing is left to list.
  bad[32] = 0xFF, bad[33] = 0xFF, bad[34] = 0xFF, bad[35] = 0x7F;
  EXPECT_TRUE(pf::res::ParseImage(bad.data(), bad.size()).empty());
}

}  // namespace
