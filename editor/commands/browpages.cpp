// The Class and Hierarchy pages of the options sheet (see browpages.h).
#include "browpages.h"

#include <vector>

#include "agent.h"
#include "brdocobj.h"
#include "dbgutil.h"
#include "edappcom.h"

namespace browpages_local {

// Both the Class and the Hierarchy page use this id for their own box, and both pass its state to
// Store.
constexpr int kHereOnly = 1001;
// Class page.
constexpr int kClassCustom = 100, kClassFonts = 101, kHierarchically = 102, kByPackage = 104;
// Hierarchy page.
constexpr int kHierCustom = 1008, kHierFonts = 1009, kMembersPopup = 1011, kSourcePopup = 1012;

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

// A built-in entry of the font list becomes the font; the custom entry keeps the chosen one.
bool TakeListedFont(cFontComboBox& fonts, cFontDesc* font) {
  // The result is read into a local first, so *font is untouched when nothing is selected or when
  // the selection has the kind kNamed, which stands for the custom entry.
  cFontDesc chosen;
  if (!fonts.GetSelected(&chosen) || chosen.GetKind() == cFontDesc::kNamed) return false;
  *font = chosen;
  fonts.Fill(font);
  return true;
}

}  // namespace browpages_local

// A missing shared set is reported, but construction goes on with a null pointer, so users of
// Reader and Store must cope with neither set being there. The view's set is looked up only when
// an agent is given.
sViewOptionSets::sViewOptionSets(uint16_t id, cAgent* agent, const char* module, int line) {
  shared = OptionSetOf(static_cast<iUnknown*>(GetAppInterface(id)));
  if (!shared) AssertionFailed("No view option set", module, line);
  void* out = nullptr;
  if (agent && agent->QueryAllSinks(id, &out) == kQuillOk) view = OptionSetOf(static_cast<iUnknown*>(out));
}

// The object owns one reference to each set it found and gives both back here, which is why it
// cannot be copied.
sViewOptionSets::~sViewOptionSets() {
  if (view) view->Release();
  if (shared) shared->Release();
}

// Asking for the view's set when there is none falls back to the shared one. The record is
// untyped, so the caller must pass the structure that belongs to the id given to the constructor.
// Values are set before the notification so that whoever reacts to it can read the new ones.
void sViewOptionSets::Store(const void* record, bool hereOnly) {
  iOptionSet* target = hereOnly && view ? view : shared;
  if (!target) return;
  target->SetValues(record);
  target->NotifyChange(3);
}

// ---- Class ----

cClassOptionsPage::cClassOptionsPage(cAgent* view)
    : cOptionPage(20016, 20016), m_sets(kIidClassOptions, view, "classdlg", 39) {
  // Reader prefers the view's own set to the shared one; with neither, m_record keeps its initial
  // values.
  if (iOptionSet* from = m_sets.Reader()) from->GetValues(&m_record);
  // sortByPackage wins over listing. A record with both set gives button 2, and ValidateData then
  // writes it back with listing 0 and sortByPackage 1.
  m_radio = m_record.sortByPackage ? 2 : (m_record.listing ? 0 : 1);
}

void cClassOptionsPage::OnInitDialog() {
  using namespace browpages_local;
  HWND dlg = Window();
  CheckRadioButton(dlg, kHierarchically, kByPackage, kHierarchically + m_radio);
  if (!m_sets.view) EnableWindow(GetDlgItem(dlg, kHereOnly), FALSE);
  m_fonts.Attach(GetDlgItem(dlg, kClassFonts));
  m_fonts.Fill(&m_record.font);
}

INT_PTR cClassOptionsPage::OnMessage(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == browpages_local::kClassCustom && HIWORD(wp) == BN_CLICKED) {
    // This page edits m_record.font directly, whereas the Hierarchy page works on the copy m_font.
    // In both cases the sets see the font only through Store in ValidateData.
    if (PickCustomFont(GetParent(Window()), m_record.font, 2, 72)) m_fonts.SetCustom(&m_record.font);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == browpages_local::kClassFonts && HIWORD(wp) == CBN_SELCHANGE) {
    browpages_local::TakeListedFont(m_fonts, &m_record.font);
    return TRUE;
  }
  return FALSE;
}

bool cClassOptionsPage::ValidateData() {
  using namespace browpages_local;
  HWND dlg = Window();
  if (!dlg) return true;
  // If none of the three buttons is checked, m_radio keeps its earlier value.
  for (int i = 0; i < 3; ++i)
    if (Checked(dlg, kHierarchically + i)) m_radio = i;
  m_record.listing = m_radio == 0 ? 1 : 0;
  m_record.sortByPackage = m_radio == 2 ? 1 : 0;
  m_sets.Store(&m_record, Checked(dlg, kHereOnly));
  return true;
}

// ---- Hierarchy ----

cHierOptionsPage::cHierOptionsPage(cAgent* view)
    : cOptionPage(20042, 20042), m_sets(kIidHierOptions, view, "hierdlg", 30) {
  // Must come before GetValues, so that this kind serves only as the default when there is no set
  // to read.
  m_record.font.SetKind(6);
  if (iOptionSet* from = m_sets.Reader()) from->GetValues(&m_record);
}

void cHierOptionsPage::OnInitDialog() {
  using namespace browpages_local;
  HWND dlg = Window();
  CheckDlgButton(dlg, kMembersPopup, m_record.showMember ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, kSourcePopup, m_record.showEditor ? BST_CHECKED : BST_UNCHECKED);
  if (!m_sets.view) EnableWindow(GetDlgItem(dlg, kHereOnly), FALSE);
  m_font = m_record.font;
  m_fonts.Attach(GetDlgItem(dlg, kHierFonts));
  m_fonts.Fill(&m_font);
}

INT_PTR cHierOptionsPage::OnMessage(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == browpages_local::kHierCustom && HIWORD(wp) == BN_CLICKED) {
    // The hierarchy's boxes take 4 to 18 points.
    if (PickCustomFont(GetParent(Window()), m_font, 4, 18)) m_fonts.SetCustom(&m_font);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == browpages_local::kHierFonts && HIWORD(wp) == CBN_SELCHANGE) {
    browpages_local::TakeListedFont(m_fonts, &m_font);
    return TRUE;
  }
  return FALSE;
}

bool cHierOptionsPage::ValidateData() {
  using namespace browpages_local;
  HWND dlg = Window();
  if (!dlg) return true;
  m_record.showMember = Checked(dlg, kMembersPopup) ? 1 : 0;
  m_record.showEditor = Checked(dlg, kSourcePopup) ? 1 : 0;
  // The working copy enters the record only here, so font choices made on the page do not show in
  // Record() before validation.
  m_record.font = m_font;
  m_sets.Store(&m_record, Checked(dlg, kHereOnly));
  return true;
}

namespace browpages_local {

// The platform buttons have consecutive ids, 105 to 111, so a platform is stored as the offset
// from the first, 0 to 6.
constexpr int kExclude = 101, kDefines = 102, kInclude = 103, kIncludeAppend = 104, kPlatformFirst = 105;
constexpr int kPlatformLast = 111, kExcludeAppend = 114;

// A control that does not exist gives an empty string. The buffer has one character more than the
// text for the terminator and starts zeroed.
std::string Text(HWND dlg, int id) {
  HWND edit = GetDlgItem(dlg, id);
  int n = edit ? GetWindowTextLengthA(edit) : 0;
  std::vector<char> text(static_cast<size_t>(n) + 1);
  if (edit) GetWindowTextA(edit, text.data(), n + 1);
  return text.data();
}

}  // namespace browpages_local

// The caller owns the returned reference; cProjectOptionsPage takes it over and releases it in its
// destructor. The project's own reference is released here whether or not it answered.
iParserOptions* CurrentParserOptions() {
  iUnknown* project = AppProjectCommands();
  if (!project) return nullptr;
  void* out = nullptr;
  iParserOptions* options = nullptr;
  if (project->QueryInterface(kIidParserOptions, &out) == kQuillOk && out) {
    // A project whose id 35 is not the parser settings yet offers none.
    auto* answered = static_cast<iUnknown*>(out);
    options = dynamic_cast<iParserOptions*>(answered);
    // The query has already added a reference, so an object of another type must be released
    // before it is dropped.
    if (!options) answered->Release();
  }
  project->Release();
  return options;
}

cProjectOptionsPage::cProjectOptionsPage(iParserOptions* options) : cOptionPage(104, 104), m_options(options) {
  if (!m_options) return;
  // An alias, not a copy: GetAll fills m_read, which ValidateData later uses as the base for what
  // it stores.
  sParserOptions& record = m_read;
  m_options->GetAll(&record);
  m_include = record.includePath.GetText();
  m_exclude = record.excludePath.GetText();
  m_defines = record.defines.GetText();
  m_platform = record.flags.platform;
  m_includeAppend = record.includeAppend;
  m_excludeAppend = record.excludeAppend;
}

cProjectOptionsPage::~cProjectOptionsPage() {
  if (m_options) m_options->Release();
}

void cProjectOptionsPage::OnInitDialog() {
  using namespace browpages_local;
  HWND dlg = Window();
  // Platform 5 checks button 105 + 5 = 110. A value outside 0 to 6 checks none, and ValidateData
  // then finds no checked button and writes the same value back.
  if (m_platform >= 0 && m_platform <= kPlatformLast - kPlatformFirst)
    CheckRadioButton(dlg, kPlatformFirst, kPlatformLast, kPlatformFirst + m_platform);
  SetCheckBox(dlg, kIncludeAppend, m_includeAppend);
  SetCheckBox(dlg, kExcludeAppend, m_excludeAppend);
  SetDlgItemTextA(dlg, kInclude, m_include.c_str());
  SetDlgItemTextA(dlg, kExclude, m_exclude.c_str());
  SetDlgItemTextA(dlg, kDefines, m_defines.c_str());
  if (!m_options)
    for (int id : {kExclude, kDefines, kInclude, kIncludeAppend, kExcludeAppend, 105, 106, 107, 108, 109, 110, 111})
      EnableWindow(GetDlgItem(dlg, id), FALSE);
}

bool cProjectOptionsPage::ValidateData() {
  using namespace browpages_local;
  HWND dlg = Window();
  // Without parser settings the page still validates, so it does not keep the sheet from closing.
  if (!dlg || !m_options) return true;
  for (int id = kPlatformFirst; id <= kPlatformLast; ++id)
    if (IsDlgButtonChecked(dlg, id) == BST_CHECKED) m_platform = id - kPlatformFirst;
  m_includeAppend = GetCheckBox(dlg, kIncludeAppend);
  m_excludeAppend = GetCheckBox(dlg, kExcludeAppend);
  m_include = Text(dlg, kInclude);
  m_exclude = Text(dlg, kExclude);
  m_defines = Text(dlg, kDefines);
  // The parse flags the page does not show keep the values it read.
  sParserOptions record = m_read;
  record.includePath = m_include.c_str();
  record.excludePath = m_exclude.c_str();
  record.defines = m_defines.c_str();
  record.flags.platform = m_platform;
  record.includeAppend = m_includeAppend;
  record.excludeAppend = m_excludeAppend;
  // The whole record is handed over at once; m_read itself stays as first read.
  m_options->SetAll(&record);
  return true;
}
