// The text file stores: one value per LF-ended line, records as "TAG{" ... "}", blocks in hex.
#include "store.h"

#include <cstdlib>
#include <cstring>

#include "filespec.h"

namespace {

// Lines are read with a limit of 127 characters including the line feed; a longer line is
// taken in pieces by the following reads.
const int kLineSize = 128;

}  // namespace

// ---- reader ----

cITextFileStore::cITextFileStore() : m_open(0), m_stream(nullptr), m_owned(false) {}

cITextFileStore::~cITextFileStore() { Close(); }

// Calling Close first releases any file still open from an earlier use. A file spec whose kind is
// not 1 leaves the path empty, and the call gives 0 without touching the disk. Binary mode hands
// over each byte as stored, so a carriage return stays visible to BeginRecord.
int cITextFileStore::Open(const cFileSpec& file) {
  Close();
  cStr path;
  if (file.GetKind() == 1) file.GetPath(path);
  if (path.IsEmpty()) return 0;
  m_stream = fopen(path.GetText(), "rb");
  m_owned = true;
  m_open = m_stream != nullptr;
  return IsOK();
}

// The stream is only borrowed: with m_owned false, Close forgets the pointer and does not call
// fclose, so closing it stays with the caller.
void cITextFileStore::Attach(FILE* stream) {
  Close();
  m_stream = stream;
  m_owned = false;
  m_open = stream != nullptr;
}

// Clearing the pointer makes repeated calls harmless, which Open, Attach and the destructor rely
// on when they call this without checking the state.
int cITextFileStore::Close() {
  if (m_stream && m_owned) fclose(m_stream);
  m_stream = nullptr;
  m_owned = false;
  m_open = 0;
  return 1;
}

// Reaching the end of the file does not count as an error here; ferror reports only failed I/O.
int cITextFileStore::IsOK() { return m_open && m_stream && !ferror(m_stream); }

// feof turns true only after a read has run into the end, so this still gives 0 just after the
// last complete line was taken. Without a stream it gives 1, which ends a loop that waits for the
// end.
int cITextFileStore::FoundEOF() { return m_stream ? feof(m_stream) != 0 : 1; }

// The buffer must have room for kLineSize characters. The line feed stays in the text, and
// BeginRecord depends on it to recognise a complete line.
bool cITextFileStore::ReadLine(char* line) {
  if (!m_stream) return false;
  return fgets(line, kLineSize, m_stream) != nullptr;
}

// strtol stops at the line feed. A line without leading digits yields 0 and still counts as read;
// only a missing line fails.
bool cITextFileStore::ReadNumber(long* out) {
  char line[kLineSize];
  if (!ReadLine(line)) return false;
  *out = strtol(line, nullptr, 10);
  return true;
}

// For "HASHSET{\n" the length is 9, so index 8 must be the line feed and index 7 the brace. The
// brace is then overwritten with zero, leaving "HASHSET" for an exact, case-sensitive comparison.
// A null tag matches a line holding just the brace.
int cITextFileStore::BeginRecord(const char* tag) {
  char line[kLineSize];
  if (!ReadLine(line)) return Fail();
  size_t n = strlen(line);
  if (n < 2 || line[n - 1] != '\n' || line[n - 2] != '{') return Fail();
  line[n - 2] = 0;
  if (strcmp(line, tag ? tag : "") != 0) return Fail();
  return 1;
}

// Takes one line without comparing its text, so the fields before it must all have been read for
// the position to be right.
int cITextFileStore::EndRecord() {
  char line[kLineSize];
  if (!ReadLine(line)) return Fail();
  return 1;
}

// Without a stored count, maximum is the exact number of elements and nothing is read. With one,
// maximum is the room in the caller's buffer, and a larger count is refused before any element is
// stored.
bool cITextFileStore::ReadCountFor(int maximum, int withCount, int* count) {
  if (!withCount) {
    *count = maximum;
    return true;
  }
  long n;
  if (!ReadNumber(&n)) return false;
  // Where long has 64 bits, this brings the number to the 32-bit form the writers use, so
  // 4294967295 becomes -1 and is refused below.
  n = static_cast<int32_t>(n);
  if (n < 0 || n > maximum) return false;
  *count = static_cast<int>(n);
  return true;
}

// The text is taken by count and not by line, so it may itself contain line feeds or exceed the
// line limit. No terminating zero is added; the caller provides it.
int cITextFileStore::ReadString(char* buffer, int maximum, int withCount) {
  int count;
  if (!ReadCountFor(maximum, withCount, &count)) return Fail();
  if (count > 0 && fread(buffer, 1, static_cast<size_t>(count), m_stream) != static_cast<size_t>(count)) return Fail();
  // Steps over the line feed that WriteString puts after the text. Without this, the next line
  // read would see an empty line.
  if (fgetc(m_stream) == EOF) return Fail();
  return 1;
}

// Takes a fixed number of digits, at most 8 because of the buffer. Hex blocks have no separators,
// so the width alone divides them: "0aff" read in twos gives 0x0A and 0xFF.
bool cITextFileStore::ReadHex(int digits, uint32_t* out) {
  char text[9];
  if (fread(text, 1, static_cast<size_t>(digits), m_stream) != static_cast<size_t>(digits)) return false;
  text[digits] = 0;
  *out = static_cast<uint32_t>(strtoul(text, nullptr, 16));
  return true;
}

int cITextFileStore::ReadBytes(uint8_t* buffer, int maximum, int withCount) {
  int count;
  if (!ReadCountFor(maximum, withCount, &count)) return Fail();
  for (int i = 0; i < count; ++i) {
    uint32_t v;
    if (!ReadHex(2, &v)) return Fail();
    buffer[i] = static_cast<uint8_t>(v);
  }
  if (fgetc(m_stream) == EOF) return Fail();
  return 1;
}

// Four digits make one word, highest digit first, so "beef0001" gives 0xBEEF and 1 whatever the
// byte order of the machine.
int cITextFileStore::ReadWords(uint16_t* buffer, int maximum, int withCount) {
  int count;
  if (!ReadCountFor(maximum, withCount, &count)) return Fail();
  for (int i = 0; i < count; ++i) {
    uint32_t v;
    if (!ReadHex(4, &v)) return Fail();
    buffer[i] = static_cast<uint16_t>(v);
  }
  if (fgetc(m_stream) == EOF) return Fail();
  return 1;
}

// Mirrors WriteLongs, with four digits per element: 0x12345678 was stored as "5678" and comes back
// as 0x5678, the upper half zero.
int cITextFileStore::ReadLongs(uint32_t* buffer, int maximum, int withCount) {
  int count;
  if (!ReadCountFor(maximum, withCount, &count)) return Fail();
  for (int i = 0; i < count; ++i) {
    uint32_t v;
    if (!ReadHex(4, &v)) return Fail();
    buffer[i] = v & 0xFFFFu;
  }
  if (fgetc(m_stream) == EOF) return Fail();
  return 1;
}

// WriteCount prints the value as a signed 32-bit number; the cast undoes that, so a line of "-1"
// gives 4294967295.
int cITextFileStore::ReadCount(unsigned long* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<uint32_t>(v);
  return 1;
}

int cITextFileStore::ReadChar(char* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<char>(v);
  return 1;
}

int cITextFileStore::ReadByte(uint8_t* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<uint8_t>(v);
  return 1;
}

int cITextFileStore::ReadShort(short* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<short>(v);
  return 1;
}

int cITextFileStore::ReadWord(uint16_t* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<uint16_t>(v);
  return 1;
}

// Narrowed to 16 bits and sign-extended, matching WriteInt, so the result lies between -32768 and
// 32767 even though int is wider.
int cITextFileStore::ReadInt(int* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<int16_t>(v);
  return 1;
}

int cITextFileStore::ReadUInt(unsigned* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<uint16_t>(v);
  return 1;
}

int cITextFileStore::ReadLong(long* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<int32_t>(v);
  return 1;
}

// The stored line may be negative: "-2147483648" becomes 0x80000000 again through the cast.
int cITextFileStore::ReadULong(unsigned long* out) {
  long v;
  if (!ReadNumber(&v)) return Fail();
  *out = static_cast<uint32_t>(v);
  return 1;
}

int cITextFileStore::Seek(long position) { return m_stream && fseek(m_stream, position, SEEK_SET) == 0; }
int cITextFileStore::Skip(long distance) { return m_stream && fseek(m_stream, distance, SEEK_CUR) == 0; }
// Gives 0 without a stream, the same value as at the start of a file, so IsOK is needed to tell
// the two apart.
long cITextFileStore::Tell() { return m_stream ? ftell(m_stream) : 0; }

// Returns the number of bytes obtained, which may be short at the end of the file, and not the 1
// or Fail result of the other readers.
int cITextFileStore::ReadRaw(void* buffer, int count) {
  if (!m_stream || count <= 0) return 0;
  return static_cast<int>(fread(buffer, 1, static_cast<size_t>(count), m_stream));
}

// ---- writer ----

cOTextFileStore::cOTextFileStore() : m_stream(nullptr), m_open(0), m_owned(false) {}

cOTextFileStore::~cOTextFileStore() { Close(); }

int cOTextFileStore::Open(const cFileSpec& file) {
  Close();
  cStr path;
  if (file.GetKind() == 1) file.GetPath(path);
  if (path.IsEmpty()) return 0;
  // This test must come before fopen, because mode "wb" empties an existing file. A file that does
  // not exist yet gives INVALID_FILE_ATTRIBUTES and goes on to be created.
  DWORD attrs = GetFileAttributesA(path.GetText());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM))) return 0;
  m_stream = fopen(path.GetText(), "wb");
  m_owned = true;
  m_open = m_stream != nullptr;
  return IsOK();
}

// As with the reader, an attached stream is never closed here and must outlive its use by this
// store.
void cOTextFileStore::Attach(FILE* stream) {
  Close();
  m_stream = stream;
  m_owned = false;
  m_open = stream != nullptr;
}

int cOTextFileStore::Close() {
  if (m_stream && m_owned) fclose(m_stream);
  m_stream = nullptr;
  m_owned = false;
  m_open = 0;
  return 1;
}

// Most write methods return 1 whatever happened, so a failed write shows up here through the
// stream's error flag. Ask before Close, since afterwards the result is 0.
int cOTextFileStore::IsOK() { return m_open && m_stream && !ferror(m_stream); }

// The format must hold exactly one %ld, because the value is passed on as a long; narrower
// arguments are widened by the parameter.
void cOTextFileStore::Line(const char* fmt, long value) {
  if (m_stream) fprintf(m_stream, fmt, value);
}

int cOTextFileStore::BeginRecord(const char* tag) {
  if (m_stream) fprintf(m_stream, "%s{\n", tag ? tag : "");
  return 1;
}

int cOTextFileStore::EndRecord() {
  if (m_stream) fputs("}\n", m_stream);
  return 1;
}

// Writes exactly length characters, zeros included. With withCount 0 the length is not stored, and
// the reader has to be given the same number as its maximum.
int cOTextFileStore::WriteString(const char* text, int length, int withCount) {
  if (withCount) Line("%ld\n", length);
  if (m_stream && length > 0) fwrite(text, 1, static_cast<size_t>(length), m_stream);
  if (m_stream) fputc('\n', m_stream);
  return 1;
}

// Two digits for each byte, padded with zero, keep the fixed width that ReadBytes divides the line
// by. The line feed is written even for an empty block.
int cOTextFileStore::WriteBytes(const uint8_t* buffer, int count, int withCount) {
  if (withCount) Line("%ld\n", count);
  for (int i = 0; m_stream && i < count; ++i) fprintf(m_stream, "%02x", buffer[i]);
  if (m_stream) fputc('\n', m_stream);
  return 1;
}

int cOTextFileStore::WriteWords(const uint16_t* buffer, int count, int withCount) {
  if (withCount) Line("%ld\n", count);
  for (int i = 0; m_stream && i < count; ++i) fprintf(m_stream, "%04x", buffer[i]);
  if (m_stream) fputc('\n', m_stream);
  return 1;
}

// Only the low 16 bits of each long travel: the established form of these files.
int cOTextFileStore::WriteLongs(const uint32_t* buffer, int count, int withCount) {
  if (withCount) Line("%ld\n", count);
  for (int i = 0; m_stream && i < count; ++i) fprintf(m_stream, "%04x", static_cast<unsigned>(buffer[i] & 0xFFFFu));
  if (m_stream) fputc('\n', m_stream);
  return 1;
}

// Values above 0x7FFFFFFF are printed as negative numbers; ReadCount turns them back.
int cOTextFileStore::WriteCount(unsigned long value) {
  Line("%ld\n", static_cast<int32_t>(value));
  return 1;
}
// Plain char may be signed or unsigned depending on the platform; the cast makes the byte 0xFD
// print as -3 on both.
int cOTextFileStore::WriteChar(char value) {
  Line("%ld\n", static_cast<signed char>(value));
  return 1;
}
int cOTextFileStore::WriteByte(uint8_t value) {
  Line("%ld\n", value);
  return 1;
}
int cOTextFileStore::WriteShort(short value) {
  Line("%ld\n", value);
  return 1;
}
int cOTextFileStore::WriteWord(uint16_t value) {
  Line("%ld\n", value);
  return 1;
}
// Only the low 16 bits are kept, as a signed number: 70000 - 65536 leaves 4464, so values beyond
// the 16-bit range do not come back unchanged.
int cOTextFileStore::WriteInt(int value) {
  Line("%ld\n", static_cast<int16_t>(value));
  return 1;
}
int cOTextFileStore::WriteUInt(unsigned value) {
  Line("%ld\n", static_cast<uint16_t>(value));
  return 1;
}
int cOTextFileStore::WriteLong(long value) {
  Line("%ld\n", static_cast<int32_t>(value));
  return 1;
}
// Goes through 32 bits to a signed number, so 0x80000000 is written as -2147483648.
int cOTextFileStore::WriteULong(unsigned long value) {
  Line("%ld\n", static_cast<int32_t>(static_cast<uint32_t>(value)));
  return 1;
}

int cOTextFileStore::Seek(long position) { return m_stream && fseek(m_stream, position, SEEK_SET) == 0; }
int cOTextFileStore::Skip(long distance) { return m_stream && fseek(m_stream, distance, SEEK_CUR) == 0; }
long cOTextFileStore::Tell() { return m_stream ? ftell(m_stream) : 0; }

// The result is a success flag and not a byte count: an empty write succeeds with 1, while a short
// write or a missing stream gives 0.
int cOTextFileStore::WriteRaw(const void* buffer, int count) {
  if (!m_stream) return 0;
  if (count <= 0) return 1;
  return fwrite(buffer, 1, static_cast<size_t>(count), m_stream) == static_cast<size_t>(count);
}

int cOTextFileStore::Flush() { return m_stream && fflush(m_stream) == 0; }
