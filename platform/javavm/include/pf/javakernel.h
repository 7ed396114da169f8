// The Java virtual machine kernel "SleuthJavaInit.DLL": a library the Java debug engine loads by
// its absolute path and runs on a thread of its own. It drives the installed Java virtual machine
// through its debug agent (JDWP over a loopback connection) and answers the engine's requests in
// the engine's buffers.
//
// How an engine uses it:
//  1. Create the seven semaphores unnamed (initial count 0, maximum 256) and hand each to the
//     kernel with SleuthJavaShareSemaphore under its role's name below. They never go into the
//     layer's named table: no other process can reach them.
//  2. Call InitSleuthJavaKernel on a thread of its own with the decimal addresses of the ordinary
//     request buffer (128 KB), the runtime request buffer (32 KB) and the message buffer (8 KB).
//     The kernel releases "kernel initialised" once it serves, and the call returns when the
//     kernel ends: at SleuthJavaEndKernel, or at once (0) when a semaphore or buffer is missing.
//  3. A request: command byte first in a channel's buffer, release the channel's posted
//     semaphore, wait for its ready semaphore; the reply (code byte first) is in the same buffer.
//     One request per channel is outstanding. A run request (3, 4, 5, 18) on the ordinary channel
//     is answered when the program stops or ends; the runtime channel is served meanwhile.
//  4. Messages: a level byte and a NUL-ended text in the message buffer, "debug message posted"
//     released; the kernel waits for "debug message consumed" before it writes the next.
//
// The virtual machine the start request launches is killed when the stop request ends it, when
// the kernel ends, and when the process or the kernel's thread dies. The process handle in the
// start reply is the engine's own (the layer's handle values fit 32 bits): it may terminate the
// process with it, and closes it when it is done with it.
// Remote targets are refused: the agent's protocol has no authentication.
#pragma once

#include <windows.h>

// The semaphores' names (written backwards, as the engine keeps them).
#define SLEUTH_SEM_ORDINARY_POSTED "$$dnammocteg$avaj$htuels$$"
#define SLEUTH_SEM_ORDINARY_READY "$$dnammoctiaw$avaj$htuels$$"
#define SLEUTH_SEM_KERNEL_INITIALISED "$$tini$avaj$htuels$$"
#define SLEUTH_SEM_MESSAGE_POSTED "$$egassemgubed$avaj$gbd$$"
#define SLEUTH_SEM_MESSAGE_CONSUMED "$$enodegassemgubed$avaj$gbd$$"
#define SLEUTH_SEM_RUNTIME_POSTED "$$dnammocemitnurteg$avaj$htuels$$"
#define SLEUTH_SEM_RUNTIME_READY "$$dnammocemitnurtiaw$avaj$htuels$$"

#define SLEUTH_ORDINARY_BUFFER_SIZE 0x20000
#define SLEUTH_RUNTIME_BUFFER_SIZE 0x8000
#define SLEUTH_MESSAGE_BUFFER_SIZE 0x2000

PF_BEGIN_C
// Runs the kernel; returns when it ends (1), or 0 when it could not start.
PFAPI int InitSleuthJavaKernel(const char* ordinaryBuffer, const char* runtimeBuffer, const char* messageBuffer);
// Puts a semaphore into the kernel's in-process table under its role's name (a null handle takes
// it out). FALSE for a name that is not one of the seven.
PFAPI BOOL SleuthJavaShareSemaphore(const char* name, HANDLE semaphore);
// Asks a running kernel to end: it ends the virtual machine, and InitSleuthJavaKernel returns.
PFAPI void SleuthJavaEndKernel(void);
PF_END_C
