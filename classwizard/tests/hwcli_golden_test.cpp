// hwcli as a user meets it: each session copies the sample project (a dialog, a view and an
// application class) into its own folder, runs its commands there and prints what they said and
// every file they changed, line ends shown; the transcripts are kept in golden/
// (PF_UPDATE_GOLDEN=1 writes them anew).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "hwtestkit.h"
#include "pftest.h"

namespace {

// One test case. `name` picks the golden file and also becomes the gtest case name, so it must be
// unique, even after its hyphens have turned into underscores.
struct Session {
  const char* name;
  std::vector<std::pair<std::string, std::string>> extraFiles;  // written before the commands
  std::vector<std::string> commands;                            // hwcli argument lines
};

// Resumes each search after the text just put in, so a replacement that contains `from` is not
// replaced again: turning "a" into "aa" ends instead of looping.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // An empty pattern is found at every position, and each step would move no further than the
  // string grows, so the loop below would not end.
  if (from.empty()) return s;
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// A file's text with its line ends shown: "<CR>" before each line feed that follows a CR.
std::string Shown(const std::string& text) {
  // Only the CR of a CR LF pair is shown; a lone CR stays as it is. For example "a\r\nb" comes out
  // as "a<CR>\nb<no line end>\n".
  std::string out = ReplaceAll(text, "\r\n", "<CR>\n");
  // The mark tells a file that lacks its last line feed from one that has it, and the added line
  // feed keeps the next "===" heading on a line of its own. An empty file gets no mark.
  if (!out.empty() && out.back() != '\n') out += "<no line end>\n";
  return out;
}

// Builds the transcript in three parts: the commands with their output and exit codes, the new and
// changed files in name order, then the deleted ones. `before` holds each file's text as it was
// ahead of the first command, so changes are reported once for the whole session, not per command.
std::string RunSession(const Session& s) {
  pftest::TempDir dir;
  std::map<std::string, std::string> before;
  for (const auto& f : hwtest::CopyFixture(dir)) before[f.first] = f.second;
  // An extra file may carry the name of a fixture file, as app.prj does in the dispatch sessions.
  // It then replaces both the file and its entry in `before`, so the swap itself is not reported
  // as a change.
  for (const auto& f : s.extraFiles) {
    dir.write(f.first, f.second);
    before[f.first] = f.second;
  }
  std::string transcript;
  // The commands share one folder and run in order, so each sees what the earlier ones left there.
  // Reordering a session's lines can therefore change its results.
  for (const std::string& line : s.commands) {
    pftest::RunResult ran = hwtest::RunHwcli(dir, line);
    transcript += "$ hwcli " + line + "\n" + ran.out + "exit " + std::to_string(ran.code) + "\n";
  }
  for (const std::string& name : hwtest::FilesOf(dir.host())) {
    std::string now = dir.read(name);
    // A name missing from `before` is a file the commands made; a known name is printed only when
    // its text differs. Files left alone stay out of the transcript.
    auto was = before.find(name);
    if (was != before.end() && was->second == now) continue;
    transcript += std::string("=== ") + (was == before.end() ? "new " : "changed ") + name + "\n" + Shown(now);
  }
  for (const auto& was : before)
    if (!dir.exists(was.first)) transcript += "=== deleted " + was.first + "\n";
  // The folder's path differs between runs, so it must be masked before the text can match a
  // stored one. The inner call masks the Windows spelling and puts its closing backslash back; the
  // outer one then masks the host spelling.
  transcript = ReplaceAll(ReplaceAll(transcript, dir.win(""), "<dir>\\"), dir.host(), "<dir>");
  // hwcli may see the folder on a drive of its own: any path ending in the folder's name.
  std::string leaf = dir.host();
  // Keeps what follows the last slash, so "/tmp/abc" gives "abc". Without a slash, npos + 1 wraps
  // to 0 and the whole string is kept.
  leaf = leaf.substr(leaf.find_last_of('/') + 1);
  // The lazy match stops at the first place where the folder's name follows, and it cannot cross a
  // "|" or a line feed, so one match never swallows a neighbouring field or line. The name is
  // spliced in as pattern text and must hold no characters special to a regex.
  return std::regex_replace(transcript, std::regex("[A-Z]:\\\\[^|\\n]*?\\\\" + leaf + "\\\\"), "<dir>\\");
}

// The sample project with more files: the automated class Add Class writes (obj.cpp, obj.h) and
// classes with dispatch blocks of every shape the reader must take or refuse (disp.cpp, disp.h).
std::string AutomationProject() {
  std::string prj = hwtest::ReadHost(std::string(HW_FIXTURE_DIR) + "/app/app.prj");
  // This must equal the fixture's own line to the byte, CR LF included. If it doesn't, ReplaceAll
  // finds nothing and the project comes back without the four added files.
  const std::string rc = "0 0 0 0 0 \"app.rc\" \"\"\r\n";
  return ReplaceAll(prj, rc, rc + "0 0 0 0 0 \"obj.cpp\" \"\"\r\n0 0 0 0 0 \"obj.h\" \"\"\r\n"
                                  "0 0 0 0 0 \"disp.cpp\" \"\"\r\n0 0 0 0 0 \"disp.h\" \"\"\r\n");
}

// One row gives one class in disp.h and disp.cpp and one `dispatch` command, all built from
// `name`.
struct DispClass {
  const char* name;
  const char* map;           // the AFX_DISPATCH_MAP body, or null for none
  const char* declarations;  // the AFX_DISPATCH body
};

// Each row varies one thing about the blocks. CShort lists two parameter types but declares one
// parameter, CFour's DISP_FUNCTION stops after four arguments, CSplit breaks an entry over two
// lines, and CNoMap declares members without a map. The name inside the macros must repeat the
// row's `name`.
const DispClass kDispClasses[] = {
    {"CGood", "\tDISP_PROPERTY_EX(CGood, \"X\", GetX, SetX, VT_I4)\n",
     "\tafx_msg long GetX();\n\tafx_msg void SetX(long nNewValue);\n\tafx_msg void OnXChanged();\n"},
    {"CFunc",
     "\tDISP_FUNCTION(CFunc, \"F\", F, VT_I2, VTS_I2 VTS_BSTR)\n\t// a comment line\n"
     "\tDISP_FUNCTION(CFunc, \"G\", G, VT_EMPTY, VTS_NONE)\n\tDISP_PROPERTY(CFunc, \"Name\", m_name, VT_BSTR)\n"
     "\tDISP_FUNCTION(CFunc, \"P\", P, VT_EMPTY, VTS_CY VTS_PI4 VTS_VARIANT)\n",
     "\tafx_msg short F(short n, LPCSTR s);\n\tCString m_name;\n\tafx_msg void G();\n"
     "\tafx_msg void P(const CY FAR& c, long FAR* pl, const VARIANT FAR& v);\n"},
    {"CShort", "\tDISP_FUNCTION(CShort, \"F\", F, VT_I2, VTS_I2 VTS_BSTR)\n", "\tafx_msg short F(short n);\n"},
    {"CNotify", "\tDISP_PROPERTY_NOTIFY(CNotify, \"X\", m_x, OnXChanged, VT_I4)\n", ""},
    {"CVoid", "\tDISP_FUNCTION(CVoid, \"V\", V, VT_EMPTY, VTS_NONE)\n", "\tafx_msg void V(void);\n"},
    {"CFour", "\tDISP_FUNCTION(CFour, \"F\", F, VT_I2)\n", ""},
    {"CSplit", "\tDISP_PROPERTY(CSplit, \"X\",\n\t\tm_x, VT_I4)\n", ""},
    {"CI8", "\tDISP_PROPERTY(CI8, \"X\", m_x, VT_I8)\n", "\tdouble m_x;\n"},
    {"CNoMap", nullptr, "\tlong m_n;\n\tafx_msg void Go();\n"},
    {"CCyRef", "", "\tafx_msg void P(const CY& c);\n"},
    {"CBadVt", "\tDISP_PROPERTY(CBadVt, \"X\", m_x, VT_NOPE)\n", ""},
    {"CBadVts", "\tDISP_FUNCTION(CBadVts, \"F\", F, VT_I2, VTS_I2 VTS_NOPE)\n", ""},
    {"CUnsigned", "", "\tunsigned short m_u;\n"},
};

// Writes both files with bare line feeds, while the project file beside them keeps CR LF. The
// message map blocks are left empty, so the rows differ only in their dispatch parts.
std::vector<std::pair<std::string, std::string>> DispatchFiles() {
  std::string h = "// classes with dispatch blocks (line feeds)\n", cpp = "#include \"disp.h\"\n";
  for (const DispClass& c : kDispClasses) {
    // A std::string is needed here because the pieces below are joined with +, which does not work
    // between two character pointers.
    std::string n = c.name;
    h += "class " + n + " : public CCmdTarget\n{\n    //{{AFX_MSG(" + n + ")\n    //}}AFX_MSG\n"
         "    DECLARE_MESSAGE_MAP()\n    //{{AFX_DISPATCH(" + n + ")\n" + c.declarations +
         "    //}}AFX_DISPATCH\n    DECLARE_DISPATCH_MAP()\n};\n\n";
    cpp += "BEGIN_MESSAGE_MAP(" + n + ", CCmdTarget)\n    //{{AFX_MSG_MAP(" + n + ")\n    //}}AFX_MSG_MAP\n"
           "END_MESSAGE_MAP()\n\n";
    // Null leaves the whole BEGIN_DISPATCH_MAP block out, as for CNoMap, and must not reach the
    // concatenation. An empty string, as for CCyRef, still writes the block with nothing between
    // its markers.
    if (c.map)
      cpp += "BEGIN_DISPATCH_MAP(" + n + ", CCmdTarget)\n    //{{AFX_DISPATCH_MAP(" + n + ")\n" + c.map +
             "    //}}AFX_DISPATCH_MAP\nEND_DISPATCH_MAP()\n\n";
  }
  return {{"app.prj", AutomationProject()}, {"disp.h", h}, {"disp.cpp", cpp}};
}

// Follows the table's order, giving "dispatch app.prj CGood" first. A row added to the table thus
// adds a command, and the dispatch-read golden file has to be renewed.
std::vector<std::string> DispatchReads() {
  std::vector<std::string> lines;
  for (const DispClass& c : kDispClasses) lines.push_back(std::string("dispatch app.prj ") + c.name);
  return lines;
}

// The project already lists obj.cpp and obj.h; the session's first command names obj.cpp as the
// file for its new class. Writing stdafx.h here means that edits to it show up as a changed file.
std::vector<std::pair<std::string, std::string>> ServerFiles() {
  return {{"app.prj", AutomationProject()}, {"stdafx.h", "// stdafx.h\r\n#include <afxwin.h>\r\n"}};
}

class HwcliGolden : public ::testing::TestWithParam<Session> {};

TEST_P(HwcliGolden, TranscriptMatches) {
  const Session& s = GetParam();
  // The golden file takes the session's name with its hyphens, so "add-class" is compared with
  // add-class.out although the test is called add_class.
  pftest::ExpectGolden(RunSession(s), std::string(HW_GOLDEN_DIR) + "/" + s.name + ".out");
}

const Session kSessions[] = {
    {"load",
     {{"bad.prj", "82566\r\n0 0 0 0 0 \"a.cpp\" \"\"\r\n"},
      {"list.prj", "72993\na.cpp\n\nview.cpp\napp.rc\n"},
      {"nofile.prj", "82572\r\n0 0 0 0 0 \"a.cpp\" \"\"\r\n"}},
     {"dump app.prj", "dump bad.prj", "dump list.prj", "dump nofile.prj", "dump missing.prj"}},
    {"handler", {}, {"add-handler app.prj CMyDlg IDC_BUTTON1 BN_CLICKED", "dump app.prj --select"}},
    {"commands",
     {},
     {"add-handler app.prj CMyDlg IDC_LIST1 NM_CLICK", "add-handler app.prj CMyApp ID_FILE_NEW COMMAND",
      "add-handler app.prj CMyApp ID_FILE_NEW UPDATE_COMMAND_UI OnUpdateNew",
      "--cancel-name add-handler app.prj CMyApp ID_APP_EXIT COMMAND", "add-handler app.prj CMyApp ID_FILE_NEW COMMAND",
      "add-handler app.prj CMyApp ID_NOWHERE COMMAND"}},
    {"paint", {}, {"add-handler app.prj CMyView - WM_PAINT"}},
    {"override",
     {},
     {"--answer=OK,Cancel delete-handler app.prj CMyDlg OnOK", "--answer=OK,OK,OK delete-handler app.prj CMyDlg OnOK",
      "add-handler app.prj CMyDlg IDOK BN_CLICKED", "add-handler app.prj CMyDlg - WM_INITDIALOG",
      "dump app.prj --select"}},
    {"member",
     {},
     {"add-member app.prj CMyDlg IDC_NAME m_strName value CString 20", "add-member app.prj CMyDlg IDC_CHECK1 m_bCheck value int",
      "add-member app.prj CMyDlg IDC_LIST1 m_list control CListCtrl", "add-member app.prj CMyDlg IDC_NAME m_n value int 1 10",
      "add-member app.prj CMyDlg IDC_NAME m_x value CListBox", "add-member app.prj CMyDlg IDC_NAME 'bad name' value CString", "add-member app.prj CMyDlg IDC_NAME m_ value CString",
      "dump app.prj --select"}},
    {"classlist", {}, {"save app.prj", "dump app.prj", "dump app.prj --select"}},
    {"classlist-damaged",
     {{"app.cle", "[ClassCount]\nCount=3\n[Classes]\nClass0=CMyDlg,a.cpp,a.h\nClass2=CMyDlg,mydlg.cpp\n"
                  "[AssocDialogCount]\nCount=2\n[AssocDialog]\nDialog0=IDD_ABOUTBOX\nDialog1=IDD_MY,CMyDlg\n"}},
     {"dump app.prj"}},
    {"watch", {}, {"check app.prj", "check app.prj touch a.cpp", "check app.prj delete view.cpp"}},
    {"database",
     {},
     {"db count", "db find nm_click", "db find IDOK", "db macro on_wm_paint()", "db macro ON_NOTIFY", "db entry 289",
      "@db10 db count"}},
    {"expand",
     {},
     {"expand $$??$m", "expand a$", "expand a?", "expand [$C$D]", "expand $c$h class=CMyDlg",
      "expand '?n// $h : header file\\n' header=C:\\p\\mydlg.h", "expand '?n// $h : header file\\n' header=C:\\p\\mydlg.h n",
      "expand '    $c(CWnd* pParent = NULL);    ?s// standard constructor\\n' class=CMyDlg",
      "expand '?o?s    // Generated OLE dispatch map functions\\n' o",
      "expand '?o?s    // Generated OLE dispatch map functions\\n' o s"}},
    {"add-class",
     {{"stdafx.h", "// stdafx.h\r\n#include <afxwin.h>\r\n"}},
     {"add-class app.prj CNoSuch CX", "add-class app.prj CDialog ''", "add-class app.prj CDialog 1ab",
      "add-class app.prj CDialog CMy-Dlg", "add-class app.prj CDialog CDialog", "add-class app.prj CDialog cmydlg",
      "add-class app.prj CDialog CNewDlg", "add-class app.prj CDialog CNewDlg IDD_OLD --file=newdlg.cpp",
      "add-class app.prj CView _CPlainView --file=newdlg.cpp", "dump app.prj"}},
    {"add-class-nodialog",
     {{"app.rc", "// no dialogs\r\n"}},
     {"--answer=No add-class app.prj CFormView CForm", "--answer=Yes add-class app.prj CFormView CForm"}},
    {"add-class-automation",
     {{"stdafx.h", "// stdafx.h\n#include <afxwin.h>\n"}},
     {"--fixed-guids add-class app.prj CCmdTarget CObj --automation --creatable=a_b --file=obj.cpp",
      "--fixed-guids add-class app.prj CCmdTarget CObj --automation --creatable=ab1 --file=obj.cpp",
      "--fixed-guids=10 add-class app.prj CWnd CObj2 --automation --file=obj2.cpp --platform=1",
      "--fixed-guids add-class app.prj CFileDialog CFd --automation --file=fd.cpp"}},
    {"odl",
     {},
     {"--fixed-guids odl-add app.prj CFirst --platform=1", "--fixed-guids=10 odl-add app.prj CSecond",
      "--no-guid odl-add app.prj CThird"}},
    {"odl-existing",
     {{"app.odl", "/* a file of line feeds */\nlibrary L\n{\n\t/* //}}AFX_ODL_CLASS */\n\t//}}AFX_ODL_CLASS\n}\n"}},
     {"--fixed-guids odl-add app.prj CLate"}},
    {"odl-nomarker",
     {{"app.odl", "library L\r\n{\r\n}\r\n"}},
     {"--fixed-guids odl-add app.prj CLate"}},
    {"dispatch-read", DispatchFiles(), DispatchReads()},
    {"automation-server",
     ServerFiles(),
     {"--fixed-guids add-class app.prj CCmdTarget CObj --automation --creatable=ab1 --file=obj.cpp",
      "add-method app.prj CObj Area Area double 'double w' 'double h'",
      "add-property app.prj CObj variable color short", "add-property app.prj CObj getset Visible BOOL",
      "add-method app.prj CObj Quit Quit void", "add-method app.prj CObj Area Area2 void",
      "add-method app.prj CObj Other Quit void", "add-property app.prj CObj variable color long m_other",
      "add-property app.prj CObj getset Shade BSTR GetShade SetVisible",
      "add-method app.prj CObj Mix Mix void 'long a' 'short a'", "add-method app.prj CObj 1x Mix void",
      "add-method app.prj CObj '' Mix void", "add-method app.prj CObj Mix '' void",
      "add-method app.prj CObj Mix Mix void 'LPCSTR s' 'double FAR* pd' 'const VARIANT FAR& v'",
      "add-property app.prj CObj variable Title BSTR", "add-property app.prj CObj variable Title ''",
      "add-method app.prj CMyDlg Area Area double", "delete-entry app.prj CObj 0 0"}},
    {"edit",
     {{"e.txt", "0123456789"}},
     {"edit e.txt 3,0,B 0,0,< 3,0,C 5,2, 9,0,>", "edit e.txt", "edit e.txt 0,3,x 1,0,y"}},
};

INSTANTIATE_TEST_SUITE_P(Sessions, HwcliGolden, ::testing::ValuesIn(kSessions),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in a parameter's
                           // name, so "odl-nomarker" runs as
                           // Sessions/HwcliGolden.TranscriptMatches/odl_nomarker.
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
