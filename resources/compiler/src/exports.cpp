// The three exports of the compiler library and the adapters that route tool reports to the
// editor's interface object.
#include <windows.h>

#include "kiln.h"

namespace {

// One object per compile. A host may call the setters and AddSymbol before DOCOMPILE; a second
// DOCOMPILE in the same load starts from a fresh object again.
std::unique_ptr<kiln::Kiln> g_state;
IEditorInterface* g_editor = nullptr;
tToolCallbacks* g_callbacks = nullptr;

kiln::Kiln& State() {
  if (!g_state || g_state->used) {
    g_state = std::make_unique<kiln::Kiln>();
  }
  g_state->pEditorInterface = g_editor;
  g_state->pCallbacks = g_callbacks;
  return *g_state;
}

int SvcIsSymbolDefined(char* name) { return State().SvcIsSymbolDefined(name); }
int SvcQuerySymbolTable(char* name, char** value) { return State().SvcQuerySymbolTable(name, value); }
int SvcAddSymbol(char* name, char* value) { return State().SvcAddSymbol(name, value); }
void SvcHalt() {
  if (g_state) g_state->SvcHalt();
}

int SendReportProgress(LONG line) { return g_editor ? g_editor->ReportProgress(line) : 0; }
void SendReportOutput(const char* text) {
  if (g_editor) g_editor->ReportOutput(const_cast<char*>(text));
}
void SendReportMessage(const tToolMsg* msg) {
  if (g_editor) g_editor->ReportMessage(const_cast<tToolMsg*>(msg));
}
void SendReportTarget(const char* name, tTargetType) {
  if (g_editor) g_editor->ReportTarget(const_cast<char*>(name));
}
void SendReportFile(const char* name, int level) {
  if (g_editor) g_editor->ReportFile(const_cast<char*>(name), level);
}
void SendReportActivity(const tToolData* data) {
  if (g_editor) g_editor->ReportActivity(const_cast<tToolData*>(data));
}

}  // namespace

extern "C" PFAPI int DOCOMPILE(int argc, char** argv) {
  kiln::Kiln& k = State();
  int r = k.DoCompile(argc, argv);
  return r;
}

// Answers its argument, as the resource editor's declaration expects.
extern "C" PFAPI tToolCallbacks* SETCALLBACKS(tToolCallbacks* p) {
  g_callbacks = p;
  if (p) {
    p->ReportProgress = SendReportProgress;
    p->ReportOutput = SendReportOutput;
    p->ReportMessage = SendReportMessage;
    p->ReportTarget = SendReportTarget;
    p->ReportFile = SendReportFile;
    p->ReportActivity = SendReportActivity;
  }
  State();
  return p;
}

extern "C" PFAPI IEditorInterface* SETEDITORINTERFACE(IEditorInterface* pi) {
  g_editor = pi;
  if (pi) {
    pi->IsSymbolDefined = SvcIsSymbolDefined;
    pi->QuerySymbolTable = SvcQuerySymbolTable;
    pi->AddSymbol = SvcAddSymbol;
    pi->Halt = SvcHalt;
  }
  State();
  return pi;
}

PF_EXPORTS_BEGIN
PF_EXPORT(1, "DOCOMPILE", DOCOMPILE)
PF_EXPORT(2, "SETCALLBACKS", SETCALLBACKS)
PF_EXPORT(3, "SETEDITORINTERFACE", SETEDITORINTERFACE)
PF_EXPORTS_END
