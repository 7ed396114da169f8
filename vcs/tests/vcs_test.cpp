// The version-control library: revision numbers, packed times and the archive file (with damaged
// files), then its entries as a caller binds them, checked against RCS (ci/co), diff, diff3 and
// merge where those tools are installed.
#include <gtest/gtest.h>
#include <windows.h>

#include <pf/bytes.h>
#include <pf/crt.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive.h"
#include "pffuzz.h"
#include "pftest.h"
#include "textdiff.h"
#include "vcslib.h"

int PfFuzzVcsArchive(const uint8_t* data, size_t size);

namespace {

using namespace vcslib;

TEST(VcsRevisions, ParseAndCompare) {
  struct Case {
    const char* text;
    int count;
  } cases[] = {{"1.0", 2}, {"1.2.3.4", 4}, {"32767.0", 2}, {"1.2.3", 0}, {"1", 0},     {"1.", 0},  {".1", 0},
               {"1..2", 0}, {"32768.1", 0}, {"a.b", 0},     {"1.2 ", 0}, {"1.2.3.4.5", 0}, {"", 0}, {"-1.2", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseRevision(c.text).count, c.count) << c.text;
  EXPECT_EQ(ParseRevision("1.2.10.0").Text(), "1.2.10.0");
  EXPECT_LT(CompareRevisions(ParseRevision("1.2"), ParseRevision("1.2.1.0")), 0);
  EXPECT_GT(CompareRevisions(ParseRevision("1.10"), ParseRevision("1.9")), 0);
}

TEST(VcsRevisions, PackedTimeBitsAreExact) {
  // 2026-12-19 21:37:58: year-1980 = 46 in bits 0-6, month 12 in 7-10, day 19 in 11-15, hour 21 in
  // 16-20, minute 37 in 21-26, 58/2 = 29 in 27-31.
  const uint32_t v = PackTime({2026, 12, 19, 21, 37, 58});
  EXPECT_EQ(v, 46u | (12u << 7) | (19u << 11) | (21u << 16) | (37u << 21) | (29u << 27));
  PackedTime t = UnpackTime(v);
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 19);
  EXPECT_EQ(t.hour, 21);
  EXPECT_EQ(t.minute, 37);
  EXPECT_EQ(t.second, 58);
  EXPECT_EQ(UnpackTime(PackTime({1980, 1, 1, 0, 0, 1})).second, 0);  // two-second steps
}

Archive Sample() {
  Archive a;
  a.workName = "main.c";
  a.description = "the main file";
  Revision r1{ParseRevision("1.0"), PackTime({2026, 1, 2, 3, 4, 6}), "ann", "first\n", "int x;\n"};
  Revision r2{ParseRevision("1.1"), PackTime({2026, 1, 3, 3, 4, 6}), "ann", "second\n", "int x;\nint y;\n"};
  Revision b1{ParseRevision("1.0.1.0"), PackTime({2026, 1, 4, 3, 4, 6}), "bob", "", "int z;\n"};
  a.Insert(r2);
  a.Insert(b1);
  a.Insert(r1);
  a.labels.push_back({"Beta 1", "1.0"});
  a.locks.push_back({"bob", "1"});
  return a;
}

TEST(VcsArchive, RoundTripAndOrder) {
  const Archive a = Sample();
  EXPECT_EQ(a.revisions[0].number.Text(), "1.0");
  EXPECT_EQ(a.revisions[1].number.Text(), "1.0.1.0");
  EXPECT_EQ(a.revisions[2].number.Text(), "1.1");
  EXPECT_EQ(a.LatestTrunk()->number.Text(), "1.1");
  EXPECT_EQ(a.Resolve("Beta 1")->text, "int x;\n");
  EXPECT_TRUE(a.HasBranches(ParseRevision("1.0")));
  const std::string bytes = Serialize(a);
  pf::Result<Archive> back = Parse(bytes);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(Serialize(back.value()), bytes);
  EXPECT_EQ(back->locks[0].user, "bob");
  EXPECT_EQ(back->labels[0].name, "Beta 1");
}

// Every damaged form of a good archive is refused with a message: each cut, each flipped byte.
TEST(VcsArchive, DamagedFilesAreRefused) {
  const std::string bytes = Serialize(Sample());
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    pf::Result<Archive> r = Parse(std::string_view(bytes).substr(0, cut));
    ASSERT_FALSE(r.ok()) << "cut at " << cut;
    EXPECT_FALSE(r.error().message.empty());
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string bad = bytes;
    bad[at] = char(bad[at] ^ 0x41);
    EXPECT_FALSE(Parse(bad).ok()) << "byte " << at;
  }
}

// A work-file name that would leave the destination folder is refused even with a good check word.
TEST(VcsArchive, WorkNamesStayInTheirFolder) {
  for (const char* name : {"..\\evil.c", "../evil.c", "C:evil.c", "\\evil.c", "..", ".", "", "a\tb", "x.c."}) {
    Archive a = Sample();
    a.workName = name;
    EXPECT_FALSE(Parse(Serialize(a)).ok()) << name;
  }
  EXPECT_TRUE(IsPlainName("main.c"));
}

TEST(VcsArchive, FuzzInputsReplay) {
  pftest::TempDir keep;
  std::vector<std::string> ran = pftest::ReplayFuzzFolder(VCS_FUZZ_DIR, PfFuzzVcsArchive);
  EXPECT_FALSE(ran.empty());
}

TEST(VcsDiff, MergeTable) {
  struct Case {
    const char *mine, *base, *theirs, *merged;
    int conflicts;
  } cases[] = {
      {"a\nB\nc\nd\ne\n", "a\nb\nc\nd\ne\n", "a\nb\nc\nd\nE\n", "a\nB\nc\nd\nE\n", 0},
      {"a\nB\nc\nd\ne\n", "a\nb\nc\nd\ne\n", "a\nB\nc\nd\nE\n", "a\nB\nc\nd\nE\n", 0},  // the same change once
      {"a\nB\nc\n", "a\nb\nc\n", "a\nX\nc\n", "a\n<<<<<<< w\nB\n=======\nX\n>>>>>>> t\nc\n", 1},
      {"a\nB\nc\nd\n", "a\nb\nc\nd\n", "a\nb\nC\nd\n", "a\n<<<<<<< w\nB\nc\n=======\nb\nC\n>>>>>>> t\nd\n", 1},
      {"", "", "x\n", "x\n", 0},
      {"a\n", "a\n", "", "", 0},
  };
  for (const Case& c : cases) {
    int n = -1;
    EXPECT_EQ(Merge3(c.mine, c.base, c.theirs, "w", "t", &n), c.merged) << c.mine << "|" << c.theirs;
    EXPECT_EQ(n, c.conflicts);
  }
}

// ---- the library through its table ----

class VcsLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    char win[MAX_PATH];
    ASSERT_GT(pf_windows_path(VCS_LIBRARY, win, sizeof win), 0u);
    module_ = LoadLibraryA(win);
    ASSERT_NE(module_, nullptr);
    auto table = reinterpret_cast<const EntryPoint* (*)(int32_t*)>(GetProcAddress(module_, "VcsEntryTable"));
    ASSERT_NE(table, nullptr);
    int32_t count = 0;
    e_ = table(&count);
    ASSERT_EQ(count, kEntryCount);
    dir_.write("project/main.c", "int main(void) {\n  return 0;\n}\n");
    dir_.write("project/vcs.cfg", "# archives of the project\nVCSDIR = archives\n");
    SetCurrentDirectoryA(dir_.win("project").c_str());
    int32_t opened = Call<OpenProc>(0, "ide");
    ASSERT_TRUE(opened == kVcsOk || opened == kVcsAlreadyOpen);
    char buffer[2048];
    ASSERT_EQ(Call<ReadConfigProc>(1, 0, 2048, buffer, dir_.win("project\\vcs.cfg").c_str()), kVcsOk);
  }
  void TearDown() override {
    SetCurrentDirectoryA(pftest::Tree().empty() ? "C:\\" : "C:\\");
    if (module_) FreeLibrary(module_);
  }
  template <class P, class... A>
  int32_t Call(int pos, A... args) {
    return reinterpret_cast<P>(e_[pos])(args...);
  }
  std::string Work(const char* name = "main.c") { return dir_.win(std::string("project\\") + name); }
  int32_t Create(const char* name = "main.c") { return Call<CreateProc>(14, 0, 0, 0, "the main file", 0, Work(name).c_str()); }
  int32_t Put(const char* name = "main.c", const char* revision = nullptr, int32_t flags = kPutBase,
              const char* label = nullptr) {
    return Call<PutProc>(15, flags, 0, 0, 0, label, 0, "a change", revision, name, 0, 0, -1);
  }
  int32_t Get(const char* revision, const char* archive = "main.c_v", int32_t flags = kGetBase | kGetWritable,
              const char* date = nullptr) {
    return Call<GetProc>(13, flags, 0, 0, 0, 0, date, revision, dir_.win("project").c_str(), archive, -1);
  }
  int32_t Info(uint8_t* record, const char* revision = nullptr) {
    uint16_t n = 1;
    return Call<ArchiveInfoProc>(5, 1, record, &n, revision, Work().c_str(), -1);
  }
  std::string InfoRevision(const char* revision = nullptr) {
    uint8_t record[kInfoSize];
    if (Info(record, revision) != kVcsOk) return "error";
    return reinterpret_cast<const char*>(record + kInfoRevision);
  }
  void Edit(const char* text, const char* name = "main.c") { dir_.write(std::string("project/") + name, text); }
  std::string Archive() { return dir_.read("project/archives/main.c_v"); }

  HMODULE module_ = nullptr;
  const EntryPoint* e_ = nullptr;
  pftest::TempDir dir_;
};

TEST_F(VcsLibrary, SessionConfigurationAndErrorTexts) {
  EXPECT_EQ(Call<OpenProc>(0, "ide"), kVcsAlreadyOpen);
  char dir[260];
  ASSERT_EQ(Call<ConfigItemProc>(3, 260, dir, 49), kVcsOk);
  EXPECT_STREQ(dir, dir_.win("project\\archives").c_str());
  EXPECT_EQ(Call<ConfigItemProc>(3, 260, dir, 50), kVcsBadArgument);
  EXPECT_NE(Call<VersionProc>(17, 0xA901), 0);
  EXPECT_EQ(Call<VersionProc>(17, 0xA900), 0);
  EXPECT_EQ(Call<ReservedProc>(16), kVcsNotSupported);
  for (int32_t code : {0, 2, 14, 20, 30, 42, 48, 3, 999}) {
    char text[260];
    Call<ErrorTextProc>(2, 260, text, code);
    EXPECT_EQ(std::string(text).substr(0, 7), "VCSERR_") << code;
    EXPECT_EQ(std::string(text).find(' '), std::string::npos) << text;
  }
  char text[260];
  Call<ErrorTextProc>(2, 260, text, 30);
  EXPECT_STREQ(text, "VCSERR_LOCKED_BY_ANOTHER_USER");

  // Configuration files: the archive directory anywhere (relative to the file's folder or a full
  // path), unknown keys, the access list, a directory whose parent is missing.
  struct Cfg {
    std::string text;
    int32_t code;
    std::string dir;  // the archive directory it names, when read
  } cfgs[] = {{"VCSDIR = ..\\elsewhere\n", kVcsOk, dir_.win("elsewhere")},
              {"VCSDIR = " + dir_.win("shared") + "\\\n", kVcsOk, dir_.win("shared")},
              {"VCSDIR = \"" + dir_.win("with blank") + "\"\n", kVcsOk, dir_.win("with blank")},
              {"VCSDIR = a\\..\\archives\n", kVcsOk, dir_.win("project\\archives")},
              {"VCSDIR =\n", kVcsBadConfiguration, ""},
              {"COLOUR = red\n", kVcsBadConfiguration, ""},
              {"ACCESSLIST = ..\\users\n", kVcsBadConfiguration, ""},
              {"ACCESSLIST = users.txt\n", kVcsAccessNotEnabled, ""},
              {"VCSDIR = sub\\deeper\n", kVcsCannotWrite, ""},
              {"\n; empty\n", kVcsOk, dir_.win("project")}};
  dir_.write("project/users.txt", "nobody\nsomeone-else\n");
  for (const Cfg& c : cfgs) {
    dir_.write("project/other.cfg", c.text);
    char buffer[2048];
    EXPECT_EQ(Call<ReadConfigProc>(1, 0, 2048, buffer, dir_.win("project\\other.cfg").c_str()), c.code) << c.text;
    if (c.code != kVcsOk) continue;
    char named[260] = "";
    ASSERT_EQ(Call<ConfigItemProc>(3, 260, named, 49), kVcsOk);
    EXPECT_EQ(lstrcmpiA(named, c.dir.c_str()), 0) << c.text << " named " << named;
    EXPECT_TRUE(GetFileAttributesA(named) & FILE_ATTRIBUTE_DIRECTORY) << named;
  }
  char buffer[2048];
  EXPECT_EQ(Call<ReadConfigProc>(1, 0, 2048, buffer, dir_.win("project\\none.cfg").c_str()), kVcsFileNotFound);
  // Listed in the access list (any case), the user is let in.
  char user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  dir_.write("project/users.txt", std::string("nobody\n") + CharUpperA(user) + "\n");
  dir_.write("project/other.cfg", "ACCESSLIST = users.txt\nVCSDIR = archives\n");
  EXPECT_EQ(Call<ReadConfigProc>(1, 0, 2048, buffer, dir_.win("project\\other.cfg").c_str()), kVcsOk);
}

TEST_F(VcsLibrary, PutsMakeTrunkAndBranchRevisionsWithTimesAndRecords) {
  EXPECT_EQ(Put(), kVcsFileNotFound);  // no archive yet
  ASSERT_EQ(Create(), kVcsOk);
  EXPECT_EQ(Create(), kVcsArchiveExists);
  uint8_t record[kInfoSize];
  EXPECT_EQ(Info(record), kVcsNoSuchRevision);
  ASSERT_EQ(Put(), kVcsOk);
  ASSERT_EQ(Info(record), kVcsOk);
  // The record, field by field: its size, counts, the time word at 12 equal to the work file's
  // modification time, the revision text at 18.
  pf::ByteReader r(record, sizeof record);
  EXPECT_EQ(r.U32At(0), kInfoSize);
  EXPECT_EQ(r.U32At(4), 1u);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(Work().c_str(), GetFileExInfoStandard, &data));
  FILETIME local;
  SYSTEMTIME st;
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &st);
  PackedTime t = UnpackTime(r.U32At(kInfoTime));
  EXPECT_EQ(t.year, st.wYear);
  EXPECT_EQ(t.month, st.wMonth);
  EXPECT_EQ(t.day, st.wDay);
  EXPECT_EQ(t.hour, st.wHour);
  EXPECT_EQ(t.minute, st.wMinute);
  EXPECT_EQ(t.second, st.wSecond / 2 * 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + kInfoRevision), "1.0");

  Edit("int main(void) {\n  return 1;\n}\n");
  ASSERT_EQ(Put(), kVcsOk);
  EXPECT_EQ(InfoRevision(), "1.1");
  ASSERT_EQ(Put("main.c", nullptr, kPutBase | kPutNewBranch), kVcsOk);
  EXPECT_EQ(InfoRevision("1.1.1.0"), "1.1.1.0");
  EXPECT_EQ(Put("main.c", "1.1.1.1"), kVcsOk);
  EXPECT_EQ(Put("main.c", "1.1.1.1"), kVcsRevisionExists);
  EXPECT_EQ(Put("main.c", "1.5.1.0"), kVcsNoSuchRevision);  // a branch of no trunk revision
  EXPECT_EQ(Put("main.c", "1.0"), kVcsRevisionExists);
  EXPECT_EQ(Put("main.c", "0.5"), kVcsBadRevision);          // behind the latest trunk
  EXPECT_EQ(Put("main.c", "x.y"), kVcsBadRevision);
  EXPECT_EQ(Put("..\\main.c"), kVcsBadArgument);
  EXPECT_EQ(InfoRevision(), "1.1");  // branches do not move the trunk
  EXPECT_EQ(Put("main.c", "2.0", kPutBase, "Release 2"), kVcsOk);
  EXPECT_EQ(InfoRevision("Release 2"), "2.0");
}

TEST_F(VcsLibrary, GetsByRevisionLabelAndDateAndKeepsNamesInTheirFolder) {
  ASSERT_EQ(Create(), kVcsOk);
  ASSERT_EQ(Put(), kVcsOk);
  char label[] = "First";
  ASSERT_EQ(Call<LabelProc>(4, kLabelAssign, 0, label, Work().c_str(), -1), kVcsOk);
  EXPECT_EQ(Call<LabelProc>(4, kLabelAssign, 0, "1.2", Work().c_str(), -1), kVcsBadLabel);
  Edit("changed\n");
  ASSERT_EQ(Put(), kVcsOk);
  EXPECT_EQ(Call<LabelProc>(4, kLabelAssign, 0, label, Work().c_str(), -1), kVcsLabelExists);
  ASSERT_EQ(Get("First"), kVcsOk);
  EXPECT_EQ(dir_.read("project/main.c"), "int main(void) {\n  return 0;\n}\n");
  ASSERT_EQ(Get(nullptr, "main.c_v", kGetBase | kGetReadOnly), kVcsOk);
  EXPECT_EQ(dir_.read("project/main.c"), "changed\n");
  EXPECT_TRUE(GetFileAttributesA(Work().c_str()) & FILE_ATTRIBUTE_READONLY);
  // A get over a read-only work file replaces it.
  ASSERT_EQ(Get("1.0"), kVcsOk);
  EXPECT_EQ(dir_.read("project/main.c"), "int main(void) {\n  return 0;\n}\n");
  EXPECT_FALSE(GetFileAttributesA(Work().c_str()) & FILE_ATTRIBUTE_READONLY);
  // The fetched file carries the revision's time, so it reads as unchanged.
  uint8_t record[kInfoSize];
  ASSERT_EQ(Info(record, "1.0"), kVcsOk);
  pf::ByteReader r(record, sizeof record);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(Work().c_str(), GetFileExInfoStandard, &data));
  FILETIME local;
  SYSTEMTIME st;
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &st);
  EXPECT_EQ(UnpackTime(r.U32At(kInfoTime)).minute, st.wMinute);
  EXPECT_EQ(UnpackTime(r.U32At(kInfoTime)).second, st.wSecond);
  // By date: a date after both puts gives the latest; one before them gives none.
  EXPECT_EQ(Get(nullptr, "main.c_v", kGetBase | kGetWritable, "12/31/2107 23:59"), kVcsOk);
  EXPECT_EQ(dir_.read("project/main.c"), "changed\n");
  EXPECT_EQ(Get(nullptr, "main.c_v", kGetBase | kGetWritable, "1990-01-01"), kVcsNoSuchRevision);
  EXPECT_EQ(Get(nullptr, "main.c_v", kGetBase | kGetWritable, "soon"), kVcsBadDate);
  EXPECT_EQ(Get("Missing"), kVcsNoSuchLabel);
  EXPECT_EQ(Get("7.0"), kVcsNoSuchRevision);
  EXPECT_EQ(Get(nullptr, "..\\archives\\main.c_v"), kVcsBadArgument);
  EXPECT_EQ(Get(nullptr, "none.c_v"), kVcsFileNotFound);
  EXPECT_EQ(Call<LabelProc>(4, kLabelRemove, 0, label, Work().c_str(), -1), kVcsOk);
  EXPECT_EQ(Call<LabelProc>(4, kLabelRemove, 0, label, Work().c_str(), -1), kVcsNoSuchLabel);
}

// A shared archive folder outside the project, named by its full path: two projects' work
// files go in and come back; the work file names inside archives never leave the destination.
TEST_F(VcsLibrary, ArchivesInASharedFolderElsewhereKeepNamesInTheirFolders) {
  dir_.write("project/shared.cfg", "VCSDIR = " + dir_.win("server\\archives") + "\n");
  ASSERT_TRUE(CreateDirectoryA(dir_.win("server").c_str(), nullptr));
  char buffer[2048];
  ASSERT_EQ(Call<ReadConfigProc>(1, 0, 2048, buffer, dir_.win("project\\shared.cfg").c_str()), kVcsOk);
  ASSERT_EQ(Create(), kVcsOk);
  ASSERT_EQ(Put(), kVcsOk);
  EXPECT_TRUE(dir_.exists("server/archives/main.c_v"));
  EXPECT_FALSE(dir_.exists("project/archives/main.c_v"));
  // A second project reads the same archives through its own configuration file.
  dir_.write("second/shared.cfg", "VCSDIR = " + dir_.win("server\\archives") + "\n");
  ASSERT_EQ(Call<ReadConfigProc>(1, 0, 2048, buffer, dir_.win("second\\shared.cfg").c_str()), kVcsOk);
  ASSERT_EQ(Call<GetProc>(13, kGetBase | kGetWritable, 0, 0, 0, 0, nullptr, nullptr, dir_.win("second").c_str(),
                          "main.c_v", -1),
            kVcsOk);
  EXPECT_EQ(dir_.read("second/main.c"), "int main(void) {\n  return 0;\n}\n");

  // Archives whose work file name would leave the destination are damaged, and nothing is
  // written; archive names given by callers are plain names of the archive folder.
  for (const char* name : {"..\\escaped.c", "sub\\x.c", "C:\\x.c", "/tmp/x.c", ".."}) {
    pf::Result<vcslib::Archive> a = Parse(dir_.read("server/archives/main.c_v"));
    ASSERT_TRUE(a.ok());
    a->workName = name;
    dir_.write("server/archives/evil.c_v", Serialize(a.value()));
    EXPECT_EQ(Call<GetProc>(13, kGetBase | kGetWritable, 0, 0, 0, 0, nullptr, nullptr, dir_.win("second").c_str(),
                            "evil.c_v", -1),
              kVcsArchiveDamaged)
        << name;
  }
  EXPECT_FALSE(dir_.exists("escaped.c"));
  EXPECT_FALSE(dir_.exists("second/sub"));
  for (const char* archive : {"..\\archives\\main.c_v", "sub\\main.c_v", "C:main.c_v"})
    EXPECT_EQ(Call<GetProc>(13, kGetBase | kGetWritable, 0, 0, 0, 0, nullptr, nullptr, dir_.win("second").c_str(),
                            archive, -1),
              kVcsBadArgument)
        << archive;
  uint16_t n = 1;
  uint8_t record[kInfoSize];
  EXPECT_EQ(Call<ArchiveInfoProc>(5, 1, record, &n, nullptr, "..\\main.c", -1), kVcsOk)
      << "a work file's archive is found by its name part";
  EXPECT_EQ(Call<PutProc>(15, kPutBase, 0, 0, 0, nullptr, 0, "x", nullptr, "..\\main.c", 0, 0, -1), kVcsBadArgument);
}

TEST_F(VcsLibrary, LocksByUserAndTheLockRecord) {
  ASSERT_EQ(Create(), kVcsOk);
  ASSERT_EQ(Put(), kVcsOk);
  const char* w = Work().c_str();
  std::string work = Work();
  uint8_t record[kLockSize];
  uint16_t n = 1;
  EXPECT_EQ(Call<LockInfoProc>(10, 144, record, &n, 0, 0, work.c_str(), -1), kVcsNotLocked);
  EXPECT_EQ(Call<UnlockProc>(12, 0, 0, work.c_str(), -1), kVcsNotLocked);
  EXPECT_EQ(Call<LockProc>(11, 0, "1", work.c_str(), -1), kVcsOk);
  EXPECT_EQ(Call<LockProc>(11, 0, nullptr, work.c_str(), -1), kVcsAlreadyLocked);
  EXPECT_EQ(Call<LockProc>(11, 0, "1;x", work.c_str(), -1), kVcsBadRevision);
  ASSERT_EQ(Call<LockInfoProc>(10, 144, record, &n, 0, 0, work.c_str(), -1), kVcsOk);
  pf::ByteReader r(record, sizeof record);
  EXPECT_EQ(r.U32At(0), kLockSize);
  uint64_t address = uint64_t(r.U32At(kLockHolderPointer)) | (uint64_t(r.U32At(kLockHolderPointer + 4)) << 32);
  EXPECT_EQ(address, reinterpret_cast<uintptr_t>(record + kLockHolder));
  char user[256];
  DWORD size = sizeof user;
  GetUserNameA(user, &size);
  EXPECT_STREQ(reinterpret_cast<const char*>(address), user);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + kLockRevision), "1");
  // A put releases the putter's lock.
  ASSERT_EQ(Put(), kVcsOk);
  EXPECT_EQ(Call<LockInfoProc>(10, 144, record, &n, 0, 0, work.c_str(), -1), kVcsNotLocked);

  // Another user's lock (written into the archive as that user's program would).
  pf::Result<vcslib::Archive> a = Parse(Archive());
  ASSERT_TRUE(a.ok());
  a->locks.push_back({"bob", ""});
  dir_.write("project/archives/main.c_v", Serialize(a.value()));
  EXPECT_EQ(Call<LockProc>(11, 0, nullptr, work.c_str(), -1), kVcsLockedByOther);
  EXPECT_EQ(Put(), kVcsLockedByOther);
  EXPECT_EQ(Call<UnlockProc>(12, 0, 0, work.c_str(), -1), kVcsLockedByOther);
  EXPECT_EQ(Call<DeleteProc>(8, 0, "1.0", work.c_str(), -1), kVcsLockedByOther);
  ASSERT_EQ(Call<LockInfoProc>(10, 144, record, &n, 0, 0, work.c_str(), -1), kVcsOk);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + kLockHolder), "bob");
  (void)w;
}

TEST_F(VcsLibrary, DeleteHistoryAndDamagedArchives) {
  ASSERT_EQ(Create(), kVcsOk);
  ASSERT_EQ(Put(), kVcsOk);
  Edit("two\n");
  ASSERT_EQ(Put(), kVcsOk);
  ASSERT_EQ(Put("main.c", "1.0.1.0"), kVcsOk);
  std::string work = Work();
  EXPECT_EQ(Call<DeleteProc>(8, 0, "1.0", work.c_str(), -1), kVcsHasBranches);
  EXPECT_EQ(Call<DeleteProc>(8, 0, "1.0.1.0", work.c_str(), -1), kVcsOk);
  EXPECT_EQ(Call<DeleteProc>(8, 0, "1.0.1.0", work.c_str(), -1), kVcsNoSuchRevision);
  EXPECT_EQ(Call<DeleteProc>(8, 0, "Nothing", work.c_str(), -1), kVcsNoSuchLabel);
  const std::string report = dir_.win("report.txt");
  ASSERT_EQ(Call<HistoryProc>(9, 0, report.c_str(), 0, 0, 0, 0, 0, 0, 0, work.c_str(), -1), kVcsOk);
  const std::string history = dir_.read("report.txt");
  EXPECT_NE(history.find("Description: the main file"), std::string::npos) << history;
  EXPECT_NE(history.find("Rev 1.1 "), std::string::npos) << history;
  EXPECT_LT(history.find("Rev 1.1 "), history.find("Rev 1.0 ")) << history;
  EXPECT_EQ(history.find("1.0.1.0"), std::string::npos) << history;

  // A damaged archive: every entry says so, and neither it nor the work file changes.
  std::string bytes = Archive();
  bytes[bytes.size() / 2] ^= 0x10;
  dir_.write("project/archives/main.c_v", bytes);
  Edit("kept\n");
  EXPECT_EQ(Get(nullptr), kVcsArchiveDamaged);
  EXPECT_EQ(Put(), kVcsArchiveDamaged);
  EXPECT_EQ(Call<LockProc>(11, 0, nullptr, work.c_str(), -1), kVcsArchiveDamaged);
  EXPECT_EQ(InfoRevision(), "error");
  EXPECT_EQ(Archive(), bytes);
  EXPECT_EQ(dir_.read("project/main.c"), "kept\n");
}

// ---- against the tools ----

std::string HostOf(const std::string& win) {
  char host[4096];
  return pf_host_path(win.c_str(), host, sizeof host) ? std::string(host) : std::string();
}

TEST_F(VcsLibrary, DifferencesAgreeWithDiff) {
  if (!pftest::HaveTool("diff")) GTEST_SKIP() << "diff is not installed";
  const char* texts[] = {
      "a\nb\nc\nd\ne\nf\n", "a\nc\nd\nE\nf\ng\nh\n", "x\n", "", "a\nb\nc\nd\ne\nf\n",
      "one\ntwo\nthree\nfour\nfive\nsix\nseven\n", "one\n2\nthree\nfour\n5\nsix\nseven\neight", "eight\n",
  };
  ASSERT_EQ(Create(), kVcsOk);
  ASSERT_EQ(Put(), kVcsOk);
  int n = 0;
  for (const char* older : texts) {
    Edit(older);
    ASSERT_EQ(Put(), kVcsOk);
    ++n;
    for (const char* newer : texts) {
      Edit(newer);
      const std::string revision = "1." + std::to_string(n);
      const std::string report = dir_.win("diff.txt");
      ASSERT_EQ(Call<DifferencesProc>(6, 0, 0, 0, 2, 0, report.c_str(), 0, Work().c_str(), revision.c_str(),
                                      Work().c_str(), -1),
                kVcsOk);
      std::string ours = dir_.read("diff.txt");
      ours = ours.substr(ours.find("\n\n") + 2);
      if (ours == "No differences.\n") ours.clear();
      dir_.write("old.txt", older);
      pftest::RunResult oracle = pftest::Run({"diff", dir_.host("old.txt"), HostOf(Work())});
      EXPECT_EQ(ours, oracle.out) << "from [" << older << "] to [" << newer << "]";
    }
  }
}

TEST_F(VcsLibrary, MergeAgreesWithDiff3AndMerge) {
  if (!pftest::HaveTool("diff3") || !pftest::HaveTool("merge")) GTEST_SKIP() << "diff3 or merge (rcs) is not installed";
  struct Case {
    const char *base, *master, *work;
  } cases[] = {
      {"a\nb\nc\nd\ne\nf\ng\n", "a\nb\nc\nd\ne\nF\ng\n", "a\nB\nc\nd\ne\nf\ng\n"},           // apart
      {"a\nb\nc\n", "a\nX\nc\n", "a\nY\nc\n"},                                               // conflict
      {"a\nb\nc\nd\n", "a\nb\nC\nd\n", "a\nB\nc\nd\n"},                                     // touching: conflict
      {"a\nb\nc\n", "a\nb\nc\nd\n", "z\na\nb\nc\n"},                                         // both ends
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "1\n3\n4\n5\n66\n7\n8\n9\n"},
      {"a\nb\nc\n", "a\nB\nc\n", "a\nB\nc\n"},                                               // the same change
  };
  for (const Case& c : cases) {
    Edit(c.base);
    DeleteFileA(dir_.win("project\\archives\\main.c_v").c_str());
    ASSERT_EQ(Create(), kVcsOk);
    ASSERT_EQ(Put(), kVcsOk);  // 1.0 base
    Edit(c.master);
    ASSERT_EQ(Put(), kVcsOk);  // 1.1 master
    Edit(c.work);
    const int32_t merged = Call<MergeProc>(7, 2, 0, 0, Work().c_str(), "1.1", Work().c_str(), "1.0", Work().c_str(), -1);
    const std::string ours = dir_.read("project/main.c");
    // A merge with conflicts says so (as merge's exit status does) and writes the marked text.
    const bool conflicts = ours.find("<<<<<<<") != std::string::npos;
    EXPECT_EQ(merged, conflicts ? kVcsMergeConflicts : kVcsOk) << c.work;
    dir_.write("w", c.work);
    dir_.write("b", c.base);
    dir_.write("m", c.master);
    pftest::RunResult d3 = pftest::Run({"diff3", "-m", "-E", "-L", "main.c", "-L", "base", "-L", "revision 1.1",
                                        dir_.host("w"), dir_.host("b"), dir_.host("m")});
    EXPECT_EQ(ours, d3.out) << c.work;
    pftest::RunResult mg = pftest::Run({"merge", "-p", "-q", "-L", "main.c", "-L", "base", "-L", "revision 1.1",
                                        dir_.host("w"), dir_.host("b"), dir_.host("m")});
    EXPECT_EQ(ours, mg.out) << c.work;
    EXPECT_EQ(mg.code, conflicts ? 1 : 0) << c.work;
    if (ours.find("<<<<<<<") == std::string::npos && std::string(c.master) != c.work) {
      pftest::RunResult plain = pftest::Run({"diff3", "-m", dir_.host("w"), dir_.host("b"), dir_.host("m")});
      EXPECT_EQ(ours, plain.out) << c.work;
    }
  }
}

// The same check-ins made with RCS give, revision by revision, the texts our get gives back.
TEST_F(VcsLibrary, RevisionsMatchRcs) {
  if (!pftest::HaveTool("ci") || !pftest::HaveTool("co")) GTEST_SKIP() << "rcs is not installed";
  const char* steps[] = {"first\nline\n", "first\nline\nmore\n", "changed first\nline\nmore\n", "", "last\n"};
  ASSERT_EQ(Create(), kVcsOk);
  dir_.mkdir("rcs");
  const std::string rcsWork = dir_.host("rcs/main.c");
  int n = 0;
  for (const char* text : steps) {
    Edit(text);
    ASSERT_EQ(Put(), kVcsOk);
    dir_.write("rcs/main.c", text);
    pftest::RunResult ci = pftest::Run({"ci", "-q", "-l", "-t-main", "-mstep", "-r1." + std::to_string(n + 1), rcsWork},
                                       {.cwd = dir_.host("rcs")});
    ASSERT_TRUE(ci.ok());
    ++n;
  }
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(Get(("1." + std::to_string(i)).c_str()), kVcsOk);
    pftest::RunResult co = pftest::Run({"co", "-q", "-p1." + std::to_string(i + 1), rcsWork}, {.cwd = dir_.host("rcs")});
    ASSERT_TRUE(co.ok());
    EXPECT_EQ(dir_.read("project/main.c"), co.out) << "revision " << i;
  }
}

}  // namespace
