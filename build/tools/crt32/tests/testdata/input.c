/* What is typed on standard input reaches scanf, getchar and fgets. */
#include <stdio.h>
#include <string.h>

/* Reads one mixed record with scanf, a single character with getchar and the remaining lines with
   fgets, all from the same buffered stream, so each call starts where the previous one stopped. */
int main(void) {
  int a = 0, b = 0;
  double d = 0;
  char word[32];
  printf("enter numbers: ");
  int n = scanf("%d %d %lf %31s", &a, &b, &d, word);
  printf("\nscanf read %d: %d %d %.2f %s\n", n, a, b, d, word);
  /* scanf stops right after the word, so a line end typed there is still unread and arrives here. */
  int c = getchar();
  printf("next char code %d\n", c);
  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    size_t len = strlen(line);
    /* A last line without a line end, or one too long for the buffer, has no newline to strip. */
    int nl = len && line[len - 1] == '\n';
    if (nl) line[len - 1] = 0;
    unsigned x = 0, o = 0;
    double e = 0;
    if (sscanf(line, "%x %o %lf", &x, &o, &e) == 3) {
      printf("numbers %u %u %g\n", x, o, e);
      continue;
    }
    printf("line [%s]%s\n", line, nl ? "" : " (no newline)");
  }
  printf("eof %d\n", feof(stdin) != 0);
  return 0;
}
