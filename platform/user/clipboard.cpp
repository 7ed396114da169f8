// The clipboard: formats with their data handles, the owner and the window that has it open.
//
// Shared by the user's programs: the desktop service holds the formats (remote_clipboard.h says
// which travel); this process keeps a copy, taken when it opens the clipboard (or asks what is on
// it) and handed back when it closes the clipboard after changing it.
// FIXME: an owner that is destroyed gets no WM_RENDERALLFORMATS; its delayed formats are simply
// answered with null from then on (the destroy path of windows.cpp would have to call in here).
//
// Rules kept from the platform: only the thread that opened the clipboard may empty it, set data,
// read data or enumerate; an owner answering WM_RENDERFORMAT sets the data without opening it.
// Text formats stand in for each other: with only CF_TEXT set, CF_OEMTEXT is offered as well (and
// the other way round) and made by conversion when first asked for. The clipboard owns the data
// handles once set and frees them when emptied, except the private and GDI-object ranges, which
// stay the owner's to free (it learns of it by WM_DESTROYCLIPBOARD).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "pfi/desk.h"
#include "pfi/journal.h"
#include "pfi/display.h"
#include "remote.h"
#include "remote_clipboard.h"
#include "user_internal.h"

namespace {

struct Entry {
  UINT format;
  HANDLE data;  // null: the owner renders it on demand
  bool synthesized;  // made from another text format
};

struct Clipboard {
  std::mutex mu;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::vector<Entry> entries;  // in the order they were set
  DWORD renderingThread = 0;   // a thread answering WM_RENDERFORMAT
  uint32_t seq = 0;            // the shared clipboard's sequence this copy is of
  bool shared = false;         // opened through the service
  bool dirty = false;          // changed since it was opened
};

Clipboard& C() {
  static auto* c = new Clipboard;
  return *c;
}

using Lock = std::unique_lock<std::mutex>;

bool OpenedHere(Clipboard& c) { return c.openThread != 0 && c.openThread == GetCurrentThreadId(); }

void FreeData(UINT format, HANDLE h) {
  if (!h) return;
  if ((format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) || (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST))
    return;
  if (format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP) {
    DeleteObject(static_cast<HGDIOBJ>(h));
    return;
  }
  GlobalFree(h);
}

Entry* Find(Clipboard& c, UINT format) {
  for (Entry& e : c.entries)
    if (e.format == format) return &e;
  return nullptr;
}

// The other text format offered in place of one that is missing.
UINT TextSource(Clipboard& c, UINT format) {
  if (format == CF_OEMTEXT && Find(c, CF_TEXT)) return CF_TEXT;
  if (format == CF_TEXT && Find(c, CF_OEMTEXT)) return CF_OEMTEXT;
  return 0;
}

// Formats as they are offered: the ones set, then a stand-in text format.
std::vector<UINT> Offered(Clipboard& c) {
  std::vector<UINT> out;
  for (const Entry& e : c.entries) out.push_back(e.format);
  for (UINT f : {CF_TEXT, CF_OEMTEXT})
    if (!Find(c, f) && TextSource(c, f)) out.push_back(f);
  return out;
}

HWND LiveOwner(Clipboard& c) { return c.owner && IsWindow(c.owner) ? c.owner : nullptr; }

// Takes the shared clipboard's formats when they changed since this copy was made.
void Pull(Clipboard& c) {
  pf::user::SharedClipboard s;
  if (!pf::user::ReadShared(s) || s.seq == c.seq) return;
  std::vector<Entry> old;
  old.swap(c.entries);
  for (const pf::user::SharedFormat& f : s.formats)
    c.entries.push_back({f.format, f.delayed ? nullptr : pf::user::BytesBlock(f.data), false});
  c.owner = s.owner;
  c.seq = s.seq;
  for (const Entry& e : old) FreeData(e.format, e.data);
}

// Hands the changed clipboard to the service.
void Push(Clipboard& c) {
  std::vector<pf::user::SharedFormat> formats;
  for (const Entry& e : c.entries) {
    pf::user::SharedFormat f{e.format, e.data == nullptr, {}};
    if (e.synthesized || (e.data && !pf::user::DataBytes(e.format, e.data, f.data))) continue;
    formats.push_back(std::move(f));
  }
  if (uint32_t seq = pf::user::WriteShared(c.owner, formats)) c.seq = seq;
}

// Another program's owner rendered a format: its data, from the service.
void PullRendered(Clipboard& c, UINT format) {
  pf::user::SharedClipboard s;
  if (!pf::user::ReadShared(s) || s.seq != c.seq) return;
  for (const pf::user::SharedFormat& f : s.formats) {
    Entry* e = Find(c, f.format);
    if (f.format == format && !f.delayed && e && !e->data) e->data = pf::user::BytesBlock(f.data);
  }
}

// Asks the owner to render a delayed format; the lock is let go while it runs.
void Render(Lock& lock, Clipboard& c, UINT format) {
  HWND owner = LiveOwner(c);
  if (!owner) return;
  DWORD prev = c.renderingThread;
  c.renderingThread = GetWindowThreadProcessId(owner, nullptr);
  lock.unlock();
  SendMessageA(owner, WM_RENDERFORMAT, format, 0);
  lock.lock();
  c.renderingThread = prev;
  if (pf::user::IsRemoteHandle(owner)) PullRendered(c, format);
}

HANDLE ConvertText(HANDLE src, UINT to) {
  const char* s = static_cast<const char*>(GlobalLock(src));
  if (!s) return nullptr;
  SIZE_T size = GlobalSize(src);
  SIZE_T len = strnlen(s, size);
  HANDLE out = GlobalAlloc(GMEM_MOVEABLE, len + 1);
  if (out) {
    char* d = static_cast<char*>(GlobalLock(out));
    if (to == CF_OEMTEXT)
      CharToOemBuffA(s, d, static_cast<DWORD>(len));
    else
      OemToCharBuffA(s, d, static_cast<DWORD>(len));
    d[len] = 0;
    GlobalUnlock(out);
  }
  GlobalUnlock(src);
  return out;
}

bool NotOpen() {
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

}  // namespace

BOOL WINAPI OpenClipboard(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Clipboard& c = C();
  Lock lock(c.mu);
  if (pf::user::DisplayBackend* d = c.openThread ? nullptr : pf::user::StartedDisplay()) {
    lock.unlock();
    d->ClipboardWanted();  // text copied by an X program comes in first
    lock.lock();
  }
  if (c.openThread && c.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!c.openThread) {
    pf::user::SharedOpen shared = pf::user::OpenShared();
    if (shared == pf::user::SharedOpen::Busy) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    c.shared = shared == pf::user::SharedOpen::Shared;
    c.dirty = false;
    if (c.shared) Pull(c);
  }
  c.openThread = GetCurrentThreadId();
  c.openWindow = hwnd;
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  Clipboard& c = C();
  Lock lock(c.mu);
  if (!OpenedHere(c)) return NotOpen();
  bool changed = c.dirty;
  if (c.shared) {
    if (c.dirty) Push(c);
    pf::user::CloseShared();
  }
  c.shared = c.dirty = false;
  c.openThread = 0;
  c.openWindow = nullptr;
  lock.unlock();
  if (pf::user::DisplayBackend* d = changed ? pf::user::StartedDisplay() : nullptr) d->ClipboardChanged();
  return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
  Clipboard& c = C();
  Lock lock(c.mu);
  if (!OpenedHere(c)) return NotOpen();
  HWND previous = LiveOwner(c);
  if (previous) {
    lock.unlock();
    SendMessageA(previous, WM_DESTROYCLIPBOARD, 0, 0);
    lock.lock();
  }
  std::vector<Entry> old;
  old.swap(c.entries);
  c.owner = c.openWindow;
  c.dirty = true;
  lock.unlock();
  for (const Entry& e : old) FreeData(e.format, e.data);
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  if (format == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Clipboard& c = C();
  Lock lock(c.mu);
  // An owner renders a format it promised without opening the clipboard (for this program or,
  // through the service, for another).
  Entry* promised = Find(c, format);
  bool rendering = !OpenedHere(c) && promised && !promised->data && c.owner &&
                   GetWindowThreadProcessId(c.owner, nullptr) == GetCurrentThreadId();
  if (!OpenedHere(c) && c.renderingThread != GetCurrentThreadId() && !rendering) {
    NotOpen();
    return nullptr;
  }
  if (OpenedHere(c)) c.dirty = true;
  std::string rendered;
  if (rendering && data && pf::user::DataBytes(format, data, rendered)) pf::user::RenderShared(format, rendered);
  HANDLE old = nullptr;
  std::vector<Entry> stale;  // text made from what this replaces
  if (format == CF_TEXT || format == CF_OEMTEXT) {
    auto made = [&](const Entry& e) { return e.synthesized && e.format != format; };
    std::copy_if(c.entries.begin(), c.entries.end(), std::back_inserter(stale), made);
    c.entries.erase(std::remove_if(c.entries.begin(), c.entries.end(), made), c.entries.end());
  }
  if (Entry* e = Find(c, format)) {
    if (e->data != data) old = e->data;
    e->data = data;
    e->synthesized = false;
  } else {
    c.entries.push_back({format, data, false});
  }
  lock.unlock();
  FreeData(format, old);
  for (const Entry& e : stale) FreeData(e.format, e.data);
  if (!rendering) pf::Note("clipboard", std::to_string(format) + " " + std::to_string(reinterpret_cast<ULONG_PTR>(data)));
  if (!data) SetLastError(ERROR_SUCCESS);  // delayed rendering: no handle to answer
  return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  Clipboard& c = C();
  Lock lock(c.mu);
  if (!OpenedHere(c)) {
    NotOpen();
    return nullptr;
  }
  Entry* e = Find(c, format);
  if (e && !e->data) {
    Render(lock, c, format);
    e = Find(c, format);
  }
  if (e) return e->data;
  UINT from = TextSource(c, format);
  if (!from) {
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  }
  Entry* src = Find(c, from);
  if (src && !src->data) {
    Render(lock, c, from);
    src = Find(c, from);
  }
  if (!src || !src->data || Find(c, format)) {
    e = Find(c, format);
    return e ? e->data : nullptr;
  }
  HANDLE made = ConvertText(src->data, format);
  if (made) c.entries.push_back({format, made, true});
  return made;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = C();
  Lock lock(c.mu);
  if (pf::user::DisplayBackend* d = c.openThread ? nullptr : pf::user::StartedDisplay()) {
    lock.unlock();
    d->ClipboardWanted();
    lock.lock();
  }
  if (!c.openThread) Pull(c);
  std::vector<UINT> f = Offered(c);
  return std::find(f.begin(), f.end(), format) != f.end();
}

int WINAPI CountClipboardFormats(void) {
  Clipboard& c = C();
  Lock lock(c.mu);
  if (!c.openThread) Pull(c);
  return static_cast<int>(Offered(c).size());
}

UINT WINAPI EnumClipboardFormats(UINT format) {
  Clipboard& c = C();
  Lock lock(c.mu);
  if (!OpenedHere(c)) {
    NotOpen();
    return 0;
  }
  std::vector<UINT> f = Offered(c);
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return f.empty() ? 0 : f.front();
  auto it = std::find(f.begin(), f.end(), format);
  if (it == f.end() || ++it == f.end()) return 0;
  return *it;
}

UINT WINAPI RegisterClipboardFormatA(LPCSTR name) {
  // The same numbers as registered window messages: one per name for every program of the user.
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return pf::desk::RegisterName(name);
}

int WINAPI GetClipboardFormatNameA(UINT format, LPSTR buffer, int max) {
  if (!buffer || max <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (format < 0xC000 || format > 0xFFFF) {
    // The predefined formats have no names.
    SetLastError(ERROR_INVALID_PARAMETER);
    buffer[0] = 0;
    return 0;
  }
  return static_cast<int>(GlobalGetAtomNameA(static_cast<ATOM>(format), buffer, max));
}

HWND WINAPI GetClipboardOwner(void) {
  Clipboard& c = C();
  Lock lock(c.mu);
  if (!c.openThread) Pull(c);
  return LiveOwner(c);
}

HWND WINAPI GetOpenClipboardWindow(void) {
  Clipboard& c = C();
  Lock lock(c.mu);
  return c.openThread ? c.openWindow : nullptr;
}
