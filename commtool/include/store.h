// Typed stores: cIStore reads what cOStore wrote, operation by operation; nothing in a store
// describes its own layout. Widths: Char/Byte 8 bits, Short/Word 16, Int/UInt 16 as well (only the
// low 16 bits travel), Long/ULong/Count 32. The text file stores keep the data as LF-ended lines.
#pragma once

#include <cstdint>
#include <cstdio>

#include "commtool.h"

// Callers save and load their data through two abstract interfaces, one for writing and one for
// reading, without knowing what medium lies behind them. The interfaces mirror each other: each
// write operation has a read counterpart, and a loader has to repeat the saver's calls in the same
// order and with the same types. The concrete pair works on a C stream, which a store either opens
// from a file specification or is handed by its caller.
class cFileSpec;

class cIStore {
 public:
  virtual ~cIStore() {}
  virtual int Close() = 0;
  virtual int BeginRecord(const char* tag) = 0;
  virtual int EndRecord() = 0;
  // The withCount given here must be the one the writer used, since the data does not tell whether
  // a count precedes the elements. The maximum belongs to the caller's buffer. The same holds for
  // the three array reads below.
  virtual int ReadString(char* buffer, int maximum, int withCount) = 0;
  virtual int ReadBytes(uint8_t* buffer, int maximum, int withCount) = 0;
  virtual int ReadWords(uint16_t* buffer, int maximum, int withCount) = 0;
  virtual int ReadLongs(uint32_t* buffer, int maximum, int withCount) = 0;
  virtual int ReadCount(unsigned long* out) = 0;
  virtual int ReadChar(char* out) = 0;
  virtual int ReadByte(uint8_t* out) = 0;
  virtual int ReadShort(short* out) = 0;
  virtual int ReadWord(uint16_t* out) = 0;
  virtual int ReadInt(int* out) = 0;
  virtual int ReadUInt(unsigned* out) = 0;
  virtual int ReadLong(long* out) = 0;
  virtual int ReadULong(unsigned long* out) = 0;
  // Positions are plain long values, 32 bits wide on Windows; one obtained from Tell is the
  // natural argument for a later return to the same place.
  virtual int Seek(long position) = 0;
  virtual int Skip(long distance) = 0;
  virtual long Tell() = 0;
  virtual int ReadRaw(void* buffer, int count) = 0;
  virtual int Fail() = 0;
  virtual int FoundEOF() = 0;
  virtual int IsOK() = 0;
};

class cOStore {
 public:
  virtual ~cOStore() {}
  virtual int Close() = 0;
  virtual int BeginRecord(const char* tag) = 0;
  virtual int EndRecord() = 0;
  virtual int WriteString(const char* text, int length, int withCount) = 0;
  virtual int WriteBytes(const uint8_t* buffer, int count, int withCount) = 0;
  virtual int WriteWords(const uint16_t* buffer, int count, int withCount) = 0;
  virtual int WriteLongs(const uint32_t* buffer, int count, int withCount) = 0;
  virtual int WriteCount(unsigned long value) = 0;
  virtual int WriteChar(char value) = 0;
  virtual int WriteByte(uint8_t value) = 0;
  virtual int WriteShort(short value) = 0;
  virtual int WriteWord(uint16_t value) = 0;
  // An int outside the 16-bit range does not survive the trip: 70000 comes back as 4464, which is
  // 70000 - 65536. Larger values need WriteLong, matched by ReadLong.
  virtual int WriteInt(int value) = 0;
  virtual int WriteUInt(unsigned value) = 0;
  virtual int WriteLong(long value) = 0;
  virtual int WriteULong(unsigned long value) = 0;
  virtual int Seek(long position) = 0;
  virtual int Skip(long distance) = 0;
  virtual long Tell() = 0;
  virtual int Fail() = 0;
  virtual int IsOK() = 0;
  virtual int WriteRaw(const void* buffer, int count) = 0;
  // Has a body so that a store with nothing to flush need not override it; the default reports 1.
  virtual int Flush() { return 1; }
};

// Line-oriented text file stores over a buffered stream ("rb" / "wb").
class cITextFileStore : public cIStore {
 public:
  cITextFileStore();
  ~cITextFileStore() override;
  // Binary mode matters on Windows: text mode would translate line ends and take a Ctrl-Z byte as
  // the end of the file.
  int Open(const cFileSpec& file);
  // Hands the store a stream it reads but does not own (the undo file shares one stream).
  void Attach(FILE* stream);
  int Close() override;
  int BeginRecord(const char* tag) override;
  int EndRecord() override;
  int ReadString(char* buffer, int maximum, int withCount) override;
  int ReadBytes(uint8_t* buffer, int maximum, int withCount) override;
  int ReadWords(uint16_t* buffer, int maximum, int withCount) override;
  int ReadLongs(uint32_t* buffer, int maximum, int withCount) override;
  int ReadCount(unsigned long* out) override;
  int ReadChar(char* out) override;
  int ReadByte(uint8_t* out) override;
  int ReadShort(short* out) override;
  int ReadWord(uint16_t* out) override;
  int ReadInt(int* out) override;
  int ReadUInt(unsigned* out) override;
  int ReadLong(long* out) override;
  int ReadULong(unsigned long* out) override;
  int Seek(long position) override;
  int Skip(long distance) override;
  long Tell() override;
  int ReadRaw(void* buffer, int count) override;
  // A constant 0 whatever the stream's state, so this result cannot tell a failed read from a good
  // one.
  int Fail() override { return 0; }
  int FoundEOF() override;
  int IsOK() override;

 private:
  bool ReadLine(char* line);
  bool ReadNumber(long* out);
  bool ReadCountFor(int maximum, int withCount, int* count);
  // A hex digit carries 4 bits, so the 32-bit result has room for at most 8 digits; a byte takes 2
  // and a word 4.
  bool ReadHex(int digits, uint32_t* out);

  int m_open;
  FILE* m_stream;
  // Tells a stream the store must close itself from an attached one, which stays its caller's and
  // has to outlive its use here.
  bool m_owned;
};

class cOTextFileStore : public cOStore {
 public:
  cOTextFileStore();
  ~cOTextFileStore() override;
  int Open(const cFileSpec& file);
  void Attach(FILE* stream);
  int Close() override;
  int BeginRecord(const char* tag) override;
  int EndRecord() override;
  int WriteString(const char* text, int length, int withCount) override;
  int WriteBytes(const uint8_t* buffer, int count, int withCount) override;
  int WriteWords(const uint16_t* buffer, int count, int withCount) override;
  int WriteLongs(const uint32_t* buffer, int count, int withCount) override;
  int WriteCount(unsigned long value) override;
  int WriteChar(char value) override;
  int WriteByte(uint8_t value) override;
  int WriteShort(short value) override;
  int WriteWord(uint16_t value) override;
  int WriteInt(int value) override;
  int WriteUInt(unsigned value) override;
  int WriteLong(long value) override;
  int WriteULong(unsigned long value) override;
  int Seek(long position) override;
  int Skip(long distance) override;
  long Tell() override;
  int Fail() override { return 0; }
  int IsOK() override;
  int WriteRaw(const void* buffer, int count) override;
  int Flush() override;

 private:
  // The format must consume exactly one long. On Windows an unsigned long above 2147483647 turns
  // negative in this parameter, 4294967295 becoming -1, though its 32 bits stay the same.
  void Line(const char* fmt, long value);

  FILE* m_stream;
  int m_open;
  bool m_owned;
};
