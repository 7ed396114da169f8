// Lays out a generated class hierarchy of 20,000 classes, many of them with two bases, the way
// the hierarchy view does (Clear, then Run), and writes the same graph as a dot file. With
// --dot it also times graphviz's `dot -Tplain` on that file.
//
//   quill_layout_bench <file.dot> [--dot] [classes]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layout.h"
#include "layout_testkit.h"

namespace {

// A fixed generator: every run builds the same graph.
struct sLcg {
  uint64_t state = 0x2545F4914F6CDD1Dull;
  uint32_t Next(uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % bound);
  }
};

// Labels of fixed-pitch text: 7 pixels a letter, 16 high.
bool BenchMeasure(const char* label, HFONT, SIZE* out) {
  *out = SIZE{7 * static_cast<int>(std::strlen(label)), 16};
  return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file.dot> [--dot] [classes]\n", argv[0]);
    return 2;
  }
  const char* dotFile = argv[1];
  bool runDot = false;
  uint32_t classes = 20000;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dot") == 0)
      runDot = true;
    else
      classes = static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10));
  }
  const uint32_t roots = std::max<uint32_t>(1, classes / 200);

  // Classes after the roots derive from an earlier class; one in four derives from a second one.
  cLayoutTestGraph graph;
  std::vector<cLayoutTestEntity*> all;
  std::vector<std::pair<uint32_t, uint32_t>> relations;
  sLcg rng;
  for (uint32_t i = 0; i < classes; ++i) {
    all.push_back(graph.Add("Class" + std::to_string(i)));
    if (i < roots) {
      graph.roots.items.push_back(all.back());
      continue;
    }
    const uint32_t first = rng.Next(i);
    relations.emplace_back(first, i);
    if (rng.Next(4) == 0) {
      const uint32_t second = rng.Next(i);
      if (second != first) relations.emplace_back(second, i);
    }
  }
  for (const auto& r : relations) all[r.first]->derived.items.push_back(all[r.second]);
  size_t twoBases = 0;
  {
    std::vector<uint8_t> bases(classes, 0);
    for (const auto& r : relations) ++bases[r.second];
    for (uint8_t b : bases) twoBases += b > 1;
  }

  HFONT fonts[2] = {nullptr, nullptr};
  cGraphLayout layout;
  layout.SetMeasure(BenchMeasure);
  double best = 0;
  const int rounds = 5;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    layout.Clear();
    layout.Run(&graph.roots, fonts);
    const double t = Seconds(start);
    if (round == 0 || t < best) best = t;
  }
  LONG width = 0, height = 0;
  for (const cLayoutNode* n : layout.Boxes()) {
    width = std::max(width, n->Box().right);
    height = std::max(height, n->Box().bottom);
  }
  std::printf("classes %u, relations %zu, classes with two bases %zu\n", classes, relations.size(), twoBases);
  std::printf("layout: boxes %zu, lines %zu, extent %ld x %ld\n", layout.Boxes().size(), layout.Edges().size(),
              static_cast<long>(width), static_cast<long>(height));
  std::printf("layout Clear+Run: best of %d rounds %.3f s\n", rounds, best);

  FILE* f = std::fopen(dotFile, "w");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", dotFile);
    return 1;
  }
  std::fprintf(f, "digraph hierarchy {\n  rankdir=LR;\n  node [shape=box];\n");
  for (const auto& r : relations) std::fprintf(f, "  Class%u -> Class%u;\n", r.first, r.second);
  for (uint32_t i = 0; i < roots; ++i) std::fprintf(f, "  Class%u;\n", i);
  std::fprintf(f, "}\n");
  std::fclose(f);
  std::printf("dot file: %s\n", dotFile);

  if (runDot) {
    const std::string command = std::string("dot -Tplain '") + dotFile + "' -o /dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double t = Seconds(start);
    if (rc != 0) {
      std::fprintf(stderr, "dot failed (%d)\n", rc);
      return 1;
    }
    std::printf("dot -Tplain: %.3f s\n", t);
  }
  return 0;
}
