// The compiler's option pages of the Project Settings dialog's Build tab besides the Compiler and
// Code Optimizations pages: Header Files, Memory Models, Code Generation, Output, Warnings, Debug
// Information and a Java target's compiler page; and the Java edition's Interpreter tab. Each page
// copies the blocks it shows from the working record (the edited set's, or in file-level mode the
// file's) when its window is made, edits its copies, and writes them back when its window goes;
// it answers the change query from the working record, so a page put away still answers.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "combo.h"
#include "projpage.h"
#include "projset.h"
#include "roster_members.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace svc::projset {
namespace compiler_pages {

// Runs the option pages through one cycle. On WM_INITDIALOG a page loads its global copies and
// fills its controls, WM_COMMAND changes the copies and greys dependent controls, and WM_DESTROY
// stores the copies; pages with a WM_TD_RELOAD case load again on request. Messages a page does
// not treat itself go to Common, which calls the page's change function. Those functions compare
// the working record with the original, so an edit counts only once it is stored. Several pages
// copy the same output or debug block and store it whole, so a page must load afresh when it
// opens.
int TargetType() { return EditedOpt().targetType; }

// ---- Header Files ----

constexpr int kNoHeaders = 101, kAllHeaders = 102, kSpecificHeader = 103, kSpecificEdit = 104, kHeadersOnce = 105,
              kUseDirectory = 106, kDirectoryEdit = 107;
constexpr uint32_t kIncludeHeadersOnce = 1u << 4, kHasIncludeFilename = 1u << 5, kPrecompileHeaders = 1u << 7;
constexpr uint32_t kUsePchDirectory = 1u << 0, kAddPrecompHeader = 1u << 1;
// The whole blocks are stored again, including bits this page never shows, so HeaderLoad must run
// before HeaderStore.
tagSOURCE_OPT g_hdrSource;
tagOUTPUT_OPT g_hdrOutput;

// Precompiling all headers always uses the directory, so its box and edit are greyed then;
// otherwise the edit follows the box.
void HeaderGrey(HWND page) {
  const bool all = (g_hdrSource.sourceFlags & kPrecompileHeaders) != 0;
  const bool specific = (g_hdrOutput.outputFlags & kAddPrecompHeader) != 0;
  const bool useDir = (g_hdrOutput.outputFlags & kUsePchDirectory) != 0;
  Enable(page, kSpecificEdit, specific);
  Enable(page, kUseDirectory, !all);
  Enable(page, kDirectoryEdit, !all && useDir);
}

void HeaderShowMode(HWND page) {
  const bool all = (g_hdrSource.sourceFlags & kPrecompileHeaders) != 0;
  const bool specific = (g_hdrOutput.outputFlags & kAddPrecompHeader) != 0;
  // Three radio buttons stand for two bits: with neither set, no headers are precompiled.
  Check(page, kNoHeaders, !all && !specific);
  Check(page, kAllHeaders, all);
  Check(page, kSpecificHeader, specific);
  Check(page, kUseDirectory, (g_hdrOutput.outputFlags & kUsePchDirectory) != 0);
}

void HeaderFill(HWND page) {
  HeaderShowMode(page);
  Check(page, kHeadersOnce, (g_hdrSource.sourceFlags & kIncludeHeadersOnce) != 0);
  // The two texts have no copy in a global: they go from the working record to the controls and
  // back in HeaderStore.
  SetDlgItemTextA(page, kSpecificEdit, PageBlocks().var->Text(varopt::kPchName));
  SetDlgItemTextA(page, kDirectoryEdit, PageBlocks().var->Text(varopt::kPchDirectory));
}

LRESULT HeaderChanges() {
  if (!HaveWorkingSets()) return 0;
  const Blocks now = PageBlocks(), was = OriginalBlocks();
  // Only this page's bits are compared, since the source and output blocks also hold settings of
  // other pages.
  constexpr uint32_t kSource = kIncludeHeadersOnce | kHasIncludeFilename | kPrecompileHeaders;
  constexpr uint32_t kOutput = kUsePchDirectory | kAddPrecompHeader;
  const bool differs = (now.source->sourceFlags & kSource) != (was.source->sourceFlags & kSource) ||
                       (now.output->outputFlags & kOutput) != (was.output->outputFlags & kOutput) ||
                       lstrcmpiA(now.var->Text(varopt::kPchDirectory), was.var->Text(varopt::kPchDirectory)) != 0 ||
                       lstrcmpiA(now.var->Text(varopt::kPchName), was.var->Text(varopt::kPchName)) != 0;
  return differs ? 4 : 0;
}

// A precompiled-header directory in use must exist.
bool HeaderQueryEnd(HWND page) {
  // The name is checked only while the directory is in use; a leftover name with the box off
  // refuses nothing.
  if (!HaveWorkingSets() || !(PageBlocks().output->outputFlags & kUsePchDirectory)) return true;
  char directory[MAX_PATH + 2];
  std::snprintf(directory, sizeof directory, "%s", PageBlocks().var->Text(varopt::kPchDirectory));
  // The page can be asked while it has no window; the main window then stands in as the owner.
  return CheckDirectory(page ? page : S().mainWindow, directory) != 0;
}

void HeaderCommand(HWND page, int id) {
  uint32_t& source = g_hdrSource.sourceFlags;
  uint32_t& output = g_hdrOutput.outputFlags;
  switch (id) {
    case kNoHeaders:
      source &= ~kPrecompileHeaders;
      output &= ~kAddPrecompHeader;
      break;
    case kAllHeaders:
      source |= kPrecompileHeaders;
      // Both precompiling modes switch the directory on. Here the box is greyed as well, so it
      // cannot be switched off again in this mode.
      output = (output & ~kAddPrecompHeader) | kUsePchDirectory;
      break;
    case kSpecificHeader: {
      source &= ~kPrecompileHeaders;
      output |= kAddPrecompHeader | kUsePchDirectory;
      const char* outputDir = EditedVarOpt().Text(varopt::kOutputDir);
      // An output directory, when there is one, replaces what the directory edit held; otherwise
      // the typed text stays.
      if (outputDir[0]) SetDlgItemTextA(page, kDirectoryEdit, outputDir);
      break;
    }
    case kHeadersOnce:
      // This box affects neither the mode nor the greying, so it returns before both are
      // refreshed.
      source ^= kIncludeHeadersOnce;
      Check(page, id, (source & kIncludeHeadersOnce) != 0);
      return;
    case kUseDirectory:
      output ^= kUsePchDirectory;
      break;
    default:
      return;
  }
  HeaderShowMode(page);
  HeaderGrey(page);
}

void HeaderStore(HWND page) {
  if (!HaveWorkingSets()) return;
  const Blocks to = PageBlocks();
  // Without a window the edits cannot be read: the record keeps its texts and only the flags are
  // stored.
  if (page) {
    to.var->SetText(varopt::kPchDirectory, ItemText(page, kDirectoryEdit, 259).c_str());
    to.var->SetText(varopt::kPchName, ItemText(page, kSpecificEdit, 128).c_str());
  }
  *to.source = g_hdrSource;
  *to.output = g_hdrOutput;
}

// ---- Memory Models ----

constexpr int kTiny = 700, kFlat = 705, kAssumeSsDs = 720, kReloadDs = 721;
constexpr uint32_t kSsNotEqualDs = 1u << 0, kAlwaysReloadDs = 1u << 1;
tagMODEL_OPT g_model;

// The flat radio button stands for two stored numbers: 8 for a PTDOSXEXE target and 11 for other
// types.
int32_t FlatModel(int type) { return type == PTDOSXEXE ? 8 : 11; }

void ModelShowRadios(HWND page) {
  // Models 0 to 4 lie on the consecutive controls 700 to 704, so the number is also the offset
  // from kTiny.
  for (int i = 0; i <= 4; ++i) Check(page, kTiny + i, g_model.memoryModel == i);
  Check(page, kFlat, g_model.memoryModel == 8 || g_model.memoryModel == 11);
}

void ModelFill(HWND page) {
  ModelShowRadios(page);
  const int t = TargetType();
  bool showBoxes = true;
  // These types cannot choose among the five segmented models; only the flat button stays enabled,
  // and both segment boxes are shown unchecked whatever the flags hold.
  if (t == 2 || t == 3 || t == 4 || t == 8 || t == 13 || t == 15 || (t >= 16 && t <= 23)) {
    for (int i = 0; i <= 4; ++i) Enable(page, kTiny + i, false);
    Check(page, kAssumeSsDs, false);
    Check(page, kReloadDs, false);
    Enable(page, kAssumeSsDs, false);
    Enable(page, kReloadDs, false);
    showBoxes = false;
  } else if (t == 0 || t == 1 || t == 12) {
    // Here the smallest and the flat model are ruled out, and models 1 to 4 remain.
    Enable(page, kTiny, false);
    Enable(page, kFlat, false);
  } else if (t == 5 || t == 6 || t == 7 || t == 14) {
    Enable(page, kFlat, false);
  } else if (t != 9) {
    showBoxes = false;  // OS/2 and Java: the boxes stay unchecked
  }
  if (showBoxes) {
    Check(page, kAssumeSsDs, !(g_model.modelFlags & kSsNotEqualDs));
    Check(page, kReloadDs, (g_model.modelFlags & kAlwaysReloadDs) != 0);
  }
  // This comes after the boxes are checked, so a type that reaches it with showBoxes set shows its
  // flags but cannot change them.
  if (Win32Any(t) || Win31(t)) {
    Enable(page, kAssumeSsDs, false);
    Enable(page, kReloadDs, false);
  }
}

void ModelCommand(HWND page, int id) {
  if (id >= kTiny && id <= kFlat) {
    if (id == kFlat) {
      g_model.memoryModel = FlatModel(TargetType());
      // Choosing a model also sets the segment flag: flat sets it, the others clear it. The box
      // shows the opposite of the bit, so flat unchecks it.
      g_model.modelFlags |= kSsNotEqualDs;
    } else {
      g_model.memoryModel = id - kTiny;
      g_model.modelFlags &= ~kSsNotEqualDs;
    }
    // The range covers the ids 700 to 705, so the earlier choice is cleared along with setting the
    // new one.
    CheckRadioButton(page, kTiny, kFlat, id);
    Check(page, kAssumeSsDs, !(g_model.modelFlags & kSsNotEqualDs));
  } else if (id == kAssumeSsDs) {
    g_model.modelFlags ^= kSsNotEqualDs;
    Check(page, id, !(g_model.modelFlags & kSsNotEqualDs));
  } else if (id == kReloadDs) {
    g_model.modelFlags ^= kAlwaysReloadDs;
    Check(page, id, (g_model.modelFlags & kAlwaysReloadDs) != 0);
  }
}

LRESULT ModelChanges() {
  if (!HaveWorkingSets()) return 0;
  // The model is read from the project's options directly and not through PageBlocks, matching how
  // CompMMPage loads and stores it.
  const tagMODEL_OPT& now = EditedOpt().model;
  const tagMODEL_OPT& was = OriginalSet().opt.model;
  constexpr uint32_t kCompared = kSsNotEqualDs | kAlwaysReloadDs;
  return (now.modelFlags & kCompared) != (was.modelFlags & kCompared) || now.memoryModel != was.memoryModel ? 8 : 0;
}

// ---- Code Generation ----

constexpr int kPointerValidation = 558, kFastFloat = 770, kInline8087 = 771, kPascal = 773, kStdcall = 786,
              kOverrideName = 777, kSegmentName = 778, kDataThreshold = 782, kThresholdEdit = 783, kEmbedEdit = 104,
              kCpuList = 105, kAlignList = 106;
// Each control with its bit in codeFlags. The ids with names are those CodeGenCommand needs for
// follow-up work; the others are only toggled.
constexpr Box kCodeBoxes[] = {{kFastFloat, 1u << 0}, {kInline8087, 1u << 1}, {772, 1u << 2},   {kPascal, 1u << 3},
                              {774, 1u << 4},        {775, 1u << 5},         {776, 1u << 6},   {781, 1u << 7},
                              {779, 1u << 8},        {kOverrideName, 1u << 9}, {kDataThreshold, 1u << 11},
                              {784, 1u << 12},       {kStdcall, 1u << 13}};
constexpr Box kLibraryBoxes[] = {{785, 1u << 0}, {103, 1u << 1}, {107, 1u << 2}};
constexpr uint32_t kFastFloatBit = 1u << 0, kInline8087Bit = 1u << 1, kPascalBit = 1u << 3, kStdcallBit = 1u << 13,
                   kOverrideNameBit = 1u << 9, kDataThresholdBit = 1u << 11, kPointerValidationBit = 1u << 2;
tagCODEGEN_OPT g_codeGen;
tagDEBUG_OPT g_debug;
// The lists outlive the page's window, so they are attached to the new controls each time the page
// is filled.
CCombo g_cpuList, g_alignList;

// Runs before CodeGenFill at the page's start and again on a reload. Clearing the controls first
// keeps a reload from adding the items a second time.
void CodeGenLists(HWND page) {
  g_cpuList.Attach(GetDlgItem(page, kCpuList));
  g_alignList.Attach(GetDlgItem(page, kAlignList));
  g_cpuList.Clear();
  g_alignList.Clear();
  const char* const cpus[] = {"88", "286", "386", "486", "Pentium"};
  const char* const alignments[] = {"Byte", "Word", "Double word", "Quad word"};
  // The index is the stored value, so the order of the names must stay: targetCpu 2 is "386".
  for (WORD i = 0; i < std::size(cpus); ++i) g_cpuList.AddItem(cpus[i], i);
  for (WORD i = 0; i < std::size(alignments); ++i) g_alignList.AddItem(alignments[i], i);
  const int t = TargetType();
  if (Win32ExeDll(t) || t == PTDOSXEXE) {
    // A value can be disabled only once its item exists, so this follows the filling.
    g_cpuList.DisableValue(0);
    g_cpuList.DisableValue(1);
    // A processor just disabled must not stay selected: a stored 1 ("286") becomes 2 ("386"). The
    // change is in the page's copy and is stored with it, even if the user touches nothing.
    if (g_codeGen.targetCpu == 0 || g_codeGen.targetCpu == 1) g_codeGen.targetCpu = 2;
  } else if (Win31(t)) {
    g_cpuList.DisableValue(0);
  }
  g_cpuList.SelectValue(static_cast<WORD>(g_codeGen.targetCpu));
  g_alignList.SelectValue(static_cast<WORD>(g_codeGen.structAlign));
}

void CodeGenFill(HWND page) {
  uint32_t& cf = g_codeGen.codeFlags;
  // Each of the two boxes greys the other. With both bits set both would be greyed and neither
  // could be switched off, so the fast one gives way.
  if ((cf & kFastFloatBit) && (cf & kInline8087Bit)) cf &= ~kFastFloatBit;
  ShowBoxes(page, kCodeBoxes, cf);
  ShowBoxes(page, kLibraryBoxes, g_codeGen.libraryRefs);
  Check(page, kPointerValidation, (g_debug.debugFlags & kPointerValidationBit) != 0);
  Enable(page, kFastFloat, !(cf & kInline8087Bit));
  Enable(page, kInline8087, !(cf & kFastFloatBit));
  Enable(page, kSegmentName, (cf & kOverrideNameBit) != 0);
  Enable(page, kThresholdEdit, (cf & kDataThresholdBit) != 0);
  // The texts come from the working record, while the threshold is a number in the copied block.
  SetDlgItemTextA(page, kSegmentName, PageBlocks().var->Text(varopt::kCodeSegment));
  SetDlgItemTextA(page, kEmbedEdit, PageBlocks().var->Text(varopt::kEmbedLibrary));
  SetDlgItemTextA(page, kThresholdEdit, std::to_string(g_codeGen.dataThreshold).c_str());
}

void CodeGenCommand(HWND page, int id, int code) {
  if (id == kCpuList || id == kAlignList) {
    // OnSelChange answers -1 for notifications other than a new selection, and may answer another
    // value than the one clicked when that item is disabled.
    const int value = (id == kCpuList ? g_cpuList : g_alignList).OnSelChange(code);
    if (value >= 0) (id == kCpuList ? g_codeGen.targetCpu : g_codeGen.structAlign) = value;
    return;
  }
  // Edits need no handling here, as CodeGenStore reads them when the page goes.
  if (code != BN_CLICKED) return;
  uint32_t& cf = g_codeGen.codeFlags;
  // This box belongs to the debug block, so it is in neither of the tables used below.
  if (id == kPointerValidation) {
    g_debug.debugFlags ^= kPointerValidationBit;
    Check(page, id, (g_debug.debugFlags & kPointerValidationBit) != 0);
    return;
  }
  if (ToggleBox(page, kLibraryBoxes, id, &g_codeGen.libraryRefs)) return;
  // An id found in neither table ends here; from this point cf already holds the new state.
  if (!ToggleBox(page, kCodeBoxes, id, &cf)) return;
  switch (id) {
    case kInline8087:
      Enable(page, kFastFloat, !(cf & kInline8087Bit));
      break;
    case kFastFloat:
      Enable(page, kInline8087, !(cf & kFastFloatBit));
      break;
    case kPascal:
    case kStdcall: {
      const uint32_t bit = id == kPascal ? kPascalBit : kStdcallBit, other = id == kPascal ? kStdcallBit : kPascalBit;
      // The two calling conventions exclude each other. Checking one clears the other, while
      // unchecking one leaves the other alone, so both may be off.
      if (cf & bit) {
        cf &= ~other;
        Check(page, id == kPascal ? kStdcall : kPascal, false);
      }
      break;
    }
    case kOverrideName:
      Enable(page, kSegmentName, (cf & kOverrideNameBit) != 0);
      break;
    case kDataThreshold:
      Enable(page, kThresholdEdit, (cf & kDataThresholdBit) != 0);
      break;
    default:
      break;
  }
}

void CodeGenStore(HWND page) {
  if (!HaveWorkingSets()) return;
  const Blocks to = PageBlocks();
  // With no window the texts and the threshold keep their values, and the two copied blocks are
  // still stored.
  if (page) {
    to.var->SetText(varopt::kCodeSegment, ItemText(page, kSegmentName, 63).c_str());
    to.var->SetText(varopt::kEmbedLibrary, ItemText(page, kEmbedEdit, 259).c_str());
    g_codeGen.dataThreshold = ReadDataThreshold(ItemText(page, kThresholdEdit, 39).c_str());
  }
  *to.codeGen = g_codeGen;
  *to.debug = g_debug;
}

LRESULT CodeGenChanges() {
  if (!HaveWorkingSets()) return 0;
  const Blocks now = PageBlocks(), was = OriginalBlocks();
  LRESULT changes = 0;
  // The block is compared whole, which takes in the threshold, processor and alignment as well as
  // the boxes. The two texts lie outside it and are compared with case counting.
  if (std::memcmp(now.codeGen, was.codeGen, sizeof *now.codeGen) != 0 ||
      std::strcmp(now.var->Text(varopt::kEmbedLibrary), was.var->Text(varopt::kEmbedLibrary)) != 0 ||
      std::strcmp(now.var->Text(varopt::kCodeSegment), was.var->Text(varopt::kCodeSegment)) != 0)
    changes |= 64;
  // The same bit as DebugChanges answers, because pointer validation is kept in the debug block.
  if (std::memcmp(now.debug, was.debug, sizeof *now.debug) != 0) changes |= 512;
  return changes;
}

// The lists' items are as high as the page's text less two pixels.
void CodeGenMeasure(HWND page, MEASUREITEMSTRUCT* item) {
  if (!item) return;
  HDC dc = GetDC(page);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
  // A page without a font of its own leaves the device context's font selected, and there is then
  // nothing to put back.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(page, dc);
  // A text height of 16 gives items of 14. When the metrics cannot be read, tm stays zero and the
  // height is 12.
  item->itemHeight = tm.tmHeight > 2 ? static_cast<UINT>(tm.tmHeight - 2) : 12;
}

// ---- Output ----

constexpr Box kOutputBoxes[] = {{680, 1u << 4}, {650, 1u << 5}, {653, 1u << 3}};
constexpr int kVerbose = 678;
tagOUTPUT_OPT g_output;

void OutputFill(HWND page) {
  ShowBoxes(page, kOutputBoxes, g_output.outputFlags);
  Check(page, kVerbose, g_output.verboseLevel == 2);
}

void OutputCommand(HWND page, int id) {
  if (id == kVerbose) {
    // The box switches between 0 and 2; the level is a number of its own and not a bit of
    // outputFlags.
    g_output.verboseLevel = g_output.verboseLevel == 0 ? 2 : 0;
    Check(page, id, g_output.verboseLevel == 2);
    return;
  }
  ToggleBox(page, kOutputBoxes, id, &g_output.outputFlags);
}

LRESULT OutputChanges() {
  if (!HaveWorkingSets()) return 0;
  // The Header Files and Warnings pages store into this same block, so their changes are counted
  // here too.
  return std::memcmp(PageBlocks().output, OriginalBlocks().output, sizeof(tagOUTPUT_OPT)) != 0 ? 128 : 0;
}

// ---- Warnings ----

constexpr int kWarnNone = 670, kWarnSelected = 671, kWarnAll = 672, kWarnErrorMax = 651, kWarnAsErrors = 656,
              kWarnLabel = 690, kWarnList = 691;
// The stored modes do not follow the order on the page: 0 is none, 1 all and 2 the selected ones.
constexpr Radio kWarningModes[] = {{kWarnNone, 0}, {kWarnAll, 1}, {kWarnSelected, 2}};
// The low 18 bits, one for each text in the table below.
constexpr uint32_t kAllWarnings = 0x3FFFFu, kTurnOffErrorMaximum = 1u << 6, kTreatWarningsAsErrors = 1u << 7;
// A text's place is its bit in the selection, and WarningsFill and ReadWarningList use it as the
// list index too, so a text inserted in the middle would change the meaning of stored masks.
constexpr const char* kWarningTexts[] = {
    "Function is too Complicated to Inline",
    "Possible Unintended Assignment",
    "Comments do not Nest",
    "Assignment to 'this' is Obsolete, Use new/delete",
    "No Tag Name for struct or enum",
    "Value of Expression is Not Used",
    "Possible Extraneous ';'",
    "Very Large Automatic",
    "Use delete[] Rather Than delete[expr], expr Ignored",
    "Using operator++() Instead of Missing operator++(int)",
    "Non-const Reference Initialized to Temporary",
    "Variable Used Before Set",
    "Illegal Type/Size of Operands for Instruction",
    "Reference Caused a 386 Instruction to be Generated",
    "Returning Address of Automatic",
    "DS is Not Equal to DGROUP",
    "Unrecognized pragma",
    "Implied return at Closing '}' Does Not Return Value",
};
// The loops over the list and kAllWarnings are written for 18 items; this stops the build when the
// table alone is changed.
static_assert(std::size(kWarningTexts) == 18);
tagOUTPUT_OPT g_warnOutput;
uint32_t g_warningSelection = 0;
// The last selection the user made, kept while none or all is in force, since WarningsFill then
// overwrites g_warningSelection.
uint32_t g_rememberedWarnings = kAllWarnings;

// Reads the marks from the control itself. LB_GETSEL answers -1 for an item that does not exist,
// which counts as not selected.
uint32_t ReadWarningList(HWND page) {
  uint32_t selection = 0;
  for (int i = 0; i < 18; ++i)
    if (SendDlgItemMessageA(page, kWarnList, LB_GETSEL, i, 0) > 0) selection |= 1u << i;
  return selection;
}

// Besides showing the copies it brings them into line with the mode: none empties the selection
// and drops treating warnings as errors, all sets every bit.
void WarningsFill(HWND page) {
  const int32_t mode = g_warnOutput.warningMode;
  ShowRadios(page, kWarningModes, mode);
  if (mode == 0) g_warningSelection = 0;
  if (mode == 1) g_warningSelection = kAllWarnings;
  Check(page, kWarnErrorMax, (g_warnOutput.outputFlags & kTurnOffErrorMaximum) != 0);
  if (mode == 0) g_warnOutput.outputFlags &= ~kTreatWarningsAsErrors;
  Enable(page, kWarnAsErrors, mode != 0);
  Check(page, kWarnAsErrors, (g_warnOutput.outputFlags & kTreatWarningsAsErrors) != 0);
  HWND list = GetDlgItem(page, kWarnList);
  // Redrawing is off while the 18 marks are set, so the list is painted once at the end.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  // LB_SETSEL takes the state first and the index second.
  for (int i = 0; i < 18; ++i) SendMessageA(list, LB_SETSEL, (g_warningSelection >> i) & 1u, i);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  Enable(page, kWarnList, mode == 2);
  Enable(page, kWarnLabel, mode == 2);
}

void WarningsCommand(HWND page, int id) {
  int32_t& mode = g_warnOutput.warningMode;
  if (id == kWarnNone || id == kWarnAll) {
    // The marks must be read before WarningsFill changes the list. With items 0 and 3 marked, 0x9
    // is remembered; choosing all shows 0x3FFFF, and going back to selected shows 0x9 again.
    if (mode == 2) {
      g_warningSelection = ReadWarningList(page);
      g_rememberedWarnings = g_warningSelection;
    }
    mode = id == kWarnNone ? 0 : 1;
    WarningsFill(page);
  } else if (id == kWarnSelected) {
    // Only a change from another mode brings the remembered selection back.
    if (mode != 2) g_warningSelection = g_rememberedWarnings;
    mode = 2;
    WarningsFill(page);
  } else if (id == kWarnErrorMax || id == kWarnAsErrors) {
    const uint32_t bit = id == kWarnErrorMax ? kTurnOffErrorMaximum : kTreatWarningsAsErrors;
    g_warnOutput.outputFlags ^= bit;
    Check(page, id, (g_warnOutput.outputFlags & bit) != 0);
  }
}

// A warning item: a square as high as the item with an X when selected, then the text.
void WarningsDrawItem(const DRAWITEMSTRUCT* item) {
  if (!item || item->itemID == static_cast<UINT>(-1)) return;
  // A change of focus alone redraws nothing, as no focus mark is drawn.
  if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0 || !IsWindowEnabled(item->hwndItem);
  const int side = r.bottom - r.top;
  HBRUSH background = GetSysColorBrush(COLOR_WINDOW);
  FillRect(dc, &r, background);
  RECT square = {r.left, r.top, r.left + side, r.bottom};
  FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH frame = CreateSolidBrush(disabled ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
  FrameRect(dc, &square, frame);
  DeleteObject(frame);
  if (item->itemState & ODS_SELECTED) {
    HPEN pen = CreatePen(PS_SOLID, 1, disabled ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    // LineTo leaves out its end point, so the two strokes have different offsets but cover the
    // same columns: in a square 14 wide starting at 0, both run over 2 to 11.
    MoveToEx(dc, square.left + 2, square.top + 2, nullptr);
    LineTo(dc, square.right - 2, square.bottom - 2);
    MoveToEx(dc, square.right - 3, square.top + 2, nullptr);
    LineTo(dc, square.left + 1, square.bottom - 2);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  char text[96] = "";
  const LRESULT length = SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
  // The buffer holds 96 bytes, so the length is checked before the text is fetched; a longer text
  // leaves just the square.
  if (length < 0 || length > 80) return;
  SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  const int x = r.left + side + 8;
  // The text goes on the background already filled and must not paint its own.
  const int mode = SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    // A display without a solid grey reports 0, and GrayString greys the text instead. Its zero
    // width and height make it measure the text itself.
    if (grey != 0) {
      const COLORREF old = SetTextColor(dc, grey);
      TextOutA(dc, x, r.top, text, static_cast<int>(length));
      SetTextColor(dc, old);
    } else {
      HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
      GrayStringA(dc, brush, nullptr, reinterpret_cast<LPARAM>(text), static_cast<int>(length), x, r.top, 0, 0);
      DeleteObject(brush);
    }
  } else {
    const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TextOutA(dc, x, r.top, text, static_cast<int>(length));
    SetTextColor(dc, old);
  }
  SetBkMode(dc, mode);
}

LRESULT WarningsChanges() {
  if (!HaveWorkingSets()) return 0;
  const Blocks now = PageBlocks(), was = OriginalBlocks();
  // The output block is compared whole, so a change stored by the Output or Header Files page
  // counts here as well; the selection mask lies outside the block.
  return std::memcmp(now.output, was.output, sizeof *now.output) != 0 || *now.warningMask != *was.warningMask ? 256 : 0;
}

// ---- Debug Information ----

constexpr Radio kDebugLevels[] = {{600, 4}, {552, 3}, {601, 2}, {555, 1}, {602, 0}};
constexpr Box kDebugBoxes[] = {{557, 1u << 1}, {556, 1u << 0}};
constexpr int kDebugText = 558;
// The first two are bits of debugFlags, while kGenerateStackFrame is a bit of the code generation
// flags and is set when the page ends.
constexpr uint32_t kTracePrologEpilog = 1u << 1, kStaticsGlobal = 1u << 0, kGenerateStackFrame = 1u << 4;
tagDEBUG_OPT g_debugInfo;

void DebugFill(HWND page) {
  const int32_t level = g_debugInfo.debugInfo;
  // A level outside 0 to 4 has no radio button and no description, so both are left as they are.
  if (level >= 0 && level <= 4) {
    ShowRadios(page, kDebugLevels, level);
    // Setting the description anew drops the sentences added by an earlier fill, so they do not
    // pile up with each click.
    SetDlgItemTextA(page, kDebugText, DebugDescription(level));
  }
  for (const Box& b : kDebugBoxes) Enable(page, b.id, true);
  ShowBoxes(page, kDebugBoxes, g_debugInfo.debugFlags);
  const char* const added[] = {
      g_debugInfo.debugFlags & kTracePrologEpilog ? "\r\n\r\ntrace calls will be added to prolog and epilog code" : nullptr,
      g_debugInfo.debugFlags & kStaticsGlobal
          ? "\r\n\r\nall functions declared with file scope (that is, static) will be made global"
          : nullptr};
  // Each sentence is added to what the control holds by now, so with both flags set the trace
  // sentence comes before the one on static functions.
  for (const char* sentence : added)
    if (sentence) SetDlgItemTextA(page, kDebugText, (ItemText(page, kDebugText, 510) + sentence).c_str());
}

void DebugCommand(HWND page, int id) {
  // The description depends on the level and on the boxes, so a click on either kind fills the
  // page again.
  if (RadioValue(kDebugLevels, id, &g_debugInfo.debugInfo) || ToggleBox(page, kDebugBoxes, id, &g_debugInfo.debugFlags))
    DebugFill(page);
}

LRESULT DebugChanges() {
  if (!HaveWorkingSets()) return 0;
  // Pointer validation, edited on the Code Generation page, is part of this block and counts as a
  // change here too.
  return std::memcmp(PageBlocks().debug, OriginalBlocks().debug, sizeof(tagDEBUG_OPT)) != 0 ? 512 : 0;
}

// ---- Java Compiler ----

constexpr int kJavaOwnCompiler = 106, kJavaOutsideCompiler = 105, kJavaCompilerGroup = 107, kJavaDebug = 101,
              kJavaNoWarnings = 102, kJavaOptimize = 103, kJavaVerbose = 104;
// The first bit means no optimization, so the page's box shows its opposite.
constexpr uint32_t kNoOptimizationBit = 1u << 13, kOutsideCompilerBit = 1u << 0;
tagOPTIMIZE_OPT g_javaOptimize;
tagOUTPUT_OPT g_javaOutput;
tagDEBUG_OPT g_javaDebug;
int g_javaChoice = 0;

void JavaLoad() {
  const Blocks from = PageBlocks();
  g_javaOptimize = *from.optimize;
  g_javaOutput = *from.output;
  g_javaDebug = *from.debug;
  // A file's options have no compiler choice of their own.
  g_javaChoice = FileLevelMode() ? 0 : static_cast<int>(EditedOpt().project.projectFlags & kOutsideCompilerBit);
}

void JavaFill(HWND page) {
  Check(page, kJavaOwnCompiler, g_javaChoice == 0);
  Check(page, kJavaOutsideCompiler, g_javaChoice == 1);
  // A level above 0 shows as checked; the page does not tell the levels apart.
  Check(page, kJavaDebug, g_javaDebug.debugInfo != 0);
  Check(page, kJavaNoWarnings, g_javaOutput.warningMode == 0);
  Check(page, kJavaOptimize, !(g_javaOptimize.optimizeFlags & kNoOptimizationBit));
  Check(page, kJavaVerbose, g_javaOutput.verboseLevel == 2);
  if (FileLevelMode())
    for (int id : {kJavaCompilerGroup, kJavaOwnCompiler, kJavaOutsideCompiler}) Enable(page, id, false);
}

void JavaCommand(HWND page, int id) {
  // The warnings and verbose cases follow the state the control already has, while the debug and
  // optimize cases flip the copy and then set the control from it.
  const bool checked = IsDlgButtonChecked(page, id) == BST_CHECKED;
  switch (id) {
    case kJavaDebug:
      // Switching off and on again does not bring a higher level back: 3 becomes 0 and then 1.
      g_javaDebug.debugInfo = g_javaDebug.debugInfo == 0 ? 1 : 0;
      Check(page, id, g_javaDebug.debugInfo != 0);
      break;
    case kJavaNoWarnings:
      g_javaOutput.warningMode = checked ? 0 : 1;
      break;
    case kJavaVerbose:
      g_javaOutput.verboseLevel = checked ? 2 : 0;
      break;
    case kJavaOptimize:
      g_javaOptimize.optimizeFlags ^= kNoOptimizationBit;
      Check(page, id, !(g_javaOptimize.optimizeFlags & kNoOptimizationBit));
      break;
    case kJavaOwnCompiler:
    case kJavaOutsideCompiler:
      // The choice belongs to the project, so it cannot change while a file's options are edited.
      if (!FileLevelMode()) g_javaChoice = id == kJavaOutsideCompiler ? 1 : 0;
      break;
    default:
      break;
  }
}

void JavaStore() {
  if (!HaveWorkingSets()) return;
  const Blocks to = PageBlocks();
  *to.optimize = g_javaOptimize;
  *to.output = g_javaOutput;
  *to.debug = g_javaDebug;
  if (!FileLevelMode()) {
    uint32_t& word = EditedOpt().project.projectFlags;
    // Only the lowest bit is replaced; the project's other flags keep the values they have in the
    // record now.
    word = (word & ~kOutsideCompilerBit) | static_cast<uint32_t>(g_javaChoice & 1);
  }
}

LRESULT JavaChanges() {
  if (!HaveWorkingSets()) return 0;
  const Blocks now = PageBlocks(), was = OriginalBlocks();
  // Compares just the fields this page edits, as the three blocks hold far more than a Java target
  // uses.
  bool differs = (now.optimize->optimizeFlags & kNoOptimizationBit) != (was.optimize->optimizeFlags & kNoOptimizationBit) ||
                 now.output->verboseLevel != was.output->verboseLevel || now.output->warningMode != was.output->warningMode ||
                 now.debug->debugInfo != was.debug->debugInfo;
  if (!FileLevelMode())
    differs = differs || (EditedOpt().project.projectFlags & kOutsideCompilerBit) !=
                             (OriginalSet().opt.project.projectFlags & kOutsideCompilerBit);
  // 1022 is bits 1 to 9 together, which takes in the 4, 8, 64, 128, 256 and 512 the other compiler
  // pages answer with.
  return differs ? 1022 : 0;
}

// ---- Interpreter ----

constexpr int kInterpSizes[] = {3011, 3012, 3013, 3014};
// In the order of kInterpSizes, which is also the order of the fields in InterpText; the three
// must change together.
constexpr const char* kInterpDefaults[] = {"128k", "400k", "1m", "16m"};
constexpr Box kInterpBoxes[] = {{3000, 1u << 0}, {3002, 1u << 1}, {3027, 1u << 2}, {3026, 1u << 3}};
constexpr Box kVerification[] = {{3020, 1u << 4}, {3021, 1u << 5}, {3022, 1u << 6}};
// The first mask is the three verification bits 4 to 6, the second adds the four boxes in bits 0
// to 3.
constexpr uint32_t kVerificationBits = 0x70u, kInterpCompared = 0x7Fu;
tagJAVA_OPT g_interp;

// Gives a pointer into the record itself, so InterpStore can write through it. The index must be 0
// to 3.
char* InterpText(tagJAVA_OPT& j, int i) {
  char* const texts[] = {j.javaCStack, j.javaStack, j.javaInitialHeap, j.javaMaxHeap};
  return texts[i];
}

BOOL CALLBACK EnableChild(HWND window, LPARAM) {
  EnableWindow(window, TRUE);
  // A nonzero answer keeps the enumeration going to the next control.
  return TRUE;
}

void InterpFill(HWND page) {
  if (EditedOpt().targetType != PTJAVAAPPLICATION) {
    // Only an application runs in the interpreter: the page shows the defaults and stays greyed.
    for (int i = 0; i < 4; ++i) SetDlgItemTextA(page, kInterpSizes[i], kInterpDefaults[i]);
    Check(page, 3020, true);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    const char* text = InterpText(g_interp, i);
    // The field is 14 bytes and may be full without a closing null, so the length is bounded
    // before a string is made of it.
    SetDlgItemTextA(page, kInterpSizes[i], std::string(text, strnlen(text, 14)).c_str());
  }
  ShowBoxes(page, kInterpBoxes, g_interp.javaFlags);
  ShowBoxes(page, kVerification, g_interp.javaFlags);
  // The controls are enabled only here, after the return for other targets, which is what keeps
  // the page greyed for those.
  EnumChildWindows(page, EnableChild, 0);
}

void InterpCommand(HWND page, int id) {
  if (ToggleBox(page, kInterpBoxes, id, &g_interp.javaFlags)) return;
  for (const Box& b : kVerification)
    if (b.id == id) g_interp.javaFlags = (g_interp.javaFlags & ~kVerificationBits) | b.bit;
}

void InterpStore(HWND page) {
  if (!HaveWorkingSets()) return;
  if (page)
    for (int i = 0; i < 4; ++i) {
      char* field = InterpText(g_interp, i);
      // Clearing the field first leaves no remains of a longer old text behind the new one.
      std::memset(field, 0, 14);
      GetDlgItemTextA(page, kInterpSizes[i], field, 14);
    }
  EditedOpt().java = g_interp;
}

LRESULT InterpChanges() {
  if (!HaveWorkingSets()) return 0;
  tagJAVA_OPT& now = EditedOpt().java;
  // InterpText takes a record it could change; the original is only read here.
  tagJAVA_OPT& was = const_cast<tagJAVA_OPT&>(OriginalSet().opt.java);
  bool differs = (now.javaFlags & kInterpCompared) != (was.javaFlags & kInterpCompared);
  for (int i = 0; i < 4 && !differs; ++i) {
    const std::string a(InterpText(now, i), strnlen(InterpText(now, i), 14)), b(InterpText(was, i), strnlen(InterpText(was, i), 14));
    // Case does not count, so "128K" in place of "128k" is no change.
    differs = lstrcmpiA(a.c_str(), b.c_str()) != 0;
  }
  return differs ? 0x20000000 : 0;
}

// The notifications every page answers the same way: the change query from the working record,
// no refusal, the end with the page's update bits.
INT_PTR Common(HWND page, UINT msg, WPARAM wp, LPARAM lp, LRESULT (*changes)(), unsigned updateBits) {
  switch (msg) {
    case WM_TD_ANYCHANGES:
      return Answer(page, changes());
    case WM_TD_QUERYEND:
      return Answer(page, 1);
    case WM_TD_END:
      // The changes are worked out before EndPage is called, as they are one of its arguments.
      return Answer(page, EndPage(wp, changes(), updateBits));
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, WM_ENTERIDLE, wp, lp);
      return TRUE;
    case WM_CLOSE:
      // Destroying the window brings WM_DESTROY, in which the page stores its copies.
      DestroyWindow(page);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace compiler_pages

// Leading blanks are skipped and reading stops at the first character that is no digit, so "12k"
// gives 12. Null, empty, signed or other text gives 0.
uint16_t ReadDataThreshold(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return 0;
  // Only the low 16 bits are kept: 65535 stays, 65536 becomes 0 and 70000 becomes 4464.
  return static_cast<uint16_t>(std::strtoul(p, nullptr, 10) & 0xFFFFu);
}

// The texts are constants, so the pointer stays valid and must not be freed. DebugFill puts the
// result straight into the page.
const char* DebugDescription(int level) {
  switch (level) {
    case 0: return "No debug information will be generated in object files when compiling";
    case 1: return "Debug information to include:\r\n\r\nline numbers only";
    case 2: return "Debug information to include:\r\n\r\nline numbers\r\nsymbols\r\ndefined types";
    case 3: return "Debug information to include:\r\n\r\nline numbers\r\nsymbols\r\ndefined types\r\nreferenced types";
    case 4: return "Debug information to include:\r\n\r\nline numbers\r\nsymbols\r\nall types";
    default: return "";
  }
}


namespace compiler_pages {

void HeaderLoad() {
  g_hdrSource = *PageBlocks().source;
  g_hdrOutput = *PageBlocks().output;
}
// The debug block is loaded too, because this page shows the pointer validation box kept there.
void CodeGenLoad() {
  g_codeGen = *PageBlocks().codeGen;
  g_debug = *PageBlocks().debug;
}
void OutputLoad() { g_output = *PageBlocks().output; }
// The remembered selection is not touched, so it survives a reload; the page's start sets it
// separately.
void WarningsLoad() {
  g_warnOutput = *PageBlocks().output;
  g_warningSelection = *PageBlocks().warningMask;
}
void DebugLoad() { g_debugInfo = *PageBlocks().debug; }

INT_PTR HeaderPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  // Without working sets there is nothing to show or edit. The destroy messages still pass, and
  // HeaderStore checks for the sets itself before writing.
  if (!HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      HeaderLoad();
      // The limits match the lengths HeaderStore reads, so no typed text is cut when it is stored.
      SendDlgItemMessageA(page, kDirectoryEdit, EM_LIMITTEXT, 259, 0);
      SendDlgItemMessageA(page, kSpecificEdit, EM_LIMITTEXT, 128, 0);
      HeaderGrey(page);
      HeaderFill(page);
      return TRUE;
    case WM_TD_RELOAD:
      HeaderLoad();
      // A reload can reach a page that has no window; the copies are then renewed and the controls
      // left out.
      if (page) HeaderFill(page), HeaderGrey(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) HeaderCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      HeaderStore(page);
      return FALSE;
    case WM_TD_QUERYEND:
      // Common never refuses to end, so this page answers the query itself to be able to hold the
      // dialog open over a bad directory.
      return Answer(page, HeaderQueryEnd(page) ? 1 : 0);
    default:
      return Common(page, msg, wp, lp, HeaderChanges, 28);
  }
}

INT_PTR CompMMPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  if (!HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      // Loaded from the project's options, as the page has no reload case and no file-level form.
      g_model = EditedOpt().model;
      ModelFill(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) ModelCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      if (HaveWorkingSets()) EditedOpt().model = g_model;
      return FALSE;
    default:
      return Common(page, msg, wp, lp, ModelChanges, 16);
  }
}

INT_PTR CompCGPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  // Windows asks for the height of owner-drawn combo items before WM_INITDIALOG, so that message
  // is let through without working sets.
  if (!HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY && msg != WM_MEASUREITEM) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      CodeGenLoad();
      SendDlgItemMessageA(page, kSegmentName, EM_LIMITTEXT, 64, 0);
      SendDlgItemMessageA(page, kEmbedEdit, EM_LIMITTEXT, 260, 0);
      SendDlgItemMessageA(page, kThresholdEdit, EM_LIMITTEXT, 64, 0);
      // The lists come first because filling them may raise targetCpu in the copy.
      CodeGenLists(page);
      CodeGenFill(page);
      return TRUE;
    case WM_TD_RELOAD:
      CodeGenLoad();
      if (page) CodeGenLists(page), CodeGenFill(page);
      return TRUE;
    case WM_COMMAND:
      // The notification code is passed on unfiltered, since the drop-down lists report with other
      // codes than a click.
      CodeGenCommand(page, LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_DESTROY:
      CodeGenStore(page);
      return FALSE;
    case WM_DRAWITEM:
      // Each list turns down items that are not its own, so the second is asked only when the
      // first did not draw.
      return g_cpuList.OnDrawItem(page, msg, wp, lp) || g_alignList.OnDrawItem(page, msg, wp, lp) ? TRUE : FALSE;
    case WM_MEASUREITEM:
      CodeGenMeasure(page, reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      return TRUE;
    default:
      return Common(page, msg, wp, lp, CodeGenChanges, 20);
  }
}

INT_PTR CompOutPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  if (!HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      OutputLoad();
      OutputFill(page);
      return TRUE;
    case WM_TD_RELOAD:
      OutputLoad();
      if (page) OutputFill(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) OutputCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      if (HaveWorkingSets()) *PageBlocks().output = g_output;
      return FALSE;
    default:
      return Common(page, msg, wp, lp, OutputChanges, 16);
  }
}

INT_PTR CompWarnPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  if (!HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      // The items must be in the list before WarningsFill can set their marks.
      for (const char* text : kWarningTexts)
        SendDlgItemMessageA(page, kWarnList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      WarningsLoad();
      // A page that opens with none or all has no selection of its own yet, so the first change to
      // selected starts with every warning marked.
      g_rememberedWarnings = g_warnOutput.warningMode == 2 ? g_warningSelection : kAllWarnings;
      WarningsFill(page);
      return TRUE;
    case WM_TD_RELOAD:
      WarningsLoad();
      if (page) WarningsFill(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) WarningsCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      if (!HaveWorkingSets()) return FALSE;
      // The list shows only the low 18 bits; bits above them in the mask are carried over.
      if (page) g_warningSelection = (g_warningSelection & ~kAllWarnings) | ReadWarningList(page);
      *PageBlocks().output = g_warnOutput;
      *PageBlocks().warningMask = g_warningSelection;
      return FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      // Only the warning list is drawn here; for another control the message is left unhandled.
      if (!item || item->CtlID != static_cast<UINT>(kWarnList)) return FALSE;
      WarningsDrawItem(item);
      return TRUE;
    }
    default:
      return Common(page, msg, wp, lp, WarningsChanges, 16);
  }
}

INT_PTR CompDebPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  if (!HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(page, kDebugText, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT)), 0);
      SetDlgItemTextA(page, kDebugText, "No debug information will be generated in the object files when compiling");
      DebugLoad();
      DebugFill(page);
      return TRUE;
    case WM_TD_RELOAD:
      DebugLoad();
      if (page) DebugFill(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) DebugCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      if (HaveWorkingSets()) *PageBlocks().debug = g_debugInfo;
      return FALSE;
    case WM_TD_END: {
      // Debug information needs stack frames: ending with OK after a level was chosen turns them on
      // in the project's code generation (also when the dialog edits a file's options).
      const LRESULT changes = DebugChanges();
      // wp is 1 when the dialog ends with OK. The level comes from the working record, and level 0
      // or an unchanged debug block leaves the stack frame bit alone.
      if (wp == 1 && changes && PageBlocks().debug->debugInfo != 0) EditedOpt().codeGen.codeFlags |= kGenerateStackFrame;
      // Passes on the changes worked out above instead of going through Common, which would skip
      // the stack frame step.
      return Answer(page, EndPage(wp, changes, 16));
    }
    default:
      return Common(page, msg, wp, lp, DebugChanges, 16);
  }
}

INT_PTR CompJavaPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  if (!HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      JavaLoad();
      JavaFill(page);
      return TRUE;
    case WM_TD_RELOAD:
      JavaLoad();
      if (page) JavaFill(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) JavaCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      JavaStore();
      return FALSE;
    default:
      return Common(page, msg, wp, lp, JavaChanges, 20);
  }
}

INT_PTR InterpPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  if (!HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      // Thirteen characters and the closing null fill the 14 bytes InterpStore reads into.
      for (int id : kInterpSizes) SendDlgItemMessageA(page, id, EM_LIMITTEXT, 13, 0);
      g_interp = EditedOpt().java;
      InterpFill(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) InterpCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      InterpStore(page);
      return FALSE;
    default:
      return Common(page, msg, wp, lp, InterpChanges, 16);
  }
}

}  // namespace compiler_pages
}  // namespace svc::projset

// The dialog procedures from here on only pass their arguments to the page functions in the inner
// namespace, which hold the message handling.
INT_PTR CALLBACK HeaderMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::compiler_pages::HeaderPage(page, msg, wp, lp);
}
INT_PTR CALLBACK CompMMMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::compiler_pages::CompMMPage(page, msg, wp, lp);
}
INT_PTR CALLBACK CompCGMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::compiler_pages::CompCGPage(page, msg, wp, lp);
}
INT_PTR CALLBACK CompOutMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::compiler_pages::CompOutPage(page, msg, wp, lp);
}
INT_PTR CALLBACK CompWarnMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::compiler_pages::CompWarnPage(page, msg, wp, lp);
}
INT_PTR CALLBACK CompDebMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::compiler_pages::CompDebPage(page, msg, wp, lp);
}
INT_PTR CALLBACK CompJavaMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::compiler_pages::CompJavaPage(page, msg, wp, lp);
}
INT_PTR CALLBACK InterpMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::compiler_pages::InterpPage(page, msg, wp, lp);
}
