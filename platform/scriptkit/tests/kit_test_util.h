// Helpers of the kit's tests: an instance with the test set, compiling, running, capturing output.
#pragma once

#include <string>
#include <vector>

#include "pf/scriptkit.h"
#include "testset/kittestset.h"

namespace kittest {

struct KitFixtureState {
  ebHINSTANCE instance = 0;
  std::string output;
};

inline KitFixtureState& KitState() {
  static KitFixtureState s;
  return s;
}

// An instance with the test set whose callbacks and errors write into KitState().output.
inline ebHINSTANCE StartKit() {
  KitState().output.clear();
  ResetObjects();  // object numbers start at #1 in every case, whatever ran before
  SetSink([](const std::string& line) { KitState().output += line; });
  int status = -1;
  ebHINSTANCE inst = ebInit(7, 0, &status);
  ebSendMessage(inst, ebMSG_SETERRORCALLBACK, 0, reinterpret_cast<LPARAM>(&PrintError));
  RegisterTestSet(inst);
  KitState().instance = inst;
  return inst;
}


// Runs an entry without arguments; answers the kit's code.
inline long RunEntry(ebHINSTANCE inst, const ebSCRIPTIMAGE& image, const char* entry = "main", void* attach = nullptr) {
  ebHSCRIPT script = 0;
  long code = ebCreateScript(inst, &image, &script);
  if (code) return code;
  ebENTRY e{entry, 0, nullptr};
  ebHTHREAD th = 0;
  code = ebCreateThread(script, &e, 4, &th);
  if (!code) {
    ebSendMessage(th, ebMSG_SETPOINTER, 0, reinterpret_cast<LPARAM>(attach));
    code = ebStartThread(th);
    ebDestroyThread(th);
  }
  ebDestroyScript(script);
  return code;
}

// Compiles and runs main; answers the code (or -1 when it did not compile).
inline long CompileAndRun(ebHINSTANCE inst, const std::string& src) {
  ebSCRIPTIMAGE image{};
  if (!Compile(inst, src, image)) return -1;
  long code = RunEntry(inst, image);
  FreeImage(image);
  return code;
}

}  // namespace kittest
