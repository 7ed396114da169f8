// What the graphic data display reads its data from: a data tree with a current level and a
// current item, entered and left level by level, and the target's memory for the access test and
// the characters of strings. The data view's tree gives one (treesource.h); the tests give their
// own.
#pragma once

#include <cstdint>
#include <string>

#include "dbg/addr.h"

namespace DataGraphic {

// Value kinds of the items: pointers 8 and 34; records 12, 21 and 33; arrays 22; sets 23; a
// method 35; every other kind is a scalar.
struct Item {
  std::string name;   // the data tree's node name
  std::string type;   // the type text
  uint8_t kind = 20;  // the value kind
  dbg::TargetAddrRec addr;    // where the item lives
  dbg::TargetAddrRec target;  // pointers: the address they hold
  bool invalid = false;       // the value cannot be read
  std::string value;          // the value formatted by the value formatter
  bool charArray = false;     // an array of one-character elements
  uint16_t length = 0;        // a character array's element count
  bool pointsToStructure = false;  // a pointer whose target type is not a basic type
};

class Source {
 public:
  virtual ~Source() = default;
  // The items of the current level (from 1) and the current one.
  virtual uint32_t Count() = 0;
  virtual uint32_t Current() = 0;
  virtual void Select(uint32_t n) = 0;
  virtual bool GetItem(uint32_t n, Item* out) = 0;
  // Enters the current item (its first child current): 0, or the data tree's code. A pointer's
  // level holds the children of its target: a record's members, else the one object.
  virtual uint16_t Enter() = 0;
  // Goes back to the level above: 0, or the code of the failure.
  virtual uint16_t Leave() = 0;
  // Whether the byte at the address can be read, and reading it.
  virtual bool Readable(const dbg::TargetAddrRec& a) = 0;
  virtual bool ReadChar(const dbg::TargetAddrRec& a, uint8_t* c) = 0;
  // A failure to leave a level reported by its code (the view manager's messages).
  virtual void ReportLeaveFailure(uint16_t code) { (void)code; }
};

}  // namespace DataGraphic
