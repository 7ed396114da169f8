// File compare: line equality, the difference and match steps, the window rectangles, the
// dialog's steps and the start of a compare.
#include "edcompare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Where two byte ranges first differ (n when they do not).
uint64_t FirstDifference(const char* a, const char* b, uint64_t n) {
  constexpr uint64_t kStep = 1u << 16;
  uint64_t at = 0;
  while (at < n) {
    const size_t step = static_cast<size_t>(std::min(kStep, n - at));
    if (std::memcmp(a + at, b + at, step) != 0) break;
    at += step;
  }
  while (at < n && a[at] == b[at]) ++at;
  return at;
}

// p and q are equal lines whose next lines both lie in load blocks not made yet: the lines of
// those blocks that are equal in both are passed over by their bytes (equal bytes up to a line
// feed make equal lines), and p and q become the last of them. Answers the lines passed.
uint32_t PassEqualPending(cLineList& a, sLineRec** p, cLineList& b, sLineRec** q) {
  cLineList::sPendingRun ra, rb;
  if (!a.PendingRunAfter(*p, &ra) || !b.PendingRunAfter(*q, &rb)) return 0;
  const uint64_t same = FirstDifference(ra.text, rb.text, std::min(ra.bytes, rb.bytes));
  const uint64_t n = a.LinesBefore(ra, same);
  if (n == 0 || n > UINT32_MAX) return 0;
  sLineRec* pn = a.RunLine(ra, static_cast<uint32_t>(n - 1));
  sLineRec* qn = b.RunLine(rb, static_cast<uint32_t>(n - 1));
  if (!pn || !qn) return 0;
  *p = pn;
  *q = qn;
  return static_cast<uint32_t>(n);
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
    if (cLineList::NextPending(p) && cLineList::NextPending(q)) {
      if (const uint32_t n = PassEqualPending(a, &p, b, &q)) {
        i += n;
        j += n;
        continue;
      }
    }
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
  iCompareWindow* window1 = host.OpenWindow(1, buffer1, r1, line1, &index1);
  iCompareWindow* window2 = window1 ? host.OpenWindow(2, buffer2, r2, line2, &index2) : nullptr;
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

sCompareArgs& RememberedCompareArgs() {
  static sCompareArgs args;
  return args;
}

sCompareFilesFields CompareFieldsFromArgs(const sCompareArgs& args) {
  sCompareFilesFields f;
  f.orientation = args.layout;
  f.line1 = std::to_string(args.line1);
  f.line2 = std::to_string(args.line2);
  if (args.file1.GetPathPtr()) f.name1 = args.file1.GetPathPtr();
  if (args.file2.GetPathPtr()) f.name2 = args.file2.GetPathPtr();
  return f;
}

namespace edcompare_local {

// What a name box shows: the first entry beginning with the preset name, else the name itself;
// for an empty name the entry at `fallback` (or the first).
std::string ShownName(const std::string& name, const std::vector<std::string>& history, size_t fallback) {
  if (name.empty()) {
    if (history.size() > fallback) return history[fallback];
    return history.empty() ? std::string() : history.front();
  }
  for (const std::string& entry : history)
    if (entry.compare(0, name.size(), name) == 0) return entry;
  return name;
}

// An unsigned 32-bit number with optional blanks around it.
bool ReadUnsigned(const std::string& text, uint32_t* value) {
  size_t a = text.find_first_not_of(" \t");
  size_t b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  std::string digits = text.substr(a, b - a + 1);
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long long v = std::strtoull(digits.c_str(), nullptr, 10);
  if (v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

void AddCompareHistory(std::vector<std::string>& history, const std::string& text) {
  for (size_t i = 0; i < history.size(); ++i) {
    if (_stricmp(history[i].c_str(), text.c_str()) == 0) {
      history.erase(history.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  history.insert(history.begin(), text);
  if (history.size() > 10) history.resize(10);
}

}  // namespace edcompare_local

void LoadCompareFilesFields(sCompareFilesFields& f, const std::vector<std::string>& history) {
  f.name1 = edcompare_local::ShownName(f.name1, history, 0);
  f.name2 = edcompare_local::ShownName(f.name2, history, 1);
}

bool SaveCompareFilesFields(sCompareFilesFields& f, std::vector<std::string>& history, sCompareArgs* args,
                            std::string* message, eCompareFilesField* field) {
  using namespace edcompare_local;
  std::string ignoredMessage;
  eCompareFilesField ignoredField;
  if (!message) message = &ignoredMessage;
  if (!field) field = &ignoredField;
  message->clear();
  *field = kCompareFieldNone;
  uint32_t line1 = 0, line2 = 0;
  if (!ReadUnsigned(f.line1, &line1)) {
    *message = "Please enter a positive integer.";
    *field = kCompareFieldLine1;
    return false;
  }
  if (!ReadUnsigned(f.line2, &line2)) {
    *message = "Please enter a positive integer.";
    *field = kCompareFieldLine2;
    return false;
  }
  if (!line1) line1 = 1;
  if (!line2) line2 = 1;
  f.line1 = std::to_string(line1);
  f.line2 = std::to_string(line2);
  if (f.name1.empty() || f.name2.empty()) {
    *message = "A filename is required";
    *field = f.name1.empty() ? kCompareFieldName1 : kCompareFieldName2;
    return false;
  }
  AddCompareHistory(history, f.name2);
  AddCompareHistory(history, f.name1);
  for (int side = 1; side <= 2; ++side) {
    const std::string& name = side == 1 ? f.name1 : f.name2;
    DWORD attrs = GetFileAttributesA(name.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
      *message = "Unable to open " + name;
      *field = side == 1 ? kCompareFieldName1 : kCompareFieldName2;
      return false;
    }
  }
  if (args) {
    args->layout = f.orientation;
    args->line1 = line1;
    args->line2 = line2;
    char full[MAX_PATH * 2];
    for (int side = 1; side <= 2; ++side) {
      const std::string& name = side == 1 ? f.name1 : f.name2;
      DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
      (side == 1 ? args->file1 : args->file2).SetPath(n && n < sizeof full ? full : name.c_str());
    }
  }
  return true;
}
