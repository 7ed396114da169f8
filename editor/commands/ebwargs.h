// Script argument lists: the arguments of a verb or member call made by a macro, living in the
// scripting kit's parameter block. Reading fetches a value from the kit, writing stores it back
// (results and by-reference parameters).
#pragma once

#include <memory>
#include <vector>

#include "args.h"
#include "pf/scriptkit.h"

class cScriptArgList final : public cArgList {
 public:
  // `noResult`: the call has no result slot, so argument 0 is the first parameter.
  cScriptArgList(ebHTHREAD thread, ebARGS args, int count, bool noResult);
  ~cScriptArgList() override = default;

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

  ebARGS m_args;
  int m_count;
  ebHTHREAD m_thread;
  int m_offset;
  mutable std::vector<std::unique_ptr<uintptr_t>> m_cells;
};
