// The VBX control classes page ("Gadgetwright"). This build reads no VBX files: a chosen file
// never yields a control, so no control is listed and Generate stays disabled; the page checks
// the file's name, derives the header name from the class name and shows the empty property list.
#include <cstring>

#include "hwshell.h"

namespace {

enum : int {
  kVbFile = 10229, kVbBrowse = 10161, kVbControls = 10266, kVbClassName = 10218, kVbHeader = 10163,
  kVbProperties = 10256, kVbGenerate = 10172
};

class cVbxPage final : public cClassWizardPage {
 public:
  explicit cVbxPage(cClassWizard& wizard) : cClassWizardPage(wizard, 10111, 5) {}

  void Setup() override {
    static const INT kStops[] = {118};
    ::SendMessageA(Item(kVbProperties), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(kStops));
    cClassWizardPage::Setup();
  }
  void OnActivated() override { RefreshProperties(); }
  void OnProjectChanged(bool closed) override {
    ::SendMessageA(Item(kVbProperties), LB_RESETCONTENT, 0, 0);
    Enable(kVbBrowse, !closed);
  }

  // The header file named after the class: its first eight characters after a leading "C".
  static std::string HeaderFor(const std::string& className) {
    if (className.empty()) return {};
    const bool prefixed = className[0] == 'C' || className[0] == 'c';
    return (prefixed ? className.substr(1, 8) : className.substr(0, 8)) + ".h";
  }

 protected:
  bool OnControl(int id, int code) override {
    if (id == kVbBrowse && code == BN_CLICKED) {
      OnBrowse();
      return true;
    }
    if (id == kVbClassName && code == EN_CHANGE) {
      char name[260] = {};
      ::GetWindowTextA(Item(kVbClassName), name, sizeof name);
      ::SetWindowTextA(Item(kVbHeader), HeaderFor(name).c_str());
      return true;
    }
    return false;
  }

 private:
  // Without control information the list holds its title row only.
  void RefreshProperties() {
    HWND list = Item(kVbProperties);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Properties :\tEvents :"));
  }

  void OnBrowse() {
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_wizard.FrameWindow();
    ofn.lpstrFilter = "VBX files (*.vbx)\0*.vbx\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    // The project's folder: this system has no system folder of VBX files.
    const std::string folder = m_wizard.Model().projectDir;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return;
    const char* slash = std::strrchr(file, '\\');
    const std::string name = slash ? slash + 1 : file;
    if (name.find(".VBX") == std::string::npos) {
      m_wizard.ShowMessage(kHwCaption, "Incorrect VBX extension.", MB_OK);
      return;
    }
    // No reader of VBX files: the name is kept and no control is found.
    m_vbxFileName = name;
  }

  std::string m_vbxFileName;
};

}  // namespace

cClassWizardPage* CreateVbxPage(cClassWizard& wizard) { return new cVbxPage(wizard); }
