/* <string.h> and <ctype.h>. */
#include <stdio.h>
#include <string.h>
#include <ctype.h>
#include <stdlib.h>

/* Calls the string and character functions on short fixed inputs and prints what they return.
   Comparison results pass through sign, because the standard fixes only their sign and not their
   size. Calls that write work on local arrays, and several of these build on the text the previous
   call left there. Character classes are counted over the 128 ASCII codes. */
static int sign(int v) { return (v > 0) - (v < 0); }

int main(void) {
  char buf[64];
  strcpy(buf, "Hello");
  strcat(buf, ", world");
  printf("%s len=%zu\n", buf, strlen(buf));
  /* At most two characters are appended and then a terminator, giving "Hello, world!!". */
  strncat(buf, "!!!!!", 2);
  printf("%s\n", buf);
  char n[10];
  memset(n, 'x', sizeof n);
  /* strncpy pads with zeros up to its count: indexes 3 to 5 become 0, while n[6] keeps 'x' and
     prints as 120. */
  strncpy(n, "abc", 6);
  printf("strncpy: %s %d %d\n", n, n[4], n[6]);
  printf("cmp: %d %d %d %d %d\n", sign(strcmp("abc", "abd")), sign(strcmp("b", "a")), strcmp("same", "same"),
         sign(strncmp("abcdef", "abcxyz", 3)), sign(strncmp("abcdef", "abcxyz", 4)));
  printf("strchr: %s | strrchr: %s\n", strchr("path/to/file.c", '/'), strrchr("path/to/file.c", '/'));
  /* Searching for 0 finds the terminator. The second test is needed because equal literals may be
     stored at different addresses. */
  printf("strchr nul: %d\n", strchr("abc", 0) == (char*)"abc" + 3 || *strchr("abc", 0) == 0);
  printf("strstr: %s | %s\n", strstr("needle in a haystack", "hay"), strstr("abc", "") ? "empty ok" : "?");
  printf("strstr miss: %s\n", strstr("abc", "abcd") ? "found" : "null");
  printf("spn: %zu %zu pbrk: %s\n", strspn("123abc", "0123456789"), strcspn("hello world", " "),
         strpbrk("key=value;x", "=;"));
  /* strtok writes terminators into its input, so this has to be an array and not a literal. */
  char text[] = "  split, these ,words;here  ";
  /* Runs of separators count as one, so the pieces are split, these, words and here, with no empty
     ones. */
  for (char* t = strtok(text, " ,;"); t; t = strtok(NULL, " ,;")) printf("[%s]", t);
  printf("\n");
  char mem[16] = "0123456789";
  /* Source and destination overlap, which memcpy does not allow. The result is "0101234567", and
     the move down then makes it "1234534567". */
  memmove(mem + 2, mem, 8);
  printf("memmove up: %s\n", mem);
  memmove(mem, mem + 3, 5);
  printf("memmove down: %.10s\n", mem);
  printf("memcmp: %d %d memchr: %s\n", sign(memcmp("abc", "abd", 3)), memcmp("abc", "abd", 2),
         (char*)memchr("find the x here", 'x', 15));
  /* Both functions compare bytes as unsigned, so 200 ranks above 100; as a signed char it would be
     -56 and rank below. */
  unsigned char hi[2] = {200, 0}, lo[2] = {100, 0};
  printf("unsigned compare: %d %d\n", sign(memcmp(hi, lo, 1)), sign(strcmp((char*)hi, (char*)lo)));
  char* dup = strdup("duplicate");
  printf("strdup: %s\n", dup);
  free(dup);
  printf("strerror(0) nonempty: %d\n", strlen(strerror(0)) > 0);

  int counts[7] = {0};
  for (int c = 0; c < 128; ++c) {
    /* The class functions return any nonzero value for true, and !! turns it into 1 for counting. */
    counts[0] += !!isalpha(c);
    counts[1] += !!isdigit(c);
    counts[2] += !!isspace(c);
    counts[3] += !!ispunct(c);
    counts[4] += !!iscntrl(c);
    counts[5] += !!isxdigit(c);
    counts[6] += !!isprint(c);
  }
  printf("classes: alpha %d digit %d space %d punct %d cntrl %d xdigit %d print %d\n", counts[0], counts[1], counts[2],
         counts[3], counts[4], counts[5], counts[6]);
  for (int c = 32; c < 127; ++c)
    if (ispunct(c)) putchar(c);
  putchar('\n');
  char up[] = "Mixed Case 123 text!";
  /* The cast matters where char is signed: a negative value other than EOF is not a valid argument
     to toupper. */
  for (char* p = up; *p; ++p) *p = (char)toupper((unsigned char)*p);
  printf("%s\n", up);
  for (char* p = up; *p; ++p) *p = (char)tolower((unsigned char)*p);
  printf("%s\n", up);
  printf("isalnum: %d%d%d isgraph(' ')=%d isupper('a')=%d islower('a')=%d\n", !!isalnum('a'), !!isalnum('5'),
         !!isalnum('_'), !!isgraph(' '), !!isupper('a'), !!islower('a'));
  return 0;
}
