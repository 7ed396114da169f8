// cStdDirs: the directories the editor library works with, found once at start-up from the
// system, the compiler settings file "qn.ini" and the environment (application interface 47).
#pragma once

#include <cstdint>

#include "filepath.h"
#include "filespec.h"
#include "unknown.h"

class cStdDirs : public iUnknown {
 public:
  explicit cStdDirs(iUnknown* owner);
  virtual ~cStdDirs() {}
  int32_t QueryInterface(uint16_t id, void** out) override { return m_owner->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }
  virtual int32_t GetProgramDirectory(cFilePath* out);
  virtual int32_t GetMacroDirectory(cFilePath* out);
  virtual int32_t GetKeyDirectory(cFilePath* out);
  virtual int32_t GetTempDirectory(cFilePath* out);
  virtual int32_t GetWindowsDirectory(char** out);
  virtual int32_t GetIncludePath(char** out);
  virtual int32_t GetJavaIncludePath(char** out);
  virtual int32_t GetHelpPath(char** out);
  virtual int32_t GetSourcePath(char** out);
  virtual int32_t GetWritableDirectory(char** out);

  const cFileSpec& GetSettingsFile() const { return m_settingsFile; }
  // %name% references: the variable's value (its own references removed), "@P" the program
  // directory without its final '\'; expand 0 removes every reference.
  cStr ExpandVariables(const char* text, int expand) const;

 private:
  int ReadEnvironmentKey(cStr& field, const char* key, const char* fallback);
  cStr LookupVariable(const cStr& name) const;
  void RefreshWindowsDirectory();

  iUnknown* m_owner;
  cStr m_includePath;
  cStr m_javaIncludePath;
  cStr m_helpPath;
  cStr m_sourcePath;
  cStr m_tempDirectory;
  cStr m_windowsDirectory;
  cStr m_writableDirectory;
  cFileSpec m_settingsFile;
  cFilePath m_programDirectory;
};

void GetTempPathFromEnvironment(cFilePath& out);
// Whether a file can be made in the directory (the write probe).
bool ProbeWritable(const cFilePath& directory);
