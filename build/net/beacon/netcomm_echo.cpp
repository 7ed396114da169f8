// A station for the transport's tests: opens "beacon.DLL" as a server, prints "ready" and its
// station name, answers every packet to the station its session was authenticated as (type + 0x100,
// the same payload), and ends on a packet of type 0x7FF.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "netcomm.h"

namespace {

// Filled in by main before the window is opened as a server, because the first packet may already
// need them.
PFN_NetEstablishConnection g_connect;
PFN_SendNetCommMessage g_send;
PFN_NetCommTerminateConnection g_hangup;
PFN_NetFreePacketMemory g_free;
PFN_NetGetPacketSender g_sender;

// A packet arrives as a window message: its type is the message number, wp the payload's length
// and lp its address. Type 0x450 with 10 bytes is answered as 0x550 with the same 10 bytes.
LRESULT CALLBACK EchoProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= 0x400 && msg < 0x800) {
    void* payload = reinterpret_cast<void*>(lp);
    if (msg == 0x7FF) {
      g_free(payload);
      PostQuitMessage(0);
      return 0;
    }
    NetCommAddress to{};
    // Sender and bytes are both read out of the payload, so they have to be taken before g_free.
    g_sender(payload, &to);
    std::vector<char> copy(static_cast<const char*>(payload), static_cast<const char*>(payload) + wp);
    g_free(payload);
    // The answer opens a session of its own, and only a session that was opened is hung up.
    if (g_connect(&to) == 0) {
      g_send(NetCommSession(to), msg + 0x100, static_cast<DWORD>(copy.size()), copy.data());
      g_hangup(NetCommSession(to));
    }
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main() {
  HMODULE m = LoadLibraryA("beacon.DLL");
  if (!m) return 2;
  auto open = reinterpret_cast<PFN_OpenNetComm>(GetProcAddress(m, "_OpenNetCommServer"));
  auto address = reinterpret_cast<PFN_GetNetCommAddress>(GetProcAddress(m, "_GetNetCommAddress"));
  g_connect = reinterpret_cast<PFN_NetEstablishConnection>(GetProcAddress(m, "_NetEstablishConnection"));
  g_send = reinterpret_cast<PFN_SendNetCommMessage>(GetProcAddress(m, "_SendNetCommMessage"));
  g_hangup = reinterpret_cast<PFN_NetCommTerminateConnection>(GetProcAddress(m, "_NetCommTerminateConnection"));
  g_free = reinterpret_cast<PFN_NetFreePacketMemory>(GetProcAddress(m, "_NetFreePacketMemory"));
  g_sender = reinterpret_cast<PFN_NetGetPacketSender>(GetProcAddress(m, "NetGetPacketSender"));
  WNDCLASSA wc{};
  wc.lpfnWndProc = EchoProc;
  wc.lpszClassName = "NetCommEcho";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "NetCommEcho", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!w || open(w) != 0) return 3;
  NetCommAddress me{};
  address(&me);
  // The name fills 16 bytes and may lack a terminator, so the precision bounds the read.
  std::printf("ready %.16s\n", reinterpret_cast<char*>(me.name));
  // Without the flush a redirected stdout would hold the line back while the loop waits for
  // packets.
  std::fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  DestroyWindow(w);
  FreeLibrary(m);
  return 0;
}
