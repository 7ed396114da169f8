// The class wizard's engine: the project model read from the project file, the resource script
// and the marked blocks of the project's sources; the message database; the template expander;
// handler generation and the write-back of a class's blocks. It has no window: every message goes
// to the host's ShowMessage and the one question it asks (a handler's name) to AskFunctionName.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The initial text of the model's records, which also serves as the "not set" marker.
extern const char kHwNotSet[];     // "Error - Uninitialized"
extern const char kHwNotSetLow[];  // "Error - uninitialized" (class list entries with missing parts)
extern const char kHwCaption[];    // "Hookwright"

// What the engine needs of its host.
struct iHookwrightHost {
  virtual ~iHookwrightHost() = default;
  // Shows a message box with the caption and the buttons (MB_OK, MB_OKCANCEL, MB_YESNO, with an
  // icon bit or not); answers the button (IDOK, IDCANCEL, IDYES, IDNO).
  virtual int ShowMessage(const char* caption, const char* text, unsigned buttons) = 0;
  // Lets the user change a proposed handler name; false when the user cancelled.
  virtual bool AskFunctionName(std::string& name) = 0;
  // Tells the editor that a file changed on disk, or asks it to show a member of a class.
  virtual void OpenSourceFile(const std::string& /*path*/) {}
  virtual void OpenFileAtSelection(const std::string& /*path*/, const std::string& /*search*/) {}
};

// ---- files ----

struct HwFileStatus {
  bool ok = false;
  uint64_t size = 0;
  uint64_t mtime = 0;  // time of last write, 100 ns units
  bool operator==(const HwFileStatus& o) const { return ok == o.ok && size == o.size && mtime == o.mtime; }
};
HwFileStatus HwStat(const std::string& path);
bool HwReadFile(const std::string& path, std::string& out);
// Text-mode lines: every CR dropped, a Ctrl-Z ends the text; each line keeps its line feed.
std::vector<std::string> HwTextLines(const std::string& raw);
// Upper case by the system's character rules.
std::string HwUpper(const std::string& s);
bool HwEqualNoCase(const std::string& a, const std::string& b);
bool HwIsFullPath(const std::string& name);

// ---- model records ----

struct cFileInfo {
  std::string fileName = kHwNotSet;
  HwFileStatus status;
  int exists = 0;
  int changed = 0;
  int isSource = 0;
};

// A record of an existing file (the resource script's is no source).
std::unique_ptr<cFileInfo> HwFileRecord(const std::string& name, const HwFileStatus& status);

struct cProtoTypeEntry {
  std::string text;
  int matched = 0;
};

struct cMapMacroEntry {
  std::string text;
  int handled = 0;
};

enum eMethodKind { mkWindowMessage = 1, mkCommand = 2, mkOverride = 3, mkCommandNoDecl = 4, mkWindowNoDecl = 5 };

struct cMethodInfo {
  int bodyPending = 0;
  int kind = 0;
  std::string mapEntry = kHwNotSet;
  std::string prototype = kHwNotSet;
  int messageIndex = -1;
  std::string macro = kHwNotSet;
  std::string objectId = kHwNotSet;
  std::string notifyCode = kHwNotSet;
  std::string handlerName = kHwNotSet;
  std::string key = kHwNotSet;
  int override = -1;
  std::string body = kHwNotSet;
};

struct cDataMemberInfo {
  std::string lineText;
  std::string typeName = kHwNotSet;
  std::string memberName = kHwNotSet;
  int hasInitialValue = 0;
  std::string initialValue = kHwNotSet;
  int initialIsString = 0;
  int dirty = 0;
  std::string controlId = kHwNotSet;
  int ddxSeen = 0;
  int hasControlDdx = 0;
  int hasValueDdx = 0;
  std::string valueDdxLine = kHwNotSet;
  int valueDdxCode = -1;
  std::string valueDdxFunction = kHwNotSet;
  std::string controlDdxLine = kHwNotSet;
  int controlDdxCode = -1;
  std::string controlDdxFunction = kHwNotSet;
  int hasDdv = 0;
  std::string ddvLine = kHwNotSet;
  int ddvCode = -1;
  std::string ddvFunction = kHwNotSet;
  int ddvIsMaxChars = 0;
  int ddvMaxChars = -1;
  std::string ddvLow = kHwNotSet;
  std::string ddvHigh = kHwNotSet;
};

struct cMapInfo {
  std::string className = kHwNotSet;
  std::string baseClassName = kHwNotSet;
  std::string sourceFile = kHwNotSet;
  std::string headerFile = kHwNotSet;
  std::vector<std::unique_ptr<cProtoTypeEntry>> prototypes;
  std::vector<std::unique_ptr<cMapMacroEntry>> mapEntries;
  std::string dialogId = kHwNotSet;
  int hasDialogResource = 0;
  int modified = 0;
  int handlersResolved = 0;
  std::vector<std::unique_ptr<cMethodInfo>> methods;
  std::vector<std::unique_ptr<cDataMemberInfo>> dataMembers;

  std::string FileNamesText() const;
  int AddVirtualOverride(iHookwrightHost& host, int selector);
  int AddWindowMessageHandler(iHookwrightHost& host, int index);
  // 1 when added (also after a failure that was reported), 0 when the user cancelled.
  int AddCommandHandler(iHookwrightHost& host, int index, const std::string& objectId);
  static std::string MakeHandlerName(const std::string& pattern, const std::string& objectId);
  static std::string SubstituteClassNames(const std::string& text, const std::string& className,
                                          const std::string& baseName);
};

// A class named by the class list file: only the name and the two files are used.
struct cStateFileInfo {
  std::string className = kHwNotSet;
  std::string sourceFile = kHwNotSet;
  std::string headerFile = kHwNotSet;
};

enum eControlKind {
  ckNone = 0, ckRadio = 1, ckButton = 2, ckCheck = 3, ckListBox = 4, ckComboBox = 5, ckEdit = 6, ckScrollBar = 7,
  ckStatic = 8, ckVbx = 9, ckOther = 10, ckHeader = 11, ckToolbar = 12, ckToolTips = 13, ckUpDown = 14,
  ckProgress = 15, ckHotKey = 16, ckListView = 17, ckTreeView = 18, ckTab = 19, ckAnimate = 20, ckTrackBar = 21,
  ckStatusBar = 23
};

struct cControlInfo {
  std::string controlId;
  int kind = 0;
};

struct cDialogInfo {
  std::string dialogId = kHwNotSet;
  std::string className = kHwNotSet;
  std::vector<std::unique_ptr<cControlInfo>> controls;
};

// One parsed data-exchange or validation call.
struct HwDataMapLine {
  bool isDdx = false;
  int code = -1;
  std::string function, controlId, memberName, low, high;
};

// What the Add Member Variable dialog settles (its choices without the window).
struct HwMemberChoice {
  std::string controlId;
  std::string memberName;
  bool valueMode = false;
  std::string typeName;
  std::string maxChars;  // CString of an edit or combo box
  std::string minText, maxText;
};

class cProjectParser {
 public:
  explicit cProjectParser(iHookwrightHost& host);
  ~cProjectParser();
  cProjectParser(const cProjectParser&) = delete;
  cProjectParser& operator=(const cProjectParser&) = delete;

  int useClassListFile = 0;
  int stateCount = 0;
  int assocDialogCount = 0;
  std::vector<std::unique_ptr<cStateFileInfo>> states;
  std::string classListFile;
  int newDialogQuestionOff = 0;
  std::string projectPath;
  std::vector<std::unique_ptr<cFileInfo>> files;
  std::vector<std::unique_ptr<cFileInfo>> workFiles;
  std::string projectDir;
  std::vector<std::unique_ptr<cMapInfo>> classes;
  std::vector<std::unique_ptr<cDialogInfo>> dialogs;
  std::vector<std::string> commandIds;
  std::map<std::string, HwFileStatus> fileStamps;

  iHookwrightHost& Host() { return m_host; }
  int Message(const std::string& text, unsigned buttons = 0);
  // A warning with OK and Cancel while its switch is on; Cancel turns the switch off for good.
  void Warn(bool& switchOn, const std::string& text);
  // A project-relative name made absolute against the project directory.
  std::string MakeProjectPath(const std::string& name) const;
  // A full path inside the project directory made project-relative, spelled as on disk.
  std::string ProjectRelative(const std::string& path) const;

  // Project file and change watch.
  bool ReadProjectFile(const std::string& path);
  bool AddProjectFile(const std::string& name);
  void RestatProjectFiles();
  bool FindChangedFiles();
  // Answers how many files were read again.
  int ReloadChangedFiles();
  int CheckForChangedFiles(int unused = 0);

  // Project model and class list file.
  bool LoadProject(const std::string& path);
  bool ReadClassListFile();
  bool WriteClassListFile();
  // False when a class could not be written (its change flags stay for the next save).
  bool SaveAll();
  int ReparseFile(const std::string& name);
  bool RemoveClassesForFile(const std::string& name);
  bool RemoveClassListEntriesForFile(const std::string& name);
  void LinkDialogsToClasses();
  void RereadDataMaps(const std::string& path);
  void ReadAllDataMaps();
  cMapInfo* FindClass(const std::string& name);
  cStateFileInfo* FindState(const std::string& name);
  // The class whose sources are read when it is first selected in class-list mode.
  cMapInfo* SelectClass(const std::string& name);
  std::string FindLibraryBase(const std::string& name);
  std::string ClassListFileName() const;

  // Marked blocks: reading.
  void ReadAfxMsgFile(const std::string& path);
  void ReadAfxMsgMapFile(const std::string& path);
  void ReadAfxDataFile(const std::string& path);
  void ReadAfxDataInitFile(const std::string& path);
  void ReadAllAfxMsg();
  void ReadAllAfxMsgMaps();
  void ReadAllAfxData();
  void ReadAllAfxDataInit();
  void RereadAfxMsg(const std::string& path);
  void RereadAfxMsgMap(const std::string& path);
  void RereadAfxData(const std::string& path);
  void RereadAfxDataInit(const std::string& path);
  void ClearWorkFiles();
  int AddWorkFile(const std::string& path);
  int CollectWorkFiles(const std::string& path);
  static bool IsCommentLine(const std::string& line);
  static bool IsConditionalLine(const std::string& line);
  static bool IsBlankLine(const std::string& line);
  static bool ParseBeginMessageMap(const std::string& line, std::string& className, std::string& baseName);
  static void ParseDataMemberLine(const std::string& line, std::string& type, std::string& name);
  void ParseDataInitLine(const std::string& line, cMapInfo& cls);
  static int ClassifyMapEntry(const std::string& text);
  static int SplitMapEntry(const std::string& text, std::string& macro, std::string& objectId, std::string& handler,
                           std::string& notifyCode);
  int AddMethodForMapEntry(cMapInfo& cls, const std::string& text, const std::string& macro,
                           const std::string& objectId, const std::string& handler, const std::string& notifyCode);
  static bool NextPrototypeToken(const char*& pos, std::string& token, int& delimiter);
  static std::string MakePrototypeKey(const std::string& declaration);
  int ResolveAllHandlers();

  // Resource script.
  bool FindResourceScript(std::string& path);
  bool ReadDialogs(const std::string& path);
  bool ReadMenuCommandIds(const std::string& path);
  bool ReadAcceleratorCommandIds(const std::string& path);
  static bool IsControlStatementStart(const std::string& line);
  static int GetControlKindByKeyword(const std::string& keyword);
  static int GetControlKindByClass(const std::string& windowClass, const std::string& styles);
  static bool IsEndLine(const std::string& line);

  // Data maps.
  void ReadAfxDataMapFile(const std::string& path);
  bool ParseDataMapLine(const std::string& line, HwDataMapLine& out);
  static int DdxCode(const std::string& function);

  // Handler resolution.
  void ResolveHandlers(cMapInfo& cls);
  int ResolveWindowMessageEntry(cMapInfo& cls, const std::string& line);
  int ResolveUnmappedPrototype(cMapInfo& cls, const std::string& text);
  int CheckDialogResource(cMapInfo& cls);
  static bool PrototypesMatch(const std::string& a, const std::string& b);

  // Page operations without the page: add a handler for a message and an object id ("" for the
  // class itself), delete one, add a member variable. Each writes the project back at once.
  // Answer: 1 added, 0 nothing done; `why` says what stopped it.
  int AddHandlerForMessage(cMapInfo& cls, const std::string& objectId, const std::string& message, std::string& why);
  int FindHandlerForMessage(cMapInfo& cls, const std::string& objectId, int entryIndex);
  int DeleteHandler(cMapInfo& cls, size_t methodIndex);
  int AddMemberVariable(cMapInfo& cls, const HwMemberChoice& choice, std::string& why);
  const cDialogInfo* DialogOf(const cMapInfo& cls) const;
  // The types a member of a control of that kind may have, in the order they are offered, with
  // their exchange function; none when such a member cannot be added.
  static std::vector<std::string> MemberTypes(int controlKind, bool valueMode, std::string* ddxFunction = nullptr);
  const cControlInfo* ControlOf(const cMapInfo& cls, const std::string& controlId) const;

  // Write-back.
  int WriteBackClass(cMapInfo& cls);

 private:
  bool ReadScript(const std::string& path, std::vector<std::string>& lines);
  bool ReadDialogBody(const std::string& id, const std::vector<std::string>& lines, size_t& at);
  bool ReadAcceleratorTable(const std::vector<std::string>& lines, size_t& at);
  void ReadClassSources(const std::string& header, const std::string& source);

  iHookwrightHost& m_host;
  int m_stamp = 0;
};

// ---- message database ----

enum eMessageKind { mkWindow = 1, mkButtons = 2, mkCombo = 3, mkList = 4, mkEditCtl = 5, mkVbx = 6, mkCommands = 7,
                    mkDialog = 8 };

struct sAfxMessageEntry {
  int kind = 0;
  const char* t[8] = {};
};

struct sAfxMessageRecord {
  uint32_t message = 0;
  uint32_t flags = 0;
  uint32_t mapClass = 0;
  int32_t notifyCode = 0;
  uint32_t classType = 0;
  std::string name, macro, args, declPrefix, returnType, pattern, params, body;
  uint32_t reserved[2] = {0, 0};
};

const std::vector<sAfxMessageEntry>& GetAfxMessageDatabase();
int FindAfxMessageByName(const std::string& name);
int FindAfxMessageByMacro(const std::string& macro);
// The first entry of that name within one message kind, or -1.
int FindAfxMessageInKind(const std::string& name, int kind);
const char* GetOnOKTemplate();
const char* GetOnCancelTemplate();
const char* GetOnInitDialogTemplate();
// The compiled records in their order, and the database text made from them.
const std::vector<sAfxMessageRecord>& AfxMessageRecords();
std::vector<uint8_t> BuildAfxMessageText();
// Builds a table from a database text (bounds-checked; a text that runs past its end or holds a
// kind outside 1..21 is refused whole and the built-in text used). Used by the first load and by
// tests; `replacement` null means the editor library's resource RCDATA 120, when there is one.
std::vector<sAfxMessageEntry> ParseAfxMessageText(const std::vector<uint8_t>& text, bool* refused = nullptr);
// Rebuilds the database (tests: after a replacement resource was set up).
void ResetAfxMessageDatabase();
// The message kind of the messages of a control kind (0: none).
int MessageKindOfControl(int controlKind);

struct sClassTypeInfo {
  int index;
  int windowClass;
  const char* className;
  const char* kindText;
};
const sClassTypeInfo& GetClassTypeInfo(int index);
const char* GetClassTypeName(int index);
bool IsCommandTargetClass(const std::string& name);
// The window and dialog families of the class library (a class named "CAboutDlg" counts as a dialog).
bool IsWindowClass(const std::string& name);
bool IsDialogClass(const std::string& name);

// ---- template expander ----

enum eTemplateSwitch : uint32_t { tsAutomation = 1, tsCreatable = 2, tsNewFile = 4, tsComments = 8 };

class cTemplateContext {
 public:
  const char* className = nullptr;
  const char* baseName = nullptr;
  std::string headerFile, sourceFile, projectFile;  // empty: untitled
  const char* dialogId = nullptr;
  const char* externalName = nullptr;
  const char* includeLine = nullptr;
  const char* kindText = nullptr;
  const char* classIdText = nullptr;
  uint32_t switches = 0;

  void SetFiles(const char* header, const char* source, const char* project);
  int Expand(const char* templ, std::string& out, int flags);
  int ExpandLines(const char* const* lines, std::string& out, int flags);
};

// "$c" and "$b" of a handler text turned into "$CLASS$" and "$BASE$".
std::string ExpandClassBasePlaceholders(const std::string& text);
