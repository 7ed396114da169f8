// The host's change notices of the browser database, and the recording notifier (see brnotify.h).
#include "brnotify.h"

#include "brmodel.h"

void cBrRecordingNotify::NotifyChange(int phase, int code) {
  lines.push_back("change " + std::to_string(phase) + " " + std::to_string(code));
}

void cBrRecordingNotify::NotifyType(int phase, cBrType* type) {
  lines.push_back("type " + std::to_string(phase) + " " + (type ? type->name.GetText() : "-"));
}

void cBrRecordingNotify::NotifyHierarchy(int phase) { lines.push_back("hierarchy " + std::to_string(phase)); }

void cBrRecordingNotify::NotifyEnd() { lines.push_back("end"); }
