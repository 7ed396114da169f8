// File compare: line equality, the difference and match steps, the window rectangles, the
// dialog's steps and the start of a compare.
#include "edcompare.h"

#include <cstdio>
#include <cstring>

#include "edbuffer.h"

namespace edcompare_local {

// The line itself, or null when it is the list's empty last line (what follows the final line
// end, or an empty text).
inline sLineRec* Counted(const cLineList& lines, sLineRec* line) {
  if (line && line == lines.Last() && line->used == 0) return nullptr;
  return line;
}

std::string Format1(const char* format, unsigned long a) {
  char text[96];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

std::string Format2(const char* format, unsigned long a, unsigned long b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace edcompare_local

bool CompareLinesEqual(const sLineRec* a, const sLineRec* b) {
  if (!a || !b) return !a && !b;
  if (a->used != b->used) return false;
  return a->used == 0 || std::memcmp(a->text, b->text, a->used) == 0;
}

void ComparePaneRectangles(int w, int h, int layout, RECT* window1, RECT* window2) {
  const int l = w / 20, t = h / 20, r = w - l, b = h - t;
  if (layout == 0) {
    *window1 = RECT{l, t, r, b / 2};
    *window2 = RECT{l, b / 2 + 1, r, b};
  } else {
    *window1 = RECT{l, t, r / 2, b};
    *window2 = RECT{r / 2 + 1, t, r, b};
  }
}

void cCompareRun::Begin(iCompareWindow* window1, uint32_t index1, iCompareWindow* window2, uint32_t index2) {
  m_window1 = window1;
  m_window2 = window2;
  m_index1 = index1;
  m_index2 = index2;
  m_endLine1 = index1;
  m_endLine2 = index2;
  m_endOffset1 = m_endOffset2 = 0;
  m_message.clear();
  m_endReached = false;
}

bool cCompareRun::WindowsExist() const {
  return m_window1 && m_window2 && m_window1->Exists() && m_window2->Exists() && m_window1->Lines() &&
         m_window2->Lines();
}

void cCompareRun::ShowBoth() {
  m_window1->ShowBlock(m_index1, m_endLine1, m_endOffset1);
  m_window2->ShowBlock(m_index2, m_endLine2, m_endOffset2);
}

int cCompareRun::NextDifference() {
  using namespace edcompare_local;
  if (!WindowsExist()) return 0;
  cLineList& a = *m_window1->Lines();
  cLineList& b = *m_window2->Lines();
  sLineRec* p = Counted(a, a.LineAt(m_index1));
  sLineRec* q = Counted(b, b.LineAt(m_index2));
  uint32_t i = m_index1, j = m_index2;
  while (p && q && CompareLinesEqual(p, q)) {
    p = Counted(a, p->next);
    q = Counted(b, q->next);
    ++i;
    ++j;
  }
  if (!p && !q) return 0;
  if (p && q) {
    m_index1 = i;
    m_index2 = j;
    m_endLine1 = p->next ? i + 1 : i;
    m_endOffset1 = p->next ? 0 : p->used;
    m_endLine2 = q->next ? j + 1 : j;
    m_endOffset2 = q->next ? 0 : q->used;
    ShowBoth();
    m_message = i == j ? Format1("Files differ at line %lu", i + 1ul) : Format2("Files differ at line %lu (%lu)", i + 1ul, j + 1ul);
    return 1;
  }
  m_message = Format1("Reached end of file %d.", p ? 2 : 1);
  m_endReached = true;
  return 1;
}

bool cCompareRun::FindMatchFor(uint32_t n, sLineRec* p, uint32_t pIndex, sLineRec* q, uint32_t qIndex) {
  using namespace edcompare_local;
  cLineList& a = *m_window1->Lines();
  cLineList& b = *m_window2->Lines();
  sLineRec* p2 = Counted(a, p->next);
  if (!p2) return false;
  sLineRec* p3 = Counted(a, p2->next);
  sLineRec* c = q;
  for (uint32_t k = 0; k < n && c; ++k, c = Counted(b, c->next)) {
    if (!CompareLinesEqual(p, c)) continue;
    sLineRec* c2 = Counted(b, c->next);
    if (!c2 || !CompareLinesEqual(p2, c2)) continue;
    sLineRec* c3 = Counted(b, c2->next);
    const bool more = p3 && c3;
    const bool bothEnd = !p3 && !c3;
    if (!more && !bothEnd) continue;
    const uint32_t cIndex = qIndex + k;
    m_index1 = pIndex;
    m_index2 = cIndex;
    if (more) {
      m_endLine1 = pIndex + 2;
      m_endLine2 = cIndex + 2;
      m_endOffset1 = m_endOffset2 = 0;
    } else {
      m_endLine1 = pIndex + 1;
      m_endLine2 = cIndex + 1;
      m_endOffset1 = p2->used;
      m_endOffset2 = c2->used;
    }
    return true;
  }
  return false;
}

int cCompareRun::NextMatch() {
  using namespace edcompare_local;
  if (!WindowsExist()) return 0;
  cLineList& a = *m_window1->Lines();
  cLineList& b = *m_window2->Lines();
  sLineRec* p = Counted(a, a.LineAt(m_index1));
  sLineRec* q = Counted(b, b.LineAt(m_index2));
  if (!q) return 0;
  const uint32_t qIndex = m_index2;
  uint32_t pIndex = m_index1;
  for (uint32_t k = 0; k < kCompareResyncWindow && p; ++k, p = Counted(a, p->next), ++pIndex) {
    if (FindMatchFor(kCompareResyncWindow, p, pIndex, q, qIndex)) {
      ShowBoth();
      m_message = m_index1 == m_index2 ? Format1("Match found at line %lu", m_index1 + 1ul)
                                       : Format2("Match found at line %lu (%lu)", m_index1 + 1ul, m_index2 + 1ul);
      return 1;
    }
  }
  return 0;
}

bool cCompareDialogSteps::Press(std::string* boxText) {
  boxText->clear();
  if (m_state == 0) {
    if (!m_run->NextMatch()) {
      *boxText = "No match found";
      return false;
    }
    m_state = 1;
    return true;
  }
  if (!m_run->NextDifference()) {
    *boxText = "No more differences";
    return false;
  }
  if (m_run->EndReached()) {
    *boxText = m_run->MessageText();
    return false;
  }
  m_state = 0;
  return true;
}

void StartCompare(const sCompareArgs& args, iCompareHost& host, cCompareRun& run) {
  if (args.file1 == args.file2) {
    host.Message("No differences found.", "Compare", MB_OK);
    return;
  }
  auto failure = [&](const cFileSpec& file) {
    std::string name = file.GetPathPtr() ? file.GetPathPtr() : "";
    host.Message(name + (host.FileExists(file) ? " could not be opened." : " does not exist."), "Compare", MB_OK);
  };
  cEditBuffer* buffer1 = host.ObtainBuffer(args.file1);
  if (!buffer1) return failure(args.file1);
  cEditBuffer* buffer2 = host.ObtainBuffer(args.file2);
  if (!buffer2) {
    host.ReleaseBuffer(buffer1);
    return failure(args.file2);
  }
  if (host.DialogOpen()) host.CloseDialog();
  int w = 0, h = 0;
  host.DesktopSize(&w, &h);
  RECT r1, r2;
  ComparePaneRectangles(w, h, args.layout, &r1, &r2);
  uint32_t index1 = 0, index2 = 0;
  const uint32_t line1 = args.line1 ? args.line1 - 1 : 0;
  const uint32_t line2 = args.line2 ? args.line2 - 1 : 0;
  iCompareWindow* window1 = host.OpenWindow(buffer1, r1, line1, &index1);
  iCompareWindow* window2 = window1 ? host.OpenWindow(buffer2, r2, line2, &index2) : nullptr;
  host.ReleaseBuffer(buffer1);
  host.ReleaseBuffer(buffer2);
  if (!window1 || !window2) {
    host.Message("Failed to open/obtain window", "", MB_OK);
    return;
  }
  run.Begin(window1, index1, window2, index2);
  host.FocusWindow(window1);
  if (!run.NextDifference()) {
    host.Message("No differences found.", "Compare", MB_OK);
    return;
  }
  if (run.EndReached()) {
    host.Message(run.MessageText(), "Compare", MB_OK);
    return;
  }
  if (!host.DialogOpen()) host.OpenDialog(&run);
}
