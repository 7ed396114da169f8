// A reader of the DWARF 4 that clang writes for i386: the tree of entries of each compilation
// unit and the line table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cvtool {

// Models decoded DWARF as trees: DwInfo::read takes four raw sections, and its result is a list of
// units, each with a tree of entries and line rows. A unit owns its tree through root and
// children, while parent and byOffset are plain pointers into those trees and last no longer than
// they do. Attributes are keyed by DW_AT number, so has() tells an absent one from a stored zero.
struct DwValue {
  uint64_t u = 0;
  int64_t s = 0;
  std::string str;
  std::vector<uint8_t> block;
  int form = 0;
};

struct DwDie {
  uint64_t offset = 0;
  int tag = 0;
  std::map<int, DwValue> attrs;
  std::vector<std::unique_ptr<DwDie>> children;
  DwDie* parent = nullptr;
  bool has(int at) const { return attrs.count(at) != 0; }
  uint64_t u(int at, uint64_t def = 0) const;
  std::string str(int at) const;
};

struct DwLineRow {
  uint32_t address = 0;
  unsigned file = 0, line = 0;
  // In DWARF the row that ends a sequence holds the first address past its code, so it bounds the
  // row before it.
  bool endSequence = false;
};

struct DwUnit {
  std::unique_ptr<DwDie> root;
  std::vector<std::string> files;  // 1-based like the line program (files[0] unused)
  std::vector<DwLineRow> rows;
};

struct DwInfo {
  std::vector<DwUnit> units;
  std::map<uint64_t, DwDie*> byOffset;
  bool read(const std::vector<uint8_t>& info, const std::vector<uint8_t>& abbrev, const std::vector<uint8_t>& str,
            const std::vector<uint8_t>& line, std::string& error);
};

enum : int {
  DW_TAG_array_type = 0x01, DW_TAG_class_type = 0x02, DW_TAG_enumeration_type = 0x04, DW_TAG_formal_parameter = 0x05,
  DW_TAG_lexical_block = 0x0b, DW_TAG_member = 0x0d, DW_TAG_pointer_type = 0x0f, DW_TAG_reference_type = 0x10,
  DW_TAG_compile_unit = 0x11, DW_TAG_structure_type = 0x13, DW_TAG_subroutine_type = 0x15, DW_TAG_typedef = 0x16,
  DW_TAG_union_type = 0x17, DW_TAG_inheritance = 0x1c, DW_TAG_subrange_type = 0x21, DW_TAG_base_type = 0x24,
  DW_TAG_const_type = 0x26, DW_TAG_enumerator = 0x28, DW_TAG_subprogram = 0x2e, DW_TAG_variable = 0x34,
  DW_TAG_volatile_type = 0x35, DW_TAG_unspecified_parameters = 0x18,
  DW_AT_location = 0x02, DW_AT_name = 0x03, DW_AT_byte_size = 0x0b, DW_AT_bit_offset = 0x0c,
  // DW_AT_bit_offset counts from the top bit of the storage unit, DW_AT_data_bit_offset from the
  // start of the containing type: a 3-bit field in the lowest bits of a leading 4-byte int has 32
  // - 3 = 29 and 0.
  DW_AT_bit_size = 0x0d, DW_AT_data_bit_offset = 0x6b, DW_AT_stmt_list = 0x10, DW_AT_low_pc = 0x11,
  DW_AT_high_pc = 0x12, DW_AT_language = 0x13, DW_AT_comp_dir = 0x1b, DW_AT_const_value = 0x1c,
  DW_AT_upper_bound = 0x2f, DW_AT_count = 0x37, DW_AT_data_member_location = 0x38, DW_AT_decl_file = 0x3a,
  DW_AT_declaration = 0x3c, DW_AT_encoding = 0x3e, DW_AT_external = 0x3f, DW_AT_frame_base = 0x40,
  DW_AT_specification = 0x47, DW_AT_type = 0x49, DW_AT_virtuality = 0x4c, DW_AT_object_pointer = 0x64,
  DW_AT_artificial = 0x34, DW_AT_containing_type = 0x1d, DW_AT_vtable_elem_location = 0x4d, DW_AT_abstract_origin = 0x31, DW_AT_linkage_name = 0x6e, DW_AT_accessibility = 0x32,
};

}  // namespace cvtool
