// The NetComm transport of the build network, as its users bind it by name ("beacon.DLL"), and the
// packet types that travel on it.
//
// A `NetCommAddress` (netcommaddr.h, 18 bytes) is a station's 16-byte NetBIOS name followed by a
// u16 session number (little-endian, bytes 16-17): `NetEstablishConnection` writes the session of
// the new connection there; a station's own address holds 0.
//
// A packet is delivered as PostMessage(window, type, payload length, payload pointer); the window
// frees it with `NetFreePacketMemory` exactly once. `NetGetPacketSender` gives the name the packet's
// session was authenticated under, so that a receiver can drop a payload naming another station.
#pragma once

#include <windows.h>

#include <cstdint>

#include "netcommaddr.h"

// Results of the transport's functions.
#define NETCOMM_OK 0
#define NETCOMM_FAILED 3

// Largest packet (8-byte header plus payload).
#define NETCOMM_MAX_PACKET 65535u

typedef DWORD(WINAPI* PFN_OpenNetComm)(HWND window);
typedef DWORD(WINAPI* PFN_CloseNetComm)(DWORD ignored);
typedef DWORD(WINAPI* PFN_GetNetCommAddress)(NetCommAddress* address);
typedef DWORD(WINAPI* PFN_NetEstablishConnection)(NetCommAddress* remote);
typedef DWORD(WINAPI* PFN_SendNetCommMessage)(DWORD connection, DWORD type, DWORD length, const void* payload);
typedef DWORD(WINAPI* PFN_NetCommTerminateConnection)(DWORD connection);
typedef DWORD(WINAPI* PFN_NetFreePacketMemory)(void* payload);
typedef const char*(WINAPI* PFN_NetGetLastError)(void);
typedef DWORD(WINAPI* PFN_NetGetPacketSender)(const void* payload, NetCommAddress* sender);

// The transport's functions as a user binds them from the module it loaded: the server's or the
// client's open function and the rest by their exported names.
struct NetCommTransport {
  HMODULE module = nullptr;
  PFN_OpenNetComm open = nullptr;
  PFN_CloseNetComm close = nullptr;
  PFN_GetNetCommAddress address = nullptr;
  PFN_NetEstablishConnection connect = nullptr;
  PFN_SendNetCommMessage send = nullptr;
  PFN_NetCommTerminateConnection hangup = nullptr;
  PFN_NetFreePacketMemory freePacket = nullptr;
  PFN_NetGetLastError lastError = nullptr;
  PFN_NetGetPacketSender sender = nullptr;

  // Binds the functions from `from`; true when every function a user needs to open, send, hang up
  // and free packets is there (the error text and the packet sender may be missing).
  bool Bind(HMODULE from, bool server) {
    module = from;
    auto bind = [from](const char* name) { return from ? GetProcAddress(from, name) : nullptr; };
    open = reinterpret_cast<PFN_OpenNetComm>(bind(server ? "_OpenNetCommServer" : "_OpenNetCommClient"));
    close = reinterpret_cast<PFN_CloseNetComm>(bind("_CloseNetComm"));
    address = reinterpret_cast<PFN_GetNetCommAddress>(bind("_GetNetCommAddress"));
    connect = reinterpret_cast<PFN_NetEstablishConnection>(bind("_NetEstablishConnection"));
    send = reinterpret_cast<PFN_SendNetCommMessage>(bind("_SendNetCommMessage"));
    hangup = reinterpret_cast<PFN_NetCommTerminateConnection>(bind("_NetCommTerminateConnection"));
    freePacket = reinterpret_cast<PFN_NetFreePacketMemory>(bind("_NetFreePacketMemory"));
    lastError = reinterpret_cast<PFN_NetGetLastError>(bind("_NetGetLastError"));
    sender = reinterpret_cast<PFN_NetGetPacketSender>(bind("NetGetPacketSender"));
    return open && close && address && connect && send && hangup && freePacket;
  }
};

// The session number of an address (bytes 16-17) and setting it.
inline uint16_t NetCommSession(const NetCommAddress& a) {
  return static_cast<uint16_t>(a.lana | (a.reserved << 8));
}
inline void NetCommSetSession(NetCommAddress& a, uint16_t session) {
  a.lana = static_cast<uint8_t>(session & 0xFF);
  a.reserved = static_cast<uint8_t>(session >> 8);
}
