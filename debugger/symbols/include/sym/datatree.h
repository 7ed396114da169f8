// The data trees of the data and inspector views: a stack of levels, each a list of data nodes.
// The root level holds the parameters and locals of a call of the call list (or the global data
// of a module); entering a node builds the level below it: the object a pointer points to, the
// elements of an array (one node whose address moves with the index), the parts of a record or
// class (inherited members through plain and virtual bases, then its own), and going up frees it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dbg/addr.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace DataTree {

// Answers of the tree operations (0 success); the data view turns them into its texts.
constexpr uint16_t kNoSymbols = 20;      // the module has no symbols, or no such procedure
constexpr uint16_t kNoCallChain = 21;    // no call entry to take the locals from
constexpr uint16_t kAddrInvalid = 23;    // the node's value or the memory it points to is not there
constexpr uint16_t kNotStructured = 24;  // the node has no parts, or (hex display) is no integer
constexpr uint16_t kInRegister = 26;     // the node's value lives in a register
constexpr uint16_t kNotElement = 16;     // no array level to move along
constexpr uint16_t kEndOfArray = 17;
constexpr uint16_t kStartOfArray = 18;

// Node kinds beside the type kinds: a variable (0), a procedure (2), the object a pointer or a
// reference points to (36, 67), an array element (39-41), a nested block (45), a record field
// (72) and a class member (73).
struct Node {
  SymRead::DataNodeRec rec;
  uint8_t kind = 0;
  std::string name;   // the display name ("d", "B::b", "[3]")
  std::string title;  // the text the level below takes as its title ("b", "3")
  bool pending = false;  // a local whose frame the procedure has not set up yet
  bool hex = false;      // shown in hex: rec.type.kind is the unsigned kind, savedKind the original
  uint8_t savedKind = 0;
  uint16_t seq = 0;  // the node's number in its level, from 1
  // A pointer shown as an array of its target type at the address it holds: rec.addr is that
  // address and rec.type the element type; the pointer's own type and address are kept.
  bool asArray = false;
  uint32_t elemSize = 0, elemCount = 0;
  TypeInfo::TypeRef savedType;
  dbg::TargetAddrRec savedAddr;
};

struct Level {
  uint8_t kind = 2;        // 2 the root, else the kind of the node it expands
  std::string title;       // the procedure's name at the root, else the expanded node's title
  std::string secondTitle; // the class that declares the expanded member
  Node expanded;
  std::vector<Node> nodes;  // one node on an array level
  uint32_t count = 0;       // the node count (an array level's element count, at most 65530)
  uint16_t selected = 1;
  uint32_t elemSize = 0;    // array levels: the element size and the first element's address
  dbg::TargetAddrRec base;
  TypeInfo::TypeRef indexType;
  // Array levels: the pointer elements shown as arrays of their targets, by element number (each
  // its own node; the others share `nodes`' one).
  std::map<uint32_t, Node> elementsAsArrays;
};

// Where the locals of a call live: its frame (EBP's value in the procedure's body) and, for the
// innermost call, the thread's integer registers (register-relative locals).
struct Frame {
  uint32_t frame = 0;
  SymRead::FrameRegs regs;
  bool notSetUp = false;  // stopped in the prologue: the locals below the frame are not stored yet
  // The thread's EAX, ECX, EDX, EBX, ESP, EBP, ESI and EDI, with the frame in place of EBP.
  void SetThreadRegs(const uint32_t values[8]) {
    for (uint16_t k = 0; k < 8; ++k) regs.set(uint16_t(17 + k), k == 5 ? frame : values[k]);
  }
};

// A call of the call list as a data tree's root: its module, procedure, printable name and frame.
struct CallScope {
  uint16_t module = 0;
  ModTable::ProcEntryRec proc;
  std::string title;
  uint32_t frame = 0;
};
// The scope of call entry n: kNoCallChain outside the list, kNoSymbols when its procedure is not
// one of its module's.
uint16_t CallEntryScope(uint16_t n, CallScope* out);

// The procedure's frame while it is stopped in its prologue: before its push of EBP (the first
// byte 0x55) the frame it is about to make is esp - 4, right after the push it is esp; at the
// first byte of a procedure without that push ESP still holds the return address. True when the
// locals are not stored yet; frame is changed only in the prologue.
bool PrologueFrame(uint32_t procStart, uint8_t firstByte, uint32_t eip, uint32_t esp, uint32_t* frame);

class Tree {
 public:
  // The root level: the parameters and locals of the procedure at procPos of a module, its title
  // the procedure's printable name, each node addressed from the frame.
  uint16_t BuildLocal(uint16_t module, uint32_t procPos, const std::string& title, const Frame& frame);
  // The root level of the global data of a module, titled with the module's name.
  uint16_t BuildGlobal(uint16_t module);
  // The inspector's tree: appends a copy of a node to the root level (titled "inspector", made on
  // first use); removes node n of the root level while the root is current (false otherwise).
  void AddInspectorNode(const Node& node);
  bool RemoveInspectorNode(uint16_t n);
  // Builds the level below node n (from 1) of the current level and makes it current.
  uint16_t Expand(uint16_t n);
  // Whether node n has parts to enter (pointers, arrays, records and classes).
  bool CanEnter(uint16_t n) const;
  // Node n (from 1) of the current level; an array level's node with its element's address.
  bool GetNode(uint16_t n, Node* out) const;
  // Removes the current level; from the root the tree is left empty.
  void Up();
  void Clear();
  size_t Depth() const { return levels_.size(); }
  const Level& Top() const { return levels_.back(); }
  Level& Top() { return levels_.back(); }
  const std::vector<Level>& Levels() const { return levels_; }
  // The expression that reaches the current level from the root, in C ("d.b", "*(p).next",
  // "squares[3]"); repeated levels of one field name count as "{n}".
  std::string PathText() const;
  // How many levels up from the current one the nearest array level lies (0: the current level
  // is one); false when no level is.
  bool ArrayDepth(size_t* count) const;
  // Moves to another element of the nearest array level (by `step`, +1 or -1): on the array level
  // itself the answer is the new current line; below it the levels under the element are built
  // again for the new element along the same lines. kEndOfArray / kStartOfArray at the ends,
  // kNotElement without an array level.
  uint16_t StepElement(int step, uint16_t currentLine, uint16_t* newLine);
  // Shows an integer node in hex (the unsigned kind of its size: 3 and 4 become 23, 5 and 6 24,
  // 7 and 8 25) or back in its own kind; kNotStructured for any other kind.
  uint16_t ToggleHex(uint16_t n);
  // Shows pointer node n (from 1) of the current level as an array of its target type at the
  // address it holds, as many elements as an array of unknown size has (16384 bytes), or back as
  // the pointer it is. kInRegister for a register variable, kAddrInvalid when the pointer cannot
  // be read or points to no readable memory, kNotStructured for any other node. On an array level
  // the element gets a node of its own for it.
  uint16_t PointerAsArray(uint16_t n);
  // Members shown with methods (the data views' methods-in-class setting).
  bool hideMethods = true;
  uint16_t module = 0;

 private:
  uint16_t ExpandRecord(const Node& node, const SymRead::TypeDescRec& d, Level* level);
  std::vector<Level> levels_;
};

}  // namespace DataTree
