// Argument signatures parsed into their parameters (see argsig.h).
#include "argsig.h"

#include <cstring>

#include "dbgutil.h"

// Turns a signature text into an ordered list of parameter records. Parse walks the text from its
// start, and each ParseParam call consumes one item and reports where the next begins, using
// ParseType for the type and ReadBracketName for a bracketed name. A parameter with a passing-mode
// prefix also gets zeroed or empty storage, owned by its record. The list owns its nodes and their
// parameters, so deleting it frees what Parse built.
sArgParam::~sArgParam() {
  MemFree(className);
  if (storage) {
    // ParseParam creates cStr storage with new and the rest with MemAllocZero, so type must not
    // change once storage exists.
    if (type == kSigString || type == kSigTextObject)
      delete static_cast<cStr*>(storage);
    else
      MemFree(storage);
  }
}

cArgParamList::~cArgParamList() {
  while (sDListNode* n = GetHead()) {
    Remove(n);
    sArgParamNode* node = static_cast<sArgParamNode*>(n);
    delete node->param;
    delete node;
  }
}

int cArgSignature::ParseType(const char* t, int position, int* next) {
  const char* p = t + position;
  if (p[0] == '[') {
    // For "[s:Rect]" at position 0, next becomes 3, so the name read afterwards is "Rect" without
    // the "s:" prefix.
    if (p[1] == 's' && p[2] == ':') {
      *next = position + 3;
      return kSigStruct;
    }
    if (p[1] && p[1] != ']' && p[2] == ':') {
      *next = position + 1;
      return kSigNone;
    }
    *next = position + 1;
    return kSigObject;
  }
  if (p[1] == '1') {
    switch (p[0]) {
      case 'c': *next = position + 2; return kSigChar1;
      case 'w': *next = position + 2; return kSigWord1;
      case 'i': *next = position + 2; return kSigInt1;
      case 'l': *next = position + 2; return kSigInt1;
      default: break;
    }
  }
  *next = position + 1;
  switch (p[0]) {
    case 'c': return kSigChar;
    case 'w': return kSigWord;
    case 'i': return kSigInt;
    case 'l': return kSigLong;
    case 's': return kSigString;
    case 'n': return kSigTextObject;
    default: return kSigNone;
  }
}

int cArgSignature::ReadBracketName(int position, cStr* name) {
  const char* close = strchr(text + position, ']');
  if (!close) return 0;
  name->Set(static_cast<int>(close - (text + position)), text + position);
  // A found bracket gives at least 1, which leaves 0 free to mean that the bracket is never
  // closed.
  return static_cast<int>(close - text) + 1;
}

sArgParam* cArgSignature::ParseParam(int position, int* next) {
  *next = position;
  if (!text) return nullptr;
  int pos = position;
  if (text[pos] == ',') {
    *next = pos + 1;
    return nullptr;
  }
  sArgParam* p = new sArgParam;
  if (text[pos] == '/') {
    p->isReturn = 1;
    ++pos;
  }
  if (text[pos] == '!') {
    p->passMode = 3;
    ++pos;
  } else if (text[pos] == '&') {
    p->passMode = 1;
    ++pos;
  } else if (text[pos] == '*') {
    p->passMode = 2;
    ++pos;
  }
  if (text[pos] == '[') {
    int after;
    p->type = ParseType(text, pos, &after);
    cStr name;
    int end = ReadBracketName(after, &name);
    if (!end) {
      delete p;
      *next = 0;
      return nullptr;
    }
    if (p->type == kSigObject || p->type == kSigStruct) p->className = MemStrDup(name);
    pos = end;
  } else {
    int after;
    p->type = ParseType(text, pos, &after);
    if (p->type == kSigNone) {
      // At the terminator next stays put, so the caller's loop still sees the end of the text.
      delete p;
      *next = text[pos] ? pos + 1 : pos;
      return nullptr;
    }
    pos = after;
  }
  if (p->passMode != 0) {
    switch (p->type) {
      case kSigChar: p->storage = MemAllocZero(1, 1); break;
      case kSigWord: p->storage = MemAllocZero(1, 2); break;
      case kSigInt:
      case kSigLong: p->storage = MemAllocZero(1, 4); break;
      case kSigObject:
      case kSigStruct: p->storage = MemAllocZero(1, sizeof(void*)); break;
      case kSigString:
      case kSigTextObject: p->storage = new cStr; break;
      default: break;
    }
  }
  *next = pos;
  return p;
}

cArgParamList* cArgSignature::Parse() {
  if (!text) return nullptr;
  cArgParamList* list = new cArgParamList;
  int pos = 0;
  int nextIndex = 0;
  while (text[pos]) {
    int next;
    sArgParam* p = ParseParam(pos, &next);
    // Parsing moves forward from a nonzero character, so a next of 0 can only mean an unclosed
    // bracket, and the whole list is dropped.
    if (!p && next == 0) {
      delete list;
      return nullptr;
    }
    pos = next;
    if (!p) {
      // In "iw,c" the comma arrives when count is 2, so two parameters are required and the third
      // is not; a later comma overwrites the mark.
      requiredCount = count;
      continue;
    }
    p->argIndex = nextIndex;
    sArgParamNode* node = new sArgParamNode;
    node->next = node->prev = nullptr;
    node->param = p;
    list->AddTail(node);
    ++count;
    // A return parameter takes the current index without using it up: in "/ii" both parameters get
    // argIndex 0.
    if (!p->isReturn) ++nextIndex;
  }
  return list;
}
