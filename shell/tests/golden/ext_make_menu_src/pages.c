#include <stdio.h>
#include <time.h>

/* Runs until the picture of the open menu has been taken (at most a minute). */
int main(void)
{
  time_t start = time(NULL);
  while (time(NULL) - start < 60) {
    FILE *f = fopen("ext_make_menu_open.png", "rb");
    if (f) {
      fclose(f);
      printf("pages ran while the File menu was open\n");
      return 0;
    }
  }
  printf("pages never saw the File menu open\n");
  return 1;
}
