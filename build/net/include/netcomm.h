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

// The session number of an address (bytes 16-17) and setting it.
inline uint16_t NetCommSession(const NetCommAddress& a) {
  return static_cast<uint16_t>(a.lana | (a.reserved << 8));
}
inline void NetCommSetSession(NetCommAddress& a, uint16_t session) {
  a.lana = static_cast<uint8_t>(session & 0xFF);
  a.reserved = static_cast<uint8_t>(session >> 8);
}
