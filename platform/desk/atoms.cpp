// Local and global atom functions. Local atoms live in this process; global atoms in the desktop
// service (or in this process when it is a desktop of its own).
#include <windows.h>

#include "atom_table.h"
#include "pfi/desk.h"
#include "pfi/deskproto.h"
#include "tables.h"

namespace pf::desk {

// The table is allocated on first use and never freed, so it can still be used while static
// objects are destroyed at exit. The language makes the first initialisation safe between threads;
// later use needs the table's own lock.
LockedTable& LocalTable() {
  static LockedTable* t = new LockedTable;
  return *t;
}

LockedTable& OwnGlobalTable() {
  static LockedTable* t = new LockedTable;
  return *t;
}

namespace {

enum class Op { Add, Find };

ATOM InTable(LockedTable& t, Op op, std::string_view name) {
  std::lock_guard<std::mutex> g(t.lock);
  AtomTable::Result r = op == Op::Add ? t.table.Add(name) : t.table.Find(name);
  if (r.error) SetLastError(r.error);
  // On an error the atom is still 0, so this return serves both outcomes.
  return r.atom;
}

UINT NameInTable(LockedTable& t, ATOM atom, LPSTR buffer, int size) {
  std::string name;
  {
    // The name is copied out under the lock, and the caller's buffer is written only after the
    // lock is released.
    std::lock_guard<std::mutex> g(t.lock);
    if (!t.table.Name(atom, name)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
  }
  return CopyAtomName(name, buffer, size);
}

// The answer runs opposite to add and find: 0 means success, and the atom itself means failure.
ATOM DeleteInTable(LockedTable& t, ATOM atom) {
  std::lock_guard<std::mutex> g(t.lock);
  if (DWORD err = t.table.Delete(atom)) {
    SetLastError(err);
    return atom;
  }
  return 0;
}

ATOM LocalAddOrFind(Op op, LPCSTR s) {
  AtomName n = ParseAtomName(s);
  if (n.error) {
    SetLastError(n.error);
    return 0;
  }
  // Integer atoms are not stored anywhere, so finding "#123" answers 123 even when nobody added
  // it.
  if (n.integer) return n.integer;
  return InTable(LocalTable(), op, n.text);
}

ATOM GlobalAddOrFind(Op op, LPCSTR s) {
  AtomName n = ParseAtomName(s);
  if (n.error) {
    SetLastError(n.error);
    return 0;
  }
  if (n.integer) return n.integer;
  if (OwnDesktop()) return InTable(OwnGlobalTable(), op, n.text);
  Reply r;
  // When the call itself fails, no error is set here; an error code inside the reply is passed on
  // as the last error below.
  if (!Call(static_cast<uint16_t>(op == Op::Add ? Kind::AtomAdd : Kind::AtomFind), 0, n.text, r)) return 0;
  if (r.error) {
    SetLastError(r.error);
    return 0;
  }
  return static_cast<ATOM>(r.value);
}

// Checks common to both GetAtomName forms; answers true when `done` holds the final answer.
bool NameWithoutTable(ATOM atom, LPSTR buffer, int size, UINT& done) {
  done = 0;
  if (atom == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
  }
  // Atom 12 is answered as "#12" with length 3, without a table or the service.
  if (atom < kFirstStringAtom) {
    done = CopyAtomName(IntegerAtomName(atom), buffer, size);
    return true;
  }
  // CopyAtomName makes the same two checks, but making them here refuses a bad buffer before any
  // lock or service call, and ahead of the error for an unknown atom.
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
  }
  if (size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return true;
  }
  return false;
}

}  // namespace

}  // namespace pf::desk

using namespace pf::desk;

PF_BEGIN_C

BOOL WINAPI InitAtomTable(DWORD nSize) {
  // The size is the platform's bucket count; our table grows as needed, so it is only a hint.
  LockedTable& t = LocalTable();
  std::lock_guard<std::mutex> g(t.lock);
  // Buckets are reserved only while the table is empty, and the cap of 4096 keeps a huge nSize
  // from forcing a huge allocation.
  if (nSize > 0 && t.table.size() == 0) t.table.Reserve(nSize < 4096 ? nSize : 4096);
  return TRUE;
}

ATOM WINAPI AddAtomA(LPCSTR lpString) { return LocalAddOrFind(Op::Add, lpString); }

ATOM WINAPI FindAtomA(LPCSTR lpString) { return LocalAddOrFind(Op::Find, lpString); }

UINT WINAPI GetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize) {
  UINT done;
  if (NameWithoutTable(nAtom, lpBuffer, nSize, done)) return done;
  return NameInTable(LocalTable(), nAtom, lpBuffer, nSize);
}

ATOM WINAPI DeleteAtom(ATOM nAtom) {
  // Integer atoms and 0 have no entry to release, so they count as deleted at once;
  // AtomTable::Delete would answer ERROR_INVALID_HANDLE for them.
  if (nAtom < kFirstStringAtom) return 0;
  return DeleteInTable(LocalTable(), nAtom);
}

ATOM WINAPI GlobalAddAtomA(LPCSTR lpString) { return GlobalAddOrFind(Op::Add, lpString); }

ATOM WINAPI GlobalFindAtomA(LPCSTR lpString) { return GlobalAddOrFind(Op::Find, lpString); }

UINT WINAPI GlobalGetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize) {
  UINT done;
  if (NameWithoutTable(nAtom, lpBuffer, nSize, done)) return done;
  if (OwnDesktop()) return NameInTable(OwnGlobalTable(), nAtom, lpBuffer, nSize);
  Reply r;
  if (!Call(static_cast<uint16_t>(Kind::AtomGetName), nAtom, {}, r)) return 0;
  if (r.error) {
    SetLastError(r.error);
    return 0;
  }
  // The request does not carry nSize, so the reply's text is cut to the caller's buffer here.
  return CopyAtomName(r.text, lpBuffer, nSize);
}

ATOM WINAPI GlobalDeleteAtom(ATOM nAtom) {
  if (nAtom < kFirstStringAtom) return 0;
  if (OwnDesktop()) return DeleteInTable(OwnGlobalTable(), nAtom);
  Reply r;
  // A failed call answers nAtom, just as a refused delete does, so 0 is left to mean success.
  if (!Call(static_cast<uint16_t>(Kind::AtomDelete), nAtom, {}, r)) return nAtom;
  if (r.error) {
    SetLastError(r.error);
    return nAtom;
  }
  return 0;
}

PF_END_C
