/* Windows paths of a program under pe-run: drives from the layer's table, the current folder,
   relative and rooted names, both separators, names found without regard to case, folders,
   finding files. Run with D: mapped to a test folder and D:\work as the current folder. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>

/* Declares the needed kernel calls by hand, then creates files under one spelling of a path and
   reads several back under another. Later steps build on earlier ones: the search lists files
   written at the start, and relative names follow the current folder until it is changed near the
   end. Each step prints its result or error text, so a failed open does not stop the run. */
__declspec(dllimport) unsigned long __stdcall GetCurrentDirectoryA(unsigned long size, char* buf);
__declspec(dllimport) int __stdcall SetCurrentDirectoryA(const char* name);
__declspec(dllimport) int __stdcall CreateDirectoryA(const char* name, void* sa);
__declspec(dllimport) int __stdcall RemoveDirectoryA(const char* name);
__declspec(dllimport) unsigned long __stdcall GetFileAttributesA(const char* name);
__declspec(dllimport) void* __stdcall FindFirstFileA(const char* spec, void* data);
__declspec(dllimport) int __stdcall FindNextFileA(void* h, void* data);
__declspec(dllimport) int __stdcall FindClose(void* h);
__declspec(dllimport) unsigned long __stdcall GetLastError(void);
__declspec(dllimport) unsigned long __stdcall GetFullPathNameA(const char* name, unsigned long size, char* buf,
                                                                char** part);
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* module, char* buf, unsigned long size);

static void put(const char* name, const char* text) {
  FILE* f = fopen(name, "w");
  printf("write %s: %s\n", name, f ? "ok" : strerror(errno));
  if (f) fputs(text, f), fclose(f);
}
static void get(const char* name) {
  char line[80] = "";
  FILE* f = fopen(name, "r");
  /* strcspn gives the index of the newline, or of the terminator if there is none, so either way
     the write is in range. */
  if (f && fgets(line, sizeof line, f)) line[strcspn(line, "\n")] = 0;
  printf("read %s: %s\n", name, f ? line : strerror(errno));
  if (f) fclose(f);
}
/* The sorted elements are char arrays themselves, so each pointer is already the string. */
static int byName(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

int main(int argc, char** argv) {
  char cwd[260];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  printf("current folder %s\n", cwd);
  put("D:\\out.txt", "one\n");
  put("D:/sub/two.txt", "two\n");
  put("rel.txt", "relative\n");
  put("\\root.txt", "rooted\n");
  put("..\\up.txt", "up\n");
  put("D:..\\sub\\..\\work\\./dots.txt...", "dots\n");
  get("D:\\MIXED.TXT");
  get("d:\\SUB\\Two.Txt");
  get("D:\\work\\DOTS.TXT");
  put("D:\\caf\xe9.txt", "accent\n"); /* Windows-1252 e acute */
  get("D:\\CAF\xc9.TXT");
  put("E:\\nowhere.txt", "x");
  /* NUL is the null device: the write succeeds and leaves no file. */
  put("NUL", "nothing\n");
  if (argc > 1) get(argv[1]);
  /* Binary mode stores the 0x1A byte and the line end unchanged. Reading as text treats 0x1A as
     the end of the file, so get sees only "before", while the binary read below gets 6 + 1 + 6 + 1
     = 14 bytes. */
  FILE* z = fopen("ctrlz.txt", "wb");
  fputs("before\x1a after\n", z);
  fclose(z);
  get("ctrlz.txt");
  z = fopen("ctrlz.txt", "rb");
  char raw[32] = "";
  fgets(raw, sizeof raw, z);
  fclose(z);
  printf("binary: %zu bytes\n", strlen(raw));

  printf("mkdir: %d\n", CreateDirectoryA("D:\\newdir", 0));
  /* The result is stored first because C does not fix the order in which arguments are evaluated,
     and GetLastError must run after the call it reports on. */
  int again = CreateDirectoryA("D:\\newdir", 0);
  printf("mkdir again: %d error %lu\n", again, GetLastError());
  printf("attributes: dir %d\n", (GetFileAttributesA("d:\\NEWDIR") & 0x10) != 0);
  unsigned long attrs = GetFileAttributesA("D:\\missing");
  printf("missing attributes: %lx error %lu\n", attrs, GetLastError());
  int removed = RemoveDirectoryA("D:\\newdir");
  /* All bits set is the failure value of GetFileAttributesA, so 1 here means the folder is gone. */
  printf("rmdir: %d then %d\n", removed, GetFileAttributesA("D:\\newdir") == 0xFFFFFFFFu);

  unsigned char data[320];
  char names[16][260];
  int n = 0;
  void* h = FindFirstFileA("D:\\*.txt", data);
  /* A failed search returns -1 as the handle, not null. */
  if (h != (void*)-1) {
    do {
      /* The file name lies after 4 bytes of attributes, three 8-byte times and four 4-byte fields:
         4 + 24 + 16 = 44. Names past the sixteenth are skipped while the search goes on. */
      if (n < 16) strcpy(names[n++], (const char*)data + 44);
    } while (FindNextFileA(h, data));
    /* The error is read before FindClose, which could replace it. */
    printf("find end error %lu\n", GetLastError());
    FindClose(h);
  }
  /* The search promises no order, so sorting keeps the output the same everywhere. */
  qsort(names, (size_t)n, sizeof names[0], byName);
  for (int i = 0; i < n; ++i) printf("found %s\n", names[i]);
  h = FindFirstFileA("D:\\*.none", data);
  printf("no match: %d error %lu\n", h == (void*)-1, GetLastError());

  printf("chdir: %d\n", SetCurrentDirectoryA("D:\\Sub"));
  GetCurrentDirectoryA(sizeof cwd, cwd);
  printf("current folder %s\n", cwd);
  get("two.txt");
  char full[260];
  char* part = 0;
  /* The name is resolved as text, so folder "a" need not exist. part is set to point into full, at
     the last component. */
  GetFullPathNameA("a\\..\\b.txt", sizeof full, full, &part);
  printf("full path %s file part %s\n", full, part ? part : "(none)");
  char self[260];
  unsigned long len = GetModuleFileNameA(0, self, sizeof self);
  /* "paths.exe" has 9 characters; the length test keeps the pointer inside the buffer. */
  printf("module name ends with paths.exe: %d\n", len > 9 && strcmp(self + len - 9, "paths.exe") == 0);
  return 0;
}
