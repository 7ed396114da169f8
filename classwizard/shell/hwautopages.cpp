// The class wizard's automation pages and Add Class: the Add Class dialog, the Class Information
// page, the Automation Server page with its Add Function, Add Property and Add Parameter dialogs,
// and the Automation Client page. The checks and every change to a user's files are the engine's
// (hwauto.h); these windows show the model and ask the user.
#include <cstring>

#include "dbgutil.h"
#include "hwauto.h"
#include "hwshell.h"
#include "subdlg.h"

namespace {

// Ids are unique within one dialog, not across the list: kAfInternal and kPmName are both 10227
// but belong to Add Function and Add Parameter. Add Property reuses kAfExternal for its external
// name, so changing that number affects two dialogs.
enum : int {
  // Add Class.
  kAcType = 10206, kAcName = 10207, kAcDialog = 10216, kAcDialogLabel = 10217, kAcAutomation = 10212,
  kAcCreatable = 10213, kAcExternal = 10214, kAcExternalLabel = 10215, kAcFile = 10210, kAcBrowse = 10211,
  // Class Information.
  kCiClass = 10305, kCiFiles = 10307, kCiBase = 10308, kCiResource = 10309,
  // Automation Server.
  kAsClass = 10164, kAsFiles = 10310, kAsEntries = 10301, kAsImplementation = 10339, kAsAddFunction = 10243,
  kAsAddProperty = 10245, kAsDelete = 10242, kAsEdit = 10336,
  // Add Function, Add Property, Add Parameter.
  kAfExternal = 10223, kAfInternal = 10227, kAfReturn = 10186, kAfParams = 10252, kAfAddParam = 10251,
  kAfEditParam = 10253, kAfRemoveParam = 10132, kApVariable = 10287, kApGetSet = 10286, kApType = 10224,
  kApMember = 10225, kApSet = 10226, kPmName = 10227, kPmType = 10192,
  // Automation Client.
  kClLibrary = 10156, kClBrowseLibrary = 10263, kClClasses = 10154, kClHeader = 10152, kClBrowseHeader = 10259,
  kClSource = 10158, kClBrowseSource = 10260, kClGenerate = 10324,
  kAddClass = 10131
};

const char* const kReturnTypes[] = {"void", "short", "long", "float", "double", "CY", "DATE",
                                    "BSTR", "LPDISPATCH", "SCODE", "BOOL", "VARIANT", "LPUNKNOWN"};
const char* const kPropertyTypes[] = {"short", "long", "float", "double", "CY", "DATE",
                                      "BSTR", "LPDISPATCH", "SCODE", "BOOL", "VARIANT", "LPUNKNOWN"};
// The spelling matters beyond display: Edit Parameter looks up the text from ArgCText() in the box
// filled from this table, and the chosen text is what HwCheckParameter receives. A changed
// spelling here would break that lookup.
const char* const kParameterTypes[] = {
    "short",      "long",      "float",     "double",           "const CY FAR&", "DATE",         "LPCSTR",
    "LPDISPATCH", "BOOL",      "const VARIANT FAR&", "LPUNKNOWN", "SCODE",        "short FAR*",   "long FAR*",
    "float FAR*", "double FAR*", "CY FAR*", "DATE FAR*",        "BSTR FAR*",     "LPDISPATCH FAR*", "BOOL FAR*",
    "VARIANT FAR*", "LPUNKNOWN FAR*", "SCODE FAR*"};

void AwAdd(HWND control, const std::string& text, bool combo) {
  ::SendMessageA(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Hiding and disabling go together because the mnemonic of a hidden control can still reach it
// from the keyboard.
void AwShow(HWND dialog, int id, bool on) {
  HWND w = ::GetDlgItem(dialog, id);
  ::ShowWindow(w, on ? SW_SHOW : SW_HIDE);
  ::EnableWindow(w, on ? TRUE : FALSE);
}

void AwEnable(HWND dialog, int id, bool on) { ::EnableWindow(::GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// The class names of the project model, as the pages list them.
std::vector<std::string> AwClassNames(const cProjectParser& model) {
  // With useClassListFile set the names come from the parse states, otherwise from the class
  // records. The pages use these names as keys for SelectClass(), so they have to be passed on
  // unchanged.
  std::vector<std::string> names;
  if (model.useClassListFile)
    for (const auto& s : model.states) names.push_back(s->className);
  else
    for (const auto& c : model.classes) names.push_back(c->className);
  return names;
}

// The first row of a sorted combo box that begins with the text (letter case ignored), or -1.
LRESULT AwFindPrefix(HWND combo, const std::string& text) {
  // The result may be a longer name. In a sorted box "CMyDlg" stands before "CMyDlgEx", so the
  // exact name is found first, but if "CMyDlg" is gone the row of "CMyDlgEx" comes back. Callers
  // treat -1 as "use row 0".
  if (text.empty()) return -1;
  return ::SendMessageA(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
}

// A file chosen in the open dialog; empty when cancelled. The path is kept whole, as chosen.
std::string AwBrowse(HWND owner, const char* filter, const char* extension, const std::string& initial,
                     const std::string& folder) {
  char file[MAX_PATH] = {};
  // Copies at most MAX_PATH - 1 characters into a zeroed buffer, so the text stays terminated even
  // when the initial name is too long. The dialog reads its starting name from this buffer and
  // writes the chosen path back to it.
  std::strncpy(file, initial.c_str(), sizeof file - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = extension;
  // A null folder leaves the choice of starting directory to Windows, which is what happens while
  // the model has no project directory.
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (!GetOpenFileNameA(&ofn)) return {};
  return file;
}

// ---- Add Class ----

class cAddClassDialog final : public cPane {
 public:
  // Collects the choices for one new class and hands them to HwCheckNewClass and then HwAddClass.
  // Two flags steer the file name box: it follows the class name until the user edits it, and
  // changes made by the code itself do not count as edits. The wizard is held by reference and
  // must outlive the dialog.
  explicit cAddClassDialog(cClassWizard& wizard)
      : cPane(10196, CWnd::FromHandle(wizard.FrameWindow()), CWnd::FromHandle(wizard.FrameWindow())), m_wizard(wizard) {}

  BOOL OnInitDialog() override {
    cPane::OnInitDialog();
    cProjectParser& model = m_wizard.Model();
    // The dialog box is filled before the type is chosen, because a dialog resource still without
    // a class decides the initial type: with at least one waiting, type 2 and the first such
    // dialog are preselected, otherwise type 0.
    for (const auto& d : model.dialogs)
      if (d->className == kHwNotSet) AwAdd(Item(kAcDialog), d->dialogId, true);
    const bool waiting = ::SendMessageA(Item(kAcDialog), CB_GETCOUNT, 0, 0) > 0;
    if (waiting) m_initialType = 2;
    // TypeIndex() and OnOK() use the selected row directly as the type index, so the names go in
    // by ascending index and the box must keep that order.
    for (int i = 0; i < 16; ++i) AwAdd(Item(kAcType), GetClassTypeName(i), true);
    if (waiting) {
      ::SendMessageA(Item(kAcDialog), CB_SETCURSEL, 0, 0);
      ::SendMessageA(Item(kAcType), CB_SETCURSEL, static_cast<WPARAM>(m_initialType), 0);
      OnClassTypeChanged();
      ::SetFocus(Item(kAcName));
    } else {
      ::SendMessageA(Item(kAcType), CB_SETCURSEL, 0, 0);
      ::SetFocus(Item(kAcType));
    }
    // Setting the selection by message sends no CBN_SELCHANGE, so the handler is called by hand to
    // fill in the proposed names and set the option controls.
    OnClassTypeChanged();
    // FALSE tells Windows that the focus has been set here. TRUE would move it to the default
    // control.
    return FALSE;
  }

  void OnOK() override {
    cProjectParser& model = m_wizard.Model();
    HwNewClass choice;
    choice.typeIndex = static_cast<int>(::SendMessageA(Item(kAcType), CB_GETCURSEL, 0, 0));
    choice.className = HwItemText(m_hWnd, kAcName);
    choice.fileName = HwItemText(m_hWnd, kAcFile);
    choice.automation = ::IsDlgButtonChecked(m_hWnd, kAcAutomation) == BST_CHECKED;
    choice.creatable = ::IsDlgButtonChecked(m_hWnd, kAcCreatable) == BST_CHECKED;
    choice.externalName = HwItemText(m_hWnd, kAcExternal);
    int focus = 0;
    // An empty refusal means the choice passed. Otherwise focus may hold the id of the control to
    // correct, with 0 for none.
    std::string refusal = HwCheckNewClass(model, choice, focus);
    if (!refusal.empty()) {
      m_wizard.ShowMessage(kHwCaption, refusal.c_str(), MB_OK);
      if (focus) ::SetFocus(Item(focus));
      // The caret rule depends on the exact wording of the refusal returned by HwCheckNewClass. If
      // that text is changed there, this comparison has to change with it, or the caret placement
      // stops without any error.
      if (refusal == "Please change the class name first.") {
        // The caret behind the first character, or the whole text when it has one.
        if (choice.className.size() > 1) SetEditSelection(Item(kAcName), 1, 1, true);
        else SetEditSelection(Item(kAcName), 0, -1, true);
      }
      return;
    }
    if (ClassTypeNeedsDialog(choice.typeIndex)) {
      choice.dialogId = HwComboText(Item(kAcDialog));
      // An empty id is refused only while the box has something to choose. With no waiting dialogs
      // the empty id goes on to HwAddClass, which then decides.
      if (choice.dialogId.empty() && ::SendMessageA(Item(kAcDialog), CB_GETCOUNT, 0, 0) > 0) {
        m_wizard.ShowMessage(kHwCaption, "Please select a dialog id first.", MB_OK);
        ::SetFocus(Item(kAcDialog));
        return;
      }
    }
    // The platform word is fetched only for an automation class; for other classes the field keeps
    // the default of HwNewClass.
    if (choice.automation) choice.platformWord = m_wizard.ProjectPlatformWord();
    std::string source;
    // The result has three outcomes: 0 keeps this dialog open, a positive value refreshes the
    // pages and opens the new source at the constructor, for example "CFoo::CFoo", and a negative
    // value closes the dialog without either step.
    const int result = HwAddClass(model, choice, &source);
    if (result == 0) {  // refused: the dialog stays
      if (ClassTypeNeedsDialog(choice.typeIndex)) ::SetFocus(Item(kAcDialog));
      return;
    }
    if (result > 0) {
      m_wizard.RefreshOtherPages(nullptr);
      m_wizard.OpenFileAtSelection(source, choice.className + "::" + choice.className);
    }
    cPane::OnOK();
  }

  // Selects the characters start..end (-1: to the end); unless noScroll the caret is scrolled into view.
  static void SetEditSelection(HWND edit, int start, int end, bool noScroll) {
    ::SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    // EM_SETSEL changes the selection but does not scroll an edit control, so bringing the caret
    // into view takes a second message.
    if (!noScroll) ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    // The dialog reacts to its own controls first and then passes every message on, so the base
    // class still sees each command, including OK and Cancel.
    if (message == WM_COMMAND) {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if (id == kAcType && code == CBN_SELCHANGE) OnClassTypeChanged();
      else if (id == kAcName && code == EN_CHANGE) OnClassNameChanged();
      else if (id == kAcFile && code == EN_CHANGE) OnFileNameChanged();
      else if (id == kAcBrowse && code == BN_CLICKED) OnBrowse();
      else if (id == kAcAutomation && code == BN_CLICKED) UpdateOptionControls();
    }
    return cPane::WindowProc(message, wp, lp);
  }

 private:
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  int TypeIndex() const { return static_cast<int>(::SendMessageA(Item(kAcType), CB_GETCURSEL, 0, 0)); }

  // Replaces the class name with the proposal for the chosen type, even if the user had typed one,
  // and then brings the file name and the option controls into line. Does nothing while no type is
  // selected.
  void OnClassTypeChanged() {
    const int type = TypeIndex();
    if (type < 0) return;
    const std::string proposed = HwProposedClassName(type);
    m_settingText = true;
    ::SetDlgItemTextA(m_hWnd, kAcName, proposed.c_str());
    m_settingText = false;
    // Selects the characters at positions 1 to 4, leaving the first character in place so that
    // typing replaces the part behind it. A proposal of one character or none is selected whole.
    if (proposed.size() > 1) SetEditSelection(Item(kAcName), 1, 5, true);
    else SetEditSelection(Item(kAcName), 0, -1, true);
    OnClassNameChanged();
    // The check mark is cleared before the option controls are updated, because
    // UpdateOptionControls() reads it: a mark left over from the previous type would count towards
    // showing the creatable options.
    if (!ClassTypeAllowsAutomation(type)) ::CheckDlgButton(m_hWnd, kAcAutomation, BST_UNCHECKED);
    AwEnable(m_hWnd, kAcAutomation, ClassTypeAllowsAutomation(type));
    UpdateOptionControls();
  }

  // The creatable option and the external name need two things at once: a type that allows them
  // and a checked automation box. This therefore runs after a type change and after each click on
  // the automation box.
  void UpdateOptionControls() {
    const int type = TypeIndex();
    if (type < 0) return;
    const bool dialog = ClassTypeNeedsDialog(type);
    AwShow(m_hWnd, kAcDialogLabel, dialog);
    AwShow(m_hWnd, kAcDialog, dialog);
    const bool creatable =
        ClassTypeAllowsCreatable(type) && ::IsDlgButtonChecked(m_hWnd, kAcAutomation) == BST_CHECKED;
    AwShow(m_hWnd, kAcCreatable, creatable);
    AwShow(m_hWnd, kAcExternal, creatable);
    AwShow(m_hWnd, kAcExternalLabel, creatable);
  }

  void OnClassNameChanged() {
    // Typing "CFoo" gives "CFoo.cpp" as long as the user has not taken over the file name. An
    // empty class name leaves the last file name standing.
    if (!m_fileNameEdited) {
      const std::string name = HwItemText(m_hWnd, kAcName);
      if (!name.empty()) {
        // Setting the text sends EN_CHANGE for the file box at once, inside this call. The flag
        // makes OnFileNameChanged() ignore it; without it the first proposal would count as an
        // edit and the file name would stop following.
        m_settingText = true;
        ::SetDlgItemTextA(m_hWnd, kAcFile, (name + ".cpp").c_str());
      }
    }
    m_settingText = false;
  }

  void OnFileNameChanged() {
    if (m_settingText) return;
    // Emptying the file name alone still counts as an edit. If the class name is empty too, the
    // flag goes back to false and the file name follows the class name again.
    m_fileNameEdited = !HwItemText(m_hWnd, kAcName).empty() || !HwItemText(m_hWnd, kAcFile).empty();
  }

  void OnBrowse() {
    const std::string chosen = AwBrowse(m_hWnd, "CPP files (*.cpp)\0*.cpp\0All Files (*.*)\0*.*\0", "cpp", "*.cpp",
                                        m_wizard.Model().projectDir);
    if (chosen.empty()) return;
    ::SetDlgItemTextA(m_hWnd, kAcFile, chosen.c_str());
    // A browsed file counts as the user's own choice, so later changes to the class name leave it
    // alone.
    m_fileNameEdited = true;
  }

  cClassWizard& m_wizard;
  int m_initialType = 0;
  bool m_fileNameEdited = false;
  bool m_settingText = false;
};

// ---- Class Information ----

class cClassInfoPage final : public cClassWizardPage {
 public:
  // Shows the files, base class and dialog resource of one class. A selection in its combo box
  // runs through OnClassChange(), which shows the class and then tells the other pages; a name
  // arriving through OnModelChanged() is only shown.
  explicit cClassInfoPage(cClassWizard& wizard) : cClassWizardPage(wizard, 10103, 2) {}

  bool OnModelChanged(const std::string& name) override { return ShowClass(name); }
  void Refresh() override {
    const LRESULT row = ::SendMessageA(Item(kCiClass), CB_GETCURSEL, 0, 0);
    // The selection is kept by row number, not by name, so a class added or removed above it
    // changes which class is shown. No selection becomes row 0.
    FillClassList(row < 0 ? 0 : static_cast<int>(row));
  }
  void OnProjectChanged(bool) override { FillClassList(0); }

 protected:
  bool OnControl(int id, int code) override {
    if (id == kCiClass && code == CBN_SELCHANGE) {
      OnClassChange();
      return true;
    }
    return false;
  }

 private:
  void FillClassList(int row) {
    HWND combo = Item(kCiClass);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& n : AwClassNames(m_wizard.Model())) AwAdd(combo, n, true);
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // CB_SETCURSEL sends no notification, so the details and the other pages are brought up to
    // date by this direct call. In an empty list the name is empty and OnClassChange() stops
    // there.
    OnClassChange();
  }

  void OnClassChange() {
    const std::string name = HwComboText(Item(kCiClass));
    if (name.empty()) return;
    OnModelChanged(name);
    // The 2 is the same number this page gives its base class in the constructor; the Automation
    // Server page does likewise with 3.
    m_wizard.BroadcastToPages(name, 2);
  }

  // In class list mode the class's files are reparsed before it is shown, so that the details
  // reflect what is on disk. Returns false if a file's reparse reports a loss or the model has no
  // record of the class.
  bool ShowClass(const std::string& name) {
    cProjectParser& model = m_wizard.Model();
    if (model.useClassListFile) {
      bool changed = false, gone = false;
      // The paths are gathered first, so that model.states is not being walked while ReparseFile()
      // runs. A state without a source file contributes its header instead.
      std::vector<std::string> files;
      for (const auto& s : model.states)
        if (s->className == name) files.push_back(model.MakeProjectPath(s->sourceFile.empty() ? s->headerFile : s->sourceFile));
      for (const std::string& f : files) {
        const int r = model.ReparseFile(f);
        // Any nonzero result counts as a change and a negative one also as a loss. For results 0,
        // 1 and -1 both flags end up true; for 0 and 1 only changed does.
        changed = changed || r != 0;
        gone = gone || r < 0;
      }
      if (changed) m_wizard.RefreshOtherPages(this);
      if (gone) {
        // Refilling selects the first class and comes back into this method through
        // OnClassChange(), so another class is already on show when the outer call returns false.
        FillClassList(0);
        return false;
      }
    }
    // An exact match is needed here, since a prefix search could mark a longer name. The selection
    // matters when the name came from another page, and setting it sends no CBN_SELCHANGE, so
    // nothing is broadcast back.
    const LRESULT row = ::SendMessageA(Item(kCiClass), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(name.c_str()));
    if (row >= 0) ::SendMessageA(Item(kCiClass), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    cMapInfo* record = model.SelectClass(name);
    if (!record) return false;
    ::SetWindowTextA(Item(kCiFiles), record->FileNamesText().c_str());
    ::SetWindowTextA(Item(kCiBase), record->baseClassName.c_str());
    ::SetWindowTextA(Item(kCiResource), HwEqualNoCase(record->dialogId, kHwNotSet) ? "" : record->dialogId.c_str());
    return true;
  }
};

// ---- Add Parameter / Edit Parameter ----

class cAddParameterDialog final : public cPane {
 public:
  // Serves both adding and editing: a null param means a new parameter. It takes the active window
  // as parent, which is the Add Function dialog when opened from there. A non-null param points
  // into the entry's own list, so that list must not be changed while the dialog is open.
  cAddParameterDialog(cClassWizard& wizard, cDispatchEntry& entry, const cDispatchParam* param)
      : cPane(10108, CWnd::FromHandle(::GetActiveWindow()), CWnd::FromHandle(wizard.FrameWindow())),
        m_wizard(wizard),
        m_entry(entry),
        m_param(param) {
    if (param) {
      name = param->name;
      code = param->code;
    }
  }

  // These two carry the result. OnOK() sets them after the check has passed, and the caller copies
  // them into the entry when DoModal() returns IDOK; this dialog does not store them there itself.
  std::string name;
  uint8_t code = 0;

  BOOL OnInitDialog() override {
    cPane::OnInitDialog();
    HWND types = ::GetDlgItem(m_hWnd, kPmType);
    for (const char* t : kParameterTypes) AwAdd(types, t, true);
    ::SendMessageA(types, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageA(m_hWnd, kPmName, EM_LIMITTEXT, 40, 0);
    if (m_param) {
      ::SetWindowTextA(m_hWnd, "Edit Parameter");
      ::SetDlgItemTextA(m_hWnd, kPmName, name.c_str());
      // The search goes by prefix from the top, so the plain type must stand before its pointer
      // form: "short" finds the row "short" and not "short FAR*", which comes later.
      const LRESULT row = ::SendMessageA(types, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(ArgCText(code)));
      if (row >= 0) ::SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    }
    return TRUE;
  }

  void OnOK() override {
    const std::string typed = HwItemText(m_hWnd, kPmName);
    uint8_t chosen = 0;
    std::string why = HwCheckParameter(m_entry, m_param, typed, HwComboText(::GetDlgItem(m_hWnd, kPmType)), chosen);
    if (!why.empty()) {
      m_wizard.ShowMessage(kHwCaption, why.c_str(), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    name = typed;
    code = chosen;
    cPane::OnOK();
  }

 private:
  cClassWizard& m_wizard;
  cDispatchEntry& m_entry;
  const cDispatchParam* m_param;
};

// ---- Add Function ----

class cAddFunctionDialog final : public cPane {
 public:
  // Works on an entry owned by the caller and not yet in the map. Parameters are stored in it as
  // they are added, while the names and return type go through HwCheckFunction on OK. After a
  // cancel the caller discards the entry, parameters included.
  cAddFunctionDialog(cClassWizard& wizard, cDispatchMap& map, cDispatchEntry& entry)
      : cPane(10121, CWnd::FromHandle(wizard.FrameWindow()), CWnd::FromHandle(wizard.FrameWindow())),
        m_wizard(wizard),
        m_map(map),
        m_entry(entry) {}

  BOOL OnInitDialog() override {
    cPane::OnInitDialog();
    HWND types = ::GetDlgItem(m_hWnd, kAfReturn);
    for (const char* t : kReturnTypes) AwAdd(types, t, true);
    ::SendMessageA(types, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageA(m_hWnd, kAfExternal, EM_LIMITTEXT, 40, 0);
    ::SendDlgItemMessageA(m_hWnd, kAfInternal, EM_LIMITTEXT, 40, 0);
    // Both buttons need a parameter to act on, so they start disabled and OnAddParam() turns them
    // on.
    AwEnable(m_hWnd, kAfEditParam, false);
    AwEnable(m_hWnd, kAfRemoveParam, false);
    return TRUE;
  }

  void OnOK() override {
    std::string why = HwCheckFunction(m_map, m_entry, HwItemText(m_hWnd, kAfExternal), HwItemText(m_hWnd, kAfInternal),
                                      HwComboText(::GetDlgItem(m_hWnd, kAfReturn)));
    if (!why.empty()) {
      m_wizard.ShowMessage(kHwCaption, why.c_str(), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    cPane::OnOK();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == WM_COMMAND) {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if (id == kAfExternal && code == EN_CHANGE && m_sync) {
        // Copies the external name to the internal one until the user edits the latter: typing
        // "Open" fills in "Open", but after a change to "DoOpen" further typing in the external
        // box leaves it alone.
        m_settingText = true;
        ::SetDlgItemTextA(m_hWnd, kAfInternal, HwItemText(m_hWnd, kAfExternal).substr(0, 80).c_str());
        m_settingText = false;
      } else if (id == kAfInternal && code == EN_CHANGE) {
        // Only a change made while the internal box has the focus and outside the copying above
        // ends the link, so text set by the program does not.
        if (!m_settingText && ::GetFocus() == ::GetDlgItem(m_hWnd, kAfInternal)) m_sync = false;
      } else if (id == kAfAddParam && code == BN_CLICKED) {
        OnAddParam();
      } else if ((id == kAfEditParam && code == BN_CLICKED) || (id == kAfParams && code == LBN_DBLCLK)) {
        OnEditParam();
      } else if (id == kAfRemoveParam && code == BN_CLICKED) {
        OnRemoveParam();
      }
    }
    return cPane::WindowProc(message, wp, lp);
  }

 private:
  void FillParams(int select) {
    HWND list = ::GetDlgItem(m_hWnd, kAfParams);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // The parameter list may not exist yet, in which case the list box stays empty. Rows are used
    // as indexes into params by the edit and remove handlers, so they must keep the order of the
    // vector.
    if (m_entry.params)
      for (const cDispatchParam& p : *m_entry.params) AwAdd(list, std::string(ArgCText(p.code)) + " " + p.name, false);
    ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
  }

  void OnAddParam() {
    cAddParameterDialog dialog(m_wizard, m_entry, nullptr);
    if (dialog.DoModal() != IDOK) return;
    m_entry.AddParam(dialog.code, dialog.name);
    FillParams(static_cast<int>(m_entry.ParamCount()) - 1);
    AwEnable(m_hWnd, kAfEditParam, true);
    AwEnable(m_hWnd, kAfRemoveParam, true);
  }

  void OnEditParam() {
    const LRESULT row = ::SendDlgItemMessageA(m_hWnd, kAfParams, LB_GETCURSEL, 0, 0);
    // The row is checked against the count before params is dereferenced. This also covers a
    // double click in the list while nothing is selected.
    if (row < 0 || static_cast<size_t>(row) >= m_entry.ParamCount()) return;
    cDispatchParam& param = (*m_entry.params)[static_cast<size_t>(row)];
    cAddParameterDialog dialog(m_wizard, m_entry, &param);
    if (dialog.DoModal() != IDOK) return;
    param.code = dialog.code;
    param.name = dialog.name;
    FillParams(static_cast<int>(row));
  }

  void OnRemoveParam() {
    const LRESULT row = ::SendDlgItemMessageA(m_hWnd, kAfParams, LB_GETCURSEL, 0, 0);
    if (row < 0 || static_cast<size_t>(row) >= m_entry.ParamCount()) return;
    m_entry.params->erase(m_entry.params->begin() + row);
    // The selection moves to the row above: removing row 2 selects row 1. Removing row 0 passes
    // -1, which clears the selection.
    FillParams(static_cast<int>(row) - 1);
    if (row == 0) {
      AwEnable(m_hWnd, kAfEditParam, false);
      AwEnable(m_hWnd, kAfRemoveParam, false);
    }
  }

  cClassWizard& m_wizard;
  cDispatchMap& m_map;
  cDispatchEntry& m_entry;
  bool m_sync = true;
  bool m_settingText = false;
};

// ---- Add Property ----

class cAddPropertyDialog final : public cPane {
 public:
  // Covers two kinds of property, a member variable or a Get/Set pair, with one set of controls.
  // The radio buttons hold the mode, OnMode() adapts the labels and boxes to it, and FillNames()
  // derives the internal names from the external one.
  cAddPropertyDialog(cClassWizard& wizard, cDispatchMap& map, cDispatchEntry& entry)
      : cPane(10123, CWnd::FromHandle(wizard.FrameWindow()), CWnd::FromHandle(wizard.FrameWindow())),
        m_wizard(wizard),
        m_map(map),
        m_entry(entry) {}

  BOOL OnInitDialog() override {
    cPane::OnInitDialog();
    // The two labels have no ids: found by their text.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      char text[64] = {};
      ::GetWindowTextA(child, text, sizeof text);
      // Twelve characters are compared, the length of "Get Function", so a colon after the words
      // does not matter. A label that is not found stays null, and OnMode() skips it.
      if (std::strncmp(text, "Get Function", 12) == 0) m_getLabel = child;
      if (std::strncmp(text, "Set Function", 12) == 0) m_setLabel = child;
    }
    for (int id : {kAfExternal, kApMember, kApSet}) ::SendDlgItemMessageA(m_hWnd, id, EM_LIMITTEXT, 40, 0);
    HWND types = ::GetDlgItem(m_hWnd, kApType);
    for (const char* t : kPropertyTypes) AwAdd(types, t, true);
    ::CheckRadioButton(m_hWnd, kApGetSet, kApVariable, kApVariable);
    ::SendMessageA(types, CB_SETCURSEL, 0, 0);
    // The radio button is set before this call because FillNames() reads the mode from the button,
    // not from the argument.
    OnMode(false);
    return FALSE;
  }

  void OnOK() override {
    const bool getSet = ::IsDlgButtonChecked(m_hWnd, kApGetSet) == BST_CHECKED;
    std::string why = HwCheckProperty(m_map, m_entry, getSet, HwItemText(m_hWnd, kAfExternal), HwItemText(m_hWnd, kApMember),
                                      HwItemText(m_hWnd, kApSet), HwComboText(::GetDlgItem(m_hWnd, kApType)));
    if (!why.empty()) {
      m_wizard.ShowMessage(kHwCaption, why.c_str(), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    cPane::OnOK();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == WM_COMMAND) {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if (id == kApGetSet && code == BN_CLICKED) OnMode(true);
      else if (id == kApVariable && code == BN_CLICKED) OnMode(false);
      else if (id == kAfExternal && code == EN_CHANGE && m_sync) FillNames();
      else if ((id == kApMember || id == kApSet) && code == EN_CHANGE && !m_settingText &&
               ::GetFocus() == ::GetDlgItem(m_hWnd, id))
        m_sync = false;
    }
    return cPane::WindowProc(message, wp, lp);
  }

 private:
  void OnMode(bool getSet) {
    if (m_getLabel) ::SetWindowTextA(m_getLabel, getSet ? "Get Function:" : "Internal Name:");
    if (m_setLabel) ::ShowWindow(m_setLabel, getSet ? SW_SHOW : SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, kApSet), getSet ? SW_SHOW : SW_HIDE);
    // Changing the mode turns the link to the external name back on and derives the names anew, so
    // names edited by hand under the other mode are replaced.
    m_sync = true;
    FillNames();
    ::SetFocus(::GetDlgItem(m_hWnd, kAfExternal));
  }

  void FillNames() {
    const bool getSet = ::IsDlgButtonChecked(m_hWnd, kApGetSet) == BST_CHECKED;
    std::string member, setName;
    HwPropertyNames(HwItemText(m_hWnd, kAfExternal), getSet, member, setName);
    m_settingText = true;
    ::SetDlgItemTextA(m_hWnd, kApMember, member.c_str());
    // In variable mode the Set box is hidden and keeps its old text; OnOK() passes the mode along
    // with that text to the check.
    if (getSet) ::SetDlgItemTextA(m_hWnd, kApSet, setName.c_str());
    m_settingText = false;
  }

  cClassWizard& m_wizard;
  cDispatchMap& m_map;
  cDispatchEntry& m_entry;
  HWND m_getLabel = nullptr, m_setLabel = nullptr;
  bool m_sync = true;
  bool m_settingText = false;
};

// ---- Automation Server ----

class cAutomationServerPage final : public cClassWizardPage {
 public:
  // Edits the dispatch map of one class through a cAutomationServer made on first use. The map is
  // loaded on activation, written by Flush() and dropped on leaving. m_className outlives the map
  // and tells the next activation which class to load.
  explicit cAutomationServerPage(cClassWizard& wizard) : cClassWizardPage(wizard, 10105, 3) {}

  bool CanLeave() override {
    if (m_server) {
      // Changes are flushed before the map is dropped, since the reset destroys the entries. The
      // server object stays and OnActivated() loads a map into it again.
      m_server->Flush();
      m_server->map.reset();
    }
    return true;
  }
  void OnActivated() override {
    Server();
    HWND combo = Item(kAsClass);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& n : AwClassNames(m_wizard.Model())) AwAdd(combo, n, true);
    LRESULT row = AwFindPrefix(combo, m_className);
    if (row < 0) row = 0;
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // Reads the name back from the box because the search may have landed on another class, or
    // fallen back to row 0. Loading by the old name would leave box and entries disagreeing.
    m_className = HwComboText(combo);
    SelectClass(m_className);
  }
  bool OnModelChanged(const std::string& name) override {
    // Only the name is noted, so a selection made on another page loads no dispatch map until this
    // page is activated.
    m_className = name;
    return true;
  }
  void OnProjectChanged(bool) override {
    // The server was built on the model of the project before the change, so it is discarded along
    // with its map; Server() makes a new one when next needed.
    m_server.reset();
    ::SendMessageA(Item(kAsEntries), LB_RESETCONTENT, 0, 0);
    ::SendMessageA(Item(kAsImplementation), LB_RESETCONTENT, 0, 0);
  }

 protected:
  bool OnControl(int id, int code) override {
    if (id == kAsClass && code == CBN_SELCHANGE) OnClassChange();
    else if (id == kAsAddFunction && code == BN_CLICKED) OnAdd(false);
    else if (id == kAsAddProperty && code == BN_CLICKED) OnAdd(true);
    else if (id == kAsDelete && code == BN_CLICKED) OnDelete();
    else if (id == kAsEntries && code == LBN_SELCHANGE) OnEntrySelChange();
    else if ((id == kAsEdit && code == BN_CLICKED) || (id == kAsImplementation && code == LBN_DBLCLK)) OnEdit();
    else return false;
    return true;
  }

 private:
  cAutomationServer& Server() {
    if (!m_server) m_server = std::make_unique<cAutomationServer>(m_wizard.Model());
    return *m_server;
  }

  bool SelectClass(const std::string& name) {
    cMapInfo* record = m_wizard.Model().SelectClass(name);
    if (!record) {
      Enable(kAsAddFunction, false);
      Enable(kAsAddProperty, false);
      return false;
    }
    Server().SelectClass(name);
    ::SetWindowTextA(Item(kAsFiles), record->FileNamesText().c_str());
    Enable(kAsAddFunction, Server().CanAdd());
    Enable(kAsAddProperty, Server().CanAdd());
    Enable(kAsDelete, false);
    FillEntryList();
    return true;
  }

  void FillEntryList() {
    ::SendMessageA(Item(kAsEntries), LB_RESETCONTENT, 0, 0);
    ::SendMessageA(Item(kAsImplementation), LB_RESETCONTENT, 0, 0);
    // The handlers take the selected row as the index of the entry, so the list box must show the
    // rows in the order EntryRows() gives them.
    for (const std::string& row : Server().EntryRows()) AwAdd(Item(kAsEntries), row, false);
  }

  void OnClassChange() {
    const std::string name = HwComboText(Item(kAsClass));
    if (name.empty()) {
      Enable(kAsDelete, false);
      Enable(kAsAddFunction, false);
      Enable(kAsAddProperty, false);
      return;
    }
    cAutomationServer& server = Server();
    // The shown class is flushed before its map can be replaced. Choosing the same class again
    // then stops at the next line, as its map is already loaded.
    server.Flush();
    if (name == m_className && server.map) return;
    cMapInfo* record = m_wizard.Model().SelectClass(name);
    if (!record) return;
    // The current map is set aside so that a failed load can be undone. If "CDoc" is shown and
    // loading "CView" leaves no map, the map and name of "CDoc" are put back and its row is
    // selected again.
    std::unique_ptr<cDispatchMap> shown = std::move(server.map);
    const std::string shownName = server.className;
    server.SelectClass(name);
    if (!server.map) {  // the load failed (and said why): the shown class stays
      server.map = std::move(shown);
      server.className = shownName;
      LRESULT row = AwFindPrefix(Item(kAsClass), m_className);
      ::SendMessageA(Item(kAsClass), CB_SETCURSEL, static_cast<WPARAM>(row < 0 ? 0 : row), 0);
    } else {
      m_className = name;
      ::SetWindowTextA(Item(kAsFiles), record->FileNamesText().c_str());
      FillEntryList();
    }
    Enable(kAsAddFunction, server.CanAdd());
    Enable(kAsAddProperty, server.CanAdd());
    Enable(kAsDelete, false);
    // m_className is sent rather than the name picked, so after a failed load the other pages hear
    // the class that is still shown.
    m_wizard.BroadcastToPages(m_className, 3);
  }

  void OnEntrySelChange() {
    Enable(kAsDelete, true);
    HWND impl = Item(kAsImplementation);
    ::SendMessageA(impl, LB_RESETCONTENT, 0, 0);
    const LRESULT row = ::SendMessageA(Item(kAsEntries), LB_GETCURSEL, 0, 0);
    // Without a selected row there is nothing to look up, and a negative row must not reach the
    // conversion to size_t, where it would become a huge index.
    if (row < 0) return;
    Enable(kAsEdit, true);
    for (const std::string& line : Server().ImplementationRows(static_cast<size_t>(row))) AwAdd(impl, line, false);
  }

  void OnAdd(bool property) {
    cAutomationServer& server = Server();
    if (!server.map) return;
    // The entry belongs to this method while the dialog fills it by reference. On cancel it is
    // freed and the map is left as it was; on OK ownership moves to the server.
    auto entry = std::make_unique<cDispatchEntry>();
    INT_PTR result;
    if (property) {
      cAddPropertyDialog dialog(m_wizard, *server.map, *entry);
      result = dialog.DoModal();
    } else {
      cAddFunctionDialog dialog(m_wizard, *server.map, *entry);
      result = dialog.DoModal();
    }
    if (result != IDOK) return;
    server.AddEntry(std::move(entry));
    m_wizard.RefreshOtherPages(this);
    FillEntryList();
    // The last row is selected as that of the new entry. LB_SETCURSEL sends no LBN_SELCHANGE,
    // hence the direct call that fills the implementation list.
    const LRESULT last = ::SendMessageA(Item(kAsEntries), LB_GETCOUNT, 0, 0) - 1;
    ::SendMessageA(Item(kAsEntries), LB_SETCURSEL, static_cast<WPARAM>(last), 0);
    OnEntrySelChange();
  }

  void OnDelete() {
    cAutomationServer& server = Server();
    const LRESULT row = ::SendMessageA(Item(kAsEntries), LB_GETCURSEL, 0, 0);
    if (row >= 0) server.DeleteEntry(static_cast<size_t>(row));
    server.dirty = 1;
    FillEntryList();
    if (!server.map || server.map->entries.empty()) {
      Enable(kAsDelete, false);
      Enable(kAsEdit, false);
      return;
    }
    ::SendMessageA(Item(kAsEntries), LB_SETCURSEL, static_cast<WPARAM>(row > 0 ? row - 1 : 0), 0);
    OnEntrySelChange();
  }

  void OnEdit() {
    cAutomationServer& server = Server();
    const LRESULT row = ::SendMessageA(Item(kAsEntries), LB_GETCURSEL, 0, 0);
    if (!server.map || row < 0 || static_cast<size_t>(row) >= server.map->entries.size()) return;
    const cDispatchEntry& e = *server.map->entries[static_cast<size_t>(row)];
    const std::string file =
        server.map->implementationFile.empty() ? server.map->headerFile : server.map->implementationFile;
    // A property leads to the class's constructor, "CDoc::CDoc", and any other entry to its own
    // member, such as "CDoc::Open". The header is opened when the map names no implementation
    // file.
    const std::string member = e.kind == dkProperty ? server.map->className : e.memberName;
    m_wizard.OpenFileAtSelection(file, server.map->className + "::" + member);
  }

  std::unique_ptr<cAutomationServer> m_server;
  std::string m_className;
};

// ---- Automation Client ----

class cAutomationClientPage final : public cClassWizardPage {
 public:
  // Makes client classes from a type library: browsing fills the class list and proposes two file
  // names, and Generate passes the selected classes and the files to the engine. The boxes
  // themselves hold the state, and each activation clears them.
  explicit cAutomationClientPage(cClassWizard& wizard) : cClassWizardPage(wizard, 10116, 4) {}

  void OnActivated() override {
    ::SendMessageA(Item(kClClasses), LB_RESETCONTENT, 0, 0);
    for (int id : {kClLibrary, kClHeader, kClSource}) ::SetDlgItemTextA(m_hWnd, id, "");
    Enable(kClGenerate, false);
  }
  void OnProjectChanged(bool closed) override {
    for (int id : {kClBrowseLibrary, kClBrowseHeader, kClBrowseSource}) Enable(id, !closed);
  }

 protected:
  bool OnControl(int id, int code) override {
    if (code != BN_CLICKED) return false;
    if (id == kClBrowseLibrary) OnBrowseTypeLib();
    else if (id == kClBrowseHeader) BrowseFile(kClHeader, "Header Files (*.h)\0*.h\0Source Files (*.cpp)\0*.cpp\0All Files (*.*)\0*.*\0", "h");
    else if (id == kClBrowseSource) BrowseFile(kClSource, "Source File (*.cpp)\0*.cpp\0All Files (*.*)\0*.*\0", "cpp");
    else if (id == kClGenerate) OnGenerate();
    else return false;
    return true;
  }

 private:
  void OnBrowseTypeLib() {
    // The dialog stays until a library that opens is chosen, or it is cancelled.
    std::string chosen;
    for (;;) {
      chosen = AwBrowse(m_wizard.FrameWindow(), "TypeLib Files (*.tlb, *.olb)\0*.tlb;*.olb\0All Files (*.*)\0*.*\0",
                        "tlb", "", m_wizard.Model().projectDir);
      if (chosen.empty()) return;
      // The probe just tests whether the library opens and goes away with each round. The classes
      // are read afterwards by a separate reader.
      cTypeLibReader probe(m_wizard);
      if (probe.Open(chosen)) break;
    }
    ::SetDlgItemTextA(m_hWnd, kClLibrary, chosen.c_str());
    HWND list = Item(kClClasses);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    cTypeLibReader reader(m_wizard);
    std::unique_ptr<cDispatchMapList> maps = reader.ReadClasses(chosen);
    if (maps)
      for (const auto& m : maps->maps) AwAdd(list, m->className, false);
    const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    Enable(kClGenerate, count > 0);
    // This return also covers a null result from ReadClasses(), since the list is empty then, so
    // maps can be dereferenced below.
    if (count <= 0) return;
    ::SetFocus(list);
    ::SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, count - 1));
    // The first class read from the library names both files: "IShape" proposes IShape.h and
    // IShape.cpp in the project directory. All classes are selected to begin with.
    const std::string first = maps->maps.front()->className;
    ::SetDlgItemTextA(m_hWnd, kClHeader, m_wizard.Model().MakeProjectPath(first + ".h").c_str());
    ::SetDlgItemTextA(m_hWnd, kClSource, m_wizard.Model().MakeProjectPath(first + ".cpp").c_str());
  }

  void BrowseFile(int edit, const char* filter, const char* extension) {
    std::string current = HwItemText(m_hWnd, edit);
    // Only the file name is proposed to the dialog: "C:\work\shape.h" becomes "shape.h", looked
    // for from the project directory. Text without a backslash is used whole.
    size_t slash = current.find_last_of('\\');
    const std::string chosen = AwBrowse(m_wizard.FrameWindow(), filter, extension,
                                        slash == std::string::npos ? current : current.substr(slash + 1),
                                        m_wizard.Model().projectDir);
    if (!chosen.empty()) ::SetDlgItemTextA(m_hWnd, edit, chosen.c_str());
  }

  void OnGenerate() {
    const std::string library = HwItemText(m_hWnd, kClLibrary);
    if (library.empty()) {
      ShowIdMessage(m_wizard, 32793, MB_OK);
      return;
    }
    HWND list = Item(kClClasses);
    std::vector<std::string> names;
    const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // LB_GETSEL gives 0 for an unselected row and a negative value on error; both are skipped.
      if (::SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
      char text[260] = {};
      ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
    const std::string header = HwItemText(m_hWnd, kClHeader), source = HwItemText(m_hWnd, kClSource);
    // Stops quietly only when both file names are given. If one is missing, the call goes on and
    // HwGenerateClient receives the empty name.
    if (!header.empty() && !source.empty() && names.empty()) return;  // nothing selected
    // Looked up before generating, because afterwards the source file would exist in either case.
    // Only a newly made source is opened in the editor; one that was already there is not.
    const bool existed = HwStat(m_wizard.Model().MakeProjectPath(source)).ok;
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    const int ok = HwGenerateClient(m_wizard.Model(), library, header, source, names);
    ::SetCursor(old);
    if (ok && !existed) m_wizard.OpenFileAtSelection(m_wizard.Model().MakeProjectPath(source), "");
  }
};

}  // namespace

int RunAddClassDialog(cClassWizard& wizard) {
  cAddClassDialog dialog(wizard);
  return static_cast<int>(dialog.DoModal());
}

// Each of these three functions returns a new page on every call and keeps no pointer to it, so
// its lifetime is in the caller's hands. The wizard is held by reference and has to outlive the
// page.
cClassWizardPage* CreateClassInfoPage(cClassWizard& wizard) { return new cClassInfoPage(wizard); }
cClassWizardPage* CreateAutomationServerPage(cClassWizard& wizard) { return new cAutomationServerPage(wizard); }
cClassWizardPage* CreateAutomationClientPage(cClassWizard& wizard) { return new cAutomationClientPage(wizard); }
