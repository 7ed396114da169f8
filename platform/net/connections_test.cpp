// Network connections, the share table, their enumeration, drive types and universal thunks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pf/netconn.h"
#include "pfi/config.h"
#include "pfi/paths.h"
#include "pftest.h"

namespace {

class ConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two drive letters and two shares, the shares and Z: all on the same temporary folder, so a
    // file written there is visible through each of them.
    setenv("PF_DRIVES", ("C=/;Z=" + dir_.host() + ";\\\\SRV\\SRC=" + dir_.host() + ";\\\\SRV\\INC=" + dir_.host()).c_str(), 1);
    setenv("PF_COMPUTERNAME", "BUILDBOX", 1);
    setenv("PF_NET_SHARES", "SRC=C:\\work\\src|sources;VERYLONGSHARENAME=C:\\x", 1);
    // The resets come after the variables are set, so that the tests work with these values and
    // not with ones read before.
    pf::ResetConfigForTests();
    pf::ResetPathsForTests();
  }
  void TearDown() override {
    setenv("PF_DRIVES", pftest::TestDrives().c_str(), 1);  // the test program's own table
    unsetenv("PF_NET_SHARES");
    pf::ResetConfigForTests();
    pf::ResetPathsForTests();
  }
  // Only the two names affect the result; the layer does not look at the scope, type, usage or
  // password passed here. The const_casts are needed because the structure's fields are plain char
  // pointers, and the call does not write through them.
  DWORD Connect(const char* local, const char* remote, const char* password = nullptr) {
    NETRESOURCEA r{};
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwType = RESOURCETYPE_ANY;
    r.dwUsage = RESOURCEUSAGE_CONTAINER;
    r.lpLocalName = const_cast<char*>(local);
    r.lpRemoteName = const_cast<char*>(remote);
    return WNetAddConnection2A(&r, password, nullptr, 0);
  }
  pftest::TempDir dir_;
};

TEST_F(ConnectionsTest, ConnectingLettersAnswersTheCodesCallersActOn) {
  // None of these four shares is in PF_DRIVES, so their rows also show that a refusal is looked up
  // before the folder: otherwise they would answer ERROR_BAD_NET_NAME.
  PfSetConnectionRefusal("\\\\SRV\\LOCKED", ERROR_ACCESS_DENIED);
  PfSetConnectionRefusal("\\\\SRV\\PW", ERROR_INVALID_PASSWORD);
  PfSetConnectionRefusal("\\\\SRV\\FLAKY", ERROR_UNEXP_NET_ERR);
  PfSetConnectionRefusal("\\\\SRV\\BIG", ERROR_NOT_ENOUGH_MEMORY);
  // The rows run in order and build on each other: the first takes F:, which the third then finds
  // assigned. Each H: row fails, so H: stays free for the checks below. The bad-device rows name a
  // valid share, because the share is checked before the letter.
  struct Case {
    const char* local;
    const char* remote;
    DWORD rc;
  } cases[] = {
      {"F:", "\\\\srv\\src", NO_ERROR},
      {"G:", "\\\\SRV\\SRC\\", NO_ERROR},  // the same share on a second letter
      {"F:", "\\\\SRV\\INC", ERROR_ALREADY_ASSIGNED},
      {"Z:", "\\\\SRV\\INC", ERROR_ALREADY_ASSIGNED},  // a local drive
      {"H:", "\\\\SRV\\NOPE", ERROR_BAD_NET_NAME},
      {"H:", "\\\\SRV\\SRC\\deeper", ERROR_BAD_NET_NAME},
      {"H:", "C:\\not-a-network-name", ERROR_BAD_NET_NAME},
      {"H:", "\\\\SRV\\LOCKED", ERROR_ACCESS_DENIED},
      {"H:", "\\\\SRV\\PW", ERROR_INVALID_PASSWORD},
      {"H:", "\\\\SRV\\FLAKY", ERROR_UNEXP_NET_ERR},
      {"H:", "\\\\SRV\\BIG", ERROR_NOT_ENOUGH_MEMORY},
      {"1:", "\\\\SRV\\INC", ERROR_BAD_DEVICE},
      {"HH", "\\\\SRV\\INC", ERROR_BAD_DEVICE},
      {"", "\\\\SRV\\INC", NO_ERROR},  // a connection without a letter
  };
  for (const auto& c : cases) EXPECT_EQ(Connect(c.local, c.remote, "secret"), c.rc) << c.local << " " << c.remote;
  // An error of 0 removes the refusal.
  PfSetConnectionRefusal("\\\\SRV\\LOCKED", 0);

  EXPECT_EQ(GetDriveTypeA("F:\\"), static_cast<UINT>(DRIVE_REMOTE));
  EXPECT_EQ(GetDriveTypeA("H:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(GetDriveTypeA("Z:\\"), static_cast<UINT>(DRIVE_FIXED));

  char name[64];
  DWORD len = sizeof name;
  ASSERT_EQ(WNetGetConnectionA("G:", name, &len), static_cast<DWORD>(NO_ERROR));
  // G: was connected with a trailing backslash, which the stored name no longer has.
  EXPECT_STREQ(name, "\\\\SRV\\SRC");
  len = 5;
  EXPECT_EQ(WNetGetConnectionA("G:", name, &len), static_cast<DWORD>(ERROR_MORE_DATA));
  // The 9 characters of the name and the terminator; the 5 passed in was too little, so the need
  // replaces it.
  EXPECT_EQ(len, 10u);
  len = sizeof name;
  EXPECT_EQ(WNetGetConnectionA("H:", name, &len), static_cast<DWORD>(ERROR_NOT_CONNECTED));
  EXPECT_EQ(WNetGetConnectionA("?:", name, &len), static_cast<DWORD>(ERROR_BAD_DEVICE));

  // The connected letter reaches the share's files.
  dir_.write("lib/a.c", "int a;\n");
  // Opened through the letter although it was written through the temporary folder, which proves
  // that F: leads to the share's folder.
  HANDLE f = CreateFileA("F:\\lib\\a.c", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);

  EXPECT_EQ(WNetCancelConnection2A("F:", 0, TRUE), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GetDriveTypeA("F:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(WNetCancelConnection2A("F:", 0, TRUE), static_cast<DWORD>(ERROR_NOT_CONNECTED));
  // Z: has a folder but no remote name, so cancelling must leave it alone.
  EXPECT_EQ(WNetCancelConnection2A("Z:", 0, TRUE), static_cast<DWORD>(ERROR_NOT_CONNECTED)) << "a local drive";
  // Cancelling by share name, in another case, reaches G:, the only letter still connected to it
  // since F: was cancelled above.
  EXPECT_EQ(WNetCancelConnection2A("\\\\srv\\src", 0, TRUE), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GetDriveTypeA("G:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
}

// Reads a whole enumeration into pairs of local and remote name, starting with a buffer of step
// bytes. A failed opening also gives an empty list, so an empty result alone does not tell the two
// apart.
std::vector<std::pair<std::string, std::string>> EnumAll(DWORD scope, const char* under, DWORD step) {
  std::vector<std::pair<std::string, std::string>> out;
  NETRESOURCEA root{};
  root.lpRemoteName = const_cast<char*>(under);
  HANDLE h = nullptr;
  if (WNetOpenEnumA(scope, RESOURCETYPE_ANY, 0, under ? &root : nullptr, &h) != NO_ERROR) return out;
  std::vector<char> buf(step);
  for (;;) {
    // Both are in and out values: the call overwrites count with the number returned and may
    // overwrite size with the need, so they are set afresh on each pass.
    DWORD count = 0xFFFFFFFFu, size = step;
    DWORD rc = WNetEnumResourceA(h, &count, buf.data(), &size);
    if (rc == ERROR_MORE_DATA) {
      // The position has not moved, so growing to the reported need and asking again gets the same
      // entry. Starting from 10 bytes, this is how the loop makes progress.
      step = size;
      buf.resize(step);
      continue;
    }
    // The normal way out is ERROR_NO_MORE_ITEMS. The strings were copied into out on each pass,
    // because the next call overwrites the buffer they lie in.
    if (rc != NO_ERROR) break;
    auto* r = reinterpret_cast<NETRESOURCEA*>(buf.data());
    for (DWORD i = 0; i < count; ++i)
      out.push_back({r[i].lpLocalName ? r[i].lpLocalName : "", r[i].lpRemoteName ? r[i].lpRemoteName : ""});
  }
  EXPECT_EQ(WNetCloseEnum(h), static_cast<DWORD>(NO_ERROR));
  return out;
}

TEST_F(ConnectionsTest, EnumerationListsConnectionsAndThisComputersShares) {
  ASSERT_EQ(Connect("F:", "\\\\SRV\\SRC"), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(Connect("G:", "\\\\SRV\\INC"), static_cast<DWORD>(NO_ERROR));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // A small buffer takes the entries one at a time; a buffer too small for one says how much.
  for (DWORD step : {16384u, 60u, 10u}) {
    // The letters are listed from A to Z, so F: comes before G: whatever the buffer size.
    EXPECT_EQ(EnumAll(RESOURCE_CONNECTED, nullptr, step), (Pairs{{"F:", "\\\\SRV\\SRC"}, {"G:", "\\\\SRV\\INC"}})) << step;
    // The root matches BUILDBOX in any case, and the remote names keep the caller's spelling of
    // the server. Shares carry no local name.
    EXPECT_EQ(EnumAll(RESOURCE_GLOBALNET, "\\\\buildbox", step),
              (Pairs{{"", "\\\\buildbox\\SRC"}, {"", "\\\\buildbox\\VERYLONGSHARENAME"}}))
        << step;
  }
  EXPECT_TRUE(EnumAll(RESOURCE_GLOBALNET, "\\\\OTHER", 16384).empty()) << "no other computer is browsed";
}

TEST_F(ConnectionsTest, ShareInformationAtBothLevelsCarriesNoPassword) {
  // Lower case on purpose: the lookup ignores case and the answer gives the name as configured.
  std::vector<WCHAR> name = {'s', 'r', 'c', 0};
  LPBYTE block = nullptr;
  ASSERT_EQ(NetShareGetInfo(nullptr, name.data(), 2, &block), static_cast<DWORD>(NERR_Success));
  auto* info = reinterpret_cast<SHARE_INFO_2*>(block);
  // Drops each unit to one char, which is enough for the plain ASCII names used here.
  auto narrow = [](const WCHAR* w) {
    std::string s;
    while (w && *w) s += static_cast<char>(*w++);
    return s;
  };
  EXPECT_EQ(narrow(info->shi2_netname), "SRC");
  EXPECT_EQ(narrow(info->shi2_path), "C:\\work\\src");
  EXPECT_EQ(narrow(info->shi2_remark), "sources");
  EXPECT_EQ(narrow(info->shi2_passwd), "");
  // Freed before block is reused; the failing calls below null it, so they leave nothing to
  // release.
  NetApiBufferFree(block);
  std::vector<WCHAR> missing = {'n', 'o', 0};
  EXPECT_EQ(NetShareGetInfo(nullptr, missing.data(), 2, &block), static_cast<DWORD>(NERR_NetNameNotFound));
  // The level is checked before the share is looked up, and the server, in the next case, before
  // the level.
  EXPECT_EQ(NetShareGetInfo(nullptr, name.data(), 1, &block), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  std::vector<WCHAR> other = {'\\', '\\', 'x', 0};
  EXPECT_EQ(NetShareGetInfo(other.data(), name.data(), 2, &block), static_cast<DWORD>(ERROR_BAD_NETPATH));

  std::vector<char> buf(4096);
  unsigned short avail = 0;
  ASSERT_EQ(NetShareGetInfo50(nullptr, "src", 50, buf.data(), 4096, &avail), static_cast<DWORD>(NERR_Success));
  auto* i50 = reinterpret_cast<share_info_50*>(buf.data());
  EXPECT_STREQ(i50->shi50_netname, "SRC");
  EXPECT_STREQ(i50->shi50_path, "C:\\work\\src");
  EXPECT_STREQ(i50->shi50_rw_password, "");
  EXPECT_STREQ(i50->shi50_ro_password, "");
  EXPECT_EQ(NetShareGetInfo50(nullptr, "src", 50, buf.data(), 10, &avail), static_cast<DWORD>(NERR_BufTooSmall));
  // The need is reported although the call failed: "sources" takes 7 + 1 bytes and "C:\work\src"
  // 11 + 1 after the structure.
  EXPECT_EQ(avail, sizeof(share_info_50) + 8 + 12);
  // The share exists, but its 17 characters exceed LM20_NNLEN; the limit applies only to this
  // level.
  EXPECT_EQ(NetShareGetInfo50(nullptr, "VERYLONGSHARENAME", 50, buf.data(), 4096, &avail),
            static_cast<DWORD>(NERR_NetNameNotFound)) << "a name longer than the level's field";
}

// Mixes the number and the block's value so that the result shows both arrived: number 2 with 7 in
// the block gives 2 * 100 + 7 = 207.
DWORD WINAPI CountingThunk(LPVOID block, DWORD number, LPVOID*) {
  return number * 100 + (block ? *static_cast<DWORD*>(block) : 0);
}

TEST_F(ConnectionsTest, UniversalThunksExistOnlyForRegisteredDispatchers) {
  UT32PROC thunk = nullptr;
  // The module handle serves only as a map key, so an invented value will do.
  HANDLE mod = reinterpret_cast<HANDLE>(0x1234);
  EXPECT_FALSE(UTRegister(mod, "C:\\WIN\\SYSTEM\\MOUNT16.DLL", nullptr, "UTPROC", &thunk, nullptr, nullptr));
  EXPECT_EQ(thunk, nullptr);
  // Registered by bare name and found below by full path and in another case, since both sides are
  // reduced to the same key.
  PfRegisterThunkDispatcher("mount16.dll", "UTProc", CountingThunk);
  ASSERT_TRUE(UTRegister(mod, "C:\\WIN\\SYSTEM\\MOUNT16.DLL", nullptr, "UTPROC", &thunk, nullptr, nullptr));
  DWORD arg = 7;
  EXPECT_EQ(thunk(&arg, 2, nullptr), 207u);
  EXPECT_FALSE(UTRegister(mod, "mount16.dll", nullptr, "UTPROC", &thunk, nullptr, nullptr)) << "one per module";
  // With the module free again, the two refusals that follow can only come from the missing
  // dispatcher.
  UTUnRegister(mod);
  EXPECT_FALSE(UTRegister(mod, "mount16.dll", nullptr, "OTHERPROC", &thunk, nullptr, nullptr));
  // A null dispatcher withdraws the entry, so the pair that worked before is refused again.
  PfRegisterThunkDispatcher("mount16.dll", "UTProc", nullptr);
  EXPECT_FALSE(UTRegister(mod, "mount16.dll", nullptr, "UTPROC", &thunk, nullptr, nullptr));
}

}  // namespace
