// The test program carries resources compiled from dogfood.rc by our compiler at build time and
// finds them through the platform's per-module resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "ids.h"

namespace {

// The size comes from SizeofResource because the data holds zero bytes. A resource that isn't
// found yields the nine characters "<missing>", too short for the size checks below, so the test
// stops before it indexes into the result.
std::string Bytes(HMODULE m, LPCSTR type, LPCSTR name) {
  HRSRC r = FindResourceA(m, name, type);
  if (!r) return "<missing>";
  HGLOBAL h = LoadResource(m, r);
  const char* p = static_cast<const char*>(LockResource(h));
  return std::string(p, SizeofResource(m, r));
}

TEST(KilnDogfood, CompiledResourcesAreFoundInTheModule) {
  HMODULE self = GetModuleHandleA(nullptr);
  char buf[128];
  ASSERT_GT(LoadStringA(self, IDS_HELLO, buf, sizeof buf), 0);
  EXPECT_STREQ("Hello from the resource compiler", buf);
  ASSERT_GT(LoadStringA(self, IDS_BYE, buf, sizeof buf), 0);
  EXPECT_STREQ("Goodbye", buf);

  std::string menu = Bytes(self, RT_MENU, MAKEINTRESOURCEA(IDM_MAIN));
  ASSERT_GE(menu.size(), 14u);
  // Two zero header words, then flags 0x0090 (MF_POPUP | MF_END) and "&File" in UTF-16 with its
  // terminator.
  EXPECT_EQ(std::string("\0\0\0\0\x90\0&\0F\0i\0l\0e\0\0\0", 18), menu.substr(0, 18));

  std::string dlg = Bytes(self, RT_DIALOG, MAKEINTRESOURCEA(IDD_ABOUT));
  ASSERT_GE(dlg.size(), 18u);
  EXPECT_EQ(3, dlg[8]);  // three controls
  // Little-endian style 0x80C80040: WS_POPUP, WS_CAPTION, WS_SYSMENU and DS_SETFONT.
  EXPECT_EQ(std::string("\x40\0\xC8\x80", 4), dlg.substr(0, 4));

  std::string acc = Bytes(self, RT_ACCELERATOR, MAKEINTRESOURCEA(IDA_MAIN));
  ASSERT_EQ(16u, acc.size());
  // Two eight-byte entries of flags, key, command and padding: Ctrl+O gives 'e' (101, IDM_OPEN);
  // 0x80 marks the last, whose key 0x18 gives 'f' (102, IDM_EXIT).
  EXPECT_EQ(std::string("\x09\0O\0e\0\0\0\x80\0\x18\0f\0\0\0", 16), acc);

  EXPECT_EQ(std::string("cfg\x07\0", 5), Bytes(self, RT_RCDATA, "CONFIG"));
  std::string ver = Bytes(self, RT_VERSION, MAKEINTRESOURCEA(1));
  ASSERT_GE(ver.size(), 92u);
  // The version block's first word is its own length, low byte first, and must cover the whole
  // resource.
  EXPECT_EQ(static_cast<size_t>(static_cast<unsigned char>(ver[0]) | static_cast<unsigned char>(ver[1]) << 8), ver.size());
}

}  // namespace
