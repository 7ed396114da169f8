// What the class wizard's test programs share: the sample project copied into a test's folder and
// hwcli run there.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pftest.h"

namespace hwtest {

// The class library as far as the sample project and its generated handlers use it.
inline constexpr char kStubHeader[] = R"(#pragma once
#include "resource.h"
#define NULL 0
#define TRUE 1
#define FALSE 0
#define _T(x) x
#define afx_msg
#define protected public
typedef int BOOL;
typedef unsigned int UINT;
typedef long LRESULT;
struct CString { CString() {} CString(const char*) {} CString& operator=(const char*) { return *this; } };
struct CPoint { int x, y; };
struct NMHDR {};
struct CCmdUI {};
struct CDataExchange {};
struct CDC {};
struct CWnd;
struct CPaintDC : CDC { explicit CPaintDC(CWnd*) {} };
struct CButton {};
struct CListCtrl {};
struct CCmdTarget { virtual ~CCmdTarget() {} };
struct CWnd : CCmdTarget {
  void OnPaint() {}
  void OnTimer(UINT) {}
  void OnLButtonDown(UINT, CPoint) {}
  void OnSize(UINT, int, int) {}
  virtual void DoDataExchange(CDataExchange*) {}
};
struct CDialog : CWnd {
  CDialog() {}
  CDialog(UINT, CWnd*) {}
  virtual void OnOK() {}
  virtual void OnCancel() {}
  virtual BOOL OnInitDialog() { return TRUE; }
};
struct CDocument;
struct CView : CWnd { void OnEditCopy() {} CDocument* GetDocument() { return nullptr; } };
struct CWinApp : CCmdTarget { virtual BOOL InitInstance() { return TRUE; } void OnFileOpen() {} };
void DDX_Text(CDataExchange*, int, CString&);
void DDX_Check(CDataExchange*, int, int&);
void DDX_Control(CDataExchange*, int, CListCtrl&);
void DDV_MaxChars(CDataExchange*, const CString&, int);
void DDX_Text(CDataExchange*, int, UINT&);
void DDV_MinMaxUInt(CDataExchange*, UINT, UINT, UINT);
#define DECLARE_MESSAGE_MAP() static const int* GetMessageMap();
#define DECLARE_DYNCREATE(c)
#define IMPLEMENT_DYNCREATE(c, b)
#define BEGIN_MESSAGE_MAP(c, b) \
  const int* c::GetMessageMap() { typedef c ThisClass; typedef b TheBaseClass; static const int ids[] = {0,
#define END_MESSAGE_MAP() 0}; return ids; }
#define HW_HANDLER(f) ((void)&ThisClass::f, 0)
#define ON_WM_PAINT() HW_HANDLER(OnPaint),
#define ON_WM_TIMER() HW_HANDLER(OnTimer),
#define ON_WM_SIZE() HW_HANDLER(OnSize),
#define ON_WM_LBUTTONDOWN() HW_HANDLER(OnLButtonDown),
#define ON_WM_INITDIALOG() HW_HANDLER(OnInitDialog),
#define ON_BN_CLICKED(id, f) (HW_HANDLER(f) + id),
#define ON_COMMAND(id, f) (HW_HANDLER(f) + id),
#define ON_UPDATE_COMMAND_UI(id, f) (HW_HANDLER(f) + id),
#define ON_NOTIFY(code, id, f) (HW_HANDLER(f) + id),
)";


// Lists bare names, not paths, and does not descend into folders. A folder that can't be opened
// gives an empty list, the same as an empty one.
inline std::vector<std::string> FilesOf(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    // Leaves out "." and ".." and with them every hidden file, so a hidden file made by a command
    // does not appear in a transcript.
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order; sorting keeps the transcripts the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Reads in binary so that CR LF pairs arrive unchanged. A file that can't be opened gives an empty
// string, which callers cannot tell from an empty file.
inline std::string ReadHost(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  char buffer[4096];
  size_t n;
  while (f && (n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // fclose must not be given a null pointer, hence the test after a failed open.
  if (f) fclose(f);
  return text;
}

// Copies the sample project into `dir`; answers each file's text by name.
inline std::vector<std::pair<std::string, std::string>> CopyFixture(const pftest::TempDir& dir) {
  const std::string fixture = std::string(HW_FIXTURE_DIR) + "/app";
  std::vector<std::pair<std::string, std::string>> files;
  // Each name is read as a plain file, so the fixture folder has to be flat.
  for (const std::string& name : FilesOf(fixture)) {
    std::string text = ReadHost(fixture + "/" + name);
    dir.write(name, text);
    files.emplace_back(name, text);
  }
  return files;
}

// Runs hwcli (or, for a line starting with "@db10", its build with the ten-entry message
// database) in `dir` with the words of `line`; standard error goes with the output.
inline pftest::RunResult RunHwcli(const pftest::TempDir& dir, const std::string& line) {
  // The words go to the program as separate arguments, so `line` holds arguments only and never
  // the program's own name.
  std::vector<std::string> argv = pftest::Words(line);
  std::string program = HWCLI_PATH;
  if (!argv.empty() && argv[0] == "@db10") {
    program = HWCLI_DB10_PATH;
    // The marker is dropped before the program is put in front: "@db10 db count" becomes the
    // ten-entry build's path, "db" and "count".
    argv.erase(argv.begin());
  }
  argv.insert(argv.begin(), program);
  pftest::RunOptions options;
  // Lets the commands use bare names such as app.prj, which then mean the test's own copy and not
  // the fixture.
  options.cwd = dir.host();
  // RunSession prints only `out`, so error messages reach the transcript by this route.
  options.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, options);
}

}  // namespace hwtest
