/*
 * Hands out the application's directory and option services through QueryInterface and, at
 * start-up, opens the log and loads the options from quill.ini in the writable directory.
 */
#include "browserapp.h"

#include "apphost.h"
#include "dbgutil.h"

cBrowserAppObject::cBrowserAppObject() : m_refs(0), m_stdDirs(this), m_sysOptions(this, nullptr) {}

cBrowserAppObject::~cBrowserAppObject() {}

int32_t cBrowserAppObject::QueryInterface(uint16_t id, void** out) {
  switch (id) {
    case IID_IUNKNOWN: *out = static_cast<iUnknown*>(this); break;
    case kIidStdDirs: *out = static_cast<cStdDirs*>(&m_stdDirs); break;
    case kIidOptionManager: *out = static_cast<iOptionManager*>(&m_sysOptions); break;
    default:
      *out = nullptr;
      return CT_E_NOINTERFACE;
  }
  // The services are members, so the reference is counted on this object.
  AddRef();
  return CT_S_OK;
}

void BrowserAppStartup(cBrowserAppObject& app, bool debuggerOutput) {
  OpenStartupLog(debuggerOutput);
  cStdDirs* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirs));
  if (!dirs) {
    dirs = &app.StdDirs();
    // Balances the Release at the end, which also runs for a service from GetAppInterface.
    dirs->AddRef();
  }
  char* writable = nullptr;
  dirs->GetWritableDirectory(&writable);
  cFilePath dir(writable ? writable : "");
  MemFree(writable);
  cStr ini(dir);
  ini += "quill.ini";
  app.SysOptions().SetIniFile(ini);
  app.SysOptions().Load(0, nullptr);
  dirs->Release();
}
