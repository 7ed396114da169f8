// The interpass node store (interpass.h).
#include "interpass.h"

#include <cstring>
#include <memory>
#include <vector>

namespace CExpr {
void AbortEvaluation(int code, const char* text) { throw AbortError(code, text); }
}  // namespace CExpr

namespace ExprTypes {
ExprTypeDesc OfKind(uint8_t kind) {
  ExprTypeDesc t;
  t.kind = kind;
  return t;
}
ExprTypeDesc PointerTo(uint8_t targetKind) {
  ExprTypeDesc t;
  t.kind = 36;
  t.targetKind = targetKind;
  t.byKind = 1;
  return t;
}
}  // namespace ExprTypes

namespace {
constexpr int kIpStackEntries = 127;
// Nodes are numbered from 1, so node n sits at index n - 1 and an operand of 0 can mean none.
std::vector<InterpassNode> ip_nodes;
std::vector<uint16_t> ip_stack;
struct IpTemp {
  std::unique_ptr<uint8_t[]> buffer;
  uint16_t size = 0;
};
// The last entry is kept empty, ready for the next allocation; each entry owns its buffer.
std::vector<IpTemp> ip_temps;

// Operand count by node code, filled during static initialization. Codes not set below keep 0 and
// become nodes without operands.
int8_t ip_arity[256];
struct IpArityInit {
  IpArityInit() {
    memset(ip_arity, 0, sizeof ip_arity);
    for (int c : {1, 2, 3, 4, 5, 8, 9, 26, 27, 52, 53, 54, 57, 62, 63, 64, 65, 72, 73, 84, 85, 86, 88, 93, 96})
      ip_arity[c] = 2;
    for (int c = 10; c <= 17; ++c) ip_arity[c] = 2;
    for (int c = 37; c <= 50; ++c) ip_arity[c] = 2;
    for (int c : {6, 29, 31, 51, 55, 56, 71, 89, 91, 92, 95}) ip_arity[c] = 1;
    for (int c = 32; c <= 36; ++c) ip_arity[c] = 1;
    ip_arity[94] = ip_arity[97] = 3;
    for (int c : {30, 74, 75, 77, 78, 79, 80, 81, 82}) ip_arity[c] = -1;
    ip_arity[18] = ip_arity[22] = -2;
  }
} const ip_arityInit;

// Takes the operands off the node stack, stores the node and pushes its number. Operands are thus
// stored before their operator and have lower numbers. Payload codes (-1) pop nothing and keep the
// zero operands they were built with.
void IpAppendNode(InterpassNode& node) {
  int a = ip_arity[node.code];
  // No node is stored, but a 0 still goes on the stack, so a later operator finds an entry to pop.
  if (a == -2) {
    Interpass::PushNode(0);
    return;
  }
  if (a == 1) {
    node.operand[0] = Interpass::PopNode();
    node.operand[1] = 0;
  } else if (a == 2) {
    // The right operand was pushed last and comes off first: with nodes 1 and 2 on the stack,
    // operand[0] becomes 1, operand[1] becomes 2, and the operator becomes node 3.
    node.operand[1] = Interpass::PopNode();
    node.operand[0] = Interpass::PopNode();
  } else if (a == 3) {
    // The third operand lies deepest: after pushes of 1, 2, 3 the operands are {2, 3, 1}.
    node.operand[1] = Interpass::PopNode();
    node.operand[0] = Interpass::PopNode();
    node.operand[2] = Interpass::PopNode();
  } else if (a == 0) {
    node.operand[0] = node.operand[1] = 0;
  }
  ip_nodes.push_back(node);
  Interpass::PushNode(uint16_t(ip_nodes.size()));
}
}  // namespace

namespace Interpass {

int Arity(uint8_t code) { return ip_arity[code]; }

void PushNode(uint16_t n) {
  if (ip_stack.size() >= kIpStackEntries) CExpr::AbortEvaluation(22, "operand stack overflow");
  ip_stack.push_back(n);
}
uint16_t PopNode() {
  if (ip_stack.empty()) CExpr::AbortEvaluation(23, "operand stack underflow");
  uint16_t n = ip_stack.back();
  ip_stack.pop_back();
  return n;
}
// Depth 1 is the top entry. The node is copied out and the stack stays unchanged.
void PeekNode(uint16_t depth, InterpassNode* out) {
  if (depth < 1 || depth > ip_stack.size()) CExpr::AbortEvaluation(23, "operand stack underflow");
  Get(ip_stack[ip_stack.size() - depth], out);
}
uint16_t StackCount() { return uint16_t(ip_stack.size()); }

void Append(uint8_t code, const ExprTypeDesc& type) {
  InterpassNode node;
  node.type = type;
  node.code = code;
  IpAppendNode(node);
}
void Emit(uint8_t code, const ExprTypeDesc& type) { Append(code, type); }
void EmitWord(uint8_t code, const ExprTypeDesc& type, uint16_t value) {
  InterpassNode node;
  node.type = type;
  node.code = code;
  node.word = value;
  IpAppendNode(node);
}
void EmitSymbol(const ExprSymRec& sym) {
  InterpassNode node;
  node.type = sym.type;
  node.code = 30;
  node.sym = sym;
  IpAppendNode(node);
}
void EmitAddress(dbg::TargetAddrRec a) {
  InterpassNode node;
  node.type = ExprTypes::OfKind(29);
  node.code = 77;
  node.addr = a;
  IpAppendNode(node);
}
void EmitInt32(int32_t v) {
  InterpassNode node;
  node.type = ExprTypes::OfKind(8);
  node.code = 80;
  node.value32 = uint32_t(v);
  IpAppendNode(node);
}
void EmitCard32(uint32_t v) {
  InterpassNode node;
  node.type = ExprTypes::OfKind(7);
  node.code = 81;
  node.value32 = v;
  IpAppendNode(node);
}
void EmitReal(const double* v) {
  InterpassNode node;
  node.type = ExprTypes::OfKind(12);
  node.code = 78;
  memcpy(&node.real, v, 8);
  IpAppendNode(node);
}
void EmitString(int high, const char* text) {
  InterpassNode node;
  node.type = ExprTypes::PointerTo(4);
  node.code = 82;
  // The bound of 79 leaves room for the terminator in the 80-byte text; high is an inclusive
  // index, so high 4 admits up to five characters.
  size_t n = 0;
  while (text && int(n) <= high && n < 79 && text[n]) ++n;
  memcpy(node.text, text, n);
  node.text[n] = 0;
  IpAppendNode(node);
}
void EmitLeaf(const ExprTypeDesc& type) { Append(110, type); }
uint16_t Count() { return uint16_t(ip_nodes.size()); }
// Number 0 reads the first node, as 1 does; an empty store or a number past the end aborts with
// code 25.
void Get(uint16_t n, InterpassNode* out) {
  if (ip_nodes.empty() || n > ip_nodes.size()) CExpr::AbortEvaluation(25, "Interpass file error: Get");
  *out = ip_nodes[n == 0 ? 0 : n - 1];
}

void* AllocateTemp(uint16_t size) {
  if (ip_temps.empty()) ip_temps.emplace_back();
  IpTemp& last = ip_temps.back();
  last.buffer.reset(new uint8_t[size ? size : 1]());
  last.size = size;
  // Taken before the list grows, since growth may move the entries and invalidate last. The buffer
  // itself stays put, so the pointer holds until the list is cleared.
  void* p = last.buffer.get();
  ip_temps.emplace_back();
  return p;
}
size_t TempCount() { return ip_temps.size(); }

}  // namespace Interpass

namespace ExprMachine {
// Clears whatever an earlier compilation left, including one ended by an exception, so numbering
// restarts at 1.
void InitCode() {
  ip_nodes.clear();
  ip_stack.clear();
  ip_stack.reserve(kIpStackEntries);
}
void FreeCode() {
  ip_nodes.clear();
  ip_nodes.shrink_to_fit();
  ip_stack.clear();
}
// Releases all earlier temporaries, so pointers from AllocateTemp end here, and sets up the one
// empty entry.
void InitInterpass() {
  ip_temps.clear();
  ip_temps.emplace_back();
}
void FreeInterpass() { ip_temps.clear(); }
}  // namespace ExprMachine
