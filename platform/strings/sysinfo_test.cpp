// Version identities, system information, computer and user names, journals of debug output and beeps.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "pfi/journal.h"
#include "pfi/version.h"

namespace {

// Checks the version, system, name, locale and journal calls through the public API, steering them
// with environment variables, the version override and the journal's channels. Each row here pairs
// a PF_WINVER setting with the numbers both version calls must give. Environment, override and
// journal belong to the whole process, so fixtures or the tests themselves undo their settings,
// and channels are cleared before they are counted. Structures are often filled with a nonzero
// pattern first, so that a field the call leaves alone shows up.
struct Identity {
  const char* setting;
  DWORD version;
  DWORD major, minor, build, platform;
};

// In 0x05650004 the high word 0x0565 is build 1381 and the low word holds minor 0 above major 4.
// In 0x80000A03 the low word is minor 0x0A, or 10, above major 3. For "95" the build number
// 0x040003B6 is version 4.0 in the high word and 950 in the low one. Both Win32s settings give the
// same numbers.
const Identity kIdentities[] = {
    {"NT", 0x05650004, 4, 0, 1381, VER_PLATFORM_WIN32_NT},
    {"95", 0xC3B60004, 4, 0, 0x040003B6, VER_PLATFORM_WIN32_WINDOWS},
    {"Win32s31", 0x80000A03, 3, 10, 0, VER_PLATFORM_WIN32s},
    {"Win32sWfW", 0x80000A03, 3, 10, 0, VER_PLATFORM_WIN32s},
};

class VersionTest : public testing::Test {
 protected:
  // Runs even after a failed ASSERT, so neither the variable nor the override reaches the next
  // test.
  void TearDown() override {
    unsetenv("PF_WINVER");
    pf::ClearWinVerForTests();
  }
};

TEST_F(VersionTest, EachSettingGivesItsLayout) {
  for (const auto& id : kIdentities) {
    setenv("PF_WINVER", id.setting, 1);
    const DWORD v = GetVersion();
    EXPECT_EQ(v, id.version) << id.setting;
    EXPECT_EQ(LOBYTE(LOWORD(v)), id.major) << id.setting;
    EXPECT_EQ(HIBYTE(LOWORD(v)), id.minor) << id.setting;
    OSVERSIONINFOA info;
    // The pattern covers the size field too, so the size has to be set after the fill. It also
    // makes the empty szCSDVersion below prove that the call wrote the null.
    std::memset(&info, 0x55, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info)) << id.setting;
    EXPECT_EQ(info.dwMajorVersion, id.major) << id.setting;
    EXPECT_EQ(info.dwMinorVersion, id.minor) << id.setting;
    EXPECT_EQ(info.dwBuildNumber, id.build) << id.setting;
    EXPECT_EQ(info.dwPlatformId, id.platform) << id.setting;
    EXPECT_STREQ(info.szCSDVersion, "") << id.setting;
  }
}

TEST_F(VersionTest, TheSystemsOwnTestsReadTheRightPlatform) {
  // The checks the system makes on GetVersion, as its parts state them.
  setenv("PF_WINVER", "nt", 1);  // any case
  // The top bit is clear for NT alone; the next checks tell Windows 95, with the top two bits set,
  // from Win32s, with just the first.
  EXPECT_EQ(GetVersion() & 0x80000000u, 0u);
  setenv("PF_WINVER", "95", 1);
  EXPECT_GE(GetVersion(), 0xC0000000u);
  EXPECT_GT(LOBYTE(GetVersion()), 3);
  setenv("PF_WINVER", "Win32s31", 1);
  EXPECT_NE(GetVersion() & 0x80000000u, 0u);
  EXPECT_LT(GetVersion(), 0xC0000000u);
  // The minor version is 10 in decimal, held in the upper byte of the low word.
  EXPECT_LT(HIBYTE(LOWORD(GetVersion())), 12);
  setenv("PF_WINVER", "OS/2", 1);  // unknown: NT
  EXPECT_EQ(GetVersion(), 0x05650004u);
}

// The variable stays at "95" throughout. The override hides it, and clearing the override brings
// 0xC3B60004 back without setting the variable again.
TEST_F(VersionTest, TestHookOverridesTheSetting) {
  setenv("PF_WINVER", "95", 1);
  pf::SetWinVerForTests(pf::WinVer::Win32sWfW);
  EXPECT_EQ(pf::CurrentWinVer(), pf::WinVer::Win32sWfW);
  EXPECT_EQ(GetVersion(), 0x80000A03u);
  pf::ClearWinVerForTests();
  EXPECT_EQ(GetVersion(), 0xC3B60004u);
}

// Size 156, the extended structure, is accepted for NT only; 148 works for both identities tried.
TEST_F(VersionTest, StructureSizeIsChecked) {
  // The larger structure backs each case, so there is room for 156 bytes even when a smaller size
  // is claimed.
  OSVERSIONINFOEXA ex;
  struct Case {
    pf::WinVer v;
    DWORD size;
    bool ok;
  } cases[] = {
      {pf::WinVer::NT, 148, true},        {pf::WinVer::NT, 156, true},       {pf::WinVer::NT, 147, false},
      {pf::WinVer::NT, 0, false},         {pf::WinVer::Win95, 156, false},   {pf::WinVer::Win95, 148, true},
  };
  static_assert(sizeof(OSVERSIONINFOA) == 148);
  static_assert(sizeof(OSVERSIONINFOEXA) == 156);
  for (const auto& c : cases) {
    pf::SetWinVerForTests(c.v);
    std::memset(&ex, 0, sizeof(ex));
    ex.dwOSVersionInfoSize = c.size;
    SetLastError(0);
    EXPECT_EQ(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)) != FALSE, c.ok) << c.size;
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
  }
  EXPECT_FALSE(GetVersionExA(nullptr));
}

TEST(SystemInfo, LooksLikeA32BitPentium) {
  SYSTEM_INFO si;
  std::memset(&si, 0xAA, sizeof(si));
  GetSystemInfo(&si);
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(si.dwPageSize, 4096u);
  EXPECT_EQ(si.dwProcessorType, static_cast<DWORD>(PROCESSOR_INTEL_PENTIUM));
  EXPECT_EQ(si.dwAllocationGranularity, 65536u);
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  EXPECT_LE(si.dwNumberOfProcessors, 32u);
  // The mask must match the processor count, whatever the host has; 32 is separate for the same
  // reason as in GetSystemInfo, a shift by the full width.
  EXPECT_EQ(si.dwActiveProcessorMask,
            si.dwNumberOfProcessors == 32 ? 0xFFFFFFFFu : ((DWORD_PTR{1} << si.dwNumberOfProcessors) - 1));
  // Pointers may be wider than 32 bits in this build, but the address reported must still fit in
  // 32.
  EXPECT_LE(reinterpret_cast<UINT_PTR>(si.lpMaximumApplicationAddress), UINT_PTR{0xFFFFFFFF});
  GetSystemInfo(nullptr);  // no crash
}

class ComputerNameTest : public testing::Test {
 protected:
  void TearDown() override { unsetenv("PF_COMPUTERNAME"); }
};

TEST_F(ComputerNameTest, SettingIsUpperCasedAndCut) {
  setenv("PF_COMPUTERNAME", "buildhost-number-seven", 1);
  // Room for 15 characters and the null. The setting has 22 characters, so it is cut in the middle
  // of a word.
  char buf[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof(buf);
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  EXPECT_STREQ(buf, "BUILDHOST-NUMBE");
  EXPECT_EQ(size, 15u);

  setenv("PF_COMPUTERNAME", "atlas", 1);
  // Five bytes hold "ATLAS" but not its null, so the call must refuse and not hand back an
  // unterminated name.
  char small[5];
  size = sizeof(small);
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameA(small, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 6u);  // what is needed, null included
  char exact[6];
  size = sizeof(exact);
  ASSERT_TRUE(GetComputerNameA(exact, &size));
  EXPECT_STREQ(exact, "ATLAS");
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(GetComputerNameA(buf, nullptr));

  setenv("PF_COMPUTERNAME", "caf\xC3\xA9", 1);  // UTF-8 in the environment, 1252 at the API
  // The call overwrites size with its answer, so it is set to the buffer's size again before each
  // use.
  size = sizeof(buf);
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  // The two UTF-8 bytes C3 A9 become the single byte 0xE9, which is then raised to 0xC9.
  EXPECT_STREQ(buf, "CAF\xC9");

  setenv("PF_COMPUTERNAME", "pc\xF0\x9F\x98\x80", 1);  // a character beyond 16 bits
  size = sizeof(buf);
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  // The emoji is four bytes in UTF-8 and two units in UTF-16, but must come out as one '?'.
  EXPECT_STREQ(buf, "PC?");
  EXPECT_EQ(size, 3u);
}

TEST_F(ComputerNameTest, HostNameWhenNotSet) {
  char buf[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof(buf);
  // The host's name differs from machine to machine, so only its rules are checked: a length of 1
  // to 15 that matches the text, no lower-case ASCII letter and no dot.
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  EXPECT_EQ(size, std::strlen(buf));
  EXPECT_GT(size, 0u);
  EXPECT_LE(size, 15u);
  for (const char* p = buf; *p; ++p) {
    EXPECT_FALSE(*p >= 'a' && *p <= 'z') << buf;
    EXPECT_NE(*p, '.') << buf;
  }
}

TEST(UserName, SizeIncludesTheNull) {
  DWORD size = 0;
  SetLastError(0);
  // The usual two steps: ask with no buffer, allocate what is answered, ask again. One byte less
  // than that must fail and report the same need.
  EXPECT_FALSE(GetUserNameA(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // More than 1 means that there is a name and not just the null.
  ASSERT_GT(size, 1u);
  std::string buf(size, '~');
  DWORD given = size;
  ASSERT_TRUE(GetUserNameA(buf.data(), &given));
  EXPECT_EQ(given, size);
  EXPECT_EQ(std::strlen(buf.c_str()), size - 1);
  given = size - 1;
  EXPECT_FALSE(GetUserNameA(buf.data(), &given));
  EXPECT_EQ(given, size);
  EXPECT_FALSE(GetUserNameA(buf.data(), nullptr));
}

TEST(Locale, EnglishUnitedStates) {
  EXPECT_EQ(GetSystemDefaultLangID(), 0x409);
  EXPECT_EQ(GetUserDefaultLangID(), 0x409);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x409u);
  EXPECT_EQ(GetUserDefaultLCID(), 0x409u);
  // The primary language is the low ten bits: 0x409 & 0x3FF is 9, LANG_ENGLISH.
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), LANG_ENGLISH);
}

TEST(Journals, DebugOutputBreaksAndBeeps) {
  // Entries from earlier calls would upset the exact lists compared below.
  for (const char* ch : {"debug", "debugbreak", "beep", "tone"}) pf::ClearJournal(ch);
  OutputDebugStringA("main.cpp(12): caf\xE9\n");
  // A null text adds no entry; the single "debug" entry expected below depends on that.
  OutputDebugStringA(nullptr);
  DebugBreak();
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  EXPECT_TRUE(MessageBeep(0x10));
  EXPECT_TRUE(Beep(440, 250));
  SetLastError(0);
  // 20 is below the lowest frequency accepted, so "tone" must hold only the first beep.
  EXPECT_FALSE(Beep(20, 100));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(pf::JournalEntries("debug"), std::vector<std::string>{"main.cpp(12): caf\xE9\n"});
  EXPECT_EQ(pf::JournalEntries("debugbreak").size(), 1u);
  // The type is written as an unsigned decimal, so 0xFFFFFFFF reads 4294967295 and not -1.
  EXPECT_EQ(pf::JournalEntries("beep"), (std::vector<std::string>{"4294967295", "16"}));
  EXPECT_EQ(pf::JournalEntries("tone"), std::vector<std::string>{"440 250"});
}

TEST(Journals, DebugOutputToStderrWhenAsked) {
  setenv("PF_DEBUG_OUTPUT", "stderr", 1);
  // The capture redirects the file descriptor itself, so it also sees text sent with write and not
  // through stdio.
  testing::internal::CaptureStderr();
  OutputDebugStringA("caf\xE9\n");
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PF_DEBUG_OUTPUT");
  EXPECT_EQ(err, "caf\xC3\xA9\n");
  // With the variable gone the same call must print nothing, which shows that the setting is
  // looked up at each call.
  testing::internal::CaptureStderr();
  OutputDebugStringA("quiet\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
