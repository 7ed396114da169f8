// The class browser's class commands: new classes and their base connections (see classcmd.h).
#include "classcmd.h"

#include <windows.h>

#include <cstdio>

#include "apphost.h"
#include "args.h"
#include "brdocobj.h"
#include "brlist.h"
#include "brentity.h"
#include "brwatch.h"
#include "brwriter.h"
#include "classpv.h"
#include "dbgutil.h"
#include "edfiledlg.h"
#include "editpv.h"
#include "projcmds.h"
#include "quillids.h"
#include "relay.h"
#include "srcindex.h"
#include "srcloc.h"
#include "winman.h"
#include "verbtset.h"

namespace classcmd_local {

// Compared with entity names: AddBase refuses it as a base, and ClassVerbState uses it to switch
// off deriving from the global scope or opening its header.
constexpr char kGlobalScope[] = "::";

// A class's base connections, each with a reference.
std::vector<iBrowserEntity*> BasesOf(iBrowserEntity* cls) {
  iEntityList* list = nullptr;
  // GetBases reports success with 1. A null class, a failed query and a class without bases all
  // come back as an empty vector, so callers cannot tell them apart.
  if (!cls || cls->GetBases(&list) != 1 || !list) return {};
  std::vector<iBrowserEntity*> out;
  const long count = list->GetCount();
  for (long i = 0; i < count; ++i) {
    iUnknown* e = nullptr;
    // The reference GetAt hands out moves into the vector and is given back by ReleaseAll. Null
    // entries are skipped, so the result can be shorter than the count.
    if (list->GetAt(i, &e) && e) out.push_back(static_cast<iBrowserEntity*>(e));
  }
  list->Release();
  return out;
}

// Counterpart of BasesOf. Clearing the vector keeps a second call from releasing the same entities
// again.
void ReleaseAll(std::vector<iBrowserEntity*>* list) {
  for (iBrowserEntity* e : *list) e->Release();
  list->clear();
}

// "%d bases %s..." for more than one, else the first name.
std::string CountedNames(const std::vector<tEntityHolder>& list, const char* what) {
  // The list must not be empty, since front() is read at once; cAddBaseCmd::Execute checks this
  // before it builds its question.
  const std::string first = BrEntityName(list.front().Get());
  if (list.size() == 1) return first;
  char text[512];
  // Three classes starting with A give "3 classes A...". A very long name is cut at 511
  // characters.
  std::snprintf(text, sizeof text, "%d %s %s...", static_cast<int>(list.size()), what, first.c_str());
  return text;
}

}  // namespace classcmd_local

// ---- connecting bases ----

void cAddBaseCmd::AddEntity(iBrowserEntity* entity) {
  // One selection mechanism fills two lists: m_collecting decides whether an incoming class is a
  // future base or a class to be derived.
  if (m_collecting)
    AddBaseClass(entity);
  else
    cBrowserCommand::AddEntity(entity);
}

void cAddBaseCmd::AddBaseClass(iBrowserEntity* base) {
  if (!base) return;
  m_bases.emplace_back();
  m_bases.back().Set(base);
}

void cAddBaseCmd::Prepare() {
  // While the bases are being collected just their list is emptied, so that the derived classes
  // gathered by an earlier Route stay in place.
  if (m_collecting)
    m_bases.clear();
  else
    cBrowserCommand::Prepare();
}

int cAddBaseCmd::CollectBases(cAgent* agent) {
  // The flag has to surround the whole Run, because AddEntity and Prepare consult it when the
  // selection arrives. Run's ApplyAll leads to Execute, which then finds both lists.
  m_collecting = 1;
  const int result = Run(agent, 0);
  m_collecting = 0;
  return result;
}

int cAddBaseCmd::RunDialog(cAgent* agent) {
  m_collecting = 1;
  const int result = RunAddBaseDialog(this, agent);
  m_collecting = 0;
  // Set after a cancel as well as after OK. Execute reads it to skip the inheritance question and
  // to refuse an empty list of bases.
  fromDialog = 1;
  return result;
}

int cAddBaseCmd::FromArgs(cArgs* args) {
  if (!args || args->GetCount() != 3) {
    AssertionFailed("Connect Base takes three arguments", "browcom", 1019);
    return 0;
  }
  cStr name;
  if (!args->GetString(0, name)) AssertionFailed("Connect Base without the base's name", "browcom", 1022);
  iEntityList* list = nullptr;
  iBrowserEntity* base = nullptr;
  if (m_index && m_index->QueryTypeList(0, &list) == 0 && list) {
    // FindClass belongs to the class list, not to the general entity list, hence the cast; if it
    // fails, base stays null and nothing is changed.
    if (auto* classes = dynamic_cast<iClassList*>(list)) classes->FindClass(name.GetText(), &base);
    list->Release();
  }
  if (!base) return 0;
  // The base must be in m_bases before Execute runs; FindClass's own reference is given back right
  // after.
  AddBaseClass(base);
  base->Release();
  if (!args->GetInt(1, access)) AssertionFailed("Connect Base without the access", "browcom", 1035);
  if (!args->GetInt(2, virtualFlag)) AssertionFailed("Connect Base without the virtual flag", "browcom", 1036);
  Execute();
  // 1 says that the base was found and Execute was started, not that the connection was made.
  return 1;
}

int cAddBaseCmd::AddBase(cBrTypeWriter* cls, const char* baseName) {
  using namespace classcmd_local;
  if (!cls || !baseName || std::strcmp(baseName, kGlobalScope) == 0) return 0;
  // The Can... calls answer 0 for "allowed", the reverse of this method's own result.
  if (cls->CanNewBase() != 0) return 0;
  // A Java interface of that name becomes an implemented interface of a class that is none.
  bool implements = false;
  iBrowserEntity* derived = nullptr;
  if (cls->GetEntity(&derived) == kBrwOk && derived) {
    const cBrType* named = m_index ? m_index->Dictionary().FindType(baseName) : nullptr;
    // Kind 8 marks an interface. A class (kind other than 8) naming an interface implements it,
    // while an interface naming another interface has kind 8 on both sides and takes the ordinary
    // NewBase path.
    implements = derived->GetClassKind() != 8 && named && named->kind == 8;
    derived->Release();
  }
  cBrBase* base = nullptr;
  const uint32_t made = implements ? cls->NewImplementedInterface(&base) : cls->NewBase(&base);
  if (BrNegative(made) || !base) return 0;
  // The raw base record is wrapped in an entity so that the general entity writer can set its
  // name, access and storage. The reference from Handed is released at the end.
  iBrowserEntity* connection = (new cBrBaseEntity(&m_index->Writers(), base))->Handed();
  cCountedObject* w = nullptr;
  int result = 0;
  if (connection->GetWriter(&w) == 1 && w) {
    auto* writer = static_cast<cBrEntityWriter*>(static_cast<cBrWriterObject*>(w));
    // Both permissions are asked before anything is set, so a refused access or virtual setting
    // leaves the declaration unset. With virtualFlag 0 the storage check is skipped.
    const bool allowed = writer->CanSetAccess(access, 1) == 0 && (!virtualFlag || writer->CanSetStorage(2, 1) == 0);
    if (allowed && !BrNegative(writer->SetDeclaration(baseName)) && !BrNegative(writer->SetAccess(access))) {
      if (virtualFlag) writer->SetStorage(2);
      // The connection counts as added just when the commit succeeds; a refusal in any earlier
      // step leaves the result at 0.
      result = BrNegative(writer->Commit()) ? 0 : 1;
    }
    w->Release();
  }
  connection->Release();
  return result;
}

int cAddBaseCmd::DoEntity(cCountedObject* writer) {
  auto* cls = dynamic_cast<cBrTypeWriter*>(writer);
  if (!cls) return 0;
  // Stops at the first base that is not added. With bases A, B and C and B refused, A has already
  // been connected and C is not tried.
  for (const tEntityHolder& b : m_bases)
    if (!AddBase(cls, BrEntityName(b.Get()).c_str())) return 0;
  return 1;
}

int cAddBaseCmd::Execute() {
  using namespace classcmd_local;
  // The dialog's OK without a class picked connects nothing.
  if (fromDialog && m_bases.empty()) {
    MessageBeep(0xFFFFFFFF);
    return 0;
  }
  const sConfirmOptions options = BrConfirmOptions();
  const int derived = static_cast<int>(m_entities.size());
  // confirmMultiples 0 forbids working on several derived classes at once, 2 asks first, and other
  // values go on without this question.
  if (options.confirmMultiples == 0 && derived > 1) {
    MessageBeep(0xFFFFFFFF);
    return 0;
  }
  // Three derived classes with confirmMultiples 2 are asked about even after the dialog. The
  // inheritance setting asks for a single class too, unless the dialog's OK has already answered
  // it.
  if ((options.confirmMultiples == 2 && derived > 1) || (options.confirmInheritance && !fromDialog)) {
    // CountedNames reads the first element of both lists, so empty ones have to be turned away
    // here.
    if (m_bases.empty() || m_entities.empty()) {
      AssertionFailed("A base connection without its bases or classes", "addbcls", m_bases.empty() ? 249 : 250);
      return 0;
    }
    // With base A and derived classes B and C the question reads "Make A a base class of 2 classes
    // B...?".
    if (!BrAskYesNo("Make " + CountedNames(m_bases, "bases") + " a base class of " +
                    CountedNames(m_entities, "classes") + "?"))
      return 0;
  }
  // Opened after the questions, so that a refusal starts no undo step.
  cBrUndoStep step(m_index, kUndoAddBase);
  // The qualified call is essential: this class's own ApplyAll calls Execute, so an unqualified
  // one would recurse without end.
  return cBrowserCommand::ApplyAll();
}

// ---- creating classes ----

cCreateClassCmd::cCreateClassCmd(cSourceIndex* index, cAgent* agent) : m_index(index), m_agent(agent) {
  // The command keeps its own reference to the index for its lifetime; the destructor returns it
  // together with the one on the project commands.
  if (m_index) m_index->AddRef();
  m_project = BrProjectCommands(index);
}

cCreateClassCmd::~cCreateClassCmd() {
  if (m_newClass) m_newClass->Release();
  if (m_project) m_project->Release();
  if (m_index) m_index->Release();
}

bool cCreateClassCmd::CppMode() const { return m_index && m_index->IsNotTargetKind7() && edfiledlg::IsCppEdition(); }

int cCreateClassCmd::ChooseFile(const std::string& name, cFileSpec* out) {
  // New classes go beside the database.
  MakeDefaultSourceName(name.c_str(), out, CppMode() ? 0 : 2, m_index ? m_index->GetPath() : nullptr);
  return 1;
}

int cCreateClassCmd::GetTitle(std::string* out) {
  // Without selected classes the title is left untouched, so RunDialog hands an empty one to the
  // dialog.
  if (m_entities.empty()) return 0;
  *out = m_entities.size() == 1 ? "Create Derived Class of " + BrEntityName(m_entities.front().Get())
                                : "Create Multiply-Derived Class";
  return 1;
}

int cCreateClassCmd::RunDialog(cArgs* args) {
  std::string title;
  // Virtual, so a sibling command supplies its own caption here. The result can be ignored because
  // an empty title already says that there is none.
  GetTitle(&title);
  return RunAddClassDialog(this, args, title);
}

int cCreateClassCmd::FromArgs(cArgs* args) {
  if (!args || args->GetCount() != 2) {
    AssertionFailed("Add Class takes two arguments", "crecls", 122);
    return 0;
  }
  cStr name, file;
  if (!args->GetString(0, name)) AssertionFailed("Add Class without the class name", "crecls", 124);
  if (!args->GetString(1, file)) AssertionFailed("Add Class without the file", "crecls", 128);
  // GetText can be null, and a std::string must not be built from a null pointer.
  m_name = name.GetText() ? name.GetText() : "";
  if (file.GetLength()) {
    m_file.SetPath(file.GetText());
    // A named file is checked here, before Execute opens its undo step; a default file is checked
    // in Execute, once its name is known.
    if (m_project && m_project->CheckFileParse(file.GetText()) != 0) return 0;
  } else {
    // A file left over from an earlier call must not be reused: the cleared spec makes Execute
    // choose the default.
    m_file.Clear();
  }
  return Execute();
}

int cCreateClassCmd::Execute() {
  using namespace classcmd_local;
  if (!m_index) return 0;
  // The group is begun first: whatever fails below leaves it (empty or with what was done).
  cBrUndoStep step(m_index, kUndoAddClass);
  cStr path;
  if (m_file.GetKind() == cFileSpec::kNone) {
    // The choice is stored in m_file, so File() names the default file afterwards.
    ChooseFile(m_name, &m_file);
    m_file.GetPath(path);
    if (m_project && m_project->CheckFileParse(path.GetText()) != 0) return 0;
  } else if (!m_file.GetFullPath(path)) {
    // The full path could not be formed, so the message shows the path as it was given.
    cStr shown;
    m_file.GetPath(shown);
    BrMessageBox(std::string("'") + (shown.GetText() ? shown.GetText() : "") + "' is an invalid file name. ",
                 MB_ICONEXCLAMATION);
    return 0;
  }
  iClassCreator* creator = nullptr;
  if (m_index->NewClassCreator(&creator) != 0 || !creator) return 0;
  iBrowserEntity* created = nullptr;
  const int32_t made = creator->NewClass(&created);
  creator->Release();
  if (made != 0 || !created) return 0;
  {
    tBrWriterOf<cBrTypeWriter> writer(created);
    if (writer.Get()) {
      // The writer holder ends with this block. The extra reference keeps the class writer alive
      // for renaming, writing and connecting the bases.
      m_newClass = writer.Get();
      m_newClass->AddRef();
    }
  }
  created->Release();
  if (!m_newClass) return 0;
  // An invalid name is the writer's to report.
  if (BrNegative(m_newClass->Rename(m_name.c_str()))) {
    // Reset to null after the release, as the destructor releases whatever is still held here.
    m_newClass->Release();
    m_newClass = nullptr;
    return 0;
  }
  sBrLocation where;
  where.file = path;
  // The class goes into its file before its bases are connected. ApplyOne hands m_newClass to
  // AddBase, which refuses a null writer, so the writer is released after ApplyAll and not before.
  const bool inserted = m_newClass->CreateInFile(where) == kBrwOk;
  const int result = cBrowserCommand::ApplyAll();
  m_newClass->Release();
  m_newClass = nullptr;
  // The views learn of the class when the step commits; a class that could not be written is not
  // shown.
  if (inserted && m_agent) {
    cShowClassMsg show;
    show.kind = 1;
    show.name = m_name;
    step.Commit();
    m_agent->SendDown(&show);
  }
  return result;
}

int cCreateClassCmd::ApplyOne(iBrowserEntity* base) {
  // A fresh command brings the default access 1 and no virtual flag. Calling AddBase directly
  // bypasses Execute, so there is no question, and the change belongs to the surrounding "Add
  // Class" step.
  cAddBaseCmd add(m_index);
  add.AddBase(m_newClass, BrEntityName(base).c_str());
  // Success even for a refused base, so that it does not count as a failure of the class creation.
  return 1;
}

// ---- siblings ----

int cAddSiblingCmd::PrepareSibling() {
  using namespace classcmd_local;
  // RunDialog, Execute and the verb state all come through here. Once the name is remembered,
  // later calls return without looking up the bases again.
  if (m_prepared) return 1;
  if (m_entities.size() != 1) return 0;
  std::vector<iBrowserEntity*> bases = BasesOf(m_entities.front().Get());
  // A class with bases A and B has no single base to share and is refused, as is one without
  // bases.
  if (bases.size() != 1) {
    ReleaseAll(&bases);
    return 0;
  }
  cStr name;
  bases.front()->GetPlainName(&name, 0);
  m_baseName = name.GetText() ? name.GetText() : "";
  ReleaseAll(&bases);
  m_prepared = 1;
  return 1;
}

int cAddSiblingCmd::GetTitle(std::string* out) {
  char text[768];
  // The temporary string from BrEntityName lives until the end of this whole statement, so its
  // c_str() is valid during the formatting.
  std::snprintf(text, sizeof text, "Create Derived Class of %s (Sibling of %s)", m_baseName.c_str(),
                m_entities.empty() ? "" : BrEntityName(m_entities.front().Get()).c_str());
  *out = text;
  return 1;
}

int cAddSiblingCmd::RunDialog(cArgs* args) {
  // Has to come first: the base class's RunDialog asks GetTitle, which reads the remembered base
  // name.
  if (!PrepareSibling()) return 0;
  return cCreateClassCmd::RunDialog(args);
}

int cAddSiblingCmd::Execute() {
  // The count is tested again because PrepareSibling returns early once prepared and no longer
  // looks at the selection. Replayed arguments reach PrepareSibling for the first time here.
  if (m_entities.size() != 1 || !PrepareSibling()) return 0;
  return cCreateClassCmd::Execute();
}

int cAddSiblingCmd::ApplyOne(iBrowserEntity* selected) {
  using namespace classcmd_local;
  // The selected class is not itself a base of the new one; it supplies the base and the
  // attributes of that connection.
  std::vector<iBrowserEntity*> bases = BasesOf(selected);
  if (bases.empty()) return 1;
  if (bases.size() != 1) {
    ReleaseAll(&bases);
    return 0;
  }
  cStr name;
  bases.front()->GetPlainName(&name, 0);
  if (m_baseName != (name.GetText() ? name.GetText() : ""))
    AssertionFailed("The sibling's base is not the one remembered", "addsibcl", 127);
  cAddBaseCmd add(m_index);
  // The existing connection's access is copied for AddBase, which reads it from the command's
  // fields instead of taking it as an argument.
  access = add.access = bases.front()->GetAccess();
  const int code = bases.front()->GetStorage();
  // Storage codes 2 and 3 both count as virtual: code 3 gives 1, code 1 gives 0.
  virtualFlag = add.virtualFlag = code == 2 || code == 3 ? 1 : 0;
  // Access and storage have to be read before this point, since it releases the connection they
  // come from.
  ReleaseAll(&bases);
  return add.AddBase(m_newClass, m_baseName.c_str());
}

// ---- base connections ----

int cSetBaseAttrsCmd::FromArgs(cAgent* target, cArgs* args) {
  m_target = target;
  // Gathers the selected connections from the target; Execute has nothing to work on without it.
  Route(target);
  if (!args || args->GetCount() != 2) {
    AssertionFailed("Edit Base Attributes takes two arguments", "setbasat", 89);
    return 0;
  }
  if (!args->GetInt(0, access)) AssertionFailed("Edit Base Attributes without the access", "setbasat", 90);
  if (!args->GetInt(1, virtualCode)) AssertionFailed("Edit Base Attributes without the virtual code", "setbasat", 91);
  return Execute();
}

int cSetBaseAttrsCmd::RunDialog(cAgent* target, cArgs* args) {
  m_target = target;
  // Routed before the dialog opens, so that the selected connections are already in the command it
  // receives.
  Route(target);
  return RunEditBaseDialog(this, args);
}

int cSetBaseAttrsCmd::Execute() {
  cBrUndoStep step(m_index, kUndoEditBaseAttributes);
  return cBaseConnCommand::ApplyAll();
}

int cSetBaseAttrsCmd::DoBaseConn(cCountedObject* writer) {
    auto* w = dynamic_cast<cBrEntityWriter*>(writer);
  if (!w) return 0;
  // Zero means "leave as it is". With access 0 and virtualCode 2 just the storage is checked and
  // set, and both checks precede the first change.
  if (access && w->CanSetAccess(access, 1) != 0) return 0;
  if (virtualCode && w->CanSetStorage(virtualCode, 1) != 0) return 0;
  if (access && BrNegative(w->SetAccess(access))) return 0;
  if (virtualCode && BrNegative(w->SetStorage(virtualCode))) return 0;
  // One commit covers both attributes, so they are written together.
  return BrNegative(w->Commit()) ? 0 : 1;
}

int cDeleteBaseConnCmd::Execute() {
  const int count = static_cast<int>(m_connections.size());
  std::string question;
  if (count > 1) {
    question = "Delete " + std::to_string(count) + " base connections?";
  } else if (count == 1) {
    cStr name;
    m_connections.front()->GetPlainName(&name, 0);
    question = std::string("Delete base connection to ") + (name.GetText() ? name.GetText() : "") + "?";
  }
  // Asked ahead of the undo step, so that a "no" leaves no step behind. The last argument carries
  // the inheritance setting.
  if (!BrConfirm(question, count, BrConfirmOptions().confirmInheritance != 0)) return 0;
  cBrUndoStep step(m_index, kUndoDeleteBase);
  return cBaseConnCommand::ApplyAll();
}

int cDeleteBaseConnCmd::DoBaseConn(cCountedObject* writer) {
  // A writer of another kind is passed over and still counts as done.
  if (auto* w = dynamic_cast<cBrEntityWriter*>(writer)) w->Remove();
  return 1;
}

int cReplaceBaseCmd::Execute() {
  const std::string undoName = BrUndoName(kUndoReplaceBase);
  const sConfirmOptions options = BrConfirmOptions();
  const int count = static_cast<int>(m_connections.size());
  // The same rule as for adding bases: 0 refuses several connections with a beep, 2 asks about
  // them.
  if (options.confirmMultiples == 0 && count > 1) {
    MessageBeep(0xFFFFFFFF);
    return 0;
  }
  if ((options.confirmMultiples == 2 && count > 1) || options.confirmInheritance) {
    std::string question;
    if (count > 1) {
      // Three connections give "Replace Base Connection: 3 classes ?".
      question = undoName + ": " + std::to_string(count) + " classes ?";
    } else if (count == 1) {
      cStr name;
      m_connections.front()->GetPlainName(&name, 0);
      question = undoName + " " + (name.GetText() ? name.GetText() : "");
    } else {
      AssertionFailed("A base replacement without connections", "repbcls", 58);
      return 0;
    }
    if (!BrAskYesNo(question)) return 0;
  }
  cBrUndoStep step(m_index, kUndoReplaceBase);
  return cBaseConnCommand::ApplyAll();
}

int cReplaceBaseCmd::DoBaseConn(cCountedObject* writer) {
  auto* w = dynamic_cast<cBrEntityWriter*>(writer);
  // Only the declared name is replaced; access and storage are not set here. The caller has to
  // fill newBase before Execute.
  if (!w || BrNegative(w->SetDeclaration(newBase.c_str()))) return 0;
  return BrNegative(w->Commit()) ? 0 : 1;
}

// ---- navigation ----

bool BrShowLocation(iBrowserEntity* entity, bool findOnly, std::pair<std::string, long>* where) {
  cSrcLocation at;
  // An entity counts as having a place when the query answers 1 and the path is not empty.
  // Otherwise `where` is left unwritten.
  if (!entity || entity->GetDeclarationLocation(&at) != 1 || !at.HasFile() || !*at.GetPath()) return false;
  long line = at.GetLine();
  // The place is an offset into its file: the line of its first word.
  if (at.GetMode() == cSrcLocation::kModeExtentLine) line = BrLineOfOffset(at.GetPath(), line);
  // A location without a mode has no usable line, whatever number it carries: mode none with 40
  // becomes -1, and so does a line of 0.
  if (at.GetMode() == cSrcLocation::kModeNone || line < 1) line = -1;
  *where = {at.GetPath(), line};
  if (findOnly) return true;
  auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  // Still true: the place was found and stored, even though no buffer service is there to open it.
  if (!buffers) return true;
  buffers->OpenFile(at.GetPath(), 0x767, static_cast<int32_t>(line), nullptr);
  buffers->Release();
  return true;
}

void cShowHeaderCmd::ShowClass(iBrowserEntity* cls) {
  std::pair<std::string, long> where;
  // The list grows just for classes with a place, which is how RunClassVerb recognises that no
  // header was found.
  if (BrShowLocation(cls, findOnly, &where)) opened.push_back(where);
}

void cShowSourceCmd::ShowMember(iBrowserEntity* member) {
  std::pair<std::string, long> where;
  if (!BrShowLocation(member, countOnly, &where)) return;
  ++count;
  opened.push_back(where);
}

int cShowSourceCmd::RunFrom(cAgent* agent) {
  // Members arrive through AddMember during Run, so the count has to start from 0 before it.
  count = 0;
  Run(agent, 0);
  return count;
}

bool cQueryImplementorsCmd::WordOffered(cAgent* target) {
  if (!target) return false;
  cQueryWordMsg query;
  target->SendDown(&query);
  // The query is sent without `execute`, so this merely finds out whether a view answers; the word
  // itself is not requested.
  return query.GetAnswer() != nullptr;
}

int cQueryImplementorsCmd::Run(cAgent* target) {
  if (!target) return 0;
  cQueryWordMsg query;
  target->SendDown(&query);
  if (!query.GetAnswer()) return 0;
  // Second stage: the view that answered gets the same message again, directly and with `execute`
  // set, and fills in the word.
  query.execute = 1;
  query.SendToAnswer();
  name = query.text;
  return ShowImplementors(name);
}

int cQueryImplementorsCmd::ShowImplementors(const std::string& token) {
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  if (!set) return 0;
  // A view made without being shown still takes the command target when its frame is created:
  // the view the query came from gets it back when the implementors' window closes again.
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  // Has to be read before ShowView, which can move the focus to the new view.
  cAgent* before = executor ? executor->GetFocusAgent() : nullptr;
  cShowViewMsg show;
  show.kind = kViewImplementors;
  show.mode = 2;
  set->ShowView(&show);
  set->Release();
  PlugView* view = show.answer;
  if (!view) {
    if (executor) executor->Release();
    return 0;
  }
  // The members are looked up in the parse information: a source saved since its last parse is
  // parsed again first, so that the places shown are where the members are now.
  if (iProjectCommands* project = BrProjectCommands(BrDocumentIndex())) {
    project->CheckParseInfo(1);
    project->Release();
  }
  cQueryImplementorsMsg query;
  query.token = token;
  // The query may tell the user something in a message box, and the program can be ended while
  // the box is up: the view is gone with its frame then, and nothing of it may be touched.
  HWND viewWindow = view->GetWindow();
  // Both window handles are taken before the query is sent, because afterwards the view may no
  // longer exist to be asked for them.
  HWND viewFrame = viewWindow ? GetAncestor(viewWindow, GA_ROOT) : nullptr;
  view->SendDown(&query);
  // IsWindow needs just the handle, so it can tell that the frame is gone without touching the
  // view. The executor is independent of that frame and is still released.
  if (viewFrame && !IsWindow(viewFrame)) {
    if (executor) executor->Release();
    return 1;
  }
  if (executor) {
    // The focus goes back only while the implementors view still holds it; if it has moved
    // elsewhere meanwhile, it stays there.
    if (query.done && before && executor->GetFocusAgent() == view) executor->SetFocusAgent(before);
    executor->Release();
  }
  // WM_CLOSE is posted, not sent, so the frame closes from the message loop after this call. A
  // view that is not floating keeps its frame, which it may share with other views.
  if (query.done) {
    // The view was only needed for the query: its frame goes.
    if (viewFrame && view->Record().floating) PostMessageA(viewFrame, WM_CLOSE, 0, 0);
  }
  return 1;
}

// ---- the verbs ----

namespace classcmd_local {

// Runs a class-creation command: the dialog without recorded arguments (the request fails when
// it is cancelled), else the arguments.
void RunCreate(cCreateClassCmd* command, cVerbRequest* request) {
  if (!request->args) {
    // The arguments are created before the dialog runs, so that its OK can record the name and
    // file in the request for a later replay.
    request->args = new cArgs;
    if (!command->RunDialog(request->args)) request->result = 1;
    return;
  }
  command->FromArgs(request->args);
}

}  // namespace classcmd_local

void RunClassVerb(int verb, cVerbRequest* request, cAgent* target) {
  using namespace classcmd_local;
  cSourceIndex* index = BrDocumentIndex();
  if (!index || !target) {
    request->result = 1;
    return;
  }
  switch (verb) {
    case 2: {
      // No Route here, unlike the derived and sibling verbs: the command stays without selected
      // classes, so the new class gets no bases.
      cCreateClassCmd command(index, target);
      RunCreate(&command, request);
      break;
    }
    case 3: {
      cCreateClassCmd command(index, target);
      command.Route(target, 0);
      RunCreate(&command, request);
      break;
    }
    case 17: {
      cAddSiblingCmd command(index, target);
      command.Route(target, 0);
      RunCreate(&command, request);
      break;
    }
    case 5: {
      cAddBaseCmd command(index);
      command.Route(target, 0);
      // Recorded arguments replace the dialog; the derived classes come from the current selection
      // in both cases.
      if (request->args) {
        if (!command.FromArgs(request->args)) request->result = 1;
        break;
      }
      cBrowserDocObject* doc = CurrentBrowserDocument();
      if (!doc || !doc->Agent()) {
        request->result = 1;
        break;
      }
      if (!command.RunDialog(doc->Agent())) {
        request->result = 1;
        break;
      }
      // The order name, access, virtual flag is the one FromArgs reads back. It takes a single
      // base, so the first one is recorded, and this happens before Execute.
      if (!command.Bases().empty()) {
        request->args = new cArgs;
        request->args->AddString(BrEntityName(command.Bases().front().Get()).c_str());
        request->args->AddInt(command.access);
        request->args->AddInt(command.virtualFlag);
      }
      command.Execute();
      break;
    }
    case 4: {
      cShowHeaderCmd command;
      // The files are opened during Run itself, as AddEntity shows a class as soon as it arrives.
      command.Run(target, 0);
      if (command.opened.empty()) request->result = 1;
      break;
    }
    case 6: {
      cDeleteBaseConnCmd command(index);
      if (!command.Run(target)) request->result = 1;
      break;
    }
    case 7: {
      cSetBaseAttrsCmd command(index);
      // As with class creation, missing arguments mean the dialog, which receives a fresh list;
      // otherwise the recorded values are applied to the target's selection.
      if (!request->args) {
        request->args = new cArgs;
        if (!command.RunDialog(target, request->args)) request->result = 1;
      } else {
        command.FromArgs(target, request->args);
      }
      break;
    }
    default:
      request->result = 1;
  }
}

void ClassVerbState(int verb, cVerbRequest* request, cAgent* target) {
  using namespace classcmd_local;
  bool enabled = !BrEnvironmentBusy() && BrDocumentIndex() && target;
  if (enabled && verb == 3) {
    cCreateClassCmd command(BrDocumentIndex(), target);
    // The state is found by gathering the selection with a temporary command that is not executed,
    // so nothing is changed.
    enabled = command.Route(target, 0) && !command.Entities().empty();
    // One global scope among the selected entities disables the verb for the whole selection, even
    // beside ordinary classes.
    for (const tEntityHolder& e : command.Entities())
      if (BrEntityName(e.Get()) == kGlobalScope) enabled = false;
  } else if (enabled && verb == 17) {
    cAddSiblingCmd command(BrDocumentIndex(), target);
    enabled = command.Route(target, 0) && command.PrepareSibling();
  } else if (enabled && verb == 5) {
    cAddBaseCmd command(BrDocumentIndex());
    enabled = command.Route(target, 0) && !command.Entities().empty();
  } else if (enabled && verb == 4) {
    // Exactly one selected class, not the global scope.
    cCreateClassCmd command(BrDocumentIndex(), target);
    // A class-creation command serves as a plain collector here: cShowHeaderCmd would open the
    // files while its entities arrive.
    enabled = command.Route(target, 0) && command.Entities().size() == 1 &&
              BrEntityName(command.Entities().front().Get()) != kGlobalScope;
  } else if (enabled && (verb == 6 || verb == 7)) {
    // Deleting and editing need a base connection, so a view below the target has to answer for
    // one.
    cFindLinkTargetMsg find;
    target->SendDown(&find);
    enabled = find.GetAnswer() != nullptr;
  }
  // 2 reports an enabled verb, 1 a disabled one. A verb without a branch above, such as 2, depends
  // on the common condition alone.
  request->result = enabled ? 2 : 1;
}
