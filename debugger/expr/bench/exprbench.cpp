// Benchmark of the expression evaluator (not a test): a breakpoint condition through a pointer,
// an element and a comparison compiled once and evaluated 1,000,000 times against the target
// held in memory, beside the same reads made directly through the kernel's target interface;
// and 10,000 expressions compiled. Prints the times.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>

#include "dbg/kernel.h"
#include "exprsyms.h"
#include "exprtestkit.h"
#include "sym/expr_standin.h"

namespace {
double EbSeconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main(int argc, char** argv) {
  long evaluations = argc > 1 ? atol(argv[1]) : 1000000;
  long compiles = argc > 2 ? atol(argv[2]) : 10000;
  exprtest::MemTarget target;
  target.PutLong(0, 0x402000, 0x403000);  // a pointer to an array of longs
  for (int i = 0; i < 8; ++i) target.PutLong(0, 0x403000 + 4 * uint32_t(i), uint32_t(i * 3));
  ExprSyms::SetCurrentModule(0, 4);
  const char* condition = "((long*)*(long*)0x402000)[3] > 5";
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  Expr::Compile(int(strlen(condition)) - 1, condition, &ok, &rec);
  if (!ok || !rec) {
    fprintf(stderr, "exprbench: %s\n", Expr::LastError());
    return 1;
  }
  long hits = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < evaluations; ++i) {
    ValueRec v;
    bool done = false;
    Expr::Evaluate(rec, &v, &done);
    hits += done && v.bytes[0];
  }
  double evalTime = EbSeconds(t0);
  long directHits = 0;
  t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < evaluations; ++i) {
    uint8_t b[4];
    Kernel::ReadLong(dbg::FlatAddr(0x402000), b);
    uint32_t p = uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
    Kernel::ReadLong(dbg::FlatAddr(p + 12), b);
    directHits += int32_t(uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24)) > 5;
  }
  double directTime = EbSeconds(t0);
  Expr::Free(&rec);

  const char* texts[] = {"1+2*3", "eax + ebx * 2 - (ecx >> 3)", "((char*)0x402000)[5] == 'A'",
                         "al = 5", "sizeof(int) + 7 % 3", "eax > 2 ? 1.5 : 2.5"};
  t0 = std::chrono::steady_clock::now();
  long compiled = 0;
  for (long i = 0; i < compiles; ++i) {
    const char* t = texts[i % 6];
    CompiledExprRec* r = nullptr;
    bool k = false;
    Expr::Compile(int(strlen(t)) - 1, t, &k, &r);
    compiled += k;
    Expr::Free(&r);
  }
  double compileTime = EbSeconds(t0);
  printf("condition \"%s\": %ld evaluations in %.3f s (%.0f ns each), %ld true\n", condition, evaluations, evalTime,
         evalTime * 1e9 / double(evaluations), hits);
  printf("the same two reads through the target interface: %.3f s (%.0f ns each), %ld true\n", directTime,
         directTime * 1e9 / double(evaluations), directHits);
  printf("%ld expressions compiled in %.3f s (%.1f us each), %ld accepted\n", compiles, compileTime,
         compileTime * 1e6 / double(compiles), compiled);
  return 0;
}
