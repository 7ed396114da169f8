// The buffers' file specs and their reports to the line marker service.
#include "edbufspec.h"

#include <cstring>
#include <map>

#include "apphost.h"
#include "edbuffer.h"
#include "linesrv.h"

namespace edbufspec_local {

bool SameSpec(const cFileSpec& a, const cFileSpec& b) {
  if (a.GetKind() != b.GetKind()) return false;
  const char* pa = a.GetPathPtr();
  const char* pb = b.GetPathPtr();
  return _stricmp(pa ? pa : "", pb ? pb : "") == 0;
}

// The numbers of the untitled buffers, given when a buffer's file spec is first asked for.
std::map<const cEditBuffer*, int> g_untitled;
int g_untitledCounter = 0;

}  // namespace edbufspec_local

using namespace edbufspec_local;

namespace edbufspec {

iLineMarkerService* Markers() {
  if (auto* service = static_cast<iLineMarkerService*>(GetAppInterface(kIidLineMarkerService))) {
    service->Release();  // the application object holds it
    return service;
  }
  // Never destroyed: markers held by static owners may be given back at the very end.
  static iLineMarkerService* own = CreateLineMarkerService(nullptr);
  return own;
}

cFileSpec SpecOf(cEditBuffer& buffer) {
  auto untitled = g_untitled.find(&buffer);
  if (buffer.Member().IsMember()) return cFileSpec(cFileSpec::kNamed, buffer.Path().c_str());
  if (!buffer.Path().empty()) {
    cFileSpec file(cFileSpec::kFile, buffer.Path().c_str());
    if (untitled != g_untitled.end()) {
      // An untitled buffer saved under a file name: its markers now belong to that name.
      cFileSpec old;
      old.SetUntitled(untitled->second);
      g_untitled.erase(untitled);
      Markers()->Rename(old, file);
    }
    return file;
  }
  if (untitled == g_untitled.end()) untitled = g_untitled.emplace(&buffer, ++g_untitledCounter).first;
  cFileSpec spec;
  spec.SetUntitled(untitled->second);
  return spec;
}

cEditBuffer* FindOpenBuffer(const cFileSpec& spec) {
  switch (spec.GetKind()) {
    case cFileSpec::kFile: {
      const char* path = spec.GetPathPtr() ? spec.GetPathPtr() : "";
      if (cEditBuffer* shared = linesrv::FindBuffer(path)) return shared;
      // A text that was untitled and then saved under this name is open without being shared.
      cEditBuffer* found = nullptr;
      cEditBuffer::ForEachBuffer([&](cEditBuffer* b) {
        if (!found && !b->Has(kBufDestroyed) && !b->Member().IsMember() && !b->Path().empty() &&
            _stricmp(b->Path().c_str(), path) == 0)
          found = b;
      });
      return found;
    }
    case cFileSpec::kUntitled:
      for (auto& [buffer, number] : g_untitled) {
        cFileSpec each;
        each.SetUntitled(number);
        if (SameSpec(each, spec)) return const_cast<cEditBuffer*>(buffer);
      }
      return nullptr;
    case cFileSpec::kNamed: {
      cEditBuffer* found = nullptr;
      cEditBuffer::ForEachBuffer([&](cEditBuffer* b) {
        if (!found && b->Member().IsMember() && _stricmp(b->Path().c_str(), spec.GetPathPtr() ? spec.GetPathPtr() : "") == 0)
          found = b;
      });
      return found;
    }
    default: return nullptr;
  }
}

namespace {

// The buffer's marked file when one exists (no file is made for a report), counted.
iMarkedFile* FileOf(cEditBuffer& buffer) {
  if (buffer.Path().empty() && !buffer.Member().IsMember() && !g_untitled.count(&buffer)) return nullptr;
  iLineMarkerService* markers = Markers();
  if (LineMarkerFileCount(markers) == 0) return nullptr;
  return markers->FindFile(SpecOf(buffer));
}

}  // namespace

void LinesInserted(cEditBuffer& buffer, uint32_t at, uint32_t count) {
  if (count == 0) return;
  if (iMarkedFile* file = FileOf(buffer)) {
    file->Shift(1, static_cast<int32_t>(at), static_cast<int32_t>(count), 0);
    file->Release();
  }
}

void LinesRemoved(cEditBuffer& buffer, uint32_t at, uint32_t count) {
  if (count == 0) return;
  if (iMarkedFile* file = FileOf(buffer)) {
    file->RemoveLines(1, static_cast<int32_t>(at), static_cast<int32_t>(count), 0);
    file->Release();
  }
}

void BufferSaved(cEditBuffer& buffer) {
  if (iMarkedFile* file = FileOf(buffer)) {
    file->CopyPositions(0, 1, 0);
    file->Release();
  }
}

void BufferDestroyed(cEditBuffer& buffer) {
  if (iMarkedFile* file = FileOf(buffer)) {
    file->CopyPositions(1, 0, 0);
    file->Release();
  }
  g_untitled.erase(&buffer);
}

}  // namespace edbufspec
