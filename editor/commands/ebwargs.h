// Script argument lists: the arguments of a verb or member call made by a macro, living in the
// scripting kit's parameter block. Reading fetches a value from the kit, writing stores it back
// (results and by-reference parameters). Structure parameters of member calls are converted
// between the kit's data and the native layout of the macro manager's structure definitions.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "args.h"
#include "kitsig.h"
#include "pf/scriptkit.h"

class cScriptStructDef;

class cScriptArgList final : public cArgList {
 public:
  // `noResult`: the call has no result slot, so argument 0 is the first parameter. `signature`:
  // the member's signature (a call on an object: argument 0 the result, 1 the object), which
  // names the structure type of each structure parameter; null for verb calls.
  cScriptArgList(ebHTHREAD thread, ebARGS args, int count, bool noResult, const char* signature = nullptr);
  ~cScriptArgList() override;

  void NoteRead(int index, uint32_t kind) override;
  int GetCount() const override { return m_count; }
  int GetAt(int index, sArgValue& value) const override;
  int SetAt(int index, const sArgValue& value) override;
  void Clear() override;

 private:
  // Whether argument `index` is a position of the call's block. Every parameter is reachable:
  // positions run to the count the kit gave (the result slot, when there is one, is position 0).
  bool InRange(int index) const { return index >= 0 && index + m_offset <= m_count; }
  WORD Position(int index) const { return static_cast<WORD>(index + m_offset); }

  // SetAt's store into the kit; the value stays the caller's.
  int Store(int index, const sArgValue& value);
  // A structure argument: the kit's data in the native layout of its definition (a new block),
  // or the kit's data itself when the layouts agree; 0 when it cannot be converted.
  uintptr_t ReadStruct(int index) const;
  // The native block's members back into the kit's data, as their passing forms ask.
  void WriteStruct(const cScriptStructDef& def, uint8_t* native, uint8_t* kit);
  const cScriptStructDef* StructDefAt(int index) const;

  ebARGS m_args;
  int m_count;
  ebHTHREAD m_thread;
  int m_offset;
  mutable std::vector<std::unique_ptr<uintptr_t>> m_cells;
  tKitParamList m_params;
  // By argument index: the kit's data of a structure read, and the native block made for it.
  mutable std::map<int, uint8_t*> m_structKit;
  mutable std::map<int, uint8_t*> m_structNative;
  // The kit texts that "!" string members of a native block point at, locked until written back.
  mutable std::map<int, std::vector<ebHSTRING>> m_structLocks;
  // Cells and text copies the native blocks point at; freed with the list.
  mutable std::vector<void*> m_temporaries;
};
