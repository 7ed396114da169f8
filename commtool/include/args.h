// Argument lists: typed values for verbs, macro calls and dynamic method calls. cArgList is the
// list interface (one concrete list over a dynamic array); cArgs holds a list and a cursor.
#pragma once

#include <cstdint>

#include "dynarray.h"
#include "filespec.h"
#include "str.h"

enum eArgKind : uint32_t {
  kArgAny = 0,
  kArgByte = 1,
  kArgWord = 2,
  kArgInt = 3,
  kArgUnsigned = 4,
  kArgString = 5,
  kArgFileSpec = 6,
  kArgObject = 7,
  kArgRaw = 8,
};

// The payload is pointer-sized: kinds 5 to 8 hold addresses.
struct sArgValue {
  uint32_t kind;
  uintptr_t payload;
};

class cArgList {
 public:
  virtual ~cArgList() {}
  virtual void NoteRead(int index, uint32_t kind) {}
  virtual int GetCount() const = 0;
  virtual int GetAt(int index, sArgValue& value) const = 0;
  virtual int SetAt(int index, const sArgValue& value) = 0;
  virtual void Clear() = 0;
};

class cDynArgList : public cArgList {
 public:
  cDynArgList() : m_values(sizeof(sArgValue)) {}
  ~cDynArgList() override { Clear(); }
  int GetCount() const override { return static_cast<int>(m_values.GetCount()); }
  int GetAt(int index, sArgValue& value) const override;
  int SetAt(int index, const sArgValue& value) override;
  void Clear() override;

 private:
  cDynArray m_values;
};

class cArgSignature;

class cArgs {
 public:
  explicit cArgs(cArgList* list = nullptr);
  ~cArgs();
  cArgs(const cArgs&) = delete;
  cArgs& operator=(const cArgs&) = delete;

  void Reset();
  void SetCursor(int index);
  int GetCursor() const { return m_cursor; }
  int GetCount() const { return m_list->GetCount(); }
  cArgList* GetList() const { return m_list; }
  void Append(const sArgValue& value);

  void AddByte(uint8_t v);
  void AddWord(uint16_t v);
  void AddInt(int v);
  void AddLong(long v) { AddInt(static_cast<int>(v)); }
  void AddUnsigned(unsigned v);
  void AddULong(unsigned long v) { AddUnsigned(static_cast<unsigned>(v)); }
  void AddString(const char* text);
  void AddFileSpec(const cFileSpec& spec);
  void AddObject(uintptr_t value);
  void AddRaw(uintptr_t value);

  int GetByte(int index, uint8_t& out) const;
  int GetWord(int index, uint16_t& out) const;
  int GetInt(int index, int& out) const;
  int GetUnsigned(int index, unsigned& out) const;
  int GetString(int index, cStr& out) const;
  int GetFileSpec(int index, cFileSpec& out) const;
  int GetObject(int index, uintptr_t& out) const;
  int GetRaw(int index, uintptr_t& out) const;

  int AppendText(cStr& out, int index, int quoting) const;
  void FormatRange(cStr& out, int first, int last, const char* separator, int quoting) const;

  // Calls the method at a position of an object's table of operations, converting the list's
  // values as the signature says and writing results and by-reference values back.
  int CallMethod(void* object, int methodPosition, const char* signature, int baseIndex);
  int Invoke(void* method, const char* signature, void* object, int passObject, int baseIndex);

 private:
  int Get(int index, uint32_t kind, sArgValue& v) const;

  int32_t m_cursor;
  cArgList* m_list;
};

// Releases what a value owns (kinds 5, 6 and 7).
void ReleaseArgValue(const sArgValue& v);
