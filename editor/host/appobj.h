// cAppClient: the base of components that list the application interfaces they need and get
// them all in one Connect, once the application object is complete.
#pragma once

#include "dynarray.h"
#include "quillids.h"

class cAppClient {
 public:
  cAppClient() : m_requests(nullptr), m_connected(0) {}
  virtual ~cAppClient();
  cAppClient(const cAppClient&) = delete;
  cAppClient& operator=(const cAppClient&) = delete;

  // Asks for `id` from `source`, or from the application object when `source` is null, into
  // `*holder` at Connect; answers the request's index (-1 when it could not be listed).
  int RequireInterface(void** holder, uint16_t id, iUnknown* source = nullptr);
  void Connect();
  void Disconnect();
  bool IsConnected() const { return m_connected != 0; }

 protected:
  virtual void OnConnect() {}
  virtual void OnDisconnect() {}

 private:
  struct sRequest {
    void** holder;
    iUnknown* source;
    uint16_t id;
  };
  sRequest* Request(int i) const;
  cDynArray* m_requests;
  int m_connected;
};
