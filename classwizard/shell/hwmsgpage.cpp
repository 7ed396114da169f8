// The Message Maps page: a class's object ids (the class, its command ids, its dialog's controls),
// the messages of the selected object, and the class's handlers. A double click on a message adds
// its handler through the engine (asking for its name where it has one) or selects it.
#include <algorithm>
#include <cstring>

#include "dbgutil.h"
#include "hwshell.h"
#include "subdlg.h"

namespace {

constexpr char kMmPageSource[] = "hwmsgpage";
enum : int {
  kMmClassCombo = 10118, kMmIdsList = 10110, kMmMessagesList = 10112, kMmFunctionsList = 10115, kMmEditFunction = 10336,
  kMmAddClass = 10131, kMmDeleteFunction = 10337
};

// The Function Name dialog: the proposed handler name, changed by the user.
class cFunctionNameDialog final : public cPane {
 public:
  // Keeps a reference to the caller's string, which must outlive the dialog. The string changes in
  // OnOK, so cancelling leaves it as it was.
  cFunctionNameDialog(CWnd* parent, std::string& name) : cPane(10109, parent, parent), m_name(name) {}
  BOOL OnInitDialog() override {
    cPane::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, 10120, m_name.c_str());
    ::SendDlgItemMessageA(m_hWnd, 10120, EM_SETSEL, 0, -1);
    ::SetFocus(::GetDlgItem(m_hWnd, 10120));
    // The focus was set by hand above, and FALSE stops the dialog manager from moving it.
    return FALSE;
  }
  void OnOK() override {
    char text[256] = {};
    ::GetDlgItemTextA(m_hWnd, 10120, text, sizeof text);
    // GetDlgItemTextA cuts the text to the buffer, so a name has at most 255 characters.
    m_name = text;
    cPane::OnOK();
  }

 private:
  std::string& m_name;
};

// The class is remembered by name, and the lists hold indices in their item data: into the command
// ids or the dialog's controls, into the message database, and into the class's methods. The
// selected object decides which messages are listed, and object and message together decide which
// handler is meant. After a change to these collections the lists must be refilled, or their
// indices point at the wrong entries.
class cMessageMapsPage final : public cClassWizardPage, public iMessageMapsRequests {
 public:
  explicit cMessageMapsPage(cClassWizard& wizard) : cClassWizardPage(wizard, 10101, 0) {}
  ~cMessageMapsPage() override {
    if (m_bold) DeleteObject(m_bold);
  }

  void Setup() override {
    // Must exist before rows are drawn in bold; while m_bold is null, DrawRow uses the font
    // already in the device context.
    m_bold = CreateFontA(-8, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                         "MS Sans Serif");
    cClassWizardPage::Setup();
  }

  bool OnModelChanged(const std::string& className) override { return SelectClass(className); }
  void Refresh() override { FillClassCombo(static_cast<int>(Send(kMmClassCombo, CB_GETCURSEL))); }

  bool ShowDialogClass(const std::string& dialogId) override {
    Model().CheckForChangedFiles();
    for (auto& c : Model().classes) {
      if (!HwEqualNoCase(c->dialogId, dialogId)) continue;
      // A copy of the name, because selecting the class can reparse its file and the class list
      // may change underneath `c`.
      const std::string name = c->className;
      OnModelChanged(name);
      m_wizard.BroadcastToPages(name, 0);
      return true;
    }
    return false;
  }

  // Finds the id's index in the model first, then the row that carries this index. For a class
  // with a dialog resource the dialog's controls are searched, otherwise the command ids; false
  // means no class is current or the id isn't known there.
  bool ShowObjectId(const std::string& id) override {
    cMapInfo* cls = CurrentClass();
    if (!cls) return false;
    int found = -1;
    bool control = false;
    if (!cls->hasDialogResource) {
      for (size_t i = 0; i < Model().commandIds.size() && found < 0; ++i)
        if (HwEqualNoCase(Model().commandIds[i], id)) found = static_cast<int>(i);
    } else if (m_dialog) {
      control = true;
      for (size_t i = 0; i < m_dialog->controls.size() && found < 0; ++i)
        if (HwEqualNoCase(m_dialog->controls[i]->controlId, id)) found = static_cast<int>(i);
    }
    if (found < 0) return false;
    int row = 0;
    const int rows = static_cast<int>(Send(kMmIdsList, LB_GETCOUNT));
    // Starts at 1, since row 0 is the class itself. A command and a control can carry the same
    // index, so the row's group must match too: with m_commandRows at 3, rows 1 to 3 are commands
    // and row 4 is the first control. If no row matches, the class row is selected.
    for (int r = 1; r < rows && row == 0; ++r) {
      const bool isControl = r > m_commandRows;
      if (isControl == control && static_cast<int>(Send(kMmIdsList, LB_GETITEMDATA, static_cast<WPARAM>(r))) == found) row = r;
    }
    Send(kMmIdsList, LB_SETCURSEL, static_cast<WPARAM>(row));
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the message list must be refilled by a direct call.
    OnObjectIdSelChange();
    return true;
  }

  // Command ids are shown on the first class derived directly from CWinApp. That class must be
  // selected before ShowObjectId runs, because ShowObjectId searches the lists of the current
  // class.
  bool ShowCommandId(const std::string& id) override {
    Model().CheckForChangedFiles();
    for (auto& c : Model().classes) {
      if (!HwEqualNoCase(c->baseClassName, "CWinApp")) continue;
      const std::string name = c->className;
      OnModelChanged(name);
      m_wizard.BroadcastToPages(name, 0);
      ShowObjectId(id);
      return true;
    }
    return false;
  }
  void OnProjectChanged(bool closed) override {
    Send(kMmMessagesList, LB_RESETCONTENT);
    Send(kMmFunctionsList, LB_RESETCONTENT);
    Send(kMmIdsList, LB_RESETCONTENT);
    FillClassCombo(0);
    Enable(kMmDeleteFunction, false);
    Enable(kMmEditFunction, false);
    (void)closed;  // Add Class is not offered by this window yet
  }

 protected:
  // Answers the owner-draw messages of the three lists; those of other controls go on to the base
  // class.
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      if (mi->CtlID == kMmIdsList || mi->CtlID == kMmMessagesList || mi->CtlID == kMmFunctionsList) {
        mi->itemHeight = 14;
        return TRUE;
      }
    } else if (message == WM_DRAWITEM) {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (di->CtlID == kMmIdsList || di->CtlID == kMmMessagesList || di->CtlID == kMmFunctionsList) {
        DrawRow(*di);
        return TRUE;
      }
    }
    return cClassWizardPage::WindowProc(message, wp, lp);
  }

  // Notifications from this page's controls count as handled even when their code is of no
  // interest, so the switch returns true for those ids regardless of the code.
  bool OnControl(int id, int code) override {
    switch (id) {
      case kMmClassCombo:
        if (code == CBN_SELCHANGE) OnClassSelChange();
        return true;
      case kMmMessagesList:
        if (code == LBN_DBLCLK) OnMessageDoubleClick();
        else if (code == LBN_SELCHANGE) OnMessageSelChange();
        return true;
      case kMmFunctionsList:
        if (code == LBN_DBLCLK) OnEditFunction();
        else if (code == LBN_SELCHANGE) OnFunctionSelChange();
        return true;
      case kMmIdsList:
        if (code == LBN_SELCHANGE) OnObjectIdSelChange();
        return true;
      case kMmEditFunction:
        if (code == BN_CLICKED) OnEditFunction();
        return true;
      case kMmDeleteFunction:
        if (code == BN_CLICKED) OnDeleteFunction();
        return true;
      default:
        return false;
    }
  }

 private:
  LRESULT Send(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(Item(id), msg, wp, lp); }
  // The datum is attached to the row that LB_ADDSTRING reports, which is the right one wherever
  // the list box inserted the text.
  void AddRow(int id, const std::string& text, intptr_t datum) {
    const LRESULT row = Send(id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Send(id, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(datum));
  }
  int Selected(int id) const { return static_cast<int>(Send(id, LB_GETCURSEL)); }
  cProjectParser& Model() const { return m_wizard.Model(); }

  // Searches anew on each call, so no class pointer has to survive a reparse. Returns null when
  // the remembered name isn't among the parsed classes, and callers must allow for that.
  cMapInfo* CurrentClass() const {
    for (auto& c : Model().classes)
      if (HwEqualNoCase(c->className, m_className)) return c.get();
    return nullptr;
  }

  // Rebuilds the combo and shows the class that stood at `index` before. Its text is read before
  // the reset and then selected by name, so a class that moved to another row is still found. With
  // -1 the combo is refilled and no class is selected.
  void FillClassCombo(int index) {
    char text[264] = {};
    if (index != -1) {
      Send(kMmClassCombo, CB_SETCURSEL, static_cast<WPARAM>(index));
      ::GetWindowTextA(Item(kMmClassCombo), text, sizeof text);
    }
    Send(kMmClassCombo, CB_RESETCONTENT);
    // In this mode the names come from the state list, since a class in it needn't have been
    // parsed yet; SelectClass parses its file on demand.
    if (Model().useClassListFile) {
      for (auto& s : Model().states) Send(kMmClassCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->className.c_str()));
    } else {
      for (auto& c : Model().classes) Send(kMmClassCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c->className.c_str()));
    }
    if (!*text && index == 0 && Send(kMmClassCombo, CB_GETCOUNT) > 0) {
      // The first class is shown when nothing was shown before.
      Send(kMmClassCombo, CB_SETCURSEL, 0);
      ::GetWindowTextA(Item(kMmClassCombo), text, sizeof text);
    }
    if (*text) OnModelChanged(text);
  }

  // Makes `name` the current class and refills the three lists. False means that the class, or the
  // dialog it needs, wasn't found.
  bool SelectClass(const std::string& name) {
    // Cleared first, so that a class without a dialog, or an early return, can't leave the
    // previous class's controls in use.
    m_dialog = nullptr;
    if (Model().useClassListFile) {
      for (auto& s : Model().states) {
        if (s->className != name) continue;
        // The source file is parsed where there is one, otherwise the header. A result of -1 ends
        // the loop, and the lookup below then decides whether the class is available.
        const std::string file = s->sourceFile.empty() ? s->headerFile : s->sourceFile;
        if (Model().ReparseFile(Model().MakeProjectPath(file)) == -1) break;
      }
    }
    const LRESULT row = Send(kMmClassCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
    if (row >= 0) Send(kMmClassCombo, CB_SETCURSEL, static_cast<WPARAM>(row));
    if (Model().classes.empty()) return false;
    const std::string before = m_className;
    m_className = name;
    cMapInfo* cls = CurrentClass();
    if (!cls) {
      // Reports the failure when a class was shown before; a first selection that fails returns
      // quietly.
      if (!before.empty()) {
        char text[300];
        std::snprintf(text, sizeof text, "Unable to find class %s", name.c_str());
        m_wizard.ShowMessage(kHwCaption, text, MB_OK | MB_ICONEXCLAMATION);
        // The name must be empty before FillClassCombo calls back into SelectClass. If that second
        // attempt fails too, `before` is empty there, so it returns without another message and
        // the recursion ends.
        m_className.clear();
        ClearLists();
        m_wizard.RefreshOtherPages(this);
        FillClassCombo(0);
      }
      return false;
    }
    if (cls->hasDialogResource) {
      for (auto& d : Model().dialogs)
        if (HwEqualNoCase(d->dialogId, cls->dialogId)) {
          m_dialog = d.get();
          break;
        }
      // Without its dialog the class has no controls to list, so the lists are emptied rather than
      // left with the previous class's rows.
      if (!m_dialog) {
        char text[300];
        std::snprintf(text, sizeof text, "Warning : Dialog ID %s not found in resource.", cls->dialogId.c_str());
        m_wizard.ShowMessage(kHwCaption, text, MB_OK);
        ClearLists();
        return false;
      }
    }
    // The object ids come first, with the class row selected, because FillMessages reads the
    // selected row to choose its messages.
    FillObjectIds(0);
    FillMessages(-1);
    FillFunctions(-1);
    Enable(kMmDeleteFunction, false);
    Enable(kMmEditFunction, false);
    return true;
  }

  void ClearLists() {
    Send(kMmIdsList, LB_RESETCONTENT);
    Send(kMmMessagesList, LB_RESETCONTENT);
    Send(kMmFunctionsList, LB_RESETCONTENT);
    // Goes back to zero with the rows it counts, or later row tests would place controls among the
    // commands.
    m_commandRows = 0;
  }

  // Row 0 is the class, followed by the sorted command ids and then the sorted controls. Redrawing
  // is off meanwhile, and the old scroll position is put back before the selection is set.
  void FillObjectIds(int select) {
    Send(kMmIdsList, WM_SETREDRAW, FALSE);
    const LRESULT top = Send(kMmIdsList, LB_GETTOPINDEX);
    Send(kMmIdsList, LB_RESETCONTENT);
    cMapInfo* cls = CurrentClass();
    // The datum -1 matches no index, so the class row can't be mistaken for the first command or
    // control.
    AddRow(kMmIdsList, cls ? cls->className : m_className, -1);
    m_commandRows = 0;
    if (!IsDialogClass(m_className)) {
      std::vector<size_t> ids;
      for (size_t i = 0; i < Model().commandIds.size(); ++i) {
        if (Model().commandIds[i].empty()) {
          AssertionFailed("Improper menu ID in menu ID list", kMmPageSource, 180);
          continue;
        }
        ids.push_back(i);
      }
      // Sorts indices instead of the strings, so each row keeps its place in commandIds. With
      // commandIds {"ID_B", "ID_A"}, row 1 is ID_A with datum 1 and row 2 is ID_B with datum 0.
      std::stable_sort(ids.begin(), ids.end(),
                       [&](size_t a, size_t b) { return Model().commandIds[a] < Model().commandIds[b]; });
      for (size_t i : ids) AddRow(kMmIdsList, Model().commandIds[i], static_cast<intptr_t>(i));
      // Marks the border between the groups: with 5 command ids, rows 1 to 5 are commands and
      // controls start at row 6. This holds as long as the list box keeps the order of insertion.
      // Empty ids were skipped, so the count comes from `ids` and not from the model.
      m_commandRows = static_cast<int>(ids.size());
    }
    if (cls && cls->hasDialogResource && m_dialog) {
      std::vector<size_t> controls;
      for (size_t i = 0; i < m_dialog->controls.size(); ++i) {
        if (m_dialog->controls[i]->controlId.empty()) {
          AssertionFailed("Improper control ID in control info list", kMmPageSource, 190);
          continue;
        }
        controls.push_back(i);
      }
      std::stable_sort(controls.begin(), controls.end(), [&](size_t a, size_t b) {
        return m_dialog->controls[a]->controlId < m_dialog->controls[b]->controlId;
      });
      for (size_t i : controls) AddRow(kMmIdsList, m_dialog->controls[i]->controlId, static_cast<intptr_t>(i));
    }
    Send(kMmIdsList, LB_SETTOPINDEX, static_cast<WPARAM>(top));
    Send(kMmIdsList, LB_SETCURSEL, static_cast<WPARAM>(select));
    Send(kMmIdsList, WM_SETREDRAW, TRUE);
    ::InvalidateRect(Item(kMmIdsList), nullptr, TRUE);
  }

  // The object id of the selected row: "" for the class itself; `control` set for a control.
  std::string SelectedObject(const cControlInfo** control = nullptr) const {
    // Cleared at once, so that each early return leaves the caller with null.
    if (control) *control = nullptr;
    const int row = Selected(kMmIdsList);
    if (row <= 0) return {};
    const auto datum = static_cast<size_t>(Send(kMmIdsList, LB_GETITEMDATA, static_cast<WPARAM>(row)));
    // The same datum means a command id up to this row and a control after it. A failed
    // LB_GETITEMDATA gives -1, which as size_t is larger than either list and fails the bounds
    // checks.
    if (row <= m_commandRows) return datum < Model().commandIds.size() ? Model().commandIds[datum] : std::string();
    if (!m_dialog || datum >= m_dialog->controls.size()) return {};
    if (control) *control = m_dialog->controls[datum].get();
    return m_dialog->controls[datum]->controlId;
  }

  // Chooses a message kind from the selected row and lists the database entries of that kind.
  // Without a selected row or a current class, `kind` stays 0 and the list stays empty.
  void FillMessages(int select) {
    Send(kMmMessagesList, WM_SETREDRAW, FALSE);
    const LRESULT top = Send(kMmMessagesList, LB_GETTOPINDEX);
    Send(kMmMessagesList, LB_RESETCONTENT);
    cMapInfo* cls = CurrentClass();
    const int row = Selected(kMmIdsList);
    int kind = 0, extra = 0;
    if (cls && row == 0) {
      const std::string base = Model().FindLibraryBase(cls->className);
      if (IsDialogClass(base)) {
        // Dialog classes get the window messages and the dialog entries as well, which is why a
        // second kind is needed. A base that is neither a dialog nor a window class gets no
        // messages.
        kind = mkWindow;
        extra = mkDialog;
      } else if (!base.empty() && IsWindowClass(base)) {
        kind = mkWindow;
      }
    } else if (cls && row > 0 && row <= m_commandRows) {
      kind = mkCommands;
    } else if (cls && row > 0) {
      const cControlInfo* control = nullptr;
      SelectedObject(&control);
      kind = control ? MessageKindOfControl(control->kind) : 0;
    }
    const auto& db = GetAfxMessageDatabase();
    if (kind)
      for (size_t i = 0; i < db.size(); ++i)
        if (db[i].kind == kind || (extra && db[i].kind == extra)) AddRow(kMmMessagesList, db[i].t[0], static_cast<intptr_t>(i));
    Send(kMmMessagesList, LB_SETTOPINDEX, static_cast<WPARAM>(top));
    Send(kMmMessagesList, LB_SETCURSEL, static_cast<WPARAM>(select));
    Send(kMmMessagesList, WM_SETREDRAW, TRUE);
    ::InvalidateRect(Item(kMmMessagesList), nullptr, TRUE);
  }

  // The text shown for a handler: the key for the three kinds named here, the prototype for the
  // others. The reference points into `m` and is valid as long as the method is.
  static const std::string& FunctionText(const cMethodInfo& m) {
    return m.kind == mkCommand || m.kind == mkCommandNoDecl || m.kind == mkWindowNoDecl ? m.key : m.prototype;
  }

  // Rows follow the order of cls->methods, and the edit, delete and selection code uses the row
  // number directly as the method index. The list box must therefore keep the order of insertion.
  void FillFunctions(int select) {
    Send(kMmFunctionsList, WM_SETREDRAW, FALSE);
    const LRESULT top = Send(kMmFunctionsList, LB_GETTOPINDEX);
    Send(kMmFunctionsList, LB_RESETCONTENT);
    if (cMapInfo* cls = CurrentClass())
      for (size_t i = 0; i < cls->methods.size(); ++i) AddRow(kMmFunctionsList, FunctionText(*cls->methods[i]), static_cast<intptr_t>(i));
    Send(kMmFunctionsList, LB_SETTOPINDEX, static_cast<WPARAM>(top > 0 ? top : 0));
    Send(kMmFunctionsList, LB_SETCURSEL, static_cast<WPARAM>(select));
    Send(kMmFunctionsList, WM_SETREDRAW, TRUE);
    ::InvalidateRect(Item(kMmFunctionsList), nullptr, TRUE);
  }

  // Gives the index in cls->methods of the handler for the selected object and message, or a
  // negative value when there is none or nothing is selected.
  int HandlerOfSelectedMessage() {
    cMapInfo* cls = CurrentClass();
    const int row = Selected(kMmMessagesList);
    if (!cls || row < 0) return -1;
    const int entry = static_cast<int>(Send(kMmMessagesList, LB_GETITEMDATA, static_cast<WPARAM>(row)));
    return Model().FindHandlerForMessage(*cls, SelectedObject(), entry);
  }

  // Looks for the first method with the same prototype, so when several entries share one
  // function, the earliest row is selected. A negative `method` leaves `found` at -1, which clears
  // the selection.
  void SelectFunctionOfHandler(int method) {
    cMapInfo* cls = CurrentClass();
    int found = -1;
    if (cls && method >= 0)
      for (size_t i = 0; i < cls->methods.size() && found < 0; ++i)
        if (cls->methods[i]->prototype == cls->methods[static_cast<size_t>(method)]->prototype) found = static_cast<int>(i);
    Send(kMmFunctionsList, LB_SETCURSEL, static_cast<WPARAM>(found));
  }

  void OnMessageSelChange() {
    const int method = HandlerOfSelectedMessage();
    SelectFunctionOfHandler(method);
    Enable(kMmDeleteFunction, method >= 0);
    Enable(kMmEditFunction, method >= 0);
  }

  // The wait cursor stays for the whole operation and the old one is restored even when AddHandler
  // returns early.
  void OnMessageDoubleClick() {
    HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const int method = HandlerOfSelectedMessage();
    if (method >= 0) SelectFunctionOfHandler(method);
    else AddHandler();
    SetCursor(before);
  }

  void AddHandler() {
    cMapInfo* cls = CurrentClass();
    const int row = Selected(kMmMessagesList);
    if (!cls || row < 0) return;
    const int entry = static_cast<int>(Send(kMmMessagesList, LB_GETITEMDATA, static_cast<WPARAM>(row)));
    const sAfxMessageEntry& e = GetAfxMessageDatabase()[static_cast<size_t>(entry)];
    const int idRow = Selected(kMmIdsList);
    const std::string object = SelectedObject();
    // The count before adding serves twice: an unchanged count shows that nothing was added, and
    // the old count is the index of a method appended at the end. With 4 methods before, the new
    // one is row 4.
    const size_t before = cls->methods.size();
    int added = 0;
    if (idRow <= 0) {
      // On the class row, or with no row selected, a mkDialog entry becomes a virtual override and
      // the rest become window message handlers.
      added = e.kind == mkDialog ? cls->AddVirtualOverride(m_wizard, 3) : cls->AddWindowMessageHandler(m_wizard, entry);
    } else if (idRow <= m_commandRows) {
      added = cls->AddCommandHandler(m_wizard, entry, object);
    } else if (row == 0 && (object == "IDOK" || object == "IDCANCEL")) {
      // For the IDOK and IDCANCEL controls the first message in the list becomes a virtual
      // override; their other messages take the ordinary route below.
      added = cls->AddVirtualOverride(m_wizard, object == "IDOK" ? 1 : 2);
    } else {
      added = cls->AddCommandHandler(m_wizard, entry, object);
    }
    // Returns before the refill and SaveAll, so a cancelled or refused handler changes neither the
    // lists nor the files.
    if (!added || cls->methods.size() == before) return;
    // Refilling with the same row keeps the message selected and redraws its mark, now that it has
    // a handler.
    FillMessages(row);
    FillFunctions(static_cast<int>(before));
    Enable(kMmDeleteFunction, true);
    Enable(kMmEditFunction, true);
    Model().SaveAll();
    // The other pages follow; this one keeps the new handler selected.
    m_wizard.RefreshOtherPages(this);
  }

  void OnFunctionSelChange() {
    const int row = Selected(kMmFunctionsList);
    Enable(kMmDeleteFunction, row >= 0);
    Enable(kMmEditFunction, row >= 0);
    cMapInfo* cls = CurrentClass();
    // A window message belongs to the class itself and not to a command or control, so the
    // selection moves to the class row.
    if (row >= 0 && cls && static_cast<size_t>(row) < cls->methods.size() && cls->methods[static_cast<size_t>(row)]->kind == mkWindowMessage)
      Send(kMmIdsList, LB_SETCURSEL, 0);
  }

  // The selected function belonged to the previous object, so its selection goes and both buttons
  // are disabled until another is chosen.
  void OnObjectIdSelChange() {
    FillMessages(-1);
    Send(kMmFunctionsList, LB_SETCURSEL, static_cast<WPARAM>(-1));
    Enable(kMmDeleteFunction, false);
    Enable(kMmEditFunction, false);
  }

  void OnClassSelChange() {
    const int row = static_cast<int>(Send(kMmClassCombo, CB_GETCURSEL));
    if (row < 0) return;
    char text[132] = {};
    Send(kMmClassCombo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    SelectClass(text);
    m_wizard.BroadcastToPages(text, 0);
  }

  // Builds the text to look for in the file from the class name and the function name, which is
  // the word directly before the first parenthesis. For class CMyView and "afx_msg void OnPaint()"
  // it walks back from the parenthesis to the space and gets "CMyView::OnPaint". Text without a
  // parenthesis leaves just "CMyView::".
  void OnEditFunction() {
    cMapInfo* cls = CurrentClass();
    const int row = Selected(kMmFunctionsList);
    if (!cls || row < 0 || static_cast<size_t>(row) >= cls->methods.size()) return;
    const std::string from = FunctionText(*cls->methods[static_cast<size_t>(row)]).substr(0, 256);
    std::string search = cls->className + "::";
    const size_t paren = from.find('(');
    if (paren != std::string::npos) {
      size_t start = paren;
      while (start > 0 && from[start - 1] != ' ' && from[start - 1] != '\t') --start;
      search += from.substr(start, paren - start);
    }
    // The source file is opened where the class has one, otherwise the header.
    const std::string file = cls->sourceFile.empty() ? cls->headerFile : cls->sourceFile;
    m_wizard.OpenFileAtSelection(Model().MakeProjectPath(file), search);
  }

  void OnDeleteFunction() {
    cMapInfo* cls = CurrentClass();
    if (!cls) return;
    const int row = Selected(kMmFunctionsList);
    // With no function selected the index passed is methods.size(), one past the last method. A
    // result of 0 means nothing was deleted, so the lists stay as they are.
    if (Model().DeleteHandler(*cls, row < 0 ? cls->methods.size() : static_cast<size_t>(row)) == 0) return;
    FillMessages(0);
    if (cls->methods.empty()) {
      FillFunctions(-1);
      Enable(kMmDeleteFunction, false);
      Enable(kMmEditFunction, false);
    } else {
      // Selects the row above the deleted one: deleting row 2 selects row 1, and deleting row 0
      // selects the new first row.
      FillFunctions(row > 0 ? row - 1 : 0);
    }
  }

  void DrawRow(const DRAWITEMSTRUCT& di) {
    // An empty list box that gets the focus asks for item -1, which has no text to draw.
    if (di.itemID == static_cast<UINT>(-1)) return;
    // A change of focus alone is ignored, so no focus rectangle is drawn.
    if (!(di.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    const bool selected = (di.itemState & ODS_SELECTED) != 0;
    HDC dc = di.hDC;
    RECT r = di.rcItem;
    const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255);
    const COLORREF fore = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
    HGDIOBJ old = m_bold ? SelectObject(dc, m_bold) : nullptr;
    SetBkColor(dc, back);
    SetTextColor(dc, fore);
    char text[300] = {};
    ::SendMessageA(di.hwndItem, LB_GETTEXT, di.itemID, reinterpret_cast<LPARAM>(text));
    int x = r.left + 2;
    // An empty string with ETO_OPAQUE fills the whole row with the background colour, which wipes
    // out the old selection before the mark and text are drawn.
    ExtTextOutA(dc, x, r.top + 2, ETO_OPAQUE, &r, "", 0, nullptr);
    if (di.CtlID == kMmMessagesList) {
      const int h = r.bottom - r.top;
      cMapInfo* cls = CurrentClass();
      const int entry = static_cast<int>(di.itemData);
      // The mark depends on the object selected in the ids list, so the messages have to be
      // redrawn when that selection changes; FillMessages takes care of this.
      if (cls && Model().FindHandlerForMessage(*cls, SelectedObject(), entry) >= 0) {
        // The square is inset by 4 pixels on each side: a row 14 pixels high gives a mark of 6 by
        // 6, and the text then starts 12 pixels from the left edge.
        RECT mark = {r.left + 4, r.top + 4, r.left + h - 4, r.top + h - 4};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &mark, red);
        DeleteObject(red);
      }
      x = r.left + h - 2;
    }
    ExtTextOutA(dc, x, r.top + 2, ETO_OPAQUE, nullptr, text, static_cast<UINT>(std::strlen(text)), nullptr);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    const int extent = x - r.left + size.cx + 5;
    if (extent > m_maxExtent[di.CtlID % 3]) {
      m_maxExtent[di.CtlID % 3] = extent;
      ::SendMessageA(di.hwndItem, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
    }
    // The device context belongs to the caller and must get its own font back; it also can't be
    // left holding m_bold, which the destructor deletes.
    if (old) SelectObject(dc, old);
  }

  // The key for CurrentClass; it can name a class that isn't parsed, in which case CurrentClass
  // returns null.
  std::string m_className;
  // Points into the model's dialog list and is not owned; null for a class without a dialog
  // resource.
  const cDialogInfo* m_dialog = nullptr;
  int m_commandRows = 0;
  int m_maxExtent[3] = {};
  HFONT m_bold = nullptr;
};

}  // namespace

cClassWizardPage* CreateMessageMapsPage(cClassWizard& wizard) { return new cMessageMapsPage(wizard); }

// The dialog works on a copy, so `name` changes when the user confirms and is untouched when false
// is returned.
bool cClassWizard::AskFunctionName(std::string& name) {
  std::string edited = name;
  cFunctionNameDialog dialog(m_frame ? CWnd::FromHandle(FrameWindow()) : nullptr, edited);
  if (dialog.DoModal() != IDOK) return false;
  name = edited;
  return true;
}

// Fills in the file names and base class for the class named in the request. Both checks come
// before the first write, so a refused request is returned unchanged.
bool FillClassInfoRequest(cClassWizard& wizard, sClassInfoRequest& request) {
  // The extra zero byte terminates the text even when the request's field is filled to its end;
  // the buffer must stay longer than that field.
  char signature[33] = {};
  std::memcpy(signature, request.signature, sizeof request.signature);
  if (!HwEqualNoCase(signature, "RDATTA")) {
    wizard.ShowMessage(kHwCaption, "Signatures do not match; message ignored.", MB_OK);
    return false;
  }
  char name[257] = {};
  std::memcpy(name, request.className, sizeof request.className);
  cMapInfo* cls = wizard.Model().FindClass(name);
  // The comparison is exact, so a class whose name differs in case alone is refused, whatever
  // FindClass accepts.
  if (!cls || cls->className != name) {
    wizard.ShowMessage(kHwCaption, "Class name not found; message ignored.", MB_OK);
    return false;
  }
  // Each answer cut at 255 characters and terminated.
  auto put = [](char (&field)[256], const std::string& text) {
    // Clearing the whole field supplies the terminator and leaves no old bytes behind a short
    // answer. A text of 300 characters is copied up to 255, and the last byte stays zero.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
  };
  put(request.headerFile, cls->headerFile);
  put(request.sourceFile, cls->sourceFile);
  put(request.baseClass, cls->baseClassName);
  return true;
}
