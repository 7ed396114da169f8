// Platform kinds, the 16-bit result table, connections on each platform and the drive-mapping list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netlib.h"
#include "pf/netconn.h"
#include "pfi/config.h"
#include "pfi/paths.h"
#include "pftest.h"
#include "thunkblock.h"

namespace {

// Runs netlib against simulated platforms: environment variables choose the Windows version,
// drives and shares, and registered dispatchers play the 16-bit libraries. A call then travels
// from netlib through the real thunk libraries into the functions here, which answer from globals
// or record what they received. Dispatchers and environment are shared by the whole process, so
// the tests clear the dispatchers they register. Libraries must be unloaded before a dispatcher
// change can take effect, which is why some NetworkLibraries objects live in inner blocks.
DWORD g_workgroups = 0;
DWORD WINAPI LanprobeThunk(LPVOID, DWORD number, LPVOID*) { return number == 0 ? g_workgroups : 0; }

TEST(NetLibKinds, PlatformKindsAndNetworkLevels) {
  PfRegisterThunkDispatcher("lanprobe16.dll", "LANPROBETHUNK", LanprobeThunk);
  struct Case {
    const char* winver;
    DWORD workgroups;
    int kind, level;
  } cases[] = {{"NT", 0, 1, 2}, {"95", 0, 2, 2}, {"Win32s31", 0, 3, 1}, {"Win32sWfW", 1, 4, 2}};
  for (const auto& c : cases) {
    setenv("PF_WINVER", c.winver, 1);
    g_workgroups = c.workgroups;
    // Without this the 0 cached by the "Win32s31" row would answer for the "Win32sWfW" row too,
    // giving kind 3 instead of 4.
    netlib::ForgetPlatformKindForTests();
    EXPECT_EQ(netlib::PlatformKind(), c.kind) << c.winver;
    EXPECT_EQ(netlib::NetworkLevel(c.kind), c.level) << c.winver;
  }
  // The workgroups answer is asked once per process.
  g_workgroups = 0;
  EXPECT_EQ(netlib::PlatformKind(), 4);
  EXPECT_EQ(netlib::NetworkLevel(0), 0);
  unsetenv("PF_WINVER");
  PfRegisterThunkDispatcher("lanprobe16.dll", "LANPROBETHUNK", nullptr);
}

TEST(NetLibKinds, SixteenBitResultsTranslate) {
  // The last row holds codes the table lacks, among them 13, 47 and 55 right beside its two
  // ranges; they must come back unchanged.
  const DWORD table[][2] = {{0, 0},     {1, 50},    {2, 59},    {3, 234},   {4, 487},   {5, 87},  {6, 86},
                            {7, 5},     {8, 170},   {9, 59},    {10, 2202}, {11, 8},    {12, 1223},
                            {48, 2250}, {49, 2401}, {50, 67},   {51, 1200}, {52, 85},   {53, 31}, {54, 1201},
                            {13, 13},   {47, 47},   {55, 55},   {1234, 1234}};
  for (const auto& e : table) EXPECT_EQ(netlib::Translate16(e[0]), e[1]) << e[0];
}

// Gives each test a drive table with two reachable shares, SRC and INC, both backed by the same
// temporary directory, so that only their names tell them apart. A: and B: are network drives on
// purpose, to show that DriveList passes them over.
class NetLibDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PF_DRIVES",
           ("C=/;A=\\\\SRV\\SRC;B=\\\\SRV\\SRC;\\\\SRV\\SRC=" + dir_.host() + ";\\\\SRV\\INC=" + dir_.host()).c_str(), 1);
    setenv("PF_COMPUTERNAME", "BUILDBOX", 1);
    setenv("PF_NET_SHARES", "PUB=C:\\pub", 1);
    // The resets come after the variables are set, so that the configuration and path code starts
    // over with the new values.
    pf::ResetConfigForTests();
    pf::ResetPathsForTests();
  }
  void TearDown() override {
    // The drive table is put back rather than unset, since other tests in this program rely on it.
    setenv("PF_DRIVES", pftest::TestDrives().c_str(), 1);  // the test program's own table
    unsetenv("PF_NET_SHARES");
    pf::ResetConfigForTests();
    pf::ResetPathsForTests();
  }
  pftest::TempDir dir_;
};

TEST_F(NetLibDrives, TwoConnectedDrivesAndAShareGiveThreeItems) {
  // Both kinds connect through the same system calls but look up a share's local path by different
  // ones, so the whole sequence runs for each.
  for (int kind : {1, 2}) {
    netlib::NetworkLibraries libs;
    std::string reason;
    ASSERT_TRUE(libs.Load(kind, reason));
    ASSERT_EQ(libs.Connect("\\\\SRV\\SRC", "", "F:"), 0u);
    ASSERT_EQ(libs.Connect("\\\\SRV\\INC:", "", "G:"), 0u) << "a trailing colon is dropped";
    std::vector<netlib::MappingItem> items = libs.DriveList();
    for (const auto& s : libs.ShareList()) items.push_back(s);
    // F: and G: come first in letter order, then the PUB share; A: and B: would have made it five.
    ASSERT_EQ(items.size(), 3u) << kind;
    EXPECT_EQ(items[0].local, "F:\\");
    EXPECT_EQ(items[0].network, "\\\\SRV\\SRC");
    EXPECT_EQ(items[1].local, "G:\\");
    EXPECT_EQ(items[1].network, "\\\\SRV\\INC");
    EXPECT_EQ(items[2].local, "C:\\pub");
    EXPECT_EQ(items[2].network, "\\\\BUILDBOX\\PUB");
    std::string network;
    // Only the drive part counts, so a path that does not exist still finds its connection.
    EXPECT_EQ(libs.GetConnection("G:\\whatever", network), 0u);
    EXPECT_EQ(network, "\\\\SRV\\INC");
    // Both drives are released so that the next kind can connect the same letters.
    EXPECT_EQ(libs.Cancel("F:", true), 0u);
    EXPECT_EQ(libs.Cancel("G:", true), 0u);
  }
}

std::vector<std::string> g_mountNames;
// The first call gets the first answer and later calls the second, which lets a case give the
// retry its own result.
DWORD g_mountAnswers[2];
DWORD WINAPI MountThunk(LPVOID block, DWORD number, LPVOID*) {
  // Number 0 is the add-connection call; its block holds three 4-byte pointers in the order
  // remote, password, local, as WNetAddConnectionNew packs them.
  if (number != 0) return 0;
  const char* remote = static_cast<const char*>(ThunkBlock::PointerAt(static_cast<uint8_t*>(block), 0));
  const char* password = static_cast<const char*>(ThunkBlock::PointerAt(static_cast<uint8_t*>(block), 4));
  const char* local = static_cast<const char*>(ThunkBlock::PointerAt(static_cast<uint8_t*>(block), 8));
  g_mountNames.push_back(std::string(remote) + "|" + password + "|" + local);
  return g_mountAnswers[std::min<size_t>(g_mountNames.size() - 1, 1)];
}

TEST_F(NetLibDrives, Win32sRetriesInTheServerVolumePathForm) {
  netlib::NetworkLibraries none;
  std::string reason;
  PfRegisterThunkDispatcher("mount16.dll", "UTPROC", MountThunk);
  {
    // The block ends with the library unloaded. mountthunk registers its thunk on the first attach
    // and drops it on the last detach, so a libs object still alive would lend its thunk to the
    // load below.
    netlib::NetworkLibraries libs;
    ASSERT_TRUE(libs.Load(3, reason)) << reason;
    struct Case {
      DWORD first, second, result;
      // Only a first answer of 2 causes a second call: 2 then 50 ends as 67, while 6 is translated
      // to 86 at once and the 0 behind it is never used.
      size_t calls;
    } cases[] = {{2, 0, 0, 2}, {2, 50, 67, 2}, {0, 7, 0, 1}, {6, 0, 86, 1}};
    for (const auto& c : cases) {
      g_mountNames.clear();
      g_mountAnswers[0] = c.first;
      g_mountAnswers[1] = c.second;
      EXPECT_EQ(libs.Connect("\\\\srv\\vol\\dir\\sub", "pw", "Y:"), c.result) << c.first;
      ASSERT_EQ(g_mountNames.size(), c.calls) << c.first;
      EXPECT_EQ(g_mountNames[0], "\\\\srv\\vol\\dir\\sub|pw|Y:");
      if (c.calls == 2) {
        EXPECT_EQ(g_mountNames[1], "srv\\vol:dir\\sub|pw|Y:");
      }
    }
  }
  PfRegisterThunkDispatcher("mount16.dll", "UTPROC", nullptr);
  // Without its thunk the connection library still loads and answers 50, not supported.
  ASSERT_TRUE(none.Load(4, reason));
  // The 50 comes from mountthunk itself and passes through Translate16 like any 16-bit result, so
  // Connect returns 67.
  EXPECT_EQ(none.Connect("\\\\srv\\vol", "", "Y:"), netlib::Translate16(50));
}

// Two share entries of 24 bytes (the second not shared: byte 13 set), their paths behind them.
DWORD WINAPI PeerThunk(LPVOID block, DWORD number, LPVOID*) {
  uint8_t* b = static_cast<uint8_t*>(block);
  if (number == 11) {
    // The size follows the 4-byte pointer at offset 2, low byte first.
    uint16_t size = static_cast<uint16_t>(b[6] | (b[7] << 8));
    // ShareList starts with 384 bytes, so this refusal makes it double to 768 and ask again.
    if (size < 700) return 234;
    uint8_t* out = static_cast<uint8_t*>(ThunkBlock::PointerAt(b, 2));
    // Clearing the buffer also ends the list, as the third entry's first byte stays 0.
    std::memset(out, 0, size);
    std::memcpy(out, "SRC", 3);
    out[14] = 100;
    std::memcpy(out + 24, "OLD", 3);
    out[24 + 13] = 1;
    out[24 + 14] = 120;
    std::strcpy(reinterpret_cast<char*>(out + 100), "C:\\SRC");
    std::strcpy(reinterpret_cast<char*>(out + 120), "C:\\OLD");
    return 0;
  }
  if (number == 5) {
    const char* path = static_cast<const char*>(ThunkBlock::PointerAt(b, 0));
    char* out = static_cast<char*>(ThunkBlock::PointerAt(b, 4));
    // Skipping the three characters of "C:\" turns "C:\SRC" into "\\BOX\SRC".
    std::string share = std::string("\\\\BOX\\") + (path + 3);
    std::strcpy(out, share.c_str());
    return 0;
  }
  return 50;
}

TEST_F(NetLibDrives, Win32sSharesComeFromThePeerLibrary) {
  PfRegisterThunkDispatcher("mount16.dll", "UTPROC", MountThunk);
  PfRegisterThunkDispatcher("peer16.dll", "Peer16Thunk", PeerThunk);
  {
    netlib::NetworkLibraries libs;
    std::string reason;
    ASSERT_TRUE(libs.Load(4, reason));
    ASSERT_TRUE(libs.HasShareLibrary());
    auto shares = libs.ShareList();
    // Two entries are offered, but OLD has byte 13 set and is dropped.
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].local, "C:\\SRC");
    EXPECT_EQ(shares[0].network, "\\\\BOX\\SRC");
  }
  // The first object is gone by now, so the next Load attaches the peer library anew and finds no
  // thunk. The mount dispatcher stays registered for that second Load.
  PfRegisterThunkDispatcher("peer16.dll", "Peer16Thunk", nullptr);
  {
    netlib::NetworkLibraries libs;
    std::string reason;
    ASSERT_TRUE(libs.Load(4, reason));
    EXPECT_FALSE(libs.HasShareLibrary()) << "the share library does not load without its thunk";
    EXPECT_TRUE(libs.ShareList().empty());
  }
  PfRegisterThunkDispatcher("mount16.dll", "UTPROC", nullptr);
}

}  // namespace
