// The interface-query messages a view sends up when the user picks an object (a class, a member, a
// symbol, a message, a file), the command messages the views below a frame take to show it, and
// the relay agent between a frame and the views it holds, which turns the first into the second.
#pragma once

#include "countptr.h"
#include "plugview.h"
#include "srcloc.h"

struct sMessageEntry;

// An object that can fill in a source location (a browser item, a symbol); non-zero when it has
// one.
struct iLocatedObject : iUnknown {
  virtual int32_t GetSrcLocation(cSrcLocation* out) = 0;
};

// An object that can name its file; non-zero when it has one.
struct iFileObject : iUnknown {
  virtual int32_t GetFileSpec(cFileSpec* out) = 0;
};

// ---- interface-query messages (request code 1: show the object) ----

class cQueryIfaceMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cQueryIfaceMsg)
 public:
  uint32_t code = 0;
};

// A request carrying an object; the four kinds differ in what the views do with it.
template <int N, class T = iUnknown>
class cObjectRequestMsg : public cQueryIfaceMsg {
 public:
  cIfacePtr<T> object;
};

// 1: select the object (relayed for every code but 1).
class cSelectObjectRequestMsg : public cObjectRequestMsg<1> {
  QUILL_DECLARE_MSG_CLASS(cSelectObjectRequestMsg)
};
// 2: show the object's text in place of the view's.
class cShowObjectTextRequestMsg : public cObjectRequestMsg<2, iLocatedObject> {
  QUILL_DECLARE_MSG_CLASS(cShowObjectTextRequestMsg)
};
// 3 and 4: go to the object's source location.
class cShowItemRequestMsg : public cObjectRequestMsg<3, iLocatedObject> {
  QUILL_DECLARE_MSG_CLASS(cShowItemRequestMsg)
};
class cShowSymbolRequestMsg : public cObjectRequestMsg<4, iLocatedObject> {
  QUILL_DECLARE_MSG_CLASS(cShowSymbolRequestMsg)
};
// Go to a location.
class cLocationRequestMsg : public cQueryIfaceMsg {
  QUILL_DECLARE_MSG_CLASS(cLocationRequestMsg)
 public:
  const cSrcLocation* location = nullptr;
};
// Go to a message's location.
class cMessageLocationRequestMsg : public cQueryIfaceMsg {
  QUILL_DECLARE_MSG_CLASS(cMessageLocationRequestMsg)
 public:
  const sMessageEntry* entry = nullptr;
};
// Show an object's file from its first line.
class cFileRequestMsg : public cQueryIfaceMsg {
  QUILL_DECLARE_MSG_CLASS(cFileRequestMsg)
 public:
  cIfacePtr<iFileObject> object;
};

// ---- the commands the views take ----

template <int N, class T = iUnknown>
class cObjectCommandMsg : public cCommandMsg {
 public:
  cIfacePtr<T> object;
};

class cSelectObjectMsg : public cObjectCommandMsg<1> {
  QUILL_DECLARE_MSG_CLASS(cSelectObjectMsg)
};
class cShowObjectTextMsg : public cObjectCommandMsg<2, iLocatedObject> {
  QUILL_DECLARE_MSG_CLASS(cShowObjectTextMsg)
};
class cShowItemMsg : public cObjectCommandMsg<3, iLocatedObject> {
  QUILL_DECLARE_MSG_CLASS(cShowItemMsg)
};
class cShowSymbolMsg : public cObjectCommandMsg<4, iLocatedObject> {
  QUILL_DECLARE_MSG_CLASS(cShowSymbolMsg)
};
// Go to a location of a file.
class cGotoLocationMsg : public cCommandMsg {
  QUILL_DECLARE_MSG_CLASS(cGotoLocationMsg)
 public:
  const cSrcLocation* location = nullptr;
};
// Go to a message's location, showing its text.
class cShowMessageMsg : public cCommandMsg {
  QUILL_DECLARE_MSG_CLASS(cShowMessageMsg)
 public:
  const sMessageEntry* entry = nullptr;
};

// Placed between a frame and the views it holds: the interface-query messages coming up from one
// of the views go back down to all of them as commands.
class cRelayAgent final : public cAgent {
 public:
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnSelectObject(cAgentMessage* msg);
  int OnShowObjectText(cAgentMessage* msg);
  int OnShowItem(cAgentMessage* msg);
  int OnShowSymbol(cAgentMessage* msg);
  int OnLocation(cAgentMessage* msg);
  int OnMessageLocation(cAgentMessage* msg);
  int OnFile(cAgentMessage* msg);

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  // Sends the command down from here with the request's origin; answers 1.
  int Relay(cAgentMessage* request, cCommandMsg* command);
};
