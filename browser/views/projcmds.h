// The class browser's project commands (interface 29 of a browser document): the whole-project
// parse with its questions, the cancel of a running parse, the checks the views and the editing
// commands make before they read or write parse information, the entry commands on the project
// view's selected files, updating and parse-marking the project, saving it under its name or one
// the user gives, closing it, the browser parse service the executor asks for (29), and objects
// dropped on the application's windows. Every interface query goes to the document object that
// owns it.
#pragma once

#include "quillids.h"
#include "str.h"
#include "verbexec.h"

struct iProjectEntry;

class cArgs;

// The project commands' operations after the parse service's two.
struct iProjectCommands : iBrowserParse {
  virtual int32_t Update(int32_t what) = 0;
  virtual int32_t MarkAllForParse(int32_t what) = 0;
  // The project's file name: the name it was saved under, else the database the project manager
  // opened for it; empty when neither.
  virtual void GetFileName(cStr* out) = 0;
  // Mode 0: saves under `name` (null or empty: under the project's own name); mode 1 asks the
  // user for a name and appends it to `args`. 0 when saved.
  virtual int32_t Save(const char* name, int32_t mode, cArgs* args) = 0;
  virtual int32_t CloseProject() = 0;
  // An object dropped on an application window: `how` 21 a moved object, 22 a moved located
  // object, 24 a copied located object.
  virtual int32_t TakeDroppedObject(int32_t how, iUnknown* object, POINT point) = 0;
  // Adds the files `args` names to the project (interactive: asks the user for one first and
  // appends its name to `args`); answers how many were added.
  virtual int32_t AddFiles(cArgs* args, int32_t interactive) = 0;
  // Whether the project is busy (argument 0: with a parse, or a file is out of date; 1: with any
  // work of its own, else what is out of date is parsed again and 0 answered when that went).
  virtual int32_t GetBusyState(int32_t argument) = 0;
  // Whether a file of the database is out of date: 0 none (or a check or a parse already runs);
  // `update` 0 answers 1 for out of date, else the out-of-date files are parsed again (0).
  virtual int32_t CheckParseInfo(int32_t update) = 0;
  // Parses every file that is not current, asking first whether to start over when the parse
  // settings changed or include files went missing: 0 (also when the user cancels),
  // 0x80000008 busy or failed.
  virtual int32_t ParseProject(int32_t flag) = 0;
  // Every file forgets its parse results and the implicit files leave the database.
  virtual int32_t DiscardParseInfo(int32_t flag) = 0;
  // Before a command writes into `path`: 0 when it may (the file is current, missing on disk,
  // or parsed again now), 1 when the user declined the reparse, 0x80000008 busy or failed.
  virtual int32_t CheckFileParse(const char* path) = 0;
  // The source index announces what changed; the views rebuild.
  virtual int32_t RefreshViews() = 0;
};

// The project entry commands on the files the project view has selected: remove them from the
// database, parse them again in one parse run (in the order of the selection), or drop their
// parse information.
enum eProjectEntryMode : int32_t { kEntryRemove = 0, kEntryParse = 1, kEntryUnparse = 2 };
class cSourceIndex;
// Applies `mode` to each entry in order; an entry that fails does not stop the others.
void ApplyProjectEntries(cSourceIndex* index, int32_t mode, iProjectEntry* const* entries, int count);
// A file the browser added to its database joins the environment's project too (the project
// services, application interface 46, when the application offers them).
void TellProjectFileAdded(const char* path);
// Whether the project's file list holds `path` (as a file).
bool ProjectFilesHold(cSourceIndex* index, const char* path);
// Adds `path` to the project (and to the environment's project) and parses it; a file the project
// holds already is only parsed again. False when the file could not be added.
bool AddProjectFileAndParse(cSourceIndex* index, const char* path);
class cAgent;
// Whether a project view below the command target offers its selected files.
bool ProjectEntriesOffered(cAgent* target);
// Collects the files the project view below the command target has selected and applies `mode`
// to them; false when no view offered files (nothing is done).
bool RunProjectEntryCommand(cSourceIndex* index, int32_t mode, cAgent* target);

class cProjectCommands final : public iProjectCommands {
 public:
  explicit cProjectCommands(iUnknown* outer);
  ~cProjectCommands();
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t CancelParse() override;
  void UpdateDatabase(int32_t what) override { Update(what); }
  int32_t Update(int32_t what) override;
  int32_t MarkAllForParse(int32_t what) override;
  void GetFileName(cStr* out) override;
  int32_t Save(const char* name, int32_t mode, cArgs* args) override;
  int32_t CloseProject() override;
  int32_t TakeDroppedObject(int32_t how, iUnknown* object, POINT point) override;
  int32_t AddFiles(cArgs* args, int32_t interactive) override;
  int32_t GetBusyState(int32_t argument) override;
  int32_t CheckParseInfo(int32_t update) override;
  int32_t ParseProject(int32_t flag) override;
  int32_t DiscardParseInfo(int32_t flag) override;
  int32_t CheckFileParse(const char* path) override;
  int32_t RefreshViews() override;

 private:
  cSourceIndex* Index() const;
  bool Busy() const;
  iUnknown* m_outer;
  cStr m_fileName;
  // The database the index held when the project was closed.
  cStr m_closedPath;
};
