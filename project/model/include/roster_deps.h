// Dependency roots (one per source, with the current and the previous list of what it included)
// and the project's dependency file.
#pragma once

#include <windows.h>

struct DependencyEntry {
  DependencyEntry* next;
  char* name;  // as reported, without a leading ".\"
  bool isNew;
};

struct DependencyRoot {
  DependencyRoot* next;
  DependencyEntry* current;
  DependencyEntry* previous;
  bool hasPrevious;
  char* name;  // upper case
  bool changed;
};

PF_BEGIN_C
PFAPI DependencyRoot* ADDROOT(const char* source);
PFAPI DependencyEntry* ADDDEP(DependencyRoot* root, const char* file);
PFAPI BOOL CHECKDEPS(void);
PFAPI void clearReps(void);
PFAPI void FREEDEPS(void);
PFAPI BOOL READDEPS(const char* path, int setSettingsChanged);
PFAPI int OldReadDeps(const char* path, int setSettingsChanged);
PFAPI BOOL GENDEPS(const char* path, const char* outputDir, int depth, const char* const* subProjects);
PFAPI BOOL addDepsToProject(int all);
PF_END_C

namespace roster {
PFAPI DependencyRoot* DependencyRoots();
PFAPI void ForgetDependency(const char* name);
// Whether the project's output or precompiled-header folder changed since the dependency file
// was written or read (its rules then name other files than the makefile builds).
PFAPI bool DependencyTargetsMoved();
}  // namespace roster
