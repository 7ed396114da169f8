// The data view (kind 5): the variables of a data context, one a line with its name, type and
// value. The Java form lists the data of the Java program's current frame as the Java debug
// engine gives it (its title the frame's method); the native form and walking into objects and
// arrays are not built yet: a native session's data view stays empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbg/viewmgr.h"

namespace DataWin {
// One item of the Java data list.
struct JavaItem {
  std::string name, type, value;
  bool inScope = true;
};
// The Java program's data now: whether it stands (stopped), the method shown and its items.
struct JavaData {
  bool stopped = false;
  std::string title;
  std::vector<JavaItem> items;
};
// The host's Java session: whether the session is a Java one, and the current frame's data.
// Without a source the view takes the native form.
struct JavaSource {
  std::function<bool()> active;
  std::function<JavaData()> data;
};
void SetJavaSource(JavaSource source);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
}  // namespace DataWin
