// Maps from platform handles to the library's wrapper objects.
// A permanent entry belongs to an object that was created or attached by the program and lives as
// long as the program keeps it. A handle met without a permanent object (FromHandle) gets a
// temporary wrapper, made on demand and deleted at the next idle time (AfxDeleteTempObjects), so
// a pointer from FromHandle is good until the message loop next goes idle; keep the handle, not
// the pointer, beyond that. Deleting a temporary never destroys its handle.
// Each thread has its own maps (handles used on another thread get temporaries of their own).
#pragma once

#include "appfw/config.h"

#include <unordered_map>

// Every map of a thread, so that one call at idle time frees all their temporaries.
class APPFW_API CHandleMapBase {
public:
  CHandleMapBase();
  virtual ~CHandleMapBase();
  virtual void DeleteTemp() = 0;

  CHandleMapBase(const CHandleMapBase&) = delete;
  void operator=(const CHandleMapBase&) = delete;

private:
  CHandleMapBase* m_pNextMap;
  friend void AFXAPI AfxDeleteTempObjects();
};

// Deletes the temporary wrappers of every handle map of the calling thread (the windows' maps
// too when they are handle maps). The application's idle work calls it; a program without an
// application object may call it itself.
APPFW_API void AFXAPI AfxDeleteTempObjects();

// TObject is the wrapper class; THandle the handle type. TTraits gives:
//   static TObject* NewTemporary(THandle h)  - a wrapper for h (it must not own h)
//   static void ClearTemporary(TObject* p)   - forget the handle before the wrapper is deleted
template <class TObject, class THandle, class TTraits>
class CHandleMap : public CHandleMapBase {
public:
  // The permanent object of h, else a temporary one (made now when needed); NULL for NULL.
  TObject* FromHandle(THandle h) {
    if (h == nullptr) {
      return nullptr;
    }
    if (TObject* p = LookupPermanent(h)) {
      return p;
    }
    if (TObject* p = LookupTemporary(h)) {
      return p;
    }
    TObject* p = TTraits::NewTemporary(h);
    m_temporary[h] = p;
    return p;
  }
  TObject* LookupPermanent(THandle h) const {
    auto it = m_permanent.find(h);
    return it == m_permanent.end() ? nullptr : it->second;
  }
  TObject* LookupTemporary(THandle h) const {
    auto it = m_temporary.find(h);
    return it == m_temporary.end() ? nullptr : it->second;
  }
  // Makes p the permanent object of h. A temporary wrapper of h, if any, is deleted.
  void SetPermanent(THandle h, TObject* p) {
    m_permanent[h] = p;
    auto it = m_temporary.find(h);
    if (it != m_temporary.end()) {
      TObject* temp = it->second;
      m_temporary.erase(it);
      TTraits::ClearTemporary(temp);
      delete temp;
    }
  }
  // Forgets the permanent entry of h when it is p (a detached or destroyed object).
  void RemoveHandle(THandle h, TObject* p) {
    auto it = m_permanent.find(h);
    if (it != m_permanent.end() && it->second == p) {
      m_permanent.erase(it);
    }
  }
  bool IsTemporary(THandle h, const TObject* p) const { return LookupTemporary(h) == p && p != nullptr; }
  size_t GetTemporaryCount() const { return m_temporary.size(); }
  size_t GetPermanentCount() const { return m_permanent.size(); }

  void DeleteTemp() override {
    // Deleting a wrapper must not find itself in the map again.
    std::unordered_map<THandle, TObject*> temps;
    temps.swap(m_temporary);
    for (auto& entry : temps) {
      TTraits::ClearTemporary(entry.second);
      delete entry.second;
    }
  }

  ~CHandleMap() override { DeleteTemp(); }

private:
  std::unordered_map<THandle, TObject*> m_permanent;
  std::unordered_map<THandle, TObject*> m_temporary;
};
