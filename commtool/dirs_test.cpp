// Tests of the file finder, search paths and standard directories, and of dates, rectangles and
// counted objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apphost.h"
#include "countptr.h"
#include "datetime.h"
#include "filefind.h"
#include "pftest.h"
#include "rect.h"
#include "searchpath.h"
#include "stddirs.h"
#include "testutil.h"

namespace {
// Sets a file's last-write time in local time.
void Touch(const std::string& winPath, int y, int mo, int d, int h, int mi, int s) {
  // The weekday, third in the structure, can stay 0 because SystemTimeToFileTime ignores it.
  SYSTEMTIME st{static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d), static_cast<WORD>(h),
                static_cast<WORD>(mi), static_cast<WORD>(s), 0};
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  // File times are stored in UTC, so the local value has to be converted before it is set.
  LocalFileTimeToFileTime(&local, &utc);
  HANDLE f = CreateFileA(winPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(f, nullptr, nullptr, &utc);
  CloseHandle(f);
}

// Records what the finder reports. FoundFile returns 1 so that the walk goes on past a match, and
// EnterDirectory returns 0 when stopAtDir is set, which ends the run.
struct Collector : cFileFinder {
  std::vector<std::string> found, entered;
  int stopAtDir = 0;
  int FoundFile() override {
    found.push_back(m_current.GetFileNamePtr());
    return 1;
  }
  int EnterDirectory(const cFilePath& d) override {
    entered.push_back(d.GetText());
    return stopAtDir ? 0 : 1;
  }
};
}  // namespace

TEST(FileFinder, PatternsAndFilters) {
  pftest::TempDir t;
  t.write("a.h", "x");
  t.write("b.txt", "x");
  t.write("late.c", "x");
  t.write("early.c", "x");
  Touch(t.win("late.c"), 2003, 1, 1, 13, 0, 0);
  Touch(t.win("early.c"), 2003, 1, 1, 12, 15, 0);
  Touch(t.win("a.h"), 1997, 3, 7, 9, 0, 0);
  Collector c;
  c.SetDirectory(cFilePath(t.win().c_str()));
  c.SetPatterns("*.c;*.h", ";");
  cStr pats;
  EXPECT_EQ(c.GetPatterns(pats), 1);
  EXPECT_STREQ(pats, "*.c;*.h");
  EXPECT_EQ(c.Run(), 1);
  // Sorted because the order in which the files are reported is not under test.
  std::sort(c.found.begin(), c.found.end());
  EXPECT_EQ(c.found, (std::vector<std::string>{"a.h", "early.c", "late.c"}));
  // After 12:30 PM.
  c.found.clear();
  c.m_timeRelation = cFileFinder::kGreater;
  c.m_hour = 12;
  c.m_minute = 30;
  // With the afternoon flag, 12:30 means half past noon: early.c at 12:15 is left out and late.c
  // at 13:00 passes.
  c.m_afternoon = 1;
  c.SetPatterns("*.c", nullptr);
  c.Run();
  EXPECT_EQ(c.found, (std::vector<std::string>{"late.c"}));
  // Dated 7 March 1997.
  c.found.clear();
  // A relation of 0 switches that filter off, so from here only the date decides.
  c.m_timeRelation = 0;
  c.m_dateRelation = cFileFinder::kEqual;
  c.m_day = 7;
  c.m_month = 3;
  c.m_year = 97;
  c.SetPatterns("*.*", nullptr);
  c.Run();
  EXPECT_EQ(c.found, (std::vector<std::string>{"a.h"}));
  // Read-only files only.
  c.found.clear();
  c.m_dateRelation = 0;
  SetFileAttributesA(t.win("b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  c.m_readOnly = 1;
  c.Run();
  SetFileAttributesA(t.win("b.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(c.found, (std::vector<std::string>{"b.txt"}));
  std::string many;
  // Seventeen patterns, p0 to p16, go in; p15 is kept and p16 is not, so the list ends at sixteen.
  for (int i = 0; i < 17; ++i) many += "p" + std::to_string(i) + ";";
  c.SetPatterns(many.c_str(), ";");
  c.GetPatterns(pats);
  EXPECT_EQ(std::string(pats).find("p16"), std::string::npos);
  EXPECT_NE(std::string(pats).find("p15"), std::string::npos);
}

TEST(FileFinder, TheDefaultFinderStopsAtTheFirstFileAndDirectoriesCanEndTheWalk) {
  pftest::TempDir t;
  t.write("one/deep/target.h", "x");
  t.write("two/other.h", "x");
  cFileFinder f;
  f.SetDirectory(cFilePath(t.win().c_str()));
  f.SetPatterns("target.h", nullptr);
  f.m_recurse = 1;
  // The base finder stops at its first match, so 0 here means that the file was found and is in
  // m_result.
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(std::string(f.m_result.GetPathPtr()), t.win("one\\deep\\target.h"));
  Collector c;
  c.SetDirectory(cFilePath(t.win().c_str()));
  c.SetPatterns("*.h", nullptr);
  c.m_recurse = 1;
  // The first directory offered is refused, and that ends the run before a file is reported.
  c.stopAtDir = 1;
  EXPECT_EQ(c.Run(), 0);
  EXPECT_EQ(c.entered.size(), 1u);
  EXPECT_TRUE(c.found.empty());
  cFileFinder none;
  none.SetDirectory(cFilePath(t.win().c_str()));
  // This is the same 0 that a match gives above, so the return value alone does not tell a hit
  // from a run without patterns.
  EXPECT_EQ(none.Run(), 0);  // no patterns
}

TEST(SearchPath, FindsAlongTheEntries) {
  pftest::TempDir t;
  t.write("INC/both.h", "1");
  t.write("SRC/both.h", "2");
  t.write("SRC/lib/only.h", "3");
  t.write("INC/sys/types.h", "4");
  cSearchPath p(1);
  p.AddDirectory(t.win("INC").c_str());
  // The plus at the end lets the search go below SRC, which is how only.h is found in SRC\lib.
  p.AddDirectory((t.win("SRC") + "+").c_str());
  cFileSpec out;
  EXPECT_EQ(p.FindFile(cFileSpec("only.h"), out, nullptr), 1);
  EXPECT_EQ(std::string(out.GetPathPtr()), t.win("SRC\\lib\\only.h"));
  // Both directories hold this name, and the entry added first wins.
  EXPECT_EQ(p.FindFile(cFileSpec("both.h"), out, nullptr), 1);
  EXPECT_EQ(std::string(out.GetPathPtr()), t.win("INC\\both.h"));
  // A name with a directory part is looked up relative to the entry, so INC needs no plus for
  // this.
  EXPECT_EQ(p.FindFile(cFileSpec("sys\\types.h"), out, nullptr), 1);
  EXPECT_EQ(std::string(out.GetPathPtr()), t.win("INC\\sys\\types.h"));
  // Overrides the plus on SRC, so only.h one level down is no longer found.
  p.AllowSubdirectories(0);
  EXPECT_EQ(p.FindFile(cFileSpec("only.h"), out, nullptr), 0);
  EXPECT_EQ(p.Contains(cFilePath(t.win("INC").c_str())), 1);
  // Lower-case inc matches INC, and neither the subdirectory x nor main.c was ever created.
  EXPECT_EQ(p.IsUnder((t.win("inc") + "\\x\\main.c").c_str()), 1);
  EXPECT_EQ(p.IsUnder("c:\\elsewhere\\a.c"), 0);
  cSearchPath q;
  // The quotes are dropped from the stored entry and a closing backslash is added.
  q.AddDirectory("\"C:\\Program Files\\X\"");
  EXPECT_STREQ(q.GetAt(0), "C:\\Program Files\\X\\");
  q.Clear();
  EXPECT_EQ(q.GetCount(), 0u);
}

namespace {
// A minimal owner for cStdDirs. It counts references but never deletes itself, so it can live on
// the stack.
struct Owner : iUnknown {
  int refs = 0;
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
};
// Copies the text and frees the getter's buffer, so a result may be passed here only once. A null
// becomes readable text and fails the comparison instead of crashing it.
std::string Take(char* p) {
  std::string s(p ? p : "<null>");
  MemFree(p);
  return s;
}
}  // namespace

TEST(StdDirs, SettingsFileAndEnvironment) {
  char win[MAX_PATH];
  GetWindowsDirectoryA(win, sizeof win);
  std::string qn = std::string(win) + "\\qn.ini";
  // The %@P% is replaced by the program directory, as the check of GetIncludePath shows.
  WritePrivateProfileStringA("Environment", "INCLUDE", "%@P%\\INCLUDE", qn.c_str());
  // The SRC variable set below has to win over this entry, so this value must not turn up.
  WritePrivateProfileStringA("Environment", "SRC", "c:\\never", qn.c_str());
  SetEnvironmentVariableA("JAVAINC", "c:\\inc;%TOOLROOT%\\inc");
  // With TOOLROOT unset its reference expands to nothing, which leaves \inc as the second part of
  // the Java path.
  SetEnvironmentVariableA("TOOLROOT", nullptr);
  SetEnvironmentVariableA("SOURCE", nullptr);
  SetEnvironmentVariableA("SRC", "c:\\src");
  SetEnvironmentVariableA("NESTED", "a%B%c");
  // Expansion is nested: HELP brings in a%B%c from NESTED, and the %B% inside it then vanishes,
  // which gives ac\help.
  SetEnvironmentVariableA("HELP", "%NESTED%\\help");
  // A TMP that names no existing directory is not used; the Windows directory is expected in its
  // place.
  SetEnvironmentVariableA("TMP", "c:\\no\\such\\dir");
  Owner owner;
  cStdDirs dirs(&owner);
  cFilePath prog;
  dirs.GetProgramDirectory(&prog);
  std::string progText = prog.GetText();
  ASSERT_FALSE(progText.empty());
  char* text = nullptr;
  dirs.GetIncludePath(&text);
  EXPECT_EQ(Take(text), progText + "INCLUDE");
  dirs.GetJavaIncludePath(&text);
  EXPECT_EQ(Take(text), "c:\\inc;\\inc");
  dirs.GetSourcePath(&text);
  EXPECT_EQ(Take(text), "c:\\src");
  dirs.GetHelpPath(&text);
  EXPECT_EQ(Take(text), "ac\\help");
  dirs.GetWindowsDirectory(&text);
  EXPECT_EQ(Take(text), win);
  cFilePath temp;
  dirs.GetTempDirectory(&temp);
  EXPECT_EQ(std::string(temp), std::string(win) + "\\");
  EXPECT_EQ(std::string(dirs.GetSettingsFile().GetPathPtr()), qn);
  dirs.AddRef();
  // AddRef on dirs is passed on to its owner. Building dirs left no reference behind, or the count
  // would be 2.
  EXPECT_EQ(owner.refs, 1);
  dirs.Release();
  SetEnvironmentVariableA("TMP", nullptr);
  DeleteFileA(qn.c_str());
}

// The editor's own files go to the user's Windows directory, never beside the installed programs;
// the user's key directory starts as a copy of the installed key files and then stays the user's.
TEST(StdDirs, TheEditorsFilesAreTheUsersOwn) {
  const std::string installed = pftest::ProgramDir() + "/KEYS/default.key";
  std::ifstream in(installed, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no key file installed at " << installed;
  std::string defaults((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string userKeys = pftest::LayerHome() + "/windows/KEYS";
  // Removed first so that GetKeyDirectory has to make the copy; with an old directory in place the
  // comparison would prove nothing about copying.
  pftest::RemoveTree(userKeys);
  char win[MAX_PATH];
  GetWindowsDirectoryA(win, sizeof win);
  const std::string windows = std::string(win) + "\\";
  Owner owner;
  {
    cStdDirs dirs(&owner);
    char* text = nullptr;
    dirs.GetWritableDirectory(&text);
    // This getter returns the path without a closing backslash, unlike the cFilePath results
    // below.
    EXPECT_EQ(Take(text) + "\\", windows);
    cFilePath macros, keys;
    EXPECT_EQ(dirs.GetMacroDirectory(&macros), CT_S_OK);
    EXPECT_EQ(std::string(macros), windows);
    dirs.GetKeyDirectory(&keys);
    EXPECT_EQ(std::string(keys), windows + "KEYS\\");
  }
  std::ifstream copied(userKeys + "/default.key", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>()), defaults);
  std::ofstream(userKeys + "/default.key", std::ios::binary | std::ios::trunc) << "mine";
  {
    // A new object, so that the second answer cannot rest on anything the first one remembered.
    cStdDirs dirs(&owner);
    cFilePath keys;
    dirs.GetKeyDirectory(&keys);
  }
  std::ifstream kept(userKeys + "/default.key", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "mine")
      << "the installed file copied over the user's own";
  pftest::RemoveTree(userKeys);
}

TEST(StdDirs, WriteProbeNeverTouchesAPlantedFile) {
  pftest::TempDir t;
  cFilePath dir(t.win().c_str());
  EXPECT_TRUE(ProbeWritable(dir));
  EXPECT_FALSE(t.exists("~eraseme.tmp"));
  // With its file name already taken, the probe must still find the directory writable and leave
  // these contents as they are.
  t.write("~eraseme.tmp", "someone else's");
  EXPECT_TRUE(ProbeWritable(dir));
  EXPECT_EQ(t.read("~eraseme.tmp"), "someone else's");
  EXPECT_FALSE(ProbeWritable(cFilePath(t.win("missing").c_str())));
  cFilePath tmp;
  SetEnvironmentVariableA("TMP", t.win().c_str());
  GetTempPathFromEnvironment(tmp);
  EXPECT_EQ(std::string(tmp), t.win() + "\\");
  SetEnvironmentVariableA("TMP", "c:\\no\\such");
  SetEnvironmentVariableA("TEMP", nullptr);
  GetTempPathFromEnvironment(tmp);
  // With TMP pointing nowhere and TEMP unset, the root of drive C is the last resort.
  EXPECT_STREQ(tmp, "C:\\");
  SetEnvironmentVariableA("TMP", nullptr);
}

TEST(DateTime, PackingAndTexts) {
  cDateTime d;
  cStr s;
  // Midnight and noon are included because a plain remainder by 12 would print them as 0.
  struct T {
    int h, m;
    const char* text;
  } times[] = {{13, 5, "1:05pm"}, {0, 0, "12:00am"}, {12, 30, "12:30pm"}, {11, 59, "11:59am"}};
  for (const T& t : times) {
    d.hour = static_cast<int16_t>(t.h);
    d.minute = static_cast<int16_t>(t.m);
    d.GetTimeText(&s);
    EXPECT_STREQ(s, t.text);
  }
  // Months count from 0, so 2 is March and prints as 03.
  d.month = 2;
  d.day = 7;
  d.year = 97;
  d.GetDateText(&s);
  EXPECT_STREQ(s, "03-07-97");
  d.month = 0, d.day = 1, d.year = 3, d.hour = 0, d.minute = 0;
  EXPECT_STREQ(d.Format(&s), "01-01-03 12:00am");
  // The packed year counts from 1980: 2000 is stored as 20 and comes back as 0, and 2099 is stored
  // as 119, which still fits in seven bits, and comes back as 99.
  d.SetDosDateTime(((2000u - 1980) << 25) | (1u << 21) | (1u << 16));
  EXPECT_EQ(d.year, 0);
  d.SetDosDateTime(((2099u - 1980) << 25) | (12u << 21) | (31u << 16));
  EXPECT_EQ(d.year, 99);
  // The 15 is in units of two seconds; it reads as 30 and is halved again when packed.
  d.SetDosDateTime((10u << 11) | (20u << 5) | 15u);
  EXPECT_EQ(d.second, 30);
  EXPECT_EQ(d.GetDosDateTime() & 0xFFFF, (10u << 11) | (20u << 5) | 15u);
  // Two digits cover just these hundred years, 1980 to 2079. The 2099 above would not survive the
  // round trip, since 99 packs again as 1999.
  for (uint32_t y = 0; y < 100; ++y) {
    uint32_t v = (y << 25) | (6u << 21) | (15u << 16) | (23u << 11) | (59u << 5) | 29u;
    d.SetDosDateTime(v);
    EXPECT_EQ(d.GetDosDateTime(), v) << 1980 + y;
  }
  struct tm tmv;
  // The fields still hold the last value of the loop, 15 June 2079 at 23:59:58, and June is month
  // 5 counted from 0.
  d.ToTm(&tmv);
  EXPECT_EQ(tmv.tm_hour, 23);
  EXPECT_EQ(tmv.tm_mon, 5);
  d.SetNow();
  EXPECT_GE(d.month, 0);
}

TEST(Rect, NormalisingOntoThe640By480Screen) {
  ScreenSize[0] = 640;
  ScreenSize[1] = 480;
  // The empty first rectangle becomes 213 by 160, a third of the screen each way. In the second,
  // 487 is 700 less 213 and 340 is 500 less 160, while right and bottom are cut to the screen
  // edge.
  struct Case {
    RECT in, out;
  } cases[] = {{{10, 10, 0, 0}, {10, 10, 223, 170}},
               {{600, 400, 700, 500}, {487, 340, 640, 480}},
               {{10, 10, 400, 300}, {10, 10, 400, 300}}};
  for (const Case& c : cases) {
    RECT r = c.in;
    NormalizeWindowRect(r);
    EXPECT_TRUE(cRect(r) == c.out) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  cRect a(0, 0, 10, 10), b(5, 5, 20, 20), i;
  EXPECT_TRUE(i.Intersect(a, b));
  EXPECT_TRUE(i == cRect(5, 5, 10, 10));
  EXPECT_TRUE((a | b) == cRect(0, 0, 20, 20));
  // A miss also empties i, which still held the overlap found before.
  EXPECT_FALSE(i.Intersect(a, cRect(11, 11, 12, 12)));
  EXPECT_TRUE(i.IsEmpty());
  EXPECT_TRUE(a.PtInRect(POINT{0, 0}));
  // The left and top edges belong to the rectangle, the right and bottom ones do not.
  EXPECT_FALSE(a.PtInRect(POINT{10, 0}));
  // The in-place forms read this rectangle as a source while writing it.
  cRect c = a;
  c &= b;
  EXPECT_TRUE(c == cRect(5, 5, 10, 10));
  c |= cRect(0, 0, 1, 1);
  EXPECT_TRUE(c == cRect(0, 0, 10, 10));
  c |= cRect();
  EXPECT_TRUE(c == cRect(0, 0, 10, 10));
  // The move gives (3, -2, 13, 8); growing by 1 sideways and 2 up and down then gives (2, -4, 14,
  // 10).
  c += POINT{3, -2};
  c.Inflate(1, 2);
  EXPECT_TRUE(c == cRect(2, -4, 14, 10));
  EXPECT_TRUE(c != a);
  // Coordinates are written as 16-bit values, one to a line: 70000 less 65536 is 4464, while -5
  // fits and stays.
  std::string text = WriteTextStore([](cOTextFileStore& s) { WritePoint(s, POINT{70000, -5}); });
  EXPECT_EQ(text, "4464\n-5\n");
}

namespace {
// The tally is static because the object itself is gone when the test reads it.
struct Counted : cCountedObject {
  static int destroyed;
  ~Counted() override { ++destroyed; }
};
int Counted::destroyed = 0;
}  // namespace

TEST(CountedObject, ReferencesAndHolders) {
  Counted* c = new Counted;
  // Starts out non-null, so that the check below proves a failed query clears it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(c->QueryInterface(2, &out), CT_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // A new object has no references; the successful query below adds the one that this test holds
  // until the final Release.
  EXPECT_EQ(c->GetRefCount(), 0u);
  EXPECT_EQ(c->QueryInterface(1, &out), CT_S_OK);
  EXPECT_EQ(out, static_cast<iUnknown*>(c));
  EXPECT_EQ(c->GetRefCount(), 1u);
  {
    cIfacePtr<iUnknown> h;
    h.QueryFrom(1, c);
    EXPECT_EQ(c->GetRefCount(), 2u);
    // Assigning the object already held must not change the count.
    h.Assign(c);
    EXPECT_EQ(c->GetRefCount(), 2u);
    cIfacePtr<iUnknown> copy(h);
    EXPECT_EQ(c->GetRefCount(), 3u);
    // Clear gives up the copy's reference at once, and h gives up its own at the end of the block,
    // which brings the count back to 1.
    EXPECT_EQ(copy.Clear(0), 0);
    EXPECT_EQ(copy.Get(), nullptr);
  }
  EXPECT_EQ(c->GetRefCount(), 1u);
  cIfacePtr<iUnknown> failed;
  // An unknown id leaves the holder null. That matters here because the holder outlives c and must
  // not release it.
  failed.QueryFrom(9, c);
  EXPECT_EQ(failed.Get(), nullptr);
  Counted::destroyed = 0;
  EXPECT_EQ(c->Release(), 0u);
  EXPECT_EQ(Counted::destroyed, 1);
}
