// The dialog editor in the resource editor as a user runs it: the shell started alone under pfrun
// with a scripted session, the real PANELER.DLL registered in this test's own layer home and the
// shell's test plug-in under the other nine names; a .RES made by llvm-rc-14 is opened, its
// dialog edited in place and the file saved, and what was saved is read by windres.
#include <windows.h>

#include <gtest/gtest.h>

#include <pf/hostpath.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "pfi/gdi_internal.h"
#include "pftest.h"
#include "styledefines.h"

namespace {

const char* const kOthers[9] = {"EMBLEM", "PIXELRY", "ARROWSMITH", "TRELLIS", "TYPECASE",
                                "PHRASEBOOK", "NIBBLER", "KEYRING", "STAMPER"};

// The module for a plug-in's file name, under HKEY_CLASSES_ROOT\VantorixFormwright.
void Register(const std::string& name, const std::string& hostPath) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ("VantorixFormwright\\" + name + ".DLL").c_str(), &key), ERROR_SUCCESS);
  std::string win = pf::WindowsFileName(hostPath);
  ASSERT_EQ(RegSetValueA(key, nullptr, REG_SZ, win.c_str(), static_cast<DWORD>(win.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

pftest::RunResult Tool(const pftest::TempDir& dir, const std::vector<std::string>& argv) {
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, o);
}

// Compiles a script of the test's folder with llvm-rc-14 into a .RES beside it.
void Compile(const pftest::TempDir& dir, const std::string& script, const std::string& res) {
  pftest::RunResult rc = Tool(dir, {"llvm-rc-14", "/fo", dir.host(res), "--", script});
  ASSERT_TRUE(rc.ok()) << rc.out;
}

// What windres reads of a .RES file, as a resource script.
std::string Windres(const pftest::TempDir& dir, const std::string& res) {
  pftest::RunResult r = Tool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host(res), "-o",
                                   dir.host(res + ".rc")});
  EXPECT_TRUE(r.ok()) << r.out;
  return dir.read(res + ".rc");
}

struct Session {
  int code = -1;
  std::string transcript, output;
};

// The shell under pfrun with the script, in the test's folder, the file named on its command line.
Session RunShell(const pftest::TempDir& dir, const std::string& script, const std::string& file) {
  dir.write("session.pfs", script);
  std::vector<std::string> argv = {PFRUN_PATH, "--script", dir.host("session.pfs"), "--transcript",
                                   dir.host("transcript.txt"), "--", ATELIER_SHELL_PATH, file};
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, options);
  Session s;
  s.code = r.code;
  s.output = r.out;
  s.transcript = std::regex_replace(dir.read("transcript.txt"), std::regex("Afx:[0-9a-f:]+"), "Afx:*");
  return s;
}

// The control statements of a dialog as windres writes it, one a line, without indentation.
// The editor's own view in a document window while it is in place there (the item view holds
// the in-place frame, whose main view holds it): points in it stay put when the frame's bars move.
std::string EditorView(const std::string& window) { return window + "/59648/59648/59648"; }

std::string ControlLines(const std::string& rc) {
  std::istringstream in(rc);
  std::string line, out;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "BEGIN") inside = true;
    else if (line == "END") inside = false;
    else if (inside) out += line.substr(line.find_first_not_of(' ')) + "\n";
  }
  return out;
}

void KeepSnapshot(const pftest::TempDir& dir, const char* png) {
  std::string shot = dir.read(png);
  ASSERT_GT(shot.size(), 8u) << png;
  EXPECT_EQ(shot.substr(1, 3), "PNG") << png;
  std::ofstream(pftest::SnapshotDir("paneler") + "/" + png, std::ios::binary) << shot;
}

class DialogEditorSession : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
      if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    for (const char* name : kOthers) Register(name, std::string(ATELIER_FIXTURE_DIR) + "/" + name + ".so");
    Register("PANELER", PANELER_PATH);
    // Each session starts from the editor's default settings (the grid a session set stays in the
    // profile the tests share).
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Vantorixland\\Formwright\\DialogEditor");
  }
};

// A dialog of the standard kinds: a label, an edit box, a group with a check box and a radio
// button, OK and Cancel.
const char kSettings[] =
    "101 DIALOG 0, 0, 200, 110\n"
    "STYLE 0x80C80080\n"
    "CAPTION \"Settings\"\n"
    "FONT 8, \"MS Sans Serif\"\n"
    "BEGIN\n"
    "    LTEXT \"&Name:\", -1, 7, 9, 30, 8\n"
    "    EDITTEXT 1001, 40, 7, 100, 12, 0x80\n"
    "    GROUPBOX \"Options\", -1, 7, 26, 133, 48\n"
    "    AUTOCHECKBOX \"&Check spelling\", 1002, 14, 38, 80, 10\n"
    "    AUTORADIOBUTTON \"&Fast\", 1003, 14, 54, 50, 10\n"
    "    DEFPUSHBUTTON \"OK\", 1, 146, 7, 50, 14\n"
    "    PUSHBUTTON \"Cancel\", 2, 146, 24, 50, 14\n"
    "END\n";

// The user's road: the .RES opens, Enter opens the dialog in place with its controls as real
// windows on the grid; the palette's push-button tool places a button where the dialog is
// clicked; a rubber band selects three controls, a drag moves them on the grid and Ctrl+Z puts
// them back; the new button is sized by its bottom-right handle and put first in the tab order,
// which Display Tab Stops shows; the
// test dialog runs from the Dialog menu, its push button leaves it open and Escape closes it;
// Esc leaves the editor and Ctrl+S saves. windres reads the saved file: the new button with its
// kind's style and the rectangle it was given, first, the other controls where they were.
TEST_F(DialogEditorSession, ADialogOfAResFileIsEditedInPlaceAndSaved) {
  pftest::TempDir dir;
  dir.write("app.rc", kSettings);
  Compile(dir, dir.host("app.rc"), "app.res");
  std::filesystem::copy_file(dir.host("app.res"), dir.host("before.res"));
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string view = EditorView(window);
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "key Return\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "tree " + window + "\n"
                       "snapshot window " + window + " editor.png\n"
                       // The editor's menus on the document window's bar show their prompts in the
                       // window's status pane.
                       "key Alt+D\n"
                       "expect text " + window + "/59393 \"Set grid step sizes and other options\"\n"
                       "key Esc Esc\n"
                       "expect text " + window + "/59393 \"Ready\"\n"
                       "click RE_PaletteBar at 37 66\n"
                       "click " + window + "/PanelerDialogFrame at 252 72\n"
                       "drag " + view + " at 18 86 to 188 141\n"
                       "snapshot window " + window + " selected.png\n"
                       "drag " + view + " at 108 102 to 136 128\n"
                       "snapshot window " + window + " moved.png\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "key Ctrl+Z\n"
                       "snapshot window " + window + " undone.png\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "click " + window + "/PanelerDialogFrame/1000\n"
                       "drag " + view + " at 355 128 to 341 141\n"
                       "tree " + window + "/PanelerDialogFrame/1000\n"
                       // The document window's menu bar while the dialog editor is in place:
                       // File, Edit, Dialog, Controls, Tool, Window.
                       "menu \"Controls\" \"Tab Order\" \"First\"\n"
                       "menu \"Dialog\" \"Display Tab Stops\"\n"
                       "snapshot window " + window + " tabs.png\n"
                       "menu \"Dialog\" \"Test Dialog...\"\n"
                       "snapshot window \"Settings\" test.png\n"
                       "tree \"Settings\"\n"
                       "click \"Settings\"/1000\n"
                       "expect window \"Settings\"\n"
                       "key Esc\n"
                       "expect no window \"Settings\"\n"
                       "snapshot screen screen.png\n"
                       "key Esc\n"
                       "snapshot screen deactivated.png\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "app.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_edit.transcript");
  for (const char* png : {"editor.png", "selected.png", "moved.png", "undone.png", "tabs.png", "test.png", "screen.png", "deactivated.png"}) KeepSnapshot(dir, png);
  // The controls as windres lists them: the ones there were, unmoved, and the new button at the
  // grid point under the click with its kind's size and style.
  // (The file was a DIALOG, whose 16-bit ID -1 windres writes as 65535; it is saved as the
  // extended form of the file's platform, whose 32-bit -1 it writes as -1.)
  const std::string was = std::regex_replace(ControlLines(Windres(dir, "before.res")), std::regex(", 65535, "), ", -1, ");
  const std::string now = ControlLines(Windres(dir, "app.res"));
  ASSERT_NE(was.find("AUTOCHECKBOX \"&Check spelling\", 1002, 14, 38, 80, 10"), std::string::npos) << was;
  EXPECT_EQ(now, "PUSHBUTTON \"Push button\", 1000, 144, 44, 44, 24, 0x50010000\n" + was) << now;
}

// The bytes of one resource of a .RES file (resfile's editing form: a dialog with its
// initialisation data joined).
std::string Extract(const pftest::TempDir& dir, const std::string& res, const char* type, const char* name,
                    const std::string& out) {
  pftest::RunResult r = Tool(dir, {RESFILE_PATH, "extract", dir.host(res), type, name, dir.host(out)});
  EXPECT_TRUE(r.ok()) << r.out;
  return dir.read(out);
}

// What llvm-readobj lists of a .RES file's resources (through llvm-cvtres), or the failure.
std::string ReadObjListing(const pftest::TempDir& dir, const std::string& res) {
  pftest::RunResult cv =
      Tool(dir, {"llvm-cvtres-14", "/machine:x86", "/out:" + dir.host(res + ".obj"), dir.host(res)});
  if (!cv.ok()) return "llvm-cvtres failed: " + cv.out;
  pftest::RunResult ro = Tool(dir, {"llvm-readobj-14", "--coff-resources", dir.host(res + ".obj")});
  return ro.ok() ? ro.out : "llvm-readobj failed: " + ro.out;
}

// Every standard and common kind (the model's fixture compiled by llvm-rc-14) opens in place as
// real controls, a DIALOGEX with help IDs too; the save passes both through the editor's load
// and save (a memory flag changed, so that the file is not the one read): the DIALOGEX comes back
// byte for byte, the DIALOG in the extended form the test host makes of it for the file's
// platform, and llvm-readobj lists the saved file's resources.
TEST_F(DialogEditorSession, EveryKindOpensInPlaceAndTheSaveGoesThroughTheEditor) {
  for (const char* tool : {"llvm-cvtres-14", "llvm-readobj-14"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  pftest::TempDir dir;
  Compile(dir, std::string(PANELER_FIXTURES) + "/kinds.rc", "kinds.res");
  const std::string before101 = Extract(dir, "kinds.res", "DIALOG", "101", "101.bin");
  const std::string before102 = Extract(dir, "kinds.res", "DIALOG", "102", "102.bin");
  const char* window = "\"kinds.res [ Binary resource for Windows 95 ]\"";
  // Opened for Windows 95 (the default), the file with an extended dialog stays so without a word.
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       // A memory flag changed: a file saved without any change is written as read.
                       "click \"FM_PSheet\"/10008\n"
                       "click " + window + "/59648 at 40 34\n"
                       "key Return\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "snapshot window " + window + " kinds.png\n"
                       "key Esc\n"
                       "dclick " + window + "/59648 at 40 52\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "snapshot window " + window + " kindsex.png\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "kinds.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_kinds.transcript");
  for (const char* png : {"kinds.png", "kindsex.png"}) KeepSnapshot(dir, png);
  const std::string saved102 = Extract(dir, "kinds.res", "DIALOG", "102", "102.saved");
  EXPECT_EQ(saved102, before102);
  pftest::RunResult host = Tool(dir, {REHOST_PATH, PANELER_PATH, "--platform", "ext", "load", dir.host("101.bin"), "save",
                                      dir.host("101.host")});
  ASSERT_TRUE(host.ok()) << host.out;
  const std::string saved101 = Extract(dir, "kinds.res", "DIALOG", "101", "101.saved");
  EXPECT_EQ(saved101, dir.read("101.host"));
  EXPECT_NE(saved101, before101) << "a DIALOG is saved in the extended form";
  const std::string listing = ReadObjListing(dir, "kinds.res");
  for (const std::string& entry : std::vector<std::string>{"Name: (ID 101)", "Name: (ID 102)", "DataSize: " + std::to_string(saved101.size()),
                                   "DataSize: " + std::to_string(saved102.size())})
    EXPECT_NE(listing.find(entry), std::string::npos) << entry << "\n" << listing;
}

// The DIALOGEX copied into a new .RES of File New, opened there in place and saved: the copy's
// bytes pass through the editor and come back byte for byte; the file copied from is unchanged.
TEST_F(DialogEditorSession, ADialogIsCopiedIntoANewFile) {
  pftest::TempDir dir;
  Compile(dir, std::string(PANELER_FIXTURES) + "/kinds.rc", "kinds.res");
  const std::string opened = dir.read("kinds.res");
  const std::string was102 = Extract(dir, "kinds.res", "DIALOG", "102", "102.bin");
  const std::string window = "\"kinds.res [ Binary resource for Windows 95 ]\"";
  const std::string made = "\"Resource1 [ Binary resource for Windows 95 ]\"";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "click " + window + "/59648 at 40 52\n"
                       "menu \"Edit\" \"Copy\"\n"
                       "click at 290 40\n"
                       "menu \"File\" \"New...\"\n"
                       "wait window #32770 \"New File\"\n"
                       "click #32770 \"New File\"/10025\n"
                       "click #32770 \"New File\"/10033\n"
                       "click #32770 \"New File\"/1\n"
                       "wait window " + made + "\n"
                       "menu \"Edit\" \"Paste\"\n"
                       "key Return\n"
                       "wait window " + made + "/PanelerDialogFrame\n"
                       "tree " + made + "/PanelerDialogFrame\n"
                       "snapshot window " + made + " pasted.png\n"
                       "key Esc\n"
                       "menu \"File\" \"Save As...\"\n"
                       "wait window #32770 \"Save As\"\n"
                       "set text #32770 \"Save As\"/1152 \"copy.res\"\n"
                       "click #32770 \"Save As\"/1\n"
                       "wait window \"copy.res [ Binary resource for Windows 95 ]\"\n"
                       "quit\n",
                       "kinds.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_copy.transcript");
  KeepSnapshot(dir, "pasted.png");
  EXPECT_EQ(Extract(dir, "copy.res", "DIALOG", "102", "102.copy"), was102);
  EXPECT_EQ(dir.read("kinds.res"), opened);
}

// Controls dragged by OLE drag and drop: inside a dialog with Control held (a copy), and from a
// dialog of one .RES into a dialog of another, each open in place in its own document window (a
// move: the controls leave the first as one "Delete", which Ctrl+Z there takes back). windres
// reads both saved files.
TEST_F(DialogEditorSession, ControlsAreDraggedBetweenDialogs) {
  pftest::TempDir dir;
  dir.write("a.rc", "101 DIALOG 0, 0, 200, 100\n"
                    "STYLE 0x80C80080\n"
                    "CAPTION \"Five\"\n"
                    "FONT 8, \"MS Sans Serif\"\n"
                    "BEGIN\n"
                    "    PUSHBUTTON \"One\", 1001, 8, 8, 40, 14\n"
                    "    AUTOCHECKBOX \"Four\", 1004, 8, 40, 60, 10\n"
                    "    EDITTEXT 1005, 8, 60, 80, 12\n"
                    "END\n");
  dir.write("b.rc", "102 DIALOG 0, 0, 160, 80\n"
                    "STYLE 0x80C80080\n"
                    "CAPTION \"Other\"\n"
                    "FONT 8, \"MS Sans Serif\"\n"
                    "BEGIN\n"
                    "    LTEXT \"Here\", 2001, 8, 8, 40, 8\n"
                    "END\n");
  Compile(dir, dir.host("a.rc"), "a.res");
  Compile(dir, dir.host("b.rc"), "b.res");
  const std::string a = "\"a.res [ Binary resource for Windows 95 ]\"";
  const std::string b = "\"b.res [ Binary resource for Windows 95 ]\"";
  const std::string viewA = EditorView(a), viewB = EditorView(b);
  Session s = RunShell(dir,
                       "wait window " + a + "\n"
                       "click at 150 23\n"
                       "menu \"File\" \"Open...\"\n"
                       "wait window #32770 \"Open\"\n"
                       "set text #32770 \"Open\"/1152 \"b.res\"\n"
                       "click #32770 \"Open\"/1\n"
                       "wait window " + b + "\n"
                       "key Return\n"
                       "wait window " + b + "/PanelerDialogFrame\n"
                       "drag " + b + " at 376 -29 to " + a + " at 376 298\n"
                       "click " + a + " at 76 35\n"
                       "key Return\n"
                       "wait window " + a + "/PanelerDialogFrame\n"
                       "snapshot screen both.png\n"
                       // The edit copied inside its dialog with Control held.
                       "drag " + viewA + " at 97 139 to 97 176 with Ctrl\n"
                       "tree " + a + "/PanelerDialogFrame\n"
                       // The check box moved into the other dialog.
                       "drag " + viewA + " at 58 105 to " + viewB + " at 118 99\n"
                       "snapshot screen dragged.png\n"
                       "tree " + a + "/PanelerDialogFrame\n"
                       "tree " + b + "/PanelerDialogFrame\n"
                       "key Ctrl+S\n"
                       "click " + viewA + " at 298 176\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "a.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_dragdrop.transcript");
  KeepSnapshot(dir, "both.png");
  KeepSnapshot(dir, "dragged.png");
  const std::string savedA = ControlLines(Windres(dir, "a.res")), savedB = ControlLines(Windres(dir, "b.res"));
  EXPECT_EQ(savedA,
            "PUSHBUTTON \"One\", 1001, 8, 8, 40, 14, 0x50010000\n"
            "EDITTEXT 1005, 8, 60, 80, 12, 0x50810000\n"
            "EDITTEXT 1005, 8, 84, 80, 12, 0x50810000\n");
  EXPECT_EQ(savedB,
            "LTEXT \"Here\", 2001, 8, 8, 40, 8, 0x50020000\n"
            "AUTOCHECKBOX \"Four\", 1004, 44, 36, 60, 10, 0x50010003\n");
}

// Save As with the script kind chosen writes a binary file's dialogs through the editor's script
// writer: llvm-rc-14 makes of the written script (its system headers stubbed with the style
// names) the DIALOGEX byte for byte; the DIALOG, which the file's platform makes a DIALOGEX, is
// the statement the test host writes of its bytes (the compilers give its CONTROL lines class
// names, not the ordinals of the binary form). The .RES itself is not touched.
TEST_F(DialogEditorSession, SaveAsAScriptWritesTheDialogsStatements) {
  pftest::TempDir dir;
  dir.mkdir("out");
  dir.write("app.rc", std::string(kSettings) +
            "102 DIALOGEX 0, 0, 120, 60, 55\n"
            "STYLE 0x80C800C4\n"
            "EXSTYLE 0x00000008\n"
            "CAPTION \"Ex\"\n"
            "FONT 8, \"MS Sans Serif\", 400, 1\n"
            "BEGIN\n"
            "    DEFPUSHBUTTON \"OK\", 1, 7, 7, 50, 14, 0x50010001, 0x200, 77\n"
            "    EDITTEXT 1020, 7, 30, 50, 14\n"
            "    LTEXT \"Name\", -1, 7, 50, 40, 8\n"
            "    CONTROL \"Tree\", 1021, \"SysTreeView32\", 0x50800000, 60, 7, 48, 40, 0x200, 0\n"
            "END\n");
  Compile(dir, dir.host("app.rc"), "app.res");
  const std::string opened = dir.read("app.res");
  ASSERT_FALSE(Extract(dir, "app.res", "DIALOG", "101", "101.bin").empty());
  const std::string was102 = Extract(dir, "app.res", "DIALOG", "102", "102.bin");
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "menu \"File\" \"Save As...\"\n"
                       "wait window #32770 \"Save As\"\n"
                       "click #32770 \"Save As\"/1136\n"
                       "key Down\n"
                       "key Return\n"
                       "set text #32770 \"Save As\"/1152 \"out\\\\new.rc\"\n"
                       "click #32770 \"Save As\"/1\n"
                       "expect window " + window + "\n"
                       "quit\n",
                       "app.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_saveas_script.transcript");
  EXPECT_EQ(dir.read("app.res"), opened);
  const std::string script = dir.read("out/new.rc");
  for (const char* statement : {"101 DIALOGEX ", "102 DIALOGEX ", "CAPTION \"Settings\"", "\"SysTreeView32\""})
    EXPECT_NE(script.find(statement), std::string::npos) << statement << "\n" << script;

  dir.write("inc/afxres.h", "#define IDC_STATIC (-1)\n" + StyleDefines());
  dir.write("inc/ver.h", "");
  pftest::RunResult rc =
      Tool(dir, {"llvm-rc-14", "/I", dir.host("inc"), "/fo", dir.host("new.res"), "--", dir.host("out/new.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out << "\n" << script;
  EXPECT_EQ(Extract(dir, "new.res", "DIALOG", "102", "102.new"), was102) << script;
  pftest::RunResult host = Tool(dir, {REHOST_PATH, PANELER_PATH, "--platform", "ext", "--name", "101", "--memflags",
                                      "MOVEABLE PURE LOADONCALL DISCARDABLE", "load", dir.host("101.bin"), "script",
                                      dir.host("101.rc")});
  ASSERT_TRUE(host.ok()) << host.out;
  const std::string statement = dir.read("101.rc");
  ASSERT_EQ(statement.rfind("101 DIALOGEX ", 0), 0u) << statement;
  EXPECT_NE(script.find("\r\n" + statement), std::string::npos) << statement << "\n" << script;
}

// A script kept by hand that includes no header: the dialog opens in place, its Apply button is
// given the new name IDC_APPLY in its ID field, and Ctrl+S patches the script in place. The editor
// writes the dialog's styles by name, so the saved script includes the system header (the class
// library's, which includes it, for a document that uses the library) at its top, and the new name is defined beside the script's other definition, before the dialog that uses
// it; every other line stays as it was. A second change, the edit box given the name IDC_TEXT,
// and save add that name after the first one and no second include. Our compiler and llvm-rc-14 (with the environment's
// headers) both compile the saved script, to the same dialog, which has the button's new ID.
TEST_F(DialogEditorSession, AScriptWithoutHeadersIsSavedSoThatItCompilesAgain) {
  pftest::TempDir dir;
  const std::string head = "// Settings, kept by hand.\r\n#define IDC_NAME 1001\r\n";
  const std::string dialog =
      "101 DIALOG 0, 0, 200, 80\r\n"
      "STYLE 0x80C80080\r\n"
      "CAPTION \"Settings\"\r\n"
      "FONT 8, \"MS Sans Serif\"\r\n"
      "BEGIN\r\n"
      "    EDITTEXT IDC_NAME, 40, 7, 100, 12, 0x80\r\n"
      "    PUSHBUTTON \"Apply\", 1005, 146, 7, 50, 14\r\n"
      "END\r\n";
  const std::string tail = "\r\n// the end\r\n";
  dir.write("app.rc", head + "\r\n" + dialog + tail);
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  const std::string frame = std::string(window) + "/PanelerDialogFrame";
  Session s = RunShell(dir,
                       // The script itself takes new symbols.
                       "answer box \"Formwright\" \"There are no header files\" OK\n"
                       "wait window " + std::string(window) + "\n"
                       "tree " + std::string(window) + "\n"
                       "key Down\nkey Down\nkey Return\n"
                       "wait window " + frame + "\n"
                       "click " + frame + "/1005\n"
                       "key Return\n"
                       "click \"FM_PSheet\"/12020 at 10 6\n"
                       "key Home Shift+End\n"
                       "type \"IDC_APPLY\"\n"
                       "key Return\n"
                       "snapshot screen renamed.png\n"
                       "tree " + frame + "\n"
                       "click " + frame + " at 20 60\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "snapshot screen saved.png\n"
                       // A second change and save: the edit box is given the new name IDC_TEXT.
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "click " + frame + "/1001\n"
                       "key Return\n"
                       "click \"FM_PSheet\"/12020 at 10 6\n"
                       "key Home Shift+End\n"
                       "type \"IDC_TEXT\"\n"
                       "key Return\n"
                       "click " + frame + " at 20 60\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "app.rc");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(std::regex_replace(s.transcript, std::regex(R"(C:\\\\pf-tmp\\\\[^\\]+\\\\)"), "DIR\\\\"),
                       std::string(PANELER_GOLDEN) + "/atelier_script_headerless.transcript");
  for (const char* png : {"renamed.png", "saved.png"}) KeepSnapshot(dir, png);
  const std::string saved = dir.read("app.rc");
  // (The document uses the class library, whose header includes the system's.)
  const std::string include = "#include <afxres.h>\r\n#include <ver.h>\r\n";
  // The second save adds no second include; its new name follows the first one's.
  EXPECT_EQ(saved.rfind(include + head + "#define IDC_APPLY ", 0), 0u) << saved;
  EXPECT_EQ(saved.find("#include", include.size()), std::string::npos) << saved;
  EXPECT_LT(saved.find("#define IDC_APPLY"), saved.find("#define IDC_TEXT")) << saved;
  EXPECT_LT(saved.find("#define IDC_TEXT"), saved.find("101 DIALOG")) << saved;
  EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail) << saved;
  EXPECT_NE(saved.find("DS_MODALFRAME"), std::string::npos) << saved;

  // Both given the environment's headers for scripts, where the shell has its compiler look.
  const std::string system = std::filesystem::path(KILNC_PATH).parent_path().string() + "/../crt32/include";
  pftest::RunResult ours =
      Tool(dir, {KILNC_PATH, "-32", "-I" + system, "-o" + dir.host("ours.res"), dir.host("app.rc")});
  ASSERT_TRUE(ours.ok()) << ours.out << "\n" << saved;
  pftest::RunResult theirs =
      Tool(dir, {"llvm-rc-14", "/I", system, "/fo", dir.host("theirs.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(theirs.ok()) << theirs.out << "\n" << saved;
  // The same dialog but for the font's character set, which the written FONT statement leaves out
  // and the two compilers default differently (0 and 1): the byte before the face name.
  auto masked = [&](const char* res, const char* out) {
    std::string bytes = Extract(dir, res, "DIALOG", "101", out);
    const size_t face = bytes.find(std::string("M\0S\0 \0S\0a\0n\0s", 13));
    if (face != std::string::npos && face > 0) bytes[face - 1] = 0;
    return bytes;
  };
  EXPECT_EQ(masked("ours.res", "ours.bin"), masked("theirs.res", "theirs.bin"));
  EXPECT_NE(Windres(dir, "theirs.res").find("PUSHBUTTON \"Apply\", "), std::string::npos);
}

// A DIALOGEX script with its header: one dialog in a normal font with character set 1, one in a
// bold italic font with character set 238, controls named by the header's symbols (each control
// in the form the editor writes, whose meaning the compilers agree on). The OK button of the first
// is given the text "Done" in place, the second's text "Heading", and Ctrl+S patches the script:
// the rewritten statements keep each font's size, face, weight, italic and character set and name
// every control by its symbol. Our compiler, llvm-rc-14 and windres each make of the saved script
// the same dialogs as of the original script with the same changes.
TEST_F(DialogEditorSession, ADialogexScriptKeepsItsFontsAndSymbolsWhenRewritten) {
  pftest::TempDir dir;
  const std::string header = "#define IDD_SETTINGS 101\r\n#define IDD_TITLE 102\r\n#define IDC_NAME 1001\r\n"
                             "#define IDC_SPELL 1002\r\n#define IDC_BANNER 1003\r\n";
  auto script = [](const char* okText, const char* bannerText) {
    return std::string("#include \"resource.h\"\r\n#include <afxres.h>\r\n\r\n"
                       "IDD_SETTINGS DIALOGEX 0, 0, 200, 80\r\n"
                       "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
                       "CAPTION \"Settings\"\r\n"
                       "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\r\n"
                       "BEGIN\r\n"
                       "    LTEXT \"&Name:\", IDC_STATIC, 7, 9, 30, 8, SS_LEFT\r\n"
                       "    EDITTEXT IDC_NAME, 40, 7, 100, 12, ES_AUTOHSCROLL\r\n"
                       "    CONTROL \"&Check spelling\", IDC_SPELL, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 40, 24, 80, 10\r\n"
                       "    DEFPUSHBUTTON \"") + okText + "\", IDOK, 146, 7, 50, 14\r\n"
           "END\r\n\r\n"
           "IDD_TITLE DIALOGEX 0, 0, 120, 40\r\n"
           "STYLE DS_SETFONT | WS_POPUP | WS_CAPTION\r\n"
           "CAPTION \"Title\"\r\n"
           "FONT 10, \"Arial\", 700, 1, 238\r\n"
           "BEGIN\r\n"
           "    CTEXT \"" + bannerText + "\", IDC_BANNER, 5, 5, 110, 10, SS_LEFT\r\n"
           "END\r\n";
  };
  dir.write("resource.h", header);
  dir.write("app.rc", script("OK", "Banner"));
  dir.write("expected.rc", script("Done", "Heading"));
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  const std::string frame = std::string(window) + "/PanelerDialogFrame";
  Session s = RunShell(dir,
                       "wait window " + std::string(window) + "\n"
                       "tree " + std::string(window) + "\n"
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "click " + frame + "/1\n"
                       "type \"Done\"\n"
                       "key Return\n"
                       "snapshot screen dialogex.png\n"
                       "click " + frame + " at 20 60\n"
                       "key Esc\n"
                       "key Down\n"
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "click " + frame + "/1003\n"
                       "type \"Heading\"\n"
                       "key Return\n"
                       "snapshot screen title.png\n"
                       "click " + frame + " at 5 30\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "app.rc");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(std::regex_replace(s.transcript, std::regex(R"(C:\\\\pf-tmp\\\\[^\\]+\\\\)"), "DIR\\\\"),
                       std::string(PANELER_GOLDEN) + "/atelier_dialogex_script.transcript");
  for (const char* png : {"dialogex.png", "title.png"}) KeepSnapshot(dir, png);
  const std::string saved = dir.read("app.rc");
  EXPECT_NE(saved.find("\"Done\""), std::string::npos) << saved;
  for (const char* line : {"FONT 8, \"MS Shell Dlg\", 400, 0 /*FALSE*/, 1\r\n",
                           "FONT 10, \"Arial\", 700, 1 /*TRUE*/, 238\r\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  for (const char* symbol : {"IDC_NAME, ", "IDC_SPELL, ", "IDC_BANNER, "})
    EXPECT_NE(saved.find(symbol), std::string::npos) << symbol << "\n" << saved;
  EXPECT_EQ(saved.find("1001"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("1002"), std::string::npos) << saved;

  // The environment's headers for scripts, where the shell has its compiler look.
  const std::string system = std::filesystem::path(KILNC_PATH).parent_path().string() + "/../crt32/include";
  struct Compiler {
    const char* tool;
    std::vector<std::string> (*argv)(const std::string& include, const std::string& rc, const std::string& res);
  };
  const Compiler compilers[] = {
      {KILNC_PATH,
       [](const std::string& include, const std::string& rc, const std::string& res) {
         return std::vector<std::string>{KILNC_PATH, "-32", "-I" + include, "-o" + res, rc};
       }},
      {"llvm-rc-14",
       [](const std::string& include, const std::string& rc, const std::string& res) {
         return std::vector<std::string>{"llvm-rc-14", "/I", include, "/fo", res, "--", rc};
       }},
      {"i686-w64-mingw32-windres",
       [](const std::string& include, const std::string& rc, const std::string& res) {
         return std::vector<std::string>{"i686-w64-mingw32-windres", "--preprocessor=cpp", "--include-dir=" + include,
                                         "-J", "rc", "-O", "res", "-i", rc, "-o", res};
       }},
  };
  for (const Compiler& c : compilers) {
    if (std::string(c.tool).find("windres") != std::string::npos && !pftest::HaveTool("cpp")) {
      std::printf("[  SKIPPED ] cpp is not installed (windres's preprocessor)\n");
      continue;
    }
    pftest::RunResult a = Tool(dir, c.argv(system, dir.host("expected.rc"), dir.host("expected.res")));
    ASSERT_TRUE(a.ok()) << c.tool << " " << a.out;
    pftest::RunResult b = Tool(dir, c.argv(system, dir.host("app.rc"), dir.host("saved.res")));
    ASSERT_TRUE(b.ok()) << c.tool << " " << b.out << "\n" << saved;
    for (const char* name : {"101", "102"})
      EXPECT_EQ(Extract(dir, "saved.res", "DIALOG", name, std::string("saved.") + name),
                Extract(dir, "expected.res", "DIALOG", name, std::string("expected.") + name))
          << c.tool << " dialog " << name << "\n" << saved;
  }
}

// A plain dialog of a script that shows one icon with a CONTROL line of class Static and SS_ICON and
// another with an ICON line, then a text: the text is changed in place, each control keeps its own
// ID symbol and each icon its image symbol on the property pages, and Ctrl+S rewrites the dialog
// with every symbol where it was.
TEST_F(DialogEditorSession, AStaticIconControlBesideIconLinesKeepsEverySymbol) {
  pftest::TempDir dir;
  dir.write("resource.h", "#define IDD_ICONS 101\r\n#define IDI_APP 7\r\n#define IDC_PIC 1001\r\n"
                          "#define IDC_ICO 1002\r\n#define IDC_TXT 1003\r\n");
  {
    std::ifstream icon(std::string(PANELER_FIXTURES) + "/picture.ico", std::ios::binary);
    dir.write("picture.ico", std::string(std::istreambuf_iterator<char>(icon), {}));
  }
  dir.write("app.rc", "#include \"resource.h\"\r\n#include <afxres.h>\r\n\r\n"
                      "IDD_ICONS DIALOG 0, 0, 160, 60\r\n"
                      "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
                      "CAPTION \"Icons\"\r\n"
                      "FONT 8, \"MS Sans Serif\"\r\n"
                      "BEGIN\r\n"
                      "    CONTROL IDI_APP, IDC_PIC, \"Static\", SS_ICON, 7, 7, 20, 20\r\n"
                      "    ICON IDI_APP, IDC_ICO, 40, 7, 20, 20\r\n"
                      "    LTEXT \"Text\", IDC_TXT, 7, 40, 60, 8\r\n"
                      "END\r\n\r\n"
                      "IDI_APP ICON \"picture.ico\"\r\n");
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  const std::string frame = std::string(window) + "/PanelerDialogFrame";
  Session s = RunShell(dir,
                       "wait window " + std::string(window) + "\n"
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "click " + frame + "/1003\n"
                       "type \"Label\"\n"
                       "key Return\n"
                       "click " + frame + "/1001\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12020 \"IDC_PIC\"\n"
                       "expect text \"FM_PSheet\"/12021 \"IDI_APP\"\n"
                       "snapshot screen control_icon.png\n"
                       "key Return\n"
                       "click " + frame + "/1002\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12020 \"IDC_ICO\"\n"
                       "expect text \"FM_PSheet\"/12021 \"IDI_APP\"\n"
                       "key Return\n"
                       "click " + frame + "/1003\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12020 \"IDC_TXT\"\n"
                       "expect text \"FM_PSheet\"/12019 \"Label\"\n"
                       "snapshot screen icons.png\n"
                       "key Return\n"
                       "click " + frame + " at 100 50\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "app.rc");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(std::regex_replace(s.transcript, std::regex(R"(C:\\\\pf-tmp\\\\[^\\]+\\\\)"), "DIR\\\\"),
                       std::string(PANELER_GOLDEN) + "/atelier_static_icon_script.transcript");
  for (const char* png : {"control_icon.png", "icons.png"}) KeepSnapshot(dir, png);
  const std::string saved = dir.read("app.rc");
  for (const char* line : {"ICON\tIDI_APP, IDC_PIC, ", "ICON\tIDI_APP, IDC_ICO, ", "\"Label\", IDC_TXT, "})
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  EXPECT_EQ(saved.find("1001"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("1003,"), std::string::npos) << saved;
  // Our compiler and llvm-rc-14 make the same dialog of the saved script: both icons name IDI_APP (7).
  const std::string system = std::filesystem::path(KILNC_PATH).parent_path().string() + "/../crt32/include";
  pftest::RunResult ours = Tool(dir, {KILNC_PATH, "-32", "-I" + system, "-o" + dir.host("ours.res"), dir.host("app.rc")});
  ASSERT_TRUE(ours.ok()) << ours.out << "\n" << saved;
  pftest::RunResult theirs =
      Tool(dir, {"llvm-rc-14", "/I", system, "/fo", dir.host("theirs.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(theirs.ok()) << theirs.out << "\n" << saved;
  const std::string bytes = Extract(dir, "ours.res", "DIALOG", "101", "ours.bin");
  EXPECT_EQ(bytes, Extract(dir, "theirs.res", "DIALOG", "101", "theirs.bin")) << saved;
  size_t images = 0;
  for (size_t i = 0; (i = bytes.find(std::string("\xFF\xFF\x82\0\xFF\xFF\x07\0", 8), i)) != std::string::npos; ++i) ++images;
  EXPECT_EQ(images, 2u) << saved;
}

// The 16-bit sessions' file: old.res, the Settings dialog in our compiler's form without -32.
void CompileSixteenBit(const pftest::TempDir& dir) {
  dir.write("old.rc",
            "101 DIALOG 0, 0, 200, 110\r\n"
            "STYLE 0x80C80080\r\n"
            "CAPTION \"Settings\"\r\n"
            "FONT 8, \"MS Sans Serif\"\r\n"
            "BEGIN\r\n"
            "    LTEXT \"&Name:\", -1, 7, 9, 30, 8\r\n"
            "    EDITTEXT 1001, 40, 7, 100, 12, 0x80\r\n"
            "    DEFPUSHBUTTON \"OK\", 1, 146, 7, 50, 14\r\n"
            "END\r\n");
  pftest::RunResult rc = Tool(dir, {KILNC_PATH, "-o" + dir.host("old.res"), dir.host("old.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
}

// A 16-bit .RES (our compiler's form without -32): the palette offers the selection and the
// standard kinds only, twelve tools in two columns; its push-button tool still places a button,
// which the saved 16-bit dialog holds.
TEST_F(DialogEditorSession, ASixteenBitDialogsPaletteHasTheStandardTools) {
  pftest::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(CompileSixteenBit(dir));
  const char* window = "\"old.res [ Binary resource for Windows 3.1 ]\"";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "key Return\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "tree RE_PaletteBar\n"
                       "snapshot window RE_PaletteBar palette16.png\n"
                       "click RE_PaletteBar at 37 66\n"
                       "click " + window + "/PanelerDialogFrame at 252 72\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "old.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_palette16.transcript");
  KeepSnapshot(dir, "palette16.png");
  Extract(dir, "old.res", "DIALOG", "101", "101.bin");
  pftest::RunResult host =
      Tool(dir, {REHOST_PATH, PANELER_PATH, "--platform", "16", "load", dir.host("101.bin"), "script", "-"});
  ASSERT_TRUE(host.ok()) << host.out;
  EXPECT_NE(host.out.find("PUSHBUTTON      \"Push button\", 1000, \t144,44,50,14,"), std::string::npos) << host.out;
}

// Grid Options refuses a step of 0 and takes 8 by 6 dialog units; a click beside the controls
// selects the dialog, whose bottom-right handle sizes it on that grid; the test dialog fills its combo
// box from the dialog's initialisation data (a DLGINIT resource compiled beside the dialog);
// dropped down it shows the choices in order.
TEST_F(DialogEditorSession, TheTestDialogTakesTheChoicesOfTheInitialisationData) {
  pftest::TempDir dir;
  dir.write("colours.rc",
            "101 DIALOG 0, 0, 120, 60\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Colours\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    COMBOBOX 1005, 7, 7, 60, 50, 0x00210003\n"
            "    DEFPUSHBUTTON \"OK\", 1, 70, 7, 40, 14\n"
            "END\n"
            "101 240\n"
            "BEGIN\n"
            "    0x03ED, 0x0403, 4, 0, \"Red\\0\",\n"
            "    0x03ED, 0x0403, 6, 0, \"Green\\0\",\n"
            "    0\n"
            "END\n");
  Compile(dir, dir.host("colours.rc"), "colours.res");
  const char* window = "\"colours.res [ Binary resource for Windows 95 ]\"";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "key Return\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "menu \"Dialog\" \"Grid Options...\"\n"
                       "set text \"Grid Settings\"/12085 \"0\"\n"
                       "answer box OK\n"
                       "click \"Grid Settings\"/1\n"
                       "set text \"Grid Settings\"/12085 \"8\"\n"
                       "set text \"Grid Settings\"/12087 \"6\"\n"
                       "click \"Grid Settings\"/1\n"
                       "expect no window \"Grid Settings\"\n"
                       "snapshot window " + window + " grid.png\n"
                       "click " + window + "/PanelerDialogFrame at 180 80\n"
                       "drag " + EditorView(window) + " at 228 135 to 268 155\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "snapshot window " + window + " sized.png\n"
                       "menu \"Dialog\" \"Test Dialog...\"\n"
                       "key Alt+Down\n"
                       "snapshot screen choices.png\n"
                       "key Esc\n"
                       "expect window \"Colours\"\n"
                       "click \"Colours\"/1\n"
                       "expect no window \"Colours\"\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "colours.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_choices.transcript");
  for (const char* png : {"grid.png", "sized.png", "choices.png"}) KeepSnapshot(dir, png);
  // The dialog took the size its handle was dragged to, on the 8 by 6 grid.
  const std::string after = Windres(dir, "colours.res");
  EXPECT_NE(after.find("101 DIALOGEX MOVEABLE PURE DISCARDABLE 0, 0, 144, 78\n"), std::string::npos) << after;
}

// Undo over cut and paste: the second and fourth of five controls are cut (a click and a
// Shift+click choose them), Undo puts them back in their places, Redo (Ctrl+A in the editor's
// accelerators) cuts them again, Undo again; a paste of the two and its Undo. Then the context
// menu of the fifth with the first selected centres the two across the dialog. The saved file has
// the five controls in their first order, the first and fifth centred.
TEST_F(DialogEditorSession, CutAndPasteOfControlsAreUndoneInPlace) {
  pftest::TempDir dir;
  dir.write("five.rc",
            "101 DIALOG 0, 0, 120, 100\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Five\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    PUSHBUTTON \"One\", 1001, 7, 7, 50, 14\n"
            "    PUSHBUTTON \"Two\", 1002, 7, 24, 50, 14\n"
            "    PUSHBUTTON \"Three\", 1003, 7, 41, 50, 14\n"
            "    PUSHBUTTON \"Four\", 1004, 7, 58, 50, 14\n"
            "    PUSHBUTTON \"Five\", 1005, 7, 75, 50, 14\n"
            "END\n");
  Compile(dir, dir.host("five.rc"), "five.res");
  std::filesystem::copy_file(dir.host("five.res"), dir.host("before.res"));
  const std::string window = "\"five.res [ Binary resource for Windows 95 ]\"";
  const std::string frame = window + "/PanelerDialogFrame";
  Session s = RunShell(dir,
                       "wait window " + window + "\n"
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "click " + frame + "/1002\n"
                       "drag " + EditorView(window) + " at 69 137 to 69 137 with Shift\n"
                       "snapshot window " + window + " two_and_four.png\n"
                       "key Ctrl+X\n"
                       "tree " + frame + "\n"
                       "key Ctrl+Z\n"
                       "tree " + frame + "\n"
                       "key Ctrl+A\n"
                       "tree " + frame + "\n"
                       "key Ctrl+Z\n"
                       "tree " + frame + "\n"
                       "key Ctrl+V\n"
                       "tree " + frame + "\n"
                       "key Ctrl+Z\n"
                       "tree " + frame + "\n"
                       "click " + frame + "/1001\n"
                       "rclick " + frame + "/1005\n"
                       "menu \"Center\" \"Horizontal\"\n"
                       "tree " + frame + "\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "five.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_cut_undo.transcript");
  KeepSnapshot(dir, "two_and_four.png");
  // (120 - 50) / 2 - 7 = 28 dialog units to the right.
  std::string expected = ControlLines(Windres(dir, "before.res"));
  expected = std::regex_replace(expected, std::regex("(\"(One|Five)\", 100[15]), 7,"), "$1, 35,");
  EXPECT_EQ(ControlLines(Windres(dir, "five.res")), expected);
}

}  // namespace

// The property window over the editor: Enter on a selected push button shows its General page;
// its caption typed there renames the live button at each keystroke, an ID typed in the ID field
// and applied by Enter renumbers it, and Default ticked makes it a default push button in a new
// window, which Ctrl+Z in the editor takes back. The dialog's own pages follow: on General a
// window class and a new X position applied as two actions, of which Ctrl+Z takes back the
// position; Styles and Win95. windres reads the saved file: the button's new caption and ID and
// its style as it was, the dialog's class and its old position.
TEST_F(DialogEditorSession, PropertyPagesEditCaptionIDAndStylesUndoably) {
  pftest::TempDir dir;
  dir.write("app.rc",
            "101 DIALOG 0, 0, 200, 80\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Settings\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    LTEXT \"&Name:\", -1, 7, 9, 30, 8\n"
            "    EDITTEXT 1001, 40, 7, 100, 12, 0x80\n"
            "    PUSHBUTTON \"Apply\", 1005, 146, 7, 50, 14\n"
            "END\n");
  Compile(dir, dir.host("app.rc"), "app.res");
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string frame = std::string(window) + "/PanelerDialogFrame";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "click " + frame + "/1005\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12019 \"Apply\"\n"
                       "snapshot screen button.png\n"
                       "click \"FM_PSheet\"/12019 at 10 6\n"
                       "key Home Shift+End\n"
                       "type \"&Apply now\"\n"
                       "expect text " + frame + "/1005 \"&Apply now\"\n"
                       "click \"FM_PSheet\"/12020 at 10 6\n"
                       "key Home Shift+End\n"
                       "type \"1010\"\n"
                       "key Return\n"
                       "expect text " + frame + "/1010 \"&Apply now\"\n"
                       "tree " + frame + "/1010\n"
                       "key Return\n"
                       "click \"FM_PSheet\"/12023\n"
                       "tree " + frame + "/1010\n"
                       "snapshot screen default.png\n"
                       "tree \"FM_PSheet\"\n"
                       "key Return\n"
                       "key Ctrl+Z\n"
                       "tree " + frame + "/1010\n"
                       "click " + frame + " at 20 60\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12019 \"Settings\"\n"
                       "snapshot screen dialog.png\n"
                       "click \"FM_PSheet\"/12024 at 5 5\n"
                       "type \"SettingsClass\"\n"
                       "click \"FM_PSheet\"/12100 at 5 5\n"
                       "key Home Shift+End\n"
                       "type \"30\"\n"
                       "key Return\n"
                       "key Ctrl+Z\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12100 \"0\"\n"
                       "expect text \"FM_PSheet\"/12024 \"SettingsClass\"\n"
                       "snapshot window \"FM_PSheet\" general.png\n"
                       "click \"FM_PSheet\" at 140 40\n"
                       "snapshot window \"FM_PSheet\" styles.png\n"
                       "tree \"FM_PSheet\"\n"
                       "click \"FM_PSheet\" at 320 40\n"
                       "snapshot window \"FM_PSheet\" win95.png\n"
                       "key Return\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "app.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_properties.transcript");
  for (const char* png : {"button.png", "default.png", "dialog.png", "general.png", "styles.png", "win95.png"}) KeepSnapshot(dir, png);
  const std::string rc = Windres(dir, "app.res");
  EXPECT_NE(rc.find("PUSHBUTTON \"&Apply now\", 1010, 146, 7, 50, 14"), std::string::npos) << rc;
  EXPECT_EQ(rc.find("DEFPUSHBUTTON"), std::string::npos) << rc;
  // The class name stays, the position change was undone.
  EXPECT_NE(rc.find("CLASS \"SettingsClass\""), std::string::npos) << rc;
  EXPECT_NE(rc.find("DISCARDABLE 0, 0, 200, 80\n"), std::string::npos) << rc;
}

// A new, empty dialog resource given to the editor asks the wizard's question: the About Box
// chosen in "Boxwright" makes the dialog "About..." with its two texts and its OK button, which
// the editor shows in place; typing with the button selected gives it a new caption through the
// property window; Check Duplicate IDs finds none (the texts share IDC_STATIC by design); windres
// reads the saved dialog.
TEST_F(DialogEditorSession, ANewDialogTakesTheLayoutChosenInTheWizard) {
  pftest::TempDir dir;
  dir.write("new.rc", "101 5\nBEGIN\nEND\n");
  Compile(dir, dir.host("new.rc"), "new.res");
  const char* window = "\"new.res [ Binary resource for Windows 95 ]\"";
  Session s = RunShell(dir,
                       std::string("wait window \"Boxwright\"\n") +
                       "snapshot window \"Boxwright\" chooser.png\n"
                       "click \"Boxwright\"/12069\n"
                       "click \"Boxwright\"/1\n"
                       "wait window " + window + "\n"
                       "key Return\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "snapshot window " + window + " about.png\n"
                       "answer box \"Formwright\" \"No duplicate resource IDs were found.\" OK\n"
                       "menu \"Dialog\" \"Check Duplicate IDs...\"\n"
                       "expect no window \"Resolve Duplicate IDs\"\n"
                       "click " + window + "/PanelerDialogFrame/1\n"
                       "type \"Close\"\n"
                       "expect text " + window + "/PanelerDialogFrame/1 \"Close\"\n"
                       "key Return\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "new.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_wizard.transcript");
  for (const char* png : {"chooser.png", "about.png"}) KeepSnapshot(dir, png);
  const std::string rc = Windres(dir, "new.res");
  EXPECT_NE(rc.find("CAPTION \"About...\""), std::string::npos) << rc;
  EXPECT_EQ(ControlLines(rc),
            "LTEXT \"About ...\", -1, 10, 5, 80, 8, 0x50020000\n"
            "LTEXT L\"Copyright \\251 ...\", -1, 10, 35, 80, 8, 0x50020000\n"
            "PUSHBUTTON \"Close\", 1, 75, 45, 40, 12, 0x50010000\n")
      << rc;
}

// The common controls' pages: a list view's General, List View and Look pages and a tab
// control's, each showing the control's styles; Fixed Width chosen on the tab control's page
// offers the forced alignments and makes the control anew with its new style.
TEST_F(DialogEditorSession, CommonControlsShowTheirOwnPages) {
  pftest::TempDir dir;
  dir.write("cc.rc",
            "101 DIALOG 0, 0, 200, 100\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Common\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    CONTROL \"\", 1010, \"SysListView32\", 0x50810001, 7, 7, 90, 50\n"
            "    CONTROL \"\", 1008, \"SysTabControl32\", 0x50010000, 104, 7, 90, 50\n"
            "END\n");
  Compile(dir, dir.host("cc.rc"), "cc.res");
  const char* window = "\"cc.res [ Binary resource for Windows 95 ]\"";
  const std::string frame = std::string(window) + "/PanelerDialogFrame";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "click " + frame + "/1010\n"
                       "key Return\n"
                       "click \"FM_PSheet\" at 140 40\n"
                       "snapshot window \"FM_PSheet\" listview.png\n"
                       "click \"FM_PSheet\" at 230 40\n"
                       "snapshot window \"FM_PSheet\" listlook.png\n"
                       "tree \"FM_PSheet\"\n"
                       "key Return\n"
                       "click " + frame + "/1008\n"
                       "key Return\n"
                       "click \"FM_PSheet\" at 140 40\n"
                       "tree \"FM_PSheet\"/12171\n"
                       "click \"FM_PSheet\"/13046 at 10 6\n"
                       "click ComboLBox at 10 19\n"
                       "tree \"FM_PSheet\"/12171\n"
                       "tree \"FM_PSheet\"/13046\n"
                       "snapshot window \"FM_PSheet\" tabcontrol.png\n"
                       "tree " + frame + "/1008\n"
                       "key Return\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "cc.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_common.transcript");
  for (const char* png : {"listview.png", "listlook.png", "tabcontrol.png"}) KeepSnapshot(dir, png);
  const std::string rc = Windres(dir, "cc.res");
  EXPECT_NE(rc.find("\"SysTabControl32\", 0x50010400, 104, 7, 90, 50"), std::string::npos) << rc;
}

// A dialog script compiled by llvm-rc-14 into NAME.res, the file's window, its dialog frame and
// the session's first steps: the window waited for and the dialog opened in place.
struct InPlace {
  std::string window, frame, view, open;
};
InPlace CompileAndOpen(const pftest::TempDir& dir, const std::string& name, const std::string& script,
                       const std::string& platform = "Windows 95") {
  dir.write(name + ".rc", script);
  Compile(dir, dir.host(name + ".rc"), name + ".res");
  InPlace p;
  p.window = "\"" + name + ".res [ Binary resource for " + platform + " ]\"";
  p.frame = p.window + "/PanelerDialogFrame";
  p.view = EditorView(p.window);
  p.open = "wait window " + p.window + "\nkey Return\nwait window " + p.frame + "\n";
  return p;
}

// The session's last steps: the editor left, the file saved.
const char kSaveAndQuit[] = "key Esc\nkey Ctrl+S\nquit\n";

// The dialog's General page lists the file's menus, and the one chosen becomes the dialog's menu.
// Its Look page: the font "MS Sans Serif" at 8 points, italic; Reset Font gives the system font
// and lays the controls out larger, Ctrl+Z brings the font back; Set Font... opens the font
// dialog, whose size of 11 points becomes the dialog's; unticking 3D Look clears DS_3DLOOK of the
// extended dialog. windres reads the saved menu, font and style.
TEST_F(DialogEditorSession, TheDialogsPagesSetItsMenuFontAnd3DLook) {
  pftest::TempDir dir;
  const InPlace d = CompileAndOpen(dir, "look",
            "101 DIALOGEX 0, 0, 160, 60\n"
            "STYLE 0x80C80084\n"
            "CAPTION \"Look\"\n"
            "FONT 8, \"MS Sans Serif\", 400, 1\n"
            "BEGIN\n"
            "    LTEXT \"&Name:\", -1, 7, 9, 30, 8\n"
            "    PUSHBUTTON \"OK\", 1, 100, 38, 50, 14\n"
            "END\n"
            "200 MENU\n"
            "BEGIN\n"
            "    POPUP \"&File\"\n"
            "    BEGIN\n"
            "        MENUITEM \"E&xit\", 100\n"
            "    END\n"
            "END\n");
  Session s = RunShell(dir,
                       d.open +
                       "click " + d.frame + " at 20 60\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12022 \"[none]\"\n"
                       "click \"FM_PSheet\"/12022 at 10 6\n"
                       "snapshot window \"FM_PSheet\" menus.png\n"
                       "click ComboLBox at 10 19\n"
                       "expect text \"FM_PSheet\"/12022 \"200\"\n"
                       "click \"FM_PSheet\" at 230 40\n"
                       "expect text \"FM_PSheet\"/12076 \"MS Sans Serif\"\n"
                       "expect text \"FM_PSheet\"/12075 \"8\"\n"
                       "snapshot window \"FM_PSheet\" look.png\n"
                       "tree " + d.frame + "\n"
                       "click \"FM_PSheet\"/12074\n"
                       "expect text \"FM_PSheet\"/12076 \"System\"\n"
                       "tree " + d.frame + "\n"
                       "snapshot screen reset.png\n"
                       "key Return\n"
                       "key Ctrl+Z\n"
                       "expect text \"FM_PSheet\"/12076 \"MS Sans Serif\"\n"
                       "tree " + d.frame + "\n"
                       "key Return\n"
                       "click \"FM_PSheet\"/12073\n"
                       "wait window \"Font\"\n"
                       "click \"Font\"/1138 at 5 5\n"
                       "key Down Down\n"
                       "expect text \"Font\"/1138 \"11\"\n"
                       "snapshot window \"Font\" fontdialog.png\n"
                       "click \"Font\"/1\n"
                       "expect text \"FM_PSheet\"/12075 \"11\"\n"
                       "click \"FM_PSheet\"/12102\n"
                       "tree \"FM_PSheet\"\n"
                       "snapshot screen font11.png\n"
                       "key Return\n" +
                       kSaveAndQuit,
                       "look.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_look.transcript");
  for (const char* png : {"menus.png", "look.png", "reset.png", "fontdialog.png", "font11.png"}) KeepSnapshot(dir, png);
  const std::string rc = Windres(dir, "look.res");
  EXPECT_NE(rc.find("\nMENU 200\n"), std::string::npos) << rc;
  // The undone reset gave back the weight and the italic, which the font dialog kept.
  EXPECT_NE(rc.find("FONT 11, \"MS Sans Serif\", 400, 1"), std::string::npos) << rc;
  // DS_SETFONT with the font, DS_3DLOOK (4) gone.
  EXPECT_NE(rc.find("STYLE 0x80c800c0\n"), std::string::npos) << rc;
}

// An icon picture's page lists the file's icons with the picture's own selected, and the one
// chosen becomes its image; made a black frame (which names no image) the list is emptied and
// disabled, and Ctrl+Z gives back the icon with its new image. windres reads the picture with it.
TEST_F(DialogEditorSession, AnIconPicturesImageIsChosenFromTheFilesIcons) {
  pftest::TempDir dir;
  const std::string icon = std::string(PANELER_FIXTURES) + "/picture.ico";
  const InPlace d = CompileAndOpen(dir, "pictures",
            "101 DIALOG 0, 0, 160, 60\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Pictures\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    ICON 1, 1001, 7, 7, 20, 20\n"
            "END\n"
            "1 ICON \"" + icon + "\"\n"
            "2 ICON \"" + icon + "\"\n");
  Session s = RunShell(dir,
                       d.open +
                       "click " + d.frame + "/1001\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12021 \"1\"\n"
                       "click \"FM_PSheet\"/12021 at 10 6\n"
                       "tree ComboLBox\n"
                       "click ComboLBox at 10 32\n"
                       "expect text \"FM_PSheet\"/12021 \"2\"\n"
                       "snapshot window \"FM_PSheet\" icon.png\n"
                       "click \"FM_PSheet\"/12093 at 10 6\n"
                       "click ComboLBox at 10 6\n"
                       "expect text \"FM_PSheet\"/12093 \"Black frame\"\n"
                       "tree \"FM_PSheet\"/12021\n"
                       "tree " + d.frame + "\n"
                       "snapshot window \"FM_PSheet\" frame.png\n"
                       "key Return\n"
                       "key Ctrl+Z\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12093 \"Icon\"\n"
                       "expect text \"FM_PSheet\"/12021 \"2\"\n"
                       "key Return\n" +
                       kSaveAndQuit,
                       "pictures.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_picture.transcript");
  for (const char* png : {"icon.png", "frame.png"}) KeepSnapshot(dir, png);
  const std::string rc = Windres(dir, "pictures.res");
  EXPECT_NE(ControlLines(rc).find("ICON 2, 1001, 7, 7"), std::string::npos) << rc;
}

// An icon picture made a black frame and then an icon again takes the system icon's size (32 by
// 32 pixels from its corner) and shows the editor's own image, in the editor and in the test
// dialog; Ctrl+Z takes back the size, Redo brings it again. windres reads the saved picture as an
// icon of that size.
TEST_F(DialogEditorSession, APictureMadeAnIconTakesTheIconsSize) {
  pftest::TempDir dir;
  const std::string icon = std::string(PANELER_FIXTURES) + "/picture.ico";
  const InPlace d = CompileAndOpen(dir, "frame",
            "101 DIALOG 0, 0, 160, 60\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Frame\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    ICON 1, 1001, 7, 7, 60, 30\n"
            "END\n"
            "1 ICON \"" + icon + "\"\n");
  Session s = RunShell(dir,
                       d.open +
                       "click " + d.frame + "/1001\n"
                       "key Return\n"
                       "click \"FM_PSheet\"/12093 at 10 6\n"
                       "click ComboLBox at 10 6\n"
                       "expect text \"FM_PSheet\"/12093 \"Black frame\"\n"
                       "tree " + d.frame + "\n"
                       "click \"FM_PSheet\"/12093 at 10 6\n"
                       "tree ComboLBox\n"
                       "click ComboLBox at 10 84\n"
                       "expect text \"FM_PSheet\"/12093 \"Icon\"\n"
                       "tree " + d.frame + "\n"
                       "snapshot window " + d.window + " iconsize.png\n"
                       "key Return\n"
                       "key Ctrl+Z\n"
                       "tree " + d.frame + "\n"
                       "key Ctrl+A\n"
                       "tree " + d.frame + "\n"
                       "menu \"Dialog\" \"Test Dialog...\"\n"
                       "tree \"Frame\"\n"
                       "snapshot window \"Frame\" icontest.png\n"
                       "key Esc\n"
                       "expect no window \"Frame\"\n" +
                       kSaveAndQuit,
                       "frame.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_iconsize.transcript");
  for (const char* png : {"iconsize.png", "icontest.png"}) KeepSnapshot(dir, png);
  const std::string rc = Windres(dir, "frame.res");
  EXPECT_NE(ControlLines(rc).find("ICON 1, 1001, 7, 7, 18, 20"), std::string::npos) << rc;
}

// The part of a windres listing from a resource's type comment to its END.
std::string ResourceBody(const std::string& rc, const std::string& typeComment) {
  const size_t at = rc.find(typeComment);
  if (at == std::string::npos) return {};
  const size_t begin = rc.find("BEGIN", at), end = rc.find("END", begin);
  return begin == std::string::npos || end == std::string::npos ? std::string() : rc.substr(begin, end - begin);
}

// A double click on a list box shows its pages; its General page takes its choices one a line (Ctrl+Enter ends a line in the
// window): applied, they are one undoable step, which Ctrl+Z takes back and Ctrl+A (the editor's
// redo) makes again; the test dialog lists them. The saved initialisation data equals what
// llvm-rc-14 makes of the same choices.
TEST_F(DialogEditorSession, AListBoxsChoicesAreTypedOnItsPage) {
  pftest::TempDir dir;
  const InPlace d = CompileAndOpen(dir, "list",
            "101 DIALOG 0, 0, 120, 60\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Choices\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    LISTBOX 1001, 7, 7, 60, 40\n"
            "    DEFPUSHBUTTON \"OK\", 1, 74, 7, 40, 14\n"
            "END\n");
  Session s = RunShell(dir,
                       d.open +
                       "dclick " + d.frame + "/1001\n"
                       "tree \"FM_PSheet\"\n"
                       "expect text \"FM_PSheet\"/12125 \"\"\n"
                       "click \"FM_PSheet\"/12125 at 5 5\n"
                       "type \"Red\"\n"
                       "key Ctrl+Return\n"
                       "type \"Green\"\n"
                       "snapshot window \"FM_PSheet\" listchoices.png\n"
                       "key Return\n"
                       "key Ctrl+Z\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12125 \"\"\n"
                       "key Return\n"
                       "key Ctrl+A\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12125 \"Red\\r\\nGreen\\r\\n\"\n"
                       "key Return\n"
                       "menu \"Dialog\" \"Test Dialog...\"\n"
                       "tree \"Choices\"/1001\n"
                       "snapshot screen listtest.png\n"
                       "key Esc\n"
                       "expect no window \"Choices\"\n" +
                       kSaveAndQuit,
                       "list.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_listchoices.transcript");
  for (const char* png : {"listchoices.png", "listtest.png"}) KeepSnapshot(dir, png);
  dir.write("expected.rc",
            "101 240\n"
            "BEGIN\n"
            "    0x03E9, 0x0401, 4, 0, \"Red\\0\",\n"
            "    0x03E9, 0x0401, 6, 0, \"Green\\0\",\n"
            "    0\n"
            "END\n");
  Compile(dir, dir.host("expected.rc"), "expected.res");
  const std::string expected = ResourceBody(Windres(dir, "expected.res"), "RT_DLGINIT");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ResourceBody(Windres(dir, "list.res"), "RT_DLGINIT"), expected);
}

// A user control's page: its class and its style as eight hex digits. Seven digits, and eight
// with a letter beyond F, are refused with message 755 and change nothing; eight digits set the
// style (one "Style bits" step); a new class is one "Class name" step, which Ctrl+Z takes back.
// windres reads the control with the old class and the new style.
// A dialog holding one user control, of window class "MyDial".
const char kUserControlDialog[] =
    "101 DIALOG 0, 0, 120, 60\n"
    "STYLE 0x80C80080\n"
    "CAPTION \"User\"\n"
    "FONT 8, \"MS Sans Serif\"\n"
    "BEGIN\n"
    "    CONTROL \"Dial\", 1010, \"MyDial\", 0x50010000, 7, 7, 60, 20\n"
    "END\n";

TEST_F(DialogEditorSession, AUserControlsClassAndStyleBitsAreTypedOnItsPage) {
  pftest::TempDir dir;
  const InPlace d = CompileAndOpen(dir, "user", kUserControlDialog);
  Session s = RunShell(dir,
                       d.open +
                       "click " + d.frame + "/1010\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12118 \"MyDial\"\n"
                       "expect text \"FM_PSheet\"/12119 \"50010000\"\n"
                       "snapshot window \"FM_PSheet\" user.png\n"
                       "click \"FM_PSheet\"/12119 at 5 5\n"
                       "key Home Shift+End\n"
                       "type \"5081000\"\n"
                       "answer box \"Formwright\" \"Invalid style bits value.\" OK\n"
                       "key Return\n"
                       "key Home Shift+End\n"
                       "type \"5081000G\"\n"
                       "answer box \"Formwright\" \"Invalid style bits value.\" OK\n"
                       "key Return\n"
                       "tree " + d.frame + "/1010\n"
                       "key Home Shift+End\n"
                       "type \"50810000\"\n"
                       "key Return\n"
                       "tree " + d.frame + "/1010\n"
                       "key Return\n"
                       "click \"FM_PSheet\"/12118 at 5 5\n"
                       "key Home Shift+End\n"
                       "type \"MyKnob\"\n"
                       "key Return\n"
                       "key Ctrl+Z\n"
                       "key Return\n"
                       "expect text \"FM_PSheet\"/12118 \"MyDial\"\n"
                       "expect text \"FM_PSheet\"/12119 \"50810000\"\n"
                       "key Return\n" +
                       kSaveAndQuit,
                       "user.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_user.transcript");
  KeepSnapshot(dir, "user.png");
  EXPECT_EQ(ControlLines(Windres(dir, "user.res")), "CONTROL \"Dial\", 1010, \"MyDial\", 0x50810000, 7, 7, 60, 20\n");
}

// A user control's Extra page: a size of 1025 left with Tab is refused with message 762; a size
// of 4 gives four zero bytes in the hex view, whose first is typed as 41. windres reads the
// control with its four bytes of creation data.
TEST_F(DialogEditorSession, AUserControlsCreationDataIsSizedAndTypedOnItsExtraPage) {
  pftest::TempDir dir;
  const InPlace d = CompileAndOpen(dir, "extra", kUserControlDialog);
  Session s = RunShell(dir,
                       d.open +
                       "click " + d.frame + "/1010\n"
                       "key Return\n"
                       "click \"FM_PSheet\" at 140 40\n"
                       "expect text \"FM_PSheet\"/12126 \"0\"\n"
                       "click \"FM_PSheet\"/12126 at 5 5\n"
                       "key Home Shift+End\n"
                       "type \"1025\"\n"
                       "answer box \"Formwright\" \"Please enter data size between 0 and 1024\" OK\n"
                       "key Tab\n"
                       "expect text \"FM_PSheet\"/12126 \"1025\"\n"
                       "tree \"FM_PSheet\"/12126\n"
                       "type \"4\"\n"
                       "key Tab\n"
                       "click \"FM_PSheet\" at 187 69\n"
                       "type \"41\"\n"
                       "snapshot window \"FM_PSheet\" extra.png\n"
                       "click " + d.frame + " at 100 80\n" +
                       kSaveAndQuit,
                       "extra.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_extra.transcript");
  KeepSnapshot(dir, "extra.png");
  // The four bytes 41 00 00 00, which windres shows as one wide character and its terminator.
  EXPECT_EQ(ControlLines(Windres(dir, "extra.res")),
            "CONTROL \"Dial\", 1010, \"MyDial\", 0x50010000, 7, 7, 60, 20\nBEGIN\nL\"A\\000\"\nEND\n");
}

// One value of the shell's settings (its registry key's section), set for as long as the object
// lives and then removed: the shell and its editors go back to their defaults.
struct ShellSetting {
  std::string section, name;
  bool set = false;
  ShellSetting(const std::string& sectionName, std::string valueName, DWORD type, const void* data, DWORD size)
      : section("Software\\Vantorixland\\Formwright\\" + sectionName), name(std::move(valueName)) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, section.c_str(), &key) != ERROR_SUCCESS) return;
    set = RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ShellSetting(const std::string& sectionName, const std::string& valueName, const char* text)
      : ShellSetting(sectionName, valueName, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1)) {}
  ShellSetting(const std::string& sectionName, const std::string& valueName, DWORD value)
      : ShellSetting(sectionName, valueName, REG_DWORD, &value, sizeof value) {}
  ~ShellSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CURRENT_USER, section.c_str(), &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
  }
};


// A file opened for Windows NT that holds a DIALOGEX: the editor's reading raises the document to
// Windows 95 with the warning, and that holds after the opening, so the save writes the DIALOGEX
// back as it was (it was written in the standard form, losing its extended fields).
TEST_F(DialogEditorSession, AnExtendedDialogKeepsItsFormInAFileOpenedForWindowsNT) {
  pftest::TempDir dir;
  Compile(dir, std::string(PANELER_FIXTURES) + "/kinds.rc", "kinds.res");
  const std::string before102 = Extract(dir, "kinds.res", "DIALOG", "102", "102.bin");
  // Files open for Windows NT: 32-bit, without the extended format.
  ShellSetting nt("Preferences", "File Open Platform", "Windows NT");
  ASSERT_TRUE(nt.set);
  Session s = RunShell(dir,
                       "answer box \"Formwright\" \"Windows95 specific resources\" OK\n"
                       "wait window ./59648\n"
                       "key Ctrl+S\n"
                       "expect window \"kinds.res [ Binary resource for Windows 95 ]\"\n"
                       "quit\n",
                       "kinds.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_EQ(Extract(dir, "kinds.res", "DIALOG", "102", "102.saved"), before102);
}

// The browser previews the chosen dialog beside its list: the dialog itself, built from the
// editor's bytes as a child of a disabled window there with its caption inactive; a user control
// and an owner-drawn button are drawn as placeholders. Choosing the other dialog previews that
// one instead, and opening it in place ends the preview.
TEST_F(DialogEditorSession, TheBrowserPreviewsTheChosenDialog) {
  pftest::TempDir dir;
  dir.write("app.rc", std::string(kSettings) +
            "102 DIALOG 0, 0, 120, 64\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Drawn\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    CONTROL \"Dial\", 1010, \"MyDial\", 0x50010000, 7, 7, 50, 20\n"
            "    PUSHBUTTON \"Painted\", 1011, 7, 34, 50, 14, 0x0000000B\n"
            "    DEFPUSHBUTTON \"OK\", 1, 64, 7, 50, 14\n"
            "END\n");
  Compile(dir, dir.host("app.rc"), "app.res");
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  Session s = RunShell(dir,
                       "wait window " + window + "\n"
                       "click " + window + "/59648 at 40 52\n"
                       "wait window " + window + "/59648/PanelerPreview\n"
                       "tree " + window + "/59648/PanelerPreview\n"
                       "snapshot window " + window + " preview_drawn.png\n"
                       "click " + window + "/59648 at 40 38\n"
                       "tree " + window + "/59648/PanelerPreview\n"
                       "snapshot window " + window + " preview_settings.png\n"
                       "key Return\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "expect no window " + window + "/59648/PanelerPreview\n"
                       "key Esc\n"
                       "wait window " + window + "/59648/PanelerPreview\n"
                       "quit\n",
                       "app.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_preview.transcript");
  for (const char* png : {"preview_drawn.png", "preview_settings.png"}) KeepSnapshot(dir, png);
}

// The shell's list of custom-control libraries (the settings its Preferences write), for one
// session: each name, DIAL.DLL's among them ("dial.dll" is the test library, copied into the
// folder), taken back afterwards.
struct CustomControlLibraries {
  static constexpr char kSection[] = "Software\\Vantorixland\\Formwright\\Custom Controls";
  bool set = false;
  CustomControlLibraries(const pftest::TempDir& dir, std::initializer_list<std::string> names) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kSection, &key) != ERROR_SUCCESS) return;
    const DWORD count = static_cast<DWORD>(names.size());
    set = RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) == ERROR_SUCCESS;
    int i = 0;
    for (const std::string& name : names) {
      std::string path = name;
      if (name == "dial.dll") {
        for (const char* file : {"dial.dll", "dial.so"}) std::filesystem::copy_file(DIALCTL_PATH, dir.host(file));
        path = dir.win("dial.dll");
      }
      const std::string value = "Control " + std::to_string(++i);
      set = set && RegSetValueExA(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                  static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
  }
  ~CustomControlLibraries() { RegDeleteKeyA(HKEY_CURRENT_USER, kSection); }
  CustomControlLibraries(const CustomControlLibraries&) = delete;
  CustomControlLibraries& operator=(const CustomControlLibraries&) = delete;
};

// A custom control of an installed library on a 16-bit dialog: of the libraries the shell's
// Preferences listed, one that is not there is reported (757) and DIAL.DLL is loaded when the
// dialog opens; its title ends the Tool menu;
// choosing it asks for one of its control types in "Custom control style" ("Flat dial"), and the
// next click places that type with the library's class, size and style. Its General page shows
// the library's title; Style... runs the library's own dialog, whose Yes sets the ticks style,
// makes the dial wider and retitles it: one style step and one move, each undoable — Ctrl+Z takes
// the move back. The saved dialog holds the control with the library's class and the new style.
TEST_F(DialogEditorSession, ACustomControlOfAnInstalledLibraryIsPlacedAndStyledByItsLibrary) {
  pftest::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(CompileSixteenBit(dir));
  // A library that is not there first: it is reported and the next one still loads.
  CustomControlLibraries installed(dir, {"missing.dll", "dial.dll"});
  ASSERT_TRUE(installed.set);
  const char* window = "\"old.res [ Binary resource for Windows 3.1 ]\"";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "answer box \"Formwright\" \"missing.dll\" OK\n"
                       "key Return\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "key Alt+T\n"
                       "snapshot screen tool_menu.png\n"
                       "menu \"Dial Control\"\n"
                       "wait window \"Custom control style\"\n"
                       "tree \"Custom control style\"\n"
                       "click \"Custom control style\"/12123 at 20 22\n"
                       "snapshot window \"Custom control style\" chooser.png\n"
                       "click \"Custom control style\"/1\n"
                       "expect no window \"Custom control style\"\n"
                       "click " + window + "/PanelerDialogFrame at 150 72\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "key Return\n"
                       "wait window \"FM_PSheet\"/12121\n"
                       "tree \"FM_PSheet\"/12122\n"
                       "snapshot window \"FM_PSheet\" custom_page.png\n"
                       "answer box \"Dial Control Style\" \"Tick marks\" Yes\n"
                       "click \"FM_PSheet\"/12121\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "snapshot window " + window + " custom_styled.png\n"
                       "click " + window + "/PanelerDialogFrame at 30 30\n"
                       "key Ctrl+Z\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "old.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_custom.transcript");
  for (const char* png : {"tool_menu.png", "chooser.png", "custom_page.png", "custom_styled.png"}) KeepSnapshot(dir, png);
  Extract(dir, "old.res", "DIALOG", "101", "101.bin");
  pftest::RunResult host =
      Tool(dir, {REHOST_PATH, PANELER_PATH, "--platform", "16", "load", dir.host("101.bin"), "script", "-"});
  ASSERT_TRUE(host.ok()) << host.out;
  EXPECT_NE(host.out.find("CONTROL         \"Ticked dial\", 1000, \"DialControl\", 0x00000003, \t88,44,60,20"), std::string::npos)
      << host.out;
}

// The palette of a 16-bit dialog with DIAL.DLL installed: the library's button follows the twelve
// standard tools (its own image, the thirteenth button). A click on it asks for the control type
// in "Custom control style" as the Tool menu does ("Flat dial"), and the next click in the dialog
// places that type. A right-button press on it shows its types as a menu (the title, then the
// types, the current one checked); the type chosen there ("Round dial") is the one the next click
// places. A right-button press on a standard tool shows no menu: the click after it selects the
// dial it lands on. The saved dialog holds both dials with the library's class and their types'
// sizes and styles.
TEST_F(DialogEditorSession, ACustomControlsPaletteButtonChoosesItsTypeAndPlacesIt) {
  pftest::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(CompileSixteenBit(dir));
  CustomControlLibraries installed(dir, {"dial.dll"});
  ASSERT_TRUE(installed.set);
  const std::string window = "\"old.res [ Binary resource for Windows 3.1 ]\"", frame = window + "/PanelerDialogFrame";
  // Buttons of 23 x 22 pixels in two columns below the caption strip: the dial's is the first of
  // the seventh row, the push button's the second of the third.
  const std::string dialButton = "RE_PaletteBar at 14 148", pushButton = "RE_PaletteBar at 36 64";
  Session s = RunShell(dir,
                       "wait window " + window + "\n"
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "tree RE_PaletteBar\n"
                       "snapshot window RE_PaletteBar palette_custom.png\n"
                       "click " + dialButton + "\n"
                       "wait window \"Custom control style\"\n"
                       "click \"Custom control style\"/12123 at 20 22\n"
                       "click \"Custom control style\"/1\n"
                       "expect no window \"Custom control style\"\n"
                       "click " + frame + " at 150 72\n"
                       "tree " + frame + "\n"
                       "rclick " + dialButton + "\n"
                       "expect window #32768\n"
                       "snapshot screen type_menu.png\n"
                       "menu \"Round dial\"\n"
                       "expect no window \"Custom control style\"\n"
                       "click " + frame + " at 20 100\n"
                       "tree " + frame + "\n"
                       "rclick " + pushButton + "\n"
                       "expect no window #32768\n"
                       "click " + frame + " at 206 88\n"
                       "expect text \"FM_PSheet\"/12020 \"1000\"\n"
                       "tree " + frame + "\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "old.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_custom_palette.transcript");
  for (const char* png : {"palette_custom.png", "type_menu.png"}) KeepSnapshot(dir, png);
  Extract(dir, "old.res", "DIALOG", "101", "101.bin");
  pftest::RunResult host =
      Tool(dir, {REHOST_PATH, PANELER_PATH, "--platform", "16", "load", dir.host("101.bin"), "script", "-"});
  ASSERT_TRUE(host.ok()) << host.out;
  EXPECT_NE(host.out.find("CONTROL         \"Dial Control\", 1000, \"DialControl\", 0x00000001, \t88,44,60,20"),
            std::string::npos)
      << host.out;
  EXPECT_NE(host.out.find("CONTROL         \"Dial Control\", 1002, \"DialControl\", 0, \t12,64,40,40"), std::string::npos)
      << host.out;
}

// The palette's push-button tool dragged onto the dialog of a file opened for Windows NT places
// a button where it is let go; moved a little, the editor's Edit menu (the one Edit of the shell's
// bar while the editor is in place) names the move in its Undo item ("Undo Move") and takes it
// back. Connect from a control's context menu: a click on another control ends it quietly, one on
// the dialog with the message that it was cancelled. Set Font... opens the editor's own "Dialog
// Font" (no style list: the standard format keeps its fonts bold), whose size of 11 points
// becomes the dialog's. windres reads the button where it was dropped and the new font.
TEST_F(DialogEditorSession, APaletteToolDroppedOnTheDialogPlacesItsControl) {
  pftest::TempDir dir;
  ShellSetting nt("Preferences", "File Open Platform", "Windows NT");
  // The grid of 4 by 4 dialog units, whatever an earlier session chose.
  ShellSetting gridX("DialogEditor", "Grid Step X", DWORD{4}), gridY("DialogEditor", "Grid Step Y", DWORD{4});
  ASSERT_TRUE(nt.set && gridX.set && gridY.set);
  const InPlace d = CompileAndOpen(dir, "drop", kSettings, "Windows NT");
  const std::string& window = d.window;
  const std::string& frame = d.frame;
  Session s = RunShell(dir,
                       d.open +
                       "tree RE_PaletteBar\n"
                       // The push-button tool of the palette let go on the dialog.
                       "drag RE_PaletteBar at 36 64 to " + d.view + " at 168 136\n"
                       "tree " + frame + "\n"
                       "snapshot window " + window + " dropped.png\n"
                       "drag " + d.view + " at 178 144 to 198 156\n"
                       "tree " + frame + "\n"
                       // The document window's menu bar while the dialog editor is in place:
                       // File, Edit, Dialog, Controls, Tool, Window.
                       "key Alt+E\n"
                       "snapshot screen undomenu.png\n"
                       "menu \"Undo Move\"\n"
                       "tree " + frame + "\n"
                       "click " + frame + "/1002\n"
                       "rclick " + frame + "/1002\n"
                       "snapshot screen connect.png\n"
                       "menu \"Connect\"\n"
                       "click " + frame + "/1003\n"
                       "expect text \"FM_PSheet\"/12020 \"1002\"\n"
                       "rclick " + frame + "/1002\n"
                       "menu \"Connect\"\n"
                       "answer box \"Formwright\" \"Control connection mode canceled.\" OK\n"
                       "click " + frame + " at 20 160\n"
                       "expect text \"FM_PSheet\"/12020 \"1002\"\n"
                       "click " + frame + " at 300 150\n"
                       "key Return\n"
                       "click \"FM_PSheet\" at 230 40\n"
                       "click \"FM_PSheet\"/12073\n"
                       "wait window \"Dialog Font\"\n"
                       "tree \"Dialog Font\"\n"
                       "click \"Dialog Font\"/1138 at 5 5\n"
                       "key Down Down\n"
                       "expect text \"Dialog Font\"/1138 \"11\"\n"
                       "snapshot window \"Dialog Font\" fontdialog310.png\n"
                       "click \"Dialog Font\"/1\n"
                       "expect text \"FM_PSheet\"/12075 \"11\"\n"
                       "key Return\n"
                       // The font dialog gave the activation back to the main window: the
                       // document window's caption brings the editor back for Esc and Ctrl+S.
                       "click " + window + " at 200 -30\n" +
                       kSaveAndQuit,
                       "drop.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_palette_drop.transcript");
  for (const char* png : {"dropped.png", "undomenu.png", "connect.png", "fontdialog310.png"}) KeepSnapshot(dir, png);
  const std::string rc = Windres(dir, "drop.res");
  EXPECT_NE(rc.find("FONT 11, \"MS Sans Serif\""), std::string::npos) << rc;
  EXPECT_NE(rc.find("PUSHBUTTON \"Push button\", 1000, 88, 64, 50, 14, 0x50010000"), std::string::npos) << rc;
}

// The pixels of a snapshot, 0xRRGGBB a pixel, row by row.
std::vector<uint32_t> SnapshotPixels(const pftest::TempDir& dir, const char* png, int& width, int& height) {
  const std::string bytes = dir.read(png);
  std::vector<uint32_t> pixels;
  EXPECT_TRUE(pf::gdi::DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), width, height, pixels)) << png;
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// The dialog keeps its caption and frame while its controls are edited: a click on the OK
// button and the Right key (each rebuilds the dialog and redraws the view) leave the dialog's
// window as it was drawn when it opened, outside its client area. Before, the view's background
// was painted over the caption and the frame and nothing drew them again. windres reads the
// button one dialog unit right in the saved file.
TEST_F(DialogEditorSession, TheDialogKeepsItsCaptionAndFrameWhileItsControlsAreEdited) {
  pftest::TempDir dir;
  dir.write("app.rc", kSettings);
  Compile(dir, dir.host("app.rc"), "app.res");
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string frame = std::string(window) + "/PanelerDialogFrame";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "key Return\n"
                       "wait window " + frame + "\n"
                       "snapshot window " + frame + " opened.png\n"
                       "click " + frame + "/1\n"
                       "snapshot window " + frame + " clicked.png\n"
                       "key Right\n"
                       "snapshot window " + frame + " nudged.png\n"
                       "tree " + frame + "\n" + kSaveAndQuit,
                       "app.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_frame_kept.transcript");
  for (const char* png : {"opened.png", "clicked.png", "nudged.png"}) KeepSnapshot(dir, png);
  int w0 = 0, h0 = 0;
  const std::vector<uint32_t> opened = SnapshotPixels(dir, "opened.png", w0, h0);
  for (const char* png : {"clicked.png", "nudged.png"}) {
    int w = 0, h = 0;
    const std::vector<uint32_t> now = SnapshotPixels(dir, png, w, h);
    ASSERT_EQ(w, w0) << png;
    ASSERT_EQ(h, h0) << png;
    // The caption band (the top 20 rows), the left and the bottom frame edges (3 pixels).
    int differ = 0, checked = 0;
    auto compare = [&](int x, int y) { ++checked, differ += now[y * w + x] != opened[y * w + x]; };
    for (int y = 0; y < 20 && y < h; ++y)
      for (int x = 0; x < w; ++x) compare(x, y);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 3; ++x) compare(x, y);
    for (int y = h - 3; y < h; ++y)
      for (int x = 0; x < w; ++x) compare(x, y);
    EXPECT_EQ(differ, 0) << png << ": " << differ << " of " << checked << " frame pixels differ from the opened dialog's";
  }
  const std::string now = ControlLines(Windres(dir, "app.res"));
  EXPECT_NE(now.find("DEFPUSHBUTTON \"OK\", 1, 147, 7, 50, 14"), std::string::npos) << now;
}

// A dialog made with Resource > New Dialog Box asks the wizard's question before its editing
// window first shows it: the About Box chosen in "Boxwright" gives the new dialog "About..." with
// its two texts and OK in place; saved, windres reads it beside the file's first dialog. Before,
// the new dialog came without the question, empty.
TEST_F(DialogEditorSession, ANewDialogBoxFromTheResourceMenuAsksTheWizardsQuestion) {
  pftest::TempDir dir;
  dir.write("app.rc", kSettings);
  Compile(dir, dir.host("app.rc"), "app.res");
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "menu \"Resource\" \"New Dialog Box\"\n"
                       "wait window \"Boxwright\"\n"
                       "snapshot window \"Boxwright\" newchooser.png\n"
                       "click \"Boxwright\"/12069\n"
                       "click \"Boxwright\"/1\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "snapshot window " + window + " newabout.png\n" + kSaveAndQuit,
                       "app.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_new_wizard.transcript");
  for (const char* png : {"newchooser.png", "newabout.png"}) KeepSnapshot(dir, png);
  const std::string rc = Windres(dir, "app.res");
  EXPECT_NE(rc.find("CAPTION \"Settings\""), std::string::npos) << rc;
  const size_t about = rc.find("CAPTION \"About...\"");
  ASSERT_NE(about, std::string::npos) << rc;
  EXPECT_EQ(ControlLines(rc.substr(about, rc.find("\nEND", about) + 5 - about)),
            "LTEXT \"About ...\", -1, 10, 5, 80, 8, 0x50020000\n"
            "LTEXT L\"Copyright \\251 ...\", -1, 10, 35, 80, 8, 0x50020000\n"
            "PUSHBUTTON \"OK\", 1, 75, 45, 40, 12, 0x50010000\n")
      << rc;
}
