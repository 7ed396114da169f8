// The interpass node store, the expression text reader and the REAL literal accumulator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "exprtext.h"
#include "interpass.h"

namespace {

// Checks three parts of the evaluator: the node store that turns postfix emits into a tree, the
// character reader, and the conversion of REAL literals. The store tests run in a fixture that
// sets it up afresh and use AbortText, which runs a callable and answers the message of the
// AbortError it throws, or an empty string. The literal tests cover the range limits within a
// tolerance and ordinary values bit for bit.
std::string AbortText(const std::function<void()>& f) {
  try {
    f();
  } catch (const CExpr::AbortError& e) {
    return e.what();
  }
  return "";
}

// Each test gets a fresh node store and code state, so node numbers start at 1 and the counts
// below hold whatever ran before.
class InterpassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ExprMachine::InitInterpass();
    ExprMachine::InitCode();
  }
  void TearDown() override {
    ExprMachine::FreeCode();
    ExprMachine::FreeInterpass();
  }
};

// Postfix a b op c op: an emitted operator pops two node numbers and pushes its own, giving 1=a,
// 2=b, 3=(1,2), 4=c, 5=(3,4).
TEST_F(InterpassTest, PostfixEmitsBuildTheTree) {
  ExprSymRec a, b, c;
  strcpy(a.name, "a");
  strcpy(b.name, "b");
  strcpy(c.name, "c");
  a.type = ExprTypes::OfKind(6);
  Interpass::EmitSymbol(a);
  Interpass::EmitSymbol(b);
  Interpass::Emit(8, ExprTypes::OfKind(6));
  Interpass::EmitSymbol(c);
  Interpass::Emit(8, ExprTypes::OfKind(6));
  EXPECT_EQ(Interpass::Count(), 5);
  EXPECT_EQ(Interpass::StackCount(), 1);
  InterpassNode n;
  Interpass::Get(5, &n);
  EXPECT_EQ(n.code, 8);
  // The deeper entry becomes operand 0, so operands keep their source order.
  EXPECT_EQ(n.operand[0], 3);
  EXPECT_EQ(n.operand[1], 4);
  Interpass::Get(3, &n);
  EXPECT_EQ(n.operand[0], 1);
  EXPECT_EQ(n.operand[1], 2);
  Interpass::Get(1, &n);
  EXPECT_EQ(n.code, 30);
  EXPECT_STREQ(n.sym.name, "a");
  EXPECT_EQ(n.type.kind, 6);  // the symbol's own descriptor
  Interpass::Get(0, &n);
  EXPECT_STREQ(n.sym.name, "a");
  // Peek leaves the entry in place, so the pop that follows still finds node 5 and the second pop
  // finds nothing.
  Interpass::PeekNode(1, &n);
  EXPECT_EQ(n.code, 8);
  EXPECT_EQ(Interpass::PopNode(), 5);
  EXPECT_EQ(AbortText([] { Interpass::PopNode(); }), "operand stack underflow");
  EXPECT_EQ(AbortText([] { InterpassNode x; Interpass::Get(6, &x); }), "Interpass file error: Get");
}

// Follows the store through one run: node numbers continue from block to block, 1 to 5 for the
// operator cases and 6 to 10 for the payload nodes.
TEST_F(InterpassTest, AritiesPayloadsAndLimits) {
  // Three operands: top is the second, the next the first, the next the third.
  Interpass::EmitInt32(1);
  Interpass::EmitInt32(2);
  Interpass::EmitInt32(3);
  // Nodes 1, 2, 3 were pushed in that order, so the stored order is 2, 3, 1.
  Interpass::Emit(94, ExprTypes::OfKind(6));
  InterpassNode n;
  Interpass::Get(4, &n);
  EXPECT_EQ(n.operand[0], 2);
  EXPECT_EQ(n.operand[1], 3);
  EXPECT_EQ(n.operand[2], 1);
  // One operand, and the codes that make no node.
  Interpass::Emit(89, ExprTypes::OfKind(12));
  Interpass::Get(5, &n);
  EXPECT_EQ(n.operand[0], 4);
  EXPECT_EQ(n.operand[1], 0);
  Interpass::Emit(18, ExprTypes::OfKind(6));
  EXPECT_EQ(Interpass::Count(), 5);
  // Code 18 leaves number 0 on the stack; 0 stands for no node, as in unused operand fields.
  EXPECT_EQ(Interpass::PopNode(), 0);
  // Payload nodes with their predefined types.
  double r = 2.5;
  Interpass::EmitReal(&r);
  Interpass::EmitCard32(0xFFFFFFFF);
  Interpass::EmitAddress(dbg::MakeAddr(4, 0x2B, 0x401000));
  std::string hundred(100, 'x');
  Interpass::EmitString(99, hundred.c_str());
  Interpass::EmitWord(100, ExprTypes::OfKind(5), 0x1234);
  Interpass::Get(6, &n);
  EXPECT_EQ(n.code, 78);
  EXPECT_EQ(n.type.kind, 12);
  EXPECT_EQ(n.real, 2.5);
  Interpass::Get(7, &n);
  EXPECT_EQ(n.type.kind, 7);
  EXPECT_EQ(n.value32, 0xFFFFFFFFu);
  Interpass::Get(8, &n);
  EXPECT_EQ(n.type.kind, 29);
  EXPECT_EQ(n.addr.offset, 0x401000u);
  Interpass::Get(9, &n);
  EXPECT_EQ(n.type.kind, 36);
  EXPECT_EQ(strlen(n.text), 79u);
  Interpass::Get(10, &n);
  EXPECT_EQ(n.word, 0x1234);
  EXPECT_EQ(n.operand[0], 0);

  // Empties the operand stack, which still holds the payload nodes, so that exactly 127 pushes
  // fit.
  ExprMachine::InitCode();
  for (int i = 0; i < 127; ++i) Interpass::PushNode(uint16_t(i));
  EXPECT_EQ(AbortText([] { Interpass::PushNode(1); }), "operand stack overflow");
  EXPECT_EQ(Interpass::StackCount(), 127);

  EXPECT_EQ(Interpass::TempCount(), 1u);
  void* t = Interpass::AllocateTemp(8);
  EXPECT_NE(t, nullptr);
  EXPECT_EQ(Interpass::TempCount(), 2u);
}

TEST(ExprTextReader, CharacterClassesPutBackAndNames) {
  const char text[] = "aB\tc\nd";
  // sizeof counts the terminator, so the highest index of these six characters is sizeof minus 2,
  // or 5.
  ExprText::Start(int(sizeof text) - 2, text);
  ExprText::State& s = ExprText::Reader();
  std::string seen, upper;
  // Eight steps over six characters: the last two show that reading at the end repeats the end
  // mark.
  for (int i = 0; i < 8; ++i) {
    seen += s.current;
    upper += s.upper;
    ExprText::Next();
  }
  // The tab passes as itself while the newline becomes 28, the control mark; 31 is the end mark.
  EXPECT_EQ(seen, std::string("aB\tc") + char(28) + "d" + char(31) + char(31));
  // upper is taken from the raw character before it is classed, so it still holds the newline.
  EXPECT_EQ(upper.substr(0, 6), "AB\tC\nD");
  EXPECT_TRUE(s.atEnd);
  // The highest index may lie beyond the text; the terminator then ends it after y.
  ExprText::Start(5, "xy");
  ExprText::Next();
  EXPECT_EQ(s.current, 'y');
  EXPECT_EQ(s.previous, 'x');
  // The put back character comes next without moving the position, so the terminator is read after
  // it.
  ExprText::PutBack('q');
  ExprText::Next();
  EXPECT_EQ(s.current, 'q');
  ExprText::Next();
  EXPECT_EQ(s.current, 31);
  // Bounded by the highest index: "abcdef" with highest index 2 reads "abc".
  ExprText::Start(2, "abcdef");
  std::string cut;
  while (s.current != 31) {
    cut += s.current;
    ExprText::Next();
  }
  EXPECT_EQ(cut, "abc");
  // Appends beyond 128 are dropped, as the name buffer has that size.
  for (int i = 0; i < 200; ++i) ExprText::AppendName('n');
  EXPECT_EQ(s.nameLength, 128);
  ExprText::Stop();
}

// One literal with its expected outcome; value is used only when ok is true, as a refused literal
// must give 0.0.
struct LitCase {
  const char* text;
  bool ok;
  double value;
};

TEST(RealLiterals, LimitsExponentsAndDigits) {
  // The rows sit on both sides of the limits. 1.797693134862309e308 has 16 digits just below the
  // bound 1797693134862310, and 1.79769313486231e308 padded to 16 digits equals it and is refused.
  // 0.0e5000 fails on magnitude 4999, while 0.0e12345 stops collecting at 1234, is marked invalid
  // and gives zero because it has no significant digit.
  const LitCase cases[] = {
      {"1.5e3", true, 1500.0},
      {"0.000125", true, 1.25e-4},
      {"1.797693134862309e308", true, 1.797693134862309e308},
      {"1.79769313486231e308", false, 0},
      {"1.8e308", false, 0},
      {"2.225073858507202e-308", true, 2.225073858507202e-308},
      {"2.225073858507201e-308", false, 0},
      {"1.0e-308", false, 0},
      {"1.0e-400", false, 0},
      {"0.0e5000", false, 0},
      {"0.0e12345", true, 0.0},
      {"12345678901234567890", true, 1234567890123456e4},
      {"0.0", true, 0.0},
      {"17", true, 17.0},
  };
  for (const LitCase& c : cases) {
    // Starts as -1 so that a 0.0 can only come from Convert.
    double v = -1;
    bool ok = RealLit::Convert(c.text, &v);
    EXPECT_EQ(ok, c.ok) << c.text;
    // Values near the limits are products of powers of ten, within a few units of the last place.
    if (c.ok) EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-15) << c.text;
    else EXPECT_EQ(v, 0.0) << c.text;
  }
  // Twenty integer digits keep the first sixteen and raise the exponent by four.
  RealLit::Reset();
  for (const char* p = "98765432109876543210"; *p; ++p) RealLit::AddDigit(*p);
  // The stored digits become a value only at the point; without this call Finish would see 0.
  RealLit::AddDigit('.');
  double v = 0;
  bool err = true;
  RealLit::Finish(&v, &err);
  EXPECT_FALSE(err);
  EXPECT_EQ(v, 9876543210987654.0 * 1e4);
  double p = 0;
  RealLit::Pow10(0, &p);
  EXPECT_EQ(p, 1.0);
  // 22 is 10110 in binary, so the result is 10^2 times 10^4 times 10^16; 10^22 is the largest
  // power of ten a double holds exactly.
  RealLit::Pow10(22, &p);
  EXPECT_EQ(p, 1e22);
}

// Literals whose mantissa and power of ten are exact: the value is the correctly rounded one, as
// Python's float() gives it (table made with it).
TEST(RealLiterals, AgreeWithCorrectlyRoundedValuesWhereExact) {
  struct Exact {
    const char* text;
    unsigned long long bits;
  };
  // For 4580730.215e-5 the digits give 4580730215 and the exponent is -3 - 5 = -8, so one division
  // by 10^8 is the only rounding. A new row needs digits below 2^53 and a net power within 10^22
  // either way, or a second rounding could change the last bit.
  const Exact table[] = {
    {"4580730.215e-5", 0x4046E755AD461EC8ULL},
    {"0.93e11", 0x4235A73B62000000ULL},
    {"2621.2e7", 0x4218696D84000000ULL},
    {"0.3", 0x3FD3333333333333ULL},
    {"53832.", 0x40EA490000000000ULL},
    {"6405622415.49909e-10", 0x3FE47F7C62D04C48ULL},
    {"475277204056.08e1", 0x42914A5D281DC333ULL},
    {"70293137.5", 0x4190C25A46000000ULL},
    {"0.71954", 0x3FE70678C0053E2DULL},
    {"35.e7", 0x41B4DC9380000000ULL},
    {"0.548", 0x3FE189374BC6A7F0ULL},
    {"2.1247e11", 0x4248BC1974C00000ULL},
    {"0.8603954762e8", 0x4194836FEE7AE148ULL},
    {"532926.12e-1", 0x40EA059395810625ULL},
    {"642792.87757447e-8", 0x3F7A542BFDF727EBULL},
    {"82752174888.515", 0x42334469FB2883D7ULL},
    {"458474452907.8e-4", 0x4185DC9CAA538477ULL},
    {"74.855e8", 0x41FBE2BAA6000000ULL},
    {"65275582823.574", 0x422E6574B2CF25E3ULL},
    {"62.9986498403e6", 0x418E0A43CEB8EF35ULL},
    {"23.207320215e3", 0x40D6A9D47E670E2CULL},
    {"6.e-1", 0x3FE3333333333333ULL},
    {"1.933505646", 0x3FFEEFA39DC338BEULL},
    {"8941.4e4", 0x41955165C0000000ULL},
    {"45.26698572e7", 0x41BAFB31A1333333ULL},
    {"32915.061", 0x40E01261F3B645A2ULL},
    {"2596663.74e10", 0x43571021398F4180ULL},
    {"2994474.6054742e-12", 0x3EC91E95D2EB1279ULL},
    {"7340.260788", 0x40BCAC42C3009B30ULL},
    {"0.374244797891e12", 0x4255C8AE9B70C000ULL},
    {"0.85948e2", 0x40557CAC083126E9ULL},
    {"920048.71830", 0x412C13E16FC50481ULL},
    {"0.9767634714", 0x3FEF41A577B2E4D0ULL},
    {"47.42278758e1", 0x407DA3A5611848CCULL},
    {"1.34110561670e-9", 0x3E170A3EB05C5139ULL},
    {"124722926.21e-6", 0x405F2E446C4B57C2ULL},
    {"6.1e-11", 0x3DD0C47E4F1FC318ULL},
    {"0.69e-12", 0x3D6846F7AD25C303ULL},
    {"9.77550e10", 0x4236C2A6ECC00000ULL},
    {"8488.934183e12", 0x433E28A4027FD7C0ULL},
    {"357.e-7", 0x3F02B792A8E49038ULL},
    {"0.5", 0x3FE0000000000000ULL},
    {"18.e2", 0x409C200000000000ULL},
    {"775180.860263117", 0x4127A819B8746843ULL},
    {"534595.6", 0x4120508733333333ULL},
    {"4658.09", 0x40B232170A3D70A4ULL},
    {"0.1100233", 0x3FBC2A7CAB4C4985ULL},
    {"5067496.5e2", 0x41BE3462D2000000ULL},
    {"215.e3", 0x410A3EC000000000ULL},
    {"0.14243", 0x3FC23B256FFC115EULL},
    {"550077.e-8", 0x3F7687F9B40B8ACEULL},
    {"547320309.31", 0x41C04FB8FAA7AE14ULL},
    {"0.542754172323", 0x3FE15E3DFF7CA27AULL},
    {"40707.6200889", 0x40E3E073D7C4AD44ULL},
    {"7.170e8", 0x41C55E46A0000000ULL},
    {"0.46740e-6", 0x3E9F5DDEF0754F61ULL},
    {"63.8315118e7", 0x41C305F537000000ULL},
    {"39078576968.2", 0x4222328786906666ULL},
    {"73.812e3", 0x40F2054000000000ULL},
    {"4652.281731693e-11", 0x3E68FA0C1D772B38ULL},
    {"0.345e-10", 0x3DC2F7717F45805AULL},
    {"0.680429e2", 0x405102BEDFA43FE6ULL},
    {"64.16825142e-4", 0x3F7A488762108CD5ULL},
    {"0.401880e-9", 0x3DFB9DF29E457A73ULL},
    {"0.564e-5", 0x3ED7A7E765297A78ULL},
    {"53.5e-12", 0x3DCD6974A3F8C355ULL},
    {"2.148922766e-2", 0x3F960145A81061F0ULL},
    {"3796270287790.12e9", 0x4469B97AAC27C781ULL},
    {"0.1", 0x3FB999999999999AULL},
    {"67.3343e5", 0x4159AF9D80000000ULL},
    {"355309.7652237e-11", 0x3ECDCE381775011AULL},
    {"1.435778e-6", 0x3EB8169E9B1C968DULL},
    {"0.1e0", 0x3FB999999999999AULL},
    {"94868786.79e9", 0x437510AA8B0E3E58ULL},
    {"0.659", 0x3FE516872B020C4AULL},
    {"0.4410e12", 0x4259AB697E800000ULL},
    {"640431014.5e7", 0x4336C0AFA7396240ULL},
    {"0.81135866e9", 0x41C82E2CE2000000ULL},
    {"83.9e0", 0x4054F9999999999AULL},
    {"853.13444912162e8", 0x4233DD13DC302979ULL},
    {"866367.8934e-4", 0x4055A8C128136F74ULL},
    {"526.021498992635", 0x4080702C07A9F21DULL},
    {"10.7281", 0x402574C985F06F69ULL},
    {"63.971032115", 0x404FFC4AC7C4A536ULL},
    {"97.", 0x4058400000000000ULL},
    {"2891511335.527", 0x41E58B1EC4F0DD2FULL},
    {"0.6876", 0x3FE600D1B71758E2ULL},
    {"207.651", 0x4069F4D4FDF3B646ULL},
    {"401753562.471e-9", 0x3FD9B65492F752F4ULL},
    {"1.86036", 0x3FFDC408D8EC95C0ULL},
    {"0.24e5", 0x40D7700000000000ULL},
    {"0.863e2", 0x4055933333333333ULL},
    {"102.5004876810", 0x4059A007FD7B7C89ULL},
    {"0.7814978e-11", 0x3DA12F7106372097ULL},
    {"8699903066660.e12", 0x451CC91AC2D4A548ULL},
    {"2.43615e0", 0x40037D3C36113405ULL},
    {"27540.e8", 0x428409B988A00000ULL},
    {"711.", 0x4086380000000000ULL},
    {"23075.9727315900e1", 0x410C2B3DD18AFFA3ULL},
    {"5.53e-3", 0x3F76A6A012599ED8ULL},
    {"8141.16545789739e-4", 0x3FEA0D3E246994D0ULL},
    {"0.6e-5", 0x3ED92A737110E454ULL},
    {"363.893408", 0x4076BE4B662FDFC2ULL},
    {"508477115984.996", 0x425D98E643943FBEULL},
    {"17038961.84", 0x41703FE71D70A3D7ULL},
    {"751.e-12", 0x3E09CDDDA8FAD8D4ULL},
    {"0.9700e-9", 0x3E10AA1AE8DDFE39ULL},
    {"55.4", 0x404BB33333333333ULL},
    {"144046234.972e-8", 0x3FF70C223FB2AADDULL},
    {"58107097009616.8e7", 0x443F7FFAC8A811B9ULL},
    {"11910174.8", 0x4166B783D999999AULL},
    {"4164474405.8e3", 0x428E4CF0241D4000ULL},
    {"3.45e2", 0x4075900000000000ULL},
    {"1.67986e-6", 0x3EBC2EF19A608DBAULL},
    {"2879.5026e6", 0x41E5743721000000ULL},
    {"383268454.e-9", 0x3FD8877868E12EC8ULL},
    {"58471.11e-9", 0x3F0EA7DC0AABF83AULL},
    {"49208.625416e-9", 0x3F09CCAB7EA774BAULL},
    {"56.611e-10", 0x3E385071FD9BAD59ULL},
    {"0.86e2", 0x4055800000000000ULL},
  };
  for (const Exact& e : table) {
    double v = 0;
    ASSERT_TRUE(RealLit::Convert(e.text, &v)) << e.text;
    unsigned long long bits;
    memcpy(&bits, &v, 8);
    // Comparing bit patterns allows no error, unlike the relative 1e-15 of the limits test.
    EXPECT_EQ(bits, e.bits) << e.text;
  }
}

}  // namespace
