// The module-definition lines the Imports/Exports page splits and builds, the page's lists and
// their changes, the Definitions page's size checks, and the lines checked against outside tools:
// import libraries made from a DEF file of the page's lines hold the names and ordinals of the
// page's fields.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pfi/uidriver.h"
#include "pageboxes.h"
#include "pftest.h"
#include "projpage.h"
#include "projset.h"
#include "roster_def.h"
#include "roster_options.h"
#include "tabdlg.h"

namespace {

using svc::projset::ExportLine;
using svc::projset::ImportLine;

// Checks module-definition lines at three levels: the parser and formatter alone, the dialog pages
// driven through their controls, and import libraries that outside tools make from the formatted
// lines. DefPage opens a page over fresh working option sets; tests type, click and select by
// control id, then Close destroys the window and asks the page procedure for its change bits. The
// option sets and line lists are global, so DefPage clears them at both ends of its life and two
// of them must not overlap. The library test is skipped where a tool is missing.
TEST(ModuleDefinitionLines, ExportLinesSplitIntoTheirFields) {
  // An empty string means the line lacks that field. In the first case the at sign inside
  // _MyFunc@4 belongs to the internal name, and the ordinal is the 3 after the blank.
  struct Case {
    const char* line;
    const char* external;
    const char* internal;
    const char* ordinal;
    const char* parameters;
    // A single name keyword is taken: after RESIDENTNAME, a following NONAME is left in the
    // parameters and noName stays false.
    bool noName, resident;
  } cases[] = {
      {"MyFunc=_MyFunc@4 @3 NONAME", "MyFunc", "_MyFunc@4", "3", "", true, false},
      {"Entry @12 RESIDENTNAME 2", "Entry", "", "12", "2", false, true},
      // Two blanks before the at sign: no ordinal, the rest is the parameters.
      {"Entry  @12", "Entry", "", "", "@12", false, false},
      {"Entry @1 RESIDENTNAME NONAME", "Entry", "", "1", "NONAME", false, true},
      {"Plain", "Plain", "", "", "", false, false},
  };
  for (const Case& c : cases) {
    const ExportLine e = svc::projset::ParseExportLine(c.line);
    EXPECT_EQ(e.external, c.external) << c.line;
    EXPECT_EQ(e.internal, c.internal) << c.line;
    EXPECT_EQ(e.ordinal, c.ordinal) << c.line;
    EXPECT_EQ(e.parameters, c.parameters) << c.line;
    EXPECT_EQ(e.noName, c.noName) << c.line;
    EXPECT_EQ(e.residentName, c.resident) << c.line;
  }
}

TEST(ModuleDefinitionLines, LinesBuiltFromTheirFields) {
  // With both name flags set NONAME wins and RESIDENTNAME is dropped; NODATA comes last.
  ExportLine both;
  both.external = "F";
  both.ordinal = "2";
  both.noName = both.residentName = true;
  both.noData = true;
  EXPECT_EQ(svc::projset::FormatExportLine(both), "F @2 NONAME NODATA");
  // Without an external name there is no line at all, even when an ordinal is given.
  ExportLine unnamed;
  unnamed.ordinal = "4";
  EXPECT_EQ(svc::projset::FormatExportLine(unnamed), "");
  ExportLine full;
  // The leading blanks must not reach the line.
  full.external = "  MyFunc";
  full.internal = "_MyFunc@4";
  full.ordinal = "3";
  full.noName = true;
  EXPECT_EQ(svc::projset::FormatExportLine(full), "MyFunc=_MyFunc@4 @3 NONAME");
  // A name of 600 characters is cut, as the formatter holds a line to 511.
  ExportLine longName;
  longName.external = std::string(600, 'x');
  EXPECT_EQ(svc::projset::FormatExportLine(longName).size(), 511u);

  struct Case {
    const char* line;
    // In the order internal name, file, external name, ordinal. Digits after the dot are an
    // ordinal, so USER.5 has no external name.
    ImportLine fields;
  } imports[] = {
      {"KERNEL32.GetTickCount", {"", "KERNEL32", "GetTickCount", ""}},
      {"Ticks=KERNEL32.12", {"Ticks", "KERNEL32", "", "12"}},
      {"USER.5", {"", "USER", "", "5"}},
  };
  for (const Case& c : imports) {
    const ImportLine i = svc::projset::ParseImportLine(c.line);
    EXPECT_EQ(i.internal, c.fields.internal) << c.line;
    EXPECT_EQ(i.file, c.fields.file) << c.line;
    EXPECT_EQ(i.external, c.fields.external) << c.line;
    EXPECT_EQ(i.ordinal, c.fields.ordinal) << c.line;
    // Formatting the expected fields must give the same line back, so parser and formatter are
    // held to one notation.
    EXPECT_EQ(svc::projset::FormatImportLine(c.fields), c.line);
  }
}

// The Imports/Exports page over the working sets of a project type, with the project's lines.
class DefPage {
 public:
  // The template name also selects the page procedure. Imports are put in the project's list and
  // the target type is set before the working sets are created, so the page starts from them and
  // they do not count as changes.
  DefPage(const char* dlgTemplate, int type, std::vector<std::string> imports = {}) {
    svc::projset::ResetForTests();
    FREEDEFIMPLIST();
    FREEDEFEXPLIST();
    for (const std::string& line : imports)
      if (DEFENTRY* e = ADDINTMODULE()) lstrcpynA(e->text, line.c_str(), sizeof e->text);
    roster::Options().current->opt.targetType = type;
    EXPECT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
    proc_ = svc::projset::OptionPageProc(dlgTemplate);
    // A popup that is never shown; it just gives the page a parent.
    holder_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
    // The template is taken from the concierge module's resources, not the test program's.
    page_ = CreateDialogParamA(GetModuleHandleA("concierge"), dlgTemplate, holder_, proc_, 0);
    EXPECT_NE(page_, nullptr);
  }
  // Also works after Close, when page_ is null. The page is told of a cancelled end (2 is
  // IDCANCEL) before the lists and option sets it may use are reset.
  ~DefPage() {
    if (page_) DestroyWindow(page_);
    proc_(nullptr, WM_TD_END, 2, 0);
    DestroyWindow(holder_);
    svc::projset::ResetForTests();
    FREEDEFIMPLIST();
    FREEDEFEXPLIST();
    // Set 0 comes last so that it is the one left selected for the next test.
    for (int i : {1, 0}) {
      roster::Select(i);
      roster::ResetOpt(roster::Options().current->opt, i == 1);
      roster::ResetVarOpt(roster::Options().current->var, i == 1);
    }
  }
  HWND Window() const { return page_; }
  void Click(int id) const { SendMessageA(GetDlgItem(page_, id), BM_CLICK, 0, 0); }
  // Setting the text of a single-line edit sends EN_CHANGE to the page, so the page can update its
  // buttons as if the user had typed.
  void Type(int id, const char* text) const { SetDlgItemTextA(page_, id, text); }
  int Count(int list) const { return static_cast<int>(SendDlgItemMessageA(page_, list, LB_GETCOUNT, 0, 0)); }
  std::string Line(int list, int index) const {
    // LB_GETTEXT takes no buffer size, so this must exceed the longest line; the formatter stops
    // at 511 characters.
    char text[600] = "";
    SendDlgItemMessageA(page_, list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // LB_SETCURSEL does not notify the parent, so the selection change is sent by hand.
  void Select(int list, int index) const {
    SendDlgItemMessageA(page_, list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page_, list)));
  }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(page_, id)) != FALSE; }
  bool Checked(int id) const { return IsDlgButtonChecked(page_, id) == BST_CHECKED; }
  // Returns the page's change bits, asked for with a null window, so they come from what the page
  // stored on closing. The members that read controls must not be used afterwards.
  LRESULT Close() {
    DestroyWindow(page_);
    page_ = nullptr;
    return proc_(nullptr, WM_TD_ANYCHANGES, 0, 0);
  }
  // For messages a test sends after Close, when there is no window to send them to.
  DLGPROC Proc() const { return proc_; }

 private:
  DLGPROC proc_ = nullptr;
  HWND holder_ = nullptr, page_ = nullptr;
};

// Controls as used here: 510 internal name, 511 file, 512 external name, 513 ordinal, 514 the list
// and 515 the add button.
TEST(ModuleDefinitionPages, ImportsAreAddedRefusedAndRemoved) {
  DefPage page("DLG_DEFIMPORTS", PTWindowsEXE, {"GDI.BitBlt"});
  ASSERT_EQ(page.Count(514), 1);
  page.Type(511, "KERNEL32");
  page.Type(512, "GetTickCount");
  page.Click(515);
  // The file field still holds KERNEL32 from the first addition, so just the other fields are set;
  // 512 must be emptied because it conflicts with an ordinal.
  page.Type(510, "Ticks");
  page.Type(512, "");
  page.Type(513, "12");
  page.Click(515);
  ASSERT_EQ(page.Count(514), 3);
  EXPECT_EQ(page.Line(514, 1), "KERNEL32.GetTickCount");
  EXPECT_EQ(page.Line(514, 2), "Ticks=KERNEL32.12");
  // Both an external name and an ordinal: refused with a message, the list unchanged.
  page.Type(512, "Name");
  // The 12 typed earlier is still in 513, so a name in 512 makes the pair that is refused.
  EXPECT_FALSE(page.Enabled(515));
  {
    pf::uidriver::Session boxes;
    std::string shown;
    // Registered before the command is sent, because the message box would otherwise hold up
    // SendMessageA.
    pf::uidriver::AnswerMessageBox("Error", "", [&](const std::string&, const std::string& text, UINT) {
      shown = text;
      return IDOK;
    });
    // The button is disabled, so the command goes straight to the page to reach the check behind
    // it.
    SendMessageA(page.Window(), WM_COMMAND, MAKEWPARAM(515, BN_CLICKED), 0);
    EXPECT_EQ(shown, "You cannot specify both an external name and an ordinal");
  }
  EXPECT_EQ(page.Count(514), 3);
  // A double click removes a line; the page's lists differ from the project's.
  page.Select(514, 0);
  SendMessageA(page.Window(), WM_COMMAND, MAKEWPARAM(514, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(page.Window(), 514)));
  EXPECT_EQ(page.Count(514), 2);
  EXPECT_EQ(page.Close(), 0x1400000);
}

// Each page lives in its own block, so its destructor clears the global lists before the next one
// is built. An emptied list still has to differ from the project's single line.
TEST(ModuleDefinitionPages, RemovingTheLastImportIsAChangeAndNothingChangedIsNone) {
  {
    DefPage page("DLG_DEFIMPORTS", PTNTEXE, {"USER.5"});
    // The remove button, 517, works on the selected line, so a line is selected first.
    page.Select(514, 0);
    page.Click(517);
    EXPECT_EQ(page.Count(514), 0);
    EXPECT_EQ(page.Close(), 0x1400000);
  }
  {
    DefPage page("DLG_DEFIMPORTS", PTNTEXE, {"USER.5"});
    EXPECT_EQ(page.Close(), 0);
  }
  {
    // The project's line must not be reported as a change even though the page is disabled for a
    // library.
    DefPage page("DLG_DEFIMPORTS", PTNTLIB, {"USER.5"});
    EXPECT_FALSE(page.Enabled(514)) << "a library has no module-definition lines";
    EXPECT_EQ(page.Close(), 0);
  }
}

TEST(ModuleDefinitionPages, ExportsOfA32BitProgramKeepOnlyWhatItCanHave) {
  DefPage page("DLG_DEFIMPORTS", PTNTDLL);
  EXPECT_FALSE(page.Enabled(524)) << "no resident names for a 32-bit program";
  EXPECT_TRUE(page.Enabled(521));
  page.Type(518, "MyFunc");
  page.Type(519, "_MyFunc@4");
  page.Type(520, "3");
  page.Click(527);
  ASSERT_EQ(page.Count(526), 1);
  EXPECT_EQ(page.Line(526, 0), "MyFunc=_MyFunc@4 @3");
  // Differs from the answer for changed imports, 0x1400000, so a change in one list is not taken
  // for a change in the other.
  EXPECT_EQ(page.Close(), 0x2400000);
  // The list outlives the window and can be read after Close.
  ASSERT_NE(svc::projset::DialogExportList(), nullptr);
  EXPECT_STREQ(svc::projset::DialogExportList()->text, "MyFunc=_MyFunc@4 @3");
}

TEST(ModuleDefinitionPages, AWindows31ExportsNameChoicesExcludeEachOther) {
  DefPage page("DLG_DEFIMPORTS", PTWindowsDLL);
  page.Type(518, "Entry");
  // The choice at 524 depends on the ordinal field: disabled while it is empty, enabled once it
  // holds 7.
  page.Type(520, "");
  EXPECT_FALSE(page.Enabled(524)) << "no resident name without an ordinal";
  page.Type(520, "7");
  EXPECT_TRUE(page.Enabled(524));
  page.Click(524);
  // Ticking 525 must clear 524, so the line added below ends in NONAME alone.
  page.Click(525);
  EXPECT_FALSE(page.Checked(524));
  EXPECT_TRUE(page.Checked(525));
  page.Click(527);
  EXPECT_EQ(page.Line(526, 0), "Entry @7 NONAME");
  // A line over 255 characters is refused, not cut.
  page.Type(518, std::string(127, 'a').c_str());
  page.Type(519, std::string(127, 'b').c_str());
  pf::uidriver::Session boxes;
  std::string shown;
  pf::uidriver::AnswerMessageBox("Error", "", [&](const std::string&, const std::string& text, UINT) {
    shown = text;
    return IDOK;
  });
  SendMessageA(page.Window(), WM_COMMAND, MAKEWPARAM(527, BN_CLICKED), 0);
  EXPECT_EQ(shown, "A line of a module-definition file holds at most 255 characters.");
  // The one line is the earlier Entry; the refused line added nothing.
  EXPECT_EQ(page.Count(526), 1);
}

TEST(ModuleDefinitionPages, DefinitionsCheckTheStackSizeByTarget) {
  // The limits are inclusive: 1048576 passes for PTNTEXE and 1048577 fails, 65530 passes for
  // PTWindowsEXE and 65531 fails. PTDOSEXE takes 99999999. The text may also be two numbers with a
  // comma.
  struct Case {
    int type;
    const char* stack;
    bool accepted;
  } cases[] = {
      {PTNTEXE, "1048576", true},  {PTNTEXE, "65536,4096", true}, {PTNTEXE, "1048577", false},
      {PTWindowsEXE, "65530", true}, {PTWindowsEXE, "65531", false}, {PTDOSEXE, "99999999", true},
  };
  for (const Case& c : cases) {
    DefPage page("DLG_DEFOPTIONS", c.type);
    page.Type(502, c.stack);
    // Closed first, so the query below has no window and must judge the stored text.
    page.Close();
    LRESULT answer = 0;
    // A box is expected for refused sizes alone; an accepted one must leave the shown text empty.
    const std::string shown = pagetest::BoxShownBy(!c.accepted, [&] { answer = page.Proc()(nullptr, WM_TD_QUERYEND, 0, 0); });
    EXPECT_EQ(answer, c.accepted ? 1 : 0) << c.type << " " << c.stack;
    EXPECT_EQ(shown, c.accepted ? "" : "Invalid stack size specified");
  }
}

TEST(ModuleDefinitionPages, SegmentsShowValidAccessRights) {
  DefPage page("DLG_DEFSEGS", PTWindowsEXE);
  // The default code segment is shown as execute-read; the data segment as read-write.
  page.Click(568);
  EXPECT_FALSE(page.Enabled(568)) << "a code segment cannot be read-write";
  page.Click(564);
  // Either right will do here; what matters is that the segment is not left without one.
  EXPECT_TRUE(page.Checked(568) || page.Checked(569));
  EXPECT_FALSE(page.Enabled(566));
  page.Click(552);
  const LRESULT changes = page.Close();
  // The choice made by clicking 552 must be in the working set once the window is gone.
  EXPECT_EQ(svc::projset::WorkingOpt()->def.dataInstance, 2);
  // The expected answer depends on the project's own value: if that is already 2, choosing 2 is no
  // change.
  EXPECT_EQ(changes, roster::Options().current->opt.def.dataInstance == 2 ? 0 : 0xC00000);
}

// ---- The oracle: import libraries made from the page's lines ----

std::string FileBytes(const std::string& path) {
  // Binary mode, since newline translation would shift the archive's offsets.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The ordinals of the short import members of an archive (name -> ordinal hint), as the linker
// reads them: a member whose header starts 0, 0xFFFF carries its ordinal at offset 16 and its
// name after the 20-byte header.
std::vector<std::pair<std::string, int>> ShortImportOrdinals(const std::string& archive) {
  std::vector<std::pair<std::string, int>> found;
  // A file without the archive signature gives an empty list, which the callers' checks then
  // report.
  if (archive.compare(0, 8, "!<arch>\n") != 0) return found;
  // Members start after the 8-byte signature, and the loop needs room for a whole 60-byte header.
  for (size_t at = 8; at + 60 <= archive.size();) {
    // The size is decimal text padded with blanks, in 10 characters at offset 48 of the header;
    // stoul stops at the first blank.
    const size_t size = std::stoul(archive.substr(at + 48, 10));
    const std::string body = archive.substr(at + 60, size);
    if (body.size() >= 20 && static_cast<unsigned char>(body[0]) == 0 && static_cast<unsigned char>(body[1]) == 0 &&
        static_cast<unsigned char>(body[2]) == 0xFF && static_cast<unsigned char>(body[3]) == 0xFF) {
      // Low byte first: the bytes 12 and 0 give 12.
      const int ordinal = static_cast<unsigned char>(body[16]) | static_cast<unsigned char>(body[17]) << 8;
      // The symbol name ends at a NUL with more text behind it, so it is built from a C string and
      // not from the rest of the body.
      found.emplace_back(std::string(body.c_str() + 20), ordinal);
    }
    // Members begin at even offsets: a body of 35 bytes takes 60 + 35 + 1 = 96.
    at += 60 + size + (size & 1);
  }
  return found;
}

TEST(ModuleDefinitionOracle, ImportLibrariesFromThePagesLinesHoldTheirNamesAndOrdinals) {
  const char* tools[] = {"i686-w64-mingw32-dlltool", "llvm-dlltool-14", "llvm-nm-14"};
  for (const char* tool : tools)
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/dev setup installs it)";
  // The lines as the page builds them from its fields.
  struct Export {
    ExportLine fields;
    const char* symbol;  // the name a program links against
    int ordinal;         // 0: none given
  };
  // Three shapes of line: an internal name with ordinal and NONAME, an ordinal alone, and a bare
  // name. The i386 symbols get a leading underscore, so MyFunc is linked as _MyFunc.
  std::vector<Export> exports(3);
  exports[0].fields.external = "MyFunc";
  exports[0].fields.internal = "_MyFunc@4";
  exports[0].fields.ordinal = "3";
  exports[0].fields.noName = true;
  exports[0].symbol = "_MyFunc";
  exports[0].ordinal = 3;
  exports[1].fields.external = "Entry";
  exports[1].fields.ordinal = "12";
  exports[1].symbol = "_Entry";
  exports[1].ordinal = 12;
  exports[2].fields.external = "Plain";
  exports[2].symbol = "_Plain";
  exports[2].ordinal = 0;
  pftest::TempDir dir;
  std::string def = "LIBRARY KIT.DLL\nEXPORTS\n";
  for (const Export& e : exports) {
    const std::string line = svc::projset::FormatExportLine(e.fields);
    // The line reads back as the fields it was built from.
    const ExportLine back = svc::projset::ParseExportLine(line.c_str());
    EXPECT_EQ(back.external, e.fields.external);
    EXPECT_EQ(back.ordinal, e.fields.ordinal);
    def += "  " + line + "\n";
  }
  dir.write("kit.def", def);
  const std::string gnuLib = dir.host("kit-gnu.lib"), llvmLib = dir.host("kit-llvm.lib");
  pftest::RunOptions withErrors;
  // Puts the tools' error text in the captured output, so a failed assertion can show it next to
  // the DEF file.
  withErrors.err = pftest::RunOptions::kWithOut;
  withErrors.cwd = dir.host();
  const pftest::RunResult gnu = pftest::Run({"i686-w64-mingw32-dlltool", "-m", "i386", "-d", dir.host("kit.def"), "-l", gnuLib}, withErrors);
  ASSERT_TRUE(gnu.ok()) << def << gnu.out;
  const pftest::RunResult llvm = pftest::Run({"llvm-dlltool-14", "-m", "i386", "-d", dir.host("kit.def"), "-l", llvmLib}, withErrors);
  ASSERT_TRUE(llvm.ok()) << def << llvm.out;
  // Two independent tools must accept the same DEF text and give the same symbols.
  for (const std::string& lib : {gnuLib, llvmLib}) {
    const pftest::RunResult nm = pftest::Run({"llvm-nm-14", lib});
    ASSERT_TRUE(nm.ok()) << lib;
    for (const Export& e : exports) {
      // The text before the name and the line end after it make the match exact, so a longer name
      // that merely contains the symbol does not pass.
      EXPECT_NE(nm.out.find(std::string(" T ") + e.symbol + "\n"), std::string::npos) << lib << " lacks " << e.symbol << "\n" << nm.out;
      EXPECT_NE(nm.out.find(std::string(" __imp_") + e.symbol + "\n"), std::string::npos) << lib << " lacks __imp_" << e.symbol;
    }
  }
  // The ordinals as the linker reads them from the short import members.
  const auto ordinals = ShortImportOrdinals(FileBytes(llvmLib));
  for (const Export& e : exports) {
    // Plain was given no ordinal, so whatever number its member carries is not checked.
    if (!e.ordinal) continue;
    // Without this flag a symbol absent from the library would pass, as the comparison would never
    // run.
    bool seen = false;
    for (const auto& [name, ordinal] : ordinals)
      if (name == e.symbol) {
        seen = true;
        EXPECT_EQ(ordinal, e.ordinal) << e.symbol;
      }
    EXPECT_TRUE(seen) << e.symbol;
  }
  // An import line's file and ordinal, as a program's DEF names them, make the same library.
  const ImportLine i = svc::projset::ParseImportLine("Ticks=KERNEL32.12");
  EXPECT_EQ(i.ordinal, "12");
  // Builds a DEF for KERNEL32.DLL that exports Ticks @12, so the parsed file, internal name and
  // ordinal all take part in the result.
  dir.write("imp.def", "LIBRARY " + i.file + ".DLL\nEXPORTS\n  " + i.internal + " @" + i.ordinal + "\n");
  ASSERT_TRUE(pftest::Run({"llvm-dlltool-14", "-m", "i386", "-d", dir.host("imp.def"), "-l", dir.host("imp.lib")}, withErrors).ok());
  const auto importOrdinals = ShortImportOrdinals(FileBytes(dir.host("imp.lib")));
  // Fatal on failure, because the lines below index the first element.
  ASSERT_EQ(importOrdinals.size(), 1u);
  EXPECT_EQ(importOrdinals[0].first, "_Ticks");
  EXPECT_EQ(importOrdinals[0].second, 12);
}

}  // namespace
