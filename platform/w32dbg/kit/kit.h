/* The declarations of KERNEL32.DLL that the kit's programs use. */
#ifndef KIT_H
#define KIT_H
#ifdef __cplusplus
extern "C" {
#endif
/* Unsigned long is 32 bits wide on Windows, as the DLL's calls expect. */
typedef unsigned long DWORD;
typedef int BOOL;
typedef void* HANDLE;
/* With __stdcall the called function removes its arguments from the stack, so a parameter list
   that differs from the DLL's would leave ESP wrong after the call. */
#define WINAPI __stdcall
__declspec(dllimport) void WINAPI ExitProcess(unsigned code);
__declspec(dllimport) void WINAPI OutputDebugStringA(const char* text);
__declspec(dllimport) DWORD WINAPI GetCurrentThreadId(void);
__declspec(dllimport) void WINAPI Sleep(DWORD ms);
__declspec(dllimport) HANDLE WINAPI CreateThread(void* attr, DWORD stack, DWORD(WINAPI* start)(void*), void* param,
                                                 DWORD flags, DWORD* tid);
/* Answers the length without the terminator, 0 on failure, or the size needed when the buffer is
   too small; hence callers test both ends. */
__declspec(dllimport) DWORD WINAPI GetEnvironmentVariableA(const char* name, char* buf, DWORD size);
__declspec(dllimport) HANDLE WINAPI CreateSemaphoreA(void* attr, long initial, long max, const char* name);
__declspec(dllimport) BOOL WINAPI ReleaseSemaphore(HANDLE h, long n, long* prev);
/* Answers 0 once the object is signalled and 0x102 on time-out; 0xFFFFFFFF waits without limit. */
__declspec(dllimport) DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD ms);
__declspec(dllimport) BOOL WINAPI CloseHandle(HANDLE h);
__declspec(dllimport) HANDLE WINAPI LoadLibraryA(const char* name);
__declspec(dllimport) void* WINAPI GetProcAddress(HANDLE module, const char* name);
__declspec(dllimport) BOOL WINAPI FreeLibrary(HANDLE module);
__declspec(dllimport) BOOL WINAPI WriteFile(HANDLE h, const void* buf, DWORD n, DWORD* written, void* ovl);
__declspec(dllimport) HANDLE WINAPI GetStdHandle(DWORD which);
__declspec(dllimport) const char* WINAPI GetCommandLineA(void);
#ifdef __cplusplus
}
#endif
#endif
