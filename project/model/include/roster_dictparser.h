// The parse-project interface over one browser dictionary (browser/db): the project's source
// members become the dictionary's project files, other members get a file object the parser never
// reads. The dictionary belongs to whoever makes the parser: the project manager's own parser
// keeps one of its own, the editor library hands in its browser document's, so that the database
// file has one owner and the browser views read what the project parsed.
//
// Rules:
//  - A database is opened or made afresh for each project; the one before is saved first when
//    anything changed in it, and the file objects handed out for it stop naming its files.
//  - Parsing runs at once on the calling thread (StartParsing, Commit) and the database is saved
//    after it; so no parse is ever running when the project changes. An owner that shows the
//    parse to the user runs it inside its own parse run (RunParse) and stops it on StopParsing,
//    which the owner's message pump lets through while the parse runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "roster_parselink.h"

class cBrDictionary;
class cBrFileData;

namespace roster {

class DictionaryParser : public ParserLink, public ParserProject {
 public:
  explicit DictionaryParser(cBrDictionary* dict);
  virtual ~DictionaryParser();
  DictionaryParser(const DictionaryParser&) = delete;
  DictionaryParser& operator=(const DictionaryParser&) = delete;

  ParserProject* AcquireProject() override;
  void CloseDatabase() override;
  bool OpenDatabase(const char* path) override;
  bool CreateDatabase(const char* path) override;
  void* RegisterFile(const char* path, bool source) override;
  int FileState(void* file) override;
  void ParseFile(void* file) override;
  void UnparseFile(void* file) override;
  void Commit() override;
  void DropFile(void* file) override;
  void ReleaseFile(void* file) override;
  void SetIncludes(const char* includePath, int value, const char* settings, uint32_t optionWord) override;
  void SetTarget(const uint32_t target[8], const char* defines) override;
  void Refresh(int how) override;
  void StartParsing() override;
  void StopParsing() override {}
  void Release() override;

 protected:
  // The database file. By default the dictionary opens, makes, saves and closes it itself; an
  // owner that keeps more with the file (its path, its options) does it its own way. Open and
  // Create answer whether the dictionary is open afterwards.
  virtual bool OpenStore(const char* path);
  virtual bool CreateStore(const char* path);
  virtual bool SaveStore();
  // Saves what changed and closes the file; the dictionary is empty afterwards (the "Store"
  // operations are the database file's).
  virtual void CloseStore();
  // The database file could not be written (its earlier contents stay).
  virtual void SaveFailed() = 0;
  // A parse or unparse changed what the dictionary holds (its file states among it).
  virtual void Parsed() {}
  // Runs the parse work (`project`: the whole project's parse, else the files marked by
  // ParseFile and UnparseFile); by default at once.
  virtual void RunParse(const std::function<void()>& work, bool project);
  cBrDictionary& Dictionary() { return *dict_; }

 private:
  struct File;
  File* Find(void* file);
  void Forget(File* f);
  void Save();
  void SaveAndClose();

  cBrDictionary* dict_;
  std::vector<std::unique_ptr<File>> files_;
  int references_ = 0;
};

}  // namespace roster
