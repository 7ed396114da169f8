// The class browser's member commands: add a member to the class the member view shows (Add, the
// Add Member dialog), change the access, storage, inline state or file of the selected members
// (EditAttributes), delete the selected members (Delete, asked first). Each is one undo step.
#pragma once

#include <string>

#include "brcmd.h"
#include "filespec.h"

class cArgs;
class cVerbRequest;
struct iProjectCommands;

// A new member of each target class: its declaration text, the file of its definition, its
// access, storage and inline state.
class cAddMemberCmd : public cBrowserCommand {
 public:
  cAddMemberCmd(cSourceIndex* index, cAgent* agent);
  ~cAddMemberCmd() override;
  cAddMemberCmd(const cAddMemberCmd&) = delete;
  cAddMemberCmd& operator=(const cAddMemberCmd&) = delete;

  int ApplyAll() override { return Execute(); }
  // Asks with ConfirmMultiples 2 about more than one class, then adds to each in one undo step
  // "Add Member".
  virtual int Execute();
  int ApplyOne(iBrowserEntity* cls) override;
  // The access the member view's selected rows share.
  void Finish(cFindTargetMsg* find) override { access = find->common; }
  // Arguments "ssiii": declaration, file (empty: chosen per class), access, storage, inline.
  int FromArgs(cArgs* args);
  int RunDialog(cArgs* args);
  // The file a member's definition goes to: with `notInline` the class's definition-side file,
  // else its declaration's; without one a default name.
  int ChooseFile(iBrowserEntity* cls, cFileSpec* out, bool notInline);

  std::string declaration;
  cFileSpec file;
  int access = 1;
  int storage = 1;
  int inlineState = 1;

 private:
  cSourceIndex* m_index;
  iProjectCommands* m_project = nullptr;
  cAgent* m_agent;
};

// New attributes (0: unchanged) and definition file (unset: unchanged) of the selected members.
class cSetMemberAttrsCmd : public cMemberCommand {
 public:
  explicit cSetMemberAttrsCmd(cSourceIndex* index) : m_index(index) {}
  int ApplyAll() override { return Execute(); }
  virtual int Execute();
  int ApplyOne(iBrowserEntity* member) override;
  // Arguments "siii": file (empty: unchanged), access, storage, inline; then Execute.
  int FromArgs(cAgent* target, cArgs* args);
  // The Change Member Attributes dialog over the target's selected members; its OK records the
  // arguments in `args` and calls FromArgs. 1 after an OK the command took.
  int RunDialog(cAgent* target, cArgs* args);

  int access = 0;
  int storage = 0;
  int inlineState = 0;
  cFileSpec file;

 private:
  cSourceIndex* m_index;
};

// Deletes the selected members, after "Delete Member f" (or "Delete Member 3 methods").
class cDeleteMemberCmd : public cMemberCommand {
 public:
  explicit cDeleteMemberCmd(cSourceIndex* index) : m_index(index) {}
  int ApplyAll() override { return Execute(); }
  virtual int Execute();
  int DoMember(cCountedObject* writer) override;

 private:
  cSourceIndex* m_index;
};

// The Add Member dialog (template 20004): class kind 1 the global scope, 2 C/C++, 3 Java; the
// source- and header-side files shown for one real class.
struct sAddMemberDialogSetup {
  int classKind = 2;
  int defaultAccess = 1;
  std::string sourceFile;
  std::string headerFile;
};
int RunAddMemberDialog(cAddMemberCmd* command, cArgs* args, const sAddMemberDialogSetup& setup);

// The Change Member Attributes dialog (template 20012) for `command`, whose members the target's
// member view handed over: 1 after an OK the command took, 0 when cancelled.
int RunMemberAttrsDialog(cSetMemberAttrsCmd* command, cAgent* target, cArgs* args);

// The member verbs Add (10), EditAttributes (11) and Delete (12) and their states.
void RunMemberVerb(int verb, cVerbRequest* request, cAgent* target);
void MemberVerbState(int verb, cVerbRequest* request, cAgent* target);
