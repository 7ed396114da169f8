// The Data Transfer page: the member variables a dialog class exchanges with its dialog's
// controls, and the Add Member Variable dialog, which settles a member's control, name, category
// and type and hands them to the engine (which validates the limits and writes the class back).
#include <cstring>

#include "dbgutil.h"
#include "hwauto.h"
#include "hwshell.h"
#include "subdlg.h"

namespace {

// The six ids from kDtMaxCharsLabel (10326) to kDtMax (10331) must stay consecutive, because the
// dialog hides and shows them with loops over that range.
enum : int {
  kDtClassCombo = 10118, kDtFileNames = 10306, kDtMemberList = 10148, kDtAddVariable = 10130, kDtControlCombo = 10220,
  kDtNameEdit = 10201, kDtControlRadio = 10202, kDtValueRadio = 10203, kDtTypeCombo = 10204, kDtMaxCharsLabel = 10326,
  kDtMaxChars = 10327, kDtMinLabel = 10328, kDtMin = 10329, kDtMaxLabel = 10330, kDtMax = 10331
};
constexpr char kDtMemberPrefix[] = "m_";

// The selected control sets m_kind, the kind and the radio button set the type list, and the type
// sets which limit fields are visible. OnOK reads the controls in the same terms and closes the
// dialog after the engine has accepted the member.
class cAddMemberVariableDialog final : public cPane {
 public:
  cAddMemberVariableDialog(cClassWizard& wizard, cMapInfo& cls)
      : cPane(10194, CWnd::FromHandle(wizard.FrameWindow()), CWnd::FromHandle(wizard.FrameWindow())),
        m_wizard(wizard),
        m_class(cls) {}

  HwMemberChoice choice;

  BOOL OnInitDialog() override {
    cPane::OnInitDialog();
    // There is no break, so the last dialog with this id would win; the comparison is exact.
    for (auto& d : m_wizard.Model().dialogs)
      if (d->dialogId == m_class.dialogId) m_dialog = d.get();
    // Leaves before OnControlChanged, which looks the control up through m_dialog.
    if (!m_dialog) {
      m_wizard.ShowMessage(kHwCaption, "This is not a dialog or dialog class missing from dialog list.", MB_OK);
      return TRUE;
    }
    for (auto& c : m_dialog->controls)
      ::SendDlgItemMessageA(m_hWnd, kDtControlCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c->controlId.c_str()));
    ::CheckDlgButton(m_hWnd, kDtControlRadio, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, kDtValueRadio, BST_UNCHECKED);
    ::SendDlgItemMessageA(m_hWnd, kDtControlCombo, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageA(m_hWnd, kDtNameEdit, EM_LIMITTEXT, 128, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the first control's kind and types have to be set up
    // by a direct call.
    OnControlChanged();
    // FALSE keeps the focus that OnControlChanged put on the name; TRUE would let the dialog
    // manager move it to the first control.
    return FALSE;
  }

  // Collects a fresh choice on each attempt, so nothing from a refused one is carried over. Each
  // early return skips cPane::OnOK, which leaves the dialog open with the user's input.
  void OnOK() override {
    const std::string name = HwItemText(m_hWnd, kDtNameEdit);
    choice = {};
    choice.memberName = name;
    choice.controlId = HwComboText(::GetDlgItem(m_hWnd, kDtControlCombo));
    choice.typeName = HwComboText(::GetDlgItem(m_hWnd, kDtTypeCombo));
    choice.valueMode = ::IsDlgButtonChecked(m_hWnd, kDtControlRadio) != BST_CHECKED;
    // Reads the length limit in just the cases where its field is shown: a combo box value of
    // whatever type, or an edit value of type CString. Otherwise maxChars stays empty.
    if (choice.valueMode && (m_kind == ckComboBox || (m_kind == ckEdit && choice.typeName == "CString")))
      choice.maxChars = HwItemText(m_hWnd, kDtMaxChars);
    if (choice.valueMode && m_kind == ckEdit && choice.typeName != "CString") {
      choice.minText = HwItemText(m_hWnd, kDtMin);
      choice.maxText = HwItemText(m_hWnd, kDtMax);
    }
    // Checked before the engine is called, so a nearly full drive stops the operation while
    // nothing has been added yet.
    if (HwFreeKilobytes(m_wizard.Model().projectDir) < 3) {
      m_wizard.ShowMessage(kHwCaption,
                           "Error : Insufficient disk space. Please free up disk space on this drive and try again.",
                           MB_OK | MB_ICONINFORMATION);
      return;
    }
    // The engine checks the name and the limits (its messages keep the dialog open), then adds
    // the member and writes the class back.
    std::string why;
    if (!m_wizard.Model().AddMemberVariable(m_class, choice, why)) {
      QuillTrace("class wizard: member not added: %s", why.c_str());
      return;
    }
    cPane::OnOK();
  }

 protected:
  // Reacts to the notifications first and then passes each message on to cPane, WM_COMMAND
  // included, so the base handling of the buttons still runs.
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == WM_COMMAND) {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if (id == kDtControlCombo && code == CBN_SELCHANGE) OnControlChanged();
      else if ((id == kDtControlRadio || id == kDtValueRadio) && code == BN_CLICKED) FillVariableTypes();
      else if (id == kDtTypeCombo && code == CBN_SELCHANGE) OnVariableTypeChanged();
    }
    return cPane::WindowProc(message, wp, lp);
  }

 private:
  // Hides and disables together, so that a field that can't be seen can't take input either.
  void Show(int id, bool on) {
    HWND w = ::GetDlgItem(m_hWnd, id);
    ::ShowWindow(w, on ? SW_SHOW : SW_HIDE);
    ::EnableWindow(w, on ? TRUE : FALSE);
  }
  void Enable(int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on ? TRUE : FALSE); }

  // Starts over for the newly selected control: a name already typed is replaced by the prefix,
  // with the caret at position 2, just behind "m_". A longer or shorter prefix needs another caret
  // position.
  void OnControlChanged() {
    ::SetDlgItemTextA(m_hWnd, kDtNameEdit, kDtMemberPrefix);
    ::SendDlgItemMessageA(m_hWnd, kDtNameEdit, EM_SETSEL, 2, 2);
    const std::string id = HwComboText(::GetDlgItem(m_hWnd, kDtControlCombo));
    if (id.empty()) return;
    const cControlInfo* control = nullptr;
    for (auto& c : m_dialog->controls)
      if (!control && c->controlId == id) control = c.get();
    if (!control) {
      m_wizard.ShowMessage(kHwCaption, "Error : Control ID missing from control list for this dialog.", MB_OK);
      return;
    }
    m_kind = control->kind;
    ::CheckDlgButton(m_hWnd, kDtValueRadio, BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kDtControlRadio, BST_CHECKED);
    const bool nothing = m_kind == ckNone || m_kind == ckOther;
    // Kinds without a value member lose the Value radio button. The numeric range includes both
    // ends, so 11 and 23 are both refused.
    const bool noValue = nothing || m_kind == ckButton || m_kind == ckVbx || (m_kind >= 11 && m_kind <= 23);
    Enable(kDtValueRadio, !noValue);
    Enable(kDtControlRadio, !nothing);
    Enable(IDOK, !nothing);
    Enable(kDtNameEdit, !nothing);
    // Setting the radio buttons from code sends no BN_CLICKED, so the type list must be refilled
    // here; m_kind and the buttons have to be set before this call.
    FillVariableTypes();
    ::SetFocus(::GetDlgItem(m_hWnd, kDtNameEdit));
  }

  // Rebuilds the type list from m_kind and the radio buttons. It hides all the limit fields first
  // and then shows those that apply, so no field is left over from the previous control.
  void FillVariableTypes() {
    HWND types = ::GetDlgItem(m_hWnd, kDtTypeCombo);
    ::SendMessageA(types, CB_RESETCONTENT, 0, 0);
    for (int id = kDtMaxCharsLabel; id <= kDtMax; ++id) Show(id, false);
    const bool value = ::IsDlgButtonChecked(m_hWnd, kDtControlRadio) != BST_CHECKED;
    for (const std::string& t : cProjectParser::MemberTypes(m_kind, value))
      ::SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    if (value && m_kind == ckComboBox) {
      Show(kDtMaxCharsLabel, true);
      Show(kDtMaxChars, true);
    }
    ::SendMessageA(types, CB_SETCURSEL, 0, 0);
    // For an edit control the fields depend on the type just selected, and CB_SETCURSEL sends no
    // notification for it.
    if (value && m_kind == ckEdit) OnVariableTypeChanged();
  }

  void OnVariableTypeChanged() {
    const bool value = ::IsDlgButtonChecked(m_hWnd, kDtControlRadio) != BST_CHECKED;
    const std::string type = HwComboText(::GetDlgItem(m_hWnd, kDtTypeCombo));
    // Leaves the fields as FillVariableTypes set them for other kinds, such as the length limit of
    // a combo box.
    if (m_kind != ckEdit || !value || type.empty()) return;
    const bool text = type == "CString";
    Show(kDtMaxCharsLabel, text);
    Show(kDtMaxChars, text);
    // Covers the labels and fields of both limits, ids 10328 to 10331. CString shows the length
    // pair instead, so the two groups are never visible together.
    for (int id = kDtMinLabel; id <= kDtMax; ++id) Show(id, !text);
  }

  cClassWizard& m_wizard;
  cMapInfo& m_class;
  // Points into the model's dialog list and is not owned; null when the class's dialog id isn't in
  // that list.
  const cDialogInfo* m_dialog = nullptr;
  int m_kind = 0;
};

class cDataTransferPage final : public cClassWizardPage {
 public:
  explicit cDataTransferPage(cClassWizard& wizard) : cClassWizardPage(wizard, 10102, 1) {}

  void Setup() override {
    // Five stops serve six columns, since the first column starts at the left edge. The rows in
    // SelectClass separate their cells with tabs to match.
    static const INT kStops[] = {60, 110, 150, 205, 228};
    ::SendMessageA(Item(kDtMemberList), LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(kStops));
    cClassWizardPage::Setup();
  }
  bool OnModelChanged(const std::string& className) override { return SelectClass(className); }
  void Refresh() override {
    // The name is read before the combo is emptied, so the same class can be found again even if
    // its row has moved.
    const std::string shown = HwComboText(Item(kDtClassCombo));
    FillClassList(shown);
  }
  void OnProjectChanged(bool) override {
    ::SendMessageA(Item(kDtMemberList), LB_RESETCONTENT, 0, 0);
    FillClassList({});
  }

 protected:
  bool OnControl(int id, int code) override {
    if (id == kDtClassCombo && code == CBN_SELCHANGE) {
      SelectClass(HwComboText(Item(kDtClassCombo)));
      return true;
    }
    if (id == kDtAddVariable && code == BN_CLICKED) {
      OnAddVariable();
      return true;
    }
    return false;
  }

 private:
  // Lists the classes that have a dialog resource and selects `keep`. An empty name, or one no
  // longer listed (CB_ERR is negative), falls back to row 0.
  void FillClassList(const std::string& keep) {
    HWND combo = Item(kDtClassCombo);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (auto& c : m_wizard.Model().classes)
      if (c->hasDialogResource) ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c->className.c_str()));
    LRESULT row = keep.empty() ? 0 : ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(keep.c_str()));
    if (row < 0) row = 0;
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    const std::string shown = HwComboText(combo);
    if (!shown.empty()) SelectClass(shown);
  }

  // Shows the named class and its members; false means that it couldn't be shown. An unknown
  // class, or one without a dialog resource, is turned down before any control on the page
  // changes.
  bool SelectClass(const std::string& name) {
    cMapInfo* cls = nullptr;
    for (auto& c : m_wizard.Model().classes)
      if (HwEqualNoCase(c->className, name)) cls = c.get();
    if (!cls || !cls->hasDialogResource) return false;
    const LRESULT row = ::SendMessageA(Item(kDtClassCombo), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(cls->className.c_str()));
    // Moves the combo when the request came from elsewhere than the combo itself; CB_SETCURSEL
    // sends no CBN_SELCHANGE, so this doesn't call back into SelectClass.
    if (row >= 0) ::SendMessageA(Item(kDtClassCombo), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    ::SetWindowTextA(Item(kDtFileNames), cls->FileNamesText().substr(0, 127).c_str());
    bool found = false;
    for (auto& d : m_wizard.Model().dialogs)
      if (d->dialogId == cls->dialogId) found = true;
    if (!found) {
      m_wizard.ShowMessage(kHwCaption,
                           "Warning : Dialog ID associated with this class not found in resources. This may be a "
                           "virtual base class.",
                           MB_OK);
      return false;
    }
    HWND list = Item(kDtMemberList);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    ::SendMessageA(list, LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>("Member Variable\tControl ID\tDDX Type\tDDV Type\tLow\tHigh"));
    for (auto& m : cls->dataMembers) {
      std::string cells[6] = {"--", "--", "--", "--", "--", "--"};
      cells[0] = m->memberName;
      cells[1] = m->controlId;
      cells[2] = m->hasControlDdx ? "Control" : "Value";
      if (m->hasDdv) {
        cells[3] = m->ddvFunction;
        // Code 39 has a single limit, kept in ddvLow but shown under High. With ddvLow "10" the
        // last two cells read "--" and "10"; other codes show ddvLow and ddvHigh in their own
        // columns.
        if (m->ddvCode != 39) cells[4] = m->ddvLow;
        cells[5] = m->ddvCode == 39 ? m->ddvLow : m->ddvHigh;
      }
      std::string row = cells[0];
      for (int i = 1; i < 6; ++i) row += "\t" + cells[i];
      ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    return true;
  }

  void OnAddVariable() {
    const std::string name = HwComboText(Item(kDtClassCombo));
    cMapInfo* cls = nullptr;
    for (auto& c : m_wizard.Model().classes)
      if (HwEqualNoCase(c->className, name)) cls = c.get();
    if (!cls) return;
    cAddMemberVariableDialog dialog(m_wizard, *cls);
    if (dialog.DoModal() != IDOK) return;
    // Selecting the class again rebuilds the member list, which brings in the new member.
    SelectClass(cls->className);
  }
};

}  // namespace

cClassWizardPage* CreateDataTransferPage(cClassWizard& wizard) { return new cDataTransferPage(wizard); }
