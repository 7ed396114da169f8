// What the browser's views share about their document: its database (the source index the
// document answers with), the names and lists of its entities, and a watch on the document's change notices that calls the view back
// once the notices of a reparse, or of a change to the classes or their hierarchy, end.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "brentities.h"
#include "ntfyhold.h"

class PlugView;
struct iSourceIndex;
struct iDocAdviseHolder;

// The database of the view's document, with a reference added (null without one).
iSourceIndex* BrViewSourceIndex(PlugView* view);
// The project commands' parse check of the view's database (the current document's for a view no
// document owns): 0 nothing out of date (or the check runs already), 1 out of date (update 0);
// with update 1 what is out of date is parsed again.
int32_t BrViewCheckParse(PlugView* view, int32_t update);
// An entity's name (empty without one).
std::string BrEntityName(iBrowserEntity* entity);
// Every element of the list as entities, each with a reference for the caller.
std::vector<iBrowserEntity*> BrEntities(iEntityList* list);

// The view's window is going (WM_NCDESTROY): the window forgets the view and the view its window.
void BrViewWindowGone(PlugView* view, HWND hwnd);

class cBrReparseWatch {
 public:
  explicit cBrReparseWatch(std::function<void()> reparsed) : m_sink(this), m_reparsed(std::move(reparsed)) {}
  ~cBrReparseWatch() { Stop(); }
  cBrReparseWatch(const cBrReparseWatch&) = delete;
  cBrReparseWatch& operator=(const cBrReparseWatch&) = delete;

  // Advises the holder of the view's document (nothing when the view has no document yet).
  void Start(PlugView* view);
  void Stop();

 private:
  // A reparse notice, or a class or the hierarchy changed (by an editing command), marks the view
  // stale; the end of the notices calls it back.
  class cSink final : public cDocNotifySinkBase {
   public:
    explicit cSink(cBrReparseWatch* watch) : m_watch(watch) {}
    int32_t OnFirst(intptr_t phase, intptr_t code) override;
    int32_t OnSecond(intptr_t phase, intptr_t) override;
    int32_t OnThird(intptr_t phase) override;
    int32_t OnFourth() override;

   private:
    cBrReparseWatch* m_watch;
    bool m_stale = false;
  };

  cSink m_sink;
  std::function<void()> m_reparsed;
  iDocAdviseHolder* m_holder = nullptr;  // counted while advised
};
