// The native objects behind the test script objects TESTOBJECT (type 666) and TEST2OBJECT (type
// 777) of the library's object resources 400 and 410, for the tests and golden runs that give
// macros script objects: each member sits at the place the resource gives it, reports its call
// with its arguments as one line and gives its results back.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "scobext.h"

namespace scobtest {

struct sHooks {
  // Where the call lines go.
  std::function<void(const std::string&)> report;
  // The heap of the texts passed by reference (a member replacing one frees the old text there
  // and takes its new one from there).
  void* (*alloc)(size_t) = nullptr;
  void (*release)(void*) = nullptr;
};
void SetHooks(sHooks hooks);

// The factory tables for resource 400 (TESTOBJECT) and 410 (TEST2OBJECT).
extern const sScriptFactory kTestFactories[];
extern const sScriptFactory kTest2Factories[];

}  // namespace scobtest
