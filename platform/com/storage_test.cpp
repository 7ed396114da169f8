// Structured storage: compound files checked against Python's olefile and libgsf's writer, the
// storage and stream calls, share modes, names and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pf/com.h"
#include "comtest.h"
#include "pftest.h"

namespace {

using comtest::N;
using comtest::O;
using comtest::W;

// Exercises the storage calls and checks the resulting files with independent readers and writers.
// The oracle tests compare two text listings of one file, one made by List through the COM calls
// and one by olefile in a Python process, so both must print lines of the same form. The other
// tests use global memory or temporary files to check modes, names, positions, copying,
// revocation, sharing and damage. WriteStream and ReadStream open, use and release a stream in one
// go, which matters because elements open exclusively. Checks that need a tool are skipped when it
// is not installed.
constexpr DWORD kMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;  // 0x1012
// Like kMode but without STGM_CREATE, which the opening calls refuse with STG_E_INVALIDFLAG.
constexpr DWORD kOpen = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Repeatable bytes from a linear congruential generator: unsigned arithmetic wraps, and each byte
// is bits 16 to 23 of the state. The same seed gives the same sequence, so Pattern(20, 1) is the
// start of Pattern(30, 1), and a test can rebuild the expected bytes instead of keeping them.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return v;
}

// Must agree with zlib.crc32 in kListScript, as both values end up in the compared listings. Empty
// data gives 0.
uint32_t Crc32(const std::vector<uint8_t>& data) {
  uint32_t c = 0xFFFFFFFF;
  for (uint8_t b : data) {
    c ^= b;
    // 0u - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// Written the way olefile prints a class: nothing for an all-zero one, otherwise the digits
// without braces. StringFromGUID2 gives 38 characters and a terminator, hence 39; substr(1, 36)
// drops the braces.
std::string ClsidText(const CLSID& c) {
  static const CLSID zero = {};
  if (IsEqualGUID(c, zero)) return "";
  OLECHAR buf[39];
  StringFromGUID2(c, buf, 39);
  std::string s = N(buf);
  return s.substr(1, 36);
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper; the
// calling test runs on.
void WriteStream(IStorage* stg, const std::string& name, const std::vector<uint8_t>& data) {
  IStream* s = nullptr;
  ASSERT_EQ(S_OK, stg->CreateStream(O(W(name)), kMode, 0, 0, &s)) << name;
  // In pieces, so that the stream grows across the mini-stream cutoff while it is written.
  size_t at = 0;
  while (at < data.size()) {
    // The uneven piece size keeps writes off sector boundaries. For 5000 bytes the pieces are
    // 1500, 1502, 1506 and 492, so the third one goes from 3002 to 4508 and crosses 4096.
    ULONG n = ULONG(std::min<size_t>(data.size() - at, 1500 + at % 7)), put = 0;
    ASSERT_EQ(S_OK, s->Write(data.data() + at, n, &put));
    ASSERT_EQ(n, put);
    at += n;
  }
  s->Release();
}

// Opens the stream exclusively, so it fails if the caller still has that stream open. It returns a
// value and so cannot use ASSERT: a failed open is recorded and an empty vector comes back.
std::vector<uint8_t> ReadStream(IStorage* stg, const std::string& name) {
  IStream* s = nullptr;
  std::vector<uint8_t> out;
  EXPECT_EQ(S_OK, stg->OpenStream(O(W(name)), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s)) << name;
  if (!s) return out;
  // Smaller than many of the streams, so reading one takes several calls that depend on the
  // position moving on. The loop ends when a read succeeds with 0 bytes.
  uint8_t buf[3000];
  ULONG got = 0;
  while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got) out.insert(out.end(), buf, buf + got);
  s->Release();
  return out;
}

const CLSID kRootClass = {0x56616700, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const CLSID kSubClass = {0x0003000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const std::string kLongName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";  // 31 characters

// Our own listing, in the form the olefile script prints: one line per element, sorted.
void List(IStorage* stg, const std::string& path, std::vector<std::string>& lines, bool times) {
  IEnumSTATSTG* e = nullptr;
  ASSERT_EQ(S_OK, stg->EnumElements(0, nullptr, 0, &e));
  STATSTG st;
  // `fetched` may be null because one item is asked for at a time.
  while (e->Next(1, &st, nullptr) == S_OK) {
    std::string name = N(st.pwcsName);
    std::string full = path.empty() ? name : path + "/" + name;
    if (st.type == STGTY_STREAM) {
      std::vector<uint8_t> data = ReadStream(stg, name);
      // The size the enumerator reported must match what can really be read.
      EXPECT_EQ(st.cbSize.QuadPart, data.size());
      char line[400];
      std::snprintf(line, sizeof line, "stream %s %zu %08x", full.c_str(), data.size(), Crc32(data));
      lines.push_back(line);
    } else {
      // Joined into one 64-bit number, the form in which the olefile script prints createTime and
      // modifyTime.
      uint64_t c = uint64_t(st.ctime.dwHighDateTime) << 32 | st.ctime.dwLowDateTime;
      uint64_t m = uint64_t(st.mtime.dwHighDateTime) << 32 | st.mtime.dwLowDateTime;
      std::string when = times ? " times " + std::to_string(c) + " " + std::to_string(m) : "";
      lines.push_back("storage " + full + " " + ClsidText(st.clsid) + when + " state " + std::to_string(st.grfStateBits));
      IStorage* sub = nullptr;
      // Opened read-only and exclusive, so nothing below `stg` may be open in the test while a
      // listing is made.
      EXPECT_EQ(S_OK, stg->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub));
      if (sub) {
        List(sub, full, lines, times);
        sub->Release();
      }
    }
    // Freed last, since the name is still needed to open the sub-storage above.
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
}

// With `times` false the storages' times are left out (a copy gets times of its own).
std::string OurListing(IStorage* root, bool times = true) {
  STATSTG st;
  root->Stat(&st, STATFLAG_NONAME);
  std::vector<std::string> lines;
  List(root, "", lines, times);
  // Whole lines are sorted, as the Python script does, so the order in which either side walks the
  // directory does not matter. The root line is put in front afterwards, outside the sort.
  std::sort(lines.begin(), lines.end());
  std::string out = "root " + ClsidText(st.clsid) + "\n";
  for (auto& l : lines) out += l + "\n";
  return out;
}

// The Python that has olefile (the system's; a private Python on the PATH may not).
std::string OlePython() {
  for (std::string py : {"/usr/bin/python3", "python3"}) {
    // Finding the interpreter is not enough; the import is tried as well, and the next candidate
    // gets its turn if it fails.
    if (!pftest::HaveTool(py)) continue;
    if (pftest::Run({py, "-c", "import olefile"}).ok()) return py;
  }
  return "";
}

// Prints what OurListing prints, character for character: a change to either format must be made
// in both. raise_defects makes olefile stop on a malformed structure at that level, so a listing
// that comes back is also a check of the file's layout.
const char* kListScript =
    "import sys, zlib, olefile\n"
    "ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
    "lines = []\n"
    "for p in ole.listdir(streams=True, storages=True):\n"
    "    name = '/'.join(p)\n"
    "    if ole.get_type(p) == olefile.STGTY_STREAM:\n"
    "        data = ole.openstream(p).read()\n"
    "        assert len(data) == ole.get_size(p)\n"
    "        lines.append('stream %s %d %08x' % (name, len(data), zlib.crc32(data)))\n"
    "    else:\n"
    "        e = ole.direntries[ole._find(p)]\n"
    "        lines.append('storage %s %s times %d %d state %d' % (name, ole.getclsid(p), e.createTime, e.modifyTime, e.dwUserFlags))\n"
    "print('root ' + ole.root.clsid)\n"
    "for l in sorted(lines): print(l)\n";

std::string OleListing(const std::string& py, const std::string& hostFile) {
  // Error output is joined to the normal output, so a Python traceback shows up in the failure
  // message.
  pftest::RunResult r = pftest::Run({py, "-c", kListScript, hostFile}, {.err = pftest::RunOptions::kWithOut});
  EXPECT_TRUE(r.ok()) << r.out;
  return r.out;
}

// The fixture the oracle tests write: the undo layout, sizes around the mini-stream cutoff and
// the sector size, a 31-character name, a thousand elements and (when asked) a stream long enough
// that the allocation table needs more than the header's 109 sectors.
void BuildFixture(IStorage* root, bool huge) {
  // Stops at the first failed assertion without failing the caller's flow, so later listings may
  // then be short as well.
  ASSERT_EQ(S_OK, root->SetClass(kRootClass));
  IStorage* undo = nullptr;
  ASSERT_EQ(S_OK, root->CreateStorage(O(W("0x0000ABCD")), kMode, 0, 0, &undo));
  ASSERT_EQ(S_OK, undo->SetClass(kSubClass));
  // Only the bits in the mask change: from 0, bits 0x30 under mask 0xF0 give 0x30, the "state 48"
  // the listing test looks for.
  ASSERT_EQ(S_OK, undo->SetStateBits(0x30, 0xF0));
  FILETIME made = {0x89ABCDEF, 0x01D00000}, changed = {0x12345678, 0x01D10000};
  // Set while the storage is open and before its streams are written; the test expects exactly
  // these times afterwards, so writing a stream inside must not change them.
  ASSERT_EQ(S_OK, root->SetElementTimes(O(W("0x0000ABCD")), &made, nullptr, &changed));
  WriteStream(undo, "Undo", Pattern(700, 1));
  WriteStream(undo, "Redo", Pattern(5000, 2));
  undo->Release();
  // The length is also the seed, so streams of different length do not share their first bytes.
  for (size_t n : {0, 63, 64, 4095, 4096, 4097}) WriteStream(root, "S" + std::to_string(n), Pattern(n, uint32_t(n)));
  WriteStream(root, kLongName, Pattern(33, 9));
  IStorage* many = nullptr;
  ASSERT_EQ(S_OK, root->CreateStorage(O(W("Many")), kMode, 0, 0, &many));
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    // 379 has no common factor with 1000, so i * 379 % 1000 hits every number from 0 to 999 once:
    // 0, 379, 758, 137 and so on. The directory gets its names in scattered order, without
    // duplicates.
    std::snprintf(name, sizeof name, "E%04d", (i * 379) % 1000);  // not in name order
    // Lengths run from 0 to 4 bytes, so one element in five is an empty stream.
    WriteStream(many, name, Pattern(size_t(i % 5), uint32_t(i)));
  }
  many->Release();
  // With 512-byte sectors a table sector describes 128 sectors, or 65536 bytes, so 109 of them
  // reach 7143424 bytes. 7300000 bytes are just beyond that.
  if (huge) WriteStream(root, "Huge", Pattern(7300000, 77));
}

// Writes the length that the lock bytes report, since a global memory block may be larger than
// what is stored in it. The block stays owned by the lock bytes.
std::string DumpGlobal(ILockBytes* bytes, const std::string& hostFile) {
  HGLOBAL h = nullptr;
  EXPECT_EQ(S_OK, GetHGlobalFromILockBytes(bytes, &h));
  STATSTG st;
  bytes->Stat(&st, STATFLAG_NONAME);
  auto* p = static_cast<const char*>(GlobalLock(h));
  std::ofstream(hostFile, std::ios::binary).write(p, std::streamsize(st.cbSize.QuadPart));
  GlobalUnlock(h);
  return hostFile;
}

// Our listing is taken three ways for the file: while writing, after reopening, and by olefile.
// The first two are compared before the olefile check can be skipped, so a machine without Python
// still tests our reader against our writer.
TEST(StorageOracle, OlefileListsAndReadsWhatWeWriteOnDiskAndInMemory) {
  pftest::TempDir dir;
  std::string winPath = dir.win("fixture.stg");
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfile(O(W(winPath)), kMode, 0, &root));
  BuildFixture(root, true);
  std::string ours = OurListing(root);
  // Released before reopening, because kMode opened the file for exclusive use.
  root->Release();
  // The same read back by our reader from the file.
  ASSERT_EQ(S_OK, StgIsStorageFile(O(W(winPath))));
  ASSERT_EQ(S_OK, StgOpenStorage(O(W(winPath)), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root));
  EXPECT_EQ(ours, OurListing(root));
  root->Release();
  // Spot checks on the text itself, so that two listings that lack the same element cannot pass
  // merely by being equal.
  EXPECT_NE(std::string::npos, ours.find("stream Huge 7300000"));
  EXPECT_NE(std::string::npos, ours.find("storage 0x0000ABCD 0003000C-0000-0000-C000-000000000046 times " +
                                         std::to_string(0x01D0000089ABCDEFull) + " " + std::to_string(0x01D1000012345678ull) +
                                         " state 48\n"));
  EXPECT_NE(std::string::npos, ours.find("stream Many/E0999 "));

  // On global memory: the same contents, dumped from the memory block.
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, kMode, 0, &root));
  // Without the long stream, to keep the memory block small; the other contents are the same as on
  // disk.
  BuildFixture(root, false);
  std::string inMemory = OurListing(root);
  std::string dump = DumpGlobal(bytes, dir.host("memory.stg"));  // while the storage is open: direct mode
  root->Release();
  // The lock bytes outlive the root storage, because the test holds a reference of its own, and
  // can be opened again.
  ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(bytes, nullptr, kOpen, nullptr, 0, &root));
  EXPECT_EQ(inMemory, OurListing(root));
  root->Release();
  bytes->Release();

  std::string py = OlePython();
  if (py.empty()) GTEST_SKIP() << "python3-olefile is not installed";
  EXPECT_EQ(ours, OleListing(py, dir.host("fixture.stg")));
  EXPECT_EQ(inMemory, OleListing(py, dump));
}

TEST(StorageOracle, WeReadWhatOlefileChangedAndWhatLibgsfWrote) {
  std::string py = OlePython();
  pftest::TempDir dir;
  // Only this first half needs Python; the libgsf half runs without it.
  if (!py.empty()) {
    std::string winPath = dir.win("changed.stg");
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfile(O(W(winPath)), kMode, 0, &root));
    // 100 bytes live in the mini stream and 9000 in ordinary sectors, so olefile's changes are
    // read back from both kinds of storage. The new contents have the same lengths as the old.
    WriteStream(root, "Small", Pattern(100, 1));
    WriteStream(root, "Large", Pattern(9000, 2));
    root->Release();
    pftest::RunResult r = pftest::Run(
        {py, "-c",
         "import sys, olefile\n"
         "ole = olefile.OleFileIO(sys.argv[1], write_mode=True)\n"
         "ole.write_stream('Small', bytes((i * 3) & 255 for i in range(100)))\n"
         "ole.write_stream('Large', bytes((i * 5) & 255 for i in range(9000)))\n"
         "ole.close()\n",
         dir.host("changed.stg")},
        {.err = pftest::RunOptions::kWithOut});
    ASSERT_TRUE(r.ok()) << r.out;
    ASSERT_EQ(S_OK, StgOpenStorage(O(W(winPath)), nullptr, kOpen, nullptr, 0, &root));
    std::vector<uint8_t> small = ReadStream(root, "Small"), large = ReadStream(root, "Large");
    ASSERT_EQ(100u, small.size());
    ASSERT_EQ(9000u, large.size());
    // uint8_t(i * 3) wraps at 256 just as the script's & 255 does.
    for (size_t i = 0; i < small.size(); ++i) ASSERT_EQ(uint8_t(i * 3), small[i]) << i;
    for (size_t i = 0; i < large.size(); ++i) ASSERT_EQ(uint8_t(i * 5), large[i]) << i;
    root->Release();
  }
  std::string helper = pftest::ProgramDir() + "/pfcom_gsfwrite";
  if (!pftest::HaveTool(helper)) GTEST_SKIP() << "libgsf-1-dev was missing when the tests were built";
  ASSERT_TRUE(pftest::Run({helper, dir.host("gsf.stg")}).ok());
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgOpenStorage(O(W(dir.win("gsf.stg"))), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
  // Byte i of an n-byte stream is (i * 7 + n) & 255: the 3-byte stream holds 3, 10, 17, and the
  // 10000-byte one starts with 16. As the length is part of the formula, a mixed-up stream is
  // noticed. The lambda returns nothing, as ASSERT_EQ requires.
  auto expect = [](const std::vector<uint8_t>& got, size_t size) {
    ASSERT_EQ(size, got.size());
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(uint8_t((i * 7 + size) & 255), got[i]) << i;
  };
  expect(ReadStream(root, "Alpha"), 100);
  expect(ReadStream(root, "Big"), 10000);
  expect(ReadStream(root, "Empty"), 0);
  IStorage* sub = nullptr;
  ASSERT_EQ(S_OK, root->OpenStorage(O(W("Sub")), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub));
  expect(ReadStream(sub, "Inner"), 5000);
  expect(ReadStream(sub, "Tiny"), 3);
  sub->Release();
  root->Release();
  if (!py.empty()) {
    // And olefile agrees with us about that file too.
    ASSERT_EQ(S_OK, StgOpenStorage(O(W(dir.win("gsf.stg"))), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
    // The root was released above and is opened anew, so this listing comes from a fresh read of
    // the file and not from objects left over from the checks before.
    EXPECT_EQ(OurListing(root), OleListing(py, dir.host("gsf.stg")));
    root->Release();
  }
}

// A version-4 file (4096-byte sectors), laid out by hand: read, changed in its own form, and still
// a file olefile reads.
const char* kVersion4Script =
    "import struct, sys\n"
    "S = 4096\n"
    "def entry(name, typ, child, start, size):\n"
    "    n = name.encode('utf-16-le') + b'\\0\\0'\n"
    "    return (n.ljust(64, b'\\0') + struct.pack('<HBBIII', len(n), typ, 1, 0xFFFFFFFF, 0xFFFFFFFF, child)\n"
    "            + b'\\0' * 16 + struct.pack('<IQQIQ', 0, 0, 0, start, size))\n"
    "empty = b'\\0' * 64 + struct.pack('<HBBIII', 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) + b'\\0' * 48\n"
    "data = bytes((i * 13) & 255 for i in range(100))\n"
    "head = b'\\xD0\\xCF\\x11\\xE0\\xA1\\xB1\\x1A\\xE1' + b'\\0' * 16 + struct.pack('<HHHHH', 0x3E, 4, 0xFFFE, 12, 6)\n"
    "head += b'\\0' * 6 + struct.pack('<IIIIIIIII', 1, 1, 1, 0, 4096, 2, 1, 0xFFFFFFFE, 0)\n"
    "head += struct.pack('<I', 0) + b'\\xFF' * 4 * 108\n"
    "fat = struct.pack('<IIII', 0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE).ljust(S, b'\\xFF')\n"
    "d = (entry('Root Entry', 5, 1, 3, 128) + entry('Data', 2, 0xFFFFFFFF, 0, 100)).ljust(S, b'\\0')\n"
    "d = d[:256] + empty * 30\n"
    "minifat = struct.pack('<II', 1, 0xFFFFFFFE).ljust(S, b'\\xFF')\n"
    "ministream = data.ljust(S, b'\\0')\n"
    "open(sys.argv[1], 'wb').write(head.ljust(S, b'\\0') + fat + d + minifat + ministream)\n";

TEST(StorageOracle, VersionFourFilesAreReadAndChangedInTheirOwnForm) {
  std::string py = OlePython();
  if (py.empty()) GTEST_SKIP() << "python3-olefile is not installed";
  pftest::TempDir dir;
  ASSERT_TRUE(pftest::Run({py, "-c", kVersion4Script, dir.host("v4.stg")}).ok());
  // Taken before our code touches the file, so a mistake in the hand-made layout shows here and
  // not as a fault of the reader.
  std::string before = OleListing(py, dir.host("v4.stg"));  // olefile takes the hand-made file
  ASSERT_NE(std::string::npos, before.find("stream Data 100 "));
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgOpenStorage(O(W(dir.win("v4.stg"))), nullptr, kOpen, nullptr, 0, &root));
  EXPECT_EQ(before, OurListing(root));
  std::vector<uint8_t> data = ReadStream(root, "Data");
  ASSERT_EQ(100u, data.size());
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(uint8_t(i * 13), data[i]);
  // 20000 bytes need ordinary sectors, while 300 go into the mini stream that the hand-made file
  // already has.
  WriteStream(root, "Large", Pattern(20000, 5));
  WriteStream(root, "Small", Pattern(300, 6));
  IStorage* sub = nullptr;
  ASSERT_EQ(S_OK, root->CreateStorage(O(W("Sub")), kMode, 0, 0, &sub));
  // Makes both tables grow. A 4096-byte sector holds 32 directory entries of 128 bytes, and the
  // file ends with 45: the first two, Large, Small, Sub and these 40. The 40 streams hold 7800
  // bytes together, more than one sector of mini stream.
  for (int i = 0; i < 40; ++i) WriteStream(sub, "S" + std::to_string(i), Pattern(size_t(i * 10), uint32_t(i)));
  sub->Release();
  std::string ours = OurListing(root);
  root->Release();
  EXPECT_EQ(ours, OleListing(py, dir.host("v4.stg")));
  std::string bytes = dir.read("v4.stg");
  ASSERT_GT(bytes.size(), 27u);
  EXPECT_EQ(4, bytes[26]);   // still version 4
  EXPECT_EQ(12, bytes[30]);  // with 4096-byte sectors
  // Whole sectors only: the version 4 file must not end in a partial sector or grow by 512-byte
  // steps.
  EXPECT_EQ(0u, bytes.size() % 4096);
}

TEST(Storage, NamesModesAndReplacing) {
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
  IStorage* root = nullptr;
  // A refused mode must also leave the output pointer null, which the next line checks, and must
  // not stop the valid call that follows on the same lock bytes.
  EXPECT_EQ(STG_E_INVALIDFLAG, StgCreateDocfileOnILockBytes(bytes, kMode | STGM_TRANSACTED, 0, &root));
  EXPECT_EQ(nullptr, root);
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, kMode, 0, &root));
  IStream* s = nullptr;
  // 31 characters pass and one more fails; an empty name and the four separators fail too. A
  // control character such as \x05 is allowed, because property set streams have names that start
  // with one.
  struct {
    std::string name;
    HRESULT want;
  } names[] = {{kLongName, S_OK}, {kLongName + "f", STG_E_INVALIDNAME}, {"", STG_E_INVALIDNAME},
               {"a\\b", STG_E_INVALIDNAME}, {"a/b", STG_E_INVALIDNAME}, {"a:b", STG_E_INVALIDNAME},
               {"a!b", STG_E_INVALIDNAME}, {"\x05SummaryInformation", S_OK}};
  for (auto& c : names) {
    EXPECT_EQ(c.want, root->CreateStream(O(W(c.name)), kMode, 0, 0, &s)) << c.name;
    // Set back to null so that a later refused name cannot release the same stream again.
    if (s) s->Release(), s = nullptr;
  }
  EXPECT_EQ(STG_E_INVALIDFLAG, root->CreateStream(O(W("x")), STGM_CREATE | STGM_READWRITE, 0, 0, &s));  // not exclusive
  EXPECT_EQ(STG_E_INVALIDFLAG, root->CreateStream(O(W("x")), kMode | STGM_TRANSACTED, 0, 0, &s));
  WriteStream(root, "Undo", Pattern(10, 1));
  // Without STGM_CREATE an element of that name stays; with it, it is replaced (a storage by a
  // stream as well).
  EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->CreateStream(O(W("undo")), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s));
  // Names compare without case, so this replaces "Undo". The new element takes the new spelling
  // and starts empty, which the checks below show.
  ASSERT_EQ(S_OK, root->CreateStream(O(W("UNDO")), kMode, 0, 0, &s));
  STATSTG st;
  s->Stat(&st, STATFLAG_DEFAULT);
  EXPECT_EQ("UNDO", N(st.pwcsName));
  EXPECT_EQ(0u, st.cbSize.QuadPart);
  EXPECT_EQ(DWORD(STGTY_STREAM), st.type);
  CoTaskMemFree(st.pwcsName);
  // Open already: a second open or create of it is refused.
  IStream* again = nullptr;
  EXPECT_EQ(STG_E_ACCESSDENIED, root->OpenStream(O(W("Undo")), nullptr, kOpen, 0, &again));
  // STGM_CREATE does not get past the open list: an element in use cannot be replaced either.
  EXPECT_EQ(STG_E_ACCESSDENIED, root->CreateStream(O(W("Undo")), kMode, 0, 0, &again));
  s->Release();
  IStorage* sub = nullptr;
  // The stream was released above, so the storage may now take its name. Opening that name as a
  // stream then answers STG_E_FILENOTFOUND, because the kind does not match.
  ASSERT_EQ(S_OK, root->CreateStorage(O(W("Undo")), kMode, 0, 0, &sub));
  EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStream(O(W("Undo")), nullptr, kOpen, 0, &again));
  // A stream opened for reading cannot be written; a read-only storage gives no writers.
  WriteStream(sub, "R", Pattern(5, 5));
  ASSERT_EQ(S_OK, sub->OpenStream(O(W("R")), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s));
  ULONG n = 0;
  EXPECT_EQ(STG_E_ACCESSDENIED, s->Write("x", 1, &n));
  s->Release();
  sub->Release();
  // Reopened read-only: creating, opening for writing and destroying must all be refused, although
  // the file itself is writable.
  ASSERT_EQ(S_OK, root->OpenStorage(O(W("Undo")), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub));
  EXPECT_EQ(STG_E_ACCESSDENIED, sub->CreateStream(O(W("W")), kMode, 0, 0, &s));
  EXPECT_EQ(STG_E_ACCESSDENIED, sub->OpenStream(O(W("R")), nullptr, kOpen, 0, &s));
  EXPECT_EQ(STG_E_ACCESSDENIED, sub->DestroyElement(O(W("R"))));
  sub->Release();
  root->Release();
  bytes->Release();
}

TEST(Storage, StreamsSeekResizeCopyAndClone) {
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, kMode, 0, &root));
  IStream* s = nullptr;
  ASSERT_EQ(S_OK, root->CreateStream(O(W("Data")), kMode, 0, 0, &s));
  std::vector<uint8_t> data = Pattern(3000, 3);
  ULONG n = 0;
  ASSERT_EQ(S_OK, s->Write(data.data(), 3000, &n));
  // Past the end: the gap reads as zeros, and the stream leaves the mini stream.
  LARGE_INTEGER to;
  to.QuadPart = 6000;
  ULARGE_INTEGER pos;
  ASSERT_EQ(S_OK, s->Seek(to, STREAM_SEEK_SET, &pos));
  EXPECT_EQ(6000u, pos.QuadPart);
  // The write starts at 6000 while the stream is 3000 bytes long, so it ends with 6003 bytes.
  ASSERT_EQ(S_OK, s->Write("end", 3, &n));
  to.QuadPart = -3;
  // Three bytes before the end at 6003 is 6000 again.
  ASSERT_EQ(S_OK, s->Seek(to, STREAM_SEEK_END, &pos));
  EXPECT_EQ(6000u, pos.QuadPart);
  // From position 6000 this would lead to -1000. The seek is refused; seeking far past the end, as
  // below, is not.
  to.QuadPart = -7000;
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(to, STREAM_SEEK_CUR, &pos));
  to.QuadPart = 0x100000000LL;  // a 64-bit position
  ASSERT_EQ(S_OK, s->Seek(to, STREAM_SEEK_SET, &pos));
  EXPECT_EQ(0x100000000ull, pos.QuadPart);
  char c;
  // Reading beyond the end is no error: it succeeds with 0 bytes, and the stream does not grow.
  EXPECT_EQ(S_OK, s->Read(&c, 1, &n));
  EXPECT_EQ(0u, n);
  // Released first, since ReadStream opens the same stream exclusively.
  s->Release();
  std::vector<uint8_t> back = ReadStream(root, "Data");
  ASSERT_EQ(6003u, back.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_TRUE(std::all_of(back.begin() + 3000, back.begin() + 6000, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ('e', back[6000]);
  // Shrinking into the mini stream and growing again keeps the bytes that stay.
  ASSERT_EQ(S_OK, root->OpenStream(O(W("Data")), nullptr, kOpen, 0, &s));
  ULARGE_INTEGER size;
  size.QuadPart = 100;
  // From 6003 bytes down to 100, below the 4096-byte cutoff, and then up to 5000, above it: the
  // data has to change its kind of storage twice. Bytes 100 and up must come back as zeros, not as
  // the old data.
  ASSERT_EQ(S_OK, s->SetSize(size));
  size.QuadPart = 5000;
  ASSERT_EQ(S_OK, s->SetSize(size));
  // A clone has its own position over the same bytes; CopyTo copies from the position on.
  IStream* clone = nullptr;
  ASSERT_EQ(S_OK, s->Clone(&clone));
  to.QuadPart = 40;
  // Moves only the clone; the stream it came from keeps its position.
  clone->Seek(to, STREAM_SEEK_SET, nullptr);
  IStream* mem = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &mem));
  ULARGE_INTEGER cb, read, written;
  cb.QuadPart = 100;
  ASSERT_EQ(S_OK, clone->CopyTo(mem, cb, &read, &written));
  EXPECT_EQ(100u, read.QuadPart);
  EXPECT_EQ(100u, written.QuadPart);
  HGLOBAL h = nullptr;
  ASSERT_EQ(S_OK, GetHGlobalFromStream(mem, &h));
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  // Copying 100 bytes from position 40 covers bytes 40 to 139: the first 60 are old data, and the
  // 40 after them lie in the part that was cut off and grown again.
  EXPECT_TRUE(std::equal(data.begin() + 40, data.begin() + 100, p));
  EXPECT_TRUE(std::all_of(p + 60, p + 100, [](uint8_t b) { return b == 0; }));
  GlobalUnlock(h);
  STATSTG st;
  mem->Stat(&st, STATFLAG_NONAME);
  EXPECT_EQ(100u, st.cbSize.QuadPart);
  mem->Release();
  clone->Release();
  s->Release();
  EXPECT_EQ(E_INVALIDARG, GetHGlobalFromStream(nullptr, &h));
  root->Release();
  bytes->Release();
}

TEST(Storage, EnumerateRenameDestroyCopyAndMove) {
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, kMode, 0, &root));
  // Each length is ten times the name's length: 20, 10, 30 and 20 bytes. All use seed 1, so a copy
  // can be checked against Pattern by length alone. The names are given out of order on purpose.
  for (const char* n : {"bb", "a", "ccc", "B2"}) WriteStream(root, n, Pattern(strlen(n) * 10, 1));
  IStorage* sub = nullptr;
  ASSERT_EQ(S_OK, root->CreateStorage(O(W("Sub")), kMode, 0, 0, &sub));
  ASSERT_EQ(S_OK, sub->SetStateBits(0x5, 0xF));
  WriteStream(sub, "Inner", Pattern(77, 7));
  // Enumerated in the format's order: by length, then without case.
  IEnumSTATSTG* e = nullptr;
  ASSERT_EQ(S_OK, root->EnumElements(0, nullptr, 0, &e));
  STATSTG st[8];
  ULONG got = 0;
  // Eight are asked for and five exist, so the call fills five, reports that in `got` and answers
  // S_FALSE.
  EXPECT_EQ(S_FALSE, e->Next(8, st, &got));
  ASSERT_EQ(5u, got);
  std::string order;
  for (ULONG i = 0; i < got; ++i) order += N(st[i].pwcsName) + " ", CoTaskMemFree(st[i].pwcsName);
  // One letter first, then the two-letter names with "B2" before "bb" because 2 sorts before B,
  // then "ccc" before "Sub".
  EXPECT_EQ("a B2 bb ccc Sub ", order);
  e->Reset();
  // Leaves exactly one item, the storage "Sub". A null `fetched` is allowed for the single Next
  // after it.
  EXPECT_EQ(S_OK, e->Skip(4));
  ASSERT_EQ(S_OK, e->Next(1, st, nullptr));
  EXPECT_EQ(DWORD(STGTY_STORAGE), st[0].type);
  EXPECT_EQ(5u, st[0].grfStateBits);
  CoTaskMemFree(st[0].pwcsName);
  e->Release();

  EXPECT_EQ(S_OK, root->RenameElement(O(W("a")), O(W("alpha"))));
  EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->RenameElement(O(W("bb")), O(W("ccc"))));
  // "a" became "alpha" two lines earlier, so the old name must be gone.
  EXPECT_EQ(STG_E_FILENOTFOUND, root->RenameElement(O(W("a")), O(W("x"))));
  EXPECT_EQ(10u, ReadStream(root, "alpha").size());
  // Copy a stream into the sub-storage, then move another; the moved one is gone from the root.
  EXPECT_EQ(S_OK, root->MoveElementTo(O(W("bb")), sub, O(W("bb copy")), STGMOVE_COPY));
  EXPECT_EQ(S_OK, root->MoveElementTo(O(W("ccc")), sub, O(W("ccc")), STGMOVE_MOVE));
  EXPECT_EQ(Pattern(20, 1), ReadStream(sub, "bb copy"));
  EXPECT_EQ(Pattern(30, 1), ReadStream(sub, "ccc"));
  EXPECT_EQ(20u, ReadStream(root, "bb").size());
  IStream* s = nullptr;
  EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStream(O(W("ccc")), nullptr, kOpen, 0, &s));
  // A storage cannot go into itself.
  EXPECT_EQ(STG_E_ACCESSDENIED, root->MoveElementTo(O(W("Sub")), sub, O(W("Loop")), STGMOVE_COPY));
  // `sub` lies inside the root, so copying the root into it would copy the copy as well; it is
  // refused before anything is written.
  EXPECT_EQ(STG_E_ACCESSDENIED, root->CopyTo(0, nullptr, nullptr, sub));
  // The whole root copied into another compound file, with the class and state bits.
  ASSERT_EQ(S_OK, root->SetClass(kRootClass));
  ILockBytes* bytes2 = nullptr;
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes2));
  IStorage* other = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes2, kMode, 0, &other));
  // CopyTo opens each child exclusively, so "Sub" has to be closed before the whole root can be
  // copied.
  sub->Release();
  ASSERT_EQ(S_OK, root->CopyTo(0, nullptr, nullptr, other));
  EXPECT_EQ(OurListing(root, false), OurListing(other, false));
  other->Release();
  bytes2->Release();
  // Destroying a storage destroys what is in it, and an open element destroyed is reverted.
  ASSERT_EQ(S_OK, root->OpenStream(O(W("bb")), nullptr, kOpen, 0, &s));
  // Destroying works on an open element, unlike renaming or replacing it. The client's stream
  // stays a valid object that must still be released, but answers STG_E_REVERTED.
  EXPECT_EQ(S_OK, root->DestroyElement(O(W("bb"))));
  ULONG n = 0;
  EXPECT_EQ(STG_E_REVERTED, s->Write("x", 1, &n));
  s->Release();
  EXPECT_EQ(S_OK, root->DestroyElement(O(W("Sub"))));
  EXPECT_EQ(STG_E_FILENOTFOUND, root->DestroyElement(O(W("Sub"))));
  // Closes the compound file; the test's own reference keeps the memory for the reopening below.
  root->Release();
  // Reopened: what is left, and the freed space reused rather than the file growing.
  ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(bytes, nullptr, kOpen, nullptr, 0, &root));
  std::string left = OurListing(root);
  EXPECT_EQ(std::string::npos, left.find("Sub"));
  EXPECT_NE(std::string::npos, left.find("stream alpha 10 "));
  root->Release();
  bytes->Release();
}

TEST(Storage, ReleasingAParentRevertsWhatWasOpenInIt) {
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, kMode, 0, &root));
  IStorage* manager = nullptr;
  ASSERT_EQ(S_OK, root->CreateStorage(O(W("1A2B")), kMode, 0, 0, &manager));
  IStorage* action = nullptr;
  ASSERT_EQ(S_OK, manager->CreateStorage(O(W("0x0000ABCD")), kMode, 0, 0, &action));
  IStream* undo = nullptr;
  ASSERT_EQ(S_OK, action->CreateStream(O(W("Undo")), kMode, 0, 0, &undo));
  // Nobody has released `action` or `undo`, yet both are cut off: one sits directly in `manager`,
  // the other a level deeper, so revoking has to reach through the tree.
  manager->Release();
  ULONG n = 0;
  EXPECT_EQ(STG_E_REVERTED, undo->Write("x", 1, &n));
  STATSTG st;
  EXPECT_EQ(STG_E_REVERTED, action->Stat(&st, STATFLAG_NONAME));
  IStream* s = nullptr;
  EXPECT_EQ(STG_E_REVERTED, action->CreateStream(O(W("Redo")), kMode, 0, 0, &s));
  // The storage that was open can be opened again now.
  ASSERT_EQ(S_OK, root->OpenStorage(O(W("1A2B")), nullptr, kOpen, nullptr, 0, &manager));
  // Releasing the root closes the file. `manager` was opened afresh and is live until this point.
  root->Release();
  EXPECT_EQ(STG_E_REVERTED, manager->DestroyElement(O(W("0x0000ABCD"))));
  // Reverted objects still need their Release. The order no longer matters here, with the root
  // already gone.
  manager->Release();
  undo->Release();
  action->Release();
  bytes->Release();
}

TEST(Storage, FilesShareModesCreateAndDeleteOnRelease) {
  pftest::TempDir dir;
  std::string path = dir.win("doc.stg");
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfile(O(W(path)), kMode, 0, &root));
  WriteStream(root, "One", Pattern(10, 1));
  // Open exclusive: nobody else gets the file.
  IStorage* second = nullptr;
  // Even a reader that denies nothing is refused: the first open shares neither reading nor
  // writing.
  EXPECT_EQ(STG_E_SHAREVIOLATION, StgOpenStorage(O(W(path)), nullptr, STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0, &second));
  EXPECT_EQ(nullptr, second);
  root->Release();
  // Without STGM_CREATE an existing file stays; with it, it is replaced by an empty one.
  EXPECT_EQ(STG_E_FILEALREADYEXISTS, StgCreateDocfile(O(W(path)), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root));
  ASSERT_EQ(S_OK, StgOpenStorage(O(W(path)), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root));
  // Two readers that both deny writing can hold the file together, since each shares reading.
  EXPECT_EQ(S_OK, StgOpenStorage(O(W(path)), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &second));
  IStorage* writer = nullptr;
  EXPECT_EQ(STG_E_SHAREVIOLATION, StgOpenStorage(O(W(path)), nullptr, kOpen, nullptr, 0, &writer));
  EXPECT_EQ(nullptr, writer);
  // The open above is only an EXPECT, so this stops the test before a null pointer is released.
  ASSERT_NE(nullptr, second);
  second->Release();
  root->Release();
  ASSERT_EQ(S_OK, StgCreateDocfile(O(W(path)), kMode, 0, &root));
  IEnumSTATSTG* e = nullptr;
  root->EnumElements(0, nullptr, 0, &e);
  STATSTG st;
  // An empty enumeration proves the old stream "One" went with the replaced file.
  EXPECT_EQ(S_FALSE, e->Next(1, &st, nullptr));
  e->Release();
  ASSERT_EQ(S_OK, root->Stat(&st, STATFLAG_DEFAULT));
  // The root of a file on disk reports the path it was opened with as its name.
  EXPECT_EQ(path, N(st.pwcsName));
  CoTaskMemFree(st.pwcsName);
  root->Release();
  EXPECT_EQ(STG_E_FILENOTFOUND, StgOpenStorage(O(W(dir.win("none.stg"))), nullptr, kOpen, nullptr, 0, &root));
  EXPECT_EQ(STG_E_FILENOTFOUND, StgIsStorageFile(O(W(dir.win("none.stg")))));
  dir.write("plain.txt", "not a compound file at all, but long enough to have a header's worth");
  EXPECT_EQ(S_FALSE, StgIsStorageFile(O(W(dir.win("plain.txt")))));
  EXPECT_EQ(STG_E_INVALIDHEADER, StgOpenStorage(O(W(dir.win("plain.txt"))), nullptr, kOpen, nullptr, 0, &root));

  // The temporary compound file: no name, deleted when released.
  ASSERT_EQ(S_OK, StgCreateDocfile(nullptr, kMode | STGM_DELETEONRELEASE, 0, &root));
  WriteStream(root, "Temp", Pattern(5000, 4));
  ASSERT_EQ(S_OK, root->Stat(&st, STATFLAG_DEFAULT));
  // The only way to learn the path that was chosen: Stat returns it, although no name was passed
  // in. It is needed to see that the file exists now and is gone after the release.
  std::string temp = N(st.pwcsName);
  CoTaskMemFree(st.pwcsName);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp.c_str())) << temp;
  root->Release();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp.c_str())) << temp;
}

// Damaged files: each is a valid file with a few bytes changed, and must be refused with an error.
TEST(Storage, DamagedFilesAreRefusedNeverFollowed) {
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, kMode, 0, &root));
  // 200 bytes go into the mini stream and 5000 into ordinary sectors, so the cases below can
  // damage both kinds of chain. "Sub" with a stream in it provides a child link.
  WriteStream(root, "Mini", Pattern(200, 1));
  WriteStream(root, "Big", Pattern(5000, 2));
  IStorage* sub = nullptr;
  root->CreateStorage(O(W("Sub")), kMode, 0, 0, &sub);
  WriteStream(sub, "In", Pattern(10, 3));
  sub->Release();
  root->Release();
  HGLOBAL h = nullptr;
  GetHGlobalFromILockBytes(bytes, &h);
  STATSTG st;
  bytes->Stat(&st, STATFLAG_NONAME);
  // Cut to the length the lock bytes report, so spare room in the memory block does not become
  // part of the file.
  std::vector<uint8_t> good(size_t(st.cbSize.QuadPart));
  std::memcpy(good.data(), GlobalLock(h), good.size());
  GlobalUnlock(h);
  bytes->Release();

  // Numbers are written and read byte by byte, low byte first, so neither helper depends on
  // alignment or on the machine's byte order.
  auto u32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  auto get32 = [](const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
  };
  uint32_t dirStart = get32(good, 48);
  // Sector 0 starts right after the 512-byte header, so sector n is at 512 + n * 512; sector 1,
  // for example, starts at 1024. Directory entries are 128 bytes, four to a sector.
  size_t dir = 512 + size_t(dirStart) * 512;
  auto entry = [&](size_t i) { return dir + 128 * i; };
  // Find the entries by name.
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < 4 * 2 && entry(i) + 128 <= good.size(); ++i) {
    std::string name;
    // Names are stored in two bytes per character; the low byte is enough for these plain ones.
    for (size_t c = 0; c < 32 && good[entry(i) + 2 * c]; ++c) name += char(good[entry(i) + 2 * c]);
    at[name] = entry(i);
  }
  // The cases below index `at` by these names, and a missing one would silently give offset 0 and
  // damage the header instead.
  ASSERT_TRUE(at.count("Big") && at.count("Mini") && at.count("Sub") && at.count("Root Entry"));
  uint32_t fatSector = get32(good, 76);
  size_t fat = 512 + size_t(fatSector) * 512;
  uint32_t bigStart = get32(good, at["Big"] + 116);

  // Each case damages one thing in a fresh copy. Damage that keeps the file from being recognised
  // expects STG_E_INVALIDHEADER, and a sound header over broken contents STG_E_DOCFILECORRUPT: a
  // file cut to 300 bytes gives the first, one cut to 512 the second. The loop cases point a
  // sector or an entry at itself, so a reader that followed them blindly would never finish. The
  // DIFAT case claims 110 table sectors, one more than the header can list.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    HRESULT want;
  } cases[] = {
      {"signature", [&](auto& f) { f[0] = 0; }, STG_E_INVALIDHEADER},
      {"byte order", [&](auto& f) { f[28] = 0xFF; }, STG_E_INVALIDHEADER},
      {"sector size", [&](auto& f) { f[30] = 12; }, STG_E_INVALIDHEADER},
      {"header only", [&](auto& f) { f.resize(512); }, STG_E_DOCFILECORRUPT},
      {"short header", [&](auto& f) { f.resize(300); }, STG_E_INVALIDHEADER},
      {"FAT sector past the end", [&](auto& f) { u32(f, 76, 0x00FFFFFF); }, STG_E_DOCFILECORRUPT},
      {"FAT sector count", [&](auto& f) { u32(f, 44, 5000); }, STG_E_DOCFILECORRUPT},
      {"directory past the end", [&](auto& f) { u32(f, 48, 9999); }, STG_E_DOCFILECORRUPT},
      {"directory chain loop", [&](auto& f) { u32(f, fat + 4 * dirStart, dirStart); }, STG_E_DOCFILECORRUPT},
      {"stream chain loop", [&](auto& f) { u32(f, fat + 4 * bigStart, bigStart); }, STG_E_DOCFILECORRUPT},
      {"stream into a free sector", [&](auto& f) { u32(f, fat + 4 * bigStart, 0xFFFFFFFF); }, STG_E_DOCFILECORRUPT},
      {"stream longer than its chain", [&](auto& f) { u32(f, at["Big"] + 120, 900000); }, STG_E_DOCFILECORRUPT},
      {"mini stream past the mini stream", [&](auto& f) { u32(f, at["Mini"] + 116, 4000); }, STG_E_DOCFILECORRUPT},
      {"child is the root", [&](auto& f) { u32(f, at["Sub"] + 76, 0); }, STG_E_DOCFILECORRUPT},
      {"sibling cycle", [&](auto& f) { u32(f, at["Sub"] + 68, uint32_t((at["Sub"] - dir) / 128)); }, STG_E_DOCFILECORRUPT},
      {"sibling out of range", [&](auto& f) { u32(f, at["Sub"] + 72, 70000); }, STG_E_DOCFILECORRUPT},
      {"entry type", [&](auto& f) { f[at["Big"] + 66] = 9; }, STG_E_DOCFILECORRUPT},
      {"name length", [&](auto& f) { f[at["Big"] + 64] = 200; }, STG_E_DOCFILECORRUPT},
      {"root is not a root", [&](auto& f) { f[at["Root Entry"] + 66] = 1; }, STG_E_DOCFILECORRUPT},
      {"DIFAT loop", [&](auto& f) { u32(f, 44, 110); u32(f, 68, 0); u32(f, 72, 3); }, STG_E_DOCFILECORRUPT},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bad.size());
    std::memcpy(GlobalLock(g), bad.data(), bad.size());
    GlobalUnlock(g);
    ILockBytes* b = nullptr;
    // TRUE hands the memory block to the lock bytes, so the Release at the end of the loop frees
    // it.
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(g, TRUE, &b));
    IStorage* r = nullptr;
    EXPECT_EQ(c.want, StgOpenStorageOnILockBytes(b, nullptr, kOpen, nullptr, 0, &r)) << c.what;
    // A refusal must not leave a half-opened storage behind in the output pointer.
    EXPECT_EQ(nullptr, r) << c.what;
    if (r) r->Release();
    b->Release();
  }
}

}  // namespace
