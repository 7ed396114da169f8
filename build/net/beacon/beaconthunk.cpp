// beaconthunk: the NetComm transport's exports forwarded through a universal thunk to the 16-bit
// library "beacon16.dll" (registered when the module is first attached). Without the thunk every
// call answers 3 and the last error is "Thunk Error".
//
// Parameter blocks are as the 16-bit side reads them (thunkblock.h): u16 and u32 values
// little-endian, an address as the token of its pin in two u16 halves, the high half first. The
// thunk answers a DWORD; for NetGetLastError that number is reported in a text of this module.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "netcomm.h"
#include "thunkblock.h"
#include "pf/netconn.h"

namespace beaconthunk {
namespace {

// Filled in by UTRegister on the first attach and null again after the last detach. Call,
// CallAddress and NetGetLastError test it before they touch the 16-bit side.
UT32PROC g_thunk = nullptr;
LONG g_attaches = 0;
// Static storage, because NetGetLastError returns its address; the text lasts until a later call
// writes over it.
char g_error[64] = "Thunk Error";

// Stores the low byte first and drops everything above bit 15, so 0x1234 becomes 34 12. Writing
// single bytes works at any alignment.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Put16 cuts v to its low half, so no mask is needed: 0x12345678 becomes 78 56 34 12.
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
// The number tells the 16-bit side which function is wanted. No translation list is passed, so the
// thunk converts no address inside the block; the caller has to store it in a form the other side
// understands.
DWORD Call(void* block, DWORD number) {
  if (!g_thunk) {
    std::strcpy(g_error, "Thunk Error");
    return NETCOMM_FAILED;
  }
  return g_thunk(block, number, nullptr);
}

DWORD CallWord32(DWORD number, uint32_t value) {
  uint8_t b[4];
  Put32(b, value);
  return Call(b, number);
}

DWORD CallAddress(DWORD number, NetCommAddress* a) {
  // Leaves before the copies, so that without a thunk the caller's address stays untouched.
  if (!g_thunk) return Call(nullptr, number);
  uint8_t b[18];
  // The block travels both ways: 18 bytes go in, and whatever the 16-bit side changed comes back,
  // also when r reports a failure.
  std::memcpy(b, a, 18);
  DWORD r = Call(b, number);
  std::memcpy(a, b, 18);
  return r;
}

BOOL ThunkEntry(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Only the step from 0 to 1 registers the thunk; its result decides whether the load succeeds.
    if (g_attaches++ == 0)
      return UTRegister(inst, "beacon16.dll", nullptr, "UTPROC", &g_thunk, nullptr, nullptr);
    return TRUE;
  }
  // The count falls on a process detach alone, since && skips the decrement for thread
  // notifications.
  if (reason == DLL_PROCESS_DETACH && --g_attaches == 0) {
    UTUnRegister(inst);
    g_thunk = nullptr;
  }
  return TRUE;
}

}  // namespace
}  // namespace beaconthunk

using beaconthunk::Call;

extern "C" {

DWORD WINAPI OpenNetCommServer(HWND w) {
  return beaconthunk::CallWord32(0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)));
}
DWORD WINAPI OpenNetCommClient(HWND w) {
  return beaconthunk::CallWord32(1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)));
}
DWORD WINAPI CloseNetComm(DWORD v) { return beaconthunk::CallWord32(2, v); }
DWORD WINAPI GetNetCommAddress(NetCommAddress* a) {
  if (!a) return NETCOMM_FAILED;
  return beaconthunk::CallAddress(3, a);
}
DWORD WINAPI GetNetCommConnection(uint16_t* connection) {
  // A null connection still makes the call, with a zero block whose answer is thrown away.
  uint8_t b[2] = {0, 0};
  if (connection) beaconthunk::Put16(b, *connection);
  DWORD r = Call(b, 4);
  if (connection) *connection = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return r;
}
DWORD WINAPI NetEstablishConnection(NetCommAddress* a) {
  if (!a) return NETCOMM_FAILED;
  return beaconthunk::CallAddress(5, a);
}
DWORD WINAPI SendNetCommMessage(DWORD connection, DWORD type, DWORD length, const void* payload) {
  ThunkBlock b;
  // The order of the calls is the layout of the block. Each number has 16 bits there, so a length
  // has to stay at or below 65535.
  b.U16(connection).U16(type).U16(length).Pointer(payload);
  return Call(b.data(), 6);
}
DWORD WINAPI GetNetCommStatus(uint16_t status) {
  uint8_t b[2];
  beaconthunk::Put16(b, status);
  return Call(b, 7);
}
DWORD WINAPI NetCommTerminateConnection(DWORD connection) {
  uint8_t b[2];
  beaconthunk::Put16(b, connection);
  return Call(b, 8);
}
DWORD WINAPI NetFreePacketMemory(void* payload) {
  ThunkBlock b;
  b.Pointer(payload);
  return Call(b.data(), 9);
}
const char* WINAPI NetGetLastError(void) {
  if (!beaconthunk::g_thunk) return "Thunk Error";
  DWORD r = Call(nullptr, 10);
  // Zero means no error; a result of 5 gives "16-bit transport error 5".
  if (r == 0) return "";
  std::snprintf(beaconthunk::g_error, sizeof beaconthunk::g_error, "16-bit transport error %lu",
                static_cast<unsigned long>(r));
  return beaconthunk::g_error;
}

}  // extern "C"

PF_DLL_ENTRY(beaconthunk::ThunkEntry)

PF_EXPORTS_BEGIN
  PF_EXPORT_NAME_ONLY("OpenNetCommServer", OpenNetCommServer)
  PF_EXPORT_NAME_ONLY("_OpenNetCommServer", OpenNetCommServer)
  PF_EXPORT_NAME_ONLY("OpenNetCommClient", OpenNetCommClient)
  PF_EXPORT_NAME_ONLY("_OpenNetCommClient", OpenNetCommClient)
  PF_EXPORT_NAME_ONLY("CloseNetComm", CloseNetComm)
  PF_EXPORT_NAME_ONLY("_CloseNetComm", CloseNetComm)
  PF_EXPORT_NAME_ONLY("GetNetCommAddress", GetNetCommAddress)
  PF_EXPORT_NAME_ONLY("_GetNetCommAddress", GetNetCommAddress)
  PF_EXPORT_NAME_ONLY("GetNetCommConnection", GetNetCommConnection)
  PF_EXPORT_NAME_ONLY("_GetNetCommConnection", GetNetCommConnection)
  PF_EXPORT_NAME_ONLY("NetEstablishConnection", NetEstablishConnection)
  PF_EXPORT_NAME_ONLY("_NetEstablishConnection", NetEstablishConnection)
  PF_EXPORT_NAME_ONLY("SendNetCommMessage", SendNetCommMessage)
  PF_EXPORT_NAME_ONLY("_SendNetCommMessage", SendNetCommMessage)
  PF_EXPORT_NAME_ONLY("GetNetCommStatus", GetNetCommStatus)
  PF_EXPORT_NAME_ONLY("_GetNetCommStatus", GetNetCommStatus)
  PF_EXPORT_NAME_ONLY("NetCommTerminateConnection", NetCommTerminateConnection)
  PF_EXPORT_NAME_ONLY("_NetCommTerminateConnection", NetCommTerminateConnection)
  PF_EXPORT_NAME_ONLY("NetFreePacketMemory", NetFreePacketMemory)
  PF_EXPORT_NAME_ONLY("_NetFreePacketMemory", NetFreePacketMemory)
  PF_EXPORT_NAME_ONLY("NetGetLastError", NetGetLastError)
  PF_EXPORT_NAME_ONLY("_NetGetLastError", NetGetLastError)
PF_EXPORTS_END
