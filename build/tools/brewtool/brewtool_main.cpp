// brewtool's entry: the "javac" row's tool DLL names itself and runs the adapter.
#include <windows.h>

#include "brewtool.h"
#include "dllshell.h"

int main(int argc, char** argv) {
  tToolData data{};
  data.Activity = const_cast<char*>("Compiling");
  data.Title = const_cast<char*>("Java compiler adapter (javac)");
  data.Copyright = const_cast<char*>("Copyright (C) Vantorix Corporation. All rights reserved.");
  data.ToolVersion = 0;
  dllshell_activity(&data);
  return brewtool::Compile(argc, argv);
}
