// The application events (interface 17): each event runs the sub of its name in the macro named
// "Application", when that macro defines it.
#pragma once

#include "quillcomp.h"

class cAppEvents final : public tQuillComponent<iAppEvents> {
 public:
  cAppEvents() : tQuillComponent("application events", kIidAppEvents) {}
  void RaiseStart() override { OnStart(); }
  void RaiseExit() override { OnExit(); }
  void RaiseNewProject() override { OnNewProject(); }
  void RaiseBackupFile(const char* directory, const char* file) override { OnBackupFile(directory, file); }

  // 0 when the event's sub ran, 1 when there was nothing to run.
  int OnStart() { return Run("OnStart", nullptr, nullptr); }
  int OnExit() { return Run("OnExit", nullptr, nullptr); }
  int OnNewProject() { return Run("OnNewProject", nullptr, nullptr); }
  int OnBackupFile(const char* directory, const char* file) { return Run("OnBackupFile", directory, file); }

 private:
  int Run(const char* entry, const char* directory, const char* file);
};
