// The parse-project interface over one browser dictionary (roster_dictparser.h).
#include "roster_dictparser.h"

#include <windows.h>

#include <algorithm>

#include "brmodel.h"

namespace roster {

namespace {

// Keeps a list of registered files, each with the dictionary's record for it where there is one,
// and turns requests on them into dictionary work. Asking for a parse or unparse only marks the
// file; Commit carries out the marks in list order, saves and then calls Parsed. Records are
// fetched at registration alone, so the database has to be open by then, and closing it nulls
// them. The handle callers hold is the File's address, which Find looks up in the list before it
// is used.
std::vector<std::string> Split(const char* text, char sep) {
  std::vector<std::string> out;
  std::string s = text ? text : "";
  // After the last piece "at" becomes size + 1, which ends the loop. "a; b;;" gives "a" and "b",
  // since blank items are dropped, and null text gives an empty list.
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

}  // namespace

struct DictionaryParser::File {
  std::string path;
  bool source = false;
  cBrFileData* data = nullptr;  // the dictionary's record while its database is open
  int pending = 0;              // 1 parse, -1 unparse at the next commit
};

DictionaryParser::DictionaryParser(cBrDictionary* dict) : dict_(dict) {}

DictionaryParser::~DictionaryParser() = default;

ParserProject* DictionaryParser::AcquireProject() {
  ++references_;
  return this;
}

// Only the count changes: reaching zero frees nothing here, and an extra call leaves it at zero.
void DictionaryParser::Release() {
  if (references_ > 0) --references_;
}

bool DictionaryParser::OpenStore(const char* path) {
  if (!dict_->Open(path, 1)) return false;
  // A database that opens but does not load is closed and cleared again, so no half-read contents
  // stay behind.
  if (!dict_->Load()) {
    dict_->Close();
    dict_->Clear();
    return false;
  }
  return true;
}

bool DictionaryParser::CreateStore(const char* path) { return dict_->Open(path, 0); }

bool DictionaryParser::SaveStore() { return dict_->Save(); }

void DictionaryParser::CloseStore() {
  if (dict_->IsOpen()) {
    Save();
    dict_->Close();
  }
  dict_->Clear();
}

void DictionaryParser::CloseDatabase() { SaveAndClose(); }

bool DictionaryParser::OpenDatabase(const char* path) {
  // Runs before path is looked at, so a null path still closes the current database and then
  // returns false.
  SaveAndClose();
  return path && OpenStore(path);
}

bool DictionaryParser::CreateDatabase(const char* path) {
  SaveAndClose();
  return path && CreateStore(path);
}

void* DictionaryParser::RegisterFile(const char* path, bool source) {
  auto f = std::make_unique<File>();
  f->path = path ? path : "";
  f->source = source;
  if (source && dict_->IsOpen() && !f->path.empty()) f->data = dict_->AddFile(cStr(f->path.c_str()), 0);
  // The unique_ptr keeps the File at one address while the vector grows, so the handle holds until
  // DropFile or ReleaseFile.
  files_.push_back(std::move(f));
  return files_.back().get();
}

int DictionaryParser::FileState(void* file) {
  File* f = Find(file);
  if (!f || !f->data) return 1;
  dict_->CheckStamp(f->data);
  return f->data->status == kBrFileCurrent ? 0 : 1;
}

// The mark holds one request, so the last call before Commit wins: ParseFile followed by
// UnparseFile leaves -1.
void DictionaryParser::ParseFile(void* file) {
  if (File* f = Find(file)) f->pending = 1;
}

void DictionaryParser::UnparseFile(void* file) {
  if (File* f = Find(file)) f->pending = -1;
}

void DictionaryParser::RunParse(const std::function<void()>& work, bool) { work(); }

void DictionaryParser::Commit() {
  if (!dict_->IsOpen()) return;
  RunParse(
      [this] {
        for (auto& f : files_) {
          if (f->pending < 0 && f->data) dict_->ClearContents(f->data);
          if (f->pending > 0 && f->data) {
            if (f->data->status != kBrFileCurrent) dict_->ClearContents(f->data);
            dict_->ParseFile(f->data, false);
          }
          // Reset for files without a record too, so their request is dropped; with the database
          // closed Commit returns earlier and the marks stay.
          f->pending = 0;
        }
      },
      false);
  Save();
  Parsed();
}

void DictionaryParser::DropFile(void* file) {
  File* f = Find(file);
  if (!f) return;
  if (f->data && dict_->IsOpen()) dict_->RemoveFile(f->data);
  Forget(f);
}

// Unlike DropFile, this leaves the file's record in the dictionary and gives up only the handle.
void DictionaryParser::ReleaseFile(void* file) {
  if (File* f = Find(file)) Forget(f);
}

void DictionaryParser::SetIncludes(const char* includePath, int, const char*, uint32_t) {
  dict_->includePath = Split(includePath, ';');
}

void DictionaryParser::SetTarget(const uint32_t[8], const char* defines) {
  dict_->ClearPredefined();
  for (const std::string& d : Split(defines, ';')) dict_->AddPredefined(d.c_str());
}

void DictionaryParser::Refresh(int) {
  if (dict_->IsOpen()) dict_->CheckFiles();
}

void DictionaryParser::StartParsing() {
  if (!dict_->IsOpen()) return;
  RunParse([this] { dict_->ParseAll(); }, true);
  Save();
  Parsed();
}

// Compares addresses without reading through the handle, so null or an unknown pointer gives
// nullptr.
DictionaryParser::File* DictionaryParser::Find(void* file) {
  for (auto& f : files_)
    if (f.get() == file) return f.get();
  return nullptr;
}

void DictionaryParser::Forget(File* f) {
  files_.erase(std::remove_if(files_.begin(), files_.end(), [&](const std::unique_ptr<File>& p) { return p.get() == f; }),
               files_.end());
}

void DictionaryParser::Save() {
  if (dict_->IsOpen() && dict_->IsModified() && !SaveStore()) SaveFailed();
}

void DictionaryParser::SaveAndClose() {
  CloseStore();
  // The records belonged to the database that closed.
  for (auto& f : files_) f->data = nullptr;
}

}  // namespace roster
