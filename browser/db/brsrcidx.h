// The source index: the top-level object of a browser database through which the views, the
// class-editing commands, the source writers and the project commands reach the parsed model.
// It loads and saves the database file (with the project options kept in it), sets the search
// paths and the parse target, hands out the class lists, the hierarchy queries, the class creator
// and the project file set, runs the undo log's groups and reacts to file events.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "brdelta.h"
#include "brhier.h"
#include "brlist.h"
#include "brmodel.h"
#include "brundo.h"
#include "brwriter.h"
#include "optman.h"

// Result codes of the source index.
constexpr uint32_t kBrIndexOk = 0;
constexpr uint32_t kBrIndexUnsupported = 0x80000001u;
constexpr uint32_t kBrIndexFailed = 0x80000008u;

// File event codes (the application's file events): 0 saved, 1 and 3 changed on disk; the others
// do not concern the database.
enum eBrFileEvent { kBrFileSaved = 0, kBrFileChanged = 1, kBrFileReverted = 3 };

class cBrSourceIndex {
 public:
  // The parts it works with, owned by its user: the dictionary, its undo log, the writers' index
  // and the change notifier (none: changes are not announced).
  cBrSourceIndex(cBrDictionary* dict, cBrUndoLog* log, cBrWriterIndex* writers, cBrDelta* delta);
  // Saves first: the database is written on every close.
  ~cBrSourceIndex();
  cBrSourceIndex(const cBrSourceIndex&) = delete;
  cBrSourceIndex& operator=(const cBrSourceIndex&) = delete;

  // The project options kept with the database (the document's project option manager); none:
  // the file's options record is left as it is.
  iOptionManager* projectOptions = nullptr;
  // The class wizard's notifications: the database's path (on load), the database going away.
  std::function<void(const char* path)> wizardPathChanged;
  std::function<void()> wizardDatabaseGone;
  // The environment's standard directories: INCLUDE and JAVAINC, ';'-separated.
  std::function<std::string()> standardIncludePath;
  std::function<std::string()> standardJavaPath;
  // Whether an editor buffer holding the file is marked to keep the database's parse (a file
  // saved from such a buffer only takes its new time stamp).
  std::function<bool(const char* path)> bufferKeepsParse;

  // With `load` 0 only the path is recorded (the file is made by the first save); else the file
  // is read. The database open before is saved and closed first. A missing or damaged file
  // leaves an empty database and answers kBrIndexFailed.
  uint32_t Load(const char* path, int load);
  // Writes what changed (nothing without a path); kBrIndexFailed when the file could not be
  // written (its earlier contents then stay).
  uint32_t Save();
  // Saves the database, then writes all it holds into `path` (made afresh), which becomes its
  // file; the old file stays as the first save left it. The same file as now: a plain save.
  // kBrIndexFailed when either save fails or the new file cannot be made (the database then
  // keeps the file it had, unless only the second save failed).
  uint32_t SaveAs(const char* path);
  // Saves, closes the database file and forgets its path; the save's answer.
  uint32_t Close();
  const char* GetPath() const { return m_path.c_str(); }
  bool IsModified() const;
  bool IsBusy() const { return m_dict->busy; }

  // The search paths: `SetIncludePath` the include and Java source paths, the second one the
  // system include and Java system directories; entries split at ';' and ','; with the flag the
  // standard directories follow.
  uint32_t SetIncludePath(const char* text, int withStandard);
  uint32_t SetSecondIncludePath(const char* text, int withStandard);
  uint32_t SetParseTarget(const sParseTarget& target, const char* defines) {
    return BrSetParseTarget(*m_dict, target, defines);
  }
  bool IsNotTargetKind7() const { return m_dict->targetKind != 7; }

  // Lists, each handed out with one reference for the caller; while the database is busy the
  // holder is cleared and the answer is kBrIndexFailed. Kind 0: every class; kind 1: the roots
  // of the class hierarchy.
  uint32_t QueryTypeList(int kind, iEntityList** out);
  uint32_t QueryAllTypes(iEntityList** out);
  // The classes the query reaches from the named start classes.
  uint32_t QueryHierarchy(const std::vector<std::string>& starts, iEntityList** out,
                          const sBrTypeQueryOptions& query);
  uint32_t NewClassCreator(iClassCreator** out);
  uint32_t GetFileSet(iSrcFileList** out);

  // The undo log's groups.
  uint32_t UndoGroup();
  uint32_t BeginUndoGroup(const char* name);
  const char* GetUndoName() const;
  uint32_t ClearUndo();
  // The change notifier broadcasts what it collected.
  uint32_t FlushChanges();

  // A file event of the application (an event of kind 1): the file is marked out of date (and its
  // change announced) unless a buffer that keeps its parse saved it; unknown files are ignored.
  // Text the user changed in a buffer (a change outside the writers) is parsed again once saved,
  // even when a parse read the file from disk while the buffer still held the change.
  void OnFileEvent(const char* path, int code);
  // Whether the file is one of the database's.
  bool HasFile(const char* path) const;
  // The file's text changed outside the writers (an editor dropped trailing blanks as it saved):
  // the database's places in it follow the change of `delta` characters at {offset, count}.
  bool OnFileTextChanged(const char* path, int32_t offset, int32_t count, int32_t delta);

 private:
  void ResetChanges();
  // One pair of search paths (C and C++, Java) from a path text, the standard ones after it.
  void FillPathPair(std::vector<std::string>* cpp, std::vector<std::string>* java, const char* text, int withStandard);
  bool ReadOptions();
  bool WriteOptions();
  void MarkOutOfDate(cBrFileData* f);

  cBrDictionary* m_dict;
  cBrUndoLog* m_log;
  cBrWriterIndex* m_writers;
  cBrDelta* m_delta;
  std::string m_path;
  // The database's names of the files whose buffers hold changes the user made (announced
  // outside the writers) that no save has written yet.
  std::set<std::string> m_userEdited;
};
