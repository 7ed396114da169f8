// The project's own road to the browser database and its declaration parser (browser/db): the
// parse-project interface the project manager drives (roster_parser.h) over one browser
// dictionary, its database file beside the project (".BRO"). The main program gets it when the
// project manager starts; a parser the editor library registers later takes its place.
//
// Rules:
//  - A database is opened or made afresh for each project; the one before is saved first when
//    anything changed in it, and the file objects handed out for it stop naming its files.
//  - Source members are the dictionary's project files; other members get a file object that the
//    parser never reads.
//  - Parsing runs at once on the calling thread (StartParsing, Commit) and the database is saved
//    after it; so no parse is ever running when the project changes, and StopParsing has nothing
//    to stop.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "brmodel.h"
#include "parsestate.h"
#include "roster.h"
#include "roster_parser.h"

namespace browserparser {

namespace {

std::vector<std::string> Split(const char* text, char sep) {
  std::vector<std::string> out;
  std::string s = text ? text : "";
  for (std::size_t at = 0; at <= s.size();) {
    std::size_t end = s.find(sep, at);
    if (end == std::string::npos) end = s.size();
    std::string item = s.substr(at, end - at);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.erase(item.begin());
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
    if (!item.empty()) out.push_back(item);
    at = end + 1;
  }
  return out;
}

class BrowserParser final : public roster::ParserLink, public roster::ParserProject {
 public:
  roster::ParserProject* AcquireProject() override {
    ++references_;
    return this;
  }

  void CloseDatabase() override { SaveAndClose(); }

  bool OpenDatabase(const char* path) override {
    SaveAndClose();
    if (!path || !dict_.Open(path, 1)) return false;
    if (!dict_.Load()) {
      dict_.Close();
      dict_.Clear();
      return false;
    }
    return true;
  }

  bool CreateDatabase(const char* path) override {
    SaveAndClose();
    return path && dict_.Open(path, 0);
  }

  void* RegisterFile(const char* path, bool source) override {
    auto f = std::make_unique<File>();
    f->path = path ? path : "";
    f->source = source;
    if (source && dict_.IsOpen() && !f->path.empty()) f->data = dict_.AddFile(cStr(f->path.c_str()), 0);
    files_.push_back(std::move(f));
    return files_.back().get();
  }

  int FileState(void* file) override {
    File* f = Find(file);
    if (!f || !f->data) return 1;
    dict_.CheckStamp(f->data);
    return f->data->status == kBrFileCurrent ? 0 : 1;
  }

  void ParseFile(void* file) override {
    if (File* f = Find(file)) f->pending = 1;
  }
  void UnparseFile(void* file) override {
    if (File* f = Find(file)) f->pending = -1;
  }

  void Commit() override {
    if (!dict_.IsOpen()) return;
    for (auto& f : files_) {
      if (f->pending < 0 && f->data) dict_.ClearContents(f->data);
      if (f->pending > 0 && f->data) {
        if (f->data->status != kBrFileCurrent) dict_.ClearContents(f->data);
        dict_.ParseFile(f->data, false);
      }
      f->pending = 0;
    }
    Save();
    Parsed();
  }

  void DropFile(void* file) override {
    File* f = Find(file);
    if (!f) return;
    if (f->data && dict_.IsOpen()) dict_.RemoveFile(f->data);
    Forget(f);
  }

  void ReleaseFile(void* file) override {
    if (File* f = Find(file)) Forget(f);
  }

  void SetIncludes(const char* includePath, int, const char*, uint32_t) override {
    dict_.includePath = Split(includePath, ';');
  }

  void SetTarget(const uint32_t[8], const char* defines) override {
    dict_.ClearPredefined();
    for (const std::string& d : Split(defines, ';')) dict_.AddPredefined(d.c_str());
  }

  void Refresh(int) override {
    if (dict_.IsOpen()) dict_.CheckFiles();
  }

  void StartParsing() override {
    if (!dict_.IsOpen()) return;
    dict_.ParseAll();
    Save();
    Parsed();
  }

  void StopParsing() override {}

  void Release() override {
    if (references_ > 0) --references_;
  }

 private:
  struct File {
    std::string path;
    bool source = false;
    cBrFileData* data = nullptr;  // the dictionary's record while its database is open
    int pending = 0;              // 1 parse, -1 unparse at the next commit
  };

  File* Find(void* file) {
    for (auto& f : files_)
      if (f.get() == file) return f.get();
    return nullptr;
  }

  void Forget(File* f) {
    files_.erase(std::remove_if(files_.begin(), files_.end(), [&](const std::unique_ptr<File>& p) { return p.get() == f; }),
                 files_.end());
  }

  // The members' Parsed state follows, as the parser's notices make it follow (when it is the
  // parser in use).
  void Parsed() {
    if (roster::CurrentParserLink() == this) parsestate::RefreshParsedFlags();
  }

  void Save() {
    if (dict_.IsOpen() && dict_.IsModified() && !dict_.Save())
      roster::StatusText("Error writing the parsed information", 3);
  }

  void SaveAndClose() {
    if (dict_.IsOpen()) {
      Save();
      dict_.Close();
    }
    dict_.Clear();
    // The records belonged to the database that closed.
    for (auto& f : files_) f->data = nullptr;
  }

  cBrDictionary dict_;
  std::vector<std::unique_ptr<File>> files_;
  int references_ = 0;
};

}  // namespace

}  // namespace browserparser

namespace roster {
ParserLink* BrowserDatabaseParser() {
  // Lives as long as the library and is never destroyed: the parsed classes live in the browser
  // model's pools, which go before it at exit. Closing or forgetting the project closes its
  // database and frees what was parsed, so nothing parsed is left in the pools by then.
  static auto* parser = new browserparser::BrowserParser;
  return parser;
}
}  // namespace roster
