// The project manager's option records: the two option sets of the open project (or of the
// environment's defaults), their per-file options and the debugger's DLL list.
//
// `tagALL_OPT` is plain data in blocks; each block is stored in the option file byte for byte, so
// every offset inside it is fixed (the static_asserts pin them). The record holds no pointer: the
// per-file option list of a set lives in the set wrapper `tagOPTION_SET`, and the record keeps a
// 32-bit word in its place so that the later members keep their offsets. The text options
// `tagALL_VAROPT` are one 13805-byte body of text fields, addressed through the offset constants
// below (other libraries use the named accessors, never raw offsets).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace atrium {
struct PROJECTHOSTINFO;
}

#pragma pack(push, 4)

struct tagSOURCE_OPT {
  uint32_t sourceFlags;
  int32_t prototypeMode;
  int32_t charBehavior;
  int32_t intlCharSet;
};
struct tagMODEL_OPT {
  uint32_t modelFlags;
  int32_t memoryModel;
};
struct tagOPTIMIZE_OPT {
  uint32_t optimizeFlags;
  int32_t optimizeMode;
};
struct tagPROLOG_OPT {
  int32_t prologMode;
  int32_t prologGeneration;
  int32_t prologStyle;
  uint32_t prologFlags;
};
struct tagOUTPUT_OPT {
  uint32_t outputFlags;
  int32_t verboseLevel;
  int32_t warningMode;
};
struct tagDEBUG_OPT {
  int32_t debugInfo;
  uint32_t debugFlags;
};
struct tagLINK_OPT {
  uint32_t linkFlags;
  char packCodeSize[6];
  char packDataSize[6];
  char stackSize[14];
  char baseAddress[14];
  char exeVersion[14];
  char segmentAlign[14];
  uint32_t linkFlags2;
  uint16_t reserved;
  uint16_t implibPageSize;
  char entryPoint[32];
};
struct tagJAVA_OPT {
  uint32_t javaFlags;
  char javaCStack[14];
  char javaStack[14];
  char javaInitialHeap[14];
  char javaMaxHeap[14];
  char javaText[262];
  unsigned char javaBuffer[1024];
  unsigned char reserved[2];
};
struct tagDEF_OPT {
  int32_t defAppKind;
  uint32_t defLibFlags;
  uint32_t codeSegFlags;
  int32_t codeSegMode;
  uint32_t dataSegFlags;
  int32_t dataInstance;
  char heapSize[14];
  unsigned char reserved[2];
};
struct tagMAKE_OPT {
  int32_t makeMode;
  int32_t yieldMode;
  int32_t reportMode;
  uint32_t makeFlags;
  // Kept empty in memory and on disk: the build password lives in the per-user store.
  char remotePassword[20];
  unsigned char reserved[12];
};
struct tagRC_OPT {
  uint32_t rcFlags;
  int32_t rcIntlCharSet;
  uint32_t rcTarget;
  int32_t rcCodePage;
  uint16_t rcLanguage;
  uint16_t reserved;
};
struct tagDEBUGGER_OPT {
  int32_t dbgDisplay;
  int32_t dbgConnection;
  int32_t dbgBaud;
  int32_t dbgPort;
  unsigned char dbgStartup;
  char dbgNode[23];
  int32_t dbgDllMode;
  unsigned char dbgLoadSymbols;
  unsigned char reserved[3];
};
struct tagLIB_OPT {
  uint32_t libFlags;
  uint32_t libPageSize;
};
struct tagCODEGEN_OPT {
  uint32_t codeFlags;
  int32_t targetCpu;
  int32_t structAlign;
  uint16_t dataThreshold;
  uint16_t reserved;
  uint32_t libraryRefs;
};
struct tagPROJECT_OPT {
  uint32_t projectFlags;
  unsigned char reserved[32];
};

struct tagALL_OPT {
  tagSOURCE_OPT source;
  tagMODEL_OPT model;
  tagOPTIMIZE_OPT optimize;
  tagPROLOG_OPT prolog;
  unsigned char oldCodeGen[16];
  tagOUTPUT_OPT output;
  uint32_t oldWarningMask;
  tagDEBUG_OPT debug;
  int32_t browseInfo;
  tagLINK_OPT link;
  tagJAVA_OPT java;
  tagDEF_OPT def;
  tagMAKE_OPT make;
  tagRC_OPT rc;
  tagDEBUGGER_OPT debugger;
  int32_t vcsLinear;
  uint32_t vcsFlags;
  int32_t targetType;
  uint32_t oldLibraryFlags;
  uint32_t fileOptionsSlot;  // the per-file list is held by tagOPTION_SET; always 0 here
  int32_t autoParse;
  int32_t buildable;
  tagLIB_OPT lib;
  uint16_t isDebugSet;
  int32_t projectWord1, projectWord2, projectWord3;
  uint16_t projectHalf1, projectHalf2;
  uint32_t libraryFlags;
  uint32_t warningMask;
  tagCODEGEN_OPT codeGen;
  int32_t parseSystemFiles;
  uint16_t charSet;
  uint16_t charSetSpare;
  tagPROJECT_OPT project;
};

#pragma pack(pop)

static_assert(sizeof(tagSOURCE_OPT) == 16 && sizeof(tagMODEL_OPT) == 8 && sizeof(tagOPTIMIZE_OPT) == 8);
static_assert(sizeof(tagPROLOG_OPT) == 16 && sizeof(tagOUTPUT_OPT) == 12 && sizeof(tagDEBUG_OPT) == 8);
static_assert(sizeof(tagLINK_OPT) == 112 && offsetof(tagLINK_OPT, linkFlags2) == 72 && offsetof(tagLINK_OPT, entryPoint) == 80);
static_assert(sizeof(tagJAVA_OPT) == 1348 && offsetof(tagJAVA_OPT, javaBuffer) == 322);
static_assert(sizeof(tagDEF_OPT) == 40 && sizeof(tagMAKE_OPT) == 48 && sizeof(tagRC_OPT) == 20);
static_assert(sizeof(tagDEBUGGER_OPT) == 48 && offsetof(tagDEBUGGER_OPT, dbgNode) == 17 && offsetof(tagDEBUGGER_OPT, dbgDllMode) == 40);
static_assert(sizeof(tagLIB_OPT) == 8 && sizeof(tagCODEGEN_OPT) == 20 && sizeof(tagPROJECT_OPT) == 36);
static_assert(offsetof(tagALL_OPT, link) == 92 && offsetof(tagALL_OPT, java) == 204 && offsetof(tagALL_OPT, def) == 1552);
static_assert(offsetof(tagALL_OPT, debugger) == 1660 && offsetof(tagALL_OPT, targetType) == 1716);
static_assert(offsetof(tagALL_OPT, autoParse) == 1728 && offsetof(tagALL_OPT, isDebugSet) == 1744);
static_assert(offsetof(tagALL_OPT, projectWord1) == 1748 && offsetof(tagALL_OPT, libraryFlags) == 1764);
static_assert(offsetof(tagALL_OPT, codeGen) == 1772 && offsetof(tagALL_OPT, charSet) == 1796);
static_assert(sizeof(tagALL_OPT) == 1836);

// Offsets of the text fields in the 13805-byte body of tagALL_VAROPT. Each field is a 2-byte
// header (kind, length hint) and a NUL-terminated text filling the rest of the field.
namespace varopt {
constexpr int kBodySize = 13805;
struct Field {
  int offset, size;
  unsigned char kind, hint;
  const char* text;
  bool perFile;
};
enum : int {
  kIncludeHeader = 0,
  kTemplates = 262,
  kCodeSegment = 392,
  kPchDirectory = 458,
  kStored720 = 720,
  kStored850 = 850,
  kDefStub = 980,
  kMakeCommand = 1110,
  kMakeDirectory = 2136,
  kRemoteDirectory = 2398,
  kIncludeDirs = 2660,
  kLibraryDirs = 3686,
  kTargetDir = 4712,
  kOutputDir = 4974,
  kStored5236 = 5236,
  kDefModuleName = 5302,
  kDefDescription = 5564,
  kStored5694 = 5694,
  kArguments = 5824,
  kStored6850 = 6850,
  kRcDefines = 6980,
  kRcListing = 7110,
  kSearchPath = 7372,
  kProgramName = 7502,
  kStored7632 = 7632,
  kParserText = 8658,
  kDefines = 9684,
  kLinkList1 = 9941,
  kPchName = 10967,
  kLinkList2 = 11229,
  kLinkObjects = 12255,
  kExecutablePath = 13281,
  kEmbedLibrary = 13543,
};
constexpr int kFieldCount = 33;
PFAPI extern const Field kFields[kFieldCount];
// The field that starts at the offset, or null.
PFAPI const Field* FieldAt(int offset);
}  // namespace varopt

class PFAPI tagALL_VAROPT {
 public:
  tagALL_VAROPT();
  virtual ~tagALL_VAROPT() = default;
  tagALL_VAROPT(const tagALL_VAROPT& other);
  tagALL_VAROPT& operator=(const tagALL_VAROPT& other);
  // The option file's text options block; Read returns 0, or 1 when it could not be read.
  virtual int Write(FILE* f);
  virtual int Read(FILE* f, uint16_t version);

  // The text of the field at a body offset (always terminated inside its field).
  char* Text(int offset) { return reinterpret_cast<char*>(body + offset + 2); }
  const char* Text(int offset) const { return reinterpret_cast<const char*>(body + offset + 2); }
  int TextRoom(int offset) const;  // bytes available for the text including its terminator
  // Stores at most the field's room minus one characters; false when the text was cut.
  bool SetText(int offset, const char* text);

  unsigned char body[varopt::kBodySize];
};

// The per-file kind of text options: only the per-file fields are stored.
class PFAPI tagFILE_VAROPT : public tagALL_VAROPT {
 public:
  int Write(FILE* f) override;
  int Read(FILE* f, uint16_t version) override;
};

struct PFAPI sFileLevelOptions {
  sFileLevelOptions();
  ~sFileLevelOptions();
  sFileLevelOptions(const sFileLevelOptions&) = delete;
  sFileLevelOptions& operator=(const sFileLevelOptions&) = delete;

  char fileName[260];
  sFileLevelOptions* next;
  int16_t number;
  uint32_t mark;
  tagSOURCE_OPT source;
  tagOPTIMIZE_OPT optimize;
  tagCODEGEN_OPT codeGen;
  tagOUTPUT_OPT output;
  uint32_t warningMask;
  tagDEBUG_OPT debug;
  tagALL_VAROPT* textOptions;
};

struct tagOPTION_SET {
  tagALL_OPT opt;
  tagALL_VAROPT var;
  sFileLevelOptions* fileOptions = nullptr;  // first per-file record of this set
};

struct tagOPTION_SETS {
  tagOPTION_SET slot[2];
  uint32_t currentIndex = 0;
  tagOPTION_SET* current = &slot[0];
  uint16_t fileVersion = 0;
};

// Target type groups.
enum PO : int32_t {
  PTNone = -1,
  PTWindowsEXE = 0, PTWindowsDLL, PTNTEXE, PTNTDLL, PTNTConsole, PTWinIO, PTDOSEXE, PTDOSCOM, PTDOSXEXE,
  PTLIB, PTOS2EXE, PTOS2DLL, PTWindowsLIB, PTNTLIB, PTDOSLIB, PTDOSXLIB, PTWin95EXE, PTWin95DLL,
  PTWin95LIB, PTWin95Console, PTWin32sEXE, PTWin32sDLL, PTWin32sLIB, PTWin32sConsole,
  PTJAVAAPPLICATION, PTJAVAAPPLET
};
namespace ptype {
PFAPI bool IsWin32Program(int t);  // 2, 3, 4, 16, 17, 19, 20, 21, 23
PFAPI bool IsWin32Library(int t);  // 13, 18, 22
PFAPI bool IsDll(int t);           // 1, 3, 17, 21
PFAPI bool IsDos(int t);           // 6, 7, 8, 9, 14, 15
PFAPI bool IsJava(int t);          // 24, 25
PFAPI bool IsConsole(int t);       // 4, 19, 23
}  // namespace ptype

PF_BEGIN_C
// Option sets.
PFAPI void SETPROJECTOPTIONS(int targetType, int setIndex);
PFAPI void GENERATEOPTIONFILE(const char* path, int targetType, uint32_t libraryBits, int buildable, int parseable,
                              const char* rcDefines, int classLibraryDll);
PFAPI int SETCURRENTOPTIONINDEX(int index);
PFAPI int GetCurrentOptionIndex(void);
PFAPI tagALL_VAROPT* GETPROJECTALLVAROPTIONS(void);
PFAPI sFileLevelOptions** GETFILELEVELOPTIONSHEAD(void);
PFAPI void* GETDLLLIST(void);
PFAPI int SETDEBUGGINGOPTIONS(const void* block48, const void* dllList);
PFAPI void GETDEBUGGINGOPTIONS(void* block48, void** dllList);
PFAPI int QUERYSAVEIDEOPTIONS(void);
// Presets and defines.
PFAPI void ALTERPROJECTOPTIONS(int targetType, int setIndex);
PFAPI void ALTERGIVENPROJECTOPTIONS(int targetType, tagALL_OPT* record);
PFAPI void ALTERGIVENVARIABLEOPTIONS(int targetType, tagALL_VAROPT* record);
PFAPI void UPDATEVARIABLEOPTIONS(void);
PFAPI void ADDGIVENDEFINE(tagALL_VAROPT* record, const char* text);
PFAPI int REMOVEGIVENDEFINE(tagALL_VAROPT* record, const char* name);
PFAPI int RemoveGivenDefineStr(char* defines, const char* name);
// Option file.
PFAPI int INITPROJECTOPTIONS(void);
PFAPI int SAVEPROJECTOPTIONS(const char* path);
PFAPI int LoadProjectOptions(const char* path);
// Switches.
PFAPI void ComposeCommandLine(int kind, char* buffer);
PF_END_C

namespace roster {
PFAPI tagOPTION_SETS& Options();
PFAPI const tagALL_OPT& ReleaseDefaults();
PFAPI const tagALL_OPT& DebugDefaults();
PFAPI void ResetOpt(tagALL_OPT& record, bool debug);
PFAPI void ResetVarOpt(tagALL_VAROPT& record, bool debug);
PFAPI void EnsureDllList();
PFAPI unsigned char* DllList();
PFAPI void Select(int index);
PFAPI void SelectSynced(int index);
// Frees the per-file records of both sets and leaves both lists empty (a project is closed or
// forgotten: its records go with it).
PFAPI void FreeFileOptionRecords();

// Option file.
constexpr char kOptionHeader[] = "Vantorixland Option File";
constexpr uint16_t kOptionVersion = 27;
PFAPI bool IsOptionFile(const char* path);
PFAPI int WriteOptionSets(FILE* f);         // 0, or -1 when a write failed
PFAPI int ReadOptionSets(FILE* f);          // 0 read, 1 refused as newer, -1 damaged/short
PFAPI bool SaveOptionFile(const char* path);  // writes through a temporary file; false on failure
// An option file that could not be read whole is kept as it is: SaveOptionFile refuses its path
// until another option file is read (nullptr clears the mark).
PFAPI void MarkOptionFileDamaged(const char* path);
PFAPI bool IsDamagedOptionFile(const char* path);
PFAPI void SetDefaultOptionDirectory(const char* dir);
PFAPI const char* DefaultOptionPath();
PFAPI bool ConvertLegacyOptions(int setIndex);

// Services the option model uses (project/model/rosterhost.cpp).
PFAPI int ShowBox(const char* text, const char* caption, UINT type);
PFAPI void StatusText(const char* text, int level);
PFAPI const char* ProductCaption();
PFAPI bool IsJavaEdition();
PFAPI bool IsCppEdition();
PFAPI bool IsLimitedEdition();
// Answers in place of the edition library's (Java, C/C++, limited; -1 asks the library again):
// other editions than the one installed, for tests and the driver.
PFAPI void SetEdition(int java, int cpp, int limited);
PFAPI HMENU MainMenu();
PFAPI void SetMainWindow(HWND hwnd);
PFAPI HWND MainWindow();
PFAPI bool ProjectOpen();
PFAPI void MarkProjectUpdate(unsigned bits);
PFAPI void SetProjectOpen(bool open);
PFAPI unsigned PendingUpdate();
PFAPI void ClearPendingUpdate(unsigned bits);
// The switch text of a tool kind (ComposeCommandLine without the caller's buffer).
PFAPI std::string ComposeText(int kind);
// The preprocess command's two flags (listing, comments) add "EL" and "EC" to the compiler text.
PFAPI extern int g_preprocessListing;
PFAPI extern int g_preprocessComments;
// The host record's services: status text (word 12; clear status, word 13), the per-project state
// of the host (save, word 19; load with the project name, word 20) and the help service (word 27).
PFAPI void SetHostRecord(atrium::PROJECTHOSTINFO* host);
PFAPI void HostSaveProjectState();
PFAPI void HostLoadProjectState(const char* projectName);
PFAPI intptr_t HostHelp(int code, HWND window, intptr_t value, intptr_t data);
PFAPI atrium::PROJECTHOSTINFO* HostRecord();
// The help relay of the project window over the host's help service: is help mode on (code 1),
// help for a window (3), a help command with its value and data (5), a dialog's idle report (7)
// and a menu selection (8).
PFAPI bool HelpModeOn();
PFAPI void HelpForWindow(HWND window);
PFAPI void HelpCommand(HWND window, intptr_t value, intptr_t data);
PFAPI void HelpForDialog(HWND window, intptr_t reason, intptr_t data);
PFAPI void HelpForMenu(HWND window, intptr_t itemAndFlags, intptr_t menu);
using BoxHook = int (*)(const char* text, const char* caption, UINT type);
PFAPI void SetBoxHook(BoxHook hook);
using StatusHook = void (*)(const char* text, int level);
PFAPI void SetStatusHook(StatusHook hook);

// Per-user store of the distributed build's password (never in option files or command lines).
PFAPI bool StorePassword(const char* password);
PFAPI std::size_t PasswordLength();

// Safe text copy into a fixed field: at most size-1 characters, always terminated.
PFAPI bool CopyField(char* dst, std::size_t size, const char* src);
}  // namespace roster
