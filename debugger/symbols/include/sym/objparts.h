// The parts of a C++ object in target memory: the members it inherits through its plain and
// virtual bases (each virtual base once) and its own members, each as a data node with its
// address, read from the class's field list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbg/addr.h"
#include "sym/symread.h"

namespace ObjParts {

struct Part {
  SymRead::DataNodeRec node;  // type and address (entryKind 73 a parent-class node of the static form)
  std::string name;           // the member's own name; parent-class nodes: the base's name
  std::string declaringClass; // the class that declares the member
  uint16_t leaf = 0;          // the field-list leaf that declares it
  uint16_t attr = 0;
  bool viaVirtualBase = false;
};

// The parts of an object of the class whose type record is at classPos, the object at `object`:
// for each direct base in field-list order, the members it inherits and then its own; then the
// class's own members (data, static data with their own address, enumerates; methods too unless
// hideMethods). When a virtual-base pointer or its table cannot be read the inherited members
// give way to one parent-class node (type kind 69) per direct base, with no address; *accessCode
// then holds the access check's code (0 otherwise). False when classPos holds no class,
// structure or union.
bool Parts(uint32_t classPos, dbg::TargetAddrRec object, bool hideMethods, std::vector<Part>* out,
           uint8_t* accessCode = nullptr);

// The name of the class, structure or union whose type record is at classPos.
std::string ClassName(uint32_t classPos);

}  // namespace ObjParts
