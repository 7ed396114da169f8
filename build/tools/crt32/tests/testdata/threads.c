/* The runtime from several threads: errno and strtok are each thread's own, the heap and the
   streams are shared safely, thread-local variables start from their initial values. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>

/* Starts four workers that set errno, split a string, load the heap and write lines to the same
   stream, while the main thread sets its own errno. Each worker stores its findings in its own row
   of results, so the rows need no lock. The main thread reads them only after waiting for every
   worker to end. */
__declspec(dllimport) void* __stdcall CreateThread(void* sa, unsigned long stack,
                                                   unsigned long(__stdcall* fn)(void*), void* param,
                                                   unsigned long flags, unsigned long* id);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* h, unsigned long ms);
__declspec(dllimport) int __stdcall CloseHandle(void* h);
__declspec(dllimport) void __stdcall Sleep(unsigned long ms);

/* Each thread gets its own copy starting at 100: worker 3 ends with 103, and main still sees 100. */
static __declspec(thread) int counter = 100;
static int results[4][4];

static unsigned long __stdcall worker(void* param) {
  int k = (int)(long)param;
  errno = 1000 + k;
  char text[64];
  snprintf(text, sizeof text, "t%d-a,t%d-b,t%d-c", k, k, k);
  int pieces = 0;
  for (char* t = strtok(text, ","); t; t = strtok(NULL, ",")) {
    ++pieces;
    /* The pause lets other threads run between strtok calls, so a shared position would spoil the
       piece count. */
    Sleep(1);
  }
  /* the heap under load from every thread */
  long sum = 0;
  for (int round = 0; round < 200; ++round) {
    /* The size stays within 1 to 300: round 10 in thread 2 gives (370 + 22) % 300 + 1 = 93. */
    int n = 1 + (round * 37 + k * 11) % 300;
    int* p = malloc(n * sizeof(int));
    for (int i = 0; i < n; ++i) p[i] = i + k;
    p = realloc(p, (n + 50) * sizeof(int));
    /* Summing after realloc shows whether the first n values survived the move. */
    for (int i = 0; i < n; ++i) sum += p[i];
    free(p);
  }
  counter += k;
  /* errno is copied after the strtok and heap work, so a value set by another thread would show up
     here. */
  results[k][0] = errno;
  results[k][1] = pieces;
  results[k][2] = (int)(sum % 100000);
  results[k][3] = counter;
  for (int i = 0; i < 20; ++i) fprintf(stdout, "thread %d line %d of twenty, all of it on one line\n", k, i);
  return 0;
}

int main(void) {
  void* h[4];
  /* The number itself travels in the pointer, so no worker depends on the loop variable, which
     keeps changing. */
  for (int k = 0; k < 4; ++k) h[k] = CreateThread(0, 0, worker, (void*)(long)k, 0, 0);
  errno = 7;
  for (int k = 0; k < 4; ++k) {
    /* 0xFFFFFFFF means wait without a time limit. */
    WaitForSingleObject(h[k], 0xFFFFFFFFu);
    CloseHandle(h[k]);
  }
  fflush(stdout);
  for (int k = 0; k < 4; ++k)
    printf("thread %d: errno %d pieces %d sum %d counter %d\n", k, results[k][0], results[k][1], results[k][2],
           results[k][3]);
  printf("main errno %d counter %d\n", errno, counter);
  return 0;
}
