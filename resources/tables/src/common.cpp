// The table editors' undo stack, clipboard blocks and request parsing.
#include "tables/common.h"

#include <pf/memory.h>
#include <pf/uiservices.h>

#include <cstdlib>
#include <cstring>

namespace tables {

// Gives the table editors an undo history, clipboard transfer of byte blocks under a named format,
// and parsing of text requests and resource ids. An action moves between done_ and undone_ as it
// is undone and redone; recording a new one empties undone_, because those redos assume data that
// has since changed. While sink_ is set, recording, undo, redo and descriptions go to it and
// bypass the local lists.
void UndoStack::Record(UndoAction action) {
  if (sink_) return sink_->Record(std::move(action));
  done_.push_back(std::move(action));
  undone_.clear();
}

bool UndoStack::Undo() {
  if (sink_) return sink_->Undo();
  if (done_.empty()) return false;
  UndoAction a = std::move(done_.back());
  done_.pop_back();
  a.undo();
  undone_.push_back(std::move(a));
  return true;
}

bool UndoStack::Redo() {
  if (sink_) return sink_->Redo();
  if (undone_.empty()) return false;
  UndoAction a = std::move(undone_.back());
  undone_.pop_back();
  a.redo();
  done_.push_back(std::move(a));
  return true;
}

std::vector<std::string> UndoStack::UndoDescriptions() const {
  if (sink_) return sink_->UndoDescriptions();
  std::vector<std::string> out;
  for (auto it = done_.rbegin(); it != done_.rend(); ++it) out.push_back(it->description);
  return out;
}

std::string UndoStack::DumpLine() const {
  std::string out;
  // Descriptions come newest first, so recording A and then B gives "undo: B; A".
  for (const std::string& d : UndoDescriptions()) out += (out.empty() ? "undo: " : "; ") + d;
  return out.empty() ? out : out + "\n";
}

void UndoStack::Clear() {
  // Unlike the other methods this doesn't return after forwarding: the sink's history goes, and
  // the local lists are emptied as well.
  if (sink_) sink_->Clear();
  done_.clear();
  undone_.clear();
}

bool CopyBlockToClipboard(const char* format, const std::vector<uint8_t>& bytes) {
  UINT cf = RegisterClipboardFormatA(format);
  // The clipboard needs movable memory, and a zero-byte request would yield a discarded block, so
  // empty input still allocates one byte.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!cf || !h) return false;
  if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(h);
    return false;
  }
  EmptyClipboard();
  bool ok = SetClipboardData(cf, h) != nullptr;
  // Once SetClipboardData succeeds the system owns h, so it is freed here only on failure.
  if (!ok) GlobalFree(h);
  CloseClipboard();
  return ok;
}

bool PasteBlockFromClipboard(const char* format, std::vector<uint8_t>& bytes) {
  UINT cf = RegisterClipboardFormatA(format);
  if (!cf || !OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HGLOBAL h = GetClipboardData(cf)) {
    if (const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h))) {
      // The clipboard still owns h, so its bytes are copied out before closing. GlobalSize may
      // exceed the size originally requested.
      bytes.assign(p, p + GlobalSize(h));
      GlobalUnlock(h);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

bool ClipboardHasBlock(const char* format) { return IsClipboardFormatAvailable(RegisterClipboardFormatA(format)); }

void SplitRequest(const std::string& request, std::string& verb, std::string& rest) {
  size_t space = request.find(' ');
  verb = request.substr(0, space);
  rest = space == std::string::npos ? std::string() : request.substr(space + 1);
}

namespace {

bool ParseNumber(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 lets the prefix pick the radix: strtol reads 0x10 as 16 and 010 as 8.
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end || v < -0x80000000L || v > 0xFFFFFFFFL) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

// Accepts name=number, a quoted name or a bare number, tried in that order; id is left untouched
// on failure.
bool ParseIdText(const std::string& text, ResourceId& id) {
  int value = 0;
  size_t eq = text.find('=');
  if (eq != std::string::npos) {
    if (eq == 0 || !ParseNumber(text.substr(eq + 1), value)) return false;
    id = ResourceId::Symbol(text.substr(0, eq), value);
    return true;
  }
  // At least three characters are needed, so a pair of quotes with nothing between them is no
  // name.
  if (text.size() >= 3 && text.front() == '"' && text.back() == '"') {
    id = ResourceId::String(text.substr(1, text.size() - 2));
    return true;
  }
  if (!ParseNumber(text, value)) return false;
  id = ResourceId::Number(value);
  return true;
}

}  // namespace tables
