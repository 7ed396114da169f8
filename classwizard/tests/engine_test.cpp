// The class wizard's engine on real files: the project file reader, the marked-block readers and
// writers, the resource script scanner, the data maps, the message database and the template
// expander.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dbgutil.h"
#include "hookwright.h"
#include "pftest.h"

namespace {

// Plays the user for the engine. Message texts are kept in order, so a test can check what was
// reported, how often, and that nothing else was; the replies come from the test and need no
// dialog on screen.
struct TestHost : iHookwrightHost {
  std::vector<std::string> messages;
  std::vector<int> answers;  // answered in turn; IDOK (or IDYES) when they run out
  std::string name;          // replaces a proposed handler name when set
  int ShowMessage(const char*, const char* text, unsigned buttons) override {
    messages.push_back(text);
    if (!answers.empty()) {
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    // The low four bits of a message box style hold the button set, so the mask keeps icon and
    // default-button flags from hiding MB_YESNO. The reply is the consenting one, so a test that
    // queues no answers sees the path where the user agrees.
    return (buttons & 0xF) == MB_YESNO ? IDYES : IDOK;
  }
  // An empty name leaves the engine's proposal in n as it was. The return value is true in both
  // cases, so this host does not act out a user who cancels the name prompt.
  bool AskFunctionName(std::string& n) override {
    if (!name.empty()) n = name;
    return true;
  }
};

// Shared by the tests that install RecordAssert with SetLogHook. It outlives a single test, so it
// has to be cleared before each part whose reports are counted, and the hook is set back to
// nullptr at the end so later tests do not add to it.
std::vector<std::string> g_asserts;
void RecordAssert(const char* text, const char*, long) { g_asserts.push_back(text ? text : ""); }

// A project of the given files (name, text) with a project file listing them.
struct Project {
  // Declared as a member so that the directory lives as long as the Project. Tests keep the
  // Project alive while a parser works on the paths inside it.
  pftest::TempDir dir;
  // Writes the files and a matching project file. A member line is five numbers, the quoted name
  // and an empty quoted text; the leading 0 makes it count, since the project file test shows that
  // a line starting with -1 is passed over. The lines before the members are a fixed preamble that
  // starts with the stamp.
  explicit Project(const std::vector<std::pair<std::string, std::string>>& files, const char* stamp = "82572") {
    std::string prj = std::string(stamp) + "\r\nC:\\work\\t.prj\r\n\r\n\r\n\r\n2\r\n0\r\n";
    for (const auto& f : files) {
      dir.write(f.first, f.second);
      prj += "0 0 0 0 0 \"" + f.first + "\" \"\"\r\n";
    }
    dir.write("t.prj", prj);
  }
  std::string prj() const { return dir.win("t.prj"); }
};

// The ids here are used by name in later tests: IDC_BUTTON1 receives the BN_CLICKED handler and
// IDC_NAME the CString member. IDD_T is the dialog that kHeader refers to.
const char kScript[] =
    "IDD_T DIALOG 0, 0, 100, 100\n"
    "BEGIN\n"
    "    EDITTEXT IDC_NAME,1,1,1,1\n"
    "    PUSHBUTTON \"B\",IDC_BUTTON1,1,1,1,1\n"
    "    DEFPUSHBUTTON \"OK\",IDOK,1,1,1,1\n"
    "END\n";

// The IDD line inside the AFX_DATA block ties the class to the dialog of kScript. The OnPaint
// declaration has its partner in the ON_WM_PAINT() entry of kSource, so the class loads with one
// complete handler and no data members.
const char kHeader[] =
    "class CTDlg : public CDialog\n"
    "{\n"
    "    //{{AFX_DATA(CTDlg)\n"
    "    enum { IDD = IDD_T };\n"
    "    //}}AFX_DATA\n"
    "    //{{AFX_MSG(CTDlg)\n"
    "    afx_msg void OnPaint();\n"
    "    //}}AFX_MSG\n"
    "};\n";

// The AFX_DATA_INIT and AFX_DATA_MAP blocks are empty but must be present: they are where the
// start value and the DDX/DDV calls of an added member are written. The lines end in LF alone,
// which a save has to keep.
const char kSource[] =
    "#include \"t.h\"\n"
    "CTDlg::CTDlg() {\n"
    "    //{{AFX_DATA_INIT(CTDlg)\n"
    "    //}}AFX_DATA_INIT\n"
    "}\n"
    "void CTDlg::DoDataExchange(CDataExchange* pDX) {\n"
    "    //{{AFX_DATA_MAP(CTDlg)\n"
    "    //}}AFX_DATA_MAP\n"
    "}\n"
    "BEGIN_MESSAGE_MAP(CTDlg, CDialog)\n"
    "    //{{AFX_MSG_MAP(CTDlg)\n"
    "    ON_WM_PAINT()\n"
    "    //}}AFX_MSG_MAP\n"
    "END_MESSAGE_MAP()\n";

// Table test of Expand for "$" substitutions and "?" conditions. An error text goes into the
// output at the place of the bad code and the result becomes 0, but what was expanded before it
// stays, as in "a$", which gives "a" and then the error.
TEST(HookwrightTemplate, CodesAndConditionsExpandAsTheTemplatesNeed) {
  struct Case {
    const char* templ;
    uint32_t switches;
    const char* header;
    const char* out;
    int result;
  };
  // A condition that fails skips the rest of its line. The line break goes too when the line has
  // produced nothing, so "?c\nb" gives "b"; after other text it stays, as in the constructor row.
  // Conditions can be chained: "?o?s" needs both switches. $h is the bare file name and $H the
  // full path, while $C and $D without files give empty text and no error.
  const Case cases[] = {
      {"$$", 0, nullptr, "$", 1},
      {"??", 0, nullptr, "?", 1},
      {"$m", 0, nullptr, "m_", 1},
      {"a$", 0, nullptr, "a/** Template Error: Unknown Substitution **/", 0},
      {"a?", 0, nullptr, "a/** Template Error: Unknown Condition **/", 0},
      {"x$P", 0, nullptr, "x/** Template Error: Unknown Substitution **/", 0},
      {"[$C$D]", 0, nullptr, "[]", 1},
      {"$c $h", 0, nullptr, "CMyDlg /** Template Error: Substitution String Unavailable **/", 0},
      {"?n// $h : header file\nnext\n", 0, "C:\\p\\mydlg.h", "next\n", 1},
      {"?n// $h : header file\nnext\n", tsNewFile, "C:\\p\\mydlg.h", "// mydlg.h : header file\nnext\n", 1},
      {"$H", 0, "C:\\p\\mydlg.h", "C:\\p\\mydlg.h", 1},
      {"    $c(CWnd* pParent = NULL);    ?s// standard constructor\n", 0, nullptr,
       "    CMyDlg(CWnd* pParent = NULL);    \n", 1},
      {"?o?s    // Generated OLE dispatch map functions\nz", tsAutomation, nullptr, "z", 1},
      {"?o?s    // Generated OLE dispatch map functions\nz", tsAutomation | tsComments, nullptr,
       "    // Generated OLE dispatch map functions\nz", 1},
      {"a\n?ckept only with the switch", 0, nullptr, "a\n", 1},
      {"?c\nb", 0, nullptr, "b", 1},
      {"?c\nb", tsCreatable, nullptr, "\nb", 1},
  };
  // The hook catches the engine's internal error reports, which the loop below compares with the
  // error texts in the output.
  SetLogHook(RecordAssert);
  for (const Case& c : cases) {
    g_asserts.clear();
    cTemplateContext context;
    context.className = "CMyDlg";
    context.switches = c.switches;
    context.SetFiles(c.header, nullptr, nullptr);
    // The old content shows that Expand replaces the output and does not append to it.
    std::string out = "old";
    EXPECT_EQ(context.Expand(c.templ, out, 0), c.result) << c.templ;
    EXPECT_EQ(out, c.out) << c.templ;
    // Unknown or missing substitutions are internal errors; an unknown condition is not.
    bool substitutionError = std::string(c.out).find("Substitution") != std::string::npos;
    EXPECT_EQ(!g_asserts.empty(), substitutionError) << c.templ;
  }
  SetLogHook(nullptr);
  cTemplateContext context;
  std::string out = "kept";
  // A null template counts as success for Expand but as failure for ExpandLines just below. Both
  // leave the output untouched.
  EXPECT_EQ(context.Expand(nullptr, out, 0), 1);
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(context.ExpandLines(nullptr, out, 0), 0);
  EXPECT_EQ(out, "kept");
  // The list ends at nullptr. Expansion stops at the first line that fails, so "never" is not
  // reached, and the pieces are joined without a separator: "a" is followed directly by the error
  // text for "$q".
  const char* lines[] = {"a", "$q", "never", nullptr};
  EXPECT_EQ(context.ExpandLines(lines, out, 0), 0);
  EXPECT_EQ(out, "a/** Template Error: Unknown Substitution **/");
}

TEST(HookwrightNames, KeysNamesAndSubstitutions) {
  // The key is the declaration without spaces, punctuation, "*" and parameter names, so two
  // spellings of one prototype compare equal. The types stay in order: UINT, UINT and CScrollBar*
  // end up as "UINTUINTCScrollBar".
  EXPECT_EQ(cProjectParser::MakePrototypeKey("afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);"),
            "afx_msgvoidOnHScrollUINTUINTCScrollBar");
  // BOOL is written as int in the key, which is why the BOOL and int declarations of the next
  // check match.
  EXPECT_EQ(cProjectParser::MakePrototypeKey("afx_msg BOOL OnEraseBkgnd(CDC* pDC);"), "afx_msgintOnEraseBkgndCDC");
  EXPECT_TRUE(cProjectParser::PrototypesMatch("afx_msg   BOOL OnEraseBkgnd(CDC *dc);",
                                              "afx_msg int OnEraseBkgnd(CDC* pDC);"));
  // A parameter without a name matches one with a name, but the number of parameters still counts,
  // as the check after this one shows.
  EXPECT_TRUE(cProjectParser::PrototypesMatch("afx_msg void OnSize(UINT, int cx, int cy);",
                                              "afx_msg void OnSize(UINT nType, int cx, int cy);"));
  EXPECT_FALSE(cProjectParser::PrototypesMatch("afx_msg void OnSize(UINT nType, int cx);",
                                               "afx_msg void OnSize(UINT nType, int cx, int cy);"));
  // The prefix up to the first underscore goes and each remaining word gets one capital:
  // IDC_EDIT_NAME becomes EditName. In IDOK and IDCANCEL just the "ID" is taken off. A name
  // without such a prefix is merely put in lower case, so BUTTON1 gives "Onbutton1".
  const std::pair<const char*, const char*> names[] = {{"IDC_EDIT_NAME", "OnEditName"}, {"ID_FILE_SAVE_AS", "OnFileSaveAs"},
                                                      {"IDOK", "OnOk"},                 {"IDCANCEL", "OnCancel"},
                                                      {"BUTTON1", "Onbutton1"},         {"IDC_MY_BUTTON", "OnMyButton"}};
  for (const auto& n : names) EXPECT_EQ(cMapInfo::MakeHandlerName("On$CONTROL$", n.first), n.second) << n.first;
  // $MENU$ is filled by the same rule as $CONTROL$, and the text after the placeholder is kept.
  EXPECT_EQ(cMapInfo::MakeHandlerName("OnUpdate$MENU$Tail", "ID_FILE_NEW"), "OnUpdateFileNewTail");
  // The $BASE$ in front of "::" is replaced, while the second one at the end of the text stays as
  // it stands.
  EXPECT_EQ(cMapInfo::SubstituteClassNames("void $CLASS$::OnPaint()\n// call $BASE$::OnPaint() $BASE$", "CV", "CView"),
            "void CV::OnPaint()\n// call CView::OnPaint() $BASE$");
  std::string macro, id, handler, code;
  // With three arguments the first is the notification code, the second the control id and the
  // third the handler. With two, as in the entry below, they are id and handler and the code stays
  // empty.
  cProjectParser::SplitMapEntry("ON_NOTIFY(NM_CLICK, IDC_LIST1, OnClickList1)", macro, id, handler, code);
  EXPECT_EQ(macro + "|" + code + "|" + id + "|" + handler, "ON_NOTIFY|NM_CLICK|IDC_LIST1|OnClickList1");
  // The assignment inside the call empties code first, so NM_CLICK from the entry before cannot
  // turn up in this result. The leading blanks must not become part of the macro name.
  cProjectParser::SplitMapEntry("  ON_BN_CLICKED(IDOK, OnOK)", macro, id, handler, code = "");
  EXPECT_EQ(macro + "|" + code + "|" + id + "|" + handler, "ON_BN_CLICKED||IDOK|OnOK");
}

// Pins the size and content of the message database. The t fields seen here are 0 for the message
// name, 1 for the map macro, 2 for the declaration and 7 for the body; a changed count or text
// shows up here before it reaches files the engine writes.
TEST(HookwrightDatabase, BuiltThroughItsTextWithEveryEntry) {
  const std::vector<sAfxMessageEntry>& db = GetAfxMessageDatabase();
  ASSERT_EQ(db.size(), 290u);
  EXPECT_EQ(AfxMessageRecords().size(), 292u);
  // Kinds run from 1 to 21 and index the array directly, so it needs 22 places and place 0 stays
  // unused. The range check in the loop is an ASSERT because a kind outside it would write past
  // the array.
  int kinds[22] = {};
  int nmClick = 0;
  for (const sAfxMessageEntry& e : db) {
    ASSERT_TRUE(e.kind >= 1 && e.kind <= 21);
    ++kinds[e.kind];
    if (std::string(e.t[0]) == "NM_CLICK") ++nmClick;
  }
  EXPECT_EQ(kinds[1], 99);
  EXPECT_EQ(kinds[7], 2);
  EXPECT_EQ(kinds[8], 1);
  EXPECT_EQ(kinds[20], 0);
  EXPECT_EQ(nmClick, 12);
  // Names are looked up without regard to case. NM_CLICK occurs twelve times, so a name does not
  // identify one entry; the lookup yields one of kind 9. A name that is not there gives -1, which
  // must be ruled out before the result is used as an index.
  int click = FindAfxMessageByName("nm_click");
  ASSERT_GE(click, 0);
  EXPECT_EQ(db[static_cast<size_t>(click)].kind, 9);
  EXPECT_EQ(FindAfxMessageByName("IDOK"), -1);
  // The macro lookup ignores case as well and takes the macro with its "()"; further down
  // ON_NOTIFY is found without any.
  int paint = FindAfxMessageByMacro("on_wm_paint()");
  ASSERT_GE(paint, 0);
  EXPECT_STREQ(db[static_cast<size_t>(paint)].t[0], "WM_PAINT");
  EXPECT_STREQ(db[static_cast<size_t>(paint)].t[2], "afx_msg void OnPaint();");
  EXPECT_STREQ(db[static_cast<size_t>(paint)].t[7],
               "void $CLASS$::OnPaint()\n{\n    CPaintDC dc(this); // device context for painting\n    \n    // to do: "
               "Add your message handler code here\n    \n    // Do not call $BASE$::OnPaint() for painting messages\n}\n");
  EXPECT_STREQ(db[static_cast<size_t>(FindAfxMessageByMacro("ON_NOTIFY"))].t[0], "HDN_ITEMCHANGING");
  const sAfxMessageEntry& clicked = db[0];
  EXPECT_EQ(clicked.kind, 2);
  // A control notification keeps its declaration in pieces, because the handler name depends on
  // the control. "OnClicked" plus the name made from IDC_BUTTON1 gives OnClickedButton1, with
  // "afx_msg void " before it and "()" after it in the header. For WM_PAINT, by contrast, the
  // whole declaration is in t[2].
  const char* want[8] = {"BN_CLICKED", "ON_BN_CLICKED", "afx_msg void ", "OnClicked", "$CONTROL$", "()",
                         "void $CLASS$", "{\n    // to do: Add your notification handler code here\n}\n"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(clicked.t[i], want[i]) << i;
  int hscroll = FindAfxMessageByName("WM_HSCROLL");
  EXPECT_STREQ(db[static_cast<size_t>(hscroll)].t[7],
               "void $CLASS$::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)\n{\n    // to do: Add your "
               "message handler code here and/or call default\n    \n    $BASE$::OnHScroll(nSBCode, nPos, "
               "pScrollBar);\n}\n");
  // An index outside the table yields a placeholder entry with a printable name, so callers can
  // read className without a check of their own.
  EXPECT_STREQ(GetClassTypeInfo(36).className, "<NULL Class>");
  EXPECT_STREQ(GetClassTypeInfo(-1).className, "<NULL Class>");
  EXPECT_STREQ(GetClassTypeName(34), "CStatusBarCtrl");
}

// Runs the database reader on altered copies of the built-in text. There are two outcomes: a
// well-formed text with too few entries is used and reported, and a malformed one yields nothing
// at all, with refused set.
TEST(HookwrightDatabase, AReplacementTextIsBoundsCheckedAndRefusedWhenInconsistent) {
  std::vector<uint8_t> full = BuildAfxMessageText();
  SetLogHook(RecordAssert);
  // A text whose end mark comes after ten entries: ten entries and one report.
  std::vector<uint8_t> ten;
  size_t at = 0;
  for (int n = 0; n < 10; ++n) {
    // An entry is a two-byte kind followed by eight zero-terminated texts. The inner loop moves
    // past each terminator, so after ten rounds at stands on the first byte of the eleventh entry
    // and the copy below ends on an entry border.
    at += 2;
    for (int t = 0; t < 8; ++t)
      while (full[at++] != 0) {
      }
  }
  ten.assign(full.begin(), full.begin() + static_cast<long>(at));
  // Two 0xFF bytes where the next kind would stand are the end mark.
  ten.push_back(0xFF);
  ten.push_back(0xFF);
  g_asserts.clear();
  // Starts as true so that the check below proves the reader clears the flag on success.
  bool refused = true;
  EXPECT_EQ(ParseAfxMessageText(ten, &refused).size(), 10u);
  EXPECT_FALSE(refused);
  EXPECT_EQ(g_asserts.size(), 1u);
  // Cut inside a text, a kind out of range, or no end mark after the last entry: refused whole.
  std::vector<std::vector<uint8_t>> bad = {std::vector<uint8_t>(full.begin(), full.begin() + 37), full, full};
  // 22 is one above the highest kind. The first byte of the text is the low byte of the first
  // entry's kind, so nothing else in this copy changes.
  bad[1][0] = 22;
  // Takes off the end mark; the two zero bytes that follow keep the length the same, so the
  // missing mark is the one difference.
  bad[2].resize(bad[2].size() - 2);
  bad[2].push_back(0);
  bad[2].push_back(0);
  for (const auto& text : bad) {
    EXPECT_TRUE(ParseAfxMessageText(text, &refused).empty());
    EXPECT_TRUE(refused);
  }
  SetLogHook(nullptr);
}

// Checks which listed files ReadProjectFile takes up for different stamps, and what it tells the
// user. Names come out in capitals, and isSource is 1 for .cpp and .h and 0 for .rc.
TEST(HookwrightProjectFile, StampsMembersAndMessages) {
  pftest::TempDir dir;
  // gone.cpp is listed in the first case but not created here: a member that is not on disk is
  // left out without a message.
  for (const char* f : {"a.cpp", "a.h", "app.rc", "b.cpp", "notes.txt", "main.java"}) dir.write(f, "x\n");
  struct Case {
    const char* text;
    const char* files;
    const char* messages;
  };
  // For 82572 the name is the quoted text, a line starting with -1 is skipped, and .txt and .java
  // files are ignored. 72993 has bare names, one to a line; blank lines are reported but the names
  // around them are still read. A missing quote, on one side or both, does not lose the name.
  // 82566, a stamp that is no number and an empty file are all refused, with no member read.
  const Case cases[] = {
      {"82572\r\n0 0 0 0 0 \"a.cpp\" \"\"\r\n0 0 0 0 0 \"a.h\" \"\"\r\n0 0 0 0 0 \"app.rc\" \"\"\r\n-1 0 0 0 0 \"b.cpp\" \"\"\r\n"
       "0 0 0 0 0 \"notes.txt\" \"\"\r\n0 0 0 0 0 \"main.java\" \"\"\r\n0 0 0 0 0 \"gone.cpp\" \"\"\r\n",
       "A.CPP:1 A.H:1 APP.RC:0 ", ""},
      {"72993\na.cpp\n\n   \nAPP.RC\n", "A.CPP:1 A.H:1 APP.RC:0 ",
       "Empty file name found in the project list.|Incorrect number of files in project file P.|"},
      {"82567\n0 0 0 0 0 b.cpp\n0 0 0 0 0 \"app.rc\n", "B.CPP:1 APP.RC:0 ", ""},
      {"92193\nanything \"b.cpp\"\n", "B.CPP:1 ", ""},
      {"82566\n0 0 0 0 0 \"a.cpp\" \"\"\n", "", "Incorrect signature in project file P.|"},
      {"abc\n", "", "Incorrect signature in project file P.|"},
      {"", "", "Incorrect signature in project file P.|"},
  };
  for (const Case& c : cases) {
    dir.write("p.prj", c.text);
    TestHost host;
    cProjectParser p(host);
    std::string path = dir.win("p.prj");
    p.ReadProjectFile(path);
    std::string files, messages;
    for (auto& f : p.files) files += f->fileName + ":" + std::to_string(f->isSource) + " ";
    // Taken by value because the text is changed: the temporary path differs on each run and is
    // replaced by "P" so that it can be compared with the table.
    for (std::string m : host.messages) {
      size_t at = m.find(path);
      if (at != std::string::npos) m.replace(at, path.size(), "P");
      messages += m + "|";
    }
    EXPECT_EQ(files, c.files) << c.text;
    EXPECT_EQ(messages, c.messages) << c.text;
    // The project directory is kept without its trailing backslash, so the expected value is cut
    // off after the last character that is not one.
    EXPECT_EQ(p.projectDir, dir.win("").substr(0, dir.win("").find_last_not_of('\\') + 1));
  }
}

// Runs ReadDialogs on small dialog bodies. The expected text is "id:kind" for each control; "-"
// means that the dialog itself was dropped, and an empty text that the dialog stayed but has no
// controls.
TEST(HookwrightResources, TheLineScannerKeepsItsRules) {
  struct Case {
    const char* body;
    const char* controls;
    const char* messages;
  };
  // For CONTROL the kind follows from the window class, in any case, and for buttons from the
  // style: BS_AUTOCHECKBOX gives 3, BS_AUTO3STATE 2, BS_RADIOBUTTON 1. A statement may go on in
  // the next line. ICON takes its first argument as the id. An AUTOCHECKBOX statement adds
  // nothing. BEGIN has to start in the first column, and a statement that cannot be read costs the
  // whole dialog, not just that control.
  const Case cases[] = {
      {"BEGIN\n    CONTROL \"\",IDC_CHECK1,\"Button\",BS_AUTOCHECKBOX | WS_TABSTOP,1,1,1,1\nEND\n", "IDC_CHECK1:3 ", ""},
      {"BEGIN\n    CONTROL \"\",IDC_C,\"Button\",BS_AUTO3STATE,1,1,1,1\nEND\n", "IDC_C:2 ", ""},
      {"BEGIN\n    CONTROL \"\",IDC_R,\"button\",BS_RADIOBUTTON,1,1,1,1\nEND\n", "IDC_R:1 ", ""},
      {"BEGIN\n    CONTROL \"\",IDC_E,\"RICHEDIT\",0,1,1,1,1\nEND\n", "IDC_E:10 ", ""},
      {"BEGIN\n    CONTROL \"\",IDC_L,\"SysListView32\",0,1,1,1,1\nEND\n", "IDC_L:17 ", ""},
      {"BEGIN\n    CONTROL \"\",IDC_C,\"Button\",\n        BS_AUTOCHECKBOX,1,1,1,1\nEND\n", "IDC_C:3 ", ""},
      {"BEGIN\n    ICON IDR_MAINFRAME,IDC_STATIC,11,17,20,20\n    ICON \"x\",IDC_I,1,1\nEND\n", "IDR_MAINFRAME:0 x:0 ",
       ""},
      {"BEGIN\n    LTEXT \"a\",IDC_STATIC,1,1,1,1\n    CTEXT \"b\",IDC_STATIC,1,1,1,1\n    PUSHBUTTON \"c\",IDC_STATIC,1,1,1,1\nEND\n",
       "IDC_STATIC:8 IDC_STATIC:2 ", ""},
      {"BEGIN\n    PUSHBUTTON \"a\",IDC_A,1,1,1,1\n    AUTOCHECKBOX \"b\",IDC_B,1,1,1,1\nEND\n", "IDC_A:2 ", ""},
      {"BEGIN\n    // comment\n    PUSHBUTTON \"a\",IDC_A,1,1,1,1\nEND\n", "-", "Missing opening quote.|"},
      {"BEGIN\n    PUSHBUTTON \"a\",IDC_A,1,1,1,1\n\n    // comment\n    EDITTEXT IDC_E,1,1,1,1\nEND\n",
       "IDC_A:2 IDC_E:6 ", ""},
      {" BEGIN\n    PUSHBUTTON \"a\",IDC_A,1,1,1,1\nEND\n", "-", "Missing BEGIN in resource file.|"},
      // The statement the script's end cuts off is lost; the dialog stays.
      {"BEGIN\n    PUSHBUTTON \"a\",IDC_A,1,1,1,1\n", "", "Unexpected end of resource file.|"},
      {"BEGIN\n    CONTROL \"\",IDC_A,Button,0\nEND\n", "-", "Control style not found..|"},
      {"BEGIN\n    PUSHBUTTON \"a\" IDC_A\nEND\n", "-", "Control ID not found.|"},
  };
  for (const Case& c : cases) {
    pftest::TempDir dir;
    // Each body gets the same first lines in front, so DIALOGEX is covered by every row and the
    // body has to begin with its own BEGIN.
    dir.write("app.rc", std::string("IDD_X DIALOGEX 0, 0, 10, 10\nSTYLE 0\n") + c.body);
    TestHost host;
    cProjectParser p(host);
    p.ReadDialogs(dir.win("app.rc"));
    std::string controls = p.dialogs.empty() ? "-" : "";
    for (auto& d : p.dialogs)
      for (auto& ctl : d->controls) controls += ctl->controlId + ":" + std::to_string(ctl->kind) + " ";
    std::string messages;
    for (const std::string& m : host.messages) messages += m + "|";
    EXPECT_EQ(controls, c.controls) << c.body;
    EXPECT_EQ(messages, c.messages) << c.body;
  }
  // Dialog lines: DIALOG at the end of the line or in lower case starts nothing.
  pftest::TempDir dir;
  dir.write("app.rc",
            "IDD_A DIALOG\nBEGIN\nEND\nIDD_B dialog 0,0,1,1\nBEGIN\nEND\nIDD_C DIALOG DISCARDABLE 0,0,1,1\nBEGIN\nEND\n"
            "MENU1 MENU\nBEGIN\n MENUITEM \"a\", ID_A\n MENUITEM SEPARATOR\n MENUITEM \"b\",ID_B\n MENUITEM \"c\", ID_A\nEND\n"
            "ACC ACCELERATORS\n  BEGIN\n  \"N\", ID_C, VIRTKEY\n  VK_F1, ID_B\n  END\n");
  TestHost host;
  cProjectParser p(host);
  p.ReadDialogs(dir.win("app.rc"));
  // Menu and accelerator ids go into one list without duplicates, in the order of first sight: the
  // second ID_A and the accelerator's ID_B add nothing, ID_C is new. SEPARATOR has no id and is
  // skipped. Unlike in a dialog, the accelerator table's BEGIN may be indented.
  p.ReadMenuCommandIds(dir.win("app.rc"));
  p.ReadAcceleratorCommandIds(dir.win("app.rc"));
  ASSERT_EQ(p.dialogs.size(), 1u);
  EXPECT_EQ(p.dialogs[0]->dialogId, "IDD_C");
  EXPECT_EQ(p.commandIds, (std::vector<std::string>{"ID_A", "ID_B", "ID_C"}));
}

// The expected text joins isDdx, code, function, control id, member, low and high with blanks, so
// empty fields show up as blanks in a row. A DDX call has a control id and no limits; a DDV call
// has no control id but carries its limits in low and high.
TEST(HookwrightDataMaps, CallsAreParsedIntoTheirFields) {
  TestHost host;
  cProjectParser p(host);
  struct Case {
    const char* line;
    const char* fields;
  };
  // The function name is matched in any case but kept as written, and the spelling affects the
  // code: DDX_Text gives 1 and ddx_text 31. A name without an argument list is still accepted,
  // with its other fields empty.
  const Case cases[] = {
      {"DDX_Text(pDX, IDC_NAME, m_strName);", "1 1 DDX_Text IDC_NAME m_strName  "},
      {"DDV_MinMaxInt(pDX, m_nCount, 1, 10);", "0 33 DDV_MinMaxInt  m_nCount 1 10"},
      {"DDV_MaxChars(pDX, m_strName, 20);", "0 39 DDV_MaxChars  m_strName 20 "},
      {"ddx_text (pDX, IDC_A, m_a);", "1 31 ddx_text IDC_A m_a  "},
      {"DDX_Control(pDX, IDC_A , m_a);", "1 10 DDX_Control IDC_A ,  "},
      {"DDX_Text", "1 1 DDX_Text    "},
  };
  for (const Case& c : cases) {
    // A new object for each row, so that no field of the row before can fill a gap in this one.
    HwDataMapLine d;
    ASSERT_TRUE(p.ParseDataMapLine(c.line, d)) << c.line;
    std::string fields = std::to_string(d.isDdx) + " " + std::to_string(d.code) + " " + d.function + " " + d.controlId +
                         " " + d.memberName + " " + d.low + " " + d.high;
    EXPECT_EQ(fields, c.fields) << c.line;
  }
  HwDataMapLine d;
  EXPECT_FALSE(p.ParseDataMapLine("UpdateData(FALSE);", d));
  // This is the whole message list, so it also shows that the table rows above were parsed without
  // a report.
  EXPECT_EQ(host.messages, std::vector<std::string>{"Unknown DDX/DDV."});
}

TEST(HookwrightHandlers, MapLinesAndDeclarationsPairIntoTheirKinds) {
  // Cancel turns a warning off for the rest of the process: the case runs in a process of its own.
  if (pftest::RanInAFreshProcess()) return;
  // Each line stands for one way of pairing: OnPaint and OnOK have both a declaration and a map
  // entry, on_wm_timer(), ON_COMMAND and the unclosed ON_WM_SIZE( have an entry alone,
  // ON_WM_NOTHING() is not in the database, and OnStray is declared without an entry.
  Project project({{"t.rc", kScript},
                   {"t.h", "//{{AFX_MSG(CT)\n  afx_msg void OnPaint();\n  afx_msg void OnOK();\n  virtual void OnOK();\n"
                           "  afx_msg void OnStray();\n//}}AFX_MSG\n"},
                   {"t.cpp", "BEGIN_MESSAGE_MAP(CT, CWnd)\n//{{AFX_MSG_MAP(CT)\n  ON_WM_PAINT()  // paint\n"
                             "  on_wm_timer()\n  ON_BN_CLICKED(IDOK, OnOK)\n  ON_COMMAND(ID_X, OnX)\n  ON_WM_SIZE(\n"
                             "  ON_WM_NOTHING()\n//}}AFX_MSG_MAP\nEND_MESSAGE_MAP()\n"}});
  TestHost host;
  // The replies are used in order: IDOK for the message about ON_WM_NOTHING(), then IDCANCEL for
  // the warning about OnStray. With another order the warning would not be silenced.
  host.answers = {IDOK, IDCANCEL};
  cProjectParser p(host);
  ASSERT_TRUE(p.LoadProject(project.prj()));
  ASSERT_EQ(p.classes.size(), 1u);
  std::string kinds;
  for (auto& m : p.classes[0]->methods) kinds += std::to_string(m->kind) + ":" + m->key + "|";
  // The methods follow the order of the map, not that of the header. Kind 1 is a window message
  // with its declaration, 5 one without, whose prototype comes from the database, 2 a control
  // notification keyed by id and prototype, 4 an entry keyed by macro, id and handler, and 3 the
  // entry that could not be resolved.
  EXPECT_EQ(kinds,
            "1:afx_msg void OnPaint();|5:afx_msg void OnTimer(UINT nIDEvent);|2:IDOK::afx_msg void OnOK();|"
            "4:ON_COMMAND::ID_X::OnX|4:ON_WM_SIZE::::|3:Error - Uninitialized|");
  // The entry was written in lower case in the source; the model holds the database's spelling.
  EXPECT_EQ(p.classes[0]->methods[1]->mapEntry, "ON_WM_TIMER()");
  // A map line without "()" is one with arguments, also when its parenthesis is not closed.
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0], "Error : Pure Message not in database");
  EXPECT_EQ(host.messages[1].rfind("Warning: Member function \"afx_msg void OnStray();\"could not be resolved.", 0), 0u);
  // The answer Cancel silenced the warning for the rest of the run.
  cProjectParser again(host);
  host.messages.clear();
  ASSERT_TRUE(again.LoadProject(project.prj()));
  for (const std::string& m : host.messages) EXPECT_EQ(m.find("Warning: Member function"), std::string::npos);
}

std::string Read(const pftest::TempDir& dir, const char* name) { return dir.read(name); }

// A loaded project and its class CT.
struct Loaded {
  // Must stay declared before p: members are built in the order of declaration, and p is given a
  // reference to the host.
  TestHost host;
  cProjectParser p{host};
  cMapInfo* cls = nullptr;
  // cls stays null when the project does not load or has no class CT, so tests check it before
  // use. It points into the model of p and is valid only as long as this object.
  explicit Loaded(const Project& project) {
    if (p.LoadProject(project.prj())) cls = p.FindClass("CT");
  }
};

// Compares a dump of the model before the change with one read back from the saved files. A
// difference other than the two added lines means that writing or reading lost or altered
// something.
TEST(HookwrightWriteBack, AChangeReadsBackAsTheOldModelPlusTheChange) {
  Project project({{"t.rc", kScript}, {"t.h", kHeader}, {"t.cpp", kSource}});
  // The dump lists a class with its methods and then its data members. The project has one class
  // with no data members yet, so the new method line and the new member line can simply be
  // appended to the old dump.
  auto model = [&](cProjectParser& p) {
    std::string out;
    for (auto& c : p.classes) {
      out += c->className + " " + c->dialogId + "\n";
      for (auto& m : c->methods) out += " m " + std::to_string(m->kind) + " " + m->prototype + " " + m->mapEntry + "\n";
      for (auto& d : c->dataMembers)
        out += " d " + d->typeName + " " + d->memberName + " " + d->initialValue + " " + d->controlId + " " +
               d->valueDdxFunction + " " + d->ddvFunction + " " + d->ddvLow + "\n";
    }
    return out;
  };
  TestHost host;
  std::string before;
  {
    // This parser lives in an inner block, so the second one further down can know the change only
    // from the files on disk.
    cProjectParser p(host);
    ASSERT_TRUE(p.LoadProject(project.prj()));
    before = model(p);
    std::string why;
    ASSERT_EQ(p.AddHandlerForMessage(*p.classes[0], "IDC_BUTTON1", "BN_CLICKED", why), 1) << why;
    HwMemberChoice choice;
    choice.controlId = "IDC_NAME";
    choice.memberName = "m_strName";
    // Selects a member that holds the control's value, which here leads to DDX_Text. maxChars is
    // passed as text and becomes the limit in DDV_MaxChars(pDX, m_strName, 20).
    choice.valueMode = true;
    choice.typeName = "CString";
    choice.maxChars = "20";
    ASSERT_EQ(p.AddMemberVariable(*p.classes[0], choice, why), 1) << why;
  }
  EXPECT_TRUE(host.messages.empty());
  // The class list file now exists: the next load reads the class when it is selected.
  cProjectParser p(host);
  ASSERT_TRUE(p.LoadProject(project.prj()));
  EXPECT_EQ(p.useClassListFile, 1);
  EXPECT_TRUE(p.classes.empty());
  ASSERT_NE(p.SelectClass("CTDlg"), nullptr);
  EXPECT_EQ(model(p), before +
                          " m 2 afx_msg void OnClickedButton1(); ON_BN_CLICKED(IDC_BUTTON1,OnClickedButton1)\n"
                          " d CString m_strName  IDC_NAME DDX_Text DDV_MaxChars 20\n");
  const std::string source = Read(project.dir, "t.cpp");
  EXPECT_NE(source.find("\n\tm_strName\t\t = \"\";\n"), std::string::npos) << source;
  EXPECT_NE(source.find("\n\tDDX_Text(pDX, IDC_NAME, m_strName);\n\tDDV_MaxChars(pDX, m_strName, 20);\n"),
            std::string::npos);
  // The handler body goes directly after END_MESSAGE_MAP(), with a blank line on either side.
  EXPECT_NE(source.find("END_MESSAGE_MAP()\n\nvoid CTDlg::OnClickedButton1()\n{\n    // to do: Add your notification "
                        "handler code here\n}\n\n"),
            std::string::npos);
  // An LF file stays LF.
  EXPECT_EQ(source.find('\r'), std::string::npos);
  // The AFX_DATA block is written anew from the model, so the enum line comes back in the engine's
  // own layout with tabs and not as kHeader had it.
  EXPECT_NE(Read(project.dir, "t.h").find("\tenum\t{\tIDD = IDD_T};\n\tCString\t\tm_strName;\n"), std::string::npos);
}

TEST(HookwrightWriteBack, OnlyTheClassBlocksChangeAndNothingIsLost) {
  // Longer than usual source lines, to show that a line outside the block is copied whole, neither
  // cut nor split.
  const std::string longLine(700, 'x');
  // The same marker occurs for COther and for CT. The comment in the COther block has to survive,
  // while the lines in the CT block that are no declarations, from "#if 0" to "#endif", go when
  // that block is rebuilt. The lone carriage return must not be taken for a line end.
  const std::string header =
      "//{{AFX_MSG(COther)\r\n  afx_msg void OnPaint();\r\n// kept\r\n//}}AFX_MSG\r\n" + longLine +
      "\r\n\t//{{AFX_MSG(CT)\r\n\tafx_msg void OnPaint();\r\n#if 0\r\n\r\n\t// gone\r\n#endif\r\n\t//}}AFX_MSG\r\n"
      "stray\rcarriage\r\n";
  // The literal is split after \x1a because "b" and "e" are hex digits and would be read as part
  // of the escape. The byte marks the end of the text: the new body has to go in before it, and
  // what follows it must be kept.
  const std::string source =
      "BEGIN_MESSAGE_MAP(COther, CWnd)\r\nEND_MESSAGE_MAP()\r\n"
      "  BEGIN_MESSAGE_MAP(CT, CWnd)\r\n  // before the block\r\n  //{{AFX_MSG_MAP(CT)\r\n  ON_WM_PAINT()\r\n"
      "  //}}AFX_MSG_MAP\r\n  END_MESSAGE_MAP()\r\n\x1a"
      "behind the end mark\r\n";
  Project project({{"t.rc", kScript}, {"t.h", header}, {"t.cpp", source}});
  Loaded loaded(project);
  cProjectParser& p = loaded.p;
  cMapInfo* cls = loaded.cls;
  ASSERT_NE(cls, nullptr);
  std::string why;
  // A window message belongs to no control, so the control id is empty. The base class CWnd in the
  // expected body comes from the message map line, where it replaces $BASE$.
  ASSERT_EQ(p.AddHandlerForMessage(*cls, "", "WM_SIZE", why), 1) << why;
  EXPECT_EQ(Read(project.dir, "t.h"),
            "//{{AFX_MSG(COther)\r\n  afx_msg void OnPaint();\r\n// kept\r\n//}}AFX_MSG\r\n" + longLine +
                "\r\n\t//{{AFX_MSG(CT)\r\n\tafx_msg void OnPaint();\r\n\tafx_msg void OnSize(UINT nType, int cx, int cy);"
                "\r\n\t//}}AFX_MSG\r\nstray\rcarriage\r\n");
  EXPECT_EQ(Read(project.dir, "t.cpp"),
            "BEGIN_MESSAGE_MAP(COther, CWnd)\r\nEND_MESSAGE_MAP()\r\n"
            "  BEGIN_MESSAGE_MAP(CT, CWnd)\r\n  // before the block\r\n  \t//{{AFX_MSG_MAP(CT)\r\n  \tON_WM_PAINT()\r\n"
            "  \tON_WM_SIZE()\r\n  //}}AFX_MSG_MAP\r\n  END_MESSAGE_MAP()\r\n\r\nvoid CT::OnSize(UINT nType, int cx, int cy)"
            "\r\n{\r\n    // to do: Add your message handler code here\r\n    \r\n    CWnd::OnSize(nType, cx, cy);\r\n    \r\n"
            "}\r\n\r\n\x1a"
            "behind the end mark\r\n");
  // No work file stays behind.
  for (const char* name : {"t.h", "t.cpp"}) EXPECT_TRUE(project.dir.exists(name));
  std::vector<std::string> left;
  for (const std::string& f : {std::string("$$clsmsg.h$$"), std::string("$$clsmsg.c$$")})
    if (project.dir.exists(f)) left.push_back(f);
  EXPECT_TRUE(left.empty());
}

TEST(HookwrightWriteBack, BlocksWithoutTheirEndOrMarkerAreLeftAsTheyStand) {
  const std::string header = "//{{AFX_MSG(CT)\n  afx_msg void OnPaint();\n";  // no end marker
  // The map of CT has no marked block of its own, but the next map in the file has one. A search
  // that ran past END_MESSAGE_MAP() would put the entries of CT into CU.
  const std::string source =
      "BEGIN_MESSAGE_MAP(CT, CWnd)\n  ON_WM_PAINT()\nEND_MESSAGE_MAP()\n"
      "BEGIN_MESSAGE_MAP(CU, CWnd)\n//{{AFX_MSG_MAP(CU)\n//}}AFX_MSG_MAP\nEND_MESSAGE_MAP()\n";
  Project project({{"t.rc", kScript}, {"t.h", header}, {"t.cpp", source}});
  Loaded loaded(project);
  cProjectParser& p = loaded.p;
  cMapInfo* cls = loaded.cls;
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(cls->mapEntries.empty());  // the other map's block is not taken for it
  std::string why;
  // The call succeeds although neither marked block can be written: the result tells that the
  // model took the handler, not that the files were changed.
  ASSERT_EQ(p.AddHandlerForMessage(*cls, "", "WM_CLOSE", why), 1) << why;
  EXPECT_EQ(Read(project.dir, "t.h"), header);
  // Compares just the length of the original source, so new text is allowed after it but not
  // inside it.
  EXPECT_EQ(Read(project.dir, "t.cpp").substr(0, source.size()), source);
}

TEST(HookwrightWriteBack, AFailedWriteIsReportedAndRetriedByTheNextSave) {
  Project project({{"t.rc", kScript}, {"t.h", kHeader}, {"t.cpp", kSource}});
  TestHost host;
  cProjectParser p(host);
  ASSERT_TRUE(p.LoadProject(project.prj()));
  const std::string source = Read(project.dir, "t.cpp");
  // Moving the source away makes opening it fail while the header is still there, so the test can
  // see whether one file is changed without the other.
  ASSERT_EQ(std::rename(project.dir.host("t.cpp").c_str(), project.dir.host("t.cpp.away").c_str()), 0);
  std::string why;
  // Still 1, because the handler is in the model; the failed save is reported through the host.
  // Callers who need to know whether the files were written cannot tell from this value.
  EXPECT_EQ(p.AddHandlerForMessage(*p.classes[0], "", "WM_CLOSE", why), 1);
  ASSERT_FALSE(host.messages.empty());
  // rfind with position 0 can match at the start alone, so this asks whether the message begins
  // with the text. The path behind it varies.
  EXPECT_EQ(host.messages[0].rfind("Error opening source file ", 0), 0u);
  // Neither file changed; the handler waits for the next save.
  EXPECT_EQ(Read(project.dir, "t.h"), kHeader);
  EXPECT_EQ(p.classes[0]->methods.back()->bodyPending, 1);
  ASSERT_EQ(std::rename(project.dir.host("t.cpp.away").c_str(), project.dir.host("t.cpp").c_str()), 0);
  EXPECT_TRUE(p.SaveAll());
  EXPECT_NE(Read(project.dir, "t.h").find("afx_msg void OnClose();"), std::string::npos);
  EXPECT_NE(Read(project.dir, "t.cpp").find("void CTDlg::OnClose()"), std::string::npos);
}

TEST(HookwrightWriteBack, APlantedWorkFileNameIsNeverWrittenThrough) {
  Project project({{"t.rc", kScript}, {"t.h", kHeader}, {"t.cpp", kSource}});
  pftest::TempDir outside;
  outside.write("victim.txt", "precious\n");
  // Each of these work file names becomes a symbolic link to a file in another directory. The save
  // has to go through all the same, with the handler in the header and the linked file as it was.
  for (const char* name : {"$$clsmsg.h$$", "$$clsmsg.c$$", "$$clsdta.h$$", "$$clsint.c$$", "$$clsdmp.c$$"})
    ASSERT_EQ(symlink(outside.host("victim.txt").c_str(), project.dir.host(name).c_str()), 0);
  TestHost host;
  cProjectParser p(host);
  ASSERT_TRUE(p.LoadProject(project.prj()));
  std::string why;
  ASSERT_EQ(p.AddHandlerForMessage(*p.classes[0], "", "WM_CLOSE", why), 1) << why;
  EXPECT_EQ(outside.read("victim.txt"), "precious\n");
  EXPECT_NE(Read(project.dir, "t.h").find("afx_msg void OnClose();"), std::string::npos);
}

TEST(HookwrightModel, TheChangeWatchRereadsOnlyWhatChanged) {
  Project project({{"t.rc", kScript}, {"t.h", kHeader}, {"t.cpp", kSource}});
  TestHost host;
  cProjectParser p(host);
  ASSERT_TRUE(p.LoadProject(project.prj()));
  EXPECT_EQ(p.CheckForChangedFiles(), 0);
  // A new time of last write, the same size.
  struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, project.dir.host("t.cpp").c_str(), times, 0), 0);
  // The result counts the changed files. The new time is remembered, so the same question asked
  // again gives 0, and the class is still there once, not twice.
  EXPECT_EQ(p.CheckForChangedFiles(), 1);
  EXPECT_EQ(p.classes.size(), 1u);
  EXPECT_EQ(p.CheckForChangedFiles(), 0);
  ASSERT_EQ(unlink(project.dir.host("t.cpp").c_str()), 0);
  // A file that has vanished is not counted as changed, yet the call still has an effect on the
  // model, as the next checks show.
  EXPECT_EQ(p.CheckForChangedFiles(), 0);
  // The class of the vanished file is gone from the model and the class list file at once.
  EXPECT_TRUE(p.classes.empty());
  const std::string cle = project.dir.read("t.cle");
  EXPECT_NE(cle.find("Count=0"), std::string::npos) << cle;
  EXPECT_EQ(p.FindLibraryBase("CTDlg"), "");
}

TEST(HookwrightWriteBack, AFailedReplacementLeavesTheFilesAndSaysWhereTheNewTextIs) {
  Project project({{"t.rc", kScript}, {"t.h", kHeader}, {"t.cpp", kSource}});
  TestHost host;
  cProjectParser p(host);
  ASSERT_TRUE(p.LoadProject(project.prj()));
  // A read-only header cannot be replaced.
  ASSERT_EQ(chmod(project.dir.host("t.h").c_str(), 0444), 0);
  std::string why;
  EXPECT_EQ(p.AddHandlerForMessage(*p.classes[0], "", "WM_CLOSE", why), 1);
  ASSERT_EQ(host.messages.size(), 1u);
  const std::string& m = host.messages[0];
  EXPECT_EQ(m.rfind("Error : failed to rename file. The new text of ", 0), 0u) << m;
  size_t in = m.find(" is in ");
  ASSERT_NE(in, std::string::npos);
  // " is in " is seven characters long, so the path starts at in + 7. Taking 8 off the remaining
  // length also drops the full stop that ends the message.
  std::string work = m.substr(in + 7, m.size() - in - 8);
  // The message gives a path with backslashes, while the test directory reads by name, so just the
  // last part is used.
  std::string leaf = work.substr(work.find_last_of('\\') + 1);
  EXPECT_NE(project.dir.read(leaf).find("afx_msg void OnClose();"), std::string::npos) << leaf;
  EXPECT_EQ(Read(project.dir, "t.h"), kHeader);
  // The source was not at fault but is unchanged too: when the header cannot be replaced, the pair
  // stays as it was. The body remains pending until the SaveAll below, once the header can be
  // written again.
  EXPECT_EQ(Read(project.dir, "t.cpp"), kSource);
  EXPECT_EQ(p.classes[0]->methods.back()->bodyPending, 1);
  ASSERT_EQ(chmod(project.dir.host("t.h").c_str(), 0644), 0);
  EXPECT_TRUE(p.SaveAll());
  EXPECT_NE(Read(project.dir, "t.cpp").find("void CTDlg::OnClose()"), std::string::npos);
}

TEST(HookwrightModel, LookupsAndRereadsFollowTheirRules) {
  // The maps form a chain, CA to CB to CDialog, and a loop, CC to CD and back. The walk for CA has
  // to pass through CB to the first base that is not a class of the project.
  Project project({{"t.rc", kScript},
                   {"t.h", "//{{AFX_MSG(CA)\n//}}AFX_MSG\n//{{AFX_MSG(CB)\n//}}AFX_MSG\n//{{AFX_MSG(CC)\n//}}AFX_MSG\n"
                           "//{{AFX_MSG(CD)\n//}}AFX_MSG\n"},
                   {"t.cpp", "BEGIN_MESSAGE_MAP(CA, CB)\nEND_MESSAGE_MAP()\nBEGIN_MESSAGE_MAP(CB, CDialog)\n"
                             "END_MESSAGE_MAP()\nBEGIN_MESSAGE_MAP(CC, CD)\nEND_MESSAGE_MAP()\n"
                             "BEGIN_MESSAGE_MAP(CD, CC)\nEND_MESSAGE_MAP()\n"}});
  // In a subdirectory and not listed in the project file, so its dialog can come only from the
  // explicit ReparseFile call below.
  project.dir.write("res/app.rc2", "IDD_Z DIALOG 0, 0, 1, 1\nBEGIN\nEND\n");
  TestHost host;
  cProjectParser p(host);
  ASSERT_TRUE(p.LoadProject(project.prj()));
  EXPECT_EQ(p.FindLibraryBase("CA"), "CDialog");
  EXPECT_EQ(p.FindLibraryBase("CNone"), "");
  // The result does not matter; the test would hang here if the walk did not end.
  p.FindLibraryBase("CC");  // a base-class cycle ends the walk
  EXPECT_EQ(p.classes[0]->FileNamesText(), "t.h, t.cpp");
  // A file is read again only when its time of last write changed; any name holding ".RC" is a script.
  const std::string source = p.MakeProjectPath("T.CPP");
  EXPECT_EQ(p.ReparseFile(source), 1);
  EXPECT_EQ(p.ReparseFile(source), 0);
  // The path is in capitals while the file on disk is in lower case, so the name has to be found
  // without regard to case. Afterwards the dialog list holds IDD_Z alone, without the IDD_T of
  // t.rc.
  EXPECT_EQ(p.ReparseFile(p.MakeProjectPath("RES\\APP.RC2")), 1);
  ASSERT_EQ(p.dialogs.size(), 1u);
  EXPECT_EQ(p.dialogs[0]->dialogId, "IDD_Z");
  EXPECT_EQ(p.ReparseFile(p.MakeProjectPath("T.H")), 0);
}

}  // namespace
