// The interface-query messages a view sends up when the user picks an object (see relay.h).
#include "relay.h"

#include "filespec.h"

// Turns requests that reach the agent into commands sent back down. The map pairs each request
// class with a handler, which checks the request's code, builds the matching command on its stack
// and passes it to Relay. Location and file requests both end in cGotoLocationMsg, so seven kinds
// of request give six kinds of command. A handler that turns a request down returns 0 and sends
// nothing; a relayed one returns 1.
QUILL_DEFINE_MSG_CLASS(cQueryIfaceMsg)
QUILL_DEFINE_MSG_CLASS(cSelectObjectRequestMsg)
QUILL_DEFINE_MSG_CLASS(cShowObjectTextRequestMsg)
QUILL_DEFINE_MSG_CLASS(cShowItemRequestMsg)
QUILL_DEFINE_MSG_CLASS(cShowSymbolRequestMsg)
QUILL_DEFINE_MSG_CLASS(cLocationRequestMsg)
QUILL_DEFINE_MSG_CLASS(cMessageLocationRequestMsg)
QUILL_DEFINE_MSG_CLASS(cFileRequestMsg)
QUILL_DEFINE_MSG_CLASS(cSelectObjectMsg)
QUILL_DEFINE_MSG_CLASS(cShowObjectTextMsg)
QUILL_DEFINE_MSG_CLASS(cShowItemMsg)
QUILL_DEFINE_MSG_CLASS(cShowSymbolMsg)
QUILL_DEFINE_MSG_CLASS(cGotoLocationMsg)
QUILL_DEFINE_MSG_CLASS(cShowMessageMsg)

const sAgentMapEntry cRelayAgent::entries[] = {
    {&cSelectObjectRequestMsg::classRecord, static_cast<tAgentHandler>(&cRelayAgent::OnSelectObject)},
    {&cShowObjectTextRequestMsg::classRecord, static_cast<tAgentHandler>(&cRelayAgent::OnShowObjectText)},
    {&cShowItemRequestMsg::classRecord, static_cast<tAgentHandler>(&cRelayAgent::OnShowItem)},
    {&cShowSymbolRequestMsg::classRecord, static_cast<tAgentHandler>(&cRelayAgent::OnShowSymbol)},
    {&cLocationRequestMsg::classRecord, static_cast<tAgentHandler>(&cRelayAgent::OnLocation)},
    {&cMessageLocationRequestMsg::classRecord, static_cast<tAgentHandler>(&cRelayAgent::OnMessageLocation)},
    {&cFileRequestMsg::classRecord, static_cast<tAgentHandler>(&cRelayAgent::OnFile)},
    {nullptr, nullptr},
};
const sAgentMessageMap cRelayAgent::map = {&cAgent::rootMap, cRelayAgent::entries};

// The origin is copied before the send, so receivers of the command see the origin the request
// carried. The result is 1 whatever SendDown does.
int cRelayAgent::Relay(cAgentMessage* request, cCommandMsg* command) {
  command->origin = request->origin;
  SendDown(command);
  return 1;
}

namespace {

// The request's object travels on in the command.
template <class Command, class Request>
Command ObjectCommand(cAgentMessage* msg) {
  // The cast to Request is unchecked: the handler must name the request class that the map pairs
  // it with.
  Command command;
  command.object = static_cast<Request*>(msg)->object;
  return command;
}

}  // namespace

int cRelayAgent::OnSelectObject(cAgentMessage* msg) {
  // The test is the reverse of the other handlers': code 1 is turned down here and any other code
  // goes on, so an object request with code 1 can only be relayed by one of the others.
  if (static_cast<cQueryIfaceMsg*>(msg)->code == 1) return 0;
  auto command = ObjectCommand<cSelectObjectMsg, cSelectObjectRequestMsg>(msg);
  return Relay(msg, &command);
}

int cRelayAgent::OnShowObjectText(cAgentMessage* msg) {
  if (static_cast<cQueryIfaceMsg*>(msg)->code != 1) return 0;
  auto command = ObjectCommand<cShowObjectTextMsg, cShowObjectTextRequestMsg>(msg);
  return Relay(msg, &command);
}

int cRelayAgent::OnShowItem(cAgentMessage* msg) {
  if (static_cast<cQueryIfaceMsg*>(msg)->code != 1) return 0;
  auto command = ObjectCommand<cShowItemMsg, cShowItemRequestMsg>(msg);
  return Relay(msg, &command);
}

int cRelayAgent::OnShowSymbol(cAgentMessage* msg) {
  if (static_cast<cQueryIfaceMsg*>(msg)->code != 1) return 0;
  auto command = ObjectCommand<cShowSymbolMsg, cShowSymbolRequestMsg>(msg);
  return Relay(msg, &command);
}

int cRelayAgent::OnLocation(cAgentMessage* msg) {
  auto* request = static_cast<cLocationRequestMsg*>(msg);
  if (request->code != 1) return 0;
  cGotoLocationMsg command;
  command.location = request->location;
  return Relay(msg, &command);
}

int cRelayAgent::OnMessageLocation(cAgentMessage* msg) {
  auto* request = static_cast<cMessageLocationRequestMsg*>(msg);
  if (request->code != 1) return 0;
  cShowMessageMsg command;
  command.entry = request->entry;
  return Relay(msg, &command);
}

int cRelayAgent::OnFile(cAgentMessage* msg) {
  auto* request = static_cast<cFileRequestMsg*>(msg);
  if (request->code != 1) return 0;
  // The file from its first line (an object that names no file gives a location without one).
  cSrcLocation location;
  cFileSpec file;
  if (request->object.Get() && request->object->GetFileSpec(&file)) location.SetFile(file);
  location.SetLine(1);
  cGotoLocationMsg command;
  // The command holds the address of a local, valid only until this handler returns, so a receiver
  // that needs the location later must copy it.
  command.location = &location;
  return Relay(msg, &command);
}
