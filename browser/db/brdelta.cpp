// The changes of one database operation, collected for the views (see brdelta.h).
#include "brdelta.h"

bool cBrDelta::IsPending(const void* object, int kind) const {
  for (const sPending& p : m_pending)
    if (p.object == object && p.kind == kind) return true;
  return false;
}

void cBrDelta::Modified() {
  if (m_dict) m_dict->SetModified();
  if (!m_modifiedSent) {
    m_modifiedSent = true;
    if (m_notify) m_notify->NotifyChange(1, 0);
  }
}

void cBrDelta::FilesChanged() {
  Modified();
  if (!m_filesSent) {
    m_filesSent = true;
    if (m_notify) m_notify->NotifyChange(1, 1);
  }
}

void cBrDelta::HierarchyChanged() {
  Modified();
  if (!m_hierarchySent) {
    m_hierarchySent = true;
    if (m_notify) m_notify->NotifyHierarchy(1);
  }
}

// A file entry of kind 1 sends nothing by itself: Flush skips it, and the views hear of the edit
// through the plain change notice that Modified starts.
void cBrDelta::FileTextChanged(cBrFileData* file) {
  Modified();
  if (!IsPending(file, 1)) m_pending.push_back({file, 1});
}

void cBrDelta::MembersChanged(cBrType* type) {
  if (type) type->membersChanged = true;
  Modified();
}

void cBrDelta::TypeChanged(cBrType* type) {
  if (type) type->membersChanged = true;
  Modified();
  // The entry in m_pending marks the class as announced, so several changes to one class before
  // Flush give a single phase 1 notice. membersChanged is set ahead of this test because saving
  // the dictionary depends on it, whatever the views were told.
  if (IsPending(type, 0)) return;
  if (m_notify) m_notify->NotifyType(1, type);
  m_pending.push_back({type, 0});
}

void cBrDelta::Flush() {
  bool sent = false;
  for (const sPending& p : m_pending) {
    // The hierarchy notice sent further down stands for the separate class notices, so they are
    // left out once m_hierarchySent is set.
    if (p.kind != 0 || m_hierarchySent) continue;
    if (m_notify) m_notify->NotifyType(0, static_cast<cBrType*>(p.object));
    sent = true;
  }
  m_pending.clear();
  if (m_hierarchySent) {
    if (m_notify) m_notify->NotifyHierarchy(0);
    sent = true;
  }
  if (m_modifiedSent) {
    if (m_notify) m_notify->NotifyChange(0, 0);
    sent = true;
  }
  if (m_filesSent) {
    if (m_notify) m_notify->NotifyChange(0, 1);
    sent = true;
  }
  if (m_parseState) {
    if (m_notify) m_notify->NotifyChange(0, 3);
    sent = true;
  }
  if (sent && m_notify) m_notify->NotifyEnd();
  Reset();
}

void cBrDelta::Reset() {
  m_pending.clear();
  m_parseState = false;
  m_modifiedSent = false;
  m_hierarchySent = false;
  m_filesSent = false;
}
