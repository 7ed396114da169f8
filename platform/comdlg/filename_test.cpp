// The file dialogs' name rules without a dialog: filters, patterns, typed names, result fields.

#include "filename.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pftest.h"

namespace pf::comdlg {
namespace {

TEST(FileNames, FilterListsParseInPairs) {
  // The literal's own NUL follows the written one and supplies the empty string that ends the
  // list.
  const char list[] = "Sources (*.c;*.h)\0*.c;*.h\0All Files (*.*)\0*.*\0";
  auto f = ParseFilters(list);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].description, "Sources (*.c;*.h)");
  EXPECT_EQ(f[0].patterns, "*.c;*.h");
  EXPECT_EQ(f[1].patterns, "*.*");
  // A description without its pattern ends the list; no list is no filters.
  EXPECT_EQ(ParseFilters("Text\0*.txt\0Broken\0").size(), 1u);
  EXPECT_TRUE(ParseFilters(nullptr).empty());
}

// Covers the DOS habit that "*.*" also matches a name without a dot, blanks around a pattern, and
// an empty list that matches nothing.
TEST(FileNames, PatternsMatchWithoutCase) {
  struct Case {
    const char* patterns;
    const char* name;
    bool match;
  } cases[] = {
      {"*.c;*.h", "MAIN.C", true},   {"*.c;*.h", "x.h", true},      {"*.c;*.h", "x.cpp", false},
      {"*.*", "README", true},       {"*.??v", "a.prv", true},      {"*.??v", "a.pv", false},
      {" *.rc ; *.def ", "a.DEF", true}, {"", "a", false},
  };
  // The streamed text names the failing row, since all cases share this one line.
  for (auto& c : cases) EXPECT_EQ(MatchesPatterns(c.patterns, c.name), c.match) << c.patterns << " / " << c.name;
}

TEST(FileNames, TypedNamesResolveAgainstTheDialogsFolder) {
  pftest::TempDir dir;
  dir.mkdir("src/sub");
  // The temporary folder's place varies, so the expected values are built from src and its drive
  // letters, src.substr(0, 2).
  std::string src = dir.win("src");
  EXPECT_EQ(ResolveTyped(src, "a.c"), src + "\\a.c");
  // None of the named files exist; names are resolved as text, without looking for the file.
  EXPECT_EQ(ResolveTyped(src, "sub\\..\\b.c"), src + "\\b.c");
  EXPECT_EQ(ResolveTyped(src, "..\\c.c"), dir.win("c.c"));
  EXPECT_EQ(ResolveTyped(src, "\"quoted.c\""), src + "\\quoted.c");
  EXPECT_EQ(ResolveTyped(src, src.substr(0, 2) + "\\x.c"), src.substr(0, 2) + "\\x.c");
  EXPECT_EQ(ResolveTyped(src, "\\top.c"), src.substr(0, 2) + "\\top.c");
  EXPECT_EQ(ResolveTyped(src, "bad|name"), "");
  // Blanks alone trim to nothing, which gives the same empty answer as a forbidden character.
  EXPECT_EQ(ResolveTyped(src, "   "), "");
}

TEST(FileNames, DefaultExtensionOnlyWhenTheNameHasNone) {
  EXPECT_EQ(WithDefaultExtension("C:\\a\\b", "PRJ"), "C:\\a\\b.PRJ");
  // The dot belongs to the folder, so the name still counts as having no extension.
  EXPECT_EQ(WithDefaultExtension("C:\\a.d\\b", "PRJ"), "C:\\a.d\\b.PRJ");
  EXPECT_EQ(WithDefaultExtension("C:\\a\\b.c", "PRJ"), "C:\\a\\b.c");
  EXPECT_EQ(WithDefaultExtension("C:\\a\\b.", "PRJ"), "C:\\a\\b.");
  EXPECT_EQ(WithDefaultExtension("C:\\a\\b", nullptr), "C:\\a\\b");
}

TEST(FileNames, ResultFieldsFollowTheChosenPath) {
  char file[64] = {}, title[16] = {};
  OPENFILENAMEA ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrDefExt = "c";
  ASSERT_EQ(StoreResult(ofn, "C:\\src\\main.cpp"), 0u);
  EXPECT_STREQ(file, "C:\\src\\main.cpp");
  EXPECT_STREQ(title, "main.cpp");
  // "C:\src\" takes indexes 0 to 6, so the name starts at 7. The dot is at 11 and the extension at
  // 12.
  EXPECT_EQ(ofn.nFileOffset, 7);
  EXPECT_EQ(ofn.nFileExtension, 12);
  EXPECT_TRUE(ofn.Flags & OFN_EXTENSIONDIFFERENT);
  // The same record is used again to show that the flag from the first call is cleared, not just
  // left unset.
  ASSERT_EQ(StoreResult(ofn, "C:\\src\\noext"), 0u);
  EXPECT_EQ(ofn.nFileExtension, std::strlen("C:\\src\\noext"));  // the terminator
  EXPECT_FALSE(ofn.Flags & OFN_EXTENSIONDIFFERENT);  // no extension typed is not a different one
}

TEST(FileNames, TooSmallBufferReportsTheSizeNeeded) {
  // Eight bytes are too few for the path but enough for the two-byte size.
  char file[8] = {};
  OPENFILENAMEA ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  EXPECT_EQ(StoreResult(ofn, "C:\\longer\\name.txt"), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  // Copied out because a char array need not be aligned for a WORD.
  std::memcpy(&need, file, sizeof need);
  // The path has 18 characters, so 19 are reported with the NUL.
  EXPECT_EQ(need, std::strlen("C:\\longer\\name.txt") + 1);
}

TEST(FileNames, MultipleChoiceUsesTheOldSpaceSeparatedForm) {
  char file[128] = {};
  OPENFILENAMEA ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ASSERT_EQ(StoreMultiResult(ofn, "C:\\src", {"a.c", "b.c"}), 0u);
  EXPECT_STREQ(file, "C:\\src a.c b.c");
  // The offset points at "a.c", just after the space that follows the six characters of the
  // folder.
  EXPECT_EQ(ofn.nFileOffset, 7);
  // One name takes the path through StoreResult, so a backslash joins it instead of a space.
  ASSERT_EQ(StoreMultiResult(ofn, "C:\\src", {"one.c"}), 0u);
  EXPECT_STREQ(file, "C:\\src\\one.c");
}

TEST(FileNames, FileTitle) {
  char buf[32];
  EXPECT_EQ(GetFileTitleA("C:\\dir\\name.txt", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "name.txt");
  // Four bytes cannot hold "name.txt", so the answer is its 8 characters plus the NUL.
  EXPECT_EQ(GetFileTitleA("C:\\dir\\name.txt", buf, 4), 9);
  // Nothing follows the last backslash, so there is no name to return.
  EXPECT_EQ(GetFileTitleA("C:\\dir\\", buf, sizeof buf), -1);
  EXPECT_EQ(GetFileTitleA("C:\\dir\\*.txt", buf, sizeof buf), -1);
}

}  // namespace
}  // namespace pf::comdlg
