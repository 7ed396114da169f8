// The changes of one operation on the browser database, collected for the views: the first
// change of each kind is announced at once (phase 1), and `Flush` sends the collected changes
// once (phase 0) followed by an end-of-changes notice.
#pragma once

#include <vector>

#include "brmodel.h"
#include "brnotify.h"

class cBrDelta : public cBrChangeSink {
 public:
  cBrDelta(cBrDictionary* dict, iBrowseNotify* notify) : m_dict(dict), m_notify(notify) {}
  // The dictionary's change operations.
  void ContentsChanged() override { FilesChanged(); }
  void HierarchyChanged() override;
  void TypeChanged(cBrType* type) override;
  void MembersChanged(cBrType* type) override;
  void Modified() override;
  void BusyChanged(bool) override { ParseStateChanged(); }

  void FilesChanged();
  void FileTextChanged(cBrFileData* file);
  void ParseStateChanged() { m_parseState = true; }
  void Flush();
  void Reset();

 private:
  struct sPending {
    void* object;
    int kind;  // 0 a class whose contents changed, 1 a file whose text changed
  };
  bool IsPending(const void* object, int kind) const;
  cBrDictionary* m_dict;
  iBrowseNotify* m_notify;
  bool m_parseState = false;
  std::vector<sPending> m_pending;
  bool m_modifiedSent = false;
  bool m_hierarchySent = false;
  bool m_filesSent = false;
};
