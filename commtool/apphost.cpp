// The library heap, the application object's interfaces and font descriptions.
#include "apphost.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "dbgutil.h"
#include "store.h"

namespace {

// FIXME: one heap for every size; the pooled small-block heap over the base heap comes with the
// host application. Blocks come from the C runtime heap so memory checkers see every block.
class cDllHeap final : public iDllAllocator {
 public:
  constexpr cDllHeap() {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == IID_IUNKNOWN) {
      *out = static_cast<iUnknown*>(this);
      AddRef();
      return CT_S_OK;
    }
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  // References are only counted.
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return m_refs ? --m_refs : 0; }
  void* Alloc(size_t size) override { return size ? malloc(size) : nullptr; }
  void* Realloc(void* block, size_t size) override {
    if (!block) return Alloc(size);
    if (!size) {
      free(block);
      return nullptr;
    }
    return realloc(block, size);
  }
  void Free(void* block) override { free(block); }
  size_t Size(void* block) override { return block ? malloc_usable_size(block) : 0; }

 private:
  uint32_t m_refs = 0;
};

cDllHeap g_heap;
iUnknown* g_app = nullptr;

// Before the library's static constructors: the allocator must be there for them.
__attribute__((constructor(101))) void HeapAtLoad() { InitDllHeap(); }

}  // namespace

int ScreenSize[2] = {640, 480};

void InitDllHeap() {
  static bool done = false;
  if (done) return;
  done = true;
  SetAllocator(&g_heap);
}

void SetAppObject(iUnknown* app) {
  // One application object per library; a second one takes the place of the first.
  if (g_app && app && g_app != app) AssertionFailed("Application object registered twice", "appobj", 10);
  g_app = app;
}

void* GetAppInterface(uint16_t id) {
  if (!g_app) return nullptr;
  void* out = nullptr;
  if (g_app->QueryInterface(id, &out) != CT_S_OK) return nullptr;
  return out;
}

void OpenStartupLog(bool debuggerOutput) {
  if (debuggerOutput) {
    OpenLogFile("con:");
    return;
  }
  // The log goes to a folder of the user's own rather than the shared temporary folder that TMP or
  // TEMP may name: there, an old file of the name is certainly ours to remove.
  char path[MAX_PATH];
  if (!UserLogPath("quill.log", path, sizeof path)) {
    OpenLogFile(nullptr);
    return;
  }
  OpenLogFile(path);
}

// ---- cFontDesc ----

cFontDesc::cFontDesc() : m_kind(-1), m_size(0), m_style(0), m_pitch(0) { memset(m_face, 0, sizeof m_face); }

void cFontDesc::Set(int32_t kind, const char* face, int32_t size, int32_t style, int32_t pitch) {
  if (size < 1 || size > 254) AssertionFailed("Invalid font size", "nefont", 40);
  m_kind = kind;
  SetFace(face);
  m_size = size;
  m_style = style;
  m_pitch = pitch;
}

int32_t cFontDesc::SetKind(int32_t kind) {
  int32_t old = m_kind;
  m_kind = kind;
  return old;
}

int32_t cFontDesc::SetSize(int32_t size) {
  if (size < 1 || size > 254) AssertionFailed("Invalid font size", "nefont", 40);
  int32_t old = m_size;
  m_size = size;
  return old;
}

int32_t cFontDesc::SetStyle(int32_t style) {
  int32_t old = m_style;
  m_style = style;
  return old;
}

int32_t cFontDesc::SetPitch(int32_t pitch) {
  int32_t old = m_pitch;
  m_pitch = pitch;
  return old;
}

void cFontDesc::GetFace(cStr& out) const { out = m_face; }

void cFontDesc::SetFace(const char* face) {
  memset(m_face, 0, sizeof m_face);
  if (face) strncpy(m_face, face, sizeof m_face - 1);
}

bool cFontDesc::IsValid() const {
  if (m_kind != -1 && m_kind != 8) return true;
  return m_face[0] != 0 && m_size > 0;
}

bool cFontDesc::operator==(const cFontDesc& o) const {
  return m_kind == o.m_kind && m_size == o.m_size && m_style == o.m_style && strcmp(m_face, o.m_face) == 0;
}

int cFontDesc::Write(cOStore& store) const {
  if (!store.WriteInt(m_kind)) return 0;
  if (m_kind != 8) return 1;
  if (!store.WriteInt(m_size) || !store.WriteInt(m_style)) return 0;
  return cStr(m_face).Write(store) ? 1 : 0;
}

int cFontDesc::Read(cIStore& store) {
  int value = 0;
  if (!store.ReadInt(&value)) return 0;
  m_kind = value;
  if (m_kind != 8) return 1;
  if (!store.ReadInt(&value)) return 0;
  m_size = value;
  if (!store.ReadInt(&value)) return 0;
  m_style = value;
  cStr face;
  if (!face.Read(store)) return 0;
  SetFace(face);
  return 1;
}

namespace {
void (*g_paintPump)() = nullptr;
}  // namespace

void SetPaintPump(void (*pump)()) { g_paintPump = pump; }

void PumpPaintMessages() {
  if (g_paintPump) g_paintPump();
}
