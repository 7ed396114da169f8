// Hello: the application class CHelloApp.
// Copyright (c) 2001 Example Works Inc.
#include "hello.h"
#include "hellodoc.h"
#include "helloaut.h"
#include "guids.h"

// The program is hello.exe; its stack holds 8192 bytes and its heap 1024.
static const unsigned kStack = 8192;

int CHelloApp::Run() {
  CHelloDoc doc;
  CHelloAuto automation;
  return doc.Open() + automation.Expose() + int(kStack == 0);
}

CHelloApp theApp;
