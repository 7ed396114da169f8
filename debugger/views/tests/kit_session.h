// The native session the kit tests of the views run: the kernel, the target's tables and the
// debug thread set up afresh, a silent session host, the views' set-ups; then the kit's program
// copied into the test's folder and loaded.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "nativestart.h"
#include "pftest.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/modtable.h"
#include "viewhost.h"

namespace kitsession {

inline void Start() {
  nativestart::Start();
  Session::SetHost({[](int, const std::string&) {}, [](const std::string&) {}, [](const std::string&) {},
                    [](const std::string&) {}, [](const std::string&) {}});
  ViewKinds::Reset();
  DbgViews::Init();
}

// Copies the kit's program into the folder and loads it.
inline bool Load(pftest::TempDir& dir, const std::string& program) {
  std::ifstream in(std::string(KIT_DIR) + "/" + program, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  dir.write(program, bytes.str());
  return Session::LoadProgram(dir.win(program), "");
}

// Start() with the kit's program `name` copied into the test's folder: its Windows path.
inline std::string Start(const pftest::TempDir& dir, const std::string& name) {
  Start();
  std::ifstream in(std::string(KIT_DIR) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  dir.write(name, bytes.str());
  return dir.win(name);
}

// A view of the kind made, kept in `views`, made current and drawn.
inline ViewRec* OpenView(std::vector<std::unique_ptr<ViewRec>>& views, int kind) {
  views.push_back(std::make_unique<ViewRec>());
  ViewRec* v = views.back().get();
  v->kind = kind;
  ViewKinds::CreateView(v);
  ViewKinds::SetCurrentView(v);
  v->redraw(*v);
  return v;
}

// The data view (kind 5) made current and drawn after the stop.
inline std::unique_ptr<ViewRec> OpenDataView() {
  DbgViews::AfterStop();
  auto view = std::make_unique<ViewRec>();
  view->kind = 5;
  ViewKinds::CreateView(view.get());
  ViewKinds::SetCurrentView(view.get());
  view->redraw(*view);
  return view;
}

}  // namespace kitsession
