// The registry: value types and size rules, keys and their case, enumeration order, deletion,
// handles and rights, and the hive files (reload, other processes, damaged and failed writes).
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "profile_internal.h"

namespace {

// Runs the Reg* calls against the real hive files and checks both the returned codes and the bytes
// left on disk. The fixture removes the files and resets the layer, so a test builds its keys from
// nothing. A reset in the middle of a test drops what is held in memory, so later calls have to
// load from the files as a new process would. Tests that need a second process fork, let the child
// report through its exit code, and look at the result in the parent. ReadHost fetches a hive's
// raw bytes around the API and gives an empty string for a file it cannot open.
std::string ReadHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Each test starts from empty hives.
class RegistryTest : public ::testing::Test {
 protected:
  // The files go first and the reset follows, so no hive loaded by an earlier test can outlive its
  // file. The folder is kept because some tests read, damage or lock the hive files directly.
  void SetUp() override {
    folder_ = pf::profile::RegistryFolderForTests();
    ::unlink((folder_ + "/machine.reg").c_str());
    ::unlink((folder_ + "/users.reg").c_str());
    ::unlink((folder_ + "/machine.reg.bad").c_str());
    pf::profile::ResetRegistryForTests();
  }
  // Drops the state in memory only; the files stay on disk until the next SetUp removes them.
  void TearDown() override { pf::profile::ResetRegistryForTests(); }

  // Creates every missing key along the path, or opens the key if it is there already. A failure
  // is recorded but does not end the test, so the result may then be null. The caller closes the
  // handle.
  HKEY Create(HKEY root, const char* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS) << path;
    return k;
  }
  std::string folder_;
};

// One value to store and expect back. The data holds the exact bytes, terminators included,
// because its size is what gets passed as the byte count.
struct TypedValue {
  const char* name;
  DWORD type;
  std::string data;
};

// Lengths are given explicitly because a plain literal would stop at its first NUL: "one\0two\0\0"
// is 3+1+3+1+1 = 9 bytes. The odd name and the Bytes entry carry quotes, percent signs, a line
// break and bytes above 0x7F, which a text hive file must bring back unchanged. Nothing has no
// data at all, and the empty name is the key's default value.
const std::vector<TypedValue>& EveryType() {
  static const std::vector<TypedValue> values = {
      {"Text", REG_SZ, std::string("hello world\0", 12)},
      {"Expand", REG_EXPAND_SZ, std::string("%WINDIR%\\x\0", 11)},
      {"Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
      {"Number", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {"Bytes", REG_BINARY, std::string("\0\xff%\"\n \\ \r\x80", 10)},
      {"Nothing", REG_NONE, std::string()},
      {"odd name = \"%\" \xe9", REG_SZ, std::string("\xe9t\xe9\0", 4)},
      {"", REG_SZ, std::string("default\0", 8)},
  };
  return values;
}

// Asks for type and size first, then for the data. A failed ASSERT leaves only this helper, so the
// calling test carries on.
void ExpectValues(HKEY k) {
  for (const TypedValue& v : EveryType()) {
    // 99 is none of the expected types, so a call that leaves the type unset is noticed.
    DWORD type = 99, size = 0;
    ASSERT_EQ(RegQueryValueExA(k, v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
    ASSERT_EQ(size, v.data.size()) << v.name;
    // The buffer is one byte larger than the value and that larger size is passed in, so the call
    // must lower it to the true size: 12 for Text, from 13. The spare byte also keeps the buffer
    // pointer usable for the value of size 0.
    std::vector<BYTE> buf(size + 1, 0xAA);
    DWORD got = static_cast<DWORD>(buf.size());
    ASSERT_EQ(RegQueryValueExA(k, v.name, nullptr, nullptr, buf.data(), &got), ERROR_SUCCESS);
    EXPECT_EQ(got, v.data.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), got), v.data) << v.name;
  }
}

TEST_F(RegistryTest, EveryTypeRoundTripsAndSurvivesAReload) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Vendor\\App\\Settings");
  for (const TypedValue& v : EveryType()) {
    ASSERT_EQ(RegSetValueExA(k, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                             static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS)
        << v.name;
  }
  ExpectValues(k);
  RegCloseKey(k);

  pf::profile::ResetRegistryForTests();  // as a new process: everything comes from the file
  // The path differs in case from the one created, so this also checks that lookup ignores case
  // after a reload.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\vendor\\app\\settings", 0, KEY_READ, &k), ERROR_SUCCESS);
  ExpectValues(k);
  RegCloseKey(k);
}

TEST_F(RegistryTest, SizeRules) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Sizes");
  ASSERT_EQ(RegSetValueExA(k, "s", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcd"), 5), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // A null data pointer makes this a pure size query, which succeeds.
  EXPECT_EQ(RegQueryValueExA(k, "S", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);  // the NUL counts
  char buf[8];
  memset(buf, '#', sizeof buf);
  // One byte short of the 5 needed: the call fails but still reports 5, so a caller can allocate
  // and ask again.
  size = 4;
  EXPECT_EQ(RegQueryValueExA(k, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  size = 5;
  EXPECT_EQ(RegQueryValueExA(k, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "abcd");
  // A buffer without a size is refused, since the call could not know how much room there is.
  EXPECT_EQ(RegQueryValueExA(k, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Three bytes are promised but no pointer to them is given.
  EXPECT_EQ(RegSetValueExA(k, "bad", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);

  // A string stored without its NUL keeps its size but reads back terminated when there is room.
  ASSERT_EQ(RegSetValueExA(k, "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3), ERROR_SUCCESS);
  // Filling with '#' proves that the terminator after "xyz" was written by the call: 3 bytes are
  // reported, yet buf[3] must be NUL.
  memset(buf, '#', sizeof buf);
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(k, "bare", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buf, "xyz");

  // Setting a value again keeps its place and takes the new type.
  DWORD n = 7;
  ASSERT_EQ(RegSetValueExA(k, "S", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4), ERROR_SUCCESS);
  char name[8];
  DWORD cch = sizeof name;
  // Index 0 still answers the first spelling "s" although the second set said "S"; only the type
  // and data were replaced.
  EXPECT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "s");
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  RegCloseKey(k);
}

TEST_F(RegistryTest, CreateAndOpenKeepTheCaseGiven) {
  HKEY k = nullptr;
  DWORD disp = 0;
  // A single trailing backslash is accepted on creation, unlike the leading and doubled ones
  // refused below.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\MixedCase\\Deep\\", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, (DWORD)REG_CREATED_NEW_KEY);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\mixedcase\\DEEP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, (DWORD)REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);

  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "software\\MIXEDCASE", &k), ERROR_SUCCESS);
  char name[32];
  // The spelling from the first creation is kept; opening the key as "DEEP" did not rename it.
  EXPECT_EQ(RegEnumKeyA(k, 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Deep");
  RegCloseKey(k);

  struct Case {
    const char* path;
    LSTATUS want;
  } bad[] = {
      {"Software\\Nope", ERROR_FILE_NOT_FOUND},
      {"\\Software", ERROR_BAD_PATHNAME},
      {"Software\\\\MixedCase", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : bad) {
    // A non-null start value shows that a failed open sets the result to null and doesn't merely
    // leave it alone.
    k = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, &k), c.want) << c.path;
    EXPECT_EQ(k, nullptr);
  }
  // 256 characters is one more than the 255 a key name may have.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, std::string(256, 'x').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr),
            ERROR_INVALID_PARAMETER);

  // An empty subkey: RegOpenKeyA answers the same handle, RegOpenKeyExA a new one.
  HKEY same = nullptr;
  EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "", &same), ERROR_SUCCESS);
  EXPECT_EQ(same, HKEY_CLASSES_ROOT);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_NE(k, HKEY_CLASSES_ROOT);
  // A handle must fit in 32 bits, even where pointers are 64 bits wide.
  EXPECT_LE(reinterpret_cast<uintptr_t>(k), 0xFFFFFFFFu);
  RegCloseKey(k);
}

TEST_F(RegistryTest, EnumerationOrder) {
  HKEY k = Create(HKEY_CURRENT_USER, "Order");
  for (const char* sub : {"beta", "Alpha", "gamma", "ALPHA2"}) RegCloseKey(Create(k, sub));
  for (const char* val : {"zeta", "alpha", "Mu"}) {
    // The data is just the NUL, one byte, which is why the largest data size further down is 1.
    RegSetValueExA(k, val, 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  }

  std::vector<std::string> keys, values;
  char name[64];
  DWORD i = 0;
  // The index is left one past the last key, so the next call checks the end code at index 4.
  // Plain byte order would have put "ALPHA2" before "Alpha", because 'L' sorts below 'p'.
  for (; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) keys.push_back(name);
  EXPECT_EQ(RegEnumKeyA(k, i, name, sizeof name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));  // case-blind order

  for (i = 0;; ++i) {
    // The count is room on entry and name length without the NUL on return, so it must be set
    // again each round; otherwise "zeta" would leave only 4 for the next name.
    DWORD cch = sizeof name;
    if (RegEnumValueA(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    EXPECT_EQ(cch, strlen(name));
    values.push_back(name);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"zeta", "alpha", "Mu"}));  // the order they were set

  DWORD cch = 5;  // "ALPHA2" needs 7 with its NUL
  EXPECT_EQ(RegEnumKeyExA(k, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // "zeta" needs 5 with its NUL.
  cch = 4;
  EXPECT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  BYTE data[1];
  // The name fits here but the data does not: there is no room for its one byte, and the needed
  // size comes back.
  DWORD cb = 0;
  cch = sizeof name;
  EXPECT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 1u);

  DWORD subkeys = 0, maxSub = 0, values_n = 0, maxName = 0, maxData = 0;
  FILETIME ft{};
  // The name maxima leave out the NUL: 6 for "ALPHA2" and 5 for "alpha". The data maximum counts
  // bytes as stored.
  EXPECT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values_n, &maxName, &maxData,
                             nullptr, &ft),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 4u);
  EXPECT_EQ(maxSub, 6u);
  EXPECT_EQ(values_n, 3u);
  EXPECT_EQ(maxName, 5u);
  EXPECT_EQ(maxData, 1u);
  // FILETIME counts 100-nanosecond steps from 1601, so a present-day time has a non-zero high
  // half.
  EXPECT_NE(ft.dwHighDateTime, 0u);
  RegCloseKey(k);
}

// The uses of the default value: a file class and its open command, an editor's DLL path.
TEST_F(RegistryTest, DefaultValuesThroughQueryValue) {
  // RegSetValueA creates the missing keys itself. The length argument of 0 plays no part: the size
  // read back is 9, "htmlfile" plus its NUL.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".html", REG_SZ, "htmlfile", 0), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", REG_SZ, "browser.exe \"%1\"", 0),
            ERROR_SUCCESS);
  char buf[260];
  LONG cb = sizeof buf;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".HTML", buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "htmlfile");
  EXPECT_EQ(cb, 9);
  // Follows the link as a program opening a file would: the extension's default value names the
  // class key that holds the command.
  std::string cls = std::string(buf) + "\\shell\\open\\command";
  cb = sizeof buf;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, cls.c_str(), buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "browser.exe \"%1\"");

  // HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\.html", 0, KEY_READ, &k), ERROR_SUCCESS);
  cb = sizeof buf;
  EXPECT_EQ(RegQueryValueA(k, nullptr, buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "htmlfile");
  RegCloseKey(k);

  cb = 4;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".html", buf, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 9);
  // Without a buffer this is a size query, so a size of 0 is no error, whereas the short buffer
  // above was.
  cb = 0;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".html", nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 9);
  cb = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "VendorEditors\\paneler.dll", buf, &cb), ERROR_FILE_NOT_FOUND);
  cb = sizeof buf;
  // This key exists only because it lies on the path to "command". A key without a default value
  // reads as an empty string of size 1, while a missing key, as above, is an error.
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "htmlfile\\shell", buf, &cb), ERROR_SUCCESS);  // no default value
  EXPECT_EQ(cb, 1);
  EXPECT_STREQ(buf, "");
  // This call stores REG_SZ and no other type.
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".txt", REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);

  // HKEY_CURRENT_USER is HKEY_USERS\.DEFAULT.
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Maker\\Tool", REG_SZ, "set", 0), ERROR_SUCCESS);
  cb = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_USERS, ".DEFAULT\\Software\\Maker\\Tool", buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "set");
}

TEST_F(RegistryTest, DeletionRules) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\Del");
  HKEY child = Create(parent, "Child");
  RegSetValueExA(child, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);

  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Del"), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKeyA(parent, "missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(child, "nope"), ERROR_FILE_NOT_FOUND);
  // Value names ignore case here as well.
  EXPECT_EQ(RegDeleteValueA(child, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

  // The key is deleted through its parent while the child handle is still open, which sets up the
  // next check.
  EXPECT_EQ(RegDeleteKeyA(parent, "CHILD"), ERROR_SUCCESS);
  // A handle whose key is gone answers so; closing it still works.
  EXPECT_EQ(RegSetValueExA(child, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  // This works now because Child is gone; the same key was refused earlier while it had a subkey.
  // An empty name means the handle's own key, but a null name is an error, as the last check
  // shows.
  EXPECT_EQ(RegDeleteKeyA(parent, ""), ERROR_SUCCESS);  // the key itself
  RegCloseKey(parent);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Del", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);

  // Roots and the keys behind the predefined roots stay.
  for (auto [root, path] : std::vector<std::pair<HKEY, const char*>>{{HKEY_LOCAL_MACHINE, "Software\\Classes"},
                                                                    {HKEY_LOCAL_MACHINE, "Software"},
                                                                    {HKEY_USERS, ".DEFAULT"},
                                                                    {HKEY_CLASSES_ROOT, ""}}) {
    // The last pair uses the empty name on a predefined root, which would otherwise mean deleting
    // the root itself.
    EXPECT_EQ(RegDeleteKeyA(root, path), ERROR_ACCESS_DENIED) << path;
  }
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, HandlesAndRights) {
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(bogus, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  // This predefined key has no hive behind it and is answered like an unknown handle.
  EXPECT_EQ(RegOpenKeyExA(HKEY_PERFORMANCE_DATA, "x", 0, KEY_READ, &bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // predefined keys stay usable
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

  // Sign-extended predefined values are the same keys.
  HKEY extended = reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(0x80000002)));
  HKEY k = nullptr;
  // Widened from a signed 32-bit LONG, 0x80000002 becomes 0xFFFFFFFF80000002 in a 64-bit handle,
  // and must still mean HKEY_LOCAL_MACHINE.
  EXPECT_EQ(RegOpenKeyExA(extended, "Software", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);

  // Creates the key and closes it, so that it can be opened again with narrower rights.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Rights"));
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Rights", 0, KEY_READ, &k), ERROR_SUCCESS);
  // Rights belong to the handle, not to the key: KEY_READ includes neither setting values nor
  // creating subkeys, whatever access is asked for the new key.
  EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExA(k, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // A closed handle is no longer known. No handle is opened in between, so its number cannot have
  // been given out again.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Rights", 0, KEY_WRITE, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
  // KEY_WRITE does not include reading, so even a size query is refused.
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST_F(RegistryTest, AnotherProcessSeesChangesOnItsNextCall) {
  HKEY k = Create(HKEY_CURRENT_USER, "Shared");
  DWORD n = 1;
  ASSERT_EQ(RegSetValueExA(k, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4), ERROR_SUCCESS);
  // The child starts with a copy of this process's memory, and both sides share only the files
  // from here on.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY c = nullptr;
    DWORD v = 2;
    int ok = RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_ALL_ACCESS, &c) == ERROR_SUCCESS &&
             RegSetValueExA(c, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) == ERROR_SUCCESS &&
             RegSetValueExA(c, "from child", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2) == ERROR_SUCCESS;
    // _exit ends the child at once, so it neither returns into the test runner nor flushes output
    // buffers copied from the parent.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // Waiting first makes sure that the child's writes are finished before the parent reads.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  DWORD got = 0, size = 4;
  // The handle dates from before the fork, when n was 1; answering 2 means that the layer noticed
  // the changed file without a reset or a new open.
  EXPECT_EQ(RegQueryValueExA(k, "n", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 2u);
  // A change here keeps the other process's change.
  ASSERT_EQ(RegSetValueExA(k, "mine", 0, REG_SZ, reinterpret_cast<const BYTE*>("z"), 2), ERROR_SUCCESS);
  pf::profile::ResetRegistryForTests();
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD values = 0;
  RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  // The three are "n", "from child" and "mine". A write built from the parent's copy from before
  // the fork would have lost "from child".
  EXPECT_EQ(values, 3u);
  RegCloseKey(k);
}

TEST_F(RegistryTest, FailedWritesLeaveTheHiveAsItWas) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Safe");
  ASSERT_EQ(RegSetValueExA(k, "kept", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
  std::string before = ReadHost(folder_ + "/machine.reg");
  // Makes the next hive write fail, which the set below must report.
  pf::profile::FailNextWritesForTests(1);
  EXPECT_EQ(RegSetValueExA(k, "lost", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2), ERROR_DISK_FULL);
  EXPECT_EQ(ReadHost(folder_ + "/machine.reg"), before);
  DWORD size = 0;
  // The change must be undone in memory too, or this process would see a value that the file does
  // not have.
  EXPECT_EQ(RegQueryValueExA(k, "lost", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(k, "kept", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(k);
}

// Takes from this process the rights to read and write files whatever their permission bits.
bool DropFileRightsOverride() {
  // Version 3 of this interface passes each set as two 32-bit halves, hence the array of two. A
  // pid of 0 means the caller.
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  // The current sets are read first so that only two bits change and the other capabilities stay
  // as they are.
  if (::syscall(SYS_capget, &head, data) != 0) return false;
  const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  // Both capabilities have numbers below 32, so they lie in the first half. The effective set may
  // not exceed the permitted one, so the bits leave both, and the process cannot raise them again.
  data[0].effective &= ~mask;
  data[0].permitted &= ~mask;
  return ::syscall(SYS_capset, &head, data) == 0;
}

TEST_F(RegistryTest, AHiveThatCannotBeReadIsNotWrittenOver) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Precious");
  ASSERT_EQ(RegSetValueExA(k, "kept", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
  RegCloseKey(k);
  const std::string hive = folder_ + "/machine.reg";
  const std::string before = ReadHost(hive);
  // A layer that took an unreadable hive for an empty one could still write here, and would
  // replace "kept" with a nearly empty file.
  ASSERT_EQ(::chmod(hive.c_str(), 0200), 0);  // writable, not readable
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root reads files whatever their mode, so the rights have to go for the mode to count. This
    // happens in a child because they cannot be regained. Exit code 2 sets a failed drop apart
    // from a wrong answer, which gives 1.
    if (!DropFileRightsOverride()) _exit(2);
    // Forgets the hive copied from the parent, so that the child has to read the file under its
    // reduced rights.
    pf::profile::ResetRegistryForTests();
    HKEY c = nullptr;
    LSTATUS open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &c);
    // The predefined root needs no open, so this checks the write on its own even though the open
    // above failed.
    LSTATUS set = RegSetValueExA(HKEY_LOCAL_MACHINE, "new", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2);
    _exit(open == ERROR_ACCESS_DENIED && set == ERROR_ACCESS_DENIED ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ::chmod(hive.c_str(), 0600);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // ReadHost can compare only because the mode was put back first; from an unreadable file it
  // would return an empty string.
  EXPECT_EQ(ReadHost(hive), before);
}

TEST_F(RegistryTest, ADamagedHiveIsSetAsideNotOverwritten) {
  {
    // The inner block closes the stream, so the bytes are in the file before the reset.
    std::ofstream f(folder_ + "/machine.reg", std::ios::binary);
    f << "PFREG 1 x\nK \"Software\" 0 \"\"\nV \"half";  // cut short
  }
  pf::profile::ResetRegistryForTests();
  HKEY k = nullptr;
  // The standard keys are there although the damaged text held no Classes key, so the layer
  // carries on with a fresh hive.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // The first 9 characters are enough to recognise the damaged file. If it was not set aside,
  // ReadHost gives an empty string and the comparison fails.
  EXPECT_EQ(ReadHost(folder_ + "/machine.reg.bad").substr(0, 9), "PFREG 1 x");
}

}  // namespace
