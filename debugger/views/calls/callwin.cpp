// The call view (callwin.h).
#include "callwin.h"

namespace CallWin {
namespace {
constexpr uint16_t kNoCallChain = 18;
constexpr uint16_t kLineWidth = 60;

struct CwState {
  JavaSource source;
  std::vector<JavaCall> calls;
};
CwState cw;

bool CwJava() { return cw.source.active && cw.source.chain && cw.source.active(); }

void CwPut(ViewRec& v, const std::string& text, uint16_t width) {
  ViewOut::PutPadded(v.output, 0xFFFF, text.c_str(), false, static_cast<uint16_t>(width));
}

void CwHeader(ViewRec& v) {
  if (!CwJava() || !v.contentShown) return;
  const std::string text = " method               class                          pc";
  CwPut(v, text, uint16_t(text.size()));
}

void CwBody(ViewRec& v) {
  if (!CwJava() || v.drawLine < 1 || v.drawLine > cw.calls.size()) return;
  const JavaCall& c = cw.calls[v.drawLine - 1];
  if (c.method.empty()) return;
  CwPut(v, c.method, 20);
  ViewOut::PutChar(v.output, ' ');
  CwPut(v, c.className, 30);
  ViewOut::PutChar(v.output, ' ');
  ViewOut::PutAddr(v.output, dbg::MakeAddr(dbg::AddrFlat, 0, c.codeAddress), 8);
}
}  // namespace

void SetJavaSource(JavaSource source) {
  cw.source = std::move(source);
  cw.calls.clear();
}

const std::vector<JavaCall>& Calls() { return cw.calls; }

void Setup(ViewRec& view) {
  view.lineCount = 0;
  view.currentLine = 1;
  view.width = kLineWidth;
  view.hits.savedWidth = kLineWidth;
  view.selStart = 0;
  view.selWidth = kLineWidth;
  view.bodyStart = 1;
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = CwHeader;
  // The execution marker stands at the innermost call, where the program stopped.
  view.outputs.slot[ViewOutputTable::Marker] = [](ViewRec& v) {
    ViewOut::PutChar(v.output, CwJava() && v.drawLine == 1 && !cw.calls.empty() ? char(0x82) : ' ');
  };
  view.outputs.slot[ViewOutputTable::Body] = CwBody;
}

void Rebuild(ViewRec& view) {
  if (!CwJava()) {
    // The native call chain is not built: the view shows no calls.
    cw.calls.clear();
    view.lineCount = 0;
    return;
  }
  ViewMgr::Thaw(&view);
  JavaChain chain = cw.source.chain();
  cw.calls = chain.state == JavaState::Stopped ? std::move(chain.calls) : std::vector<JavaCall>{};
  if (chain.state == JavaState::Running) ViewMgr::Freeze(&view, kNoCallChain);
  if (view.contentShown) view.lineCount = uint16_t(cw.calls.size());
  view.currentLine = 1;
  view.dirty = 1;
}
}  // namespace CallWin
