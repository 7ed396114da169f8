// The file-open path (interface 48): the directories the editor searches for a file named without
// a full path, in a fixed order (project, the user's "FileOpenPath", directories added while the
// program runs, the class-library directories of the platform, the standard source and include
// directories).
#pragma once

#include <cstdint>

#include "quillcomp.h"
#include "searchpath.h"
#include "str.h"

class cFileSpec;
struct iOptionManager;

struct iFileOpenPath : iUnknown {
  virtual int32_t SetUserPath(const char* text) = 0;                 // 3
  virtual int32_t GetUserPath(char** out) = 0;                       // 4: a heap copy (MemFree)
  virtual int32_t FindFile(cFileSpec* spec, uint32_t flags) = 0;     // 5: 0 found, 1 not
  virtual int32_t AddDirectory(const char* directory) = 0;           // 6
  virtual int32_t SetProject(uint32_t platform) = 0;                 // 7
  virtual int32_t SetPlatform(uint32_t platform) = 0;                // 8
};

// The project's file name, as the current document's project commands answer it.
using tProjectFileSource = bool (*)(cStr* out);

class cFileOpenPath final : public tQuillComponent<iFileOpenPath> {
 public:
  explicit cFileOpenPath(iUnknown* owner);
  int32_t QueryInterface(uint16_t id, void** out) override { return m_owner->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }

  int32_t SetUserPath(const char* text) override;
  int32_t GetUserPath(char** out) override;
  int32_t FindFile(cFileSpec* spec, uint32_t flags) override;
  int32_t AddDirectory(const char* directory) override;
  int32_t SetProject(uint32_t platform) override;
  int32_t SetPlatform(uint32_t platform) override;

  // Registers the user path text as option 8 of "General Options" ("FileOpenPath").
  void BindOptions(iOptionManager* options);
  // Until the document object answers its project commands, the project's file name comes from
  // here (null: none).
  static void SetProjectFileSource(tProjectFileSource source);

  const cSearchPath& LibraryPath() const { return m_library; }
  const cSearchPath& ExtraPath() const { return m_extra; }
  const cSearchPath& ProjectPath() const { return m_project; }

 private:
  void ParseUserPath();
  int32_t RebuildLibraryPath(uint32_t platform);
  static void AddList(cSearchPath& path, const char* text, const char* separators);

  iUnknown* m_owner;
  cSearchPath m_user{1};
  cSearchPath m_extra;
  cSearchPath m_library;
  cSearchPath m_include;
  cSearchPath m_source;
  cSearchPath m_project;
  cStr m_userText;
  cStr m_root;
  int m_userParsed = 0;
  int m_projectBound = 0;
  uint32_t m_platform = 0;
};
