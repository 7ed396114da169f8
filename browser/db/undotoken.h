// Stand-in for the browser database's type tokens of its undo file, until the browser database
// is built: before each typed object the undo file holds a token of the object's class record,
// and the record's factory rebuilds the object. The token is the record's index in a table kept
// for the run (the undo file lives for one run only), so no address is ever written to a file.
#pragma once

#include <cstdint>

#include "store.h"
#include "typedobj.h"

// The run's token of a class record (the record is entered on first use).
int32_t UndoTokenFor(const sMsgClass* record);
// The class record of a token, or null.
const sMsgClass* UndoRecordFor(int32_t token);
int WriteUndoToken(cOStore& store, const cTypedObject& object);
// Reads a token and makes an empty object of its class; an unreadable or unknown token is the
// assertion "Failed to read RTTI" and gives no object.
cTypedObject* ReadUndoToken(cIStore& store);
