// The table editors in the resource editor itself: the shell started alone under pfrun on a .RES
// compiled by llvm-rc-14, the five table plug-ins registered for their names in this test's own
// layer home (the shell's test plug-in under the five other names), a scripted session that edits
// the menu, the version information and a custom resource and saves; windres and llvm-readobj read
// the saved file, which holds exactly the edits.
#include <windows.h>

#include <gtest/gtest.h>

#include <pf/hostpath.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pfi/gdi_internal.h"
#include "pftest.h"

namespace {

std::string TsRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void TsRegister(const std::string& name, const std::string& hostPath) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ("VantorixFormwright\\" + name + ".DLL").c_str(), &key), ERROR_SUCCESS);
  const std::string win = pf::WindowsFileName(hostPath);
  ASSERT_EQ(RegSetValueA(key, nullptr, REG_SZ, win.c_str(), static_cast<DWORD>(win.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

// The table editors by their own files; the shell's test plug-in stands for the others.
void TsRegisterEditors() {
  for (const char* other : {"EMBLEM", "PIXELRY", "PANELER", "ARROWSMITH", "TYPECASE"})
    TsRegister(other, std::string(ATELIER_FIXTURE_DIR) + "/" + other + ".so");
  TsRegister("TRELLIS", TABLES_TRELLIS_PATH);
  TsRegister("PHRASEBOOK", TABLES_PHRASEBOOK_PATH);
  TsRegister("NIBBLER", TABLES_NIBBLER_PATH);
  TsRegister("KEYRING", TABLES_KEYRING_PATH);
  TsRegister("STAMPER", TABLES_STAMPER_PATH);
}

pftest::RunResult TsTool(const pftest::TempDir& dir, const std::vector<std::string>& argv) {
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, o);
}

// windres's script of a .RES, language lines left out (the shell writes language 0).
std::string TsScriptOf(const pftest::TempDir& dir, const std::string& res) {
  pftest::RunResult r = TsTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host(res), "-o",
                                     dir.host(res + ".rc")});
  EXPECT_TRUE(r.ok()) << r.out;
  return std::regex_replace(TsRead(dir.host(res + ".rc")), std::regex("LANGUAGE [0-9]+, [0-9]+"), "LANGUAGE *");
}

// Runs the shell under pfrun on `res` with the session script: the program's exit code, its
// transcript (class names of the class library's windows made the same) and its output.
struct TsSession {
  int code = -1;
  std::string transcript, out;
};
TsSession TsRunSession(const pftest::TempDir& dir, const std::string& script, const std::string& res) {
  dir.write("session.pfs", script);
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  // The test clock: a tool tip (or any other delay) comes up only when the script moves the clock
  // on, never because a step took long on a loaded machine.
  o.env = {"PF_CLOCK=virtual"};
  pftest::RunResult run = pftest::Run({PFRUN_PATH, "--script", dir.host("session.pfs"), "--transcript",
                                       dir.host("transcript.txt"), "--", ATELIER_SHELL_PATH, res},
                                      o);
  return {run.code, std::regex_replace(TsRead(dir.host("transcript.txt")), std::regex("Afx:[0-9a-f:]+"), "Afx:*"),
          run.out};
}

// app.res from the session's script and expected.res from the script with the session's edits.
void TsCompile(const pftest::TempDir& dir, const std::string& app, const std::string& expected) {
  dir.write("app.rc", app);
  dir.write("expected.rc", expected);
  for (const char* name : {"app", "expected"}) {
    pftest::RunResult rc = TsTool(dir, {"llvm-rc-14", "-no-preprocess", "/fo", dir.host(std::string(name) + ".res"), "--",
                                        dir.host(std::string(name) + ".rc")});
    ASSERT_TRUE(rc.ok()) << rc.out;
  }
}

// The session's pictures, kept among the test snapshots.
void TsKeepSnapshots(const pftest::TempDir& dir, std::initializer_list<const char*> pictures) {
  for (const char* png : pictures) {
    const std::string shot = TsRead(dir.host(png));
    ASSERT_GT(shot.size(), 8u) << png;
    std::ofstream(pftest::SnapshotDir("tables") + "/" + png, std::ios::binary) << shot;
  }
}

// A menu with the accelerator table of its own ID, strings in two blocks, version information and
// a custom resource; `edited` is the same file as the session leaves it.
std::string TsScript(bool edited) {
  std::string rc =
      "200 MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&Open...\\tCtrl+O\", 100\n";
  if (edited) {
    rc += "    MENUITEM \"E&xit\", 103\n    MENUITEM \"Item\", 32771\n    MENUITEM \"&Open...\\tCtrl+O\", 101\n"
          "    MENUITEM SEPARATOR\n    MENUITEM SEPARATOR\n";
  } else {
    rc += "    MENUITEM SEPARATOR\n    MENUITEM \"E&xit\", 103\n";
  }
  rc += "  END\n  POPUP \"&Help\", HELP\n  BEGIN\n"
        "    MENUITEM \"&About\", 104\n  END\nEND\n"
        "200 ACCELERATORS\nBEGIN\n  \"O\", 100, VIRTKEY, CONTROL\n";
  if (edited) rc += "  \"O\", 101, VIRTKEY, CONTROL\n";
  rc += "END\nSTRINGTABLE\nBEGIN\n  100, \"Opens a file\"\n";
  if (edited) rc += "  101, \"Opens a file\"\n";
  rc += "  103, \"Quits\"\n  130, \"second block\"\nEND\n"
        "1 VERSIONINFO\nFILEVERSION 1,2,3,4\nPRODUCTVERSION 5,6,7,8\nFILEFLAGSMASK 0x3F\nFILEFLAGS 0x0\n"
        "FILEOS 0x40004\nFILETYPE 0x1\nFILESUBTYPE 0x0\nBEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n";
  auto block = [](const char* company, const char* description) {
    return std::string("    BLOCK \"040904E4\"\n    BEGIN\n      VALUE \"CompanyName\", \"") + company +
           "\\0\"\n      VALUE \"FileDescription\", \"" + description +
           "\\0\"\n      VALUE \"FileVersion\", \"1.2.3.4\\0\"\n"
           "      VALUE \"InternalName\", \"tables\\0\"\n      VALUE \"OriginalFilename\", \"tables.exe\\0\"\n"
           "      VALUE \"ProductName\", \"Kit\\0\"\n      VALUE \"ProductVersion\", \"5.6\\0\"\n    END\n";
  };
  // Edited: the block's copy, dragged with Ctrl, gets the second file description.
  rc += edited ? block("Tables Co", "Tables") + block("Tables Co", "Tables and keys") : block("Acme", "Tables");
  rc += std::string("  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1252") +
        (edited ? ", 0x409, 1252" : "") + "\n  END\nEND\n";
  rc += std::string("300 MYDATA\nBEGIN\n  ") + (edited ? "0x34A2" : "0x3412") + ", 0x7856\nEND\n";
  return rc;
}

// The user's road: the menu (the browser's first resource) opens in place with its test menu;
// Right twice goes to "&Open...", Insert adds "Item" after it, its context menu a separator after
// that, a click on the icon of "&Help" closes that popup, "E&xit" dragged onto "&Open..." moves
// after it, "&Open..." dragged with Ctrl onto "Item" leaves a copy there (its ID, taken, becomes
// the next free value); a click in the test menu shows the
// menu as a popup, Esc closes it; the version information opens, Tab three times reaches the
// first block's company name, typed over and left with Tab, the block dragged with Ctrl leaves a
// copy; the first string and the first accelerator dragged with Ctrl leave copies with the next
// free values; the string and accelerator tables
// are shown; the custom resource gets "A" and "5" typed over its first byte, Ctrl+Z takes the "5"
// back; the version information again, its file description typed over and Ctrl+S at once: the
// save takes the typed text. Every other byte of the file reads as before.
TEST(TablesInTheShell, MenuVersionAndHexEditsAreSavedIntoTheResFile) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres", "llvm-cvtres-14", "llvm-readobj-14"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, TsScript(false), TsScript(true)));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  // The browser's rows, 18 pixels apart: 35 the menu, 71 the accelerators, 107 the version
  // information, 143 the string table, 179 the custom resource.
  const std::string browser = window + "/59648";
  const std::string editor = window + "/59648/59648/59648";  // the editor in place
  const std::string script = "wait window " + window + "\n"
                             "dclick " + browser + " at 40 35\n"
                             "key Right\n"
                             "key Right\n"
                             "key Insert\n"
                             // The outline's rows from 17 down, 15 apart, in the editor at (276, 10) of the view:
                             // the new item's context menu adds a separator after it; the icon of
                             // "&Help" closes that popup; "E&xit" is dragged onto "&Open...",
                             // then "&Open..." with Ctrl onto "Item"; a move of 5 pixels is no drag.
                             "rclick " + editor + " at 76 60\n"
                             "menu \"New &Separator\"\n"
                             "click " + editor + " at 28 135\n"
                             "drag " + editor + " at 76 105 to 76 45\n"
                             "drag " + editor + " at 76 45 to 76 75 with Ctrl\n"
                             "drag " + editor + " at 76 60 to 81 60\n"
                             "snapshot screen outline.png\n"
                             "click \"Test menu\" at 60 30\n"
                             "snapshot screen testmenu.png\n"
                             "key Esc\n"
                             "dclick " + browser + " at 40 107\n"
                             "key Tab\n"
                             "key Tab\n"
                             "key Tab\n"
                             "type \"Tables Co\"\n"
                             "key Tab\n"
                             "snapshot window " + window + " version.png\n"
                             // The block's title line, dragged with Ctrl within the view: a copy.
                             "drag " + editor + " at 116 87 to 116 234 with Ctrl\n"
                             "dclick " + browser + " at 40 143\n"
                             "snapshot window " + window + " strings.png\n"
                             // The first string and the first entry, dragged with Ctrl within
                             // their views: copies with the next free values.
                             "drag " + editor + " at 96 29 to 96 104 with Ctrl\n"
                             "dclick " + browser + " at 40 71\n"
                             "snapshot window " + window + " accel.png\n"
                             "drag " + editor + " at 96 29 to 96 104 with Ctrl\n"
                             "dclick " + browser + " at 40 179\n"
                             "type \"A5\"\n"
                             "key Ctrl+Z\n"
                             "snapshot window " + window + " hex.png\n"
                             // The block stays current: Tab goes to its company name, then on.
                             "dclick " + browser + " at 40 107\n"
                             "key Tab\n"
                             "key Tab\n"
                             "type \"Tables and keys\"\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_road.transcript");
  TsKeepSnapshots(dir, {"outline.png", "testmenu.png", "version.png", "strings.png", "accel.png", "hex.png"});
  EXPECT_EQ(TsScriptOf(dir, "app.res"), TsScriptOf(dir, "expected.res"));
  pftest::RunResult obj = TsTool(dir, {"llvm-cvtres-14", "/machine:x86", "/out:" + dir.host("app.obj"), dir.host("app.res")});
  ASSERT_TRUE(obj.ok()) << obj.out;
  pftest::RunResult listed = TsTool(dir, {"llvm-readobj-14", "--coff-resources", dir.host("app.obj")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  for (const char* type : {"MENU (ID 4)", "ACCELERATOR (ID 9)", "STRINGTABLE (ID 6)", "VERSIONINFO (ID 16)", "Type: MYDATA"})
    EXPECT_NE(listed.out.find(type), std::string::npos) << type << "\n" << listed.out;
}

// The property pages in the resource editor: the menu's "&Open..." gets a new caption on its
// General page, a new ID through the window's ID field and Checked, its Connect page a prompt and
// a key read by the capture window; the popup "&Help" loses its Help flag on the popup's page; a string's text is edited on its page, Find (without case)
// goes to another string, whose edit on the page is undone; an accelerator gets Shift and another
// key on its page; saved. windres reads the file as the script with exactly these edits.
TEST(TablesInTheShell, PropertyPagesEditMenusKeysAndStrings) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  const std::string original = TsScript(false);
  std::string expected = original;
  auto change = [&](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  change("MENUITEM \"&Open...\\tCtrl+O\", 100", "MENUITEM \"&Open a file...\", 110, CHECKED");
  change("POPUP \"&Help\", HELP", "POPUP \"&Help\"");
  change("\"O\", 100, VIRTKEY, CONTROL\n", "0x71, 100, VIRTKEY, SHIFT, CONTROL\n  0x74, 110, VIRTKEY, SHIFT, CONTROL\n");
  change("100, \"Opens a file\"\n", "100, \"Opens any file\"\n  110, \"Opens a file from the list\"\n");
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, original, expected));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string browser = window + "/59648";
  const std::string editor = window + "/59648/59648/59648";  // the editor in place
  const std::string sheet = "\"FM_PSheet\"";
  const std::string script = "wait window " + window + "\n"
                             // The menu; Right twice goes to "&Open...". Typing goes to the
                             // General page's caption, Enter applies it and comes back.
                             "dclick " + browser + " at 40 35\n"
                             "key Right\n"
                             "key Right\n"
                             "type \"&Open a file...\"\n"
                             "key Return\n"
                             // Enter in the outline brings the window forward: a new ID in the
                             // ID field, applied by Enter.
                             "key Return\n"
                             "click " + sheet + "/19000\n"
                             "key Home Shift+End\n"
                             "type \"110\"\n"
                             "click " + sheet + "/19002\n"
                             "snapshot screen general.png\n"
                             "key Return\n"
                             // The Connect page (its tab at 140, 14 of the tabs): Next Key...
                             // captures Ctrl+Shift+F5, the prompt is typed and applied.
                             "key Return\n"
                             "click " + sheet + "/59648 at 140 14\n"
                             "expect text " + sheet + "/19011 \"\"\n"
                             "expect text " + sheet + "/19021 \"none\"\n"
                             "click " + sheet + "/19019\n"
                             "key Ctrl+Shift+F5\n"
                             "expect text " + sheet + "/19021 \"Shift+Ctrl+VK_F5\"\n"
                             "click " + sheet + "/19011\n"
                             "key Home Shift+End\n"
                             "type \"Opens a file from the list\"\n"
                             "snapshot screen connect.png\n"
                             "key Return\n"
                             "snapshot screen outline.png\n"
                             // Left and Down go to the popup "&Help": its page (no Help ID in
                             // the normal form) takes its Help flag away.
                             "key Left\n"
                             "key Down\n"
                             "key Return\n"
                             "expect text " + sheet + "/19023 \"N/A\"\n"
                             "click " + sheet + "/19005\n"
                             "snapshot screen popup.png\n"
                             "key Return\n"
                             // The separator under "&Open a file...": no ID, no caption.
                             "key Up\n"
                             "key Right\n"
                             "key Down\n"
                             "key Return\n"
                             "expect text " + sheet + "/19000 \"N/A\"\n"
                             "expect text " + sheet + "/19010 \"N/A\"\n"
                             "key Return\n"
                             // The string table: the first string's text typed on its page;
                             // Find without Match Case goes to "second block", whose text is
                             // typed over and the change undone.
                             "dclick " + browser + " at 40 143\n"
                             "click " + editor + " at 120 29\n"
                             "type \"Opens any file\"\n"
                             "snapshot screen string.png\n"
                             "key Return\n"
                             "key Ctrl+F\n"
                             "type \"SECOND\"\n"
                             "click #32770 \"Find String\"/22003\n"
                             "snapshot screen find.png\n"
                             "key Return\n"
                             "type \"changed\"\n"
                             "key Return\n"
                             "key Ctrl+Z\n"
                             "snapshot screen strings.png\n"
                             // The accelerators: the first entry gets Shift and the key VK_F2 on
                             // its page.
                             "dclick " + browser + " at 40 71\n"
                             "click " + editor + " at 120 29\n"
                             "key Return\n"
                             "click " + sheet + "/25003\n"
                             "click " + sheet + "/25011\n"
                             "key Home Shift+End\n"
                             "type \"VK_F2\"\n"
                             "snapshot screen accelpage.png\n"
                             "key Return\n"
                             "snapshot screen accel.png\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_pages.transcript");
  TsKeepSnapshots(dir, {"general.png", "connect.png", "outline.png", "popup.png", "string.png", "find.png", "strings.png", "accelpage.png", "accel.png"});
  EXPECT_EQ(TsScriptOf(dir, "app.res"), TsScriptOf(dir, "expected.res"));
}

// The test menu shows a separator of the menu bar as a vertical line between the bar's entries:
// the longest black run down a column of its menu bar is the system font's height (the letters of
// the entries are shorter).
TEST(TablesInTheShell, TheTestMenuDrawsAMenuBarSeparatorAsAVerticalLine) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  pftest::TempDir dir;
  // A Python with Pillow (the system's, when the first on the path has none).
  std::string python;
  for (const char* candidate : {"python3", "/usr/bin/python3"})
    if (python.empty() && TsTool(dir, {candidate, "-c", "import PIL"}).ok()) python = candidate;
  if (python.empty()) GTEST_SKIP() << "python3-pil is not installed";
  TsRegisterEditors();
  dir.write("bar.rc",
            "200 MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&Open\", 100\n  END\n"
            "  MENUITEM SEPARATOR\n  POPUP \"&Help\"\n  BEGIN\n    MENUITEM \"&About\", 104\n  END\nEND\n");
  pftest::RunResult rc = TsTool(dir, {"llvm-rc-14", "-no-preprocess", "/fo", dir.host("bar.res"), "--", dir.host("bar.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const std::string window = "\"bar.res [ Binary resource for Windows 95 ]\"";
  const TsSession run = TsRunSession(dir,
                                     "wait window " + window + "\n"
                                     "dclick " + window + "/59648 at 40 35\n"
                                     "snapshot window \"Test menu\" testmenu_bar.png\n"
                                     "quit\n",
                                     "bar.res");
  ASSERT_EQ(run.code, 0) << run.transcript << run.out;
  TsKeepSnapshots(dir, {"testmenu_bar.png"});
  // The longest run of black pixels down a column of the window's upper part inside its frame.
  pftest::RunResult longest = TsTool(
      dir, {python, "-c",
            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\nbest = 0\n"
            "for x in range(4, im.width - 4):\n  run = 0\n  for y in range(min(im.height, 60)):\n"
            "    run = run + 1 if im.getpixel((x, y)) == (0, 0, 0) else 0\n    best = max(best, run)\nprint(best)\n",
            dir.host("testmenu_bar.png")});
  ASSERT_TRUE(longest.ok()) << longest.out;
  TEXTMETRICA tm{};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(std::stoi(longest.out), tm.tmHeight);
}

}  // namespace

namespace {

// The kit's program that prints string 1 of its string table, in the test's folder.
bool TsCopyKitProgram(const pftest::TempDir& dir) {
  const std::string kit = std::string(TABLES_KIT_DIR) + "/restext.exe";
  if (!std::filesystem::exists(kit) || !std::filesystem::exists(TABLES_PERUN)) return false;
  std::filesystem::copy_file(kit, dir.host("restext.exe"));
  return true;
}

}  // namespace

// A kit executable in the resource editor: its string table opens in the string editor, the
// first string's text is typed over on its page and applied, Ctrl+S writes the program back in
// place. llvm-readobj reads the file's resources and the program run under the emulator prints
// the new text.
TEST(TablesInTheShell, AKitProgramsStringIsEditedInTheStringEditorAndPrinted) {
  for (const char* tool : {"qemu-i386", "llvm-readobj-14"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  if (!TsCopyKitProgram(dir)) GTEST_SKIP() << "the kit's restext.exe or pe-run is not there";
  const std::string window = "\"restext.exe [ Executable file for Windows 95 ]\"";
  const std::string script = "wait window " + window + "\n"
                             "snapshot window " + window + " exe_browser.png\n"
                             "dclick " + window + "/59648 at 40 35\n"
                             "snapshot window " + window + " exe_strings.png\n"
                             "click " + window + "/59648/59648/59648 at 96 29\n"
                             "type \"Edited in the string editor\"\n"
                             "snapshot screen exe_string_page.png\n"
                             "key Return\n"
                             "snapshot window " + window + " exe_edited.png\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "restext.exe");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_executable.transcript");
  TsKeepSnapshots(dir, {"exe_browser.png", "exe_strings.png", "exe_string_page.png", "exe_edited.png"});
  pftest::RunResult printed = TsTool(dir, {"qemu-i386", TABLES_PERUN, dir.host("restext.exe"), "restext.exe"});
  EXPECT_EQ(printed.out, "Edited in the string editor\n");
  pftest::RunResult listed = TsTool(dir, {"llvm-readobj-14", "--coff-resources", dir.host("restext.exe")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  for (const char* type : {"Type: STRINGTABLE (ID 6)", "Type: RCDATA (ID 10)"})
    EXPECT_NE(listed.out.find(type), std::string::npos) << type << "\n" << listed.out;
}

// The kit's string printer linked with a menu and an accelerator table besides its string table,
// opened in the resource editor: the menu item "&Open..." gets a new caption on its General page,
// the accelerator Shift on its page; Ctrl+S writes the executable in place. llvm-readobj reads
// its resources, the menu's and the accelerator table's bytes (extracted by wrestool) are those
// llvm-rc compiles from the script with the two edits, and the program still prints its string.
TEST(TablesInTheShell, AKitProgramsMenuAndAcceleratorsAreEditedOnTheirPagesAndSaved) {
  for (const char* tool : {"qemu-i386", "llvm-readobj-14", "llvm-rc-14", "lld-link", "wrestool"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string kit = TABLES_KIT_DIR;
  if (!std::filesystem::exists(kit + "/restext.obj") || !std::filesystem::exists(TABLES_PERUN))
    GTEST_SKIP() << "the kit's restext.obj or pe-run is not there";
  TsRegisterEditors();
  pftest::TempDir dir;
  auto script = [](bool edited) {
    return std::string("STRINGTABLE\nBEGIN\n  1 \"Hello from the kit\"\nEND\n"
                       "200 MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"") +
           (edited ? "&Open a file..." : "&Open...\\tCtrl+O") +
           "\", 100\n    MENUITEM SEPARATOR\n    MENUITEM \"E&xit\", 103\n  END\nEND\n"
           "200 ACCELERATORS\nBEGIN\n  \"O\", 100, VIRTKEY, " +
           (edited ? "SHIFT, CONTROL" : "CONTROL") + "\nEND\n";
  };
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, script(false), script(true)));
  for (const char* name : {"app", "expected"}) {
    pftest::RunResult linked = TsTool(dir, {"lld-link", "/nologo", "/nodefaultlib", "/entry:start", "/subsystem:console",
                                            "/out:" + dir.host(std::string(name) + ".exe"), kit + "/restext.obj",
                                            dir.host(std::string(name) + ".res"), kit + "/kernel32.lib"});
    ASSERT_TRUE(linked.ok()) << linked.out;
  }
  const std::string window = "\"app.exe [ Executable file for Windows 95 ]\"";
  const std::string browser = window + "/59648";
  const std::string editor = window + "/59648/59648/59648";  // the editor in place
  const std::string sheet = "\"FM_PSheet\"";
  const std::string session = "wait window " + window + "\n"
                              "snapshot window " + window + " exe_menu_browser.png\n"
                              "dclick " + browser + " at 40 35\n"
                              "key Right\n"
                              "key Right\n"
                              "type \"&Open a file...\"\n"
                              "snapshot screen exe_menu_page.png\n"
                              "key Return\n"
                              "dclick " + browser + " at 40 71\n"
                              "click " + editor + " at 120 29\n"
                              "key Return\n"
                              "click " + sheet + "/25003\n"
                              "snapshot screen exe_accel_page.png\n"
                              "key Return\n"
                              "key Ctrl+S\n"
                              "quit\n";
  const TsSession run = TsRunSession(dir, session, "app.exe");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_executable_menu.transcript");
  TsKeepSnapshots(dir, {"exe_menu_browser.png", "exe_menu_page.png", "exe_accel_page.png"});
  pftest::RunResult listed = TsTool(dir, {"llvm-readobj-14", "--coff-resources", dir.host("app.exe")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  for (const char* type : {"Type: MENU (ID 4)", "Type: ACCELERATOR (ID 9)", "Type: STRINGTABLE (ID 6)"})
    EXPECT_NE(listed.out.find(type), std::string::npos) << type << "\n" << listed.out;
  for (const char* type : {"4", "9"}) {
    auto bytes = [&](const char* exe) {
      pftest::RunResult x = TsTool(dir, {"wrestool", "-x", "--raw", std::string("--type=") + type, "--name=200",
                                         "-o", dir.host(std::string(exe) + "." + type), dir.host(exe)});
      EXPECT_TRUE(x.ok()) << x.out;
      return TsRead(dir.host(std::string(exe) + "." + type));
    };
    const std::string got = bytes("app.exe"), want = bytes("expected.exe");
    EXPECT_FALSE(want.empty()) << type;
    EXPECT_EQ(got, want) << "type " << type;
  }
  pftest::RunResult printed = TsTool(dir, {"qemu-i386", TABLES_PERUN, dir.host("app.exe"), "app.exe"});
  EXPECT_EQ(printed.out, "Hello from the kit\n");
}

// The editor's tool bar in the resource editor's window: three steps in the menu editor (a new
// item after "&Open...", its caption typed on its page, a second new item), a right press on Undo
// drops down the three steps, the mouse down to the second row chooses two and the click undoes
// both at once; a right press on Redo drops down the two, the first row chosen redoes the caption.
// Saved: windres reads the menu with the one new item under its caption.
TEST(TablesInTheShell, TheToolBarsUndoAndRedoDropDownsUndoAndRedoSeveralStepsAtOnce) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  const std::string original = TsScript(false);
  std::string expected = original;
  const std::string open = "MENUITEM \"&Open...\\tCtrl+O\", 100\n";
  expected.insert(expected.find(open) + open.size(), "    MENUITEM \"&Print\", 32771\n");
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, original, expected));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string toolBar = window + "/59648/59392";
  const std::string script = "wait window " + window + "\n"
                             "dclick " + window + "/59648 at 40 35\n"
                             "key Right\n"
                             "key Right\n"
                             "key Insert\n"
                             "type \"&Print\"\n"
                             "key Return\n"
                             "key Insert\n"
                             // Undo and Redo are the first two buttons of the editor's bar (in its
                             // in-place frame, above its view).
                             "rclick " + toolBar + " at 12 4\n"
                             "wait window \"UndoRedoPopup\"\n"
                             "move \"UndoRedoPopup\" at 20 13\n"
                             "move \"UndoRedoPopup\" at 20 26\n"
                             "snapshot screen tables_undo_popup.png\n"
                             "click \"UndoRedoPopup\" at 20 26\n"
                             // The pointer leaves the bar, so that no tool tip comes up while the
                             // screenshot is written.
                             "move " + window + "/59648 at 300 200\n"
                             "snapshot screen tables_undone.png\n"
                             "rclick " + toolBar + " at 35 4\n"
                             "wait window \"UndoRedoPopup\"\n"
                             "move \"UndoRedoPopup\" at 17 11\n"
                             "move \"UndoRedoPopup\" at 17 13\n"
                             "snapshot screen tables_redo_popup.png\n"
                             "click \"UndoRedoPopup\" at 17 13\n"
                             "move " + window + "/59648 at 300 200\n"
                             "snapshot screen tables_redone.png\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_undo_dropdown.transcript");
  TsKeepSnapshots(dir, {"tables_undo_popup.png", "tables_undone.png", "tables_redo_popup.png", "tables_redone.png"});
  EXPECT_EQ(TsScriptOf(dir, "app.res"), TsScriptOf(dir, "expected.res"));
}

// The menu editor's tool bar buttons work the menu in place: after "&Open..." New Item and New
// Separator, the separator copied, the separator's step undone and redone, and the copy pasted
// after it; saved, windres reads the menu with exactly these items. (The bar's buttons once sent
// their commands to the shell's main window, which has no editor: every click did nothing.)
TEST(TablesInTheShell, TheMenuEditorsToolBarButtonsAddCopyPasteUndoAndRedo) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  const std::string original = TsScript(false);
  std::string expected = original;
  const std::string open = "MENUITEM \"&Open...\\tCtrl+O\", 100\n";
  expected.insert(expected.find(open) + open.size(),
                  "    MENUITEM \"Item\", 32771\n    MENUITEM SEPARATOR\n    MENUITEM SEPARATOR\n");
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, original, expected));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  // The bar's buttons (23 pixels apart, separators 8): Undo, Redo | Cut, Copy, Paste | New Item,
  // New Popup, New Separator.
  auto button = [&window](int x) { return "click " + window + "/59648/59392 at " + std::to_string(x) + " 12\n"; };
  const std::string script = "wait window " + window + "\n"
                             "dclick " + window + "/59648 at 40 35\n"
                             "key Right\n"
                             "key Right\n" +
                             button(137) + button(183) + button(86) + button(10) +
                             "snapshot window " + window + " bar_undone.png\n" +
                             button(33) + button(109) +
                             "snapshot window " + window + " bar_pasted.png\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_toolbar.transcript");
  TsKeepSnapshots(dir, {"bar_undone.png", "bar_pasted.png"});
  EXPECT_EQ(TsScriptOf(dir, "app.res"), TsScriptOf(dir, "expected.res"));
}

// The version information's pages in the property window: with the header row current the
// General page of the fixed information, where Debug is ticked, the file type made "Device driver"
// (the subtype list fills with the driver subtypes) and the subtype "Communications"; with the
// block current its page, where the character set becomes "Unicode". Saved: windres reads the
// flags, type, subtype and the block's new key and translation, everything else as it was.
TEST(TablesInTheShell, TheVersionPagesSetTheFlagsTypeSubtypeAndCharacterSet) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  const std::string original = TsScript(false);
  std::string expected = original;
  auto change = [&](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  change("FILEFLAGS 0x0", "FILEFLAGS 0x1");
  change("FILETYPE 0x1\nFILESUBTYPE 0x0", "FILETYPE 0x3\nFILESUBTYPE 0xA");
  change("BLOCK \"040904E4\"", "BLOCK \"040904B0\"");
  change("0x409, 1252", "0x409, 1200");
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, original, expected));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string browser = window + "/59648";
  const std::string sheet = "\"FM_PSheet\"";
  // A list's rows are 13 pixels apart in its drop-down, which opens scrolled to the current row
  // (the character sets from "Unicode", four above "Windows, Multilingual").
  const std::string script = "wait window " + window + "\n"
                             "dclick " + browser + " at 40 107\n"
                             "click " + sheet + "/26014\n"
                             "click " + sheet + "/26007\n"
                             "click ComboLBox at 10 45\n"
                             "click " + sheet + "/26008\n"
                             "click ComboLBox at 10 19\n"
                             "expect text " + sheet + "/26008 \"Communications\"\n"
                             "snapshot screen version_general.png\n"
                             "click " + browser + " at 394 126\n"
                             "click " + sheet + "/26017\n"
                             "click ComboLBox at 10 6\n"
                             "expect text " + sheet + "/26017 \"Unicode\"\n"
                             "snapshot screen version_block.png\n"
                             "click " + browser + " at 394 126\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_version_pages.transcript");
  TsKeepSnapshots(dir, {"version_general.png", "version_block.png"});
  EXPECT_EQ(TsScriptOf(dir, "app.res"), TsScriptOf(dir, "expected.res"));
}

// A popup of an extended menu (a MENUEX compiled by windres: llvm-rc-14 refuses MENUEX): its page
// shows the popup's ID 300 in the ID field, "[None]" typed there takes it away; saved, windres
// reads the MENUEX with the popup without an ID.
TEST(TablesInTheShell, AnExtendedPopupsIdIsTakenAwayWithNoneInTheIdField) {
  if (!pftest::HaveTool("i686-w64-mingw32-windres")) GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  auto compile = [&](const char* name, const char* popup) {
    dir.write(std::string(name) + ".rc", std::string("200 MENUEX\nBEGIN\n  POPUP \"&File\"") + popup +
                                             "\n  BEGIN\n    MENUITEM \"&Open\", 100\n  END\nEND\n");
    pftest::RunResult rc = TsTool(dir, {"i686-w64-mingw32-windres", "--preprocessor=cat", "-J", "rc", "-O", "res", "-i",
                                        dir.host(std::string(name) + ".rc"), "-o", dir.host(std::string(name) + ".res")});
    ASSERT_TRUE(rc.ok()) << rc.out;
  };
  ASSERT_NO_FATAL_FAILURE(compile("app", ", 300"));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string sheet = "\"FM_PSheet\"";
  // Opened for Windows 95 (the default), the file with a MENUEX stays so without a message.
  const std::string script = "wait window " + window + "\n"
                             "dclick " + window + "/59648 at 40 35\n"
                             "key Right\n"
                             "key Return\n"
                             "expect text " + sheet + "/19000 \"300\"\n"
                             "click " + sheet + "/19000\n"
                             "key Home Shift+End\n"
                             "type \"[None]\"\n"
                             "key Return\n"
                             "snapshot screen popup_none.png\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_popup_none.transcript");
  TsKeepSnapshots(dir, {"popup_none.png"});
  // windres reads the popup without an ID; the file keeps the extended form: its header (1, 4,
  // help ID 0), then the popup's record with type, state and ID 0 and flags 0x81.
  const std::string saved = TsScriptOf(dir, "app.res");
  EXPECT_NE(saved.find("  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&Open\", 100\n"), std::string::npos) << saved;
  const std::string bytes = TsRead(dir.host("app.res"));
  const std::string header("\x01\x00\x04\x00\x00\x00\x00\x00", 8);
  const std::string popup = std::string(12, '\0') + std::string("\x81\x00&\0F\0i\0l\0e\0\0\0", 14);
  EXPECT_NE(bytes.find(header + popup), std::string::npos);
}

// A window's screen rectangle from the lines of a `tree` step: the first window of that class after
// the line `after` of the transcript.
bool TsTreeRect(const std::string& transcript, const std::string& after, const std::string& cls, RECT& r) {
  size_t at = transcript.find(after);
  if (at == std::string::npos) return false;
  at = transcript.find(" " + cls + " \"", at);
  if (at == std::string::npos) return false;
  at = transcript.find('(', at);
  int left = 0, top = 0, right = 0, bottom = 0;
  if (at == std::string::npos || sscanf(transcript.c_str() + at, "(%d,%d)-(%d,%d)", &left, &top, &right, &bottom) != 4)
    return false;
  r = RECT{left, top, right, bottom};
  return true;
}

// After a text is typed and Tab moves the editor on, the document's change redraws the editor's
// views: the list box keeps its scroll bar and the in-place editor, now one line lower, its frame
// (grey top and left edges, the edit control's black border inside). Before, the view's background
// was painted over both and nothing drew them again.
TEST(TablesInTheShell, TheInPlaceEditorAndTheScrollBarStayDrawnAfterAnEditAndTab) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  const std::string rc = "1 VERSIONINFO\nFILEVERSION 1,2,3,4\nBEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n"
                         "    BLOCK \"040904B0\"\n    BEGIN\n      VALUE \"CompanyName\", \"Acme\"\n"
                         "      VALUE \"FileDescription\", \"Tables\"\n      VALUE \"FileVersion\", \"1.2.3.4\"\n"
                         "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200\n"
                         "  END\nEND\n";
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, rc, rc));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string list = window + "/59648/59648/59648/65535";
  // Tab three times from the fixed information reaches the block's company name; the typed text
  // is taken by the next Tab, which opens the editor on the file description.
  const std::string script = "wait window " + window + "\n"
                             "dclick " + window + "/59648 at 40 35\n"
                             "key Tab\n"
                             "key Tab\n"
                             "key Tab\n"
                             "type \"Tables Co\"\n"
                             "key Tab\n"
                             "tree " + list + "\n"
                             "snapshot window " + list + " edited.png\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_version_tab.transcript");
  TsKeepSnapshots(dir, {"edited.png"});
  RECT box{}, editor{};
  ASSERT_TRUE(TsTreeRect(run.transcript, "> tree", "ListBox", box)) << run.transcript;
  ASSERT_TRUE(TsTreeRect(run.transcript, "> tree", "AfxWnd", editor)) << run.transcript;
  const std::string png = TsRead(dir.host("edited.png"));
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(pf::gdi::DecodePng(std::vector<uint8_t>(png.begin(), png.end()), width, height, pixels));
  ASSERT_EQ(width, box.right - box.left);
  ASSERT_EQ(height, box.bottom - box.top);
  auto at = [&](long x, long y) { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; };
  // The editor relative to the list box: its frame's top edge and left edge, the border inside.
  const long left = editor.left - box.left, top = editor.top - box.top, right = editor.right - box.left,
             bottom = editor.bottom - box.top;
  ASSERT_TRUE(left > 0 && top > 0 && right < width && bottom < height) << "the editor lies inside the list box";
  int frame = 0, border = 0, along = 0;
  for (long x = left + 2; x < right - 2; ++x, ++along) {
    frame += at(x, top) == 0x808080;
    border += at(x, top + 1) == 0;
  }
  for (long y = top + 2; y < bottom - 2; ++y, ++along) {
    frame += at(left, y) == 0x808080;
    border += at(left + 1, y) == 0;
  }
  EXPECT_EQ(frame, along) << "the editor's grey frame";
  EXPECT_EQ(border, along) << "the edit control's border";
  // The scroll bar along the list box's right edge: its arrows are drawn in black.
  int dark = 0;
  for (long y = 0; y < height; ++y)
    for (long x = width - 16; x < width; ++x) dark += at(x, y) == 0;
  EXPECT_GT(dark, 0) << "the list box's scroll bar";
}

// The smallest version information a compiler writes: one StringFileInfo value and no
// VarFileInfo. It opens in the version editor (no "The version information resource is
// invalid."), its company name is typed over and saved; windres reads the block with the new
// text and the Translation the block gives.
TEST(TablesInTheShell, AMinimalVersionResourceOpensAndIsSaved) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  auto version = [](const std::string& values) {
    return "1 VERSIONINFO\nFILEVERSION 1,2,3,4\nBEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904B0\"\n"
           "    BEGIN\n" + values + "    END\n  END\n" +
           (values.find("Tools") != std::string::npos
                ? "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200\n  END\n"
                : "") +
           "END\n";
  };
  std::string saved;
  for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "OriginalFilename",
                          "ProductName", "ProductVersion"})
    saved += std::string("      VALUE \"") + key + "\", \"" + (key == std::string("CompanyName") ? "Acme Tools" : "") + "\"\n";
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, version("      VALUE \"CompanyName\", \"Acme\"\n"), version(saved)));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string browser = window + "/59648";
  // Tab three times from the fixed information reaches the block's company name.
  const std::string script = "wait window " + window + "\n"
                             "dclick " + browser + " at 40 35\n"
                             "key Tab\n"
                             "key Tab\n"
                             "key Tab\n"
                             "type \"Acme Tools\"\n"
                             "key Tab\n"
                             "snapshot window " + window + " version_minimal.png\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_version_minimal.transcript");
  TsKeepSnapshots(dir, {"version_minimal.png"});
  EXPECT_EQ(TsScriptOf(dir, "app.res"), TsScriptOf(dir, "expected.res"));
}

// A new string typed in the string editor redraws its view: the list keeps its black border and
// its scroll bar. Before, the view's grey was painted over both and nothing drew them again.
// windres reads the saved table with the new string.
TEST(TablesInTheShell, TheStringListKeepsItsBorderAndScrollBarAfterANewString) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  const std::string strings = "STRINGTABLE\nBEGIN\n  40001, \"Open a file\"\n  40002, \"Quit the program\"\n";
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, strings + "END\n", strings + "  40003, \"New text\"\nEND\n"));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string list = window + "/59648/59648/59648/22004";
  const std::string script = "wait window " + window + "\n"
                             "dclick " + window + "/59648 at 40 35\n"
                             "click " + list + " at 200 20\n"
                             "key Insert\n"
                             "type \"New text\"\n"
                             "key Return\n"
                             "tree " + list + "\n"
                             "snapshot window " + list + " newstring.png\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_string_list_drawn.transcript");
  TsKeepSnapshots(dir, {"newstring.png"});
  EXPECT_EQ(TsScriptOf(dir, "app.res"), TsScriptOf(dir, "expected.res"));
  RECT box{};
  ASSERT_TRUE(TsTreeRect(run.transcript, "> tree", "ListBox", box)) << run.transcript;
  const std::string png = TsRead(dir.host("newstring.png"));
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(pf::gdi::DecodePng(std::vector<uint8_t>(png.begin(), png.end()), width, height, pixels));
  ASSERT_EQ(width, box.right - box.left);
  ASSERT_EQ(height, box.bottom - box.top);
  auto at = [&](long x, long y) { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; };
  int border = 0;
  for (long y = 0; y < height; ++y) border += at(0, y) == 0 && at(width - 1, y) == 0;
  for (long x = 0; x < width; ++x) border += at(x, 0) == 0 && at(x, height - 1) == 0;
  EXPECT_EQ(border, width + height) << "the list's black border";
  // The scroll bar inside the right border: its arrows are drawn in black.
  int dark = 0;
  for (long y = 1; y < height - 1; ++y)
    for (long x = width - 17; x < width - 1; ++x) dark += at(x, y) == 0;
  EXPECT_GT(dark, 0) << "the scroll bar's arrows";
}

// A double click on a string's row shows the string on the property page with the focus in its
// text: End and the typed words go to the end of the text, Enter applies it; windres reads the
// saved table with the longer text.
TEST(TablesInTheShell, ADoubleClickOnAStringGoesToItsTextOnThePropertyPage) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  const std::string strings = "STRINGTABLE\nBEGIN\n  40001, \"Open a file\"\n  40002, \"Quit the program\"\nEND\n";
  std::string expected = strings;
  expected.replace(expected.find("Open a file"), 11, "Open a file now");
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, strings, expected));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string list = window + "/59648/59648/59648/22004";
  const std::string script = "wait window " + window + "\n"
                             "dclick " + window + "/59648 at 40 35\n"
                             "click " + list + " at 200 20\n"
                             "dclick " + list + " at 200 5\n"
                             "tree \"FM_PSheet\"\n"
                             "key End\n"
                             "type \" now\"\n"
                             "snapshot screen dclicked.png\n"
                             "key Return\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_string_dclick.transcript");
  TsKeepSnapshots(dir, {"dclicked.png"});
  EXPECT_EQ(TsScriptOf(dir, "app.res"), TsScriptOf(dir, "expected.res"));
}

// Resource > New Menu and Resource > New Version give the new resources their first content: the
// menu its popup "Popup menu" with the item "Item", the version information its fixed information
// and one block of texts; saved, windres reads both. Before, the new menu had no popup and the
// new version information nothing at all.
TEST(TablesInTheShell, ANewMenuAndANewVersionFromTheResourceMenuHaveTheirFirstContent) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TsRegisterEditors();
  pftest::TempDir dir;
  const std::string strings = "STRINGTABLE\nBEGIN\n  40001, \"Open a file\"\nEND\n";
  ASSERT_NO_FATAL_FAILURE(TsCompile(dir, strings, strings));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string script = "wait window " + window + "\n"
                             "menu \"Resource\" \"New Menu\"\n"
                             "wait window \"Test menu\"\n"
                             "snapshot window " + window + " newmenu.png\n"
                             "key Esc\n"
                             "menu \"Resource\" \"New Version\"\n"
                             "snapshot window " + window + " newversion.png\n"
                             "key Esc\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.res");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_new_resources.transcript");
  TsKeepSnapshots(dir, {"newmenu.png", "newversion.png"});
  const std::string rc = TsScriptOf(dir, "app.res");
  for (const char* line : {"POPUP \"Popup menu\"", "MENUITEM \"Item\", ", "VERSIONINFO", "FILEVERSION 1, 0, 0, 1",
                           "BLOCK \"StringFileInfo\"", "VALUE \"Translation\""})
    EXPECT_NE(rc.find(line), std::string::npos) << line << "\n" << rc;
}

// Check Duplicate IDs of the menu editor: a script whose menu gives two values to two commands
// each (IDM_OPEN and IDM_REOPEN are 100, IDM_SAVE and IDM_CLOSE 101). The menu opens in place,
// Menu / Check Duplicate IDs... lists both values; each chosen and resolved in turn keeps its first
// command and gives the second a new symbol with a value no command of the menu has; Close, and
// Ctrl+S writes the new symbols into the script's header and the menu. Then the check again finds
// none, and Undo and Redo take the last new ID back and give it again.
TEST(TablesInTheShell, CheckDuplicateIdsGivesTheMenusSharedValuesNewSymbols) {
  TsRegisterEditors();
  pftest::TempDir dir;
  dir.write("resource.h",
            "#define IDM_OPEN 100\r\n#define IDM_REOPEN 100\r\n#define IDM_SAVE 101\r\n#define IDM_CLOSE 101\r\n"
            "#define IDM_EXIT 102\r\n");
  dir.write("app.rc",
            "#include \"resource.h\"\r\n\r\n"
            "200 MENU\r\nBEGIN\r\n    POPUP \"&File\"\r\n    BEGIN\r\n"
            "        MENUITEM \"&Open\", IDM_OPEN\r\n        MENUITEM \"Open &Again\", IDM_REOPEN\r\n"
            "        MENUITEM \"&Save\", IDM_SAVE\r\n        MENUITEM \"&Close\", IDM_CLOSE\r\n"
            "        MENUITEM \"E&xit\", IDM_EXIT\r\n    END\r\nEND\r\n");
  const std::string window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  const std::string resolve = "\"Resolve Duplicate IDs\"";
  const std::string script = "wait window " + window + "\n"
                             "tree " + window + "\n"
                             "key Down\nkey Return\n"
                             "wait window \"Test menu\"\n"
                             "menu \"Menu\" \"Check Duplicate IDs...\"\n"
                             "wait window " + resolve + "\n"
                             "expect text " + resolve + "/23013 \"Resolve &One\"\n"
                             "click " + resolve + "/23011 at 20 6\n"
                             "snapshot window " + resolve + " duplicates.png\n"
                             "click " + resolve + "/23013\n"
                             "click " + resolve + "/23011 at 20 6\n"
                             "click " + resolve + "/23013\n"
                             "snapshot window " + resolve + " resolved.png\n"
                             "click " + resolve + "/2\n"
                             "snapshot screen menu.png\n"
                             "answer box \"Formwright\" \"No duplicate resource IDs were found.\" OK\n"
                             "menu \"Menu\" \"Check Duplicate IDs...\"\n"
                             "expect no window " + resolve + "\n"
                             // Each new ID is a step of its own, undone and redone.
                             "menu \"Edit\" \"Undo\"\n"
                             "menu \"Edit\" \"Redo\"\n"
                             "key Esc\n"
                             "key Ctrl+S\n"
                             "quit\n";
  const TsSession run = TsRunSession(dir, script, "app.rc");
  EXPECT_EQ(run.code, 0) << run.transcript << run.out;
  pftest::ExpectGolden(run.transcript, std::string(TABLES_GOLDEN) + "/atelier_menu_duplicates.transcript");
  TsKeepSnapshots(dir, {"duplicates.png", "resolved.png", "menu.png"});
  const std::string saved = TsRead(dir.host("app.rc")), header = TsRead(dir.host("resource.h"));
  // The first command of each value keeps its symbol; the second has a new one, defined in the
  // header with a value of its own.
  std::map<std::string, int> values;
  std::smatch m;
  for (std::string rest = header; std::regex_search(rest, m, std::regex("#define (\\w+)\\s+(\\d+)")); rest = m.suffix())
    values[m[1]] = std::stoi(m[2]);
  std::vector<std::string> ids;
  for (std::string rest = saved; std::regex_search(rest, m, std::regex("MENUITEM \"[^\"]*\", (\\w+)")); rest = m.suffix())
    ids.push_back(m[1]);
  ASSERT_EQ(ids.size(), 5u) << saved;
  EXPECT_EQ(ids[0], "IDM_OPEN");
  EXPECT_EQ(ids[2], "IDM_SAVE");
  EXPECT_EQ(ids[4], "IDM_EXIT");
  std::set<int> seen;
  for (const std::string& id : ids) {
    ASSERT_TRUE(values.count(id)) << id << "\n" << header;
    EXPECT_TRUE(seen.insert(values[id]).second) << id << " shares its value\n" << header << saved;
  }
  EXPECT_NE(ids[1], "IDM_REOPEN");
  EXPECT_NE(ids[3], "IDM_CLOSE");
}
