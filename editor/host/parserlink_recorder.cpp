// A recording parser for the project manager's tests (see parserlink_recorder.h).
#include "parserlink_recorder.h"

#include <cstdio>

namespace parserlink_recorder {

RecordingParser::~RecordingParser() {
  // The recorder owns the File objects until it dies. Dropping or releasing one just clears its
  // alive flag, so a handle given out earlier can still be read for its path afterwards.
  for (File* f : files_) delete f;
}

roster::ParserProject* RecordingParser::AcquireProject() {
  if (!handsOutProject) {
    calls.push_back("AcquireProject refused");
    return nullptr;
  }
  // A successful acquire leaves no line in calls and shows only in this count, which Release
  // lowers again. Release never deletes the object, so its lifetime stays with the test.
  ++references;
  return this;
}

void RecordingParser::CloseDatabase() { calls.push_back("CloseDatabase"); }

bool RecordingParser::OpenDatabase(const char* path) {
  calls.push_back(std::string("OpenDatabase ") + path + (openSucceeds ? "" : " failed"));
  return openSucceeds;
}

bool RecordingParser::CreateDatabase(const char* path) {
  calls.push_back(std::string("CreateDatabase ") + path);
  return true;
}

void* RecordingParser::RegisterFile(const char* path, bool source) {
  calls.push_back(std::string("RegisterFile ") + path + (source ? " source" : " other"));
  // Each registration makes a new File, even for a path seen before, so registering one path twice
  // gives two handles and counts twice in LiveFiles.
  files_.push_back(new File{path, true});
  return files_.back();
}

int RecordingParser::FileState(void*) { return fileState; }

// The handle must be a pointer that RegisterFile returned, since it is cast back unchecked. The
// alive flag is not consulted, so parsing a dropped file is still recorded.
void RecordingParser::ParseFile(void* file) { calls.push_back("ParseFile " + static_cast<File*>(file)->path); }
void RecordingParser::UnparseFile(void* file) { calls.push_back("UnparseFile " + static_cast<File*>(file)->path); }
void RecordingParser::Commit() { calls.push_back("Commit"); }

void RecordingParser::DropFile(void* file) {
  auto* f = static_cast<File*>(file);
  calls.push_back("DropFile " + f->path);
  f->alive = false;
}

void RecordingParser::ReleaseFile(void* file) {
  auto* f = static_cast<File*>(file);
  calls.push_back("ReleaseFile " + f->path);
  f->alive = false;
}

void RecordingParser::SetIncludes(const char* includePath, int value, const char* settings, uint32_t optionWord) {
  // Sixteen bytes are enough for the largest 32-bit value, 4294967295, which takes ten digits and
  // the terminator.
  char word[16];
  std::snprintf(word, sizeof word, "%u", optionWord);
  calls.push_back(std::string("SetIncludes \"") + includePath + "\" " + std::to_string(value) + " \"" + settings + "\" " + word);
}

void RecordingParser::SetTarget(const uint32_t t[8], const char* defines) {
  std::string s = "SetTarget";
  for (int i = 0; i < 8; ++i) s += " " + std::to_string(t[i]);
  calls.push_back(s + " \"" + defines + "\"");
}

void RecordingParser::Refresh(int how) { calls.push_back("Refresh " + std::to_string(how)); }
void RecordingParser::StartParsing() { calls.push_back("StartParsing"); }
void RecordingParser::StopParsing() { calls.push_back("StopParsing"); }
void RecordingParser::Release() { --references; }

std::size_t RecordingParser::LiveFiles() const {
  std::size_t n = 0;
  for (const File* f : files_)
    if (f->alive) ++n;
  return n;
}

}  // namespace parserlink_recorder
