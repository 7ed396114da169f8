// Fuzz target: the compound-file reader over any bytes in global memory. A file that opens is
// walked whole (every storage listed, every stream read), then changed (a stream written past the
// cutoff, an element destroyed, a storage created), closed and opened again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pf/com.h"

namespace {

// The zero-terminated name of the stream that Change creates; STGM_CREATE asks for an element
// already using it to be replaced.
const OLECHAR kNew[] = {'N', 'e', 'w', 0};

// The budget is shared by the whole recursion and each loop test takes one from it, so a start of
// 2000 visits at most 1999 elements even when damaged links form a cycle. Depths 0 to 8 are
// listed.
void Walk(IStorage* stg, int depth, int* budget) {
  if (depth > 8) return;
  IEnumSTATSTG* e = nullptr;
  if (FAILED(stg->EnumElements(0, nullptr, 0, &e))) return;
  STATSTG st;
  while (--*budget > 0 && e->Next(1, &st, nullptr) == S_OK) {
    if (st.type == STGTY_STREAM) {
      IStream* s = nullptr;
      if (SUCCEEDED(stg->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) {
        uint8_t buf[4096];
        ULONG got = 0;
        int rounds = 0;
        // Stops on failure, at a zero count or after the 64th full round, so at most 64 * 4096 =
        // 262144 bytes are read.
        while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got && ++rounds < 64) {
        }
        s->Release();
      }
    } else {
      IStorage* sub = nullptr;
      if (SUCCEEDED(stg->OpenStorage(st.pwcsName, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))) {
        Walk(sub, depth + 1, budget);
        sub->Release();
      }
    }
    // Freed only here because both open calls above still need the name.
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
}

void Change(IStorage* root) {
  IEnumSTATSTG* e = nullptr;
  if (SUCCEEDED(root->EnumElements(0, nullptr, 0, &e))) {
    STATSTG st;
    if (e->Next(1, &st, nullptr) == S_OK) {
      root->DestroyElement(st.pwcsName);
      CoTaskMemFree(st.pwcsName);
    }
    e->Release();
  }
  IStream* s = nullptr;
  if (SUCCEEDED(root->CreateStream(kNew, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s))) {
    static uint8_t data[5000];
    std::memset(data, 0x5A, sizeof data);
    s->Write(data, 100, nullptr);
    // Follows the first 100 bytes, so the stream grows to 5100 and crosses the format's usual
    // 4096-byte limit for short streams.
    s->Write(data, sizeof data, nullptr);
    s->Release();
  }
}

}  // namespace

int PfFuzzDocfile(const uint8_t* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!h) return 0;
  if (size) std::memcpy(GlobalLock(h), data, size), GlobalUnlock(h);
  ILockBytes* bytes = nullptr;
  if (FAILED(CreateILockBytesOnHGlobal(h, TRUE, &bytes))) return 0;
  ULARGE_INTEGER n;
  n.QuadPart = size;
  // A global block may be larger than asked for, so the exact input length is set here.
  bytes->SetSize(n);
  for (int pass = 0; pass < 2; ++pass) {
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) break;
    int budget = 2000;
    Walk(root, 0, &budget);
    if (pass == 0) Change(root);
    // The root was opened for exclusive use and must go before the next pass opens the same bytes,
    // now holding what Change wrote.
    root->Release();
  }
  bytes->Release();
  return 0;
}
