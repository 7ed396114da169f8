// cDynArray: a growable array of fixed-size elements moved as raw bytes, in steps of 8, with one
// spare slot after the last element; typed arrays derive and override the element operations.
#pragma once

#include <cstdint>
#include <new>

#include "commtool.h"

// Keeps elements in one raw block and reaches them by index times element size. The base treats an
// element as bytes; cTypedArray overrides the virtual steps so that constructors and destructors
// of T run at the right moments around the base's byte moves. T must therefore stand being moved
// as bytes: an object that holds its own address would not.
class cIStore;
class cOStore;

class cDynArray {
 public:
  explicit cDynArray(uint32_t elementSize);
  cDynArray(const cDynArray& other);
  virtual ~cDynArray();
  cDynArray& operator=(const cDynArray&) = delete;

  virtual void SetAt(const void* source, uint32_t index);
  virtual int RemoveAt(uint32_t index);
  virtual int SetCount(uint32_t n);
  virtual void* ConstructAt(const void* source, uint32_t index);
  virtual void Swap(uint32_t a, uint32_t b);
  virtual void SaveToSpare(uint32_t index);
  virtual void RestoreFromSpare(uint32_t index);
  virtual int WriteElement(cOStore& store, const void* element) const;
  virtual int ReadElement(cIStore& store, void* element);

  void* GetAt(uint32_t index) const;
  void* InsertAt(const void* source, uint32_t index);
  int Reserve(uint32_t n);
  int Find(const void* key, int (*compare)(const void* key, const void* element)) const;
  void Sort(int (*compare)(const void* a, const void* b));
  int Write(cOStore& store) const;
  int Read(cIStore& store);

  uint32_t GetCount() const { return m_count; }
  uint32_t GetCapacity() const { return m_capacity; }
  uint32_t GetElementSize() const { return m_elementSize; }
  void* GetData() const { return m_data; }

 protected:
  // Widened before multiplying, so the offset is computed in size_t and not in 32 bits.
  uint8_t* Slot(uint32_t index) const { return m_data + static_cast<size_t>(index) * m_elementSize; }

  uint32_t m_elementSize;
  uint16_t m_growStep;
  uint32_t m_count;
  uint32_t m_capacity;
  uint8_t* m_data;
};

// A typed array: elements are constructed, copied and destroyed as T. Elements with a store form
// (T::Write / T::Read) use it; others travel as raw bytes.
template <class T>
class cTypedArray : public cDynArray {
 public:
  cTypedArray() : cDynArray(sizeof(T)) {}
  ~cTypedArray() override {
    // The elements must go here, while the block still exists: once the base destructor runs, the
    // T versions of the virtual methods are out of reach.
    for (uint32_t i = 0; i < m_count; ++i) At(i).~T();
  }
  T& At(uint32_t i) const { return *reinterpret_cast<T*>(Slot(i)); }
  T& operator[](uint32_t i) const { return At(i); }
  void SetAt(const void* source, uint32_t index) override {
    // The old element is destroyed before the copy, so source must not lie within it.
    At(index).~T();
    new (Slot(index)) T(*static_cast<const T*>(source));
  }
  int RemoveAt(uint32_t index) override {
    if (index < m_count) At(index).~T();
    return cDynArray::RemoveAt(index);
  }
  int SetCount(uint32_t n) override {
    uint32_t old = m_count;
    // From 5 elements to 3, this destroys 3 and 4 and the last loop does nothing; from 3 to 5,
    // this does nothing and the last loop constructs 3 and 4.
    for (uint32_t i = n; i < old; ++i) At(i).~T();
    // Lowered before the base call, so the destroyed elements no longer count even if that call
    // fails.
    if (n < old) m_count = n;
    if (!cDynArray::SetCount(n)) return 0;
    for (uint32_t i = old; i < n; ++i) new (Slot(i)) T();
    return 1;
  }
  void* ConstructAt(const void* source, uint32_t index) override {
    return new (Slot(index)) T(*static_cast<const T*>(source));
  }
  void Add(const T& value) { InsertAt(&value, m_count); }
  int WriteElement(cOStore& store, const void* element) const override {
    if constexpr (requires(const T& t, cOStore& s) { t.Write(s); })
      return static_cast<const T*>(element)->Write(store);
    else
      return cDynArray::WriteElement(store, element);
  }
  int ReadElement(cIStore& store, void* element) override {
    if constexpr (requires(T& t, cIStore& s) { t.Read(s); })
      return static_cast<T*>(element)->Read(store);
    else
      return cDynArray::ReadElement(store, element);
  }
};
