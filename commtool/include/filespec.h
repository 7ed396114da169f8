// cFileSpec: names what a document belongs to: nothing (kind 0), a file (1), an untitled
// document (2, "Untitled-%d") or a named object that is not a file (3).
#pragma once

#include <cstdint>

#include "filepath.h"
#include "str.h"

// Holds one text together with a kind that tells how the text is to be read. A default object has
// a null text and kind kNone. The setters for single parts all go through SetComponents, while the
// base directory is static and so shared by every object: changing it affects the whole program,
// not one spec.
class cFileSpec {
 public:
  enum { kNone = 0, kFile = 1, kUntitled = 2, kNamed = 3 };

  cFileSpec() : m_path(nullptr), m_kind(kNone) {}
  explicit cFileSpec(const char* text);
  cFileSpec(int kind, const char* text);
  cFileSpec(const cFilePath& directory, const char* fileName);
  cFileSpec(const cFileSpec& other);
  cFileSpec& operator=(const cFileSpec& other);
  ~cFileSpec();
  void Clear();

  void SetPath(const char* text);
  void SetPath(const cFilePath& directory, const char* fileName);
  void SetUntitled(int n);
  void SetNamed(const char* text);

  int GetKind() const { return m_kind; }
  // Hands out the object's own pointer, null for a default object, so it must not be kept across a
  // change to the spec; GetPath fills a cStr of the caller's instead.
  const char* GetPathPtr() const { return m_path; }
  void GetPath(cStr& out) const;
  const char* GetFileNamePtr() const;
  void GetFileName(cStr& out) const;
  void GetBaseName(cStr& out) const;
  const char* GetExtensionPtr() const;
  void GetExtension(cStr& out) const;
  void GetDirectory(cStr& out) const;
  bool IsRelative() const;
  bool IsValid() const;
  static bool IsValidName(const char* text);

  // Null marks a part the caller does not give, as in SetName, and an empty text is a part given
  // as empty.
  void SetComponents(const char* drive, const char* directory, const char* name, const char* extension);
  void SetName(const char* name) { SetComponents(nullptr, nullptr, name, nullptr); }
  // A null extension is turned into an empty one, since null would mean that no extension was
  // given at all.
  void SetExtension(const char* extension) { SetComponents(nullptr, nullptr, nullptr, extension ? extension : ""); }
  // The name may bring its own extension, so the old one is passed as empty: "a.txt" given "b.doc"
  // should not keep ".txt" behind it.
  void SetFileName(const char* fileName) { SetComponents(nullptr, nullptr, fileName, ""); }
  void SetDirectory(const cFilePath& directory);

  bool GetFullPath(cStr& out) const;
  bool MakeAbsolute();
  bool GetRelativeName(cStr& out, const cFilePath& directory) const;
  bool MakeRelative();
  bool MakeAbsoluteFromBase();
  bool ResolveAgainst(const cFilePath& directory);
  bool GetResolvedName(cStr& out, const cFilePath& directory) const;
  static void SetBaseDirectory(const cFilePath& directory);
  static const cFilePath& GetBaseDirectory();

  void GetName(cStr& out, int form) const;
  void GetShortName(cStr& out, int width) const;

  bool Exists() const;
  bool Remove() const;
  uint32_t GetDosDateTime() const;
  bool IsReadOnly() const { return Attribute(FILE_ATTRIBUTE_READONLY); }
  bool IsInvisible() const { return Attribute(FILE_ATTRIBUTE_HIDDEN); }
  bool IsSystem() const { return Attribute(FILE_ATTRIBUTE_SYSTEM); }
  bool IsArchive() const;
  bool Matches(const char* pattern) const;
  uint32_t GetVolumeFlags() const;

  int Compare(const cFileSpec& other) const;
  bool operator==(const cFileSpec& other) const;
  // Defined through ==, so the two operators cannot disagree.
  bool operator!=(const cFileSpec& other) const { return !(*this == other); }

  int Write(cOStore& store) const;
  int Read(cIStore& store);

 private:
  void CheckKind(int kind, long line);
  void Store(int kind, const char* text);
  bool Attribute(DWORD bit) const;

  char* m_path;
  int32_t m_kind;
};

// The DOS-style wildcard match of a file name ('*' never takes a '.'; '.' at the end of the name
// matches whatever follows; sets in brackets); letters compare without regard to case.
bool WildcardMatch(const char* name, const char* pattern);
