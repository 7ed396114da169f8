// What the browser database needs of its host to announce its changes (`iBrowseNotify`): the
// browser document passes the notices to its notification holder (interface 42), where its views
// and the project manager hear them; `cBrRecordingNotify` keeps a transcript of the notices
// instead, one line each, for brtool and the tests.
#pragma once

#include <string>
#include <vector>

class cBrType;

class iBrowseNotify {
 public:
  virtual ~iBrowseNotify() = default;
  // (phase, code): 0 database modified, 1 file set or file states changed, 3 parse state.
  virtual void NotifyChange(int phase, int code) = 0;
  // (phase, class): a class's contents changed (the views' type entity is made from it).
  virtual void NotifyType(int phase, cBrType* type) = 0;
  virtual void NotifyHierarchy(int phase) = 0;
  virtual void NotifyEnd() = 0;
};

class cBrRecordingNotify : public iBrowseNotify {
 public:
  void NotifyChange(int phase, int code) override;
  void NotifyType(int phase, cBrType* type) override;
  void NotifyHierarchy(int phase) override;
  void NotifyEnd() override;
  std::vector<std::string> lines;
};
