// Per-window state of a control class, kept beside the window table (no extra bytes asked of the
// class, so that programs can superclass and subclass the controls freely).
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

namespace pf::ctl {

template <class State>
class PerWindow {
 public:
  // The window's state, made on first use.
  std::shared_ptr<State> Get(HWND h) {
    std::lock_guard<std::mutex> g(lock_);
    auto& s = map_[h];
    if (!s) s = std::make_shared<State>();
    return s;
  }
  void Erase(HWND h) {
    std::lock_guard<std::mutex> g(lock_);
    map_.erase(h);
  }

 private:
  std::mutex lock_;
  std::map<HWND, std::shared_ptr<State>> map_;
};

}  // namespace pf::ctl
