// CreateFileA and the handle functions against a real host tree: names without regard to case,
// dispositions, share modes in and across processes, byte-range locks, pointer and size rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pfi/fdobject.h"
#include "pftest.h"

namespace {

HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
  return CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A second open of a file that is open already: it opens (and is closed again), or it is refused
// for sharing.
void ExpectSecondOpen(const std::string& name, DWORD access, DWORD share, bool opens) {
  HANDLE b = Open(name, access, share);
  EXPECT_EQ(b != INVALID_HANDLE_VALUE, opens);
  if (b == INVALID_HANDLE_VALUE) {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  } else {
    CloseHandle(b);
  }
}

// An open of a file held by another process until Release (or the end of the scope).
class OtherProcessOpen {
 public:
  OtherProcessOpen(const std::string& name, DWORD access, DWORD share) {
    if (pipe(toParent_) != 0 || pipe(toChild_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      HANDLE h = Open(name, access, share);
      char c = h == INVALID_HANDLE_VALUE ? 'n' : 'y';
      (void)!write(toParent_[1], &c, 1);
      (void)!read(toChild_[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    if (pid_ > 0 && read(toParent_[0], &c, 1) == 1) opened_ = c == 'y';
  }
  ~OtherProcessOpen() {
    Release();
    for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]})
      if (fd >= 0) close(fd);
  }
  bool Opened() const { return opened_; }
  void Release() {
    if (pid_ <= 0) return;
    (void)!write(toChild_[1], "x", 1);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  int toParent_[2] = {-1, -1}, toChild_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool opened_ = false;
};

std::string ReadAll(HANDLE h) {
  std::string out;
  char buf[256];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  return out;
}

TEST(CreateFile, FindsHostNamesWithoutRegardToCaseAndKeepsTheCaseOfNewNames) {
  pftest::TempDir t;
  t.write("a/File.TXT", "hello");
  HANDLE h = Open(t.win("A\\FILE.txt"), GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(ReadAll(h), "hello");
  EXPECT_TRUE(CloseHandle(h));

  h = Open(t.win("A\\New.Txt"), GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "xy", 2, &n, nullptr));
  EXPECT_EQ(n, 2u);
  CloseHandle(h);
  EXPECT_EQ(t.read("a/New.Txt"), "xy");
}

TEST(CreateFile, DispositionsAndTheirLastErrors) {
  struct Case {
    DWORD disposition;
    bool existsBefore;
    bool opens;
    DWORD error;
    const char* contentAfter;  // null: the file does not exist afterwards
  } cases[] = {
      {CREATE_NEW, false, true, NO_ERROR, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, NO_ERROR, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, NO_ERROR, "old"},
      {OPEN_ALWAYS, false, true, NO_ERROR, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.existsBefore);
    pftest::TempDir t;
    if (c.existsBefore) t.write("f.dat", "old");
    SetLastError(12345);
    HANDLE h = Open(t.win("F.DAT"), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(t.exists("f.dat") || t.exists("F.DAT"), c.contentAfter != nullptr);
    if (c.contentAfter) {
      EXPECT_EQ(t.read(c.existsBefore ? "f.dat" : "F.DAT"), c.contentAfter);
    }
  }
}

TEST(CreateFile, ErrorsForMissingFoldersDirectoriesReadOnlyFilesAndBadArguments) {
  pftest::TempDir t;
  t.write("ro.txt", "r");
  chmod(t.host("ro.txt").c_str(), 0444);
  t.mkdir("sub");
  struct Case {
    std::string name;
    DWORD access;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {t.win("missing.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {t.win("nodir\\x.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {t.win("nodir\\x.txt"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {t.win("sub"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {t.win("ro.txt"), GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {t.win("bad|name"), GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_NAME},
      {t.win("x.txt"), GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Open(c.name, c.access, FILE_SHARE_READ, c.disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CreateFile, ShareModesBetweenHandles) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
  } cases[] = {
      {R, 0, R, SR | SW, false},       // exclusive first open
      {R, SR, R, SR, true},            // readers sharing read
      {R, SR, W, SR | SW, false},      // write-open while the first denies write
      {R, SR | SW, W, SR | SW, true},  // everything shared
      {W, SR | SW, R, SR, false},      // the second denies write that the first holds
      {W, SR, R, SR | SW, true},       // a reader that shares write joins a writer that shares read
      {W, SR, W, SR | SW, false},      // but a second writer does not
      {R, SR | SW, R, 0, false},       // the second wants exclusive
      {0, 0, R, 0, true},              // opens without data access never conflict
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
    pftest::TempDir t;
    t.write("s.txt", "data");
    HANDLE a = Open(t.win("s.txt"), c.access1, c.share1);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ExpectSecondOpen(t.win("S.TXT"), c.access2, c.share2, c.secondOpens);
    CloseHandle(a);
    // Once the first handle is closed the file is free again.
    HANDLE b = Open(t.win("s.txt"), GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(b, INVALID_HANDLE_VALUE);
    CloseHandle(b);
  }
}

TEST(CreateFile, ShareModesHoldAcrossProcesses) {
  pftest::TempDir t;
  t.write("x.txt", "data");
  std::string name = t.win("x.txt");
  {
    // The child holds the file open for reading, denying writers, until the parent is done.
    OtherProcessOpen child(name, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(child.Opened());
    HANDLE w = Open(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(w, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    HANDLE r = Open(name, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(r, INVALID_HANDLE_VALUE);  // readers that share read still get in
    CloseHandle(r);
  }
  HANDLE w = Open(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(w, INVALID_HANDLE_VALUE);
  CloseHandle(w);
}

// Every pair of share modes holds between processes as between handles: another process holds the
// first open while this one tries the second, then deletes the file or tries to.
TEST(CreateFile, ShareModeTableHoldsAcrossProcesses) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, D = DELETE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
              SD = FILE_SHARE_DELETE;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool secondOpens, deletes;
  } cases[] = {
      {R, 0, R, SR | SW, false, false},            {R, SR, R, SR, true, false},
      {R, SR, W, SR | SW, false, false},           {R, SR | SW, W, SR | SW, true, false},
      {W, SR | SW, R, SR, false, false},           {W, SR, R, SR | SW, true, false},
      {W, SR, W, SR | SW, false, false},           {R, SR | SW, R, 0, false, false},
      {R | W, SR, R, SR | SW, true, false},        {R | W, SR, R, SR, false, false},
      {R, SR | SW | SD, R | D, SR | SW, true, true}, {R, SR | SW, D, SR | SW | SD, false, false},
      {D, SR | SW | SD, R, SR | SW, false, true},  {W, SR | SW | SD, R, SR | SW | SD, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
    pftest::TempDir t;
    t.write("s.txt", "data");
    const std::string name = t.win("s.txt");
    OtherProcessOpen child(name, c.access1, c.share1);
    EXPECT_TRUE(child.Opened());
    ExpectSecondOpen(t.win("S.TXT"), c.access2, c.share2, c.secondOpens);
    const bool deleted = DeleteFileA(name.c_str()) != 0;
    EXPECT_EQ(deleted, c.deletes);
    if (!deleted) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
  }
}

// Processes that create a file at once, each opening it alone (no sharing) and adding its mark:
// every mark arrives, whoever made the file and whoever was refused on the way.
TEST(CreateFile, ExclusiveOpensOfANewFileLoseNoProcessesWrite) {
  pftest::TempDir t;
  constexpr int kProcesses = 4, kFiles = 150;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      char c;
      (void)!read(start[0], &c, 1);
      for (int f = 0; f < kFiles; ++f) {
        std::string name = t.win(std::to_string(f) + ".ctl");
        HANDLE h = INVALID_HANDLE_VALUE;
        while ((h = Open(name, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS)) == INVALID_HANDLE_VALUE)
          if (GetLastError() != ERROR_SHARING_VIOLATION) _exit(2);
        std::string marks = ReadAll(h) + static_cast<char>('a' + p);
        DWORD put = 0;
        if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) != 0 ||
            !WriteFile(h, marks.data(), static_cast<DWORD>(marks.size()), &put, nullptr))
          _exit(3);
        CloseHandle(h);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // every child starts at once
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  for (int f = 0; f < kFiles; ++f) {
    std::string marks = t.read(std::to_string(f) + ".ctl");
    std::sort(marks.begin(), marks.end());
    ASSERT_EQ(marks, "abcd") << "file " << f;
  }
}

HANDLE OpenFolder(const std::string& name) {
  return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

uint64_t FileIndex(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return 0;
  return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Opening a name in an open folder answers as CreateFileA of the folder's name joined with it: the
// same file or the same error, for names that need no look-up and names that do (another case,
// trailing dots and blanks, the null device, separators, "..", names too long or not allowed).
TEST(CreateFileInFolder, OpensEachNameAsTheJoinedNameDoes) {
  pftest::TempDir t;
  t.write("f/plain.txt", "plain");
  t.write("f/Mixed.TXT", "mixed");
  t.write("f/dotted.txt", "dotted");
  t.write("f/caf\xc3\xa9.txt", "cafe");
  t.write("f/sub/inner.txt", "inner");
  t.write("up.txt", "up");
  const std::string folderName = t.win("f");
  // A name the host holds whose joined Windows name is longer than MAX_PATH - 1.
  const std::string longName = std::string(MAX_PATH - folderName.size(), 'n') + ".txt";
  t.write("f/" + longName, "long");
  ASSERT_EQ(symlink("plain.txt", t.host("f/link.txt").c_str()), 0);
  HANDLE folder = OpenFolder(folderName);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  const std::vector<std::string> names = {"plain.txt",  "PLAIN.TXT",      "Mixed.TXT", "mixed.txt", "dotted.txt.",
                                          "dotted.txt ", "caf\xe9.txt",   "nul.txt",   "NUL",       "sub",
                                          "sub\\inner.txt", "sub/inner.txt", "..\\up.txt", ".",     "missing.txt",
                                          "a*b.txt",    "",               longName,    "link.txt"};
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  for (const std::string& name : names) {
    const std::string joined = folderName + "\\" + name;
    for (DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_READ | GENERIC_WRITE)}) {
      for (DWORD flags : {DWORD(FILE_ATTRIBUTE_NORMAL), DWORD(FILE_FLAG_BACKUP_SEMANTICS)}) {
        SCOPED_TRACE(testing::Message() << "\"" << name << "\" " << std::hex << access << " " << flags);
        HANDLE a = pf_CreateFileInFolderA(folder, name.c_str(), access, share, OPEN_EXISTING, flags);
        const DWORD errorA = GetLastError();
        HANDLE b = CreateFileA(joined.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
        const DWORD errorB = GetLastError();
        ASSERT_EQ(a != INVALID_HANDLE_VALUE, b != INVALID_HANDLE_VALUE);
        EXPECT_EQ(errorA, errorB);
        if (a == INVALID_HANDLE_VALUE) continue;
        EXPECT_EQ(FileIndex(a), FileIndex(b));
        EXPECT_NE(FileIndex(a), 0u);
        EXPECT_EQ(GetFileType(a), GetFileType(b));
        if (!(GetFileAttributesA(joined.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
          EXPECT_EQ(ReadAll(a), ReadAll(b));
        }
        CloseHandle(a);
        CloseHandle(b);
      }
    }
    // The read in one step gives what the open and a read give.
    char quick[64], plain[64];
    DWORD got = 1, gotPlain = 0;
    HANDLE rest = nullptr;
    const BOOL ok = pf_ReadFileInFolderA(folder, name.c_str(), share, quick, sizeof quick, &got, &rest);
    const DWORD errorQuick = GetLastError();
    HANDLE b = CreateFileA(joined.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    SCOPED_TRACE(testing::Message() << "read of \"" << name << "\"");
    if (b == INVALID_HANDLE_VALUE) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(errorQuick, GetLastError());
      EXPECT_EQ(rest, INVALID_HANDLE_VALUE);
      EXPECT_EQ(got, 0u);
      continue;
    }
    ASSERT_TRUE(ok);
    ASSERT_TRUE(ReadFile(b, plain, sizeof plain, &gotPlain, nullptr));
    EXPECT_EQ(std::string(quick, got), std::string(plain, gotPlain));
    // A regular file read whole is closed; the null device stays open.
    EXPECT_EQ(rest == INVALID_HANDLE_VALUE, GetFileType(b) == FILE_TYPE_DISK);
    if (rest != INVALID_HANDLE_VALUE) CloseHandle(rest);
    CloseHandle(b);
  }
  // Handles that are not a folder's.
  HANDLE file = Open(t.win("up.txt"), GENERIC_READ, FILE_SHARE_READ);
  for (HANDLE notFolder : {file, INVALID_HANDLE_VALUE}) {
    const DWORD expected = notFolder == file ? ERROR_DIRECTORY : ERROR_INVALID_HANDLE;
    EXPECT_EQ(pf_CreateFileInFolderA(notFolder, "plain.txt", GENERIC_READ, share, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), expected);
    char c;
    DWORD got = 0;
    HANDLE rest = nullptr;
    EXPECT_FALSE(pf_ReadFileInFolderA(notFolder, "plain.txt", share, &c, 1, &got, &rest));
    EXPECT_EQ(GetLastError(), expected);
    EXPECT_EQ(rest, INVALID_HANDLE_VALUE);
  }
  CloseHandle(file);
  CloseHandle(folder);
}

// A file the read takes whole leaves nothing open behind it; a longer one is an open of its own,
// after the bytes read, that holds its share mode against this process, others and deletes.
TEST(ReadFileInFolder, ReadsAShortFileWholeAndKeepsALongerOneOpen) {
  pftest::TempDir t;
  HANDLE folder = OpenFolder(t.win());
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  constexpr DWORD kRead = 4096;
  for (size_t size : {size_t(0), size_t(100), size_t(kRead - 1), size_t(kRead), size_t(10000)}) {
    SCOPED_TRACE(size);
    std::string content;
    for (size_t i = 0; i < size; ++i) content += static_cast<char>('a' + i % 26);
    t.write("s.txt", content);
    const std::string name = t.win("s.txt");
    std::string buffer(kRead, '\0');
    DWORD got = 0;
    HANDLE rest = nullptr;
    ASSERT_TRUE(pf_ReadFileInFolderA(folder, "s.txt", FILE_SHARE_READ | FILE_SHARE_WRITE, buffer.data(), kRead, &got, &rest));
    EXPECT_EQ(std::string(buffer.data(), got), content.substr(0, kRead));
    const bool kept = size >= kRead;
    ASSERT_EQ(rest != INVALID_HANDLE_VALUE, kept);
    if (kept) {
      ExpectSecondOpen(name, GENERIC_READ | GENERIC_WRITE, 0, false);
      ExpectSecondOpen(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
      {
        OtherProcessOpen other(name, GENERIC_READ, FILE_SHARE_WRITE);
        EXPECT_FALSE(other.Opened());
      }
      EXPECT_FALSE(DeleteFileA(name.c_str()));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      EXPECT_EQ(ReadAll(rest), content.substr(kRead));
      CloseHandle(rest);
    }
    // Nothing of the read is left: the file opens alone, here and in another process.
    HANDLE alone = Open(name, GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE);
    CloseHandle(alone);
    OtherProcessOpen other(name, GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_TRUE(other.Opened());
  }
  CloseHandle(folder);
}

// The read is refused where an open for reading that shares read and write would be (another
// handle's or process's share mode), and where a read of that many bytes would be (another
// handle's region); a refused read keeps the file open at its start.
TEST(ReadFileInFolder, IsRefusedWhereTheOpenOrTheReadWouldBe) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, D = DELETE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
              SD = FILE_SHARE_DELETE;
  const struct {
    DWORD access, share;
  } others[] = {{R, 0}, {R, SR}, {W, SR | SW}, {R | W, SR}, {W, SW}, {R | D, SR | SW | SD}, {D, SR | SW | SD}, {R, SR | SW | SD}};
  pftest::TempDir t;
  t.write("s.txt", "data");
  const std::string name = t.win("s.txt");
  HANDLE folder = OpenFolder(t.win());
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  auto quick = [&](DWORD size, HANDLE* rest) {
    std::string buffer(size, '\0');
    DWORD got = 0;
    return pf_ReadFileInFolderA(folder, "s.txt", SR | SW, buffer.data(), size, &got, rest);
  };
  for (const auto& o : others) {
    for (bool otherProcess : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << o.access << "/" << o.share << (otherProcess ? " in another process" : ""));
      HANDLE here = otherProcess ? INVALID_HANDLE_VALUE : Open(name, o.access, o.share);
      OtherProcessOpen there(otherProcess ? name : t.win("none"), o.access, o.share);
      ASSERT_TRUE(here != INVALID_HANDLE_VALUE || there.Opened());
      HANDLE plain = Open(name, R, SR | SW);
      const bool opens = plain != INVALID_HANDLE_VALUE;
      if (opens) CloseHandle(plain);
      HANDLE rest = nullptr;
      EXPECT_EQ(quick(64, &rest) != 0, opens);
      if (!opens) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      }
      EXPECT_EQ(rest, INVALID_HANDLE_VALUE);
      if (here != INVALID_HANDLE_VALUE) CloseHandle(here);
    }
  }
  // Regions of another handle, over the bytes to read and past the file's end.
  t.write("s.txt", std::string(100, 'x'));
  HANDLE locker = Open(name, R | W, SR | SW);
  ASSERT_NE(locker, INVALID_HANDLE_VALUE);
  const struct {
    DWORD at, length, read;
  } regions[] = {{10, 10, 64}, {0, 1, 64}, {200, 100, 64}, {200, 100, 4096}, {63, 1, 64}, {64, 1, 64}};
  for (const auto& r : regions) {
    SCOPED_TRACE(testing::Message() << "region " << r.at << "+" << r.length << ", read " << r.read);
    ASSERT_TRUE(LockFile(locker, r.at, 0, r.length, 0));
    HANDLE plain = Open(name, R, SR | SW);
    std::string buffer(r.read, '\0');
    DWORD got = 0;
    const BOOL reads = ReadFile(plain, buffer.data(), r.read, &got, nullptr);
    CloseHandle(plain);
    HANDLE rest = nullptr;
    const BOOL ok = quick(r.read, &rest);
    EXPECT_EQ(ok, reads);
    if (!ok) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
      ASSERT_NE(rest, INVALID_HANDLE_VALUE);
      EXPECT_EQ(SetFilePointer(rest, 0, nullptr, FILE_CURRENT), 0u);
      CloseHandle(rest);
    } else {
      // Read whole (the file holds 100 bytes), or open still after the bytes read.
      EXPECT_EQ(rest != INVALID_HANDLE_VALUE, r.read <= 100);
      if (rest != INVALID_HANDLE_VALUE) {
        EXPECT_EQ(SetFilePointer(rest, 0, nullptr, FILE_CURRENT), r.read);
        CloseHandle(rest);
      }
    }
    ASSERT_TRUE(UnlockFile(locker, r.at, 0, r.length, 0));
  }
  CloseHandle(locker);
  CloseHandle(folder);
}

// Threads reading one file in one step while others open it alone: every step ends, and no read
// gives the file's bytes while an open that denies reading holds it.
TEST(ReadFileInFolder, ThreadsReadingAndOpeningOneFileAgree) {
  pftest::TempDir t;
  t.write("s.txt", "shared bytes");
  const std::string name = t.win("s.txt");
  HANDLE folder = OpenFolder(t.win());
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  constexpr int kRounds = 300;
  // Every thread goes on past its rounds until both a read and an open have been seen, so that a
  // loaded machine that happened to let one side win every round still checks both (the cap ends a
  // run where one side can never succeed with the checks below failing).
  constexpr int kCap = 200000;
  // Odd while an exclusive open holds the file.
  std::atomic<unsigned> held{0};
  std::atomic<int> badReads{0}, badErrors{0}, reads{0}, opens{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < kCap && (n < kRounds || reads == 0 || opens == 0); ++n) {
        HANDLE h = Open(name, GENERIC_READ | GENERIC_WRITE, 0);
        if (h == INVALID_HANDLE_VALUE) {
          if (GetLastError() != ERROR_SHARING_VIOLATION) ++badErrors;
          continue;
        }
        ++held;
        ++opens;
        std::this_thread::yield();
        ++held;
        CloseHandle(h);
      }
    });
    threads.emplace_back([&] {
      for (int n = 0; n < kCap && (n < kRounds || reads == 0 || opens == 0); ++n) {
        char buffer[64];
        DWORD got = 0;
        HANDLE rest = nullptr;
        const unsigned before = held;
        const BOOL ok = pf_ReadFileInFolderA(folder, "s.txt", FILE_SHARE_READ | FILE_SHARE_WRITE, buffer, sizeof buffer, &got, &rest);
        const unsigned after = held;
        if (!ok) {
          if (GetLastError() != ERROR_SHARING_VIOLATION) ++badErrors;
          continue;
        }
        ++reads;
        if (std::string(buffer, got) != "shared bytes" || rest != INVALID_HANDLE_VALUE) ++badErrors;
        if (before == after && (before & 1)) ++badReads;  // the same exclusive open held it throughout
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(badErrors, 0);
  EXPECT_EQ(badReads, 0);
  EXPECT_GT(reads, 0);
  EXPECT_GT(opens, 0);
  CloseHandle(folder);
}

TEST(LockFile, RegionsExcludeOtherHandles) {
  pftest::TempDir t;
  t.write("l.bin", std::string(100, 'x'));
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE a = Open(t.win("l.bin"), GENERIC_READ | GENERIC_WRITE, share);
  HANDLE b = Open(t.win("l.bin"), GENERIC_READ | GENERIC_WRITE, share);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(a, 10, 0, 20, 0));
  EXPECT_FALSE(LockFile(a, 25, 0, 10, 0));  // overlapping a region of the same handle
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_FALSE(LockFile(b, 0, 0, 11, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));

  char buf[10];
  DWORD n = 0;
  SetFilePointer(b, 15, nullptr, FILE_BEGIN);
  EXPECT_FALSE(ReadFile(b, buf, 5, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_FALSE(WriteFile(b, "zz", 2, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  SetFilePointer(b, 40, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(b, buf, 5, &n, nullptr));  // outside the region
  SetFilePointer(a, 15, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(a, buf, 5, &n, nullptr));  // the owner reads its own region

  EXPECT_FALSE(UnlockFile(a, 10, 0, 5, 0));  // not the region that was locked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_TRUE(UnlockFile(a, 10, 0, 20, 0));
  SetFilePointer(b, 15, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(b, buf, 5, &n, nullptr));
  EXPECT_TRUE(LockFile(b, 0, 0, 11, 0));
  CloseHandle(b);  // closing releases the handle's regions
  EXPECT_TRUE(LockFile(a, 0, 0, 11, 0));
  CloseHandle(a);
}

// Handles opened for reading only lock regions as exclusively as read-write ones (their regions
// live on a read-write view of the file made at the first LockFile), and a handle still reads its
// own region.
TEST(LockFile, RegionsOfReadOnlyHandlesExcludeOtherHandles) {
  pftest::TempDir t;
  t.write("r.bin", std::string(100, 'x'));
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE a = Open(t.win("r.bin"), GENERIC_READ, share);
  HANDLE b = Open(t.win("r.bin"), GENERIC_READ, share);
  HANDLE w = Open(t.win("r.bin"), GENERIC_WRITE, share);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(a, 10, 0, 20, 0));
  EXPECT_FALSE(LockFile(b, 0, 0, 11, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  char buf[10];
  DWORD n = 0;
  SetFilePointer(a, 15, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(a, buf, 5, &n, nullptr));  // the owner reads its own region
  SetFilePointer(b, 15, nullptr, FILE_BEGIN);
  EXPECT_FALSE(ReadFile(b, buf, 5, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  SetFilePointer(w, 12, nullptr, FILE_BEGIN);
  EXPECT_FALSE(WriteFile(w, "zz", 2, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_TRUE(UnlockFile(a, 10, 0, 20, 0));
  EXPECT_TRUE(LockFile(b, 0, 0, 11, 0));
  EXPECT_FALSE(LockFile(w, 5, 0, 2, 0));
  CloseHandle(b);
  EXPECT_TRUE(LockFile(w, 5, 0, 2, 0));
  CloseHandle(w);
  CloseHandle(a);
}

TEST(SetFilePointer, HighDwordAndFailureRules) {
  pftest::TempDir t;
  t.write("p.bin", "0123456789");
  HANDLE h = Open(t.win("p.bin"), GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), 6u);
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  char c = 0;
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(c, '7');

  // Before the start: fails and the pointer stays.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 8u);

  // 64-bit positions through the high part; the low part 0xFFFFFFFF is a success with NO_ERROR.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  high = 0;
  EXPECT_EQ(SetFilePointer(h, static_cast<LONG>(0xFFFFFFFF), &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  high = -1;
  EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_CURRENT), 0xFFFFFFFEu);  // moves back by one
  EXPECT_EQ(high, 0);
  // Without a high part the answer must fit in 32 bits.
  LONG beyond = 1;
  SetFilePointer(h, 0, &beyond, FILE_BEGIN);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(NO_ERROR));

  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  EXPECT_TRUE(SetEndOfFile(h));
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 3u);
  EXPECT_EQ(sizeHigh, 0u);
  CloseHandle(h);
  EXPECT_EQ(t.read("p.bin"), "012");
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ReadWrite, AccessOfTheHandleAndOverlappedOffsets) {
  pftest::TempDir t;
  t.write("rw.txt", "abcdef");
  HANDLE r = Open(t.win("rw.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  OVERLAPPED ov{};
  ov.Offset = 3;
  char buf[8] = {};
  EXPECT_TRUE(ReadFile(r, buf, 2, &n, &ov));
  EXPECT_EQ(std::string(buf, n), "de");
  EXPECT_TRUE(ReadFile(r, buf, 8, &n, nullptr));  // continues after the overlapped read
  EXPECT_EQ(std::string(buf, n), "f");
  EXPECT_TRUE(ReadFile(r, buf, 8, &n, nullptr));  // end of file: success with nothing
  EXPECT_EQ(n, 0u);
  HANDLE w = Open(t.win("rw.txt"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(FlushFileBuffers(r));
  EXPECT_TRUE(FlushFileBuffers(w));
  CloseHandle(r);
  CloseHandle(w);
}

TEST(FileType, DisksDevicesAndPipes) {
  pftest::TempDir t;
  t.write("f", "");
  HANDLE f = Open(t.win("f"), GENERIC_READ, FILE_SHARE_READ);
  EXPECT_EQ(GetFileType(f), static_cast<DWORD>(FILE_TYPE_DISK));
  HANDLE nul = Open(t.win("nul"), GENERIC_WRITE, FILE_SHARE_WRITE);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(nul, "gone", 4, &n, nullptr));
  EXPECT_EQ(n, 4u);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto readEnd = std::make_shared<pf::FdObject>(fds[0], false);
  readEnd->isPipe = true;
  auto writeEnd = std::make_shared<pf::FdObject>(fds[1], false);
  writeEnd->isPipe = true;
  HANDLE pr = pf::AddHandle(readEnd);
  HANDLE pw = pf::AddHandle(writeEnd);
  readEnd.reset();
  writeEnd.reset();
  EXPECT_EQ(GetFileType(pr), static_cast<DWORD>(FILE_TYPE_PIPE));
  EXPECT_TRUE(WriteFile(pw, "hi", 2, &n, nullptr));
  CloseHandle(pw);
  char buf[4];
  EXPECT_TRUE(ReadFile(pr, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 2u);
  EXPECT_FALSE(ReadFile(pr, buf, sizeof buf, &n, nullptr));  // writer gone, all read
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));

  // Writing into a pipe whose reader has gone fails; the process lives on.
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  auto lonely = std::make_shared<pf::FdObject>(fds[1], false);
  lonely->isPipe = true;
  HANDLE pw2 = pf::AddHandle(lonely);
  lonely.reset();
  EXPECT_FALSE(WriteFile(pw2, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  for (HANDLE h : {f, nul, pr, pw2}) CloseHandle(h);
  EXPECT_EQ(GetFileType(f), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Attributes, ReadOnlyDirectoryHiddenAndTimesRoundTrip) {
  pftest::TempDir t;
  t.write("plain.txt", "abc");
  t.write(".dot", "");
  t.mkdir("dir");
  EXPECT_EQ(GetFileAttributesA(t.win("PLAIN.TXT").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA(t.win("dir").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(GetFileAttributesA(t.win(".dot").c_str()) & FILE_ATTRIBUTE_HIDDEN);

  ASSERT_TRUE(SetFileAttributesA(t.win("plain.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(t.win("plain.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  struct stat st;
  ASSERT_EQ(stat(t.host("plain.txt").c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & S_IWUSR);
  ASSERT_TRUE(SetFileAttributesA(t.win("plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(GetFileAttributesA(t.win("plain.txt").c_str()) & FILE_ATTRIBUTE_READONLY);

  EXPECT_EQ(GetFileAttributesA(t.win("none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(t.win("none\\x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(SetFileAttributesA(t.win("none").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // 2001-02-03 04:05:06.7 UTC written, read back through the handle and by name.
  const uint64_t when = 126256467067000000ull;
  FILETIME ft{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
  HANDLE h = Open(t.win("plain.txt"), GENERIC_WRITE, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, &ft, &ft));
  FILETIME a{}, w{};
  ASSERT_TRUE(GetFileTime(h, nullptr, &a, &w));
  EXPECT_EQ(w.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, ft.dwHighDateTime);
  EXPECT_EQ(a.dwLowDateTime, ft.dwLowDateTime);
  CloseHandle(h);
  ASSERT_EQ(stat(t.host("plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
  WIN32_FILE_ATTRIBUTE_DATA d{};
  ASSERT_TRUE(GetFileAttributesExA(t.win("plain.txt").c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(d.nFileSizeLow, 3u);

  h = Open(t.win("plain.txt"), GENERIC_READ, FILE_SHARE_READ);
  EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &ft));  // needs write access
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);
}

}  // namespace
