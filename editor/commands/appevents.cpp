// The application events, each running the sub of its name in the "Application" macro (see
// appevents.h).
#include "appevents.h"

#include "args.h"
#include "macroman.h"
#include "verbexec.h"

int cAppEvents::Run(const char* entry, const char* directory, const char* file) {
  cMacroManager* macros = TheMacroManager();
  cMacroScript* script = macros ? macros->FindMacroByName("Application") : nullptr;
  if (!script || !script->HasEntryPoint(entry)) {
    QuillTrace("events: Application.%s (no handler)", entry);
    return 1;
  }
  cArgs args;
  if (directory || file) {
    args.AddString(directory ? directory : "");
    args.AddString(file ? file : "");
  }
  QuillTrace("events: Application.%s", entry);
  script->Run(TheVerbExecutor(), entry, &args);
  return 0;
}
