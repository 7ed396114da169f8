/* The program's part of the debug engine's in-process call transport. A program that calls
   kt_start first thing can be debugged by the engine: under the engine (its marker variable in
   the environment) it starts the helper thread, which announces itself to the engine at a
   breakpoint, and waits until the helper has been let go. Elsewhere it does nothing. */
#ifndef TRANSP_H
#define TRANSP_H
#ifdef __cplusplus
extern "C" {
#endif
void kt_start(void);
#ifdef __cplusplus
}
#endif
#endif
