// Per-file-type options from the options file and the keyword sets of the languages.
#include <gtest/gtest.h>

#include <string>

#include "ebkwords.h"
#include "edbuffer.h"
#include "ebmexten.h"
#include "pftest.h"

namespace {

// Checks the size of each set and how words are matched. By the table, HTML ignores case (BoDy)
// and C++ does not (INT), while Java takes Class and class but not CLASS.
TEST(KeywordSets, ListsAndMatching) {
  struct {
    int language;
    // The MFC count is 94 + 67 = 161, its second term being the size expected of the C++ set.
    std::size_t entries;
  } sizes[] = {{kLanguageJava, 134}, {kLanguageCpp, 67}, {kLanguageMfc, 94 + 67}, {kLanguageHtml, 116}};
  for (auto& s : sizes) {
    ASSERT_NE(GetKeywordSet(s.language), nullptr);
    EXPECT_EQ(GetKeywordSet(s.language)->ListEntries(), s.entries) << s.language;
  }
  // A language without keywords, or an unknown number, gives null and not an empty set, so callers
  // have to test the pointer.
  EXPECT_EQ(GetKeywordSet(kLanguageNone), nullptr);
  EXPECT_EQ(GetKeywordSet(5), nullptr);
  struct {
    int language;
    const char* word;
    bool found;
  } words[] = {
      {kLanguageJava, "Class", true},  {kLanguageJava, "class", true},   {kLanguageJava, "CLASS", false},
      {kLanguageJava, "@param", true}, {kLanguageHtml, "body", true},    {kLanguageHtml, "BoDy", true},
      {kLanguageHtml, "http-equiv", true}, {kLanguageHtml, "bodyx", false}, {kLanguageCpp, "int", true},
      {kLanguageCpp, "INT", false},    {kLanguageCpp, "HWND", false},    {kLanguageMfc, "HWND", true},
      {kLanguageMfc, "__stdcall", true}, {kLanguageMfc, "CWnd", true},   {kLanguageCpp, "__import", true},
  };
  for (auto& w : words) EXPECT_EQ(GetKeywordSet(w.language)->Contains(w.word), w.found) << w.word;
}

TEST(ExtensionOptions, TokensOfTheList) {
  // Comma, semicolon and blank separate alike, a run such as ", " counts once, and a leading dot
  // is dropped.
  EXPECT_EQ(cExtensionOptions::Tokens("c, cpp;h .java"), (std::vector<std::string>{"c", "cpp", "h", "java"}));
  EXPECT_EQ(cExtensionOptions::Tokens(""), std::vector<std::string>{});
  EXPECT_EQ(cExtensionOptions::SectionName(".Cpp"), "OptionsForExtensionCPP");
}

TEST(ExtensionOptions, SectionsOfListedExtensions) {
  pftest::TempDir dir;
  // H has a section but is not listed, and txt is listed but has no section: each lacks one of the
  // two things that give an extension its own options.
  dir.write("edit.ini",
            "[Text Editor]\r\nFileExtentionSections=CPP, txt;java\r\n"
            "[OptionsForExtensionCPP]\r\nTabSize=4\r\nLanguage=3\r\n"
            "[OptionsForExtensionJAVA]\r\nExpandTabs=1\r\n"
            "[OptionsForExtensionH]\r\nTabSize=2\r\n");
  cExtensionOptions options;
  options.SetIniFile(dir.win("edit.ini"));
  sFileTypeOptions defaults;
  defaults.tabSize = 6;
  options.SetDefaults(defaults);
  // Comes after the file and the defaults are set and before the first lookup; reread below keeps
  // the same order.
  options.OptionsChanged();
  sFileTypeOptions got;
  // Listed with a section: its values over the defaults, whatever the case.
  EXPECT_TRUE(options.GetOptionsForFile("C:\\src\\prog.CPP", &got));
  EXPECT_EQ(got.tabSize, 4);
  EXPECT_EQ(got.language, kLanguageCpp);
  EXPECT_EQ(got.keywords, GetKeywordSet(kLanguageCpp));
  dir.write("prog.CPP", "int main;\r\n");
  cEditBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromFile(dir.win("prog.CPP"), 0));
  // The buffer looks itself up by its own path, so it must have been loaded under its name first.
  buffer.ReadOptions(options);
  EXPECT_EQ(buffer.TabSize(), 4u);
  EXPECT_EQ(buffer.Options().keywords, GetKeywordSet(kLanguageCpp));
  EXPECT_TRUE(options.GetOptionsForExtension(".java", &got));
  // The JAVA section sets only ExpandTabs, so the tab size is still the default 6.
  EXPECT_EQ(got.tabSize, 6);
  EXPECT_EQ(got.expandTabs, 1);
  // Listed without a section, or with a section but not listed, or no extension: the defaults.
  for (const char* file : {"a.txt", "a.h", "makefile", "a."}) {
    // The call reports false, and the tab size read after it is the default 6, not the 2 in the
    // unlisted H section.
    EXPECT_FALSE(options.GetOptionsForFile(file, &got)) << file;
    EXPECT_EQ(got.tabSize, 6);
  }
  // Without an extension there is no section to write to, so setting is refused.
  EXPECT_FALSE(options.SetOptionsForFile("makefile", got));
  EXPECT_FALSE(options.SetOptionsForFile("a.", got));

  // Setting an extension lists it in lower case and writes its section in capitals.
  sFileTypeOptions mine;
  mine.tabSize = 3;
  mine.language = kLanguageHtml;
  EXPECT_EQ(options.SetOptionsForExtension(".Htm", mine), 1);
  // The list keeps its old spelling and separators; the new extension goes on the end after a
  // blank.
  EXPECT_EQ(options.ExtensionList(), "CPP, txt;java htm");
  // The profile calls below read the file itself, so the options have to be written out first.
  options.WriteOptions();
  EXPECT_EQ(GetPrivateProfileIntA("OptionsForExtensionHTM", "TabSize", 0, dir.win("edit.ini").c_str()), 3u);
  EXPECT_EQ(GetPrivateProfileIntA("OptionsForExtensionHTM", "Language", 0, dir.win("edit.ini").c_str()), 2u);
  // A second object knows only what the file holds, which shows that the options were stored.
  cExtensionOptions reread;
  reread.SetIniFile(dir.win("edit.ini"));
  reread.OptionsChanged();
  EXPECT_TRUE(reread.GetOptionsForFile("page.htm", &got));
  EXPECT_EQ(got.tabSize, 3);

  // Removing deletes the whole section and unlists the extension.
  EXPECT_EQ(reread.RemoveExtension("cpp"), 1);
  EXPECT_EQ(reread.RemoveExtension("cpp"), 0);
  EXPECT_EQ(reread.ExtensionList(), "txt;java htm");
  char keys[64];
  EXPECT_EQ(GetPrivateProfileSectionA("OptionsForExtensionCPP", keys, sizeof keys, dir.win("edit.ini").c_str()), 0u);
  EXPECT_FALSE(reread.GetOptionsForFile("prog.cpp", &got));
  // No WriteOptions was called on reread: the removal itself updates the file.
  EXPECT_NE(dir.read("edit.ini").find("FileExtentionSections=txt;java htm"), std::string::npos);
}

TEST(ExtensionOptions, UntitledTextsTakeTheUntitledDefaults) {
  pftest::TempDir dir;
  dir.write("edit.ini", "[Text Editor]\r\nFileExtentionSections=c\r\n[OptionsForExtensionC]\r\nTabSize=4\r\nLanguage=3\r\n");
  cExtensionOptions options;
  options.SetIniFile(dir.win("edit.ini"));
  sFileTypeOptions files;
  files.tabSize = 6;
  options.SetDefaults(files);
  sFileTypeOptions untitled;
  untitled.tabSize = 3;
  untitled.expandTabs = 1;
  untitled.autoIndent = 0;
  untitled.rightMargin = 60;
  untitled.wordWrap = 1;
  untitled.language = kLanguageJava;
  untitled.commentColumn = 40;
  options.SetUntitledDefaults(untitled);
  options.OptionsChanged();
  // options is local to this test, so the previous pointer is kept and put back at the end;
  // otherwise later tests would be left with a dead object.
  cExtensionOptions* before = GetEditorExtensions();
  SetEditorExtensions(&options);

  // A buffer without a name keeps what it has.
  cEditBuffer buffer;
  buffer.ReadOptions(options);
  // 8 is what the buffer started with, neither the 6 for files nor the 3 for untitled texts.
  EXPECT_EQ(buffer.TabSize(), 8u);
  EXPECT_EQ(buffer.Options().language, kLanguageNone);

  // Numbered as an untitled text: the untitled defaults, the comment column kept.
  buffer.SetUntitledNumber(2);
  EXPECT_EQ(buffer.TabSize(), 3u);
  const sFileTypeOptions& got = buffer.Options();
  EXPECT_EQ(got.expandTabs, 1);
  EXPECT_EQ(got.autoIndent, 0);
  EXPECT_EQ(got.rightMargin, 60);
  EXPECT_EQ(got.wordWrap, 1);
  EXPECT_EQ(got.language, kLanguageJava);
  EXPECT_EQ(got.keywords, GetKeywordSet(kLanguageJava));
  // untitled asks for column 40, yet the buffer stays at 1.
  EXPECT_EQ(got.commentColumn, 1);

  // Saved under a name: that file type's settings, or the defaults for files.
  struct {
    const char* name;
    uint32_t tabSize;
    int language;
  } saves[] = {{"t.c", 4, kLanguageCpp}, {"t.txt", 6, kLanguageNone}};
  // One buffer is renamed twice. t.c takes tab size 4 and C++ from its section; t.txt is not
  // listed, so it falls back to 6 and no language, keeping nothing of t.c or of the untitled
  // settings.
  for (auto& save : saves) {
    buffer.SetPath(dir.win(save.name));
    EXPECT_EQ(buffer.TabSize(), save.tabSize) << save.name;
    EXPECT_EQ(buffer.Options().language, save.language) << save.name;
  }
  SetEditorExtensions(before);
}

}  // namespace
