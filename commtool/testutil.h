// Test helpers: assertion reports caught through the log hook, memory stores.
#pragma once

#include <string>
#include <vector>

#include "dbgutil.h"

// Collects the (file, line) of every report made while it lives.
class AssertCatcher {
 public:
  AssertCatcher();
  ~AssertCatcher();
  const std::vector<std::pair<std::string, long>>& reports() const;
  bool saw(const char* file, long line) const;
  size_t count() const { return reports().size(); }
  void clear();

 private:
  LogHook m_old;
};

#include <functional>

#include "filespec.h"
#include "pftest.h"
#include "store.h"

// Runs a writer on a fresh text file store and answers the file's bytes.
std::string WriteTextStore(const std::function<void(cOTextFileStore&)>& writer);
// Puts the bytes in a file and runs a reader on a text file store over it; answers its result.
int ReadTextStore(const std::string& bytes, const std::function<int(cITextFileStore&)>& reader);
