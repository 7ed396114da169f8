/* The arguments and the environment a program is started with. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reports what the process received at start-up: the arguments with their lengths, four
   environment lookups and a walk of envp up to its null entry. Returning argc repeats the argument
   count in the exit status. */
int main(int argc, char** argv, char** envp) {
  printf("argc %d\n", argc);
  for (int i = 1; i < argc; ++i) printf("argv[%d] = [%s] (%zu)\n", i, argv[i], strlen(argv[i]));
  printf("argv[argc] is null: %d\n", argv[argc] == NULL);
  const char* names[] = {"QN_GREETING", "QN_EMPTY", "QN_MISSING", "TZ"};
  for (int i = 0; i < 4; ++i) {
    const char* v = getenv(names[i]);
    printf("%s: %s%s%s\n", names[i], v ? "[" : "", v ? v : "(not set)", v ? "]" : "");
  }
  int count = 0, seen = 0;
  for (char** e = envp; *e; ++e) {
    ++count;
    /* Twelve characters take in the equals sign, so a longer name with the same beginning does not
       match. */
    if (strncmp(*e, "QN_GREETING=", 12) == 0) seen = 1;
  }
  printf("environment entries: %d, greeting among them: %d\n", count, seen);
  return argc;
}
