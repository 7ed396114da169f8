// hwcli as a user meets it: each session copies the sample project (a dialog, a view and an
// application class) into its own folder, runs its commands there and prints what they said and
// every file they changed, line ends shown; the transcripts are kept in golden/
// (PF_UPDATE_GOLDEN=1 writes them anew).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hwtestkit.h"
#include "pftest.h"

namespace {

struct Session {
  const char* name;
  std::vector<std::pair<std::string, std::string>> extraFiles;  // written before the commands
  std::vector<std::string> commands;                            // hwcli argument lines
};

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// A file's text with its line ends shown: "<CR>" before each line feed that follows a CR.
std::string Shown(const std::string& text) {
  std::string out = ReplaceAll(text, "\r\n", "<CR>\n");
  if (!out.empty() && out.back() != '\n') out += "<no line end>\n";
  return out;
}

std::string RunSession(const Session& s) {
  pftest::TempDir dir;
  std::map<std::string, std::string> before;
  for (const auto& f : hwtest::CopyFixture(dir)) before[f.first] = f.second;
  for (const auto& f : s.extraFiles) {
    dir.write(f.first, f.second);
    before[f.first] = f.second;
  }
  std::string transcript;
  for (const std::string& line : s.commands) {
    pftest::RunResult ran = hwtest::RunHwcli(dir, line);
    transcript += "$ hwcli " + line + "\n" + ran.out + "exit " + std::to_string(ran.code) + "\n";
  }
  for (const std::string& name : hwtest::FilesOf(dir.host())) {
    std::string now = dir.read(name);
    auto was = before.find(name);
    if (was != before.end() && was->second == now) continue;
    transcript += std::string("=== ") + (was == before.end() ? "new " : "changed ") + name + "\n" + Shown(now);
  }
  for (const auto& was : before)
    if (!dir.exists(was.first)) transcript += "=== deleted " + was.first + "\n";
  return ReplaceAll(ReplaceAll(transcript, dir.win(""), "<dir>\\"), dir.host(), "<dir>");
}

class HwcliGolden : public ::testing::TestWithParam<Session> {};

TEST_P(HwcliGolden, TranscriptMatches) {
  const Session& s = GetParam();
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
    {"edit",
     {{"e.txt", "0123456789"}},
     {"edit e.txt 3,0,B 0,0,< 3,0,C 5,2, 9,0,>", "edit e.txt", "edit e.txt 0,3,x 1,0,y"}},
};

INSTANTIATE_TEST_SUITE_P(Sessions, HwcliGolden, ::testing::ValuesIn(kSessions),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
