// The shared clipboard's requests to the desktop service (see remote_clipboard.h).
#include "remote_clipboard.h"

#include <cstring>

#include "pfi/desk.h"
#include "pfi/deskproto.h"

namespace pf::user {

namespace {

using pf::desk::Kind;
using pf::desk::WireReader;
using pf::desk::WireWriter;

uint16_t ClipKind(Kind k) { return static_cast<uint16_t>(k); }

// A request whose failure to reach the service leaves the caller's error as it was.
bool Ask(Kind kind, uint32_t value, std::string_view text, pf::desk::Reply& out) {
  // On a desktop of the process's own nothing is sent, and callers take the false as "no shared
  // clipboard".
  if (pf::desk::OwnDesktop()) return false;
  DWORD saved = GetLastError();
  bool ok = pf::desk::ChannelCall(ClipKind(kind), value, text, out);
  SetLastError(saved);
  return ok;
}

bool Travels(UINT format) {
  if (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) return false;
  if (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST) return false;
  return format != CF_BITMAP && format != CF_PALETTE && format != CF_DSPBITMAP;
}

}  // namespace

// An access-denied reply means Busy; any other error in the reply counts as Local, the same as an
// unreachable service.
SharedOpen OpenShared() {
  pf::desk::Reply r;
  if (!Ask(Kind::ClipOpen, 0, {}, r)) return SharedOpen::Local;
  return r.error == ERROR_ACCESS_DENIED ? SharedOpen::Busy : r.error ? SharedOpen::Local : SharedOpen::Shared;
}

void CloseShared() {
  pf::desk::Reply r;
  Ask(Kind::ClipClose, 0, {}, r);
}

// Parses the layout WriteShared builds: owner, count, then id, flags, length and bytes for each
// format. The sequence comes from the reply's value, not its body. `out` is assigned only after a
// complete parse, so a failure leaves it untouched.
bool ReadShared(SharedClipboard& out) {
  pf::desk::Reply r;
  if (!Ask(Kind::ClipGet, 0, {}, r) || r.error) return false;
  WireReader in(r.text);
  SharedClipboard c;
  c.seq = r.value;
  c.owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(in.U32()));
  uint32_t count = in.U32();
  // Testing `in.ok` each round ends the loop at the first short read, however large the count
  // claims to be.
  for (uint32_t i = 0; in.ok && i < count; ++i) {
    SharedFormat f;
    f.format = in.U32();
    f.delayed = (in.U32() & 1) != 0;
    f.data.assign(in.Bytes(in.U32()));
    if (in.ok) c.formats.push_back(std::move(f));
  }
  if (!in.ok) return false;
  out = std::move(c);
  return true;
}

// The field order and widths must stay in step with ReadShared. One format of 5 bytes gives two
// leading U32s, three more for the format, then the 5 bytes.
uint32_t WriteShared(HWND owner, const std::vector<SharedFormat>& formats) {
  WireWriter w;
  w.U32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner))).U32(static_cast<uint32_t>(formats.size()));
  for (const SharedFormat& f : formats)
    w.U32(f.format).U32(f.delayed ? 1 : 0).U32(static_cast<uint32_t>(f.data.size())).Bytes(f.data);
  if (w.out.size() > pf::desk::kMaxBody - 16) return 0;  // FIXME: larger clipboards stay in this process
  pf::desk::Reply r;
  if (!Ask(Kind::ClipPut, 0, w.out, r) || r.error) return 0;
  return r.value;
}

void RenderShared(UINT format, const std::string& data) {
  pf::desk::Reply r;
  Ask(Kind::ClipRender, format, data, r);
}

bool DataBytes(UINT format, HANDLE h, std::string& out) {
  out.clear();
  if (!Travels(format) || !h) return false;
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return false;
  // Copies the whole block by its size, so a text's terminator and embedded zeros are kept.
  out.assign(p, GlobalSize(h));
  GlobalUnlock(h);
  return true;
}

HANDLE BytesBlock(const std::string& data) {
  // A zero-byte movable block could not be locked for writing, so empty data becomes one zero
  // byte. Other data gets exactly its size, with no terminator added.
  HANDLE h = GlobalAlloc(GMEM_MOVEABLE, data.empty() ? 1 : data.size());
  if (!h) return nullptr;
  char* p = static_cast<char*>(GlobalLock(h));
  if (data.empty()) p[0] = 0;
  else memcpy(p, data.data(), data.size());
  GlobalUnlock(h);
  return h;
}

}  // namespace pf::user
