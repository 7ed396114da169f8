// argrecorder: a program the tests start as the user's text editor; it appends each of its
// arguments, one a line, to the file ATELIER_ARGS_LOG names, and ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* log = std::getenv("ATELIER_ARGS_LOG");
  if (!log) return 2;
  FILE* f = std::fopen(log, "ab");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return 0;
}
