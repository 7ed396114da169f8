// The class wizard's automation side: the source token scanner and the file edit list that the
// object description writer and the dispatch-map writers use, the class generator behind Add
// Class with its sixteen class templates, and the object description (.odl) writer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hookwright.h"

// ---- source token scanner ----

enum eLexToken {
  ltEnd = 0, ltLineComment = 1, ltCommentOpen = 2, ltCommentClose = 3, ltColon = 4, ltSemicolon = 5, ltScope = 6,
  ltClass = 7, ltAccess = 8, ltOpenBrace = 9, ltCloseBrace = 10, ltOpenParen = 11, ltCloseParen = 12, ltQuote = 13,
  ltNewLine = 15, ltEnum = 17, ltStruct = 18, ltUnion = 19, ltIf = 20, ltElse = 21, ltEndif = 22, ltComma = 23,
  ltBlockBegin = 24, ltBlockEnd = 25, ltConstCyFarRef = 26, ltConstVariantFarRef = 27, ltShortFarPtr = 28,
  ltLongFarPtr = 29, ltFloatFarPtr = 30, ltDoubleFarPtr = 31, ltCyFarPtr = 32, ltDateFarPtr = 33, ltBstrFarPtr = 34,
  ltDispatchFarPtr = 35, ltScodeFarPtr = 36, ltBoolFarPtr = 37, ltVariantFarPtr = 38, ltUnknownFarPtr = 39,
  ltString = 40, ltMacroEmpty = 41, ltMacroString = 42, ltMacroExpr = 43, ltMacroClause = 44, ltMacroResource = 45,
  ltWord = 46
};

// A longest-match scanner over a byte stream. It keeps 16384 bytes of text, read in pieces of at
// most 8192 bytes. A token that does not fit, or a failing read, ends the scan with ltEnd and
// `failed` set.
class CLexer {
 public:
  static constexpr size_t kBufferSize = 16384;
  static constexpr size_t kReadPiece = 8192;
  static constexpr size_t kItemText = 80;

  CLexer() = default;
  virtual ~CLexer() = default;
  CLexer(const CLexer&) = delete;
  CLexer& operator=(const CLexer&) = delete;

  int NextToken();
  // Tokens with comments read over: a line comment answers the line feed (or end) behind it, a
  // block comment is read to its closing mark. The text (at most 79 characters) goes to `text`.
  int ReadItem(char* text);
  int SkipStatement();
  int NextTokenText(char* text);
  // The last token's text.
  const std::string& TokenText() const { return m_token; }

  int lineNumber = 1;
  long offset = 0;
  bool failed = false;

 protected:
  // Reads at most `size` bytes; 0 at the end, -1 on an error.
  virtual long ReadInput(char* into, size_t size) = 0;

 private:
  int Peek(size_t i);  // the byte i places behind the token start, -1 at the end
  size_t MatchAt(int& token);
  void CopyText(char* text) const;

  std::vector<char> m_buffer;
  size_t m_start = 0, m_end = 0;
  bool m_eof = false;
  char m_before = '\n';  // the byte before the token start (the input starts a line)
  std::string m_token;
};

// The scanner over a file opened by the caller, read from its current position.
class CFileLexer : public CLexer {
 public:
  explicit CFileLexer(HANDLE file) : m_file(file) {}

 protected:
  long ReadInput(char* into, size_t size) override;

 private:
  HANDLE m_file;
};

// The scanner over a text in memory (the readers that already hold a file's bytes).
class CTextLexer : public CLexer {
 public:
  explicit CTextLexer(std::string text) : m_text(std::move(text)) {}

 protected:
  long ReadInput(char* into, size_t size) override;

 private:
  std::string m_text;
  size_t m_at = 0;
};

// ---- file edit list ----

struct sFileEdit {
  int32_t offset = 0;
  int32_t removeLength = 0;
  int32_t insertLength = 0;
  std::string insertText;
};

class cEditList {
 public:
  virtual ~cEditList() = default;
  virtual void AddEdit(int32_t offset, int32_t removeLength, const char* text, int32_t insertLength);
  // The source with every change applied; false (and an internal error) when changes overlap.
  bool ApplyEdits(std::string& destination, const std::string& source) const;
  const std::vector<std::unique_ptr<sFileEdit>>& Edits() const { return m_edits; }

 protected:
  std::vector<std::unique_ptr<sFileEdit>> m_edits;
};

// The changes of one file, written by Commit into a work file made exclusively in the file's own
// directory and renamed over the file in one step; the file stays as it was on any failure.
// Inserted texts take the file's line ends (a file of bare line feeds keeps them, others get CR LF).
class cFileEditList : public cEditList {
 public:
  // The file's bytes are read at construction; `readable` says whether that worked.
  explicit cFileEditList(std::string path);
  virtual void Append(const char* text, int32_t insertLength);
  // False with `problem` set when the file could not be replaced.
  bool Commit(std::string* problem = nullptr);
  bool readable = false;
  const std::string& Path() const { return m_path; }
  const std::string& Original() const { return m_original; }

 private:
  std::string m_path;
  std::string m_original;
};

// A work file in the target's directory, made exclusively under a name nobody else holds
// ("<stem>.<process>.<n>"), holding the text; `problem` says what failed.
bool HwWriteWorkFile(const std::string& target, const char* stem, const std::string& text, std::string& work,
                     std::string& problem);
// A file's new text written into a work file beside it and renamed over it; `problem` names what
// failed (the target is untouched then).
bool HwReplaceFile(const std::string& target, const std::string& text, std::string& problem);
// Several files replaced together: every work file is complete before the first rename.
bool HwReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& problem);
// A text's line feeds as the target's: bare line feeds when `lfOnly`, CR LF otherwise.
std::string HwWithLineEnds(const std::string& text, bool lfOnly);
// Whether an existing file's text ends its lines in bare line feeds.
bool HwUsesBareLineFeeds(const std::string& text);

// ---- GUIDs ----

// A new GUID from the component runtime's CoCreateGuid, bound at run time from "ole32.dll";
// answers its result (an error leaves `guid` all zero).
HRESULT HwCreateGuid(GUID& guid);
// Tests and the test program replace the source of new GUIDs (null: CoCreateGuid again).
using HwGuidSource = HRESULT (*)(GUID*);
void HwSetGuidSource(HwGuidSource source);
// "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X".
std::string HwGuidText(const GUID& guid);
// The class id as IMPLEMENT_OLECREATE takes it: "0x%08x, 0x%04x, 0x%04x, 0x%02x, ...".
std::string HwGuidInitText(const GUID& guid);

// ---- the class templates ----

// The header and implementation templates of a class type table row (0..35), null-terminated lists.
const char* const* ClassHeaderTemplate(int index);
const char* const* ClassSourceTemplate(int index);
// Which rows need a dialog, may be automated, may be OLE-creatable.
bool ClassTypeNeedsDialog(int index);
bool ClassTypeAllowsAutomation(int index);
bool ClassTypeAllowsCreatable(int index);

// ---- object description file ----

class cOdlWriter {
 public:
  cOdlWriter(iHookwrightHost& host, const std::string& projectPath, bool useStdole32);
  int AddClass(const std::string& className, const GUID& classGuid);
  void Expand(const char* templ, std::string& out);
  int WriteNewFile(const std::string& className, const GUID& classGuid, const GUID& libraryGuid);
  // The offset of the line holding "//}}AFX_ODL_CLASS"; 0 when there is none.
  static int FindClassEnd(const std::string& text, long& at);

  std::string className;
  std::string odlPath;
  GUID libraryGuid{};
  GUID classGuid{};
  int useStdole32 = 0;
  std::string problem;  // why the last AddClass failed

 private:
  iHookwrightHost& m_host;
};

// ---- Add Class ----

// What the Add Class dialog settles.
struct HwNewClass {
  int typeIndex = -1;
  std::string className;
  std::string fileName;  // the implementation file as typed (empty: the class name with ".cpp")
  std::string dialogId;  // dialog types: the chosen dialog, empty when none is chosen
  bool automation = false;
  bool creatable = false;
  std::string externalName;
  int platformWord = 5;  // the project's platform (5 and 6 import stdole32.tlb)
};

class cClassGenerator {
 public:
  explicit cClassGenerator(iHookwrightHost& host) : m_host(host) {}
  bool PrepareFiles(const std::string& header, const std::string& source, const std::string& projectPath);
  // Writes the class into both files together (appended to existing ones).
  bool Generate(int typeIndex, const std::string& className, uint32_t switches, const char* dialogId,
                const char* externalName, const char* classIdText);
  bool EnsureAfxdispInclude();
  bool AppendAfxdispInclude(const std::string& stdafxPath);

  cTemplateContext context;
  int newFiles = 0;
  std::string headerPath, sourcePath, projectDir;
  std::string problem;  // why the last write failed, for the report

 private:
  iHookwrightHost& m_host;
};

// The checks of the dialog's OK in their order; the message of the first that fails, or empty.
// `focus` names the control that takes the focus (10207 name, 10214 external name, 10216 dialog).
std::string HwCheckNewClass(const cProjectParser& project, const HwNewClass& choice, int& focus);
// Add Class without the window: checks, writes the files, updates the model, adds the class to the
// .odl. 1 written, 0 refused (message shown), -1 generation failed ("Class generation failed.").
// `sourcePath` receives the implementation file's full path.
int HwAddClass(cProjectParser& project, const HwNewClass& choice, std::string* sourcePath = nullptr);
// The implementation file Add Class writes for a choice (the project directory's when relative).
std::string HwNewClassSource(const cProjectParser& project, const HwNewClass& choice);
// Free space of the file system holding the folder, in kilobytes (64-bit, no overflow on large
// disks); unknown counts as enough.
uint64_t HwFreeKilobytes(const std::string& folder);
// "CTest" and the base's name without its first letter.
std::string HwProposedClassName(int typeIndex);

// ---- dispatch maps ----

enum eDispatchKind { dkProperty = 0, dkPropertyEx = 1, dkFunction = 2 };
enum eDeclFlag : uint32_t { dfDeclMatched = 1, dfHasDecl = 2, dfDeclIsSetter = 4, dfHasSetterDecl = 8 };

// A syntax error of a dispatch block (caught by the readers, never thrown past them).
struct cParserException {
  cParserException(int id, const std::string& offending);
  char text[32] = {};
  int messageId = 0;
};

struct cDispatchParam {
  uint8_t code = 0;
  std::string name;
  void FormatArgumentName(std::string& out) const;
};

class cDispatchEntry {
 public:
  virtual ~cDispatchEntry() = default;
  int kind = 0;
  uint16_t vt = 0;
  std::string externalName, memberName, setFunction;
  std::unique_ptr<std::vector<cDispatchParam>> params;
  int32_t dispId = 0;
  int isNew = 0;
  int invokeKind = 1;
  uint32_t flags = 0;

  // Throws cParserException(32773) for a type that is no VT_ name.
  int Init(int kind, const char* externalName, const char* memberName, const char* vtName, const char* setFunction,
           int invokeKind);
  void AddParam(uint8_t code, const std::string& name);
  bool AddParamByVtsName(const std::string& vtsName, const std::string& name);
  cDispatchParam* FindParam(const std::string& name);
  // 1 taken, 0 not this entry, -1 a conflict (shown).
  short MatchDeclaration(cDispatchEntry& declaration, iHookwrightHost& host);
  bool ConflictsWith(const cDispatchEntry& candidate) const;
  uint16_t SetVt(uint16_t code, bool byReference);
  size_t ParamCount() const { return params ? params->size() : 0; }
  void FormatArgumentNames(std::string& out) const;
  void FormatParamDeclarations(std::string& out) const;
  void FormatVtsList(std::string& out) const;
};

class cDispatchMap {
 public:
  cDispatchMap(std::string className, std::string implementationFile = "");
  std::string className, implementationFile, headerFile;
  int hasMapBlock = 0;
  std::vector<std::unique_ptr<cDispatchEntry>> entries;
  int32_t typeInfoIndex = 0;
  int isSelected = 0;  // the automation client generates this class

  cDispatchEntry* AddEntry(int kind, const char* externalName, const char* memberName, const char* vtName,
                           const char* setFunction, int invokeKind);
  void RemoveEntry(const cDispatchEntry* entry);
  void DeleteAllEntries();
  bool HasConflict(const cDispatchEntry& candidate) const;
  bool MergeDeclarations(cDispatchMap& declarations, iHookwrightHost& host);
};

class cDispatchMapList {
 public:
  std::vector<std::unique_ptr<cDispatchMap>> maps;
  cDispatchMap* FindByClassName(const std::string& name) const;
};

class cDispatchReader {
 public:
  explicit cDispatchReader(cProjectParser& owner) : m_owner(owner) {}
  virtual ~cDispatchReader() = default;
  std::unique_ptr<cDispatchMap> Load(const std::string& className, const std::string& implementationFile,
                                     const std::string& headerFile);
  std::unique_ptr<cDispatchMap> ReadMapBlock(const std::string& className, const std::string& path);
  bool ReadDeclarationBlock(cDispatchMap& map, const std::string& path);
  long lineStart = 0;

 private:
  void ReportParseError(const std::string& text, const std::string& path, long lineEnd, const cParserException& e);
  cProjectParser& m_owner;
};

// Type tables.
int VtFromVtName(const std::string& name);
int VtFromCType(const std::string& text, std::string& vtName);
const char* VtName(int code);
const char* VtCType(int code);
uint8_t ArgCodeForVt(int vt, bool byReference);
uint8_t ArgCodeFromVtsName(const std::string& name);
uint8_t ArgCodeFromCText(const std::string& text);
const char* ArgCText(int code);
const char* ArgVtsName(int code);
uint8_t ArgFromToken(int tokenKind, std::string& cText);
uint8_t ArgFromCText(const std::string& text, std::string& vtsName);
const char* OdlVarType(int vt);
const char* OdlArgType(int code);

// The automation messages by their string-table ids, and the box that shows them (exclamation icon).
const char* HwAutomationText(int id);
int ShowIdMessage(iHookwrightHost& host, int id, unsigned flags, const std::string& a = "", const std::string& b = "",
                  const std::string& c = "");
bool IsValidIdentifier(iHookwrightHost& host, const std::string& text, bool showMessage);

// The writers of a class's dispatch blocks, the bodies of new functions and the .odl blocks.
class cDispatchWriter {
 public:
  cDispatchWriter(iHookwrightHost& host, cDispatchMap& map) : m_host(host), m_map(map) {}
  // The block's body regenerated; with `appendImplementations` the bodies of new entries also go to
  // the end of the (implementation) file in the same rewrite.
  bool UpdateBlock(const std::string& path, bool isImplementation, bool appendImplementations = false);
  void FormatDeclaration(const cDispatchEntry& entry, std::string& out) const;
  void FormatMapLine(const cDispatchEntry& entry, std::string& out) const;
  void FormatBodies(const cDispatchEntry& entry, std::string& out) const;

 private:
  iHookwrightHost& m_host;
  cDispatchMap& m_map;
};

class cOdlBlockWriter {
 public:
  cOdlBlockWriter(iHookwrightHost& host, cDispatchMap& map) : m_host(host), m_map(map) {}
  bool Update(const std::string& path);
  int nextId = 1;

 private:
  std::string Line(const cDispatchEntry& entry, bool method);
  iHookwrightHost& m_host;
  cDispatchMap& m_map;
};

// A body's range between a block's marker lines: the text after `word` (anywhere, or behind "//{{"
// when `afterBlockBegin`), one token, the class name, to the end marker. False when there is none or
// it has no end marker.
bool HwFindBlockBody(const std::string& text, const char* word, const std::string& className, bool afterBlockBegin,
                     long& begin, long& end, long from = 0);

// The checks of the Add Function, Add Property and Add Parameter dialogs: the message (already
// formatted) of the first that fails, or empty with the entry initialised.
std::string HwCheckFunction(const cDispatchMap& map, cDispatchEntry& entry, const std::string& externalName,
                            const std::string& internalName, const std::string& returnType);
std::string HwCheckProperty(const cDispatchMap& map, cDispatchEntry& entry, bool getSet, const std::string& externalName,
                            const std::string& memberName, const std::string& setName, const std::string& type);
std::string HwCheckParameter(cDispatchEntry& entry, const cDispatchParam* param, const std::string& name,
                             const std::string& typeText, uint8_t& code);
// The names the Add Property dialog proposes: "m_color", or "GetColor" and "SetColor".
void HwPropertyNames(const std::string& externalName, bool getSet, std::string& member, std::string& setName);

// The Automation Server page without its window: the class shown, its dispatch model, the changes
// and their write-back (the two source blocks, the new bodies and the .odl blocks).
class cAutomationServer {
 public:
  explicit cAutomationServer(cProjectParser& project) : m_project(project), reader(project) {}
  bool SelectClass(const std::string& name);
  // The entry appended (after its dialog said OK) and everything written at once.
  void AddEntry(std::unique_ptr<cDispatchEntry> entry);
  void DeleteEntry(size_t index);
  void Flush();
  // "DISP_FUNCTION : Area" and kin, one per entry.
  std::vector<std::string> EntryRows() const;
  // The declaration lines of an entry without their leading tab.
  std::vector<std::string> ImplementationRows(size_t index) const;
  bool CanAdd() const { return map && map->hasMapBlock == 1; }
  std::string OdlPath() const;

  std::string className;
  std::unique_ptr<cDispatchMap> map;
  int dirty = 0;

 private:
  cProjectParser& m_project;

 public:
  cDispatchReader reader;
};

// ---- automation client ----

struct ITypeLib;
struct tagTYPEDESC;

// A type library read through LoadTypeLib of the class library's 8-bit automation layer
// ("mfcans32.dll", bound at run time); every error is reported by its code.
class cTypeLibReader {
 public:
  explicit cTypeLibReader(iHookwrightHost& host) : m_host(host) {}
  virtual ~cTypeLibReader();
  cTypeLibReader(const cTypeLibReader&) = delete;
  cTypeLibReader& operator=(const cTypeLibReader&) = delete;
  int Open(const std::string& path);
  void Close();
  // The library's dispatch interfaces in its order (their members are read by ReadMembers).
  std::unique_ptr<cDispatchMapList> ReadClasses(const std::string& path);
  int ReadMembers(cDispatchMap& map);
  void ReportTypeLibError(long code);
  // A type's variant code and the number of pointers before it.
  static uint16_t TypeDescToVt(const tagTYPEDESC& desc, int& pointerLevel);

 private:
  iHookwrightHost& m_host;
  ITypeLib* m_typeLib = nullptr;
};

// Wrapper classes of the selected interfaces appended to a header and an implementation file (the
// user is asked before an existing file is appended to; No writes neither). Both files are written
// together at the end.
class cClientGenerator {
 public:
  cClientGenerator(iHookwrightHost& host, cTypeLibReader& reader) : m_host(host), m_reader(reader) {}
  int Generate(const std::string& headerPath, const std::string& implementationPath, cDispatchMapList& maps,
               bool& appended);
  void Expand(const char* templ, std::string& out) const;

 private:
  void Declaration(std::string& out);
  void Definition(std::string& out);
  iHookwrightHost& m_host;
  cTypeLibReader& m_reader;
  cDispatchMap* m_map = nullptr;
  cDispatchEntry* m_entry = nullptr;
  int m_inProperties = 0;
  std::string m_path;
};

// The Automation Client page's Generate without the window: the type library read again, the
// classes named (all when none is named) generated. 1 generated, 0 refused or failed (reported).
int HwGenerateClient(cProjectParser& project, const std::string& typeLibPath, const std::string& headerPath,
                     const std::string& implementationPath, const std::vector<std::string>& classes);
