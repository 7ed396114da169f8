// The line marker service (application interface 62): positions in source files that follow the
// text while it is edited -- the editor's bookmarks, the places of listed errors and messages, and
// twin markers mirroring markers of one file in another buffer.
//
// A marker (interface 60) belongs to a marked file (interface 61, one per file spec) and holds two
// line positions, counted from 0: position 0 is the line in the file as last saved, position 1
// the line in the edited buffer. Its identifier is chosen by its creator (the editor keeps a
// column there); its kind is 1 for bookmarks, 2 for twins made by the service, 3 for listed
// errors and messages. All three objects are reference counted; each operation works on the
// object it is called on.
#pragma once

#include <cstdint>

#include "filespec.h"
#include "unknown.h"

struct iMarkedFile;

enum : uint16_t { kIidLineMarker = 60, kIidMarkedFile = 61, kIidLineMarkerService = 62 };

// Marker kinds in use (0 is never a kind; as a filter it means every kind).
enum : int32_t { kMarkerBookmark = 1, kMarkerTwin = 2, kMarkerMessage = 3 };

// "No such interface" of the marker objects.
constexpr int32_t kMarkerNoInterface = static_cast<int32_t>(0x80000001u);

struct iLineMarker : iUnknown {
  // The spec of the marker's file (unchanged when it has none).
  virtual void GetSpec(cFileSpec& out) = 0;
  // The position at the index (0 or 1); -1 for any other index.
  virtual int32_t GetPos(int32_t index) = 0;
  virtual void SetPos(int32_t index, int32_t value) = 0;
  virtual int32_t GetId() = 0;
  // Both positions take the one at the index.
  virtual void SyncPos(int32_t index) = 0;
  virtual int32_t GetKind() = 0;
  virtual int32_t HasFile() = 0;
  virtual iMarkedFile* GetFile() = 0;  // counted, or null
  // Link A's position at the index moves by as much as this marker moved (position 1 - 0).
  virtual void MoveLinkA(int32_t index) = 0;
  // The pair links: X's link B is Y exactly when Y's link A is X; each side counts the other.
  virtual void SetLinkA(iLineMarker* marker) = 0;
  virtual void SetLinkB(iLineMarker* marker) = 0;
  // Link B, made in the file as a twin (kind 2) at this marker's position when there is none.
  virtual iLineMarker* GetOrCreateLinkB(iMarkedFile* file, int32_t index) = 0;  // counted
  virtual iLineMarker* GetLinkA() = 0;                                          // counted
  virtual iLineMarker* GetLinkB() = 0;                                          // counted
  virtual int32_t HasLinkA() = 0;
  virtual int32_t HasLinkB() = 0;
};

// What a walk calls with each marker (ForEach) or with a source marker and its copy (copies).
struct iMarkerCallback {
  virtual void OnMarker(iLineMarker* marker, iLineMarker* copy) = 0;
};
struct iMarkedFileCallback {
  virtual void OnFile(iMarkedFile* file) = 0;
};

struct iMarkedFile : iUnknown {
  // Markers of the kind (0: all) whose position at the index is at least `from` move by delta.
  virtual void Shift(int32_t index, int32_t from, int32_t delta, int32_t kind) = 0;
  // A new marker at the position; the caller holds its only reference.
  virtual iLineMarker* CreateMarker(int32_t position, int32_t id, int32_t kind) = 0;
  virtual void GetSpec(cFileSpec& out) = 0;
  // Every marker of the kind in creation order; the callback must not let go of the last
  // reference of the marker it is given.
  virtual void ForEach(iMarkerCallback* callback, int32_t kind) = 0;
  // The first marker whose position at the index and identifier equal the ones given (counted).
  virtual iLineMarker* Find(int32_t position, int32_t id, int32_t index) = 0;
  virtual int32_t Contains(iLineMarker* marker) = 0;
  virtual void SetSpec(const cFileSpec& spec) = 0;
  // Markers of the kind: target 2 takes both positions from the source, else position target :=
  // position source.
  virtual void CopyPositions(int32_t target, int32_t source, int32_t kind) = 0;
  virtual int32_t HasService() = 0;
  // Markers of the kind without a twin whose position at the index lies in low..high get one in
  // the target spec's file.
  virtual void CopyRange(int32_t kind, const cFileSpec& target, int32_t low, int32_t high, int32_t index) = 0;
  // Every pair with link A is dissolved, the linked marker first moved by this one's delta.
  virtual void DetachAll(int32_t index) = 0;
  // What the editor reports of removed lines: `count` lines from `from` on went away; markers on
  // them move to the line before them (the line they joined, at least line 0), later ones move up
  // by count.
  virtual void RemoveLines(int32_t index, int32_t from, int32_t count, int32_t kind) = 0;
};

struct iLineMarkerService : iUnknown {
  virtual iLineMarker* FindMarker(const cFileSpec& spec, int32_t position, int32_t id, int32_t index) = 0;
  // The spec's marked file, made when missing (a kind-0 spec gets a new unregistered file).
  virtual iMarkedFile* GetFile(const cFileSpec& spec) = 0;
  virtual iMarkedFile* FindFile(const cFileSpec& spec) = 0;
  virtual void ForEachFile(iMarkedFileCallback* callback) = 0;
  virtual void ForEachMarker(int32_t kind, iMarkerCallback* callback) = 0;
  virtual iMarkedFile* FileOfMarker(iLineMarker* marker) = 0;
  // The old spec's file answers to the new spec from now on; when the new spec already has a
  // file, the old one's markers join it.
  virtual void Rename(const cFileSpec& from, const cFileSpec& to) = 0;
  virtual iMarkedFile* CopyMarkersFrom(iMarkedFile* file, const cFileSpec& target, int32_t kind,
                                       iMarkerCallback* receiver) = 0;
  virtual iMarkedFile* CopyMarkers(const cFileSpec& source, const cFileSpec& target, int32_t kind,
                                   iMarkerCallback* receiver) = 0;
};

// The service of an application object: `outer` takes its reference counting and interface
// queries (null: the service counts nothing and answers ids 62 and 1 itself). Deleted by its owner
// through DestroyLineMarkerService.
iLineMarkerService* CreateLineMarkerService(iUnknown* outer);
void DestroyLineMarkerService(iLineMarkerService* service);
// How many marked files the service's table holds (for tests and the leak check at the end).
int LineMarkerFileCount(iLineMarkerService* service);
