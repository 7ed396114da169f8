// Tests of the tools library's start-up: the log opened and the editor settings read.
#include <gtest/gtest.h>

#include <string>

#include "browserapp.h"
#include "testutil.h"

// Starts the tools library with a prepared settings file and checks the effects: an option takes
// its value from the file, and a logged message reaches the log. The ini file must be written and
// the option registered before BrowserAppStartup, since loading visits registered options only. At
// the end the option manager is fetched through the application object and compared with the
// original.
TEST(Startup, OpensTheLogAndReadsTheEditorSettings) {
  cToolsAppObject app;
  SetAppObject(&app);
  char* writable = nullptr;
  app.StdDirs().GetWritableDirectory(&writable);
  std::string ini = std::string(writable);
  if (!ini.empty() && ini.back() != '\\') ini += '\\';
  ini += "quill.ini";
  MemFree(writable);
  WritePrivateProfileStringA("Text Editor", "UndoLevel", "12", ini.c_str());
  int32_t undo = 0;
  app.SysOptions().RegisterIntOption(OptionId(11, 9), &undo);
  BrowserAppStartup(app, false);
  EXPECT_EQ(undo, 12);
  EXPECT_EQ(std::string(app.SysOptions().GetIniFile()), ini);
  LogMessage("started", "startup.cpp", 1);
  char win[MAX_PATH];
  GetWindowsDirectoryA(win, sizeof win);
  std::string log = std::string(win) + "\\TEMP\\quill.log";
  FILE* f = fopen(log.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char line[64] = "";
  fgets(line, sizeof line, f);
  fclose(f);
  EXPECT_STREQ(line, "startup.cpp(1): started\n");
  OpenLogFile(nullptr);
  iOptionManager* om = static_cast<iOptionManager*>(GetAppInterface(kIidOptionManager));
  ASSERT_EQ(om, static_cast<iOptionManager*>(&app.SysOptions()));
  // Gives back the reference obtained through GetAppInterface.
  om->Release();
  // The application object is local, so the global pointer is cleared before it goes out of scope.
  SetAppObject(nullptr);
  DeleteFileA(ini.c_str());
}
