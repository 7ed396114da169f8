// The thread view (threadwin.h).
#include "threadwin.h"

namespace ThreadWin {
namespace {
constexpr uint16_t kNoThreads = 13;
constexpr uint16_t kLineWidth = 62;

struct TwState {
  JavaSource source;
  JavaThreads list;
};
TwState tw;

bool TwJava() { return tw.source.active && tw.source.threads && tw.source.active(); }

void TwPut(ViewRec& v, const std::string& text, size_t width) {
  ViewOut::PutPadded(v.output, 0xFFFF, text.c_str(), false, static_cast<uint16_t>(width));
}

void TwHeader(ViewRec& v) {
  if (!TwJava()) return;
  const std::string text = " description                              status";
  TwPut(v, text, text.size());
}

void TwMarker(ViewRec& v) {
  if (TwJava()) ViewOut::PutChar(v.output, int(v.drawLine) - 1 == tw.list.current ? char(0x82) : ' ');
}

void TwBody(ViewRec& v) {
  if (!TwJava() || v.drawLine < 1 || v.drawLine > tw.list.threads.size()) return;
  const JavaThread& t = tw.list.threads[v.drawLine - 1];
  TwPut(v, t.name, 40);
  ViewOut::PutChar(v.output, ' ');
  TwPut(v, t.group, 20);
}
}  // namespace

void SetJavaSource(JavaSource source) {
  tw.source = std::move(source);
  tw.list = {};
}

void Setup(ViewRec& view) {
  view.lineCount = 0;
  view.currentLine = 1;
  view.width = kLineWidth;
  view.hits.savedWidth = kLineWidth;
  view.selStart = 0;
  view.selWidth = kLineWidth;
  view.bodyStart = 1;
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = TwHeader;
  view.outputs.slot[ViewOutputTable::Marker] = TwMarker;
  view.outputs.slot[ViewOutputTable::Body] = TwBody;
}

void Rebuild(ViewRec& view) {
  if (!TwJava()) {
    // The native thread table is not built: the view shows no threads.
    tw.list = {};
    view.lineCount = 0;
    return;
  }
  JavaThreads list = tw.source.threads();
  if (list.code != 0 && list.code != 3) {
    tw.list = {};
    ViewMgr::Freeze(&view, kNoThreads);
    return;
  }
  ViewMgr::Thaw(&view);
  // An unchanged list on a view that shows it already is not painted again.
  if (list.code == 3 && !list.threads.empty() && view.lineCount == list.threads.size() &&
      tw.list.threads.size() == list.threads.size()) {
    view.dirty = 0;
    return;
  }
  tw.list = std::move(list);
  if (view.lineCount != tw.list.threads.size()) {
    view.currentLine = 1;
    view.lineCount = uint16_t(tw.list.threads.size());
  }
  view.dirty = 1;
}
}  // namespace ThreadWin
