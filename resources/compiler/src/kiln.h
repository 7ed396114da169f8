// The resource compiler. One `Kiln` object holds everything one compile needs; the entry points
// make a fresh one for every compile, so a library that stays loaded between compiles behaves as
// if it had been loaded anew.
//
// The compile runs in phases, each an object of its own that is handed the phases it works with
// when it is made:
//   Run         the driver: command line, settings, diagnostics, the end of the run (driver.cpp)
//   Source      the input stack, the preprocessor and the expression evaluator (input.cpp,
//               preproc.cpp)
//   Lexer       tokens out of the source (lexer.cpp)
//   Writer      the .RES bytes and the editor-interface bookkeeping of each resource (writer.cpp)
//   Statements  the statement compilers (statements.cpp, dialogs.cpp, menus.cpp, others.cpp)
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editoriface.h"
#include "pf/result.h"
#include "messages.h"
#include "restables.h"
// The records of each phase: the lexer's tokens, the input's blocks and macros, the resources.
#include "kiln_records.h"
#include "kiln_source.h"
#include "kiln_tokens.h"
#include "kiln_limits.h"

namespace kiln {

class Source;
class Lexer;
class Writer;
class Statements;

// The host's settings of one compile: where messages and reports go.
struct HostSettings {
  IEditorInterface* pEditorInterface = nullptr;
  tToolCallbacks* pCallbacks = nullptr;
  // Set by the console and tool builds: print to this stream instead of discarding.
  FILE* console = nullptr;
  bool toolBuild = false;
  // The tool build's yield: a non-zero answer cancels the run.
  int (*yieldProc)() = nullptr;
};

// ---------------------------------------------------------------- driver and diagnostics
class Run : public HostSettings {
 public:
  Run(Source& in, Lexer& lex, Writer& wr, Statements& st) : in_(in), lex_(lex), wr_(wr), st_(st) {}

  pf::Result<int> Compile(int argc, char** argv);

  // The host asked to stop: the run ends with 1.
  void halt();
  // Ends the run: the input is read to its end (the readers see the end of input from now on, so
  // every loop of the statement compilers and the preprocessor comes to its end by itself), no
  // further message is given and the compile answers `code`. The first end counts.
  void endRun(int code);
  int app_exit(int result);
  void say(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // ---- reports
  int progress(int32_t line);
  void reportFile(const std::string& name, int depth);
  void reportMessage(int type, int number, const std::string& text, const std::string& file, int32_t line);

  // ---- diagnostics
  int generr(const char* prefix, int errnum, const char* p1, const char* p2);
  SourceSpot spotHere() const;
  // The message of generr, at a place the reader has already left.
  int generrAt(const SourceSpot& spot, const char* prefix, int errnum, const char* p1, const char* p2 = nullptr);
  // A fatal error reports its message and ends the run (endRun); it returns, and its caller
  // returns too rather than read on.
  void err_fatal_at(const SourceSpot& spot, int errnum, const char* p = nullptr);
  int synerr(int errnum, const char* p1 = nullptr, const char* p2 = nullptr);
  int warerr(Warning warnum, const char* p = nullptr);
  void lexerr(int errnum, const char* p = nullptr);
  int preerr(int errnum, const char* p1 = nullptr, const char* p2 = nullptr);
  void err_fatal(int errnum, const char* p = nullptr);
  void cmderr(int errnum, const char* p = nullptr);
  void internal(const char* what);
  // Enters one level of a nesting counter: false, with the fatal message, past its limit.
  bool enterNesting(int& counter, int limit, int message);
  bool editorCalls() const { return pEditorInterface != nullptr && !toolBuild; }
  // The run ends with `error` (already reported).
  void endWith(pf::Error error);
  std::string curFileName() const;
  // Closes what the compile left open and goes back to the host's current folder.
  void restoreState();

  // ---- settings of the run
  int switch_32 = 0;
  bool switch_U = false, switch_X = false, quietflag = true;
  unsigned asian_char = 0;
  uint16_t currentLanguageId = 0x0409;
  uint32_t currentVersion = 0, currentCharacteristics = 0;
  std::string finname;
  std::vector<std::string> pathinc;
  bool inputIsStdin = false;
  // The listing file (-fl), or null.
  FILE* flst = nullptr;
  // Errors counted so far; the last line the progress was reported for.
  int errcnt = 0;
  int32_t lastReported = -100000;
  bool bHalted = false;
  // Set once the run has ended (endRun).
  bool runEnded = false;

 private:
  Source& in_;
  Lexer& lex_;
  Writer& wr_;
  Statements& st_;

  int xmain(int argc, char** argv);
  void getcmd(int argc, char** argv);
  int readini(const std::string& dir, const char* ini);
  std::string expandRefs(const std::string& line, const std::string& iniDir);
  void addIncludeList(const std::string& value);
  void predefine();
  void notice();
  void usage();
  std::string format(int errnum, const char* p1, const char* p2);
  void writePosition(std::string& out, bool withSource);

  int16_t codePage = 0;
  std::string foutname, flstname;
  bool outOpened = false;
  int exit_code = 0;
  bool program_terminated = false;
  // What the ended run answers, and the fatal message that ended it.
  int endCode = 0;
  pf::Error fatalError;
  std::string savedCwd;
  bool cwdSaved = false;
  std::vector<std::pair<std::string, std::string>> cmdDefines;
  bool warnEnabled[kWarningCount] = {};
  int32_t lastline = -1;      // last error line
  int sameLineErrors = 0;     // errors not shown since, on that line
  static constexpr int kMaxSameLineErrors = 100;
  int SameLineError();
  uint64_t startTicks = 0;
};

// ---------------------------------------------------------------- input, preprocessor, expressions
class Source {
 public:
  Source(Run& run, Lexer& lex, Writer& wr) : run_(run), lex_(lex), wr_(wr) {}

  // ---- input
  void insblk(std::string text, int kind, Macro* m = nullptr, std::vector<std::string> args = {});
  // `from`: the file whose folder a relative name is looked up from (null: the current file).
  bool pushFile(const std::string& name, int kind, int flag, bool isInput, const std::string* from = nullptr);
  int EGCHAR() {
    Block* b = bl;
    if (!b) return xc = 0;
    unsigned char c = static_cast<unsigned char>(b->text[b->p]);
    if (c != 0 && c != 0xFF) {
      b->p++;
      return xc = c;
    }
    return egchar2();
  }
  void putback(int c);
  uint32_t xcpos() const;
  int32_t getlinnum() const;
  std::string file_qualify(const std::string& p, int flag, Block* below);
  // The input is read to its end: the character reader answers the end of input from now on.
  void drain();
  // The input stack emptied at the end of a compile.
  void clear();

  // ---- preprocessor
  Macro* macfind(const std::string& name);
  Macro* macinsert(const std::string& name);
  Macro* defmac(const std::string& name, const char* text, bool predefined = false);
  void undefmac(const std::string& name);
  bool macprocess(Macro* m);
  void directive(int which);
  void doRcinclude();
  static std::string stringize(const std::string& text);

  // ---- expressions
  int32_t expression();
  int32_t expression_not(int32_t* enot);

  // ---- editor services
  int SvcIsSymbolDefined(const char* name);
  int SvcQuerySymbolTable(const char* name, char** value);
  int SvcAddSymbol(const char* name, const char* value);

  Block* blFile = nullptr;
  int IncludeLevel = 0;
  int xc = 0;
  std::vector<uint8_t> ifn;   // per open level: 0 none taken, 1 taken, 2 else met
  std::vector<SourceSpot> ifSpots;  // per open level: where its #if was written
  RESOURCEPOSITION posDefine{};
  std::string posDefineFile;
  uint32_t directiveStart = 0;
  bool optionalexpression = false;
  std::unordered_map<std::string, Macro> macros;
  // The names of resources given by name, and the undefined identifiers already reported.
  std::unordered_set<std::string> symNames;

 private:
  Run& run_;
  Lexer& lex_;
  Writer& wr_;

  int egchar2();
  // The text of a macro argument with the macros in it expanded.
  std::string expandArgument(const std::string& arg);
  void popblk();
  bool readln(Block* b);
  Block* getcurblk();
  uint32_t filepos(const Block* b, size_t idx) const;
  std::string file_qualify_from(const std::string& p, int flag, const std::string& fromFile);
  bool fileExists(const std::string& p);

  bool readArgs(Macro* m, std::vector<std::string>& args);
  void skipLine();
  bool restBlank();
  void doDefine();
  void doInclude();
  void doLine();
  void doPragma();
  void doIf();
  void doIfdef(bool neg);
  void skipFalseGroup();

  int32_t exCond();
  int32_t exBin(int level);
  int32_t exUnary();
  int32_t exPrimary();
  void finishExpr(int32_t v);

  std::vector<std::unique_ptr<Block>> stack;
  Block* bl = nullptr;
  // Nesting of macro calls inside arguments being expanded, and the text macro expansion has
  // inserted since a file last gave a line (kiln_limits.h).
  int argumentNesting = 0;
  size_t expandedSinceLine = 0;
  std::vector<std::string> once;
  int32_t lastFileLine = 0;   // line of the last file block popped
  // Nesting of the expression evaluator (kiln_limits.h).
  int expressionNesting = 0;
  bool longvalue = false, inNotExpr = false;
  // The optional expression was not there: the token read stands as the value's kind.
  bool noValue = false;
  int32_t notvalue = 0;
};

// ---------------------------------------------------------------- lexer
class Lexer {
 public:
  Lexer(Run& run, Source& in) : run_(run), in_(in) {}

  int token();
  int ptoken();
  int stoken();
  int __stoken();
  int nexttok() { return preprocessor ? stoken() : __stoken(); }
  std::string StringizeToken();
  std::string glue();
  static bool standaloneNext(int c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n' || c == 0; }
  void blockComment();
  void lineComment();
  std::string combinestrings();

  Token tok, mtok;
  std::string lastmacro;
  bool preprocessor = false, eol_is_token = false, ininclude = false, skipping = false;

 private:
  Run& run_;
  Source& in_;

  void lexNumber();
  void lexIdent();
  void instring(int quote, bool escapes);

  int directiveIndex = -1;
};

// ---------------------------------------------------------------- writer
class Writer {
 public:
  Writer(Run& run, Source& in, Lexer& lex) : run_(run), in_(in), lex_(lex) {}

  void out(const void* data, uint32_t n);
  void out16(uint16_t v) { uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)}; out(b, 2); }
  void out32(uint32_t v) { uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; out(b, 4); }
  void out8(uint8_t v) { out(&v, 1); }
  void rewrite(uint32_t pos, const void* data, uint32_t n);
  void rewrite16(uint32_t pos, uint16_t v) { uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)}; rewrite(pos, b, 2); }
  void rewrite32(uint32_t pos, uint32_t v) { uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; rewrite(pos, b, 4); }
  void rewriteSize() { rewrite32(filePos, res.size); }
  void InitializeResHeader();
  void ResourceOutputHeader();
  void outString(const std::string& text, uint32_t length, bool convert);
  void outText(const std::string& text) { outString(text, static_cast<uint32_t>(text.size()) + 1, true); }
  void outOrdOrString(const IDT& item);
  uint32_t padBytes(uint32_t numBytes, uint16_t padOverRide);
  void rewriteLangVerChar(int which);
  void outStringTableList(std::vector<std::unique_ptr<StringBlock>>& list, uint16_t type);
  void outFontDirectory();

  // ---- editor interface
  void StartResource();
  void FirstToken(const Token& t) { edStartpos = t.startpos; }
  void LastToken(const Token& t) { edEndpos = t.endpos; }
  void MarkEndOfHeader() { startRes = static_cast<int64_t>(outPos); }
  void EdAddSymbol(const std::string& s);
  void ClearSymbol() { lex_.lastmacro.clear(); }
  void EndResource();
  void EndResourceNoPosition() { edStartpos = edEndpos = 0; EndResource(); }
  void AddDefine(const std::string& name, const std::string& body);

  // The output so far, and its write position.
  std::vector<uint8_t> outbuf;
  uint32_t outPos = 0;
  bool resWritten = false;
  // The header of the resource being compiled.
  ResHeader res;
  bool hdrDone = false;
  // The font directory, written after the last statement.
  std::vector<FontDirEntry> fontDir;
  // The file the data of the resource being compiled comes from, and the names the editor is
  // told for its type and name.
  std::string referencedFile;
  std::string szResourceName, szResourceType;

 private:
  Run& run_;
  Source& in_;
  Lexer& lex_;

  uint32_t filePos = 0, langPos = 0, verPos = 0, charPos = 0;
  int64_t startRes = -1;
  uint32_t edStartpos = 0, edEndpos = 0;
  std::string symList;
  uint32_t numSymbols = 0;
  std::string szFileName;
};

// ---------------------------------------------------------------- statement compilers
class Statements {
 public:
  Statements(Run& run, Source& in, Lexer& lex, Writer& wr) : run_(run), in_(in), lex_(lex), wr_(wr) {
    for (auto& e : enumStatement) e.resource = 0;
    for (auto& e : enumResource) e.resource = 1;
    for (int i = 0; i < 11; i++) enumStatement[i].forEnum = enumResource[i].forEnum = static_cast<uint16_t>(1u << i);
  }

  void CompileResource();
  // The imported data file closed; the tool build is told unless `report` is false.
  void closeIfh(bool report = true);

 private:
  Run& run_;
  Source& in_;
  Lexer& lex_;
  Writer& wr_;

  // ---- statements shared by several resource kinds
  bool ReadNumberList(const std::function<void(int commas)>& field, const std::function<bool()>& stop);
  void CompileStatement();
  void CompileLoadAndMemoryOptions();
  int CompileSingleLine(uint16_t flags);
  bool CompileFilename();
  bool CompileBegin();
  void CompileUserDefined();
  void CompileRawDataItems();
  int CompileMultiTokenExpression();
  void CompileLNumToNum();
  void CompileLanguage(bool local);
  void CompileVersion(bool local);
  void CompileCharacteristics(bool local);
  bool CompileCommonAttr(bool rewriteHeader);
  void CompileCommaWarning(int n);
  int CompileCommaStrip();
  void CompileDesignInfoBody();
  bool numExpr(int32_t& v);
  void CompileMenuExItem(size_t idx);
  void CompileMenuExComma(size_t idx, int n);
  void CompileMenuOptionList(uint16_t& flags);
  bool CompileMenuItem();
  bool CompileMenuPopUp();
  void CompileAcceleratorsBody();
  void CompileStringTableBody();
  void CompileFileOrProductVersion(uint32_t* ms, uint32_t* ls, int error);
  void WriteVersionInfo();
  bool atEndKw() const { return lex_.tok.val == TKend || lex_.tok.val == TKrcur; }
  bool atBeginKw() const { return lex_.tok.val == TKbegin || lex_.tok.val == TKlcur; }

  void CompileDialog(bool ex);
  void CompileDialogBody(bool ex);
  int CompileDialogCoordinates(uint16_t* xywh);
  bool CompileDialogStyleSub(uint32_t* style, uint32_t* mask);
  void CompileControl(bool ex, int kw);
  bool CompileControlId(bool ex);
  bool CompileExExtensions();
  void WriteControl(bool ex);

  void CompileMenu();
  void CompileMenuBody();
  void CompileMenuEx();
  void CompileMenuExBody();
  void CompileAccelerator();
  void CompileStringTable();
  void AddStringEntry(const StringEntry& e);
  void CompileVersionInfo();
  void CompileBitMap();
  void CompileIconCursor(bool cursor);
  void CompileFont();
  void CompileMessageTable();
  void CompileToolbar();
  void CompileEnumerate(bool resource);
  void CompileVersionInfoBlock();
  void CompileStringFileInfo();
  void CompileVarFileInfo();
  // The rest of the imported file, from where it is read.
  std::vector<uint8_t> readImportFile();

  std::unordered_set<std::string> tagNames;
  std::string importFileName, ifhName;
  FILE* ifh = nullptr;
  uint16_t typeOrdinal = 0;
  std::string curStringToken;
  std::vector<std::unique_ptr<StringBlock>> stringTableList, errTableList;
  bool errTableFlag = false;
  int iconCursorOrdinalCount = 0;
  EnumRec enumStatement[11], enumResource[11];
  // Nesting of the menu compilers (kiln_limits.h).
  int menuNesting = 0;
  // Dialog state shared by the control readers.
  struct Ctl {
    uint32_t helpID = 0, exStyle = 0, style = 0, id = 0;
    uint16_t x = 0, y = 0, cx = 0, cy = 0;
    uint8_t classOrdinal = 0;
    std::string className;
    IDT text;
  } ctl;
  uint16_t dlgCount = 0;
  // MENUEX items in reading order.
  struct MenuExItem {
    bool popup = false;
    uint32_t type = 0, state = 0, id = 0, helpID = 0;
    uint16_t resinfo = 0;
    std::string text;
  };
  std::vector<MenuExItem> exItems;
  // Version information being read.
  uint32_t ffi[13] = {};
  struct VStr { std::string key, value; };
  struct VTable { std::string key; std::vector<VStr> strings; };
  struct VVar { std::string key; uint16_t a = 0, b = 0; };
  std::vector<VTable> vTables;
  std::vector<VVar> vVars;
};

// ---------------------------------------------------------------- one compile
class Kiln {
 public:
  Kiln() = default;
  ~Kiln();
  Kiln(const Kiln&) = delete;
  Kiln& operator=(const Kiln&) = delete;
  // One compile: 0, or the error that ended it (its message is the fatal message, "file(line):
  // text" where the compiler knew the place, empty when only the counted errors failed the run;
  // its code is what DOCOMPILE answers). Every message has been reported by then.
  pf::Result<int> Compile(int argc, char** argv);
  int DoCompile(int argc, char** argv);

  // Editor services.
  int SvcIsSymbolDefined(const char* name) { return in_.SvcIsSymbolDefined(name); }
  int SvcQuerySymbolTable(const char* name, char** value) { return in_.SvcQuerySymbolTable(name, value); }
  int SvcAddSymbol(const char* name, const char* value) { return in_.SvcAddSymbol(name, value); }
  void SvcHalt() { run_.bHalted = true; }

  // The host's settings, taken by the compile when it starts.
  IEditorInterface* pEditorInterface = nullptr;
  tToolCallbacks* pCallbacks = nullptr;
  FILE* console = nullptr;
  bool toolBuild = false;
  int (*yieldProc)() = nullptr;
  bool used = false;

 private:
  Run run_{in_, lex_, wr_, st_};
  Source in_{run_, lex_, wr_};
  Lexer lex_{run_, in_};
  Writer wr_{run_, in_, lex_};
  Statements st_{run_, in_, lex_, wr_};
};

}  // namespace kiln
