// The class wizard's automation side: the token scanner, the file edit list, Add Class with its
// templates and the object description writer, against the C++ compiler, widl and Python's uuid.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "dbgutil.h"
#include "hwauto.h"
#include "hwtestkit.h"
#include "pftest.h"

namespace {

namespace fs = std::filesystem;

// One scanned token: its code and its text exactly as read, blanks and line feeds inside a phrase
// included.
struct Token {
  int token;
  std::string text;
};

// Scans the whole input into a list. The end code stops the loop and is not stored. The offset and
// line number are read from the lexer only after that, so they describe the complete input, not
// the last token. A caller that needs neither passes nothing.
std::vector<Token> Scan(const std::string& input, long* offset = nullptr, int* lines = nullptr) {
  CTextLexer lexer(input);
  std::vector<Token> out;
  for (int t; (t = lexer.NextToken()) != ltEnd;) out.push_back({t, lexer.TokenText()});
  if (offset) *offset = lexer.offset;
  if (lines) *lines = lexer.lineNumber;
  return out;
}

// Writes a token list as one line to compare: code, colon, text and a blank after each token.
// Expected strings therefore end in a blank, and the scope operator, code 6 with text "::", shows
// as "6:::".
std::string Shown(const std::vector<Token>& tokens) {
  std::string s;
  for (const Token& t : tokens) s += std::to_string(t.token) + ":" + t.text + " ";
  return s;
}

// Each row gives an input and its complete token list. The longest match decides: "class1" is one
// word (46), not the keyword class (7) followed by "1". The marker "//{{" is a single token (24),
// but a blank after the slashes gives a comment start (1) and two separate braces (9). A phrase
// such as "short FAR *" is one token whose text keeps its inner blanks, and "shortFAR*" without
// the blank is only a word and a star.
TEST(HookwrightScanner, TokensByTheLongestMatch) {
  struct Case {
    const char* input;
    const char* tokens;
  } cases[] = {
      {"classes class1 enumx class", "46:classes 46:class1 46:enumx 7:class "},
      {"a::b ::::", "46:a 6::: 46:b 6::: 6::: "},
      {"//{{AFX_MSG(CMyDlg)\n", "24://{{ 46:AFX_MSG 11:( 46:CMyDlg 12:) 15:\n "},
      {"// {{AFX_MSG(CMyDlg)\n", "1:// 9:{ 9:{ 46:AFX_MSG 11:( 46:CMyDlg 12:) 15:\n "},
      {"//}}AFX_ODL_CLASS", "25://}} 46:AFX_ODL_CLASS "},
      {"const CY& x", "46:const 46:CY 46:& 46:x "},
      {"123", "46:1 46:2 46:3 "},
      {"#if A\n#ifdef B\n#ifndef C\n  #else\n\t#endif\n", "20:#if 46:A 15:\n 20:#ifdef 46:B 15:\n 20:#if 46:ndef 46:C 15:\n 21:  #else 15:\n 22:\t#endif 15:\n "},
      {"#define X\nx #if\n", "1:# 46:define 46:X 15:\n 46:x 46:# 46:if 15:\n "},
      {"short FAR * long FAR* BSTR  FAR\t*", "28:short FAR * 29:long FAR* 34:BSTR  FAR\t* "},
      {"LPDISPATCH FAR *VARIANT FAR*", "35:LPDISPATCH FAR * 38:VARIANT FAR* "},
      {"const VARIANT FAR& shortFAR*", "27:const VARIANT FAR& 46:shortFAR 46:* "},
      {"\"a\\\"b\" \"open", "40:\"a\\\"b\" 46:\" 46:open "},
      {"/* \" */ x \" y", "2:/* 40:\" */ x \" 46:y "},
      {"$(string)$(expr)$(clause)$(resource)$()$(", "42:$(string) 43:$(expr) 44:$(clause) 45:$(resource) 41:$() 46:$ 11:( "},
      {"== != [] += -= *= /= ^= &= |= =", "46:== 46:!= 46:[] 46:+= 46:-= 46:*= 46:/= 46:^= 46:&= 46:|= 46:= "},
      {"public protected private virtual enum struct union 'x';,{}",
       "8:public 8:protected 8:private 8:virtual 17:enum 18:struct 19:union 13:' 46:x 13:' 5:; 23:, 9:{ 10:} "},
      {"a */ b:c", "46:a 3:*/ 46:b 4:: 46:c "},
  };
  // The input is added to the failure text, since the token string alone does not tell which row
  // failed.
  for (const Case& c : cases) EXPECT_EQ(Shown(Scan(c.input)), c.tokens) << c.input;
}

// The two ways of counting differ on purpose. Line feeds swallowed inside a phrase leave the line
// number alone, whereas the offset counts every byte, carriage returns and blanks included. Code
// that edits a file by offset depends on the second.
TEST(HookwrightScanner, PhrasesOverLineFeedsCountNoLineAndOffsetCountsEveryByte) {
  long offset = 0;
  int lines = 0;
  std::vector<Token> t = Scan("const\r\n CY\nFAR &", &offset, &lines);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].token, ltConstCyFarRef);
  // The phrase spans two line feeds, yet the number is still the starting value 1, because only
  // line feeds returned as tokens raise it.
  EXPECT_EQ(lines, 1);
  const std::string text = "x\r\n  y \t\r\n";
  t = Scan(text, &offset, &lines);
  EXPECT_EQ(Shown(t), "46:x 15:\n 46:y 15:\n ");
  EXPECT_EQ(offset, static_cast<long>(text.size()));
  // Two line feed tokens raise the starting 1 to 3. The offset above is 10: two visible
  // characters, two carriage returns, two line feeds, three blanks and a tab.
  EXPECT_EQ(lines, 3);
}

// Covers the reader that passes over comments, then the limits of the buffers: tokens cut by a
// refill, a token too long to hold, and a text too long for the caller's array.
TEST(HookwrightScanner, ReadItemSkipsCommentsAndLongInputCrossesTheBuffer) {
  CTextLexer lexer("/* a b */ word // rest\nnext");
  char text[CLexer::kItemText];
  EXPECT_EQ(lexer.ReadItem(text), ltWord);
  EXPECT_STREQ(text, "word");
  // The line feed that ends a // comment is not part of the comment: it still comes back as a
  // token, so a caller working line by line does not lose the line end.
  EXPECT_EQ(lexer.ReadItem(text), ltNewLine);
  EXPECT_STREQ(text, "\n");
  EXPECT_EQ(lexer.ReadItem(text), ltWord);
  EXPECT_STREQ(text, "next");
  EXPECT_EQ(lexer.ReadItem(text), ltEnd);

  // 40,000 bytes: tokens that straddle the 8192-byte reads still come whole, offsets stay exact.
  std::string big;
  while (big.size() < 40000) big += "identifier_" + std::to_string(big.size()) + " ::\n";
  CTextLexer longLexer(big);
  size_t words = 0;
  for (int tok; (tok = longLexer.NextToken()) != ltEnd;) {
    if (tok == ltWord) {
      ++words;
      // The offset stands just behind the token, so taking off the length of its text gives its
      // start. Comparing the input there proves both the text and the position for each word, also
      // after a refill. The assertion stops at the first mismatch, as all later offsets would be
      // wrong too.
      ASSERT_EQ(big.compare(static_cast<size_t>(longLexer.offset) - longLexer.TokenText().size(),
                            longLexer.TokenText().size(), longLexer.TokenText()),
                0);
    }
  }
  EXPECT_EQ(static_cast<size_t>(longLexer.offset), big.size());
  EXPECT_FALSE(longLexer.failed);
  // Guards against a loop that checked nothing. A line is at most 20 bytes long and holds one
  // word, so 40,000 bytes give at least 2,000 words.
  EXPECT_GT(words, 1000u);

  // A string longer than the whole buffer cannot be scanned: the scan ends and says so.
  CTextLexer tooLong("\"" + std::string(CLexer::kBufferSize + 10, 'a') + "\"");
  // The end code alone does not mean that the input was read to its end. A caller has to look at
  // the failed flag as well, or it takes a scan that broke off for a complete one.
  EXPECT_EQ(tooLong.NextToken(), ltEnd);
  EXPECT_TRUE(tooLong.failed);
  // A text of 100 characters is copied as 79 and a zero.
  CTextLexer wide(std::string(100, 'w'));
  // The cut concerns only the copy in the caller's array; the token code is still that of a whole
  // word. Two names that agree in their first 79 characters look the same when read this way.
  EXPECT_EQ(wide.NextTokenText(text), ltWord);
  EXPECT_EQ(std::string(text), std::string(79, 'w'));
}

// Texts collected by the hook below. The list outlives a test, so a test clears it before the
// calls it wants to observe.
std::vector<std::string> g_editAsserts;
// A null text is recorded as an empty one, because a std::string must not be built from a null
// pointer.
void RecordEditAssert(const char* text, const char*, long) { g_editAsserts.push_back(text ? text : ""); }

// An edit is an offset in the unchanged text, the number of bytes to remove there, and the bytes
// to insert with their length. Offsets refer to the original throughout, so edits can be added in
// any order without being adjusted for one another. The first half applies lists to strings, the
// second commits them to files.
TEST(HookwrightEditList, ChangesApplyInOffsetOrderAndReplaceTheFileInOneStep) {
  cEditList list;
  list.AddEdit(3, 0, "B", 1);
  list.AddEdit(0, 0, "<", 1);
  list.AddEdit(3, 0, "C", 1);  // same offset: after B
  list.AddEdit(5, 2, nullptr, 0);  // removal only
  list.AddEdit(4, 0, nullptr, 0);  // nothing: not recorded
  list.AddEdit(9, 0, ">", 1);      // the length: appended
  // Six calls were made and five edits are held, as the one that neither removes nor inserts was
  // dropped.
  EXPECT_EQ(list.Edits().size(), 5u);
  std::string out;
  ASSERT_TRUE(list.ApplyEdits(out, "012345678"));
  // Traced: "<" at 0, then "012", then "B" and "C" at 3 in the order they were added, then "34",
  // then "56" removed at 5, then "78", and ">" at 9, the length of the text.
  EXPECT_EQ(out, "<012BC3478>");

  // Overlapping changes are an internal error, not a corrupted file.
  cEditList overlap;
  // This edit removes bytes 2 to 6, and the next one wants to insert at 4, inside the removed
  // stretch. No order of the two gives a meaningful result, so applying must fail.
  overlap.AddEdit(2, 5, "x", 1);
  overlap.AddEdit(4, 0, "y", 1);
  LogHook old = SetLogHook(RecordEditAssert);
  g_editAsserts.clear();
  EXPECT_FALSE(overlap.ApplyEdits(out, "0123456789"));
  // The earlier hook is put back before the result is checked, so that messages of later tests do
  // not end up in this list.
  SetLogHook(old);
  EXPECT_EQ(g_editAsserts, std::vector<std::string>{"numbytes > 0"});

  pftest::TempDir dir;
  dir.write("crlf.txt", "one\r\ntwo\r\n");
  dir.write("lf.txt", "one\ntwo\n");
  dir.write("same.txt", "keep\n");
  cFileEditList crlf(dir.win("crlf.txt"));
  // Offset 5 is the start of the second line, behind "one", CR and LF. The inserted text has a
  // bare line feed and is written with CR LF, as the file uses; the appended text already has CR
  // LF and its CR is not doubled.
  crlf.AddEdit(5, 0, "new\n", 4);
  crlf.Append("end\r\n", 5);
  ASSERT_TRUE(crlf.Commit());
  EXPECT_EQ(dir.read("crlf.txt"), "one\r\nnew\r\ntwo\r\nend\r\n");
  cFileEditList lf(dir.win("lf.txt"));
  // The other direction: bytes 4 to 6, "two", are replaced, and the CR of the new text is dropped
  // because the file uses line feeds. The old line end was not part of the removal, so an empty
  // line follows the "2".
  lf.AddEdit(4, 3, "2\r\n", 3);
  ASSERT_TRUE(lf.Commit());
  EXPECT_EQ(dir.read("lf.txt"), "one\n2\n\n");
  struct stat before {};
  ASSERT_EQ(stat(dir.host("same.txt").c_str(), &before), 0);
  cFileEditList none(dir.win("same.txt"));
  ASSERT_TRUE(none.Commit());  // rewritten through a work file, unchanged
  EXPECT_EQ(dir.read("same.txt"), "keep\n");
  struct stat after {};
  ASSERT_EQ(stat(dir.host("same.txt").c_str(), &after), 0);
  // A different inode shows that the name now belongs to a new file put in place of the old one.
  // Writing into the existing file would have kept the number, and an interruption could then
  // leave it half written.
  EXPECT_NE(before.st_ino, after.st_ino);
  // The complete folder listing proves that no work file is left behind after the commits.
  EXPECT_EQ(hwtest::FilesOf(dir.host()), (std::vector<std::string>{"crlf.txt", "lf.txt", "same.txt"}));

  // A folder nobody may write into: the file stays and the caller learns why.
  if (geteuid() != 0) {
    // The file is written while the folder still permits it. The folder's rights are then taken
    // away, not the file's, so what fails is the creation of the work file. The superuser is not
    // bound by these rights, hence the condition around the block.
    dir.write("ro/file.txt", "text\n");
    chmod(dir.host("ro").c_str(), 0555);
    cFileEditList locked(dir.win("ro\\file.txt"));
    locked.Append("more\n", 5);
    std::string problem;
    EXPECT_FALSE(locked.Commit(&problem));
    EXPECT_NE(problem.find("cannot create a work file"), std::string::npos) << problem;
    // The write right has to come back, since removing the file from the folder later needs it.
    chmod(dir.host("ro").c_str(), 0755);
    EXPECT_EQ(dir.read("ro/file.txt"), "text\n");
  }
}

// ---- dispatch tables and formatters ----

struct QuietHost : iHookwrightHost {
  // The message texts in the order they were shown; captions and button sets are not kept.
  std::vector<std::string> messages;
  // Records the text and answers OK at once, so that no window waits for a user during a test.
  int ShowMessage(const char*, const char* text, unsigned) override {
    messages.push_back(text);
    return IDOK;
  }
  // Agrees without touching the name, so the caller goes on with the one it proposed.
  bool AskFunctionName(std::string&) override { return true; }
};

// The tables are searched from the top, so the order of their rows is part of the behaviour. Codes
// 2, 22 and 23 all carry the name VT_I2, and looking that name up must give 2. Sorting or tidying
// the rows would change such answers.
TEST(HookwrightDispatch, TheTypeTablesKeepTheirOrderAndOddRows) {
  // Codes 20 to 24 answer the names and types they are told with; a name finds its first row.
  EXPECT_STREQ(VtName(21), "VT_I8");
  EXPECT_STREQ(VtName(22), "VT_I2");
  EXPECT_STREQ(VtName(23), "VT_I2");
  EXPECT_STREQ(VtCType(20), "double");
  EXPECT_EQ(VtFromVtName("VT_I2"), 2);
  EXPECT_EQ(VtFromVtName("VT_EMPTY"), 0);
  // Minus one means not found. Zero cannot serve for that, as it is the valid code of VT_EMPTY
  // just above.
  EXPECT_EQ(VtFromVtName("VT_NOPE"), -1);
  std::string vt;
  // Answers the type code and hands the matching type name back through the second argument.
  EXPECT_EQ(VtFromCType("double", vt), 5);
  EXPECT_EQ(vt, "VT_R8");
  EXPECT_EQ(VtFromCType("unsigned short", vt), 18);
  EXPECT_EQ(VtFromCType("CString", vt), 8);
  EXPECT_EQ(VtFromCType("", vt), -1);  // the rows without a C++ type are never found by one
  // A failed lookup empties the name, so no name from an earlier call can be mistaken for the
  // answer.
  EXPECT_EQ(vt, "");
  // The names cover plain codes only: 0x4003 is the code 3 with the by-reference flag 0x4000, and
  // the flag is not stripped before the search.
  EXPECT_STREQ(VtName(0x4003), "<unknown vartype>");
  // An argument code by reference is the plain code plus 64, here 3 + 64 = 67. The value 255
  // stands for "no such argument", be it a type without an argument form, one without a reference
  // form, or an unknown code.
  EXPECT_EQ(ArgCodeForVt(3, true), 67);
  EXPECT_EQ(ArgCodeForVt(23, false), 255);
  EXPECT_EQ(ArgCodeForVt(16, true), 255);
  EXPECT_EQ(ArgCodeForVt(99, false), 255);
  EXPECT_EQ(ArgCodeFromCText("LPCSTR"), 8);
  EXPECT_STREQ(ArgVtsName(8), "VTS_BSTR");
  EXPECT_STREQ(ArgCText(255), "<unknown argtype>");
  std::string text;
  // Translates a scanner token into an argument code and replaces the text with the type's
  // spelling.
  EXPECT_EQ(ArgFromToken(ltConstVariantFarRef, text), 12);
  EXPECT_EQ(text, "const VARIANT FAR&");
  EXPECT_EQ(ArgFromToken(ltWord, text), 0);  // the first row with the word token
  // 73 is 64 + 9, a dispatch pointer by reference, which is why the written type has two stars.
  EXPECT_STREQ(OdlArgType(73), "IDispatch **");
  EXPECT_STREQ(OdlArgType(77), "IUnknown **");  // by reference, as VTS_PUNKNOWN
  EXPECT_STREQ(OdlVarType(1), "Invalid");
}

// One entry is built up step by step and formatted after each stage, so the expectations depend on
// the order of the calls. The identifier check and the conflict check between entries follow.
TEST(HookwrightDispatch, FormattersAndIdentifiers) {
  cDispatchEntry e;
  // The external name may arrive with the quotes it has in a source file; the entry stores it
  // without them.
  e.Init(dkFunction, "\"F\"", "F", "VT_I4", nullptr, 1);
  EXPECT_EQ(e.externalName, "F");
  std::string out;
  e.FormatVtsList(out);
  // An entry without parameters yields the single word without a blank. A filled list ends every
  // name with a blank, as the later expectations show, so the two forms must not be compared
  // carelessly.
  EXPECT_EQ(out, "VTS_NONE");
  e.AddParam(0, "none");  // VTS_NONE adds nothing
  e.AddParam(3, "a");
  e.AddParam(12, "v");
  e.FormatArgumentNames(out);
  // A VARIANT parameter is declared as a const reference, but in the argument list it appears with
  // its address taken, whereas the long goes by its plain name.
  EXPECT_EQ(out, "a, &v");
  e.FormatParamDeclarations(out);
  EXPECT_EQ(out, "long a, const VARIANT FAR& v");
  e.FormatVtsList(out);
  EXPECT_EQ(out, "VTS_I4 VTS_VARIANT ");
  cDispatchEntry get;
  get.Init(dkPropertyEx, "Count", "Count", nullptr, "", 2);
  get.SetVt(2, false);
  // No parameter was added to this entry: for a property with get and set functions the list names
  // the type of the property itself.
  get.FormatVtsList(out);
  EXPECT_EQ(out, "VTS_I2 ");
  // Returns the combined code: 29 is 0x1D, and the by-reference flag 0x4000 makes it 0x401D.
  EXPECT_EQ(get.SetVt(29, true), 0x401D);
  // An unknown type name is not stored as some default; the entry refuses it with the parser's
  // exception, so callers of Init must be ready for one.
  EXPECT_THROW(e.Init(dkProperty, "X", "m_x", "VT_NOPE", nullptr, 1), cParserException);

  QuietHost host;
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"", false}, {"a-b", false}, {"_a1", true}, {"1a", false}, {"A", true}, {"a\xe9", false}};
  // Letters, digits and underscores are accepted, with no digit in front. The last row shows that
  // a letter beyond ASCII is refused, whatever the locale would say about it.
  for (const Case& c : cases) EXPECT_EQ(IsValidIdentifier(host, c.text, true), c.valid) << c.text;
  // The empty text has to remain the first row, as the first message recorded is compared with the
  // one for an empty name.
  EXPECT_EQ(host.messages.front(), "Invalid identifier \"\" specified.");

  // A new entry clashes by external name, member name or set function.
  cDispatchMap map("CObj");
  map.AddEntry(dkPropertyEx, "Shade", "GetShade", "VT_I4", "SetShade", 1);
  cDispatchEntry other;
  other.Init(dkPropertyEx, "Tint", "GetTint", "VT_I4", "SetShade", 1);
  // The external names and the get functions differ; the shared SetShade alone is enough for a
  // conflict.
  EXPECT_TRUE(map.HasConflict(other));
  other.Init(dkPropertyEx, "Tint", "GetTint", "VT_I4", "SetTint", 1);
  // Only the set function was changed since the check before, which shows that it alone caused the
  // conflict.
  EXPECT_FALSE(map.HasConflict(other));
}

// ---- the messages ----

// Every message of Add Class, the dispatch readers, the property and method dialogs and the
// automation client, as the sources spell them (C escapes and all; a long one in two pieces).
TEST(HookwrightMessages, EveryMessageStandsVerbatimInTheSources) {
  // The raw strings hold the quotes and escapes as they stand in the source text and are compared
  // byte for byte. Rewording a message, or splitting its literal at another place, therefore needs
  // the same change here.
  const char* const messages[] = {
    R"TXT("Please select a base class first")TXT",
    R"TXT("Please provide a name for the class first.")TXT",
    R"TXT("Please provide a legal class name first.")TXT",
    R"TXT("Please change the class name first.")TXT",
    R"TXT("This class name is already in use. Please choose another class name.")TXT",
    R"TXT("Invalid External Name. Please correct it first.")TXT",
    R"TXT("Please select a dialog id first.")TXT",
    R"TXT("Note: you should go to Formwright, add the dialog resource, and then use the \"Add Class\" function ")TXT",
    R"TXT("again.  Otherwise, the dialog class will be created with an invalid ID.  Continue anyway?")TXT",
    R"TXT("Error : Insufficient disk space. Please free up disk space on this drive and try again.")TXT",
    R"TXT("Unable to generate OLE Class ID")TXT",
    R"TXT("Class generation failed.")TXT",
    R"TXT("Error : Can not find stdafx.h.")TXT",
    R"TXT("File open error : Can not open stdafx.h for writing.")TXT",
    R"TXT("I/O Error : Error writing to file.")TXT",
    R"TXT("Error: Failed to create GUID. CoCreateGuid() returned %lx")TXT",
    R"TXT("Syntax Error :  Illegal characters %s\nFile : %s\nText : %s")TXT",
    R"TXT("Synrax Error : Unknown Macro %s\nFile : %s\nText : %s")TXT",
    R"TXT("Syntax Error : Illegal parameter %s\nFile : %s\nText : %s")TXT",
    R"TXT("Syntax Error : Illegal Vartype %s\nFile : %s\nText : %s")TXT",
    R"TXT("Type %s is not supported by OLE Automation\nFile : %s\nText : %s")TXT",
    R"TXT("%s type don't match.")TXT",
    R"TXT("Function %s : Argument type don't match")TXT",
    R"TXT("Function %s : The size of parameter list is different from Dispatch Map")TXT",
    R"TXT("Failed to open document.")TXT",
    R"TXT("Invalid identifier %s specified.")TXT",
    R"TXT("%s already exist, do you want to append to the end of file?")TXT",
    R"TXT("Please enter an external name")TXT",
    R"TXT("Please enter an internal name")TXT",
    R"TXT("You need to select a type for this method.")TXT",
    R"TXT("The method already has a parameter name %s, please enter a different name")TXT",
    R"TXT("You need to select a parameter type")TXT",
    R"TXT("Please enter a method name.")TXT",
    R"TXT("The function name already exists, please enter a different name.")TXT",
    R"TXT("The property name already exists, please enter a different name.")TXT",
    R"TXT("Please select a type library file first.")TXT",
    R"TXT("Please enter a file name.")TXT",
    R"TXT("Out ouf Memory.")TXT",
    R"TXT("One or more of the arguments is invalid.")TXT",
    R"TXT("The type library could not be opened.")TXT",
    R"TXT("The type library has an old format.")TXT",
    R"TXT("Can't load type library DLL.")TXT",
    R"TXT("Can't read type information.")TXT",
    R"TXT("Automation client correctly generated.")TXT",
    R"TXT("// Function '%s' can't be created because it has invalid or unsupported type(s).\r\n")TXT",
  };
  // All .cpp files of both folders are joined and searched as one text. Headers are not read, so a
  // message moved into a header counts as absent.
  std::string sources;
  for (const char* folder : {"/engine", "/shell"})
    for (const auto& e : fs::directory_iterator(std::string(HW_SOURCE_DIR) + folder))
      if (e.path().extension() == ".cpp") sources += hwtest::ReadHost(e.path().string());
  for (const char* m : messages) EXPECT_NE(sources.find(m), std::string::npos) << m;
}

// widl with wine's IDL headers and the standard OLE type libraries; empty folders when something
// is missing (the tests that need it skip themselves).
struct Widl {
  // The folder with oaidl.idl and the folder with the standard type libraries. Both are needed,
  // and an empty string marks the one that was not found.
  std::string headers, libraries;
  bool Ready() const { return !headers.empty() && !libraries.empty(); }
  // widl -t on an IDL file of the folder, writing the type library there.
  pftest::RunResult Compile(const pftest::TempDir& dir, const std::string& idl, const std::string& tlb) const {
    // Error output is merged into the normal output so that a failure can print widl's complaints.
    // The tool runs inside the test folder, so the file names are given relative to it.
    pftest::RunOptions o;
    o.err = pftest::RunOptions::kWithOut;
    o.cwd = dir.host();
    return pftest::Run({"widl", "-t", "-I" + headers, "-I.", "-L", libraries, "-o", tlb, idl}, o);
  }
};

// Leaves both folders empty when the tool itself is absent, so Ready covers the tool and its files
// in one check. When several of the candidate folders exist, the last one wins.
Widl FindWidl() {
  Widl w;
  if (!pftest::HaveTool("widl")) return w;
  for (const char* d : {"/usr/include/wine/wine/windows", "/usr/include/wine/windows"})
    if (fs::exists(std::string(d) + "/oaidl.idl")) w.headers = d;
  for (const char* d : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/wine/x86_64-windows"})
    if (fs::exists(std::string(d) + "/stdole32.tlb") && fs::exists(std::string(d) + "/stdole2.tlb")) w.libraries = d;
  return w;
}

// ---- Add Class against the compiler ----

// What the class templates use of the class library, on top of the handlers' stub header.
const char kTemplateStub[] = R"(
#define BASED_CODE
#define _AFX_NO_RICHEDIT_SUPPORT
typedef unsigned long DWORD;
typedef unsigned long COLORREF;
typedef const char* LPCTSTR;
struct LOGFONT {};
typedef LOGFONT* LPLOGFONT;
struct CREATESTRUCT {};
typedef CREATESTRUCT* LPCREATESTRUCT;
struct CCreateContext {};
struct CSize { CSize() {} CSize(int, int) {} int cx, cy; };
struct CArchive { BOOL IsStoring() { return TRUE; } };
enum { OFN_HIDEREADONLY = 1, OFN_OVERWRITEPROMPT = 2, CF_EFFECTS = 1, CF_SCREENFONTS = 2, PD_ALLPAGES = 1,
       PD_USEDEVMODECOPIES = 2, PD_NOPAGENUMS = 4, PD_HIDEPRINTTOFILE = 8, PD_NOSELECTION = 16, MM_TEXT = 1 };
#define DECLARE_DYNAMIC(c)
#define IMPLEMENT_DYNAMIC(c, b)
#define DECLARE_SERIAL(c)
#define IMPLEMENT_SERIAL(c, b, n)
struct CDocument : CCmdTarget { virtual BOOL OnNewDocument() { return TRUE; } virtual void Serialize(CArchive&) {} };
struct CColorDialog : CDialog { CColorDialog(COLORREF, DWORD, CWnd*) {} };
struct CFileDialog : CDialog { CFileDialog(BOOL, LPCTSTR, LPCTSTR, DWORD, LPCTSTR, CWnd*) {} };
struct CFontDialog : CDialog { CFontDialog(LPLOGFONT, DWORD, CDC*, CWnd*) {} };
struct CPrintDialog : CDialog { CPrintDialog(BOOL, DWORD, CWnd*) {} };
struct CPropertyPage : CDialog { explicit CPropertyPage(UINT) {} };
struct CPropertySheet : CWnd { CPropertySheet(UINT, CWnd*, UINT) {} CPropertySheet(LPCTSTR, CWnd*, UINT) {} };
struct CFrameWnd : CWnd {};
struct CMDIChildWnd : CFrameWnd {};
struct CFormView : CView { explicit CFormView(UINT) {} };
struct CScrollView : CView { virtual void OnInitialUpdate() {} void SetScrollSizes(int, CSize) {} };
struct CSplitterWnd : CWnd { BOOL Create(CWnd*, int, int, CSize, CCreateContext*) { return TRUE; } };
)";

// The automation part of the class library.
const char kAfxdispStub[] = R"(#pragma once
struct CCmdTargetAutomation {};
inline void AfxOleLockApp() {}
inline void AfxOleUnlockApp() {}
#define EnableAutomation() ((void)0)
#define DECLARE_OLECREATE(c) static const char* const hwExternal;
#define IMPLEMENT_OLECREATE(c, n, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  const char* const c::hwExternal = n; static const unsigned hwClassId_##c[] = {l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8}
#define DECLARE_DISPATCH_MAP() static const int* GetDispatchMap();
#define BEGIN_DISPATCH_MAP(c, b) const int* c::GetDispatchMap() { static const int ids[] = {0,
#define END_DISPATCH_MAP() 0}; return ids; }
)";

TEST(HookwrightAddClass, EveryTemplateCompilesWithAndWithoutAutomation) {
  if (!pftest::HaveTool("g++")) GTEST_SKIP() << "g++ is missing";
  pftest::TempDir dir;
  hwtest::CopyFixture(dir);
  std::string stub = hwtest::kStubHeader;
  // The extra declarations go in just before the first DDX function: behind the base classes they
  // derive from. If that function were renamed in the stub header, find would return npos and
  // insert would throw.
  stub.insert(stub.find("void DDX_Text"), kTemplateStub);
  dir.write("stdafx.h", stub);
  // Automation adds an include of this header to stdafx.h, which every generated source reads, so
  // without it none of them would compile.
  dir.write("afxdisp.h", kAfxdispStub);
  dir.write("afxext.h", "#pragma once\n#define __AFXEXT_H__\n");
  std::vector<std::string> sources;
  for (int i = 0; i < 16; ++i) {
    for (int automated = 0; automated < 2; ++automated) {
      if (automated && !ClassTypeAllowsAutomation(i)) continue;
      std::string name = "CGen" + std::to_string(i) + (automated ? "Auto" : "");
      std::string file = "gen" + std::to_string(i) + (automated ? "a" : "") + ".cpp";
      // For type 3 the plain round makes CGen3 in gen3.cpp and the automated one CGen3Auto in
      // gen3a.cpp. The different names keep the two rounds from appending to each other's files. A
      // dialog id is passed only to types that need one, and an external name only where the type
      // can be created from outside.
      std::string line = "--fixed-guids add-class app.prj " + std::string(GetClassTypeName(i)) + " " + name +
                         (ClassTypeNeedsDialog(i) ? " IDD_OLD" : "") + " --file=" + file +
                         (automated ? " --automation" : "") +
                         (automated && ClassTypeAllowsCreatable(i) ? " --creatable=Gen" + std::to_string(i) : "");
      pftest::RunResult ran = hwtest::RunHwcli(dir, line);
      ASSERT_TRUE(ran.ok()) << line << "\n" << ran.out;
      sources.push_back(file);
    }
  }
  // Two classes in one pair of files: the second is appended without banner or includes.
  ASSERT_TRUE(hwtest::RunHwcli(dir, "add-class app.prj CWnd CSecondWnd --file=gen14.cpp").ok());
  pftest::RunOptions options;
  options.err = pftest::RunOptions::kWithOut;
  for (const std::string& source : sources) {
    // Only the syntax and types are checked and nothing is linked, so the stubs need no working
    // bodies.
    pftest::RunResult compiled =
        pftest::Run({"g++", "-std=c++17", "-fsyntax-only", "-I", dir.host(), dir.host(source)}, options);
    EXPECT_TRUE(compiled.ok()) << source << "\n" << compiled.out << dir.read(source);
  }
  std::string appended = dir.read("gen14.cpp");
  EXPECT_EQ(appended.find("// gen14.cpp : implementation file"), 0u);
  // The first banner is 34 characters long, so a search from 40 can only find a second one.
  EXPECT_EQ(appended.find("implementation file", 40), std::string::npos);
  EXPECT_NE(appended.find("CSecondWnd::CSecondWnd()"), std::string::npos);
  // stdafx.h got the automation include once, on a line of its own.
  std::string stdafx = dir.read("stdafx.h");
  // First and last occurrence being equal means one at most; the next check, which needs a match,
  // rules out none.
  EXPECT_EQ(stdafx.find("#include <afxdisp.h>"), stdafx.rfind("#include <afxdisp.h>"));
  EXPECT_NE(stdafx.find("\n#include <afxdisp.h>\n"), std::string::npos);
}

// GUID texts of the .odl and class ids of IMPLEMENT_OLECREATE as made by CoCreateGuid: Python's
// uuid reads each as version 4, all distinct.
TEST(HookwrightAddClass, NewGuidsAreRandomVersionFourAndTheOdlCompilesWithWidl) {
  pftest::TempDir dir;
  hwtest::CopyFixture(dir);
  // The project's header is replaced by a minimal one. It cannot simply be left out, as an
  // automated class is refused without stdafx.h.
  dir.write("stdafx.h", "#include <afxwin.h>\n");
  for (const char* line : {"add-class app.prj CCmdTarget CObj --automation --creatable=ab1 --file=obj.cpp",
                           "add-class app.prj CWnd CObjWnd --automation --file=objwnd.cpp",
                           "add-class app.prj CFormView CObjForm IDD_OLD --automation --file=objform.cpp"}) {
    pftest::RunResult ran = hwtest::RunHwcli(dir, line);
    ASSERT_TRUE(ran.ok()) << line << "\n" << ran.out;
  }
  std::string odl = dir.read("app.odl");
  std::vector<std::string> guids;
  // Matches GUID texts in upper case only, the way they appear in the object description.
  std::regex text("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  for (auto it = std::sregex_iterator(odl.begin(), odl.end(), text); it != std::sregex_iterator(); ++it)
    guids.push_back(it->str());
  EXPECT_EQ(guids.size(), 5u) << odl;  // the library, three interfaces, the class object
  std::string obj = dir.read("obj.cpp");
  std::smatch m;
  // The macro must carry eleven hexadecimal numbers: ten followed by a comma and a last one
  // without.
  ASSERT_TRUE(std::regex_search(obj, m, std::regex("IMPLEMENT_OLECREATE\\(CObj,\"ab1\", ((0x[0-9a-f]+, ){10}0x[0-9a-f]+)\\);")))
      << obj;
  std::string id = m[1].str();
  std::vector<std::string> parts;
  const std::regex hex("0x([0-9a-f]+)");
  for (auto it = std::sregex_iterator(id.begin(), id.end(), hex); it != std::sregex_iterator(); ++it)
    parts.push_back((*it)[1].str());
  ASSERT_EQ(parts.size(), 11u);
  // Puts the eleven numbers into the usual text form: 0x1234abcd, 0x12ab, 0x4cde, 0x8f, 0x01 and
  // six more bytes become 1234ABCD-12AB-4CDE-8F01- and twelve digits. The digits are copied as
  // they stand, so this also requires the generator to keep leading zeros.
  std::string asText = parts[0] + "-" + parts[1] + "-" + parts[2] + "-" + parts[3] + parts[4] + "-";
  for (int i = 5; i < 11; ++i) asText += parts[static_cast<size_t>(i)];
  for (char& c : asText) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(odl.find(asText), std::string::npos) << "the class object's GUID is the class id";
  // The list now has six texts of which five are distinct, since this one was already read from
  // the object description.
  guids.push_back(asText);
  if (pftest::HaveTool("python3")) {
    std::vector<std::string> argv = {"python3", "-c",
                                     "import sys, uuid\n"
                                     "u = [uuid.UUID(a) for a in sys.argv[1:]]\n"
                                     "print(all(x.version == 4 and x.variant == uuid.RFC_4122 for x in u), len(set(u)))\n"};
    argv.insert(argv.end(), guids.begin(), guids.end());
    pftest::RunResult py = pftest::Run(argv);
    EXPECT_EQ(py.out, "True 5\n") << py.out;  // the class object's GUID twice
  }

  // Looked up only here, so the checks on the identifiers above still run on a machine without
  // widl.
  const Widl widl = FindWidl();
  if (!widl.Ready()) GTEST_SKIP() << "widl with wine's headers is missing";
  // The object description relies on the basic automation types, so a small wrapper imports them
  // first and then includes it.
  dir.write("check.idl", "import \"oaidl.idl\";\n#include \"app.odl\"\n");
  pftest::RunResult w = widl.Compile(dir, "check.idl", "app.tlb");
  EXPECT_EQ(w.code, 0) << w.out << odl;
  EXPECT_TRUE(fs::exists(dir.host("app.tlb")));
}

// The object description the Automation Server writes for properties and methods of every type
// family compiles with widl, and the type library widl makes lists each entry as the dispatch
// model holds it: the same type, the same parameter codes, ids 1, 2, ... in the map's order.
// widl does not know the type name "Boolean" of the object description language; the check
// file maps it to the automation boolean.
TEST(HookwrightDispatch, TheWrittenObjectDescriptionCompilesAndReadsBackAsTheModel) {
  const Widl widl = FindWidl();
  if (!widl.Ready()) GTEST_SKIP() << "widl with wine's headers is missing";
  pftest::TempDir dir;
  hwtest::CopyFixture(dir);
  std::string prj = dir.read("app.prj");
  const std::string rc = "0 0 0 0 0 \"app.rc\" \"\"\r\n";
  // Both files are entered in the project before the first command creates them. The entry of
  // app.rc serves as the anchor and is kept; if its text were not found, replace would throw.
  prj.replace(prj.find(rc), rc.size(), rc + "0 0 0 0 0 \"obj.cpp\" \"\"\r\n0 0 0 0 0 \"obj.h\" \"\"\r\n");
  dir.write("app.prj", prj);
  // Properties and methods are added in mixed order, method Mix before property color, so that the
  // regrouping of the map is really exercised. The lines run in sequence, as the later ones need
  // the class made by the first.
  for (const char* line :
       {"add-class app.prj CCmdTarget CObj --automation --creatable=Obj --file=obj.cpp",
        "add-method app.prj CObj Mix Mix VARIANT 'LPCSTR s' 'double FAR* pd' 'const VARIANT FAR& v' 'BOOL FAR* pb' "
        "'LPUNKNOWN FAR* pu' 'LPDISPATCH FAR* ppd' 'const CY FAR& c' 'SCODE e' 'DATE FAR* pt' 'BSTR FAR* pbs'",
        "add-property app.prj CObj variable color short", "add-property app.prj CObj getset Visible BOOL",
        "add-method app.prj CObj Quit Quit void", "add-property app.prj CObj variable Title BSTR",
        "add-method app.prj CObj Area Area double 'float w' 'long h' 'LPUNKNOWN u' 'LPDISPATCH d'",
        "add-property app.prj CObj getset Price CY", "add-property app.prj CObj variable Doc LPDISPATCH",
        "add-method app.prj CObj Stamp Stamp DATE 'short FAR* a' 'long FAR* b' 'float FAR* c' 'CY FAR* d' "
        "'SCODE FAR* e' 'VARIANT FAR* f'"}) {
    pftest::RunResult ran = hwtest::RunHwcli(dir, line);
    ASSERT_TRUE(ran.ok()) << line << "\n" << ran.out;
  }
  dir.write("check.idl", "import \"oaidl.idl\";\n#define Boolean VARIANT_BOOL\n#include \"app.odl\"\n");
  pftest::RunResult w = widl.Compile(dir, "check.idl", "app.tlb");
  ASSERT_EQ(w.code, 0) << w.out << dir.read("app.odl");

  // The model: per entry its kind, type and parameters, properties first as the map is regrouped.
  pftest::RunResult model = hwtest::RunHwcli(dir, "dispatch app.prj CObj");
  ASSERT_TRUE(model.ok()) << model.out;
  std::vector<std::string> properties, methods;
  // Takes four parts from each row: external name, kind, type and parameter codes. Kind 2 marks a
  // method; the other rows are counted as properties.
  const std::regex row("row \"DISP_\\w+ : (\\w+)\" \\| kind (\\d) (\\S+) member \\S+ set \"[^\"]*\" flags \\d+ params ?([^\\n]*)");
  for (auto it = std::sregex_iterator(model.out.begin(), model.out.end(), row); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string shown = m[1].str() + " " + m[3].str() + (m[4].str().empty() ? "" : " " + m[4].str());
    (m[2].str() == "2" ? methods : properties).push_back(shown);
  }
  // The counts are fixed by the commands above, five properties and four methods. Without them a
  // pattern that no longer matched would compare two empty lists and pass.
  ASSERT_EQ(properties.size(), 5u) << model.out;
  ASSERT_EQ(methods.size(), 4u) << model.out;
  std::vector<std::string> expected;
  // Builds the lines expected from the type library. The id is the number of lines so far plus
  // one, counted on across both groups, so properties get 1 to 5 and methods 6 to 9. It is
  // inserted behind the name, at the first blank of the text.
  for (const auto* group : {&properties, &methods})
    for (const std::string& e : *group)
      expected.push_back((group == &properties ? "property " : "method ") + e.substr(0, e.find(' ')) + " id " +
                         std::to_string(expected.size() + 1) + e.substr(e.find(' ')));

  pftest::RunResult listing = hwtest::RunHwcli(dir, "typelib app.tlb");
  ASSERT_TRUE(listing.ok()) << listing.out;
  std::vector<std::string> read;
  // Reads the tool's listing of the library. Its ids are hexadecimal and are turned into decimal
  // below to match the expected lines.
  const std::regex member("  (property|method) (\\w+) id 0x([0-9a-f]+) invoke 1 vt \\S+ ([^\\n]*)");
  for (auto it = std::sregex_iterator(listing.out.begin(), listing.out.end(), member); it != std::sregex_iterator();
       ++it)
    read.push_back((*it)[1].str() + " " + (*it)[2].str() + " id " + std::to_string(std::stoi((*it)[3].str(), nullptr, 16)) +
                   " " + (*it)[4].str());
  // Compares order as well as content, so an entry with the right type but another place in the
  // map fails.
  EXPECT_EQ(read, expected) << listing.out << dir.read("app.odl");
}

TEST(HookwrightAddClass, FailuresLeaveTheFilesAsTheyWere) {
  pftest::TempDir dir;
  hwtest::CopyFixture(dir);
  // The sample project brings its own stdafx.h; the removal must succeed, or the first case would
  // test nothing.
  ASSERT_EQ(std::remove(dir.host("stdafx.h").c_str()), 0);
  // No stdafx.h for an automated class: nothing written.
  pftest::RunResult ran = hwtest::RunHwcli(dir, "add-class app.prj CCmdTarget CObj --automation --file=obj.cpp");
  EXPECT_EQ(ran.code, 1);
  // The cause is reported first and the general failure after it, as two separate messages.
  EXPECT_NE(ran.out.find("MSG Hookwright|Error : Can not find stdafx.h.|OK\nMSG Hookwright|Class generation failed.|OK"),
            std::string::npos)
      << ran.out;
  EXPECT_FALSE(dir.exists("obj.cpp"));
  EXPECT_FALSE(dir.exists("obj.h"));
  EXPECT_FALSE(dir.exists("app.odl"));
  // A read-only existing header: neither file changes.
  dir.write("ro.h", "// kept\n");
  dir.write("ro.cpp", "// kept too\n");
  // Only the header is protected. The source file could be written, so its unchanged text below
  // shows that a class is never left with just one of its two files updated.
  chmod(dir.host("ro.h").c_str(), 0444);
  ran = hwtest::RunHwcli(dir, "add-class app.prj CWnd CRo --file=ro.cpp");
  EXPECT_EQ(ran.code, 1);
  EXPECT_NE(ran.out.find("Class generation failed."), std::string::npos) << ran.out;
  EXPECT_EQ(dir.read("ro.h"), "// kept\n");
  EXPECT_EQ(dir.read("ro.cpp"), "// kept too\n");
  // stdafx.h whose last line has no line end: the include goes on a line of its own.
  dir.write("stdafx.h", "#include <afxwin.h> // last line");
  ASSERT_TRUE(hwtest::RunHwcli(dir, "--no-guid add-class app.prj CCmdTarget CObj --automation --file=obj.cpp").ok());
  // (a file without any line end gets CR LF, as new files do)
  EXPECT_EQ(dir.read("stdafx.h"), "#include <afxwin.h> // last line\r\n#include <afxdisp.h>\r\n");
}

// ---- the automation client ----


// What the wrapper classes use of the class library.
const char kClientStub[] = R"(#pragma once
#define NULL 0
#define BASED_CODE
#define FAR
typedef int BOOL;
typedef unsigned char BYTE;
typedef const char* LPCSTR;
typedef double DATE;
struct CY { long long v; };
struct VARIANT { int vt; };
struct IDispatch {};
struct IUnknown {};
typedef IDispatch* LPDISPATCH;
typedef IUnknown* LPUNKNOWN;
struct CString { CString() {} };
enum { VT_EMPTY = 0, VT_I2 = 2, VT_I4 = 3, VT_R8 = 5, VT_CY = 6, VT_DATE = 7, VT_BSTR = 8, VT_DISPATCH = 9,
       VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13 };
enum { DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4, DISPATCH_PROPERTYPUTREF = 8 };
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_PVARIANT "\x4c"
struct COleDispatchDriver {
  void GetProperty(long, int, void*) const {}
  void SetProperty(long, int, ...) {}
  void InvokeHelper(long, int, int, void*, const BYTE*, ...) {}
};
)";

// A prepared project folder together with the outcome of the preparation: either ready is set, or
// why may hold the reason for skipping.
struct ClientTree {
  pftest::TempDir dir;
  bool ready = false;
  std::string why;
};

// The sample project with its type library compiled anew by widl from its IDL (the fixture's own
// shapes.tlb, made the same way, is kept as shapes-kept.tlb).
void MakeClientTree(ClientTree& t) {
  // A skip inside a helper would end only the helper and not the test. The reason is therefore
  // stored, and each caller checks ready and skips by itself.
  const Widl widl = FindWidl();
  if (!widl.Ready()) {
    t.why = "widl with wine's headers is missing";
    return;
  }
  hwtest::CopyFixture(t.dir);
  // The copy has to be made before widl runs, as the next step overwrites shapes.tlb.
  t.dir.write("shapes-kept.tlb", t.dir.read("shapes.tlb"));
  pftest::RunResult w = widl.Compile(t.dir, "shapes.idl", "shapes.tlb");
  // A failed assertion also leaves only this function. Ready then stays false, so the caller does
  // not go on with a library that was not built; the failure is already recorded.
  ASSERT_EQ(w.code, 0) << w.out;
  t.ready = true;
}

// Records the tool's output and the generated files in one transcript for the stored golden text,
// then checks the listing against the IDL and the classes against the compiler, so that a wrong
// golden text would not go unnoticed.
TEST(HookwrightClient, TheListingOfAWidlLibraryAndTheGeneratedClassesMatchTheirGolden) {
  ClientTree t;
  MakeClientTree(t);
  if (!t.ready) GTEST_SKIP() << t.why;
  std::string transcript;
  // Runs one command and adds the command, its output and its exit code to the transcript.
  auto run = [&](const std::string& line) {
    pftest::RunResult r = hwtest::RunHwcli(t.dir, line);
    transcript += "$ hwcli " + line + "\n" + r.out + "exit " + std::to_string(r.code) + "\n";
    return r;
  };
  run("typelib shapes.tlb");
  run("client app.prj shapes.tlb client.h client.cpp");
  transcript += "=== client.h\n" + t.dir.read("client.h") + "=== client.cpp\n" + t.dir.read("client.cpp");
  // Makes CR LF visible as "<CR>" and a line feed, so the golden text also fixes which lines end
  // in CR LF. The replacement contains no CR LF itself, so the loop comes to an end.
  for (size_t at; (at = transcript.find("\r\n")) != std::string::npos;) transcript.replace(at, 2, "<CR>\n");
  pftest::ExpectGolden(transcript, std::string(HW_GOLDEN_DIR) + "/client.out");

  // The listing holds the IDL's dispatch interfaces and members with their ids, nothing else; the
  // fixture's library lists the same.
  pftest::RunResult listing = hwtest::RunHwcli(t.dir, "typelib shapes.tlb");
  EXPECT_EQ(listing.out.find("INotDispatch"), std::string::npos);
  // The library built just now and the one kept in the fixture must read alike, which ties the
  // fixture to its IDL.
  EXPECT_EQ(hwtest::RunHwcli(t.dir, "typelib shapes-kept.tlb").out, listing.out);
  // Picks each member's id and name from the IDL: the attribute list with the id, a return or
  // property type, then the name before a bracket or a semicolon.
  const std::regex member("\\[id\\((-?\\d+)\\)[^\\]]*\\] [A-Za-z0-9_* ]*?\\b(\\w+)(\\(|;)");
  std::string idl = t.dir.read("shapes.idl");
  int members = 0;
  for (auto it = std::sregex_iterator(idl.begin(), idl.end(), member); it != std::sregex_iterator(); ++it, ++members) {
    long id = std::stol((*it)[1].str());
    char hex[24];
    // A negative id is listed as its 32-bit pattern: -4 becomes 0xfffffffc. Without the narrowing
    // cast a 64-bit long would print sixteen digits and never match.
    snprintf(hex, sizeof hex, "%#lx", static_cast<unsigned long>(static_cast<uint32_t>(id)));
    std::string expected = " " + (*it)[2].str() + " id " + hex + " ";
    EXPECT_NE(listing.out.find(expected), std::string::npos) << expected << "\n" << listing.out;
  }
  // Shows that the pattern found the members at all; a member added to shapes.idl needs a new
  // count here.
  EXPECT_EQ(members, 16);

  // The generated classes compile against the class library's wrapper base.
  if (pftest::HaveTool("g++")) {
    // Written only now, over the project's own header, so that the commands above worked with the
    // unchanged project.
    t.dir.write("stdafx.h", kClientStub);
    pftest::RunOptions options;
    options.err = pftest::RunOptions::kWithOut;
    pftest::RunResult compiled =
        pftest::Run({"g++", "-std=c++17", "-fsyntax-only", "-I", t.dir.host(), t.dir.host("client.cpp")}, options);
    EXPECT_TRUE(compiled.ok()) << compiled.out;
  }
}

// Runs the same command twice on an existing source file, first declining and then agreeing, and
// ends with new files at a long path.
TEST(HookwrightClient, AnExistingFileIsAppendedToOnlyWhenTheUserAgrees) {
  ClientTree t;
  MakeClientTree(t);
  if (!t.ready) GTEST_SKIP() << t.why;
  t.dir.write("client.cpp", "// mine\n");
  pftest::RunResult no = hwtest::RunHwcli(t.dir, "--answer=OK,No client app.prj shapes.tlb client.h client.cpp IDoc");
  EXPECT_EQ(no.code, 1);
  EXPECT_NE(no.out.find("already exist, do you want to append to the end of file?|Yes,No"), std::string::npos) << no.out;
  // The header did not exist and was not created either: after a No nothing is written, not even
  // the file that raised no question.
  EXPECT_FALSE(t.dir.exists("client.h"));
  EXPECT_EQ(t.dir.read("client.cpp"), "// mine\n");
  pftest::RunResult yes = hwtest::RunHwcli(t.dir, "--answer=OK,Yes client app.prj shapes.tlb client.h client.cpp IDoc");
  ASSERT_EQ(yes.code, 0) << yes.out;
  std::string cpp = t.dir.read("client.cpp");
  EXPECT_EQ(cpp.find("// mine\n\n\t// Properties\n"), 0u) << cpp;  // a line-feed file stays one, no second include
  EXPECT_EQ(cpp.find("#include"), std::string::npos);
  // Only IDoc was named on the command line, so the library's other interfaces must not appear.
  EXPECT_EQ(cpp.find("IApp"), std::string::npos);
  // The header is new and gets CR LF, although the source file beside it keeps its line feeds: the
  // line end is chosen per file.
  EXPECT_NE(t.dir.read("client.h").find("class IDoc : public COleDispatchDriver\r\n"), std::string::npos);
  // Paths are kept whole and as typed: a long mixed-case name inside a sub-folder.
  const std::string longName = "Generated/Very_Long_Mixed_Case_Folder_Name_For_The_Wrapper_Classes/WrapperOfTheShapesLibrary";
  // The sub-folder is made beforehand, so the test is about the length and spelling of the path
  // and not about creating folders.
  t.dir.mkdir("Generated/Very_Long_Mixed_Case_Folder_Name_For_The_Wrapper_Classes");
  pftest::RunResult deep = hwtest::RunHwcli(
      t.dir, "client app.prj shapes.tlb " + longName + ".h " + longName + ".cpp IDoc");
  ASSERT_EQ(deep.code, 0) << deep.out;
  EXPECT_TRUE(t.dir.exists(longName + ".h"));
  EXPECT_TRUE(t.dir.exists(longName + ".cpp"));
}

// Each row is a command that must fail with exit code 1 and its own message. The rows share one
// folder, and c.h must still be absent after each.
TEST(HookwrightClient, TypeLibraryErrorsAreReportedByTheirCode) {
  pftest::TempDir dir;
  hwtest::CopyFixture(dir);
  // The four letters in front mark the old library format; the zeros only give the file some
  // length. The junk file below has no known mark and so gets a different message.
  dir.write("old.tlb", std::string("SLTG") + std::string(60, '\0'));
  dir.write("junk.tlb", "this is not a type library");
  // The quoted empty argument in the last two rows reaches the tool as an empty name, which is a
  // different case from a name whose file does not exist.
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {{"old.tlb c.h c.cpp", "The type library has an old format."},
               {"missing.tlb c.h c.cpp", "Can't load type library DLL."},
               {"junk.tlb c.h c.cpp", "Can't read type information."},
               {"'' c.h c.cpp", "Please select a type library file first."},
               {"shapes.tlb '' c.cpp", "Please enter a file name."}};
  for (const Case& c : cases) {
    pftest::RunResult r = hwtest::RunHwcli(dir, std::string("client app.prj ") + c.arguments);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(std::string("MSG Hookwright|") + c.message + "|OK"), std::string::npos) << c.arguments << r.out;
    EXPECT_FALSE(dir.exists("c.h"));
  }
}

}  // namespace

