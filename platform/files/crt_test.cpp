// The C runtime's file, folder, path and string functions on Windows paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pfi/paths.h"
#include "pftest.h"

namespace {

// Runs the C runtime calls on Windows-style names whose files lie in a temporary host folder, then
// checks the result both through the call's answer and by looking at the host side. Many names are
// given in another case than on the host, so the look-up without case is tested along with the
// call itself. Table loops that check errno clear it first, so a value left by an earlier call
// cannot pass. The creation mask, the current directory and the mapping of drive Q belong to the
// whole process; the tests that change them put them back at their end. The path-splitting and
// string tests need no folder.
TEST(Streams, OpenModesOnWindowsPathsWithErrno) {
  pftest::TempDir t;
  t.write("dir/Data.Bin", "");
  FILE* f = fopen(t.win("DIR\\data.bin").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  fputs("line1\r\nline2", f);
  // An update stream needs a flush or a positioning call between writing and reading; rewind is
  // that call here.
  rewind(f);
  char buf[32];
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "line1\r\n");  // binary: nothing is translated
  EXPECT_EQ(fseek(f, 0, SEEK_END), 0);
  // Twelve bytes: 7 for "line1\r\n" and 5 for "line2". A translated line end would change the
  // count.
  EXPECT_EQ(ftell(f), 12);
  fclose(f);
  EXPECT_EQ(t.read("dir/Data.Bin"), "line1\r\nline2");

  f = fopen(t.win("dir\\data.bin").c_str(), "at");  // append, text accepted
  ASSERT_NE(f, nullptr);
  fputs("!", f);
  fclose(f);
  EXPECT_EQ(t.read("dir/Data.Bin"), "line1\r\nline2!");

  // Reading in "a+" goes where the stream points; a write still goes to the end, and ftell says so
  // before the data leaves the buffer.
  f = fopen(t.win("dir\\data.bin").c_str(), "a+");
  ASSERT_NE(f, nullptr);
  rewind(f);
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  // This moves nothing, but C requires a positioning call before an update stream turns from
  // reading to writing.
  EXPECT_EQ(fseek(f, 0, SEEK_CUR), 0);
  fputs("?", f);
  // The file held 13 bytes, so the appended one ends at 14. Counting on from where the read
  // stopped, at 7, would give 8.
  EXPECT_EQ(ftell(f), 14);
  fclose(f);
  EXPECT_EQ(t.read("dir/Data.Bin"), "line1\r\nline2!?");

  // The name is a std::string because t.win returns a temporary: a bare pointer into it would
  // dangle once the table is built.
  struct Case {
    std::string name;
    const char* mode;
    int err;
  } cases[] = {
      {t.win("none.txt"), "r", ENOENT},
      {t.win("nodir\\x.txt"), "w", ENOENT},
      {t.win("dir\\data.bin"), "q", EINVAL},
      {t.win("dir"), "r", EACCES},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(fopen(c.name.c_str(), c.mode), nullptr) << c.name << " " << c.mode;
    EXPECT_EQ(errno, c.err) << c.name << " " << c.mode;
  }
}

// A private stream's new file is its owner's alone from the start, whatever the creation mask; a
// file that is there already keeps its mode, and an exclusive open of it is refused.
TEST(Streams, PrivateFilesAreTheOwnersAlone) {
  pftest::TempDir t;
  t.write("old.txt", "kept");
  // The mode is set outright, so the 0644 expected below does not depend on the mask the test was
  // started with.
  std::filesystem::permissions(t.host("old.txt"), std::filesystem::perms(0644));
  // With a zero mask the host takes no permission bits away, so a result of 0600 can only come
  // from what the open asked for.
  mode_t oldMask = umask(0);
  // `want` is the mode expected after the call, for refused opens too: the exclusive open of
  // old.txt must leave it at 0644.
  struct sCase {
    const char* name;
    const char* mode;
    bool opens;
    mode_t want;
  } cases[] = {{"new.txt", "w+bx", true, 0600}, {"new2.txt", "w", true, 0600}, {"new3.txt", "a+", true, 0600},
               {"old.txt", "w+bx", false, 0644}, {"old.txt", "r+b", true, 0644}};
  for (const sCase& c : cases) {
    errno = 0;
    FILE* f = pf_fopen_private(t.win(c.name).c_str(), c.mode);
    EXPECT_EQ(f != nullptr, c.opens) << c.name << " " << c.mode;
    if (f) fclose(f);
    else EXPECT_EQ(errno, EEXIST) << c.name;
    EXPECT_EQ(std::filesystem::status(t.host(c.name)).permissions(), std::filesystem::perms(c.want))
        << c.name << " " << c.mode;
  }
  umask(oldMask);
  // Neither the refused exclusive open nor the "r+b" open may empty the file.
  EXPECT_EQ(t.read("old.txt"), "kept");
}

// A private folder: a folder of the user's own that nobody else may write in is taken as it is;
// in a shared one the user gets a subfolder closed to others, and a subfolder of that name that
// is open to others or only a link is refused, never used.
TEST(Streams, PrivateFoldersAreTheUsersAlone) {
  pftest::TempDir t;
  namespace sfs = std::filesystem;
  for (const char* d : {"own", "shared", "loose", "linked", "target"}) t.mkdir(d);
  sfs::permissions(t.host("own"), sfs::perms(0755));
  // Set after creation, because the process mask would cut the write bits from a mode given to
  // mkdir.
  for (const char* d : {"shared", "loose", "linked"}) sfs::permissions(t.host(d), sfs::perms(0777));
  t.mkdir("loose/mine");
  sfs::permissions(t.host("loose/mine"), sfs::perms(0755));
  sfs::permissions(t.host("target"), sfs::perms(0700));
  // The link's target is itself closed to others (0700), so a check that followed the link would
  // accept it. Only looking at the link itself gives the refusal.
  sfs::create_directory_symlink(t.host("target"), t.host("linked/mine"));
  // An answer of 0 means the folder itself serves, 1 that the subfolder does, and -1 is a refusal
  // with errno set. The "shared" row stands twice on purpose: the first call makes the subfolder,
  // the second must accept the one it finds. The rows therefore depend on their order.
  struct sCase {
    const char* folder;
    const char* name;
    int answer;
    int error;
  } cases[] = {{"own", "mine", 0, 0},      {"shared", "mine", 1, 0},   {"shared", "mine", 1, 0},
               {"loose", "mine", -1, EACCES}, {"linked", "mine", -1, EACCES}, {"missing", "mine", -1, ENOENT},
               {"shared", "..", -1, EINVAL}, {"shared", "a\\b", -1, EINVAL}, {"shared", "", -1, EINVAL}};
  for (const sCase& c : cases) {
    errno = 0;
    EXPECT_EQ(pf_private_folder(t.win(c.folder).c_str(), c.name), c.answer) << c.folder << " " << c.name;
    if (c.answer < 0) {
      EXPECT_EQ(errno, c.error) << c.folder << " " << c.name;
    }
  }
  // Answer 0 uses the folder as it is, so no subfolder may have been made in it.
  EXPECT_FALSE(t.exists("own/mine"));
  EXPECT_EQ(sfs::status(t.host("shared/mine")).permissions(), sfs::perms(0700));
  EXPECT_EQ(sfs::status(t.host("loose/mine")).permissions(), sfs::perms(0755)) << "a refused folder is left as it was";
}

// Host and Windows names of a file: existing components take their host case, missing ones keep
// the case given, and a name that cannot be mapped or does not fit gives nothing.
TEST(Streams, HostAndWindowsNamesOfAPath) {
  pftest::TempDir t;
  t.write("Dir/Name.txt", "x");
  std::string upper = t.win("DIR/NAME.TXT");
  // An empty `host` stands for failure, where the returned length must be 0. On success the length
  // counts the characters without the terminator.
  struct sCase {
    std::string path;
    std::string host;
    int error;
  } cases[] = {{upper, t.host("Dir/Name.txt"), 0},
               {t.win("dir/Gone.txt"), t.host("Dir/Gone.txt"), 0},
               {t.win("Missing/Gone.txt"), t.host("Missing/Gone.txt"), 0},
               {"", "", EINVAL},
               {"C:\\a\\" + std::string(300, 'b'), "", EINVAL}};
  // Large enough that the over-long row (5 + 300 = 305 characters) is refused for its own length
  // and not for lack of room here.
  char out[MAX_PATH * 2];
  for (const sCase& c : cases) {
    errno = 0;
    const size_t n = pf_host_path(c.path.c_str(), out, sizeof out);
    // The buffer is read only when the length is not 0; after a failure it may still hold an
    // earlier row's text.
    EXPECT_EQ(n ? std::string(out) : std::string(), c.host) << c.path;
    EXPECT_EQ(n, c.host.size()) << c.path;
    if (c.error) {
      EXPECT_EQ(errno, c.error) << c.path;
    }
  }
  const std::string host = t.host("Dir/Name.txt");
  ASSERT_NE(pf_windows_path(host.c_str(), out, sizeof out), 0u);
  EXPECT_EQ(std::string(out), t.win("Dir/Name.txt"));
  // Back again: the same file.
  char back[MAX_PATH * 2];
  ASSERT_NE(pf_host_path(out, back, sizeof back), 0u);
  EXPECT_EQ(std::string(back), host);
  errno = 0;
  EXPECT_EQ(pf_host_path(upper.c_str(), out, host.size()), 0u) << "one character short of the terminator";
  EXPECT_EQ(errno, ERANGE);
  // One byte more makes room for the terminator, and the answer still leaves it out.
  EXPECT_EQ(pf_host_path(upper.c_str(), out, host.size() + 1), host.size());
  EXPECT_EQ(pf_windows_path("relative/name", out, sizeof out), 0u);
  EXPECT_EQ(pf_host_path(nullptr, out, sizeof out), 0u);
}

// A program may end with streams still open (the system closes their handles): that is no leak,
// and the leak checker of a sanitizer build must not end such a program with a failure.
TEST(Streams, AStreamStillOpenAtTheEndIsNoLeak) {
  pftest::TempDir t;
  const std::string name = t.win("open.txt");
  // The child inherits the parent's unwritten stream buffers and would write them a second time at
  // its exit, so they are emptied before the fork.
  fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child must leave by one of the two exits below; falling through would run the remaining
  // tests in a second process.
  if (pid == 0) {
    FILE* f = fopen(name.c_str(), "w");
    if (!f || fputs("kept", f) < 0) _exit(2);
    // A full exit, not _exit: it runs the exit handlers, where a leak checker does its work and
    // can change the status. The stream is left open on purpose.
    exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit status means something only if the child ended normally and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Checks the share rules in both directions: first a handle that shares only reading limits the
// streams, then a stream that denies everything limits the handles.
TEST(Streams, ShareModesHoldBetweenStreamsAndHandles) {
  pftest::TempDir t;
  t.write("s.txt", "x");
  HANDLE h = CreateFileA(t.win("s.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  errno = 0;
  EXPECT_EQ(fopen(t.win("s.txt").c_str(), "r+"), nullptr);
  EXPECT_EQ(errno, EACCES);
  FILE* r = fopen(t.win("s.txt").c_str(), "r");
  EXPECT_NE(r, nullptr);
  fclose(r);
  // The handle has to go before the next open, which denies reading and would clash with a reader
  // still there.
  CloseHandle(h);
  FILE* excl = _fsopen(t.win("s.txt").c_str(), "r", _SH_DENYRW);
  ASSERT_NE(excl, nullptr);
  // This open shares both reading and writing, so the refusal can only come from the stream's own
  // deny mode.
  EXPECT_EQ(CreateFileA(t.win("s.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  fclose(excl);  // closing the stream frees the file
  // Sharing nothing succeeds only when nobody else has the file open, which shows that fclose
  // released it.
  h = CreateFileA(t.win("s.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

// The steps build on each other: the refused rename must leave both files in place, since a.txt is
// renamed next and b.txt is unlinked at the end.
TEST(Streams, RemoveRenameUnlink) {
  pftest::TempDir t;
  t.write("a.txt", "a");
  t.write("b.txt", "b");
  EXPECT_EQ(rename(t.win("A.TXT").c_str(), t.win("b.txt").c_str()), -1);  // never replaces
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(rename(t.win("A.TXT").c_str(), t.win("C.txt").c_str()), 0);
  // Read by its host name, so this also shows that the new name keeps the case it was given.
  EXPECT_EQ(t.read("C.txt"), "a");
  EXPECT_EQ(remove(t.win("c.TXT").c_str()), 0);
  EXPECT_EQ(remove(t.win("c.TXT").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_unlink(t.win("B.txt").c_str()), 0);
  EXPECT_FALSE(t.exists("b.txt"));
}

// Follows one descriptor through its life, then reopens the same file in other modes. The lengths
// and positions checked depend on the calls before them.
TEST(LowLevelIo, OpenReadWriteSeekLengthEof) {
  pftest::TempDir t;
  int fd = _open(t.win("Low.dat").c_str(), _O_CREAT | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 3);
  EXPECT_EQ(_write(fd, "hello world", 11), 11);
  EXPECT_EQ(_tell(fd), 11);
  EXPECT_EQ(_eof(fd), 1);
  EXPECT_EQ(_lseek(fd, 6, SEEK_SET), 6);
  EXPECT_EQ(_eof(fd), 0);
  char buf[16] = {};
  // 16 bytes are asked for and 5 come back (11 - 6), a short read at the end and no error. _read
  // adds no terminator; the zeroed buffer supplies it.
  EXPECT_EQ(_read(fd, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(_filelength(fd), 11);
  // The read left the pointer at 11, so this would land at -89.
  EXPECT_EQ(_lseek(fd, -100, SEEK_CUR), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_commit(fd), 0);
  EXPECT_EQ(_chsize(fd, 5), 0);
  EXPECT_EQ(_filelength(fd), 5);
  EXPECT_EQ(_isatty(fd), 0);
  struct _stat st;
  ASSERT_EQ(_fstat(fd, &st), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_TRUE(st.st_mode & _S_IFREG);
  EXPECT_EQ(_close(fd), 0);
  EXPECT_EQ(_close(fd), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(_read(fd, buf, 1), -1);
  EXPECT_EQ(errno, EBADF);

  // The name differs from Low.dat only in case, so the exclusive create must find the existing
  // file without regard to case.
  EXPECT_EQ(_open(t.win("low.dat").c_str(), _O_CREAT | _O_EXCL | _O_WRONLY, _S_IWRITE), -1);
  EXPECT_EQ(errno, EEXIST);
  fd = _open(t.win("LOW.DAT").c_str(), _O_WRONLY | _O_APPEND);
  ASSERT_GE(fd, 3);
  _lseek(fd, 0, SEEK_SET);
  EXPECT_EQ(_write(fd, "!", 1), 1);  // appending writes go to the end wherever the pointer is
  _close(fd);
  // "hello" is what _chsize left. Had the write followed the seek to 0, the text would be "!ello".
  EXPECT_EQ(t.read("Low.dat"), "hello!");
  EXPECT_EQ(_open(t.win("none").c_str(), _O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  // Created without _S_IWRITE: read-only.
  fd = _open(t.win("ro.dat").c_str(), _O_CREAT | _O_WRONLY, _S_IREAD);
  ASSERT_GE(fd, 3);
  _close(fd);
  EXPECT_EQ(_access(t.win("ro.dat").c_str(), 2), -1);
  EXPECT_EQ(errno, EACCES);
}

TEST(Status, StatAccessChmodUtime) {
  pftest::TempDir t;
  t.write("f.txt", "12345");
  t.mkdir("d");
  struct _stat st;
  ASSERT_EQ(_stat(t.win("F.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
  EXPECT_TRUE(st.st_mode & _S_IREAD);
  EXPECT_TRUE(st.st_mode & _S_IWRITE);
  // Here the drive counts from 0 for A, so C would be 2; _getdrive counts from 1.
  EXPECT_EQ(st.st_dev, static_cast<unsigned>(t.win()[0] - 'A'));
  ASSERT_EQ(_stat(t.win("D").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
  EXPECT_EQ(_stat(t.win("none").c_str(), &st), -1);
  EXPECT_EQ(errno, ENOENT);

  // Mode 0 asks only whether the name exists, 2 asks for writing, 4 for reading and 6 for both. 1
  // is no valid mode and gives EINVAL even for a file that is there.
  struct Case {
    const char* name;
    int mode;
    int result;
    int err;
  } cases[] = {
      {"f.txt", 0, 0, 0}, {"F.TXT", 2, 0, 0}, {"f.txt", 4, 0, 0}, {"f.txt", 6, 0, 0}, {"d", 6, 0, 0},
      {"none", 0, -1, ENOENT}, {"f.txt", 1, -1, EINVAL},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(_access(t.win(c.name).c_str(), c.mode), c.result) << c.name << " " << c.mode;
    if (c.result) {
      EXPECT_EQ(errno, c.err) << c.name;
    }
  }
  ASSERT_EQ(_chmod(t.win("f.txt").c_str(), _S_IREAD), 0);
  EXPECT_EQ(_access(t.win("f.txt").c_str(), 2), -1);
  ASSERT_EQ(_stat(t.win("f.txt").c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & _S_IWRITE);
  ASSERT_EQ(_chmod(t.win("f.txt").c_str(), _S_IREAD | _S_IWRITE), 0);
  EXPECT_EQ(_access(t.win("f.txt").c_str(), 6), 0);

  // The access time comes first in this structure, then the modification time; two different
  // values reveal a swap.
  struct _utimbuf times{1000000000, 1100000000};
  ASSERT_EQ(_utime(t.win("f.txt").c_str(), &times), 0);
  ASSERT_EQ(_stat(t.win("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1100000000);
  EXPECT_EQ(st.st_atime, 1000000000);
}

TEST(Finding, FindFirstNextCloseWithDots) {
  pftest::TempDir t;
  t.write("src/a.c", "aa");
  t.write("src/B.C", "b");
  t.write("src/c.h", "");
  struct _finddata_t d;
  intptr_t h = _findfirst(t.win("SRC\\*.c").c_str(), &d);
  ASSERT_NE(h, -1);
  // _findfirst already delivers the first match, so the list starts with it and the loop adds only
  // the rest.
  std::string names = d.name;
  EXPECT_EQ(d.size, 2u);
  EXPECT_EQ(d.attrib, static_cast<unsigned>(_A_ARCH));
  while (_findnext(h, &d) == 0) names += std::string(",") + d.name;
  // The loop ends on any failure; ENOENT tells the plain end of the matches from a real error.
  EXPECT_EQ(errno, ENOENT);
  // The order ignores case: by byte value 'B' (0x42) would come before 'a' (0x61). c.h does not
  // match the pattern.
  EXPECT_EQ(names, "a.c,B.C");
  EXPECT_EQ(_findclose(h), 0);
  h = _findfirst(t.win("src\\*").c_str(), &d);
  ASSERT_NE(h, -1);
  EXPECT_STREQ(d.name, ".");
  ASSERT_EQ(_findnext(h, &d), 0);
  EXPECT_STREQ(d.name, "..");
  EXPECT_TRUE(d.attrib & _A_SUBDIR);
  _findclose(h);
  EXPECT_EQ(_findfirst(t.win("src\\*.xyz").c_str(), &d), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_findclose(12345), -1);
}

TEST(Folders, CurrentDirectoriesAndDrives) {
  pftest::TempDir t;
  t.mkdir("work/inner");
  char saved[MAX_PATH];
  // Kept for the way back, and its drive letter serves below as the other drive to switch to.
  ASSERT_NE(_getcwd(saved, sizeof saved), nullptr);
  pf::SetDrive('Q', t.host());
  ASSERT_EQ(_chdir("Q:\\WORK"), 0);
  EXPECT_EQ(_getdrive(), 'Q' - 'A' + 1);
  char buf[MAX_PATH];
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "Q:\\WORK");
  char* grown = _getcwd(nullptr, 0);  // a null buffer is allocated
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "Q:\\WORK");
  free(grown);
  // "Q:\\WORK" needs 8 bytes with its terminator.
  EXPECT_EQ(_getcwd(buf, 3), nullptr);
  EXPECT_EQ(errno, ERANGE);
  ASSERT_EQ(_chdrive(saved[0] - 'A' + 1), 0);
  // Asks for Q's directory while another drive is current, so the answer must come from what is
  // kept for each drive.
  EXPECT_STREQ(_getdcwd('Q' - 'A' + 1, buf, sizeof buf), "Q:\\WORK");
  ASSERT_EQ(_chdrive('Q' - 'A' + 1), 0);
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "Q:\\WORK");  // each drive keeps its own directory, in the case given
  EXPECT_EQ(_chdrive('P' - 'A' + 1), -1);
  EXPECT_EQ(_chdir("Q:\\nowhere"), -1);
  EXPECT_EQ(errno, ENOENT);

  EXPECT_EQ(_mkdir("new"), 0);
  EXPECT_EQ(_mkdir("NEW"), -1);
  EXPECT_EQ(errno, EEXIST);
  // The current folder named through its parent; it still holds "inner" and "new".
  EXPECT_EQ(_rmdir("..\\work"), -1);
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_EQ(_rmdir("new"), 0);
  char full[MAX_PATH];
  // "inner\\.." cancels out as text, and the rest is joined to the current directory. x.c does not
  // exist and need not.
  EXPECT_STREQ(_fullpath(full, "inner\\..\\x.c", sizeof full), "Q:\\WORK\\x.c");
  EXPECT_EQ(_fullpath(full, "inner\\..\\x.c", 5), nullptr);
  char* made = _fullpath(nullptr, "y", 0);
  EXPECT_STREQ(made, "Q:\\WORK\\y");
  free(made);
  // Leave Q before its mapping is taken away, or the process would stay in a directory on a drive
  // that is gone.
  ASSERT_EQ(_chdir(saved), 0);
  pf::SetDrive('Q', "");
}

TEST(PathTexts, SplitAndMake) {
  // The four parts joined again give the path. The extension starts at the last dot after the last
  // separator, so "a.b.c" gives ".c" and the dot in "dir.d" does not count. A share name has no
  // drive part.
  struct Case {
    const char* path;
    const char *drive, *dir, *fname, *ext;
  } cases[] = {
      {"C:\\dir\\sub\\name.ext", "C:", "\\dir\\sub\\", "name", ".ext"},
      {"name", "", "", "name", ""},
      {"a.b.c", "", "", "a.b", ".c"},
      {"D:file.txt", "D:", "", "file", ".txt"},
      {"\\\\srv\\share\\f", "", "\\\\srv\\share\\", "f", ""},
      {"dir/x.", "", "dir/", "x", "."},
      {"C:\\dir.d\\noext", "C:", "\\dir.d\\", "noext", ""},
  };
  for (const Case& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  char fname[_MAX_FNAME];
  // A null output pointer means that part is not wanted.
  _splitpath("C:\\x\\only.txt", nullptr, nullptr, fname, nullptr);
  EXPECT_STREQ(fname, "only");
  char out[_MAX_PATH];
  _makepath(out, "c", "\\dir", "name", "ext");
  EXPECT_STREQ(out, "c:\\dir\\name.ext");
  // The same parts with colon, backslash and dot already there: none of them may be doubled.
  _makepath(out, "C:", "\\dir\\", "name", ".ext");
  EXPECT_STREQ(out, "C:\\dir\\name.ext");
  _makepath(out, nullptr, nullptr, "name", nullptr);
  EXPECT_STREQ(out, "name");
}

TEST(PathTexts, MktempMakesAFreeName) {
  pftest::TempDir t;
  std::string templ = t.win("tmXXXXXX");
  // The template is rewritten in place, so it has to be a writable buffer.
  std::string first = _mktemp(templ.data());
  EXPECT_EQ(first.size(), t.win("tmXXXXXX").size());
  EXPECT_EQ(first[first.size() - 6], 'a');
  // Creating the file takes the 'a' name, which is what forces the next call on to 'b'.
  FILE* f = fopen(first.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  std::string again = t.win("tmXXXXXX");
  // The "b" is added to both sides, so this compares only the text before the six X's; the next
  // line checks the letter itself.
  EXPECT_EQ(std::string(_mktemp(again.data())).substr(0, first.size() - 6) + "b", first.substr(0, first.size() - 6) + "b");
  EXPECT_EQ(again[again.size() - 6], 'b');
  // Only four X's, where six are needed.
  char bad[] = "tmXXXX";
  EXPECT_EQ(_mktemp(bad), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST(Strings, CompareCaseAndNumbers) {
  EXPECT_EQ(_stricmp("Hello", "hELLO"), 0);
  EXPECT_LT(_stricmp("apple", "Banana"), 0);
  EXPECT_GT(_stricmp("b", "A"), 0);
  // Folded to lower case, as the platform's runtime does: '_' (0x5F) sorts before every letter.
  EXPECT_LT(_stricmp("_", "a"), 0);
  // Decided at the fourth character: '_' (0x5F) is below 'd' (0x64). Folding to upper case would
  // compare with 'D' (0x44) and turn the result round.
  EXPECT_LT(_stricmp("ABC_", "abcd"), 0);
  EXPECT_EQ(_stricmp("\xC9T\xC9", "\xE9t\xE9"), 0);
  EXPECT_EQ(_strnicmp("abcdef", "ABCxyz", 3), 0);
  EXPECT_NE(_strnicmp("abcdef", "ABCxyz", 4), 0);
  EXPECT_EQ(_strcmpi("x", "X"), 0);
  EXPECT_EQ(stricmp("x", "X"), 0);
  // The count stops the compare before 'a' and 'b' differ.
  EXPECT_EQ(strnicmp("xa", "Xb", 1), 0);
  char s[] = "Mixed \xE9";
  EXPECT_STREQ(_strupr(s), "MIXED \xC9");
  EXPECT_STREQ(_strlwr(s), "mixed \xE9");
  char r[] = "abc";
  EXPECT_STREQ(_strrev(r), "cba");
  char* d = _strdup("copy");
  EXPECT_STREQ(d, "copy");
  free(d);
  EXPECT_EQ(_strdup(nullptr), nullptr);

  // The lowest 32-bit value has a magnitude that does not fit in an int, so it tests the negation.
  // -1 in radix 16 or 2 shows all 32 bits and no minus sign.
  struct Case {
    long value;
    int radix;
    const char* text;
  } cases[] = {
      {0, 10, "0"},       {-123, 10, "-123"},      {255, 16, "ff"},          {-1, 16, "ffffffff"},
      {5, 2, "101"},      {35, 36, "z"},           {-2147483647 - 1, 10, "-2147483648"},
      {-1, 2, "11111111111111111111111111111111"},
  };
  for (const Case& c : cases) {
    // The longest text is 32 binary digits and a terminator, 33 bytes.
    char buf[40];
    EXPECT_STREQ(_itoa(static_cast<int>(c.value), buf, c.radix), c.text) << c.value << " radix " << c.radix;
    EXPECT_STREQ(_ltoa(c.value, buf, c.radix), c.text);
  }
  char buf[40];
  EXPECT_STREQ(_ultoa(4294967295ul, buf, 10), "4294967295");
  // Radix 1 lies outside 2 to 36: the buffer becomes an empty string and is still returned, not
  // null.
  EXPECT_STREQ(_itoa(10, buf, 1), "");
}

}  // namespace
