// The class browser's class commands: a new class without bases (AddTop), derived from the
// selected classes (AddDerived) or with the same single base as the selected class (AddSibling),
// written into its file by the class writer as one undo step "Add Class"; the connecting step
// that makes a class a base of others (cAddBaseCmd, also the ConnectBase verb); the Add Class
// dialog that asks for the new class's name and file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "brcmd.h"
#include "filespec.h"

class cArgs;
class cBrTypeWriter;
class cVerbRequest;
struct iProjectCommands;

// Makes `classes` (the derived classes) get the bases: a class that becomes a base of each.
class cAddBaseCmd : public cBrowserCommand {
 public:
  explicit cAddBaseCmd(cSourceIndex* index) : m_index(index) {}
  // While collecting, the target's selection goes into the bases, else into the derived classes.
  void AddEntity(iBrowserEntity* entity) override;
  void Prepare() override;
  int ApplyAll() override { return Execute(); }
  int DoEntity(cCountedObject* writer) override;
  // Asks (see the confirmation settings), then adds every base to every derived class in one undo
  // step "Add Base Connection".
  virtual int Execute();

  // The target's selected classes become the bases, then Execute.
  int CollectBases(cAgent* agent);
  // The Add Base dialog over the document's agent `agent`: the class picked there becomes the
  // base, with the dialog's access and virtual flag; its OK stands for the inheritance question.
  // 1 after OK, 0 when cancelled.
  int RunDialog(cAgent* agent);
  // Arguments "sii": the base's name (a class the database knows), access, virtual flag; then
  // Execute. 0 when the class is unknown (nothing changed).
  int FromArgs(cArgs* args);
  // Makes `baseName` a base (or, for a Java interface, an implemented interface) of the class
  // `cls` writes: 1 added, 0 not (the global scope "::", a class that takes no bases, a refused
  // access or virtual setting).
  int AddBase(cBrTypeWriter* cls, const char* baseName);

  void AddBaseClass(iBrowserEntity* base);
  const std::vector<tEntityHolder>& Bases() const { return m_bases; }
  int access = 1;
  int virtualFlag = 0;
  int fromDialog = 0;

 private:
  std::vector<tEntityHolder> m_bases;
  int m_collecting = 0;
  cSourceIndex* m_index;
};

// The new class and its file; the selected classes become its bases.
class cCreateClassCmd : public cBrowserCommand {
 public:
  cCreateClassCmd(cSourceIndex* index, cAgent* agent);
  ~cCreateClassCmd() override;
  cCreateClassCmd(const cCreateClassCmd&) = delete;
  cCreateClassCmd& operator=(const cCreateClassCmd&) = delete;

  int ApplyAll() override { return Execute(); }
  // Makes the class one step "Add Class": its file (the default one when none was given, checked
  // with the project's CheckFileParse), a new class of the name written into it, the selected
  // classes as its bases; then the views select it. 0 when it failed.
  virtual int Execute();
  // Adds one selected class as a base of the new class (a base that cannot be added is left out).
  int ApplyOne(iBrowserEntity* base) override;
  // Arguments "ss": the name and the file (empty: the default file); then Execute.
  virtual int FromArgs(cArgs* args);
  // The dialog's caption for the bases; 0 when the dialog keeps its own.
  virtual int GetTitle(std::string* out);
  // The Add Class dialog; its OK records the arguments in `args` and calls FromArgs.
  virtual int RunDialog(cArgs* args);
  // The default file of a class named `name`: the name with "h" (a Java database or edition:
  // "java"), in the database's directory.
  int ChooseFile(const std::string& name, cFileSpec* out);
  // Whether the database is a C/C++ one (not Java) in a C/C++ edition.
  bool CppMode() const;

  const std::string& Name() const { return m_name; }
  const cFileSpec& File() const { return m_file; }
  cSourceIndex* Index() const { return m_index; }

 protected:
  std::string m_name;
  cFileSpec m_file;
  cBrTypeWriter* m_newClass = nullptr;
  cSourceIndex* m_index;
  cAgent* m_agent;
  iProjectCommands* m_project = nullptr;
};

// A class derived from the one base of the selected class, with that connection's access and
// virtualness.
class cAddSiblingCmd final : public cCreateClassCmd {
 public:
  using cCreateClassCmd::cCreateClassCmd;
  int Execute() override;
  int ApplyOne(iBrowserEntity* selected) override;
  int GetTitle(std::string* out) override;
  int RunDialog(cArgs* args) override;
  // Exactly one selected class with exactly one base: remembers the base's name. 0 otherwise.
  int PrepareSibling();

  int access = 1;
  int virtualFlag = 0;

 private:
  std::string m_baseName = "*Root*";
  int m_prepared = 0;
};

// The default file name of a class: `name` with the extension of `kind` (1 "cpp", 0 "h", 2
// "java"; another kind keeps none), in the directory of `databasePath` made absolute when one is
// given. Always 1.
int MakeDefaultSourceName(const char* name, cFileSpec* out, int kind, const char* databasePath);

// The Add Class dialog (template 20003) for `command`: 1 after an OK the command took, 0 when
// cancelled.
int RunAddClassDialog(cCreateClassCmd* command, cArgs* args, const std::string& title);

// The verbs AddTop (2), AddDerived (3), AddSibling (17) and ConnectBase (5) and their states, from
// the command target `target`.
void RunClassVerb(int verb, cVerbRequest* request, cAgent* target);
void ClassVerbState(int verb, cVerbRequest* request, cAgent* target);

// New access (0: unchanged) and virtual code (0: unchanged, 1 not virtual, 2 virtual) of the
// selected base connections, as one undo step "Edit Base Attributes".
class cSetBaseAttrsCmd final : public cBaseConnCommand {
 public:
  explicit cSetBaseAttrsCmd(cSourceIndex* index) : m_index(index) {}
  int ApplyAll() override { return Execute(); }
  int Execute();
  // The checks first, then the changes: a refused check leaves the connection alone (0).
  int DoBaseConn(cCountedObject* writer) override;
  // Arguments "ii": access, virtual code; then Execute.
  int FromArgs(cAgent* target, cArgs* args);
  // The Edit Base Attributes dialog over the target's selected connections.
  int RunDialog(cAgent* target, cArgs* args);

  // The command target the dialog's OK routes from again.
  cAgent* Target() const { return m_target; }

  int access = 0;
  int virtualCode = 0;

 private:
  cSourceIndex* m_index;
  cAgent* m_target = nullptr;
};

// Deletes the selected base connections after "Delete base connection to A?" (or "Delete 2 base
// connections?"), as one undo step "Delete Base Connection".
class cDeleteBaseConnCmd final : public cBaseConnCommand {
 public:
  explicit cDeleteBaseConnCmd(cSourceIndex* index) : m_index(index) {}
  int ApplyAll() override { return Execute(); }
  int Execute();
  int DoBaseConn(cCountedObject* writer) override;

 private:
  cSourceIndex* m_index;
};

// Gives the connections a new base class (the relink drop in the hierarchy), asked first, as one
// undo step "Replace Base Connection".
class cReplaceBaseCmd final : public cBaseConnCommand {
 public:
  explicit cReplaceBaseCmd(cSourceIndex* index) : m_index(index) {}
  int ApplyAll() override { return Execute(); }
  // Non-zero when every connection names the new base; 0 when refused or a connection failed.
  int Execute();
  int DoBaseConn(cCountedObject* writer) override;

  std::string newBase;

 private:
  cSourceIndex* m_index;
};

// Opens the header of each selected class at its declaration (ShowHeader).
class cShowHeaderCmd final : public cBrowserCommand {
 public:
  // A class without a place in a file opens nothing.
  void AddEntity(iBrowserEntity* cls) override { ShowClass(cls); }
  void ShowClass(iBrowserEntity* cls);
  // The files and lines found (and opened unless `findOnly`), for the caller.
  std::vector<std::pair<std::string, long>> opened;
  bool findOnly = false;
};

// Opens the sources of each selected member at its definition (its first declaration without
// one): ShowSource. With `countOnly` it counts the members that have a place and opens nothing.
class cShowSourceCmd final : public cMemberCommand {
 public:
  void AddMember(iBrowserEntity* member) override { ShowMember(member); }
  void ShowMember(iBrowserEntity* member);
  // Sends the query from `agent` and lets the member view hand its selection over; the count.
  int RunFrom(cAgent* agent);
  bool countOnly = false;
  int count = 0;
  std::vector<std::pair<std::string, long>> opened;
};

// Lists the members named as the word at the caret of the view below the command target (Go to
// Definition): the implementors view is found or made without being shown and asked for the name;
// when it needs no window (none or one implementor) its window is closed again.
class cQueryImplementorsCmd final {
 public:
  // Whether exactly one view below `target` answers the word query.
  static bool WordOffered(cAgent* target);
  // The word query from `target`, then ShowImplementors with the word; 0 when no view answered.
  int Run(cAgent* target);
  // 1 when the implementors view was reached.
  int ShowImplementors(const std::string& name);
  std::string name;
};

// The file and line (from 1; -1 unknown) of an entity's declaration location, opened in a text
// window unless `findOnly`; false when the entity has no place in a file.
bool BrShowLocation(iBrowserEntity* entity, bool findOnly, std::pair<std::string, long>* where);

// The Add Base dialog (template 20002) for `command` over the agent `agent`: 1 after OK (the picked
// class handed to the command, its access and virtual flag set), 0 when cancelled.
int RunAddBaseDialog(cAddBaseCmd* command, cAgent* agent);

// The Edit Base Attributes dialog (template 20026): 1 after an OK the command took.
int RunEditBaseDialog(cSetBaseAttrsCmd* command, cArgs* args);
