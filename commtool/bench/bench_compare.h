// The common tools' benchmarks: each piece of work timed on our structure and on the standard
// container doing the same, one row per comparison, printed as a table at the end.
#pragma once

#include <chrono>
#include <cstdio>
#include <vector>

namespace bench_compare {

inline double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Row {
  const char* what;
  double ours, std;
};

inline std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

template <class A, class B>
void Compare(const char* what, A ours, B std) {
  double t0 = Now();
  ours();
  double t1 = Now();
  std();
  double t2 = Now();
  Rows().push_back({what, t1 - t0, t2 - t1});
}

// The table: milliseconds on both sides and their ratio (ours / std).
inline void PrintRows(int width) {
  std::printf("%-*s %12s %12s %8s\n", width, "work", "ours ms", "std ms", "ratio");
  for (const Row& r : Rows())
    std::printf("%-*s %12.1f %12.1f %8.2f\n", width, r.what, r.ours, r.std, r.std > 0 ? r.ours / r.std : 0.0);
}

}  // namespace bench_compare
