// The drag data of the browser's entities: a class dragged out of the class list offers its
// source file and line, or its file, or only its name; a member dragged out of the member list
// offers itself; either as text only offers its name as a text block.
#pragma once

#include "brentities.h"
#include "dragdata.h"

class cEntityDragData final : public cDragData {
 public:
  // Kinds (the formats they give besides the name): 0 name only, 2 file, 3 file and line, 4 text
  // only.
  cEntityDragData(iBrowserEntity* entity, bool textOnly);
  ~cEntityDragData() override;
  cEntityDragData(const cEntityDragData&) = delete;
  cEntityDragData& operator=(const cEntityDragData&) = delete;
  std::unique_ptr<sDragRecord> GetData(int format) override;
  bool CanProvide(int format) const override;
  int Kind() const { return m_kind; }

 private:
  iBrowserEntity* m_entity;
  int32_t m_kind = kDragFormatName;
  cFileSpec m_file;
  cStr m_name;
  int32_t m_line = 0;
};

class cMemberDragData final : public cDragData {
 public:
  // Kind 4 (text only) or 5 (the member); the name is the member's qualified one.
  cMemberDragData(iBrowserEntity* member, bool textOnly);
  ~cMemberDragData() override;
  cMemberDragData(const cMemberDragData&) = delete;
  cMemberDragData& operator=(const cMemberDragData&) = delete;
  std::unique_ptr<sDragRecord> GetData(int format) override;
  bool CanProvide(int format) const override { return format == m_kind; }

 private:
  cStr m_name;
  int32_t m_kind;
  iBrowserEntity* m_member;
};
