/*
 * Turns class records into small integer tokens and back, so that an object's type can be stored
 * as one long and a new object made from it. Both directions share one table that only grows: a
 * token is the record's index, given at first use, so it is valid only within the running process.
 */
#include "undotoken.h"

#include <vector>

#include "dbgutil.h"

namespace {
std::vector<const sMsgClass*>& UndoTokenTable() {
  // Never deleted, so the table stays usable while other static objects are destroyed at exit.
  static std::vector<const sMsgClass*>* table = new std::vector<const sMsgClass*>;
  return *table;
}
}  // namespace

int32_t UndoTokenFor(const sMsgClass* record) {
  auto& table = UndoTokenTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == record) return static_cast<int32_t>(i);
  table.push_back(record);
  return static_cast<int32_t>(table.size() - 1);
}

const sMsgClass* UndoRecordFor(int32_t token) {
  auto& table = UndoTokenTable();
  return token >= 0 && static_cast<size_t>(token) < table.size() ? table[token] : nullptr;
}

int WriteUndoToken(cOStore& store, const cTypedObject& object) {
  const sMsgClass* record = object.GetClass();
  if (!record) return 0;
  return store.WriteLong(UndoTokenFor(record));
}

// Token -1, an unknown index and a record without a factory all end in null. The factory only
// creates the object; its contents are not read here.
cTypedObject* ReadUndoToken(cIStore& store) {
  long token = -1;
  const sMsgClass* record = store.ReadLong(&token) ? UndoRecordFor(static_cast<int32_t>(token)) : nullptr;
  if (!record || !record->factory) {
    AssertionFailed("Failed to read RTTI", "brundo", 115);
    return nullptr;
  }
  return static_cast<cTypedObject*>(record->factory());
}
