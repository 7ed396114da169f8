/* Streams on files: text and binary modes, buffering, positions, ungetc, append, rename, remove,
   temporary files, errors. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>

/* Takes stdio streams through writing, appending, binary access, seeking, renaming and removal,
   using files created by name in the current directory. The sections of main build on one another:
   notes.txt is written, extended, renamed and finally removed, and its contents are printed line
   by line after each of the first three steps. main gives up with status 1 or 2 if the first file
   or the temporary file cannot be opened. */
static void show(const char* name) {
  FILE* f = fopen(name, "r");
  if (!f) {
    printf("cannot open %s\n", name);
    return;
  }
  char line[64];
  int n = 0;
  while (fgets(line, sizeof line, f)) printf("%s:%d: %s", name, ++n, line);
  /* Tells a loop that stopped at the end of the file from one that stopped on a read error. */
  printf("%s: eof=%d error=%d\n", name, feof(f) != 0, ferror(f) != 0);
  fclose(f);
}

int main(void) {
  FILE* f = fopen("notes.txt", "w");
  if (!f) return 1;
  for (int i = 1; i <= 3; ++i) fprintf(f, "line %d of %d\n", i, 3);
  fputs("no newline at the end", f);
  printf("fclose: %d\n", fclose(f));
  show("notes.txt");

  f = fopen("notes.txt", "a");
  fputs("\nappended\n", f);
  fclose(f);
  show("notes.txt");

  /* binary: exact bytes and positions */
  f = fopen("data.bin", "wb");
  unsigned char bytes[300];
  /* The product wraps at 256, so offset 100 holds 700 - 512 = 188, and all 256 byte values occur. */
  for (int i = 0; i < 300; ++i) bytes[i] = (unsigned char)(i * 7);
  printf("fwrite: %zu\n", fwrite(bytes, 1, sizeof bytes, f));
  printf("ftell after write: %ld\n", ftell(f));
  fclose(f);
  f = fopen("data.bin", "rb");
  fseek(f, 0, SEEK_END);
  printf("size: %ld\n", ftell(f));
  fseek(f, 100, SEEK_SET);
  unsigned char got[8];
  printf("fread: %zu\n", fread(got, 1, 8, f));
  printf("bytes at 100: %u %u %u %u\n", got[0], got[1], got[2], got[7]);
  printf("ftell: %ld\n", ftell(f));
  /* Reading eight bytes from 100 left the position at 108, so this lands on 98. */
  fseek(f, -10, SEEK_CUR);
  printf("getc at 98: %d\n", getc(f));
  printf("ungetc: %d, getc: %d\n", ungetc('Z', f), getc(f));
  rewind(f);
  size_t total = 0;
  /* An int, so that EOF stays distinct from a byte of 255. */
  int c;
  while ((c = fgetc(f)) != EOF) total += (size_t)c;
  printf("sum of bytes: %zu eof=%d\n", total, feof(f) != 0);
  fclose(f);

  /* reading and writing the same file */
  f = fopen("rw.txt", "w+");
  fprintf(f, "%s %d %.2f\n", "alpha", 12, 3.5);
  /* An update stream needs a repositioning call between writing and reading; the fseek further
     down does the same for the way back. */
  rewind(f);
  char word[16];
  int num = 0;
  double d = 0;
  printf("fscanf: %d", fscanf(f, "%15s %d %lf", word, &num, &d));
  printf(" -> %s %d %.2f\n", word, num, d);
  fseek(f, 0, SEEK_END);
  fputs("more\n", f);
  fclose(f);
  show("rw.txt");

  /* big writes through the buffer */
  f = fopen("big.txt", "w");
  for (int i = 0; i < 2000; ++i) fprintf(f, "%04d %s\n", i, i % 2 ? "odd" : "even");
  fclose(f);
  f = fopen("big.txt", "r");
  char line[64];
  int lines = 0;
  long long sum = 0;
  while (fgets(line, sizeof line, f)) {
    ++lines;
    /* atoi stops at the blank after the number and reads the leading zeros as decimal, so the sum
       is 1999000. */
    sum += atoi(line);
  }
  fclose(f);
  printf("big: %d lines, sum %lld\n", lines, sum);

  /* rename and remove */
  printf("rename: %d\n", rename("notes.txt", "renamed.txt"));
  printf("old name opens: %d\n", fopen("notes.txt", "r") != NULL);
  show("renamed.txt");
  printf("remove: %d\n", remove("renamed.txt"));
  errno = 0;
  FILE* missing = fopen("renamed.txt", "r");
  printf("after remove: %s errno=%s\n", missing ? "opens" : "gone", errno == ENOENT ? "ENOENT" : "other");
  printf("remove again: %d\n", remove("renamed.txt"));

  /* a temporary file */
  FILE* t = tmpfile();
  if (!t) return 2;
  fputs("scratch data\n", t);
  rewind(t);
  printf("tmpfile: %s", fgets(line, sizeof line, t));
  fclose(t);

  /* setvbuf and fflush */
  static char buf[64];
  setvbuf(stdout, buf, _IOFBF, sizeof buf);
  printf("through a buffer of my own\n");
  fflush(stdout);
  setvbuf(stdout, NULL, _IONBF, 0);
  printf("unbuffered %d\n", 1);
  putchar('x');
  putchar('\n');
  puts("done");
  return 0;
}
