// Tests of file specifications and file paths: kinds, parts, wildcards and full and relative forms.
#include "filespec.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <string>
#include <vector>

#include "testutil.h"

// Runs file specifications, wildcard matching and directory paths through their public calls and
// compares the texts and return codes with fixed expectations. The path cases are mostly pure
// text, while the file-system cases work inside a temporary directory made for the test.
// SetBaseDirectory changes state shared by specifications, so a test that sets a base puts the
// empty one back before it ends. AssertCatcher collects the reports of deliberate misuse so that
// they can be checked. Store records are written to a text and read back, including broken ones.
TEST(FileSpec, KindsAndDisplayNames) {
  cFileSpec none;
  cStr out;
  none.GetName(out, 0);
  EXPECT_STREQ(out, "<unknown or anonymous>");
  cFileSpec u;
  u.SetUntitled(3);
  // An untitled specification has no path to shorten, so the four forms must give the same text.
  for (int form = 0; form < 4; ++form) {
    u.GetName(out, form);
    EXPECT_STREQ(out, "Untitled-3");
  }
  cFileSpec named(3, "Macro Manager");
  named.GetName(out, 1);
  EXPECT_STREQ(out, "Macro Manager");
  // Empty and null text both give kind 0 rather than a file with an empty path.
  EXPECT_EQ(cFileSpec("").GetKind(), 0);
  EXPECT_EQ(cFileSpec(static_cast<const char*>(nullptr)).GetKind(), 0);
  // A case-preserving volume: only components in capitals are shown in small letters.
  cFileSpec f("C:\\Src\\MAIN.CPP");
  f.GetName(out, 0);
  EXPECT_STREQ(out, "c:\\Src\\main.cpp");
  f.GetName(out, 1);
  EXPECT_STREQ(out, "main.cpp");
  cFileSpec g("C:\\SRC\\MAIN.CPP");
  g.GetName(out, 0);
  EXPECT_STREQ(out, "c:\\src\\main.cpp");
  cFileSpec::SetBaseDirectory(cFilePath("C:\\Src"));
  // Form 2 shows the name relative to the base directory, so the shared C:\Src prefix drops out.
  f.GetName(out, 2);
  EXPECT_STREQ(out, "main.cpp");
  cFileSpec::SetBaseDirectory(cFilePath(""));
  cFileSpec longer("C:\\SRC\\APP\\MAIN.CPP");
  // The width is a wish, not a limit: drive, dots and file name are kept, giving 15 characters for
  // a width of 8.
  longer.GetShortName(out, 8);
  EXPECT_STREQ(out, "c:\\...\\main.cpp");
}

TEST(FileSpec, ComponentsAndTheirReplacement) {
  cFileSpec f("d:\\x\\a.h");
  cStr out;
  EXPECT_STREQ(f.GetFileNamePtr(), "a.h");
  f.GetBaseName(out);
  EXPECT_STREQ(out, "a");
  EXPECT_STREQ(f.GetExtensionPtr(), ".h");
  f.GetDirectory(out);
  EXPECT_STREQ(out, "d:\\x\\");
  // The extension is passed without its dot, which SetExtension adds; the empty extension below
  // takes the dot away as well.
  f.SetExtension("cpp");
  f.GetPath(out);
  EXPECT_STREQ(out, "d:\\x\\a.cpp");
  f.SetExtension("");
  f.GetPath(out);
  EXPECT_STREQ(out, "d:\\x\\a");
  f.SetFileName("b.txt");
  f.GetPath(out);
  EXPECT_STREQ(out, "d:\\x\\b.txt");
  // SetName replaces only the base name, so .txt survives, whereas SetFileName above replaced both
  // parts.
  f.SetName("c");
  f.GetPath(out);
  EXPECT_STREQ(out, "d:\\x\\c.txt");
  // The directory has no closing separator here; cFilePath supplies it before the parts are
  // joined.
  f.SetDirectory(cFilePath("e:\\y"));
  f.GetPath(out);
  EXPECT_STREQ(out, "e:\\y\\c.txt");
  // A dot in a directory name does not start an extension, and a lone dot at the end counts as
  // none.
  EXPECT_STREQ(cFileSpec("a.b\\c").GetExtensionPtr(), "");
  EXPECT_STREQ(cFileSpec("name.").GetExtensionPtr(), "");
  EXPECT_TRUE(cFileSpec("a\\b").IsRelative());
  // A drive letter without a separator still depends on that drive's current directory, yet it
  // does not count as relative.
  EXPECT_FALSE(cFileSpec("c:b").IsRelative());
  EXPECT_FALSE(cFileSpec("\\b").IsRelative());
  AssertCatcher ac;
  cFileSpec k(2, "Untitled-1");
  k.SetPath("x.c");  // another kind: reported, done anyway
  EXPECT_TRUE(ac.saw("filespec.cpp", 270));
  EXPECT_EQ(k.GetKind(), 1);
}

// The table pins the matching rules: case is ignored, also inside sets, and a '*' before a dot
// stops at the first dot, so *.cpp refuses a.b.cpp. A lone '*' takes the whole name, dots
// included. A name without a dot can still match a pattern such as a.* or a.b, but not *.* or *.
// as the rows show. An unclosed set matches nothing.
TEST(FileSpec, WildcardTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.cpp", "Main.CPP", true}, {"*.cpp", "a.b.cpp", false}, {"*.cpp", "main", false},
      {"a?c", "a.c", true},        {"[a-c]x", "bx", true},      {"[a-c]x", "dx", false},
      {"[A-C]x", "bx", true},      {"*.*", "a.txt", true},      {"*.*", "makefile", false},
      {"a.*", "a", true},          {"a.b", "a", true},          {"*.", "ab.", true},
      {"*.", "ab", false},         {"*.", "a.b", false},        {"*", "anything.at.all", true},
      {"?", "", false},            {"[ab", "a", false},         {"[-a]", "-", true},
      {"a*c", "abc", true},        {"*c", "c", true},          {"abc", "abcd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.pattern << " " << c.name;
  EXPECT_TRUE(cFileSpec("c:\\d\\Main.CPP").Matches("*.cpp"));
  // Kind 3 is refused although its text would fit the pattern.
  EXPECT_FALSE(cFileSpec(3, "Main.cpp").Matches("*.cpp"));
}

TEST(FileSpec, FileSystemQuestions) {
  pftest::TempDir t;
  t.write("a.txt", "x");
  cFileSpec f(t.win("a.txt").c_str());
  EXPECT_TRUE(f.Exists());
  EXPECT_FALSE(f.IsReadOnly());
  EXPECT_TRUE(f.IsArchive());
  // A specification without a path answers yes for archive and no for read-only, so the two
  // defaults differ.
  EXPECT_TRUE(cFileSpec().IsArchive());
  EXPECT_FALSE(cFileSpec().IsReadOnly());
  EXPECT_FALSE(cFileSpec(t.win("missing.txt").c_str()).IsReadOnly());
  EXPECT_TRUE(cFileSpec(t.win(".hidden").c_str()).Exists() == false);
  // 7 March 1997, 10:20:30 local time.
  SYSTEMTIME st{1997, 3, 5, 7, 10, 20, 30, 0};
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  // SetFileTime takes UTC while the DOS value is expected in local time, so the chosen time is
  // converted first.
  LocalFileTimeToFileTime(&local, &utc);
  HANDLE h = CreateFileA(t.win("a.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &utc);
  // The handle was opened with share mode 0, which keeps other opens out until it is closed.
  CloseHandle(h);
  uint32_t dt = f.GetDosDateTime();
  // The high word holds years since 1980 from bit 9, the month from bit 5 and the day below: 17, 3
  // and 7 give 8807.
  EXPECT_EQ(dt >> 16, static_cast<uint32_t>(((1997 - 1980) << 9) | (3 << 5) | 7));
  // DOS time counts seconds in steps of two, so 30 seconds are stored as 15.
  EXPECT_EQ(dt & 0xFFFF, static_cast<uint32_t>((10 << 11) | (20 << 5) | 15));
  EXPECT_EQ(cFileSpec(t.win("*.txt").c_str()).GetDosDateTime(), 0u);
  EXPECT_NE(f.GetVolumeFlags() & 3, 0u);
  EXPECT_TRUE(f.Remove());
  EXPECT_FALSE(f.Exists());
}

TEST(FileSpec, FullAndRelativeForms) {
  pftest::TempDir t;
  // GetFullPath completes a relative name from the process's current directory, so that directory
  // must be known first.
  ASSERT_EQ(_chdir(t.win().c_str()), 0);
  cFileSpec f("sub\\..\\x.c");
  cStr out;
  EXPECT_TRUE(f.GetFullPath(out));
  EXPECT_EQ(std::string(out), t.win() + "\\x.c");
  cFileSpec empty(1, "");
  EXPECT_FALSE(empty.GetFullPath(out));
  cFileSpec r("c:\\src\\app\\main.c");
  r.GetRelativeName(out, cFilePath("c:\\src\\lib"));
  EXPECT_STREQ(out, "..\\app\\main.c");
  r.GetRelativeName(out, cFilePath(""));
  EXPECT_STREQ(out, "c:\\src\\app\\main.c");
  cFileSpec rel("inc\\a.h");
  // ResolveAgainst changes the specification itself; GetResolvedName below only fills the output
  // and leaves rel2 as it was.
  EXPECT_TRUE(rel.ResolveAgainst(cFilePath("c:\\proj")));
  rel.GetPath(out);
  EXPECT_STREQ(out, "c:\\proj\\inc\\a.h");
  cFileSpec rel2("..\\b.h");
  rel2.GetResolvedName(out, cFilePath("c:\\proj\\src"));
  EXPECT_STREQ(out, "c:\\proj\\b.h");
  rel2.GetPath(out);
  EXPECT_STREQ(out, "..\\b.h");
  cFileSpec::SetBaseDirectory(cFilePath("c:\\proj"));
  cFileSpec abs("c:\\proj\\src\\m.c");
  abs.MakeRelative();
  abs.GetPath(out);
  EXPECT_STREQ(out, "src\\m.c");
  abs.MakeAbsoluteFromBase();
  abs.GetPath(out);
  EXPECT_STREQ(out, "c:\\proj\\src\\m.c");
  cFileSpec::SetBaseDirectory(cFilePath(""));
}

TEST(FileSpec, CompareAndRecords) {
  cFileSpec a(2, "Untitled-1"), b(2, "UNTITLED-1");
  EXPECT_TRUE(a == b);
  // For kind 2, equality ignores case but Compare still tells the two texts apart; for paths
  // Compare ignores case too.
  EXPECT_NE(a.Compare(b), 0);
  EXPECT_EQ(cFileSpec("C:\\X").Compare(cFileSpec("c:\\x")), 0);
  EXPECT_LT(cFileSpec().Compare(a), 0);
  EXPECT_TRUE(cFileSpec() == cFileSpec());
  std::string text = WriteTextStore([](cOTextFileStore& s) {
    cFileSpec().Write(s);
    cFileSpec("c:\\a.c").Write(s);
  });
  // A record holds the kind and, for a file, the text length and the text: c:\a.c has 6
  // characters. Kind 0 stores nothing more.
  EXPECT_EQ(text, "FILESPEC{\n0\n}\nFILESPEC{\n1\n6\nc:\\a.c\n}\n");
  cFileSpec r1("keep"), r2;
  EXPECT_EQ(ReadTextStore(text, [&](cITextFileStore& s) { return r1.Read(s) && r2.Read(s); }), 1);
  EXPECT_EQ(r1.GetKind(), 0);
  EXPECT_STREQ(r2.GetPathPtr(), "c:\\a.c");
  cFileSpec r3("keep");
  // A record that breaks off after the kind leaves the target empty, not with its former path.
  EXPECT_EQ(ReadTextStore("FILESPEC{\n1\n", [&](cITextFileStore& s) { return r3.Read(s); }), 0);
  EXPECT_EQ(r3.GetKind(), 0);
  cFileSpec r4("keep");
  // A record of another type is refused before anything is changed, so the old path stays.
  EXPECT_EQ(ReadTextStore("DYNARRAY{\n", [&](cITextFileStore& s) { return r4.Read(s); }), 0);
  EXPECT_STREQ(r4.GetPathPtr(), "keep");
}

TEST(FilePath, TextsArithmeticAndEnumeration) {
  EXPECT_STREQ(cFilePath("C:\\work"), "C:\\work\\");
  EXPECT_STREQ(cFilePath("C:\\work\\"), "C:\\work\\");
  EXPECT_STREQ(cFilePath(""), "");
  cFilePath p("C:\\src\\app\\");
  EXPECT_EQ(p.Append("..\\lib\\"), 1);
  EXPECT_STREQ(p, "C:\\src\\lib\\");
  // Rooted texts and texts with a drive cannot be appended; the refusals leave the path alone, as
  // the check after them shows.
  EXPECT_EQ(p.Append("\\lib\\"), 0);
  EXPECT_EQ(p.Append("D:lib\\"), 0);
  EXPECT_EQ(p.Append(""), 1);
  EXPECT_STREQ(p, "C:\\src\\lib\\");
  EXPECT_STREQ(cFilePath(cFileSpec("c:\\a\\b.c")), "c:\\a\\");
  EXPECT_STREQ(cFilePath(cFileSpec("b.c")), "");
  EXPECT_TRUE(cFilePath("C:\\").Exists());

  pftest::TempDir t;
  t.write("one.txt", "1");
  t.write("two.txt", "2");
  t.mkdir("sub");
  cFilePath dir(t.win().c_str());
  EXPECT_TRUE(dir.Exists());
  sPathFindState st{};
  cFileSpec f;
  std::vector<std::string> files;
  for (int ok = dir.FindFirst(f, st); ok; ok = dir.FindNext(f, st)) files.push_back(f.GetFileNamePtr());
  // The order of a directory listing is not guaranteed, so the names are sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"one.txt", "two.txt"}));
  EXPECT_EQ(st.kind, 0);
  cFilePath sub;
  std::vector<std::string> dirs;
  for (int ok = dir.FindFirstDir(sub, st); ok; ok = dir.FindNextDir(sub, st)) dirs.push_back(sub.GetText());
  // The entries for the directory itself and its parent must not appear, and a found directory
  // ends in a separator.
  EXPECT_EQ(dirs, (std::vector<std::string>{t.win("sub") + "\\"}));
  AssertCatcher ac;
  sPathFindState fresh{};
  EXPECT_EQ(dir.FindNext(f, fresh), 1);  // reported, then the first file
  EXPECT_EQ(ac.count(), 1u);
  // This search was not run to its end, so it has to be closed explicitly.
  cFilePath::EndFind(fresh);
  cFilePath made(t.win("made").c_str());
  EXPECT_FALSE(made.Exists());
  EXPECT_TRUE(made.Create());
  EXPECT_TRUE(made.Exists());
  EXPECT_TRUE(made.SetCurrent());
  cFilePath rel("x\\");
  EXPECT_TRUE(rel.MakeAbsolute(cFilePath(t.win().c_str())));
  EXPECT_EQ(std::string(rel), t.win("x") + "\\");
  cFilePath dotted((t.win() + "\\.\\made").c_str());
  EXPECT_TRUE(cFilePath(t.win("made").c_str()).IsSame(dotted)) << dotted.GetText() << " " << t.win("made");
  EXPECT_EQ(cFilePath::GetVolumeFlags("Q:\\"), 8u);
}
