// Fuzz target: the editor's options file (its INI file) as the option manager reads it into the
// system options and the option sets at start-up, then writes them back as at close.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "agent.h"
#include "edoptbas.h"
#include "openpath.h"
#include "optman.h"
#include "optset.h"
#include "unknown.h"
#include "verbexec.h"

namespace {

struct FuzzState : tQuillComponent<iEditorState> {
  FuzzState() : tQuillComponent("editor state", kIidEditorState) {}
  const char* GetHelpText() override { return ""; }
};

// The least application object: host services, the system options and the option sets by id.
struct FuzzApp : iUnknown {
  explicit FuzzApp(const std::string& ini)
      : host(false), options(this, ini.c_str()), members(this), classes(this), hierarchy(this), confirm(this) {
    SetAppObject(this);
  }
  ~FuzzApp() { SetAppObject(nullptr); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = nullptr;
    if (id == kIidHostServices) *out = static_cast<iUnknown*>(&host);
    if (id == kIidSysOptions) *out = static_cast<iOptionManager*>(&options);
    if (id == kIidMemberOptions) *out = static_cast<iOptionSet*>(&members);
    if (id == kIidClassOptions) *out = static_cast<iOptionSet*>(&classes);
    if (id == kIidHierOptions) *out = static_cast<iOptionSet*>(&hierarchy);
    if (id == kIidConfirmOptions) *out = static_cast<iUnknown*>(&confirm);
    if (id == kIidFileOpenPath) *out = static_cast<iUnknown*>(&openPath);
    if (id == kIidEditorState) *out = static_cast<iUnknown*>(&state);
    return *out ? kQuillOk : kQuillUnknownId;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  cModeHostServices host;
  cSysOptMan options;
  cMemberOptionSet members;
  cClassOptionSet classes;
  cHierOptionSet hierarchy;
  cConfirmOptionSet confirm;
  cFileOpenPath openPath{this};
  FuzzState state;
};

}  // namespace

int PfFuzzEditorOptionsFile(const uint8_t* data, size_t size) {
  static const std::string ini = [] {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    return std::string(tmp) + "optfuzz-" + std::to_string(GetCurrentProcessId()) + ".ini";
  }();
  HANDLE h = CreateFileA(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD wrote = 0;
  WriteFile(h, data, DWORD(size), &wrote, nullptr);
  CloseHandle(h);
  {
    FuzzApp app(ini);
    app.options.Load(0, nullptr);
    app.options.Save(nullptr);
  }
  DeleteFileA(ini.c_str());
  return 0;
}
