// The three operations every interface of the editor library starts with.
#pragma once

#include <cstdint>

#include "commtool.h"

// Interface results: success, no such interface, generic failure.
#define CT_S_OK 0
#define CT_E_NOINTERFACE static_cast<int32_t>(0x80000004u)
#define CT_E_FAIL static_cast<int32_t>(0x80000008u)

// Interface ids are 16-bit numbers; id 1 is iUnknown itself.
#define IID_IUNKNOWN 1

struct iUnknown {
  virtual int32_t QueryInterface(uint16_t id, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

// An outer object that offers no interface and is not counted: the owner of objects made
// without a real one (an option manager of a test, say).
struct cNoOuter final : iUnknown {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
};
