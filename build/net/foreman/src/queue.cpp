// Report entries: one queue node per machine and block, opened in order; dependency entries batched
// by forty; delivery one item at a time to the environment in the order the blocks were opened,
// never past a block that is still open. Also what each tool report does to its machine.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foreman_internal.h"

namespace foreman {

namespace {

constexpr size_t kBatchGrowth = 16;
// The compiler driver's precompiled-header files (never a machine's main file).
constexpr const char* kPrecompiledExtension = "SYM";

bool QueueSameText(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool QueueStartsWith(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  return a.size() >= n && QueueSameText(a.substr(0, n), b);
}

tBuildReportItem* NewItem(uint32_t count) {
  auto* item = static_cast<tBuildReportItem*>(std::malloc(BuildItemBytes(count)));
  if (item) std::memcpy(&item->count, &count, sizeof count);
  return item;
}

void AppendBatch(Machine& m) {
  if (m.batch.empty() || !m.node) return;
  uint32_t count = static_cast<uint32_t>(m.batch.size());
  if (tBuildReportItem* item = NewItem(count)) {
    std::memcpy(reinterpret_cast<char*>(item) + 4, m.batch.data(), count * sizeof(tBuildReportEntry));
    m.node->items.push_back(item);
  }
  m.batch.clear();
}

// Closes a node with the machine's lock held.
void CloseLocked(Machine& m) {
  if (!m.node) return;
  AppendBatch(m);
  m.node->closed = true;
  m.node->machine = nullptr;
  m.node = nullptr;
}

std::string CurrentDirectory() {
  char dir[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  return n > 0 && n < sizeof dir ? std::string(dir, n) : std::string();
}

std::string QueueCut(const char* text, size_t limit) {
  std::string value = text ? text : "";
  if (value.size() > limit) value.resize(limit);
  return value;
}

}  // namespace

void QueueEntry(Client& c, Machine& m, uint32_t kind, int32_t value, const char* text, const char* msg) {
  {
    std::lock_guard<std::mutex> g(m.lock);
    if (!m.node) {
      Machine* previous = c.current ? c.current : &Local(c);
      if (previous != &m) {
        std::lock_guard<std::mutex> gp(previous->lock);
        CloseLocked(*previous);
      }
      Node* node = new Node;
      node->machine = &m;
      c.nodes.push_back(node);
      m.node = node;
      c.current = c.nodes.front()->machine;
    }
    tBuildReportEntry entry;
    BuildEntryFill(&entry, kind, value, text, msg);
    if (kind == BUILD_ENTRY_DEPENDENCY) {
      if (m.batch.size() == m.batch.capacity()) {
        try {
          m.batch.reserve(m.batch.capacity() + kBatchGrowth);
        } catch (...) {
          return;  // a batch that cannot grow keeps what it has
        }
      }
      m.batch.push_back(entry);
      if (m.batch.size() >= BUILD_ITEM_BATCH) AppendBatch(m);
    } else {
      tBuildReportItem* item = NewItem(1);
      if (!item) return;
      std::memcpy(reinterpret_cast<char*>(item) + 4, &entry, sizeof entry);
      m.node->items.push_back(item);
    }
  }
  // A full batch waits for the next delivery; every other entry delivers now.
  if (kind != BUILD_ENTRY_DEPENDENCY || m.batch.empty()) Deliver(c);
}

void CloseNode(Client&, Machine& m) {
  std::lock_guard<std::mutex> g(m.lock);
  CloseLocked(m);
}

void Deliver(Client& c) {
  // A caller that pumps inside the report callback may queue more; the delivery already running
  // hands those over after the current item, in order.
  if (c.delivering) return;
  c.delivering = true;
  while (!c.nodes.empty()) {
    Node* node = c.nodes.front();
    if (!node->items.empty()) {
      tBuildReportItem* item = node->items.front();
      node->items.pop_front();
      if (c.init && c.init->report) {
        tBuildClientReportProc report;
        std::memcpy(&report, reinterpret_cast<const char*>(c.init) + offsetof(tBuildClientInit, report), sizeof report);
        report(item);
      }
      std::free(item);
      continue;
    }
    if (!node->closed) break;
    c.nodes.pop_front();
    delete node;
  }
  if (!c.nodes.empty()) {
    c.current = c.nodes.front()->machine;
  } else {
    c.current = nullptr;
  }
  c.delivering = false;
}

void CloseAllAndDeliver(Client& c) {
  for (auto& m : c.machines) CloseNode(c, *m);
  Deliver(c);
}

// --- reports of a machine -------------------------------------------------------------------------

void OnActivity(Client& c, Machine& m, const tToolData* data) {
  m.activity = QueueCut(data ? data->Activity : nullptr, 16);
  m.title = QueueCut(data ? data->Title : nullptr, 80);
  m.copyright = QueueCut(data ? data->Copyright : nullptr, 80);
  m.currentFile.clear();
  m.mainFile.clear();
  // A new tool run counts its lines from 0: its first report of the count must not take the last
  // tool's count back off the total.
  m.fileLines = 0;
  RedrawBox(c, m);
  MachineChanged(c, m);
}

void OnFile(Client& c, Machine& m, const char* name, int level) {
  if (name) {
    std::string file = name;
    size_t dot = file.rfind('.');
    size_t slash = file.find_last_of("\\/:");
    std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? file.substr(dot + 1) : "";
    if (c.options.tracking) {
      if (level == 0) {
        QueueEntry(c, m, BUILD_ENTRY_PRIMARY_FILE, 0, name, nullptr);
      } else if (level > 0 || (level < -1 && c.options.lowLevels)) {
        QueueEntry(c, m, BUILD_ENTRY_DEPENDENCY, 0, name, nullptr);
      }
    }
    m.currentFile = QueueCut(name, 259);
    if (level == 0 && !QueueSameText(ext, kPrecompiledExtension)) m.mainFile = m.currentFile;
  }
  m.fileLines = 0;
  RedrawBox(c, m);
  MachineChanged(c, m);
}

void OnTarget(Client& c, Machine& m, const char* name, tTargetType type) {
  std::string target = name ? name : "";
  if (!QueueSameText(target, "all") && !QueueSameText(target, "done") && !QueueSameText(target, "_done") && !c.quiet &&
      !c.cancel)
    ShowOnce(c);
  if (type == targetBuildStep) {
    QueueEntry(c, m, BUILD_ENTRY_BUILD_STEP, 0, target.c_str(), nullptr);
  } else if (type == targetBegin || type == targetEnd) {
    m.targetErrors = m.targetWarnings = 0;
    m.fileLines = 0;
    if (target == "(###)") {
      // The box is cleared; nothing is queued for it.
      m.activity.clear();
      m.currentFile.clear();
      m.mainFile.clear();
      RedrawBox(c, m);
    } else if (c.options.tracking && target.size() > 3 &&
               QueueSameText(target.substr(target.size() - 3), "prj")) {
      QueueEntry(c, m, type == targetEnd ? BUILD_ENTRY_PROJECT_END : BUILD_ENTRY_PROJECT_BEGIN, 0, target.c_str(),
                 nullptr);
    }
  }
}

void OnMessage(Client& c, Machine& m, const tToolMsg* msg) {
  if (!msg) return;
  int type = msg->msgType;
  std::string file = msg->fileName ? msg->fileName : "";
  std::string rewritten;
  const char* text = msg->msgText;
  if (type == eMsgToolCmdLine) {
    rewritten = RewriteCommandLine(text ? text : "");
    text = rewritten.c_str();
    if (!QueueStartsWith(rewritten, "qnc ") && !QueueStartsWith(rewritten, "qnpp ")) CloseNode(c, m);
  } else {
    file = AbsoluteName(file, CurrentDirectory());
  }
  std::vector<std::string> lines = MessageLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    int lineType = i == 0 ? type : eMsgContinue;
    uint32_t kind = KindOfMessage(lineType);
    if (!kind) continue;
    if ((lineType == eMsgError || lineType == eMsgFatalError) && IsFailedCommandNote(lines[i])) continue;
    if (kind == BUILD_ENTRY_COMMAND) {
      QueueEntry(c, m, kind, 0, lines[i].c_str(), nullptr);
      continue;
    }
    if (lineType == eMsgWarning) {
      ++m.targetWarnings;
      ++m.warningTotal;
      RedrawBox(c, m);
    } else if (lineType == eMsgError || lineType == eMsgFatalError) {
      ++m.targetErrors;
      ++m.errorTotal;
      RedrawBox(c, m);
    }
    QueueEntry(c, m, kind, static_cast<int32_t>(msg->lineNumber), file.c_str(), lines[i].c_str());
  }
}

}  // namespace foreman
