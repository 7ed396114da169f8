// The browser database object of a browser document (interface 2): the source index's own table
// of operations, slot by slot, over the source index (cBrSourceIndex) with its dictionary and
// undo log, the links it keeps with the application, and its file-event sink. Every interface
// query goes to the document object that owns it. The document's own operations (reading a
// database file, finishing a change, undoing the last global change and naming it, the undo file,
// the agent) are the object's own members beside the table.
#pragma once

#include <string>

#include "agent.h"
#include "brdelta.h"
#include "brmodel.h"
#include "brnotify.h"
#include "brsrcidx.h"
#include "brundo.h"
#include "brwriter.h"
#include "ntfyhold.h"
#include "quillids.h"
#include "str.h"

class cFileSpec;

// The source index's table of operations, in slot order (results: 0, 0x80000001 not supported,
// 0x80000008 failed or busy). Lists are handed out with one reference for the caller.
struct iSourceIndex : iUnknown {
  virtual void Destroy() = 0;                                                         // 3
  virtual const sAgentMessageMap* GetMessageMap() = 0;                                // 4
  // Kind 0 every class, kind 1 the roots of the class hierarchy.
  virtual uint32_t QueryTypeList(int32_t kind, iEntityList** out) = 0;                // 5
  virtual uint32_t NewClassCreator(iClassCreator** out) = 0;                          // 6
  virtual uint32_t GetFileSet(iSrcFileList** out) = 0;                                // 7
  // The classes the query reaches from the start entities (taken by their names).
  virtual uint32_t QueryHierarchy(iBrowserEntity* const* starts, int32_t count, iEntityList** out,
                                  const sBrTypeQueryOptions& query) = 0;              // 8
  virtual uint32_t Reserved9(void** out) = 0;                                         // 9
  virtual uint32_t Reserved10(void** out) = 0;                                        // 10
  virtual uint32_t Reserved11(void** out) = 0;                                        // 11
  virtual uint32_t Reserved12(void** out) = 0;                                        // 12
  virtual uint32_t UndoGroup() = 0;                                                   // 13
  virtual uint32_t BeginUndoGroup(const char* name) = 0;                              // 14
  virtual const char* GetUndoName() = 0;                                              // 15
  virtual uint32_t ClearUndo() = 0;                                                   // 16
  virtual uint32_t Load(const char* path, int32_t load) = 0;                          // 17
  virtual const char* GetPath() = 0;                                                  // 18
  virtual uint32_t Save() = 0;                                                        // 19
  virtual int32_t IsModified() = 0;                                                   // 20
  virtual int32_t IsBusy() = 0;                                                       // 21
  virtual uint32_t SetIncludePath(const char* text, int32_t withStandard) = 0;        // 22
  virtual uint32_t SetSecondIncludePath(const char* text, int32_t withStandard) = 0;  // 23
  virtual uint32_t SetParseTarget(const sParseTarget* target, const char* defines) = 0;  // 24
  virtual uint32_t Reserved25() = 0;                                                  // 25
  virtual uint32_t Reserved26() = 0;                                                  // 26
  virtual uint32_t Reserved27() = 0;                                                  // 27
  virtual uint32_t Reserved28() = 0;                                                  // 28
  virtual uint32_t FlushChanges() = 0;                                                // 29
  virtual int32_t IsNotTargetKind7() = 0;                                             // 30
  virtual uint32_t QueryAllTypes(iEntityList** out) = 0;                              // 31
};

// What the document's database asks of the application: the message list (interface 15) for its
// progress lines and parse messages, the modal-state service (52) for the yield every few lines
// of a parse, the yield object's cancel flag for the user's stop, the file-lock table (43)
// for the lines an entity marks, and the project services (46) for the files the writers add
// and the file set drops.
class cDocParseHost final : public cBrParseHost, public cBrMessageSink {
 public:
  bool StopRequested() override;
  void Yield() override;
  void SendParseMessage(int id, const char* file, const char* argument) override;
  void AddEntry(const char* text) override;
};

class cDocWriterIndex final : public cBrWriterIndex {
 public:
  using cBrWriterIndex::cBrWriterIndex;
  void LockFile(const cFileSpec& file, int32_t mode) override;
  void UnlockFile(const cFileSpec& file) override;
  // A file the browser added that left the database: the project forgets it (interface 46).
  void FileDropped(const cFileSpec& file) override;
};

// The source index's sink with the application's advise holder (interface 40): a file saved,
// changed on disk or reverted (events of kind 1, named by their Windows path) reaches the index
// by that path. Advised while the sink lives.
class cSrcIndexSink final : public cNotifySinkBase {
 public:
  explicit cSrcIndexSink(cBrSourceIndex* index);
  ~cSrcIndexSink() override;
  cSrcIndexSink(const cSrcIndexSink&) = delete;
  cSrcIndexSink& operator=(const cSrcIndexSink&) = delete;
  int32_t OnEvent(intptr_t kind, intptr_t path, intptr_t code) override;
  // A file's change listener: for kind 1 and a file of the database a new cBrFileHandle, handed
  // out with one reference for the caller; a file it does not know gets none (0x80000001).
  int32_t OnCollect(intptr_t kind, intptr_t path, iUnknown** answer) override;
  bool Advised() const { return m_holder != nullptr; }

 private:
  cBrSourceIndex* m_index;
  iAppAdviseHolder* m_holder = nullptr;
};

// One file's change listener (interface 53): a change of the file's text, Broadcast (address of
// an sTextChange, length change), moves the database's places in the file.
class cBrFileHandle final : public iNotifySet {
 public:
  cBrFileHandle(cBrSourceIndex* index, std::string path) : m_index(index), m_path(std::move(path)) {}
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  int32_t Broadcast(intptr_t change, intptr_t delta) override;

 private:
  ~cBrFileHandle() = default;
  cBrSourceIndex* m_index;
  std::string m_path;
  uint32_t m_refs = 0;
};

// The database's change notices, passed to the document's notification holder (interface 42):
// a change (phase, code) as the first notice, a class's contents (phase, class) as the second,
// the hierarchy (phase) as the third, the end of the notices as the fourth.
class cDocBrowseNotify final : public iBrowseNotify {
 public:
  explicit cDocBrowseNotify(iUnknown* outer) : m_outer(outer) {}
  void NotifyChange(int phase, int code) override;
  void NotifyType(int phase, cBrType* type) override;
  void NotifyHierarchy(int phase) override;
  void NotifyEnd() override;

 private:
  template <class Call>
  void ToHolder(Call call);
  iUnknown* m_outer;
};

// The codes of the document's change notices (the second argument of the first notice): the
// file set or the files' states changed; the database was parsed again.
enum : int { kBrNoticeFiles = 1, kBrNoticeReparse = 3 };

class cSourceIndex final : public iSourceIndex {
 public:
  explicit cSourceIndex(iUnknown* outer);
  ~cSourceIndex();
  cSourceIndex(const cSourceIndex&) = delete;
  cSourceIndex& operator=(const cSourceIndex&) = delete;

  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  void Destroy() override { delete this; }
  const sAgentMessageMap* GetMessageMap() override { return m_agent.GetMessageMap(); }
  uint32_t QueryTypeList(int32_t kind, iEntityList** out) override { return m_index.QueryTypeList(kind, out); }
  uint32_t NewClassCreator(iClassCreator** out) override { return m_index.NewClassCreator(out); }
  uint32_t GetFileSet(iSrcFileList** out) override { return m_index.GetFileSet(out); }
  uint32_t QueryHierarchy(iBrowserEntity* const* starts, int32_t count, iEntityList** out,
                          const sBrTypeQueryOptions& query) override;
  uint32_t Reserved9(void** out) override { return Unsupported(out); }
  uint32_t Reserved10(void** out) override { return Unsupported(out); }
  uint32_t Reserved11(void** out) override { return Unsupported(out); }
  uint32_t Reserved12(void** out) override { return Unsupported(out); }
  uint32_t UndoGroup() override { return m_index.UndoGroup(); }
  uint32_t BeginUndoGroup(const char* name) override { return m_index.BeginUndoGroup(name); }
  const char* GetUndoName() override { return m_index.GetUndoName(); }
  uint32_t ClearUndo() override { return m_index.ClearUndo(); }
  uint32_t Load(const char* path, int32_t load) override { return m_index.Load(path, load); }
  const char* GetPath() override { return m_index.GetPath(); }
  uint32_t Save() override { return m_index.Save(); }
  int32_t IsModified() override { return m_index.IsModified() ? 1 : 0; }
  int32_t IsBusy() override { return m_index.IsBusy() ? 1 : 0; }
  uint32_t SetIncludePath(const char* text, int32_t withStandard) override {
    return m_index.SetIncludePath(text, withStandard);
  }
  uint32_t SetSecondIncludePath(const char* text, int32_t withStandard) override {
    return m_index.SetSecondIncludePath(text, withStandard);
  }
  uint32_t SetParseTarget(const sParseTarget* target, const char* defines) override {
    return target ? m_index.SetParseTarget(*target, defines) : kBrIndexUnsupported;
  }
  uint32_t Reserved25() override { return 0; }
  uint32_t Reserved26() override { return 0; }
  uint32_t Reserved27() override { return 0; }
  uint32_t Reserved28() override { return 0; }
  uint32_t FlushChanges() override { return m_index.FlushChanges(); }
  int32_t IsNotTargetKind7() override { return m_index.IsNotTargetKind7() ? 1 : 0; }
  uint32_t QueryAllTypes(iEntityList** out) override { return m_index.QueryAllTypes(out); }

  // The document's operations.
  // Reads the database at `path` (null: closes the open one); 0 when it could.
  int32_t ReadDatabase(const char* path, int32_t flag);
  // Saves the database, then all of it into `path`, which becomes its file (see
  // cBrSourceIndex::SaveAs); 0 when both saves could.
  int32_t SaveDatabaseAs(const char* path) { return m_index.SaveAs(path) == kBrIndexOk ? kQuillOk : kQuillFailed; }
  // Ends a change: the document's sinks are told the index changed.
  int32_t FinishChange();
  int32_t UndoGlobalChange();
  // The description of the last global change that can be undone; false when there is none.
  BOOL GetUndoDescription(cStr* out);
  // Opens (creates, empty) the undo file; false when it cannot.
  BOOL OpenUndoFile(const cFileSpec& file);
  cAgent* GetAgent() { return &m_agent; }

  cBrDictionary& Dictionary() { return m_dict; }
  // The database object itself: loading and saving, search paths, lists and queries.
  cBrSourceIndex& Index() { return m_index; }
  cBrUndoLog& UndoLog() { return m_log; }
  // The index the entities and writers of the document's records work through.
  cBrWriterIndex& Writers() { return m_writers; }
  // The source writers of the index's records, each with one reference for the caller, and the
  // writer cache they are kept in.
  cBrTypeWriter* GetTypeWriter(cBrType* type) { return m_writers.GetTypeWriter(type); }
  cBrSymbolWriter* GetSymbolWriter(cBrSymbol* member) { return m_writers.GetSymbolWriter(member); }
  cBrBaseWriter* GetBaseWriter(cBrBase* base) { return m_writers.GetBaseWriter(base); }
  cBrWriterObject* FindCachedWriter(const void* record) const { return m_writers.FindCachedWriter(record); }
  void SetCachedWriter(const void* record, cBrWriterObject* writer) { m_writers.SetCachedWriter(record, writer); }
  void ReportMessage(int id, const char* first, const char* second) { m_writers.ReportMessage(id, first, second); }

 private:
  static uint32_t Unsupported(void** out) {
    if (out) *out = nullptr;
    return kBrIndexUnsupported;
  }

  iUnknown* m_outer;
  cBrDictionary m_dict;
  cBrUndoLog m_log{&m_dict};
  cDocWriterIndex m_writers{&m_dict, &m_log, &m_delta};
  cDocParseHost m_host;
  cDocBrowseNotify m_notify{m_outer};
  cBrDelta m_delta{&m_dict, &m_notify};
  cBrSourceIndex m_index{&m_dict, &m_log, &m_writers, &m_delta};
  cSrcIndexSink* m_sink = nullptr;
  cAgent m_agent;
};
