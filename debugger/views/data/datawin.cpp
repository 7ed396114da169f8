// The data view (datawin.h).
#include "datawin.h"

namespace DataWin {
namespace {
constexpr uint16_t kNoProgram = 8;
constexpr uint16_t kLineWidth = 256;

struct DwState {
  JavaSource source;
  JavaData data;
  bool empty = false;
};
DwState dw;

bool DwJava() { return dw.source.active && dw.source.data && dw.source.active(); }

void DwPut(ViewRec& v, const std::string& text, size_t width) {
  ViewOut::PutPadded(v.output, 0xFFFF, text.c_str(), false, static_cast<uint16_t>(width));
}

void DwHeader(ViewRec& v) {
  if (!DwJava()) return;
  const std::string title = dw.data.title.empty() ? "<method>" : dw.data.title;
  DwPut(v, title, title.size());
}

void DwBody(ViewRec& v) {
  if (!DwJava()) return;
  if (dw.empty) {
    if (v.drawLine == 1) DwPut(v, "(no data in this scope)", 23);
    return;
  }
  if (v.drawLine < 1 || v.drawLine > dw.data.items.size()) return;
  const JavaItem& item = dw.data.items[v.drawLine - 1];
  DwPut(v, item.name, 20);
  ViewOut::PutChar(v.output, ' ');
  if (!item.inScope) {
    DwPut(v, "(not in scope)", 14);
    return;
  }
  DwPut(v, item.type.empty() ? "(unknown type)" : item.type, 20);
  ViewOut::PutChar(v.output, ' ');
  DwPut(v, item.value, item.value.size());
}
}  // namespace

void SetJavaSource(JavaSource source) {
  dw.source = std::move(source);
  dw.data = {};
  dw.empty = false;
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
  view.outputs.slot[ViewOutputTable::Header] = DwHeader;
  view.outputs.slot[ViewOutputTable::Marker] = [](ViewRec& v) {
    if (DwJava()) ViewOut::PutChar(v.output, ' ');
  };
  view.outputs.slot[ViewOutputTable::Body] = DwBody;
}

void Rebuild(ViewRec& view) {
  dw.empty = false;
  if (!DwJava()) {
    // The native data tree is not built: the view shows no data.
    dw.data = {};
    view.lineCount = 0;
    return;
  }
  JavaData data = dw.source.data();
  if (!data.stopped) {
    dw.data = {};
    ViewMgr::Freeze(&view, kNoProgram);
    return;
  }
  const size_t before = dw.data.items.size();
  dw.data = std::move(data);
  ViewMgr::Thaw(&view);
  dw.empty = dw.data.items.empty();
  const uint16_t count = uint16_t(dw.empty ? 1 : dw.data.items.size());
  if (count != view.lineCount || before != dw.data.items.size()) view.currentLine = 1;
  view.lineCount = count;
  view.dirty = 1;
}
}  // namespace DataWin
