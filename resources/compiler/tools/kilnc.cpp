// kilnc: the resource compiler as a console program, a thin driver over the library's DOCOMPILE.
// Takes the compiler's own command line; diagnostics go to standard error as
//   file(line) : error|warning N: text
// and the exit status is the compiler's result (0 success, 1 failure).
#include <windows.h>

#include <cstdio>

#include "editoriface.h"

PF_BEGIN_C
int DOCOMPILE(int argc, char** argv);
IEditorInterface* SETEDITORINTERFACE(IEditorInterface* pi);
PF_END_C

namespace {
class Console : public IEditorInterface {
 public:
  void OnResourceCompiled(const NAMEORID&, const NAMEORID&, void*, ULONG, USHORT, void*, ULONG,
                          RESOURCEPOSITION*) override {}
  void OnDefine(char*, char*, RESOURCEPOSITION*) override {}
  void PreCompile() override {}
  void PostCompile() override {}
  int ReportProgress(LONG) override { return 0; }
  void ReportOutput(char* text) override { fputs(text, stdout); }
  void ReportMessage(tToolMsg* m) override {
    const char* kind = m->msgType == 1 ? "warning" : (m->msgType == 4 ? "info" : "error");
    if (m->fileName && *m->fileName && m->lineNumber >= 0)
      fprintf(stderr, "%s(%ld) : %s %d: %s\n", m->fileName, static_cast<long>(m->lineNumber), kind, m->msgNumber,
              m->msgText);
    else
      fprintf(stderr, "%s %d: %s\n", kind, m->msgNumber, m->msgText);
  }
  void ReportTarget(char*) override {}
  void ReportFile(char*, int) override {}
  void ReportActivity(tToolData*) override {}
};
}  // namespace

int main(int argc, char** argv) {
  Console console;
  SETEDITORINTERFACE(&console);
  return DOCOMPILE(argc, argv);
}
