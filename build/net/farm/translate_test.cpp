// The build server's file-name translation against the layer's drive and connection tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pf/netconn.h"
#include "pfi/config.h"
#include "pfi/paths.h"
#include "pftest.h"
#include "translate.h"

namespace {

class TranslateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Z: is a local drive of the server; three shares of the network are known.
    std::string d = dir_.host();
    setenv("PF_DRIVES", ("C=/;Z=" + d + ";\\\\SRV\\SRC=" + d + ";\\\\SRV\\WORK=" + d + ";\\\\SRV\\PROJ=" + d +
                         ";\\\\SRV\\OTHER=" + d)
                            .c_str(),
           1);
    pf::ResetConfigForTests();
    pf::ResetPathsForTests();
    std::string reason;
    ASSERT_TRUE(libs_.Load(1, reason));
  }
  void TearDown() override {
    setenv("PF_DRIVES", pftest::TestDrives().c_str(), 1);  // the test program's own table
    pf::ResetConfigForTests();
    pf::ResetPathsForTests();
  }
  std::string T(farm::TranslationTable& t, const std::string& name, const std::string& mode = "r") {
    auto r = t.Translate(name, mode);
    return r ? *r : "<fails>";
  }
  pftest::TempDir dir_;
  netlib::NetworkLibraries libs_;
};

TEST_F(TranslateTest, NamesFollowTheClientsMappings) {
  farm::DriveConnections conns(libs_);
  farm::TranslationTable t(conns);
  t.AddMapping("F:\\", "\\\\srv\\src");
  t.AddMapping("C:/work/", "\\\\SRV\\WORK");
  t.AddMapping("C:\\work\\proj", "\\\\SRV\\PROJ");
  t.SetJobDirectory("F:\\lib\\sub");
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"F:\\lib\\a.c", "Y:\\lib\\a.c"},        // Y: is the first free letter from Z: down
      {"..\\inc\\b.h", "Y:\\lib\\inc\\b.h"},   // against the job's directory F:\lib\sub
      {"a.c", "Y:\\lib\\sub\\a.c"},
      {".\\x\\..\\y.c", "Y:\\lib\\sub\\y.c"},
      {"\\top.c", "Y:\\top.c"},                // the current drive's root
      {"F:rel.c", "Y:\\lib\\sub\\rel.c"},      // F:'s current directory
      {"C:\\work\\proj\\m.c", "X:\\m.c"},      // the deeper mapping
      {"C:\\work\\w.c", "W:\\w.c"},
      {"C:\\workshop\\x.c", "<fails>"},        // the prefix without its backslash
      {"C:\\elsewhere\\x.c", "<fails>"},       // no mapping
      {"F:\\what?.c", "<fails>"},
      {"F:\\a|b", "<fails>"},
      {"..\\..\\..\\..\\x.c", "<fails>"},      // above the drive's root
      {"G:rel.c", "<fails>"},                  // a drive without a current directory
      {"\\\\SRV\\SRC\\lib\\u.c", "Y:\\lib\\u.c"},  // a network name the holder listed
      {"\\\\SRV\\OTHER\\x.c", "<fails>"},      // one it did not: never connected
  };
  for (const auto& c : cases) EXPECT_EQ(T(t, c.name), c.want) << c.name;
  // Each network name was connected once, on the letters taken from Z: down.
  ASSERT_EQ(conns.List().size(), 3u);
  EXPECT_EQ(GetDriveTypeA("Y:\\"), static_cast<UINT>(DRIVE_REMOTE));
  char remote[64];
  DWORD len = sizeof remote;
  ASSERT_EQ(WNetGetConnectionA("X:", remote, &len), 0u);
  EXPECT_STREQ(remote, "\\\\SRV\\PROJ");
  EXPECT_EQ(T(t, std::string("F:\\") + std::string(260, 'n')), "<fails>") << "a result of 260 characters or more";
  conns.DropOwn();
  EXPECT_EQ(GetDriveTypeA("Y:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(GetDriveTypeA("Z:\\"), static_cast<UINT>(DRIVE_FIXED));
}

TEST_F(TranslateTest, ReleaseHeadersAreReadFromTheInstallation) {
  farm::DriveConnections conns(libs_);
  farm::TranslationTable t(conns);
  t.AddMapping("F:", "\\\\SRV\\SRC");
  t.SetReleaseMapping("F:\\vtx", "C:\\vantorix");
  t.SetJobDirectory("F:\\app");
  EXPECT_EQ(T(t, "F:\\VTX\\mfc\\include\\afx.h", "r"), "C:\\vantorix\\mfc\\include\\afx.h");
  EXPECT_EQ(T(t, "F:\\vtx\\include\\stdio.h", "rb"), "C:\\vantorix\\include\\stdio.h");
  EXPECT_EQ(T(t, "F:\\vtx\\mfc\\include\\afx.h", "w"), "Y:\\vtx\\mfc\\include\\afx.h") << "written: the mappings";
  EXPECT_EQ(T(t, "F:\\vtx\\mfc\\include\\afx.h", "r+"), "Y:\\vtx\\mfc\\include\\afx.h");
  EXPECT_EQ(T(t, "F:\\vtx\\lib\\x.lib", "r"), "Y:\\vtx\\lib\\x.lib") << "not under the two INCLUDE folders";
  EXPECT_EQ(T(t, "F:\\vtxother\\include\\x.h", "r"), "Y:\\vtxother\\include\\x.h");
}

TEST_F(TranslateTest, ConnectionsSkipTakenAndRefusedLetters) {
  // An existing connection of the server is used as it is and never cancelled.
  NETRESOURCEA r{};
  r.lpLocalName = const_cast<char*>("M:");
  r.lpRemoteName = const_cast<char*>("\\\\SRV\\WORK");
  ASSERT_EQ(WNetAddConnection2A(&r, nullptr, nullptr, 0), 0u);
  farm::DriveConnections conns(libs_);
  conns.ScanExisting();
  ASSERT_EQ(conns.List().size(), 1u);
  farm::TranslationTable t(conns);
  t.AddMapping("C:\\work", "\\\\SRV\\WORK");
  t.AddMapping("F:", "\\\\SRV\\SRC");
  t.AddMapping("G:", "\\\\SRV\\GONE");
  t.AddMapping("H:", "\\\\SRV\\PROJ");
  EXPECT_EQ(T(t, "C:\\work\\a.c"), "M:\\a.c");
  // Y: is taken meanwhile by another connection: the next free letter is used.
  r.lpLocalName = const_cast<char*>("Y:");
  r.lpRemoteName = const_cast<char*>("\\\\SRV\\OTHER");
  ASSERT_EQ(WNetAddConnection2A(&r, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(T(t, "F:\\a.c"), "X:\\a.c");
  EXPECT_EQ(T(t, "G:\\a.c"), "<fails>") << "an unknown network name";
  PfSetConnectionRefusal("\\\\SRV\\PROJ", ERROR_UNEXP_NET_ERR);
  EXPECT_EQ(T(t, "H:\\a.c"), "<fails>") << "refused on every letter";
  PfSetConnectionRefusal("\\\\SRV\\PROJ", 0);
  EXPECT_EQ(T(t, "H:\\a.c"), "W:\\a.c");
  conns.DropOwn();
  EXPECT_EQ(GetDriveTypeA("M:\\"), static_cast<UINT>(DRIVE_REMOTE)) << "not the server's own";
  EXPECT_EQ(GetDriveTypeA("X:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  WNetCancelConnection2A("M:", 0, TRUE);
  WNetCancelConnection2A("Y:", 0, TRUE);
}

}  // namespace
