// The class browser's member commands: adding, changing and removing members (see membercmd.h).
#include "membercmd.h"

#include <windows.h>

#include <cstdio>

#include "apphost.h"
#include "args.h"
#include "brdocobj.h"
#include "brentity.h"
#include "brwatch.h"
#include "brwriter.h"
#include "classcmd.h"
#include "dbgutil.h"
#include "projcmds.h"
#include "quillids.h"
#include "srcindex.h"
#include "srcloc.h"
#include "verbtset.h"

namespace membercmd_local {

constexpr char kGlobalScope[] = "::";

// Members of these kinds are the ones given an inline state, both when adding and when changing
// attributes.
bool IsFunctionKind(int kind) { return kind >= 4 && kind <= 6; }

// A class of the Java edition's kind: its storage slot answers 0.
bool IsJavaClass(iBrowserEntity* cls) { return cls && cls->GetKind() != 0 && cls->GetStorage() == 0; }

}  // namespace membercmd_local

// ---- adding ----

cAddMemberCmd::cAddMemberCmd(cSourceIndex* index, cAgent* agent) : m_index(index), m_agent(agent) {
  if (m_index) m_index->AddRef();
  // Comes counted and is released in the destructor. It may stay null after the assertion, so each
  // later use checks it.
  m_project = BrProjectCommands(index);
  if (!m_project) AssertionFailed("Add Member without the project commands", "addmbr", 37);
}

cAddMemberCmd::~cAddMemberCmd() {
  if (m_project) m_project->Release();
  if (m_index) m_index->Release();
}

// Tries the class's own definition or declaration file first, which counts only with an answer of
// 1, a file and a path that is not empty. Failing that, it builds a default name from the
// declaration file's base name or, without one, the class name.
int cAddMemberCmd::ChooseFile(iBrowserEntity* cls, cFileSpec* out, bool notInline) {
  cSrcLocation at;
  const int32_t given = notInline ? cls->GetDefinitionFileLocation(&at) : cls->GetDeclarationLocation(&at);
  if (given == 1 && at.HasFile() && *at.GetPath()) {
    *out = at.GetFile();
    return 1;
  }
  // A default name: the declaration's file name, else the class name.
  std::string name = BrEntityName(cls);
  cSrcLocation declared;
  if (cls->GetDeclarationLocation(&declared) == 1 && declared.HasFile() && *declared.GetPath()) {
    cStr base;
    declared.GetFile().GetBaseName(base);
    if (base.GetLength()) name = base.GetText();
  }
  // A class of the Java kind gets 2 whichever file was asked for; notInline only decides between 1
  // and 0 for the others.
  const int kind = membercmd_local::IsJavaClass(cls) ? 2 : notInline ? 1 : 0;
  return MakeDefaultSourceName(name.c_str(), out, kind, m_index ? m_index->GetPath() : nullptr);
}

// The arguments are, in order, the declaration, the file, the access, the storage and the inline
// state. A missing string is reported but then treated as empty.
int cAddMemberCmd::FromArgs(cArgs* args) {
  if (!args || args->GetCount() != 5) {
    AssertionFailed("Add Member takes five arguments", "addmbr", 238);
    return 0;
  }
  cStr text, path;
  if (!args->GetString(0, text)) AssertionFailed("Add Member without its declaration", "addmbr", 240);
  if (!args->GetString(1, path)) AssertionFailed("Add Member without its file", "addmbr", 243);
  declaration = text.GetText() ? text.GetText() : "";
  if (path.GetLength()) {
    file.SetPath(path.GetText());
    // A refused file ends the command before the question is asked and before any class is
    // touched.
    if (m_project && m_project->CheckFileParse(path.GetText()) != 0) return 0;
  } else {
    // Without a file here, ApplyOne chooses one for each class by itself.
    file.Clear();
  }
  args->GetInt(2, access);
  args->GetInt(3, storage);
  args->GetInt(4, inlineState);
  const int result = Execute();
  if (m_index) m_index->FlushChanges();
  return result;
}

int cAddMemberCmd::Execute() {
  std::string names;
  for (const tEntityHolder& c : m_entities) names += (names.empty() ? "" : ", ") + BrEntityName(c.Get());
  const std::string name = BrUndoName(kUndoAddMember);
  if (!BrConfirm(name + ": " + names, static_cast<int>(m_entities.size()), false)) return 0;
  // Made only after the confirmation, so a refusal leaves no undo step. It lives until ApplyAll
  // has returned and so spans all the classes.
  cBrUndoStep step(m_index, kUndoAddMember);
  return cBrowserCommand::ApplyAll();
}

int cAddMemberCmd::ApplyOne(iBrowserEntity* cls) {
  using namespace membercmd_local;
  const bool global = BrEntityName(cls) == kGlobalScope;
  // The global scope is not given a chosen file: without one in the command, the addition is
  // refused with a message.
  if (file.GetKind() == cFileSpec::kNone && global) {
    if (m_index) m_index->ReportMessage(3404, "", nullptr);
    return 0;
  }
  // A copy, so that the file chosen for one class is not carried over to the next.
  cFileSpec where = file;
  if (where.GetKind() == cFileSpec::kNone) {
    // An inline state of 1 asks for the definition's file, any other value for the declaration's.
    ChooseFile(cls, &where, inlineState == 1);
    if (m_project && m_project->CheckFileParse(where.GetPathPtr()) != 0) return 0;
  }
  tBrWriterOf<cBrTypeWriter> classWriter(cls);
  // A class without a writer is passed over and does not count as a failure.
  if (!classWriter.Get()) return 1;
  cBrSymbol* symbol = nullptr;
  if (classWriter.Get()->NewMember(&symbol) != kBrwOk || !symbol) return 0;
  iBrowserEntity* member = BrNewMemberEntity(&m_index->Writers(), symbol);
  int result = 1;
  {
    // The enclosing block ends this writer before the index is flushed, the class is shown and the
    // member is released.
    tBrWriterOf<cBrEntityWriter> writer(member);
    cBrEntityWriter* w = writer.Get();
    if (w) {
      if (w->CanSetDeclaration(1) != 0 || BrNegative(w->SetDeclaration(declaration.c_str()))) {
        result = 0;
      } else {
        if (!global) w->SetAccess(access);
        w->SetStorage(storage);
        // Asked only after the declaration and storage were set, so the choices below rest on what
        // the member answers then and not on the arguments.
        const int kind = member->GetKind(), stored = member->GetStorage();
        // Decides whether the member gets a definition file. In a class, kind 4 with storage 0
        // gets one and with storage 3 does not; kind 2 gets one only with storage 4. In the global
        // scope every member gets one.
        const bool located = (IsFunctionKind(kind) && stored != 3 && stored != 5) ||
                             ((kind == 2 || kind == 3) && stored == 4) || global;
        if (located) {
          sBrLocation at;
          where.GetPath(at.file);
          w->SetDefinitionFile(at);
        }
        if (IsFunctionKind(kind)) w->SetInline(inlineState);
        if (BrNegative(w->Commit())) result = 0;
      }
    }
  }
  if (result && m_entities.size() == 1 && m_agent) {
    // Pending changes go out before the message, so that whoever shows the class meets an index
    // that already has them. With several classes none is shown.
    if (m_index) m_index->FlushChanges();
    cShowClassMsg show;
    show.name = BrEntityName(cls);
    m_agent->SendDown(&show);
  }
  // Gives back the reference that came with the new member entity.
  member->Release();
  return result;
}

int cAddMemberCmd::RunDialog(cArgs* args) {
  using namespace membercmd_local;
  if (m_entities.empty()) {
    AssertionFailed("Add Member without a class", "addmbr", 197);
    return 0;
  }
  sAddMemberDialogSetup setup;
  setup.defaultAccess = access;
  bool allJava = true;
  // The list is not empty here, so this stays true only if every class really is of the Java kind;
  // a mixed selection ends with 2 below.
  for (const tEntityHolder& c : m_entities) allJava = allJava && IsJavaClass(c.Get());
  setup.classKind = allJava ? 3 : 2;
  // Overrides the kind found above, but only when the global scope is the sole entry.
  if (m_entities.size() == 1 && BrEntityName(m_entities.front().Get()) == kGlobalScope) setup.classKind = 1;
  // Default files are offered for a single class only, since several classes would each need their
  // own.
  if (m_entities.size() == 1 && setup.classKind != 1) {
    cFileSpec source, header;
    ChooseFile(m_entities.front().Get(), &source, true);
    ChooseFile(m_entities.front().Get(), &header, false);
    cStr shown;
    source.GetName(shown, 3);
    setup.sourceFile = shown.GetText() ? shown.GetText() : "";
    header.GetName(shown, 3);
    setup.headerFile = shown.GetText() ? shown.GetText() : "";
  }
  return RunAddMemberDialog(this, args, setup);
}

// ---- attributes ----

int cSetMemberAttrsCmd::FromArgs(cAgent* target, cArgs* args) {
  // Without a target the members handed over stay.
  if (target) Route(target, 1);
  // The four arguments are the file, the access, the storage and the inline state, in that order.
  if (!args || args->GetCount() != 4) {
    AssertionFailed("Edit Attributes takes four arguments", "setmbrat", 122);
    return 0;
  }
  cStr path;
  if (!args->GetString(0, path)) AssertionFailed("Edit Attributes without its file", "setmbrat", 125);
  if (path.GetLength()) {
    file.SetPath(path.GetText());
    iProjectCommands* project = BrProjectCommands(m_index);
    // Without the project commands nothing can refuse the file, so the command goes on.
    const int32_t refused = project ? project->CheckFileParse(path.GetText()) : 0;
    if (project) project->Release();
    if (refused != 0) return 0;
  } else {
    file.Clear();
  }
  args->GetInt(1, access);
  args->GetInt(2, storage);
  args->GetInt(3, inlineState);
  return Execute();
}

int cSetMemberAttrsCmd::RunDialog(cAgent* target, cArgs* args) {
  if (!Route(target, 1) || m_members.empty()) return 0;
  return RunMemberAttrsDialog(this, target, args);
}

int cSetMemberAttrsCmd::Execute() {
  // One step around the whole run, so the changes to all members share it.
  cBrUndoStep step(m_index, kUndoEditMemberAttributes);
  return cMemberCommand::ApplyAll();
}

// Zero for access, storage or inline state, and a file of kind kNone, mean "leave as it is". Only
// the values that are set reach the writer.
int cSetMemberAttrsCmd::ApplyOne(iBrowserEntity* member) {
  using namespace membercmd_local;
  tBrWriterOf<cBrEntityWriter> writer(member);
  if (!writer.Get()) return 1;
  iBrowserEntity* cls = nullptr;
  // The class is needed only to tell whether the member is global, as global members take no
  // access; its reference is given back right after the name is compared.
  if (member->GetClass(&cls) != 1 || !cls) return 0;
  const bool global = BrEntityName(cls) == kGlobalScope;
  cls->Release();
  cBrEntityWriter* w = writer.Get();
  // A negative answer of a writer ends the step with 0.
  bool failed = false;
  if (!global && access) failed |= BrNegative(w->SetAccess(access));
  if (storage) failed |= BrNegative(w->SetStorage(storage));
  const int kind = member->GetKind();
  if (inlineState && IsFunctionKind(kind)) failed |= BrNegative(w->SetInline(inlineState));
  // The storage is asked of the member after SetStorage above. A member of kind 2 or 3 takes a
  // file only when it then answers 4.
  if (file.GetKind() != cFileSpec::kNone && !((kind == 2 || kind == 3) && member->GetStorage() != 4)) {
    sBrLocation at;
    // A name relative to the current folder (as the dialog shows it) is made whole.
    if (!file.GetFullPath(at.file)) file.GetPath(at.file);
    failed |= BrNegative(w->SetDefinitionFile(at));
  }
  failed |= BrNegative(w->Commit());
  return failed ? 0 : 1;
}

// ---- deleting ----

int cDeleteMemberCmd::Execute() {
  const std::string name = BrUndoName(kUndoDeleteMember);
  const int count = static_cast<int>(m_members.size());
  std::string question = name + " ";
  // Three members give the undo name followed by "3 methods"; a single one is asked about by its
  // plain name.
  if (count > 1) {
    question += std::to_string(count) + " methods";
  } else if (count == 1) {
    cStr plain;
    m_members.front()->GetPlainName(&plain, 0);
    question += plain.GetText() ? plain.GetText() : "";
  }
  if (!BrConfirm(question, count, BrConfirmOptions().confirmMemberDelete != 0)) return 0;
  cBrUndoStep step(m_index, kUndoDeleteMember);
  return cMemberCommand::ApplyAll();
}

int cDeleteMemberCmd::DoMember(cCountedObject* writer) {
  // A writer of another type is passed over, and the answer is still 1.
  if (auto* w = dynamic_cast<cBrEntityWriter*>(writer)) w->Remove();
  return 1;
}

// ---- the verbs ----

namespace membercmd_local {

// Sends a search message down from the target and takes an answer that is not null to mean that
// members are there. The flag goes along unchanged.
bool MembersOffered(cAgent* target, int32_t flag) {
  cFindMemberTargetMsg find;
  find.flag = flag;
  target->SendDown(&find);
  return find.GetAnswer() != nullptr;
}

}  // namespace membercmd_local

// Carries out one verb on the document's index. A result of 1 reports that it was not done; after
// success the request's result stays as it came.
void RunMemberVerb(int verb, cVerbRequest* request, cAgent* target) {
  using namespace membercmd_local;
  cSourceIndex* index = BrDocumentIndex();
  if (!index || !target) {
    request->result = 1;
    return;
  }
  switch (verb) {
    case 10: {
      cAddMemberCmd command(index, target);
      if (!command.Route(target, 1)) {
        request->result = 1;
        return;
      }
      if (!request->args) {
        // Stays in the request after the return, so the caller finds the arguments object that the
        // dialog was given.
        request->args = new cArgs;
        if (!command.RunDialog(request->args)) request->result = 1;
      } else if (!command.FromArgs(request->args)) {
        request->result = 1;
      }
      break;
    }
    case 11: {
      cSetMemberAttrsCmd command(index);
      if (request->args) {
        command.FromArgs(target, request->args);
      } else {
        request->args = new cArgs;
        if (!command.RunDialog(target, request->args)) request->result = 1;
      }
      break;
    }
    case 9: {
      cShowSourceCmd command;
      // RunFrom answers a count, and zero means there was no source to show.
      if (command.RunFrom(target) == 0) request->result = 1;
      break;
    }
    case 12: {
      cDeleteMemberCmd command(index);
      if (!command.Run(target, 0)) request->result = 1;
      break;
    }
    default:
      request->result = 1;
  }
}

// Answers 2 for a verb that can be used now and 1 for one that cannot. A busy environment, no
// index or no target rules out all verbs before any message is sent.
void MemberVerbState(int verb, cVerbRequest* request, cAgent* target) {
  using namespace membercmd_local;
  bool enabled = !BrEnvironmentBusy() && BrDocumentIndex() && target;
  if (enabled && verb == 10) {
    // Adding needs a class and not a member, so it searches with a message of its own.
    cFindTargetMsg find;
    find.memberFlag = 1;
    target->SendDown(&find);
    enabled = find.GetAnswer() != nullptr;
  } else if (enabled && verb == 9) {
    cShowSourceCmd command;
    // Makes the command count only, so that asking for the state opens no source.
    command.countOnly = true;
    enabled = command.RunFrom(target) > 0;
  } else if (enabled) {
    // Verb 11 searches with flag 1, the remaining verbs with 0.
    enabled = MembersOffered(target, verb == 11 ? 1 : 0);
  }
  request->result = enabled ? 2 : 1;
}
