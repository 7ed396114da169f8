// _PROJECT_: the application class @C_PRJ_App@.
// Copyright (c) _YEAR_ _COMPANY_ _INC_
#include "fapp.h"
#include "fdoc.h"
#include "fauto.h"
#include "guids.h"

// The program is NAME.exe; its stack holds _STACK_ bytes and its heap _HEAP_.
static const unsigned kStack = _STACK_;

int @C_PRJ_App@::Run() {
  @C_PRJ_Doc@ doc;
  @C_PRJ_Auto@ automation;
  return doc.Open() + automation.Expose() + int(kStack == 0);
}

@C_PRJ_App@ theApp;
