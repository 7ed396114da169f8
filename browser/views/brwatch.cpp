// What the browser's views share about their document and its database (see brwatch.h).
#include "brwatch.h"

#include "brcmd.h"
#include "brdocobj.h"
#include "plugview.h"
#include "projcmds.h"
#include "srcindex.h"

// Finds a view's database by asking the document that owns the view, and from there reaches the
// project commands and the change notices. The database reference passes to the caller, which has
// to release it. The watch advises the database's holder with a sink that only marks itself stale
// while notices arrive and calls the view back at the closing notice, so a burst of changes leads
// to one callback.
iSourceIndex* BrViewSourceIndex(PlugView* view) {
  // The document that owns the view's frame answers with its database.
  cFindOwnerMsg find;
  view->SendToSourcesFirst(&find);
  if (!find.owner) return nullptr;
  void* out = nullptr;
  if (find.owner->QueryInterface(kIidSourceIndex, &out) != kQuillOk || !out) return nullptr;
  return static_cast<iSourceIndex*>(out);
}

int32_t BrViewCheckParse(PlugView* view, int32_t update) {
  // A view that no document owns (the implementors' window) lists the current document's.
  iSourceIndex* index = BrViewSourceIndex(view);
  iProjectCommands* project = BrProjectCommands(index ? static_cast<cSourceIndex*>(index) : BrDocumentIndex());
  // The project commands are a reference of their own, so the database's can go before they are
  // used. The one from BrDocumentIndex is not released here.
  if (index) index->Release();
  if (!project) return 0;
  const int32_t answer = project->CheckParseInfo(update);
  project->Release();
  return answer;
}

void BrViewWindowGone(PlugView* view, HWND hwnd) {
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  if (view->GetFirstWindow() == hwnd || view->GetWindow() == hwnd) view->DetachWindow();
}

std::string BrEntityName(iBrowserEntity* entity) {
  cStr name;
  entity->GetName(&name);
  return name.GetText() ? name.GetText() : "";
}

std::vector<iBrowserEntity*> BrEntities(iEntityList* list) {
  std::vector<iBrowserEntity*> out;
  if (!list) return out;
  const long count = list->GetCount();
  for (long i = 0; i < count; ++i) {
    iUnknown* element = nullptr;
    // An element that cannot be had ends the walk, so the result can be shorter than the count.
    if (!list->GetAt(i, &element) || !element) break;
    out.push_back(static_cast<iBrowserEntity*>(element));
  }
  return out;
}

int32_t cBrReparseWatch::cSink::OnFirst(intptr_t, intptr_t code) {
  if (code == kBrNoticeReparse) m_stale = true;
  return kQuillOk;
}

// The notices of a commit (phase 0) for a class's contents or the hierarchy.
int32_t cBrReparseWatch::cSink::OnSecond(intptr_t phase, intptr_t) {
  if (phase == 0) m_stale = true;
  return kQuillOk;
}

int32_t cBrReparseWatch::cSink::OnThird(intptr_t phase) {
  if (phase == 0) m_stale = true;
  return kQuillOk;
}

int32_t cBrReparseWatch::cSink::OnFourth() {
  if (!m_stale) return kQuillOk;
  // Cleared before the callback, so that a notice raised while the view refreshes marks the sink
  // stale again.
  m_stale = false;
  if (m_watch->m_reparsed) m_watch->m_reparsed();
  return kQuillOk;
}

void cBrReparseWatch::Start(PlugView* view) {
  // The holder is set only when the document's database gave one, so a view without a document can
  // call this again later, and a repeated call does not advise twice.
  if (m_holder) return;
  iSourceIndex* index = BrViewSourceIndex(view);
  if (!index) return;
  void* out = nullptr;
  if (index->QueryInterface(kIidDocAdviseHolder, &out) == kQuillOk && out) {
    m_holder = static_cast<iDocAdviseHolder*>(out);
    m_holder->Advise(&m_sink);
  }
  index->Release();
}

void cBrReparseWatch::Stop() {
  if (!m_holder) return;
  m_holder->Unadvise(&m_sink);
  m_holder->Release();
  m_holder = nullptr;
}
