// Stand-in for the browser database object's interface table (interface 2 of a browser document)
// until the browser views define the table they call: the operations the document uses (reading a
// database file, undoing the last global change and naming it) on the source index
// (cBrSourceIndex) with its dictionary and undo log. Every interface query goes to the document
// object that owns it.
#pragma once

#include <string>

#include "agent.h"
#include "brmodel.h"
#include "brsrcidx.h"
#include "brundo.h"
#include "brwriter.h"
#include "ntfyhold.h"
#include "quillids.h"
#include "str.h"

class cFileSpec;

// The source index's operations, in table order.
struct iSourceIndex : iUnknown {
  // Reads the database at `path` (null: closes the open one); 0 when it could.
  virtual int32_t ReadDatabase(const char* path, int32_t flag) = 0;  // 3
  // Ends a change: the views are told the index changed.
  virtual int32_t FinishChange() = 0;                                 // 4
  virtual int32_t UndoGlobalChange() = 0;                             // 5
  // The description of the last global change that can be undone; false when there is none.
  virtual BOOL GetUndoDescription(cStr* out) = 0;                     // 6
  // Opens (creates, empty) the undo file; false when it cannot.
  virtual BOOL OpenUndoFile(const cFileSpec& file) = 0;               // 7
  virtual cAgent* GetAgent() = 0;                                     // 8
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
// under the host name the database keeps. Advised while the sink lives.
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

class cSourceIndexStandin final : public iSourceIndex {
 public:
  explicit cSourceIndexStandin(iUnknown* outer);
  ~cSourceIndexStandin();
  cSourceIndexStandin(const cSourceIndexStandin&) = delete;
  cSourceIndexStandin& operator=(const cSourceIndexStandin&) = delete;

  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t ReadDatabase(const char* path, int32_t flag) override;
  int32_t FinishChange() override;
  int32_t UndoGlobalChange() override;
  BOOL GetUndoDescription(cStr* out) override;
  BOOL OpenUndoFile(const cFileSpec& file) override;
  cAgent* GetAgent() override { return &m_agent; }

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
  iUnknown* m_outer;
  cBrDictionary m_dict;
  cBrUndoLog m_log{&m_dict};
  cDocWriterIndex m_writers{&m_dict, &m_log, nullptr};
  cDocParseHost m_host;
  cBrSourceIndex m_index{&m_dict, &m_log, &m_writers, nullptr};
  cSrcIndexSink* m_sink = nullptr;
  cAgent m_agent;
};
