// The Global Find dialog.
#include "edgrepdlg.h"

#include <commdlg.h>

#include <cstdlib>

#include "histlist.h"
#include "pf/module.h"
#include "winutil.h"

namespace edgrepdlg_local {

// Runs the Global Find pop-up and carries its values between the controls, the fields, the walker
// and the request. Create makes the window, builds the controls and fills them; from then on the
// window procedure sends clicks and selection changes to the methods that act on them. OK reads
// the controls back and ends the dialog only when the values could be saved, otherwise it stays up
// with the focus on the box at fault. Ending only records a result and hides the window; DoModal
// or the destructor destroys it. The regional settings read by the constructor decide which date
// box holds the month, the day or the year.
const char kClass[] = "QuillGlobalFind";
// The directory chooser of "&Browse...": a template of the editor's resources.
constexpr int kChooseDirectoryTemplate = 20014;

// The three scope ids must stay consecutive and in this order: CheckRadioButton and the window
// procedure both treat 528 to 530 as a range. Boxes 532 to 534 have numbers for names because
// their meaning depends on the regional date order.
enum : int {
  kPattern = 501, kIgnoreCaseBox = 502, kWholeWordsBox = 503, kPatternSyntaxBox = 504,
  kFileNames = 520, kDirectory = 521, kArchive = 522, kReadOnly = 523, kSystem = 524, kHidden = 525,
  kDateRelation = 526, kTimeRelation = 527, kScopeProjectId = 528, kScopeListedId = 529, kScopeCriteriaId = 530,
  kBrowse = 531, kBox532 = 532, kBox533 = 533, kBox534 = 534, kHour = 535, kAmPm = 536, kMinute = 537,
  kSubdirectories = 538, kColon = 539, kSlash1 = 540, kSlash2 = 541,
  kLabelNames = 550, kLabelDirectory = 551, kLabelDate = 552, kLabelTime = 553, kAttributes = 560,
};

// The position in these lists is the value of the relation: LoadControls selects by it and
// ReadControls stores the selected index. "Ignore" must stay first, since UpdateEnables takes
// index 0 to mean that the boxes beside the list are not needed.
const char* const kDateRelations[] = {"Ignore", "On", "Not on", "Before", "Before or On", "After", "After or On"};
const char* const kTimeRelations[] = {"Ignore", "At", "Not At", "Before", "Before or At", "After", "After or At"};

// A null window or an empty control gives an empty string. Text longer than 1023 characters is
// cut, as the buffer also holds the terminator.
std::string Text(HWND w) {
  char buffer[1024];
  int n = w ? GetWindowTextA(w, buffer, sizeof buffer) : 0;
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// Resetting a combo box clears its edit text along with its list, so the text has to be set after
// this call, as LoadControls does.
void FillCombo(HWND combo, const std::vector<std::string>& items) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& s : items) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

// Attribute filters have three states: 0 is unchecked, 1 checked and 2 greyed. A value outside 0
// to 2 is shown greyed too, and so comes back from FilterOf as 2.
int CheckOf(int filter) { return filter == 0 ? BST_UNCHECKED : filter == 1 ? BST_CHECKED : BST_INDETERMINATE; }
int FilterOf(LRESULT check) { return check == BST_UNCHECKED ? 0 : check == BST_CHECKED ? 1 : 2; }

}  // namespace edgrepdlg_local

// Without histories from the caller, m_histories points at the dialog's own m_shared. Only the
// address is taken here, as that member is constructed after the pointer. The walker may be null:
// the controls then show the fields as the caller set them, and OnOK cannot succeed.
cGlobalFindDialog::cGlobalFindDialog(cFindInFilesWalker* walker, sGlobalFindHistories* histories)
    : m_walker(walker), m_histories(histories ? histories : &m_shared), m_usesShared(!histories) {
  // The regional settings, once per dialog.
  char text[32];
  // The size of 11 keeps at most ten characters and the terminator; "AM" serves when the setting
  // is missing.
  GetProfileStringA("intl", "s1159", "AM", text, 11);
  m_am = text;
  GetProfileStringA("intl", "s2359", "PM", text, 11);
  m_pm = text;
  m_hour24 = GetProfileIntA("intl", "iTime", 0) != 0;
  if (m_walker) m_walker->m_24hour = m_hour24 ? 1 : 0;
  // The boxes stand on screen as 532, 534, 533, so each case gives the roles from left to right.
  // Case 1 is day, month, year (31/12/1999), case 2 is year, month, day (1999/12/31), and any
  // other value is month, day, year (12/31/1999).
  switch (GetProfileIntA("intl", "iDate", 0)) {
    case 1: m_monthId = 534, m_dayId = 532, m_yearId = 533; break;
    case 2: m_monthId = 534, m_dayId = 533, m_yearId = 532; break;
    default: m_monthId = 532, m_dayId = 534, m_yearId = 533; break;
  }
}

cGlobalFindDialog::~cGlobalFindDialog() {
  if (m_hwnd && IsWindow(m_hwnd)) {
    // The window's pointer to this object is cleared first, so that messages sent during the
    // destruction go to DefWindowProc instead of an object that is going away.
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
}

// Returns false with m_hwnd null when the window can't be made. Build and LoadControls find their
// controls through m_hwnd, so they can run only after it is set, and Build must come first.
bool cGlobalFindDialog::Create(HWND owner) {
  using namespace edgrepdlg_local;
  m_result = 0;
  // The last argument is the object itself, which the window procedure picks up from
  // lpCreateParams at WM_NCCREATE.
  m_hwnd = CreateCentredPopup(kClass, WndProc, "Global Find", WS_POPUP | WS_CAPTION | WS_SYSMENU, 480, 400, owner, this);
  if (!m_hwnd) return false;
  Build();
  LoadControls();
  ShowWindow(m_hwnd, SW_SHOW);
  SetFocus(Item(kPattern));
  return true;
}

int cGlobalFindDialog::DoModal(HWND owner) {
  // The owner is disabled before the dialog exists: a frame disabled for a modal state disables
  // the pop-ups it owns at that moment, and the dialog must not be one of them.
  if (owner) EnableWindow(owner, FALSE);
  if (!Create(owner)) {
    if (owner) EnableWindow(owner, TRUE);
    return IDCANCEL;
  }
  // Ends once End has put a value other than 0 in m_result, which is why Create sets it to 0 for
  // every run.
  RunPopupModal(m_hwnd, &m_result);
  // The owner is enabled before the dialog is destroyed, because a disabled window can't be
  // activated in its place.
  if (owner) EnableWindow(owner, TRUE);
  // The dialog is gone already when its owner was closed while it was up.
  if (m_hwnd && IsWindow(m_hwnd)) {
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
  m_hwnd = nullptr;
  // A result of 0 means that neither OK nor Cancel ended the dialog, for instance because its
  // owner was closed; the caller then gets IDCANCEL.
  return m_result ? m_result : IDCANCEL;
}

// The controls are created in the order Tab is to follow, with each label just before the box it
// names, so that the label's accelerator leads to that box. A new control belongs at its place in
// this order, not at the end.
void cGlobalFindDialog::Build() {
  using namespace edgrepdlg_local;
  auto add = [&](const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    return AddChildControl(m_hwnd, cls, text, style, id, x, y, w, h);
  };
  const DWORD combo = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
  const DWORD list = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  add("STATIC", "Fi&nd What:", SS_LEFT, -1, 10, 14, 85, 16);
  add("COMBOBOX", "", combo, kPattern, 100, 10, 260, 120);
  add("BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 380, 10, 86, 24);
  add("BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 380, 40, 86, 24);
  add("BUTTON", "Match &Whole Word Only", WS_TABSTOP | BS_AUTOCHECKBOX, kWholeWordsBox, 10, 40, 170, 18);
  add("BUTTON", "&Ignore Case", WS_TABSTOP | BS_AUTOCHECKBOX, kIgnoreCaseBox, 185, 40, 100, 18);
  add("BUTTON", "Regular &Expression", WS_TABSTOP | BS_AUTOCHECKBOX, kPatternSyntaxBox, 10, 60, 170, 18);
  add("BUTTON", "Search", BS_GROUPBOX, -1, 10, 84, 356, 80);
  // WS_GROUP starts the radio group here, and the one on the file names box ends it. The three
  // auto radio buttons clear one another within that group.
  add("BUTTON", "In the &Current Project", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kScopeProjectId, 20, 100, 330, 18);
  add("BUTTON", "Currently &Listed in Global Search Results Window", BS_AUTORADIOBUTTON, kScopeListedId, 20, 120, 330, 18);
  add("BUTTON", "&Matching the Criteria:", BS_AUTORADIOBUTTON, kScopeCriteriaId, 20, 140, 330, 18);
  add("STATIC", "File N&ames:", SS_LEFT, kLabelNames, 10, 178, 85, 16);
  add("COMBOBOX", "", combo | WS_GROUP, kFileNames, 100, 174, 260, 120);
  add("STATIC", "&Directory:", SS_LEFT, kLabelDirectory, 10, 206, 85, 16);
  add("COMBOBOX", "", combo, kDirectory, 100, 202, 260, 120);
  add("BUTTON", "&Browse...", WS_TABSTOP | BS_PUSHBUTTON, kBrowse, 380, 201, 86, 24);
  add("BUTTON", "Include &Subdirectories", WS_TABSTOP | BS_AUTOCHECKBOX, kSubdirectories, 100, 228, 200, 18);
  add("STATIC", "Da&te:", SS_LEFT, kLabelDate, 10, 258, 85, 16);
  add("COMBOBOX", "", list, kDateRelation, 100, 254, 110, 160);
  // The date boxes stand left to right as 532 / 534 / 533.
  add("EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kBox532, 220, 254, 30, 22);
  add("STATIC", "/", SS_CENTER, kSlash1, 250, 258, 10, 16);
  add("EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kBox534, 260, 254, 30, 22);
  add("STATIC", "/", SS_CENTER, kSlash2, 290, 258, 10, 16);
  add("EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kBox533, 300, 254, 30, 22);
  add("STATIC", "Ti&me:", SS_LEFT, kLabelTime, 10, 288, 85, 16);
  add("COMBOBOX", "", list, kTimeRelation, 100, 284, 110, 160);
  add("EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kHour, 220, 284, 30, 22);
  add("STATIC", ":", SS_CENTER, kColon, 250, 288, 10, 16);
  add("EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kMinute, 260, 284, 30, 22);
  add("COMBOBOX", "", list, kAmPm, 300, 284, 60, 80);
  add("BUTTON", "&Attributes", BS_GROUPBOX, kAttributes, 10, 314, 356, 40);
  add("BUTTON", "&Read Only", WS_TABSTOP | BS_AUTO3STATE, kReadOnly, 20, 330, 80, 18);
  add("BUTTON", "&Hidden", WS_TABSTOP | BS_AUTO3STATE, kHidden, 105, 330, 80, 18);
  add("BUTTON", "Arc&hive", WS_TABSTOP | BS_AUTO3STATE, kArchive, 190, 330, 80, 18);
  add("BUTTON", "S&ystem", WS_TABSTOP | BS_AUTO3STATE, kSystem, 275, 330, 80, 18);
  for (const char* r : kDateRelations) SendMessageA(Item(kDateRelation), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
  for (const char* r : kTimeRelations) SendMessageA(Item(kTimeRelation), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
  // With a 24-hour clock the AM/PM list stays empty. Selecting an entry in LoadControls then has
  // no effect, and ReadControls finds no selection and stores 0 for the afternoon.
  if (!m_hour24) {
    SendMessageA(Item(kAmPm), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_am.c_str()));
    SendMessageA(Item(kAmPm), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_pm.c_str()));
  }
}

// Writes all three lists back to the editor's, but only when the dialog works on its own copies;
// histories passed by the caller are left to the caller.
void cGlobalFindDialog::StoreSharedHistories() {
  if (!m_usesShared) return;
  EditorHistory(kHistoryFindFileNames).Assign(m_shared.fileNames);
  EditorHistory(kHistoryFindDirectories).Assign(m_shared.directories);
  EditorHistory(kHistorySearchPatterns).Assign(m_shared.patterns);
}

// Fills the controls from the fields after the walker's criteria and the histories have been
// loaded into them. The order matters: the shared lists are copied before LoadGlobalFindFields
// uses them, and the combo boxes are filled before their texts are set.
void cGlobalFindDialog::LoadControls() {
  using namespace edgrepdlg_local;
  fields.hour24 = m_hour24;
  // These two scopes can be chosen only if the caller said, before the dialog was opened, that
  // there are results or a project.
  EnableWindow(Item(kScopeListedId), fields.resultsExist);
  EnableWindow(Item(kScopeProjectId), fields.projectAvailable);
  if (m_usesShared) {
    m_shared.fileNames = EditorHistory(kHistoryFindFileNames).Items();
    m_shared.directories = EditorHistory(kHistoryFindDirectories).Items();
    m_shared.patterns = EditorHistory(kHistorySearchPatterns).Items();
  }
  if (m_walker) LoadGlobalFindFields(fields, *m_walker, *m_histories);
  // The seeded lists are the editor's from now on.
  StoreSharedHistories();
  // Set again after the load, so that the regional setting holds whatever the load left in this
  // field.
  fields.hour24 = m_hour24;
  FillCombo(Item(kFileNames), m_histories->fileNames);
  FillCombo(Item(kDirectory), m_histories->directories);
  FillCombo(Item(kPattern), m_histories->patterns);
  if (!fields.fileNames.empty()) SetWindowTextA(Item(kFileNames), fields.fileNames.c_str());
  if (!fields.directory.empty()) SetWindowTextA(Item(kDirectory), fields.directory.c_str());
  // The pattern is set even when empty, unlike the file names and the directory, which are written
  // only when they hold something.
  SetWindowTextA(Item(kPattern), fields.pattern.c_str());
  CheckDlgButton(m_hwnd, kWholeWordsBox, fields.wholeWords ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hwnd, kIgnoreCaseBox, fields.ignoreCase ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hwnd, kPatternSyntaxBox, fields.patternSyntax ? BST_CHECKED : BST_UNCHECKED);
  // A scope that is neither the project nor the listed files selects the criteria button, so one
  // of the three is checked in any case.
  CheckRadioButton(m_hwnd, kScopeProjectId, kScopeCriteriaId,
                   fields.scope == kScopeProject ? kScopeProjectId : fields.scope == kScopeListed ? kScopeListedId : kScopeCriteriaId);
  SendMessageA(Item(kDateRelation), CB_SETCURSEL, static_cast<WPARAM>(fields.dateRelation), 0);
  SendMessageA(Item(kTimeRelation), CB_SETCURSEL, static_cast<WPARAM>(fields.timeRelation), 0);
  // The date goes through the regional ids. With "iDate" 1, a month of 12 lands in box 534, the
  // middle one.
  SetDlgItemInt(m_hwnd, m_monthId, static_cast<UINT>(fields.month), FALSE);
  SetDlgItemInt(m_hwnd, m_dayId, static_cast<UINT>(fields.day), FALSE);
  SetDlgItemInt(m_hwnd, m_yearId, static_cast<UINT>(fields.year), FALSE);
  SetDlgItemInt(m_hwnd, kHour, static_cast<UINT>(fields.hour), FALSE);
  SetDlgItemInt(m_hwnd, kMinute, static_cast<UINT>(fields.minute), FALSE);
  SendMessageA(Item(kAmPm), CB_SETCURSEL, static_cast<WPARAM>(fields.afternoon ? 1 : 0), 0);
  CheckDlgButton(m_hwnd, kSubdirectories, fields.includeSubdirectories ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hwnd, kArchive, static_cast<UINT>(CheckOf(fields.archive)));
  CheckDlgButton(m_hwnd, kHidden, static_cast<UINT>(CheckOf(fields.hidden)));
  CheckDlgButton(m_hwnd, kReadOnly, static_cast<UINT>(CheckOf(fields.readOnly)));
  CheckDlgButton(m_hwnd, kSystem, static_cast<UINT>(CheckOf(fields.system)));
  // This comes last because it reads the scope button and the two relation lists that were set
  // above.
  UpdateEnables();
}

// The reverse of LoadControls. It takes what the boxes hold without checking it; OnOK leaves the
// checking to SaveGlobalFindFields.
void cGlobalFindDialog::ReadControls() {
  using namespace edgrepdlg_local;
  fields.scope = IsDlgButtonChecked(m_hwnd, kScopeProjectId) ? kScopeProject
                 : IsDlgButtonChecked(m_hwnd, kScopeListedId) ? kScopeListed
                                                              : kScopeCriteria;
  fields.fileNames = Text(Item(kFileNames));
  fields.directory = Text(Item(kDirectory));
  fields.pattern = Text(Item(kPattern));
  fields.wholeWords = IsDlgButtonChecked(m_hwnd, kWholeWordsBox) == BST_CHECKED;
  fields.ignoreCase = IsDlgButtonChecked(m_hwnd, kIgnoreCaseBox) == BST_CHECKED;
  fields.patternSyntax = IsDlgButtonChecked(m_hwnd, kPatternSyntaxBox) == BST_CHECKED;
  fields.includeSubdirectories = IsDlgButtonChecked(m_hwnd, kSubdirectories) == BST_CHECKED;
  LRESULT date = SendMessageA(Item(kDateRelation), CB_GETCURSEL, 0, 0);
  LRESULT time = SendMessageA(Item(kTimeRelation), CB_GETCURSEL, 0, 0);
  // A list without a selection counts as 0, "Ignore", so that CB_ERR (-1) never gets into the
  // fields.
  fields.dateRelation = date == CB_ERR ? 0 : static_cast<int>(date);
  fields.timeRelation = time == CB_ERR ? 0 : static_cast<int>(time);
  // A box that holds no number reads as -1, outside every range.
  auto number = [&](int id) {
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(m_hwnd, id, &ok, FALSE);
    return ok ? static_cast<int>(v) : -1;
  };
  fields.month = number(m_monthId);
  fields.day = number(m_dayId);
  fields.year = number(m_yearId);
  fields.hour = number(kHour);
  fields.minute = number(kMinute);
  fields.afternoon = SendMessageA(Item(kAmPm), CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
  fields.archive = FilterOf(IsDlgButtonChecked(m_hwnd, kArchive));
  fields.hidden = FilterOf(IsDlgButtonChecked(m_hwnd, kHidden));
  fields.readOnly = FilterOf(IsDlgButtonChecked(m_hwnd, kReadOnly));
  fields.system = FilterOf(IsDlgButtonChecked(m_hwnd, kSystem));
}

// Works in two steps: the criteria scope enables the criteria as a group, and a relation other
// than "Ignore" then enables its own boxes. With the criteria chosen, the date on "Before" and the
// time on "Ignore", the date boxes can be edited and the time boxes can't. No selection gives -1
// and counts as "Ignore".
void cGlobalFindDialog::UpdateEnables() {
  using namespace edgrepdlg_local;
  const bool criteria = IsDlgButtonChecked(m_hwnd, kScopeCriteriaId) == BST_CHECKED;
  for (int id : {kFileNames, kDirectory, kAttributes, kArchive, kReadOnly, kSystem, kHidden, kDateRelation, kTimeRelation,
                 kBrowse, kSubdirectories, kLabelNames, kLabelDirectory, kLabelDate, kLabelTime})
    EnableWindow(Item(id), criteria);
  const bool time = criteria && SendMessageA(Item(kTimeRelation), CB_GETCURSEL, 0, 0) > 0;
  for (int id : {kHour, kMinute, kColon}) EnableWindow(Item(id), time);
  // AM/PM needs a 12-hour clock as well, since its list is empty otherwise.
  EnableWindow(Item(kAmPm), time && !m_hour24);
  const bool date = criteria && SendMessageA(Item(kDateRelation), CB_GETCURSEL, 0, 0) > 0;
  for (int id : {kBox532, kBox533, kBox534, kSlash1, kSlash2}) EnableWindow(Item(id), date);
}

// Ends the dialog only after a successful save. On a refusal it shows the message, if there is
// one, and moves the focus to the field reported, so the user can correct it and press OK again.
void cGlobalFindDialog::OnOK() {
  using namespace edgrepdlg_local;
  ReadControls();
  std::string message;
  eGlobalFindField field = kFieldNone;
  static const sSearchRequest empty;
  // The request starts empty on each attempt, so nothing from an earlier refused OK remains in it.
  request = empty;
  bool saved = m_walker && SaveGlobalFindFields(fields, *m_walker, request, *m_histories, &message, &field);
  // Done before the outcome is looked at, so the editor's lists follow m_histories after a refused
  // OK too.
  StoreSharedHistories();
  if (saved) {
    End(IDOK);
    return;
  }
  // Shows the directory as the fields hold it after the save attempt.
  if (!fields.directory.empty()) SetWindowTextA(Item(kDirectory), fields.directory.c_str());
  if (!message.empty()) {
    UINT icon = field == kFieldDirectory ? MB_ICONSTOP : MB_ICONEXCLAMATION;
    MessageBoxA(m_hwnd, message.c_str(), nullptr, MB_OK | icon);
  }
  // Month, day and year go through the regional ids: with "iDate" 1, a bad month puts the focus in
  // box 534. A field not named here, kFieldNone included, leads to the pattern.
  int id = field == kFieldFileNames   ? kFileNames
           : field == kFieldDirectory ? kDirectory
           : field == kFieldMonth     ? m_monthId
           : field == kFieldDay       ? m_dayId
           : field == kFieldYear      ? m_yearId
           : field == kFieldHour      ? kHour
           : field == kFieldMinute    ? kMinute
                                      : kPattern;
  SetFocus(Item(id));
}

void cGlobalFindDialog::OnCancel() { End(IDCANCEL); }

// The window is hidden and not destroyed, because this runs inside its own message handling and
// DoModal still needs the handle. The stored result is what lets the modal loop finish.
void cGlobalFindDialog::End(int result) {
  m_result = result;
  if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
}

void cGlobalFindDialog::Browse() {
  // The classic open dialog on the directory chooser's template (20014, of the editor's
  // resources): the folder of the file named is the one taken, the name only completes the path.
  char name[MAX_PATH] = "filename";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hwnd;
  // With OFN_ENABLETEMPLATE, the template is looked up in this module, so it must be the one that
  // holds the resource.
  ofn.hInstance = pf::ThisModule();
  ofn.lpTemplateName = MAKEINTRESOURCEA(edgrepdlg_local::kChooseDirectoryTemplate);
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  // The template's caption (the dialog's own title would be "Open").
  ofn.lpstrTitle = "Choose Directory";
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLETEMPLATE;
  // Cancelling, or a dialog that fails to open, leaves the directory box as it was.
  if (!GetOpenFileNameA(&ofn)) return;
  std::string chosen = name;
  size_t sep = chosen.find_last_of("\\/");
  if (sep != std::string::npos) SetWindowTextA(Item(edgrepdlg_local::kDirectory), chosen.substr(0, sep).c_str());
}

LRESULT CALLBACK cGlobalFindDialog::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  using namespace edgrepdlg_local;
  // The object is attached at WM_NCCREATE. Messages that arrive earlier find a null pointer and
  // take the default path, hence the checks of self below.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<cGlobalFindDialog*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && msg == WM_COMMAND) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (id == IDOK && code == BN_CLICKED) return self->OnOK(), 0;
    if (id == IDCANCEL && code == BN_CLICKED) return self->OnCancel(), 0;
    if (id == kBrowse && code == BN_CLICKED) return self->Browse(), 0;
    // A change of scope or relation alters which boxes make sense, so it updates the enabled
    // states at once.
    if ((id >= kScopeProjectId && id <= kScopeCriteriaId && code == BN_CLICKED) ||
        ((id == kDateRelation || id == kTimeRelation) && code == CBN_SELCHANGE)) {
      self->UpdateEnables();
      return 0;
    }
  }
  // Closing by the caption counts as Cancel. Left to DefWindowProc, it would destroy the window
  // without setting a result.
  if (self && msg == WM_CLOSE) return self->OnCancel(), 0;
  // A real dialog handles this message itself; this window has a class of its own and must move
  // the focus here.
  if (msg == WM_NEXTDLGCTL) return NextPopupControl(hwnd, wp, lp), 0;
  return DefWindowProcA(hwnd, msg, wp, lp);
}
