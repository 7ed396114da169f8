// Argument signatures: "ss", "/i", "&i&i", "/[TEST2OBJECT]", "&[s:TESTSTRUCT]", "ii,ii" parsed
// into a list of parameter records.
#pragma once

#include <cstdint>

#include "dlist.h"
#include "str.h"

enum eArgType : int32_t {
  kSigNone = 0,
  kSigChar = 1,
  kSigWord = 2,
  kSigInt = 3,
  kSigLong = 4,
  kSigString = 5,
  kSigObject = 6,
  kSigStruct = 7,
  kSigTextObject = 8,
  kSigChar1 = 9,
  kSigWord1 = 10,
  kSigInt1 = 11,
};

struct sArgParam {
  char* className = nullptr;
  int32_t isReturn = 0;
  int32_t passMode = 0;  // 0 value, 1 &, 2 *, 3 !
  int32_t type = 0;
  int32_t argIndex = 0;
  // Value storage for pass modes 1 to 3: 1 byte for c, 2 for w, 4 for i and l, a pointer-sized
  // word for objects and structures (they hold addresses), a cStr for s and n.
  void* storage = nullptr;
  int32_t reserved = 0;
  ~sArgParam();
};

struct sArgParamNode : sDListNode {
  sArgParam* param;
};

class cArgParamList : public cDList {
 public:
  virtual ~cArgParamList();
};

class cArgSignature {
 public:
  explicit cArgSignature(const char* text) : count(0), requiredCount(-1), text(text) {}
  cArgParamList* Parse();
  sArgParam* ParseParam(int position, int* next);
  int ParseType(const char* t, int position, int* next);
  int ReadBracketName(int position, cStr* name);

  int32_t count;
  int32_t requiredCount;
  const char* text;
};
