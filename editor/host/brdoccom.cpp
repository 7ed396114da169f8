// The document verbs: adding files, updating and parsing the project (see brdoccom.h).
#include "brdoccom.h"

#include "apphost.h"
#include "args.h"
#include "browapp.h"
#include "brdocobj.h"
#include "dbgutil.h"
#include "plugview.h"
#include "projcmds.h"
#include "pvwinset.h"
#include "quilltrace.h"
#include "srcindex.h"

namespace brdoccom_local {

// This name goes to AssertionFailed as the source tag, together with a number.
constexpr char kDocComSource[] = "brdoccom";

cModeHostServices* DocComHost() {
  // The void pointer is first cast to iHostServices, the interface asked for, and only then down
  // to cModeHostServices, so any base offset is applied correctly. The reference is dropped before
  // returning, so callers get a borrowed pointer and must not release it.
  auto* host = static_cast<cModeHostServices*>(static_cast<iHostServices*>(GetAppInterface(kIidHostServices)));
  if (host) host->Release();
  return host;
}

bool DocComBusy() {
  // With no host services the answer is false, so the verbs that depend on it stay enabled.
  cModeHostServices* host = DocComHost();
  return host && host->GetMode() != 0;
}

cSourceIndex* DocComSourceIndex() {
  cBrowserDocObject* doc = CurrentBrowserDocument();
  return doc ? doc->SourceIndex() : nullptr;
}

iProjectCommands* DocComProject() {
  cBrowserDocObject* doc = CurrentBrowserDocument();
  void* out = nullptr;
  // QueryInterface on the document can return kQuillOk with a null pointer when the component is
  // not there, hence the separate test of out.
  if (!doc || doc->QueryInterface(kIidBrowserParse, &out) != kQuillOk || !out) return nullptr;
  auto* project = static_cast<iProjectCommands*>(out);
  project->Release();  // the document owns it
  return project;
}

cAgent* DocComWindowSetAgent() {
  cBrowserDocObject* doc = CurrentBrowserDocument();
  if (!doc) {
    // Having no document is asserted here, whereas a document without a window set just gives
    // null.
    AssertionFailed("No document for the view", kDocComSource, 416);
    return nullptr;
  }
  return doc->WindowSet() ? doc->WindowSet()->GetAgent() : nullptr;
}

void DocComShowKind(uint16_t kind, uint32_t createNew) {
  cAgent* agent = DocComWindowSetAgent();
  if (!agent) return;
  // The message lives on the stack, so it is valid only for the length of the HandleMessage call.
  cShowViewMsg msg;
  msg.kind = kind;
  msg.createNew = createNew;
  agent->HandleMessage(&msg);
}

void DocComAddFile(void*, cVerbRequest* request) {
  cSourceIndex* index = DocComSourceIndex();
  iProjectCommands* project = DocComProject();
  if (!index || !project) return;
  // Without arguments, AddFiles runs with flag 1 on a new list, which stays in the request
  // afterwards. The result is 2 if the first string in that list is non-empty and 1 otherwise.
  // With arguments present, the given list is used with flag 0 and the result is left alone.
  if (!request->args) {
    request->args = new cArgs;
    project->AddFiles(request->args, 1);
    cStr first;
    request->result = request->args->GetString(0, first) && first.GetLength() ? 2 : 1;
  } else {
    project->AddFiles(request->args, 0);
  }
}

void DocComUpdateAll(void*, cVerbRequest* request) {
  iProjectCommands* project = DocComProject();
  if (!project) return;
  // Only a negative return counts as failure. Zero or more leaves the request's result as it was.
  if (project->Update(0) < 0) request->result = 1;
}

void DocComParseAll(void*, cVerbRequest* request) {
  iProjectCommands* project = DocComProject();
  if (!project) return;
  // Marking has to come before Update, which then works on the marked files. If marking returns
  // -1, say, the result becomes 1 and Update is not run.
  if (project->MarkAllForParse(0) < 0) {
    request->result = 1;
    return;
  }
  if (project->Update(0) < 0) request->result = 1;
}

void DocComOpenClassEditor(void*, cVerbRequest*) { DocComShowKind(kViewClassEditor, 0); }
void DocComOpenHierarchyEditor(void*, cVerbRequest*) { DocComShowKind(kViewHierarchy, 0); }
void DocComOpenProjectEditor(void*, cVerbRequest*) { DocComShowKind(kViewProject, 0); }

void DocComNewClassEditor(void*, cVerbRequest*) {
  // The two verbs that pass createNew as 1 do nothing without a source index. The open verbs above
  // pass 0 and make no such test.
  if (DocComSourceIndex()) DocComShowKind(kViewClassEditor, 1);
}
void DocComNewHierarchyEditor(void*, cVerbRequest*) {
  if (DocComSourceIndex()) DocComShowKind(kViewHierarchy, 1);
}

void DocComBuildProject(void*, cVerbRequest*) {}

void DocComSaveProject(void*, cVerbRequest* request) {
  cStr name;
  // The name stays empty if there is no project or it has no file name yet, and that emptiness
  // picks the save path below.
  if (iProjectCommands* project = DocComProject()) project->GetFileName(&name);
  iProjectCommands* project = DocComProject();
  if (!project) return;
  int32_t saved;
  // A project that has a name is saved with a null path and flag 0, and the request's arguments
  // are not looked at. An unnamed one takes its path from the first argument if there is a list,
  // otherwise it is saved with flag 1 and a new list.
  if (!name.GetLength()) {
    if (!request->args) {
      request->args = new cArgs;
      saved = project->Save(nullptr, 1, request->args);
    } else {
      cStr given;
      request->args->GetString(0, given);
      saved = project->Save(given.GetText(), 0, nullptr);
    }
  } else {
    saved = project->Save(nullptr, 0, nullptr);
  }
  // Any non-zero value is a failure here, unlike the update and parse verbs, which test for
  // negative values.
  if (saved != 0) {
    if (cBrowserApp* app = TheBrowserApp())
      app->DoMessageBox("Project save failed", MB_OK, 0);
    else
      MessageBoxA(nullptr, "Project save failed", "Browser", MB_OK | MB_ICONEXCLAMATION);
    request->result = 1;
  }
}

void DocComGlobalUndo(void*, cVerbRequest*) {
  cSourceIndex* index = DocComSourceIndex();
  if (!index) return;
  index->UndoGlobalChange();
  // FinishChange closes the change after the undo, just as it does after the database reads in
  // brdocobj.cpp.
  index->FinishChange();
}

// State handlers answer through the result: 2 for enabled, 1 for disabled.
void DocComEnabledUnlessBusy(void*, cVerbRequest* request) { request->result = DocComBusy() ? 1 : 2; }
void DocComAlwaysEnabled(void*, cVerbRequest* request) { request->result = 2; }
void DocComAlwaysDisabled(void*, cVerbRequest* request) { request->result = 1; }

void DocComGlobalUndoState(void*, cVerbRequest* request) {
  cSourceIndex* index = DocComSourceIndex();
  if (!index) return;
  cStr description;
  // The text is built from the pending change: a description of "Rename" gives "Und&o Rename",
  // with the ampersand marking the menu's access key. Without a source index the result and text
  // are left untouched.
  if (index->GetUndoDescription(&description)) {
    request->result = 2;
    request->text = "Und&o ";
    request->text += description.GetText();
  } else {
    request->result = 1;
    request->text = "Can't Und&o Global";
  }
}

// Each row holds a verb number, the handler that carries it out and the handler that reports its
// state, which may be null. The table is handed out as a bare pointer without a length, so the
// zero row must stay last.
const sVerbHandler kDocComHandlers[] = {
    {201, DocComAddFile, DocComEnabledUnlessBusy},
    {202, DocComUpdateAll, DocComEnabledUnlessBusy},
    {210, DocComParseAll, DocComEnabledUnlessBusy},
    {203, DocComOpenClassEditor, DocComAlwaysEnabled},
    {204, DocComOpenHierarchyEditor, DocComAlwaysEnabled},
    {205, DocComOpenProjectEditor, nullptr},
    {206, DocComBuildProject, DocComAlwaysDisabled},
    {207, DocComSaveProject, nullptr},
    {209, DocComGlobalUndo, DocComGlobalUndoState},
    {139, DocComNewClassEditor, DocComAlwaysEnabled},
    {140, DocComNewHierarchyEditor, DocComAlwaysEnabled},
    {0, nullptr, nullptr},
};

}  // namespace brdoccom_local

const sVerbHandler* DocumentVerbHandlers() { return brdoccom_local::kDocComHandlers; }
