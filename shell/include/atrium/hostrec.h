// The three records through which the main program introduces itself to the libraries it hosts:
// PROJECTHOSTINFO (project manager), sHostRecord (editor bridge, and through it the editor) and
// sIDEServices (environment services).
//
// Layout rule. The records are binary interfaces between separately built libraries. Each begins
// with a signature byte, a zero byte and a 16-bit size that holds the protocol size (124, 192, 172);
// the receivers check only the signature and that size. Every slot after the header is one word of
// the interface: here pointer-wide, so slot n (interface offset 4 + 4n) lives at byte 8 + 8n of the
// struct. kSlotOffset() turns an interface offset into the struct's byte offset, and the
// static_asserts below pin every member to its place. The records live only in memory; they are
// never written to a file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace atrium {

constexpr std::size_t kSlotOffset(std::size_t interfaceOffset) { return 8 + 8 * ((interfaceOffset - 4) / 4); }

constexpr BYTE kProjectHostSignature = 15;
constexpr WORD kProjectHostSize = 124;
constexpr BYTE kHostRecordSignature = ';';
constexpr WORD kHostRecordSize = 192;
constexpr BYTE kIdeServicesSignature = 'E';
constexpr WORD kIdeServicesSize = 172;
constexpr WORD kHostInterfaceVersion = 12;

using HostProc = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

// One entry of the view font table: a font handle first (the rest is the font's metrics).
struct ViewFontEntry {
  HFONT font;
  int16_t descent, averageWidth, lineHeight;
};
constexpr int kViewFontCount = 6;

// The project window's view entry, as the project manager is handed it by the "view record of a
// window" entry (a pointer to the entry's pointer): the view state, in which the window stores the
// module its module queries and trace commands act on before it asks, and the window's placement.
struct HostViewState {
  int16_t moduleIndex;
  int16_t traceModule;
};
struct HostViewEntry {
  HostViewState* state;
  void* placement;
};

struct PROJECTHOSTINFO {
  BYTE bSignature;  // 15
  BYTE bReserved;
  WORD cbSize;  // 124
  HWND hwndMain;  // 4: 0 until INITPROJECTAFTERPARENTCREATE stores the main window
  const WORD* pwLayoutHeight;  // 8
  const WORD* pwVersion;  // 12
  ViewFontEntry* pViewFonts;  // 16
  BYTE* pbShellState;  // 20: the four shell state bytes
  BYTE* pbDebugActive;  // 24
  void* pUiSettings;  // 28
  HostProc pfnAttachWindowRecord;  // 32
  HostProc pfnGetWindowRecord;  // 36
  HostProc pfnActivateWindowView;  // 40
  HostProc pfnGetWorkArea;  // 44
  HostProc pfnPaintStatus;  // 48
  HostProc pfnRebuildCaption;  // 52
  HostProc pfnProjectChanged;  // 56
  HostProc pfnProjectLineMarker;  // 60
  HostProc pfnCurrentModuleMarker;  // 64
  HostProc pfnSteppableMarker;  // 68
  HostProc pfnIsSteppable;  // 72
  HostProc pfnReadBreakpoints;  // 76
  HostProc pfnWriteBreakpoints;  // 80
  HostProc pfnDebugOperation;  // 84
  HostProc pfnBeginDrag;  // 88
  HostProc pfnDragMove;  // 92
  HostProc pfnEndDrag;  // 96
  HostProc pfnFlushViews;  // 100
  HostProc pfnGetColor;  // 104
  HostProc pfnShellService;  // 108
  HostProc pfnGetIniDir;  // 112
  HostProc pfnSearchFile;  // 116
  HostProc pfnGetDefaultOptionsDir;  // 120
};

struct sHostRecord {
  BYTE bSignature;  // ';'
  BYTE bReserved;
  WORD cbSize;  // 192
  HWND* phwndMain;  // 4
  const WORD* pwLayoutHeight;  // 8
  const WORD* pwVersion;  // 12
  BYTE* pbDebugActive;  // 16
  HostProc pfnAttachWindowRecord;  // 20
  HostProc pfnGetWindowRecord;  // 24
  HostProc pfnActivateWindowView;  // 28
  HostProc pfnCreateDebugView;  // 32
  HostProc pfnRemoveDebugView;  // 36
  HostProc pfnOpenSourceView;  // 40
  HostProc pfnCreateAssociation;  // 44
  HostProc pfnEnableHostWindows;  // 48
  HostProc pfnFlushViews;  // 52
  HostProc pfnGetWorkArea;  // 56
  HostProc pfnGetDefaultWindowRect;  // 60
  HostProc pfnDebugOperation;  // 64
  HostProc pfnDebugLineOperation;  // 68
  HostProc pfnEvaluateAtLine;  // 72
  HostProc pfnGetLineMarker;  // 76
  HostProc pfnGetExecMarker;  // 80
  HostProc pfnAddWatch;  // 84
  HostProc pfnHasWatch;  // 88
  HostProc pfnRemoveWatch;  // 92
  HostProc pfnClearWatches;  // 96
  HostProc pfnRefreshBreakpointViews;  // 100
  WORD* pwJavaState;  // 104
  HostProc pfnBeginDrag;  // 108
  HostProc pfnDragMove;  // 112
  HostProc pfnEndDrag;  // 116
  HostProc pfnPaintStatus;  // 120
  HostProc pfnRebuildCaptionForced;  // 124
  HostProc pfnRepaintToolbox;  // 128
  FARPROC pfnAddFileToProject;  // 132
  FARPROC pfnGetMode;  // 136
  FARPROC pfnSetMode;  // 140
  FARPROC pfnClearMode;  // 144
  FARPROC pfnRemoveProjectEntry;  // 148
  HostProc pfnLookUpDebugFile;  // 152
  HostProc pfnGetModuleSourceFile;  // 156
  FARPROC pfnStopBuildClient;  // 160
  BOOL (*pfnHostPreTranslate)(MSG*);  // 164
  HostProc pfnInHelpMode;  // 168
  HostProc pfnEnterHelpMode;  // 172
  HostProc pfnLeaveHelpMode;  // 176
  HostProc pfnGetHostColor;  // 180
  HostProc pfnSetHostColors;  // 184
  HostProc pfnGetProjectOptionWord;  // 188
};

struct sIDEServices {
  BYTE bSignature;  // 'E'
  BYTE bReserved;
  WORD cbSize;  // 172
  DWORD* pdwStartWord;  // 4
  HWND hwndMain;  // 8
  ViewFontEntry* pViewFonts;  // 12
  HostProc pfnOpenSourceView;  // 16
  HostProc pfnLayoutTitleButtons;  // 20
  void* pZero24;  // 24
  const WORD* pwLayoutHeight;  // 28
  BYTE* pbProgramLoaded;  // 32
  BYTE* pbDebugActive;  // 36
  void* pZero40;  // 40
  void* pZero44;  // 44
  HostProc pfnReadBreakpointFile;  // 48
  HostProc pfnRemoveAllBreakpoints;  // 52
  HostProc pfnPaintStatus;  // 56
  HostProc pfnRebuildCaption;  // 60
  HostProc pfnDisableForModal;  // 64
  HostProc pfnEnableAfterModal;  // 68
  HostProc pfnCentreWindow;  // 72
  void** ppCurrentViewRec;  // 76
  HostProc pfnAnswerZero;  // 80
  HostProc pfnShowFileInSource;  // 84
  HostProc pfnShellService;  // 88
  void* pZero92;  // 92
  BYTE* pbShellState;  // 96
  HostProc pfnFillModuleList;  // 100
  void* pZero104;  // 104
  HostProc pfnSearchFile;  // 108
  HACCEL* phCurrentAccel;  // 112
  void* pZero116;  // 116
  WORD* pwTabWidth;  // 120
  BYTE* pbShowLogo;  // 124
  HostProc pfnProjectChanged;  // 128
  HostProc pfnCloseSymbolFiles;  // 132
  HostProc pfnReopenSymbolFiles;  // 136
  DWORD* pColorTable;  // 140
  void* pUiSettings;  // 144
  void* pZero148;  // 148
  HostProc pfnSetViewsButton;  // 152: a Views toolbox button shown or not (index, shown, redraw)
  HostProc pfnShowPlacedWindow;  // 156
  BOOL (*pfnModalFilter)(MSG*);  // 160
  HostProc pfnGetColor;  // 164
  HostProc pfnGetIniDir;  // 168
};

// Slots (pointer-wide words after the header) of each record.
constexpr int kProjectHostSlots = (kProjectHostSize - 4) / 4;  // 30
constexpr int kHostRecordSlots = (kHostRecordSize - 4) / 4;  // 47
constexpr int kIdeServicesSlots = (kIdeServicesSize - 4) / 4;  // 42

static_assert(sizeof(PROJECTHOSTINFO) == kSlotOffset(kProjectHostSize));
static_assert(sizeof(sHostRecord) == kSlotOffset(kHostRecordSize));
static_assert(sizeof(sIDEServices) == kSlotOffset(kIdeServicesSize));
static_assert(offsetof(PROJECTHOSTINFO, cbSize) == 2 && offsetof(sHostRecord, cbSize) == 2 && offsetof(sIDEServices, cbSize) == 2);
static_assert(offsetof(PROJECTHOSTINFO, hwndMain) == kSlotOffset(4));
static_assert(offsetof(PROJECTHOSTINFO, pViewFonts) == kSlotOffset(16));
static_assert(offsetof(PROJECTHOSTINFO, pfnDebugOperation) == kSlotOffset(84));
static_assert(offsetof(PROJECTHOSTINFO, pfnGetDefaultOptionsDir) == kSlotOffset(120));
static_assert(offsetof(sHostRecord, phwndMain) == kSlotOffset(4));
static_assert(offsetof(sHostRecord, pwJavaState) == kSlotOffset(104));
static_assert(offsetof(sHostRecord, pfnAddFileToProject) == kSlotOffset(132));
static_assert(offsetof(sHostRecord, pfnStopBuildClient) == kSlotOffset(160));
static_assert(offsetof(sHostRecord, pfnHostPreTranslate) == kSlotOffset(164));
static_assert(offsetof(sHostRecord, pfnGetProjectOptionWord) == kSlotOffset(188));
static_assert(offsetof(sIDEServices, hwndMain) == kSlotOffset(8));
static_assert(offsetof(sIDEServices, pZero24) == kSlotOffset(24));
static_assert(offsetof(sIDEServices, pZero148) == kSlotOffset(148));
static_assert(offsetof(sIDEServices, pfnModalFilter) == kSlotOffset(160));
static_assert(offsetof(sIDEServices, pfnGetIniDir) == kSlotOffset(168));

// The slot word at an interface offset (4, 8, ...), read as a pointer-wide value.
template <class Record>
inline uintptr_t SlotAt(const Record& r, std::size_t interfaceOffset) {
  uintptr_t v;
  __builtin_memcpy(&v, reinterpret_cast<const char*>(&r) + kSlotOffset(interfaceOffset), sizeof v);
  return v;
}

}  // namespace atrium
