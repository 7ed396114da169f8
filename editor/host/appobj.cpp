// The base of components that get the application interfaces they need (see appobj.h).
#include "appobj.h"

#include <new>

#include "apphost.h"
#include "countptr.h"
#include "dbgutil.h"

namespace {
// Collects requests for interfaces, fills the callers' pointers in one go at Connect and releases
// them at Disconnect. RequireInterface calls come before Connect, and Disconnect discards the
// requests, so a new connection needs them made again.
constexpr char kAppObjModule[] = "appobj";
}

cAppClient::~cAppClient() {
  // The table exists from the first request until Disconnect, so requests never connected trip
  // this too.
  if (m_requests) AssertionFailed("Client destroyed while connected", kAppObjModule, 62);
  delete m_requests;
}

cAppClient::sRequest* cAppClient::Request(int i) const {
  return static_cast<sRequest*>(m_requests->GetAt(static_cast<uint32_t>(i)));
}

int cAppClient::RequireInterface(void** holder, uint16_t id, iUnknown* source) {
  if (m_connected) AssertionFailed("Interface required after Connect", kAppObjModule, 140);
  if (!m_requests) {
    m_requests = new (std::nothrow) cDynArray(sizeof(sRequest));
    if (!m_requests) {
      AssertionFailed("Out of memory", kAppObjModule, 145);
      return -1;
    }
  }
  // The holder's address is kept, so the pointer variable must stay in place until Disconnect.
  sRequest r{holder, source, id};
  uint32_t index = m_requests->GetCount();
  if (!m_requests->InsertAt(&r, index)) return -1;
  return static_cast<int>(index);
}

void cAppClient::Connect() {
  if (m_connected) AssertionFailed("Already connected", kAppObjModule, 74);
  uint32_t n = m_requests ? m_requests->GetCount() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    sRequest* r = Request(static_cast<int>(i));
    void* out = nullptr;
    if (r->source) {
      // A failed query leaves the holder null, which Disconnect skips.
      if (r->source->QueryInterface(r->id, &out) != kQuillOk) out = nullptr;
    } else {
      out = GetAppInterface(r->id);
    }
    *r->holder = out;
  }
  m_connected = 1;
  OnConnect();
}

void cAppClient::Disconnect() {
  if (!m_connected) AssertionFailed("Not connected", kAppObjModule, 103);
  // Runs before the releases, so the derived class can still use its interfaces.
  OnDisconnect();
  uint32_t n = m_requests ? m_requests->GetCount() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    sRequest* r = Request(static_cast<int>(i));
    if (*r->holder) static_cast<iUnknown*>(*r->holder)->Release();
    *r->holder = nullptr;
  }
  delete m_requests;
  m_requests = nullptr;
  m_connected = 0;
}
