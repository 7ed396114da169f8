// Stand-in for the class browser's project commands (interface 29 of a browser document) until
// the class browser's project component is built: updating and parse-marking the project,
// saving it under its name or one the user gives, closing it, the browser parse service the
// executor asks for (29), and objects dropped on the application's windows. Every interface
// query goes to the document object that owns it.
#pragma once

#include "quillids.h"
#include "str.h"
#include "verbexec.h"

class cArgs;

// The project commands' operations after the parse service's two.
struct iProjectCommands : iBrowserParse {
  virtual int32_t Update(int32_t what) = 0;
  virtual int32_t MarkAllForParse(int32_t what) = 0;
  // The project's file name; empty when it was never saved.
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
  // Whether the project is busy (argument 0: with a parse, 1: with any work of its own).
  // FIXME: the stand-in project never works in the background: never busy.
  virtual int32_t GetBusyState(int32_t /*argument*/) { return 0; }
  // Whether the project must finish parsing before its views show their text (0: no; argument
  // 0 before a container closes, 1 after a file of an entity changed).
  // FIXME: the stand-in project keeps no parse information: nothing to finish.
  virtual int32_t CheckParseInfo(int32_t /*argument*/) { return 0; }
};

class cProjectCommandsStandin final : public iProjectCommands {
 public:
  explicit cProjectCommandsStandin(iUnknown* outer);
  ~cProjectCommandsStandin();
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  void CancelParse() override;
  void UpdateDatabase(int32_t what) override { Update(what); }
  int32_t Update(int32_t what) override;
  int32_t MarkAllForParse(int32_t what) override;
  void GetFileName(cStr* out) override { *out = m_fileName; }
  int32_t Save(const char* name, int32_t mode, cArgs* args) override;
  int32_t CloseProject() override;
  int32_t TakeDroppedObject(int32_t how, iUnknown* object, POINT point) override;
  int32_t AddFiles(cArgs* args, int32_t interactive) override;

 private:
  iUnknown* m_outer;
  cStr m_fileName;
};
