// Folders, deleting, moving and copying, temporary names, drives and volumes, SearchPathA,
// OpenFile and the _l* family.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "pfi/paths.h"
#include "pftest.h"

namespace {

// Has to be read directly after the failing call, since a later call may replace the last error.
DWORD Err() { return GetLastError(); }

// Follows one folder from creation to removal, naming it in a different case at nearly every step,
// so each call has to find the entry by a lookup without case.
TEST(Folders, CreateAndRemoveWithTheirErrors) {
  pftest::TempDir t;
  EXPECT_TRUE(CreateDirectoryA(t.win("NewDir").c_str(), nullptr));
  EXPECT_TRUE(t.exists("NewDir"));
  EXPECT_FALSE(CreateDirectoryA(t.win("newdir").c_str(), nullptr));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The parent "no" is missing, which gives ERROR_PATH_NOT_FOUND rather than an error about the
  // last name.
  EXPECT_FALSE(CreateDirectoryA(t.win("no\\such").c_str(), nullptr));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  t.write("NewDir/f.txt", "x");
  EXPECT_FALSE(RemoveDirectoryA(t.win("NEWDIR").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // The name exists but is a file, so the type check refuses it before rmdir is tried.
  EXPECT_FALSE(RemoveDirectoryA(t.win("newdir\\f.txt").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_DIRECTORY));
  // Emptying the folder first is what lets the removal below succeed, where the same call failed
  // with ERROR_DIR_NOT_EMPTY.
  EXPECT_TRUE(DeleteFileA(t.win("newdir\\F.TXT").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(t.win("newdir").c_str()));
  EXPECT_FALSE(t.exists("NewDir"));
  // With the parent still there and only the last name gone, the error is ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(RemoveDirectoryA(t.win("newdir").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The folder listings kept for lookups without case follow this program's own changes (files and
// folders made, removed and renamed) and still see the changes others make between them.
TEST(Folders, LookupsWithoutCaseFollowOwnAndOthersChanges) {
  pftest::TempDir t;
  // A thousand entries in mixed case make the folder large; the lookups below ask for them in
  // other spellings.
  for (int i = 0; i < 1000; ++i) t.write("big/Src" + std::to_string(i) + ".Cpp", "");
  // Looks a name up through the layer with the folder itself in another case too, so both
  // components need matching.
  auto there = [&](const std::string& name) { return GetFileAttributesA(t.win("BIG\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES; };
  // CREATE_NEW makes this fail when the name is already there in any case, leaving the error for
  // the caller to inspect.
  auto make = [&](const std::string& name) {
    HANDLE h = CreateFileA(t.win("big\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  };
  // The second round repeats everything on a folder whose write time was set back. Each round must
  // therefore end with the same names it began with.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_TRUE(there("src5.cpp"));
    // A miss matters as much as a hit: a name absent from the listing has to be reported as
    // absent.
    EXPECT_FALSE(there("SRC5.H"));
    ASSERT_TRUE(make("Made.Obj"));
    EXPECT_TRUE(there("MADE.OBJ"));
    EXPECT_TRUE(t.exists("big/Made.Obj")) << "made under the name given";
    EXPECT_FALSE(make("made.obj")) << "the name is there in another case";
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Written on the host without the layer's change calls, so the lookup that follows must notice
    // the new entry by itself.
    t.write("big/Theirs.H", "");  // someone else
    EXPECT_TRUE(there("THEIRS.h"));
    // Source and target share a folder, which takes the EndFolderMove path: the old name must go
    // and the new one appear in the same listing.
    ASSERT_TRUE(MoveFileA(t.win("big\\MADE.obj").c_str(), t.win("big\\Made.Bak").c_str()));
    EXPECT_FALSE(there("made.obj"));
    EXPECT_TRUE(there("MADE.BAK"));
    // Here two folders change, and each gets its own change record. The move back below covers the
    // opposite direction.
    ASSERT_TRUE(MoveFileA(t.win("big\\made.bak").c_str(), t.win("Out.Bak").c_str()));  // to another folder
    EXPECT_FALSE(there("made.bak"));
    EXPECT_NE(GetFileAttributesA(t.win("OUT.BAK").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MoveFileA(t.win("out.bak").c_str(), t.win("big\\Back.Bak").c_str()));
    EXPECT_TRUE(there("back.bak"));
    ASSERT_TRUE(DeleteFileA(t.win("big\\BACK.BAK").c_str()));
    EXPECT_FALSE(there("Back.Bak"));
    ASSERT_TRUE(CreateDirectoryA(t.win("big\\Sub").c_str(), nullptr));
    // Equality with the folder attribute shows that the new entry is known as a folder and carries
    // no further attributes.
    EXPECT_EQ(GetFileAttributesA(t.win("BIG\\SUB").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    ASSERT_TRUE(RemoveDirectoryA(t.win("big\\sub").c_str()));
    EXPECT_FALSE(there("SUB"));
    // Removed on the host directly; a listing that still held the name would answer wrongly here.
    ASSERT_EQ(std::remove(t.host("big/Theirs.H").c_str()), 0);  // someone else
    EXPECT_FALSE(there("theirs.h"));
    ASSERT_TRUE(DeleteFileA(t.win("big\\src7.CPP").c_str()));
    EXPECT_FALSE(there("SRC7.CPP"));
    // Two host names equal without case: removing the one that stands for both leaves the other.
    t.write("big/dup.c", "");
    // The host keeps dup.c and DUP.C as two files, while a lookup for "Dup.C" can stand for
    // either. The first delete must leave the other one findable, and only the second makes the
    // name disappear.
    t.write("big/DUP.C", "");
    EXPECT_TRUE(there("Dup.C"));
    ASSERT_TRUE(DeleteFileA(t.win("big\\Dup.c").c_str()));
    EXPECT_TRUE(there("Dup.C"));
    ASSERT_TRUE(DeleteFileA(t.win("big\\Dup.c").c_str()));
    EXPECT_FALSE(there("Dup.C"));
    // Puts back the file deleted above, so that the next round can delete it again.
    t.write("big/Src7.Cpp", "");
    // Again on an old folder, whose listing is trusted without the wait of a time step.
    timespec past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    // Sets access and write time of the folder to a minute ago, after the last change of the
    // round, since any later change would move the write time to now.
    ASSERT_EQ(utimensat(AT_FDCWD, t.host("big").c_str(), past, 0), 0);
  }
}

TEST(DeleteFile, MissingReadOnlyAndOpenFiles) {
  pftest::TempDir t;
  t.write("ro.txt", "");
  // Mode 0444 clears the owner's write bit, which DeleteFileA reads as the read-only attribute.
  // The refusal comes from that test and not from the host, so it holds for a privileged user too.
  chmod(t.host("ro.txt").c_str(), 0444);
  t.write("open.txt", "");
  t.mkdir("d");
  EXPECT_FALSE(DeleteFileA(t.win("none.txt").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing folder gives ERROR_PATH_NOT_FOUND, a missing file in an existing folder
  // ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(DeleteFileA(t.win("none\\x.txt").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(DeleteFileA(t.win("ro.txt").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A folder is refused with ERROR_ACCESS_DENIED; removing it is left to RemoveDirectoryA.
  EXPECT_FALSE(DeleteFileA(t.win("d").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // The handle shares reading but not deletion, so the delete must fail for as long as it is open.
  HANDLE h = CreateFileA(t.win("open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(DeleteFileA(t.win("open.txt").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  // With FILE_SHARE_DELETE the name can go while the handle is still open, and the handle is
  // closed only afterwards.
  h = CreateFileA(t.win("open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_TRUE(DeleteFileA(t.win("open.txt").c_str()));
  CloseHandle(h);
}

TEST(MoveFile, RenamesReplacesAndChangesCase) {
  pftest::TempDir t;
  t.write("a.txt", "A");
  t.write("b.txt", "B");
  // B.TXT resolves to b.txt, a different file from a.txt, so without the replace flag the move is
  // refused.
  EXPECT_FALSE(MoveFileA(t.win("a.txt").c_str(), t.win("B.TXT").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The same move with the flag succeeds: the source name is gone and b.txt holds "A".
  EXPECT_TRUE(MoveFileExA(t.win("a.txt").c_str(), t.win("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(t.exists("a.txt"));
  EXPECT_EQ(t.read("b.txt"), "A");
  // The target resolves to the source itself, so no replace flag is needed and the entry takes the
  // new spelling. The check that b.txt is gone relies on a host that tells case apart.
  EXPECT_TRUE(MoveFileA(t.win("b.txt").c_str(), t.win("B.Txt").c_str()));  // a change of case only
  EXPECT_EQ(t.read("B.Txt"), "A");
  EXPECT_FALSE(t.exists("b.txt"));
  t.mkdir("dir");
  // Folders are renamed by the same call as long as the target name is free.
  EXPECT_TRUE(MoveFileA(t.win("dir").c_str(), t.win("Folder").c_str()));
  EXPECT_TRUE(t.exists("Folder"));
  EXPECT_FALSE(MoveFileA(t.win("gone.txt").c_str(), t.win("x.txt").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The source exists, so the error comes from the missing parent folder of the target.
  EXPECT_FALSE(MoveFileA(t.win("B.Txt").c_str(), t.win("nodir\\x.txt").c_str()));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(ReplaceFile, TheReplacedFileKeepsItsModeAndCanLeaveABackup) {
  pftest::TempDir t;
  struct stat st;
  t.write("run.sh", "old");
  // The two files get different modes, 0750 and 0644, so the check below can tell whose bits the
  // result carries.
  ASSERT_EQ(::chmod(t.host("run.sh").c_str(), 0750), 0);
  t.write("new.tmp", "new");
  ASSERT_EQ(::chmod(t.host("new.tmp").c_str(), 0644), 0);
  ASSERT_TRUE(ReplaceFileA(t.win("run.sh").c_str(), t.win("new.tmp").c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(t.read("run.sh"), "new");
  EXPECT_FALSE(t.exists("new.tmp"));
  ASSERT_EQ(::stat(t.host("run.sh").c_str(), &st), 0);
  // The content came from new.tmp but the mode is still 0750: it was put on the replacement before
  // the rename.
  EXPECT_EQ(st.st_mode & 07777, 0750u);

  t.write("next.tmp", "newer");
  // With a backup name the old content moves there first, so run.bak holds "new", the result of
  // the first replacement, and run.sh holds "newer".
  ASSERT_TRUE(ReplaceFileA(t.win("run.sh").c_str(), t.win("next.tmp").c_str(), t.win("run.bak").c_str(), 0, nullptr,
                           nullptr));
  EXPECT_EQ(t.read("run.sh"), "newer");
  EXPECT_EQ(t.read("run.bak"), "new");

  // Refusals leave both files as they were.
  EXPECT_FALSE(ReplaceFileA(t.win("gone.txt").c_str(), t.win("run.bak").c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  t.write("locked.txt", "keep");
  // Setting the attribute through the layer makes the replaced file read-only, which ReplaceFileA
  // refuses before it changes either file.
  ASSERT_TRUE(SetFileAttributesA(t.win("locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(ReplaceFileA(t.win("locked.txt").c_str(), t.win("run.bak").c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(t.read("locked.txt"), "keep");
  EXPECT_EQ(t.read("run.bak"), "new");
  // Both names lead to the same device and inode. The call is refused and the content stays.
  EXPECT_FALSE(ReplaceFileA(t.win("run.sh").c_str(), t.win("run.sh").c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(t.read("run.sh"), "newer");
}

TEST(CopyFile, FailIfExistsAndKeepsContentAndWriteTime) {
  pftest::TempDir t;
  // 100000 bytes are more than the 64 KiB copy buffer, so the copy loop needs at least two passes:
  // at most 65536 bytes, then the remaining 34464 or more.
  t.write("src.bin", std::string(100000, 'q'));
  t.write("old.bin", "old");
  // A fixed time far in the past, so a copy stamped with the current time would be noticed.
  struct timespec ts[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, t.host("src.bin").c_str(), ts, 0);
  EXPECT_FALSE(CopyFileA(t.win("src.bin").c_str(), t.win("OLD.bin").c_str(), TRUE));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(t.read("old.bin"), "old");
  // The old three bytes are replaced by the whole source, and both names are found although the
  // source is given in capitals.
  EXPECT_TRUE(CopyFileA(t.win("SRC.BIN").c_str(), t.win("old.bin").c_str(), FALSE));
  EXPECT_EQ(t.read("old.bin"), std::string(100000, 'q'));
  EXPECT_TRUE(CopyFileA(t.win("src.bin").c_str(), t.win("New.bin").c_str(), TRUE));
  struct stat st;
  ASSERT_EQ(stat(t.host("New.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_FALSE(CopyFileA(t.win("none").c_str(), t.win("x").c_str(), FALSE));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Share mode 0 admits no second open. The copy passes its checks on the names and then fails
  // when it opens the source through the layer.
  HANDLE h = CreateFileA(t.win("src.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(CopyFileA(t.win("src.bin").c_str(), t.win("x").c_str(), FALSE));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
}

TEST(TempFiles, PathFromTheEnvironmentAndNamesThatAreClaimed) {
  pftest::TempDir t;
  // TMP and TEMP belong to the whole process, so their values are kept and set again after the
  // checks that change them.
  std::string oldTmp = getenv("TMP") ? getenv("TMP") : "";
  std::string oldTemp = getenv("TEMP") ? getenv("TEMP") : "";
  setenv("TMP", t.win().c_str(), 1);
  char buf[MAX_PATH];
  DWORD n = GetTempPathA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf), t.win() + "\\");
  // The returned length counts the closing backslash but not the NUL, hence the size of the folder
  // name plus one.
  EXPECT_EQ(n, t.win().size() + 1);
  EXPECT_EQ(GetTempPathA(3, buf), n + 1);  // too small: the size needed with the NUL
  setenv("TMP", t.host().c_str(), 1);      // a host folder is answered in its Windows form
  GetTempPathA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf), t.win() + "\\");
  // With neither variable set, the answer is the temp folder under the layer's own home.
  unsetenv("TMP");
  unsetenv("TEMP");
  GetTempPathA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf), pf::ToWindows(pftest::LayerHome() + "/temp") + "\\");
  if (!oldTmp.empty()) setenv("TMP", oldTmp.c_str(), 1);
  if (!oldTemp.empty()) setenv("TEMP", oldTemp.c_str(), 1);

  // Only the first three characters of the prefix are used, and the number 0 asks the call to
  // choose one itself.
  UINT u = GetTempFileNameA(t.win().c_str(), "ABCDEF", 0, buf);
  ASSERT_NE(u, 0u);
  std::string name(buf);
  // "ABC" + one to four hexadecimal digits + ".TMP"
  std::string leaf = name.substr(t.win().size() + 1);
  // Prefix and extension take 3 + 4 = 7 characters and the rest are digits: "ABC1F.TMP" has 9, so
  // 2 digits. The search from position 3 must then stop at the dot, at 3 + 2 = 5.
  size_t digits = leaf.size() >= 7 ? leaf.size() - 7 : 0;
  EXPECT_TRUE(leaf.size() >= 8 && leaf.size() <= 11 && leaf.compare(0, 3, "ABC") == 0 &&
              leaf.compare(leaf.size() - 4, 4, ".TMP") == 0 &&
              leaf.find_first_not_of("0123456789ABCDEF", 3) == 3 + digits)
      << name;
  EXPECT_NE(GetFileAttributesA(buf), INVALID_FILE_ATTRIBUTES);  // uUnique 0 creates the file
  char second[MAX_PATH];
  EXPECT_NE(GetTempFileNameA(t.win().c_str(), "ABC", 0, second), 0u);
  // The first file still exists, so the second call has to settle on another name.
  EXPECT_STRNE(second, buf);
  // A number given by the caller is returned unchanged and written in hexadecimal behind the
  // prefix, giving x12AB.TMP.
  EXPECT_EQ(GetTempFileNameA(t.win().c_str(), "x", 0x12AB, buf), 0x12ABu);
  EXPECT_EQ(std::string(buf), t.win() + "\\x12AB.TMP");
  EXPECT_EQ(GetFileAttributesA(buf), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing
  EXPECT_EQ(GetTempFileNameA(t.win("missing").c_str(), "x", 0, buf), 0u);
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(Drives, TypesListsAndVolumes) {
  pftest::TempDir t;
  // Drive Q and the share srv\pub both lead to the temporary folder, so the answers do not depend
  // on the drives of the host.
  pf::SetDrive('Q', t.host());
  pf::SetConnection("srv", "pub", t.host());
  // Roots match without regard to case and a drive needs no closing backslash. An unmapped drive,
  // an unknown share and a folder below a root all count as having no root.
  struct Case {
    const char* root;
    UINT type;
  } cases[] = {{"Q:\\", DRIVE_FIXED}, {"q:", DRIVE_FIXED}, {"C:\\", DRIVE_FIXED}, {"P:\\", DRIVE_NO_ROOT_DIR},
               {"\\\\SRV\\PUB\\", DRIVE_REMOTE}, {"\\\\srv\\other\\", DRIVE_NO_ROOT_DIR}, {"Q:\\sub\\", DRIVE_NO_ROOT_DIR}};
  for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
  EXPECT_EQ(GetDriveTypeA(nullptr), static_cast<UINT>(DRIVE_FIXED));

  DWORD mask = GetLogicalDrives();
  // Bit 0 stands for A, so Q is bit 16.
  EXPECT_TRUE(mask & (1u << ('Q' - 'A')));
  char buf[200];
  DWORD n = GetLogicalDriveStringsA(sizeof buf, buf);
  // Each drive takes four characters, such as "Q:\" and its NUL, and the count leaves out the NUL
  // that ends the list. When the buffer is too small the answer includes it, hence n + 1.
  EXPECT_EQ(n % 4, 0u);
  EXPECT_EQ(GetLogicalDriveStringsA(2, buf), n + 1);
  n = GetLogicalDriveStringsA(sizeof buf, buf);
  bool sawQ = false;
  // Steps from string to string by length plus one and stops at the empty string that closes the
  // list.
  for (const char* p = buf; *p; p += strlen(p) + 1) sawQ = sawQ || std::string(p) == "Q:\\";
  EXPECT_TRUE(sawQ);

  char label[32], fs[32];
  DWORD serial = 0, maxLen = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationA("Q:\\", label, sizeof label, &serial, &maxLen, &flags, fs, sizeof fs));
  EXPECT_STREQ(fs, "NTFS");
  EXPECT_EQ(maxLen, 255u);
  EXPECT_TRUE(flags & FS_CASE_IS_PRESERVED);
  // The volume reports that it keeps the case of names but does not tell names apart by it, which
  // matches how the layer looks them up.
  EXPECT_FALSE(flags & FS_CASE_SENSITIVE);
  // P is not mapped. The optional results may be null, as this call shows, and the error is about
  // the path.
  EXPECT_FALSE(GetVolumeInformationA("P:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  DWORD spc = 0, bps = 0, freeC = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("Q:\\", &spc, &bps, &freeC, &total));
  // The sector size is fixed, while the other figures depend on the host's disk, so only their
  // relations are checked.
  EXPECT_EQ(bps, 512u);
  EXPECT_GT(spc, 0u);
  EXPECT_GT(total, 0u);
  EXPECT_LE(freeC, total);
  pf::SetDrive('Q', "");
  pf::SetConnection("srv", "pub", "");
}

TEST(SearchPath, GivenFoldersExtensionsAndFilePart) {
  pftest::TempDir t;
  t.write("one/x.txt", "");
  t.write("two/Y.DAT", "");
  std::string path = t.win("one") + ";" + t.win("two");
  char buf[MAX_PATH];
  LPSTR part = nullptr;
  DWORD n = SearchPathA(path.c_str(), "y.dat", nullptr, sizeof buf, buf, &part);
  ASSERT_GT(n, 0u);
  // The file is stored as Y.DAT in the second folder, but the answer carries the name as it was
  // asked for. The part pointer leads to the file name inside buf.
  EXPECT_EQ(std::string(buf), t.win("two\\y.dat"));
  EXPECT_STREQ(part, "y.dat");
  // The extension is added because the name "x" has none of its own.
  EXPECT_GT(SearchPathA(path.c_str(), "x", ".txt", sizeof buf, buf, nullptr), 0u);
  EXPECT_EQ(std::string(buf), t.win("one\\x.txt"));
  // Four bytes cannot hold the path, so the size needed is returned, including the NUL.
  EXPECT_EQ(SearchPathA(path.c_str(), "x.txt", nullptr, 4, buf, nullptr), t.win("one\\x.txt").size() + 1);
  EXPECT_EQ(SearchPathA(path.c_str(), "none.txt", nullptr, sizeof buf, buf, nullptr), 0u);
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A name with its own full path is found without a list of folders.
  EXPECT_GT(SearchPathA(nullptr, t.win("one\\X.TXT").c_str(), nullptr, sizeof buf, buf, nullptr), 0u);
}

TEST(OpenFile, ParseExistDeleteAndShareModes) {
  pftest::TempDir t;
  t.write("app.sym", "SYM");
  OFSTRUCT of{};
  // OF_PARSE only fills in the full path and opens nothing, so the result is 0 and there is no
  // handle to close. The "sub\.." part is resolved by text, as no folder sub exists.
  ASSERT_EQ(OpenFile(t.win("sub\\..\\APP.SYM").c_str(), &of, OF_PARSE), 0);
  EXPECT_EQ(std::string(of.szPathName), t.win("APP.SYM"));
  // A wildcard is not a valid file name, so even parsing refuses it.
  EXPECT_EQ(OpenFile(t.win("*.sym").c_str(), &of, OF_PARSE), HFILE_ERROR);
  EXPECT_NE(OpenFile(t.win("app.sym").c_str(), &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(OpenFile(t.win("none.sym").c_str(), &of, OF_EXIST), HFILE_ERROR);
  // The reason for a failure is also left in the structure, not only in the last error.
  EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);

  // Deny-write, then a write-open of the same file fails with the sharing violation.
  HFILE sym = OpenFile(t.win("app.sym").c_str(), &of, OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(sym, HFILE_ERROR);
  char buf[8] = {};
  // Eight bytes are asked for and three are there. The zeroed buffer ends the text for the
  // comparison below.
  EXPECT_EQ(_lread(sym, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "SYM");
  OFSTRUCT of2{};
  EXPECT_EQ(OpenFile(t.win("app.sym").c_str(), &of2, OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(of2.nErrCode, ERROR_SHARING_VIOLATION);
  // A reader that denies nothing gets along with the first handle, which denies writing only.
  HFILE reader = OpenFile(t.win("app.sym").c_str(), &of2, OF_READ | OF_SHARE_DENY_NONE);
  EXPECT_NE(reader, HFILE_ERROR);
  _lclose(reader);
  EXPECT_EQ(_lclose(sym), 0);
  // The handle is already closed, so a second close has to fail.
  EXPECT_EQ(_lclose(sym), HFILE_ERROR);

  // A name without a folder is found in the current directory.
  char cwd[MAX_PATH];
  // The current directory is shared by the whole process, so it is saved here and set back before
  // the temporary folder goes away.
  GetCurrentDirectoryA(sizeof cwd, cwd);
  ASSERT_TRUE(SetCurrentDirectoryA(t.win().c_str()));
  HFILE found = OpenFile("APP.SYM", &of, OF_READ);
  EXPECT_NE(found, HFILE_ERROR);
  EXPECT_EQ(std::string(of.szPathName), t.win("APP.SYM"));
  _lclose(found);
  SetCurrentDirectoryA(cwd);

  // OF_DELETE removes the file and returns 1 rather than a handle.
  EXPECT_EQ(OpenFile(t.win("app.sym").c_str(), &of, OF_DELETE), 1);
  EXPECT_FALSE(t.exists("app.sym"));
}

TEST(LFunctions, CreateWriteSeekReadAppend) {
  pftest::TempDir t;
  HFILE f = _lcreat(t.win("store.db").c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "0123456789", 10), 10u);
  // Positions count from 0, so the next read starts at the third byte and gives "234"; the fourth
  // byte of buf stays 0 and ends the string.
  EXPECT_EQ(_llseek(f, 2, FILE_BEGIN), 2);
  char buf[4] = {};
  EXPECT_EQ(_lread(f, buf, 3), 3u);
  EXPECT_STREQ(buf, "234");
  EXPECT_EQ(_llseek(f, 0, FILE_END), 10);
  // From position 10, going back 20 would end at -10, before the start of the file, so the seek is
  // refused.
  EXPECT_EQ(_llseek(f, -20, FILE_CURRENT), HFILE_ERROR);
  EXPECT_EQ(_lclose(f), 0);

  // Append as the block writer does: open for writing, go to the end, write.
  OFSTRUCT of{};
  f = OpenFile(t.win("store.db").c_str(), &of, OF_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  // OF_WRITE opens the file without emptying it, so the end is still at 10 and the two new bytes
  // follow the old ten.
  EXPECT_EQ(_llseek(f, 0, FILE_END), 10);
  EXPECT_EQ(_lwrite(f, "ab", 2), 2u);
  EXPECT_EQ(_lread(f, buf, 1), static_cast<UINT>(HFILE_ERROR));  // opened for writing only
  _lclose(f);
  EXPECT_EQ(t.read("store.db"), "0123456789ab");
  EXPECT_EQ(_lopen(t.win("none.db").c_str(), OF_READ), HFILE_ERROR);
  EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // OF_CREATE empties a file that already exists, so nothing is left of the twelve bytes.
  f = OpenFile(t.win("store.db").c_str(), &of, OF_CREATE | OF_READWRITE);
  _lclose(f);
  EXPECT_EQ(t.read("store.db"), "");
}

}  // namespace
