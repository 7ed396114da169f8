// One macro: its names and file, its BASIC source and the scripting kit's compiled image; the
// ".mac" file format (258 written; 257 and later formats read), compiling, running an entry point
// with arguments, and the five entry points a macro may define.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "args.h"
#include "pf/scriptkit.h"

class cVerbExecutor;

// Entry points and their flags.
constexpr uint32_t kEntryMain = 1;
constexpr uint32_t kEntryOnStart = 2;
constexpr uint32_t kEntryOnExit = 4;
constexpr uint32_t kEntryOnNewProject = 8;
constexpr uint32_t kEntryOnBackupFile = 16;
constexpr uint16_t kMacroFormat = 258;

// Whether a macro runs now (runs do not nest); the macro manager keeps it.
bool IsMacroRunning();
void SetMacroRunning(bool running);

class cMacroScript {
 public:
  explicit cMacroScript(const char* defaultName = nullptr, const char* defaultFile = nullptr);
  virtual ~cMacroScript();
  cMacroScript(const cMacroScript&) = delete;
  cMacroScript& operator=(const cMacroScript&) = delete;

  bool Load(const char* directory, bool loadBody);
  bool Save(const char* directory, bool quiet);
  bool IsRunnable() const;
  bool Compile();
  // Takes the source (wrapped in "sub main()" ... "end sub" when asked): 0 compiled, -1 not, 1
  // for no source.
  int SetSource(const char* text, bool wrapInMain);
  cMacroScript* Copy();
  // Opens the script in the kit's debugger window (owner: that window, else none): 0 when the
  // script was changed there (source and image replaced), 1 unchanged, -1 failed.
  int Edit(cVerbExecutor* executor, HWND owner);
  bool Run(cVerbExecutor* executor, const char* entry = nullptr, const cArgs* args = nullptr);
  bool CheckEntry(const char* entry, const cArgs* args);
  bool HasEntryPoint(const char* entry) const;
  // True when the body, read from the file when needed, holds nothing but an empty main
  // procedure (blank lines and comments aside): playing it would do nothing.
  bool IsEmptyMain();
  void SetFileName(const char* name);
  const std::string& GetFileName() const { return m_fileName; }
  void SetName(const char* name);
  const std::string& GetName() const { return m_name; }
  bool RenameFile(const char* newName);
  void SetDirectory(const char* directory);
  const std::string& GetDirectory() const { return m_directory; }

  bool IsModified() const { return m_modified; }
  bool IsNameDefault() const { return m_nameIsDefault; }
  bool IsBodyLoaded() const { return m_bodyLoaded; }
  uint32_t EntryFlags() const { return m_entryFlags; }
  // The source text (without its terminator) and the compiled image.
  std::string Source() const;
  const ebSCRIPTIMAGE& Image() const { return m_image; }
  std::string Path() const { return m_directory + "\\" + m_fileName; }

 private:
  void Reset(bool freeSource);
  void WrapInMain();
  bool CreateKitScript();
  void FindEntryFlags();

  bool m_modified = false;
  std::string m_name, m_fileName, m_defaultName, m_defaultFile, m_directory;
  bool m_nameIsDefault = true, m_fileIsDefault = true;
  bool m_valid = true;
  ebSCRIPTIMAGE m_image{};
  std::vector<char> m_source;  // the source block: the text, its terminator and any slack
  ebHSCRIPT m_script = 0;
  bool m_bodyLoaded = false;
  bool m_fileHasImage = false;
  uint32_t m_entryFlags = 0;
};
