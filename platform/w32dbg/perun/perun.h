/* What the runner and the debugging back end agree on: the marker routine that the back end
   stops at (an internal breakpoint of the debugger, never a breakpoint byte in memory) and the
   records whose address the marker hands over in EDX, kind in EAX. All fields are 32-bit. */
#ifndef PERUN_H
#define PERUN_H

#define PERUN_MAGIC 0x4E555250u /* "PRUN" at _start + 2, then the marker's address */

enum {
  PERUN_START = 1,      /* image mapped: {image base, entry, image size, image-name pointer address,
                           kernel32 base, kernel32-name pointer address, kernel32 size, main thread id} */
  PERUN_DEBUGSTRING = 2, /* {string address, length with its zero} */
  PERUN_DLL_LOAD = 3,   /* {base, name pointer address, size} */
  PERUN_DLL_UNLOAD = 4, /* {base} */
  PERUN_THREAD_START = 5, /* {thread id, start address} in the new thread */
  PERUN_THREAD_EXIT = 6,  /* {thread id, exit code} in the ending thread */
  PERUN_EXIT = 7,         /* {exit code} */
  PERUN_FAILED = 8        /* {address of a message}: the image could not be run */
};

#endif
