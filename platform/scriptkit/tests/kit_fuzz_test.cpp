// Damaged images: flipped bytes, cut blocks, lying sizes, and structural damage behind a correct
// checksum. Each must be refused by ebCreateScript and ebCheckEntry or run safely.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "kit_test_util.h"
#include "pfi/window.h"

namespace {

const char kKitfSource[] =
    "Dim g As Long\n"
    "Function Sq(n As Long) As Long\n Sq = n * n\nEnd Function\n"
    "Sub Walk(s As String)\n Dim i As Integer\n For i = 1 To 3\n  If i = 2 Then Exit For\n Next\n"
    "  s = s & i\nEnd Sub\n"
    "Sub main()\n"
    " Dim a As Integer, s As String, o As New TESTOBJECT, st As TESTSTRUCT\n"
    " a = 3: s = \"x\"\n g = Sq(a) + kBig\n Walk s\n"
    " While a > 0\n  a = a - 1\n  o.Message a\n Wend\n"
    " st.ix = 1: st.sval = \"q\"\n o.TestStruct st\n"
    " If g > 3 And Not (s = \"\") Then TestShow s & g Else TestShow \"no\"\n"
    " x = TestAdd(1, 2): TestSwap a, s\n Set p = o.GetTest2()\n p.T2Message\n"
    "End Sub\n";

uint32_t kitfCrc(uint32_t crc, const uint8_t* p, size_t n) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Sets the checksum the code block carries (bytes 8..11) to match the blocks.
void kitfReseal(std::vector<uint8_t> b[3]) {
  if (b[0].size() < 16) return;
  uint32_t c = kitfCrc(0, b[0].data() + 12, b[0].size() - 12);
  c = kitfCrc(c, b[1].data(), b[1].size());
  c = kitfCrc(c, b[2].data(), b[2].size());
  for (int k = 0; k < 4; ++k) b[0][8 + k] = static_cast<uint8_t>(c >> (8 * k));
}

struct KitfImage {
  ebSCRIPTIMAGE rec{};
  // blocks in movable global memory as the editor hands them over, `sizes` what it claims
  void Set(const std::vector<uint8_t> b[3], const DWORD claimed[3]) {
    rec.kind = ebIMAGE_KIND;
    for (int k = 0; k < 3; ++k) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b[k].size() ? b[k].size() : 1);
      rec.blocks[k] = GlobalLock(h);
      if (!b[k].empty()) std::memcpy(rec.blocks[k], b[k].data(), b[k].size());
      rec.sizes[k] = claimed[k];
    }
  }
  ~KitfImage() {
    for (void* p : rec.blocks) ebFreePtr(p);
  }
};

// Refused, or run with Ctrl+Break held so that any loop the damage made ends.
void kitfTry(ebHINSTANCE inst, KitfImage& img, int& refused, int& ran) {
  ebENTRY e{"main", 0, nullptr};
  LONG check = ebCheckEntry(inst, &img.rec, &e);
  ebHSCRIPT script = 0;
  LONG made = ebCreateScript(inst, &img.rec, &script);
  // both entries judge an image alike
  EXPECT_EQ(check == ebCHECK_BADIMAGE, made != 0);
  if (made) {
    EXPECT_EQ(made, ebERR_BADIMAGE);
    ++refused;
    return;
  }
  ebHTHREAD th = 0;
  if (ebCreateThread(script, &e, 4, &th) == 0) {
    pf::user::InjectKey(VK_CANCEL, true);
    ebStartThread(th);
    pf::user::InjectKey(VK_CANCEL, false);
    ebDestroyThread(th);
  }
  ebDestroyScript(script);
  ++ran;
}

TEST(KitFuzz, DamagedImagesAreRefusedOrRunSafely) {
  ebHINSTANCE inst = kittest::StartKit();
  ebSCRIPTIMAGE good{};
  ASSERT_TRUE(kittest::Compile(inst, kKitfSource, good));
  std::vector<uint8_t> orig[3];
  for (int k = 0; k < 3; ++k) {
    const uint8_t* p = static_cast<const uint8_t*>(good.blocks[k]);
    orig[k].assign(p, p + good.sizes[k]);
  }
  kittest::FreeImage(good);
  {
    // the undamaged image runs
    KitfImage img;
    DWORD sizes[3] = {static_cast<DWORD>(orig[0].size()), static_cast<DWORD>(orig[1].size()),
                      static_cast<DWORD>(orig[2].size())};
    img.Set(orig, sizes);
    EXPECT_EQ(kittest::RunEntry(inst, img.rec), 0) << kittest::KitState().output;
  }
  std::mt19937 rng(20261217);
  int refused = 0, ran = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> b[3] = {orig[0], orig[1], orig[2]};
    DWORD sizes[3];
    int kind = round % 5;
    int which = static_cast<int>(rng() % 3);
    bool reseal = false;
    switch (kind) {
      case 0:  // flipped bytes
      case 3: {
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f) b[which][rng() % b[which].size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        reseal = kind == 3;  // the same damage behind a correct checksum reaches the structural checks
        break;
      }
      case 1:  // a cut block
        b[which].resize(rng() % b[which].size());
        reseal = rng() % 2;
        break;
      case 2:  // garbage appended
        for (int k = 0; k < 1 + static_cast<int>(rng() % 20); ++k) b[which].push_back(static_cast<uint8_t>(rng()));
        reseal = true;
        break;
      case 4:  // an overwritten 32-bit field (counts and indexes)
        if (b[which].size() >= 4) {
          size_t at = rng() % (b[which].size() - 3);
          uint32_t v = (rng() % 3 == 0) ? 0xFFFFFFFFu : rng() % 64;
          std::memcpy(b[which].data() + at, &v, 4);
        }
        reseal = true;
        break;
    }
    if (reseal) kitfReseal(b);
    for (int k = 0; k < 3; ++k) sizes[k] = static_cast<DWORD>(b[k].size());
    KitfImage img;
    img.Set(b, sizes);
    kitfTry(inst, img, refused, ran);
  }
  // lying sizes: larger than the blocks, zero, and blocks that are not global memory
  {
    DWORD sizes[3] = {static_cast<DWORD>(orig[0].size()) + 64, static_cast<DWORD>(orig[1].size()),
                      static_cast<DWORD>(orig[2].size())};
    KitfImage img;
    img.Set(orig, sizes);
    kitfTry(inst, img, refused, ran);
    img.rec.sizes[0] = 0;
    kitfTry(inst, img, refused, ran);
    img.rec.sizes[0] = static_cast<DWORD>(orig[0].size());
    img.rec.sizes[2] = 0xFFFFFFFFu;
    kitfTry(inst, img, refused, ran);
    ebSCRIPTIMAGE stack = img.rec;
    stack.sizes[2] = static_cast<DWORD>(orig[2].size());
    std::vector<uint8_t> copy = orig[0];
    stack.blocks[0] = copy.data();
    ebHSCRIPT s = 0;
    EXPECT_EQ(ebCreateScript(inst, &stack, &s), ebERR_BADIMAGE);
    stack.kind = 3;
    stack.blocks[0] = img.rec.blocks[0];
    EXPECT_EQ(ebCreateScript(inst, &stack, &s), ebERR_BADIMAGE);
  }
  EXPECT_GT(refused, 1000);
  EXPECT_EQ(kittest::LiveObjects(), 0);
  ebTerm(inst);
}

}  // namespace

namespace {

TEST(KitFuzz, DamagedPrototypeBlocksAreRefusedWhole) {
  ebHINSTANCE inst = kittest::StartKit();
  ebHPROTO t = ebProtoBegin();
  DWORD two[] = {ebTYPE_LONG, ebTYPE_STRING};
  ebProtoAddCmdV(t, 0, "FzCmd", 0x1001, 2, 2, two);
  ebProtoAddFuncV(t, 0, "FzFn", 0x1002, ebTYPE_LONG, nullptr, 1, 2, two);
  ebProtoAddConstV(t, "FzConst", ebTYPE_INTEGER, nullptr, 3);
  ebProtoAddObj(t, "FZOBJ", 100, "");
  ebProtoAddObjCmd(t, ebPROTO_MEMBER, "Go", 200);
  ebProtoAddStruct(t, "FZST");
  ebProtoAddStructMember(t, "a", ebTYPE_LONG, "!l");
  void* good = nullptr;
  ASSERT_TRUE(ebProtoEnd(t, &good, 0));
  SIZE_T size = GlobalSize(GlobalHandle(good));
  std::vector<uint8_t> orig(static_cast<uint8_t*>(good), static_cast<uint8_t*>(good) + size);
  ebFreePtr(good);
  std::mt19937 rng(1217);
  int refused = 0;
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> b = orig;
    if (round % 3 == 0) {
      b.resize(rng() % b.size());
    } else {
      for (int f = 0; f < 1 + static_cast<int>(rng() % 3); ++f) b[rng() % b.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size() ? b.size() : 1);
    void* p = GlobalLock(h);
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    LONG r = ebRegisterExtensions(inst, "Fuzzed", p, nullptr);
    EXPECT_TRUE(r == 0 || r == ebERR_BADRECORD) << r;
    if (r) ++refused;
    ebFreePtr(p);
    ebUnRegisterExtensions(inst, "Fuzzed");
  }
  EXPECT_GT(refused, 200);
  // a block that is not global memory is refused without being read
  EXPECT_EQ(ebRegisterExtensions(inst, "Fuzzed", orig.data(), nullptr), ebERR_BADRECORD);
  ebTerm(inst);
}

}  // namespace
