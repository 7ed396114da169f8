/* How a program ends: handlers for raise, the abort message and code, a failed assertion, exit
   from an atexit function. The first argument picks the ending. */
#include <assert.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void onSignal(int sig) { printf("handler for %d\n", sig); }
static void last(void) { printf("atexit last\n"); }
static void first(void) {
  printf("atexit first\n");
  if (getenv("QN_EXIT_AGAIN")) exit(9);
}

int main(int argc, char** argv) {
  const char* how = argc > 1 ? argv[1] : "";
  atexit(last);
  atexit(first);
  if (strcmp(how, "raise") == 0) {
    signal(SIGINT, onSignal);
    raise(SIGINT);
    printf("after the handler: %s\n", signal(SIGINT, SIG_DFL) == SIG_DFL ? "reset" : "kept");
    signal(SIGTERM, SIG_IGN);
    printf("ignored: %d\n", raise(SIGTERM));
    printf("unknown: %s\n", signal(99, onSignal) == SIG_ERR ? "refused" : "taken");
    return 4;
  }
  if (strcmp(how, "abort") == 0) {
    signal(SIGABRT, onSignal);
    fputs("before abort\n", stdout);
    abort();
  }
  if (strcmp(how, "assert") == 0) {
    int two = 2;
    assert(two == 2);
    assert(two + two == 5);
  }
  if (strcmp(how, "raise-default") == 0) {
    printf("unflushed text is written\n");
    raise(SIGTERM);
  }
  return 0;
}
