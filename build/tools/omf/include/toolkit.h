// The OMF tools' toolkit: a counting memory allocator with a selectable reaction to exhausted
// memory, the bump allocator for blocks that live as long as the run, file-name helpers, the
// tools' way of handing an error on, and exclusive temporary files beside a target.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

// Sets `target` to the value of `expr`, or hands its error on to the caller. Several statements:
// not for the branch of an if without braces.
#define OMF_TRY_SET(target, expr) OMF_TRY_SET_(OMF_TRY_NAME_(omf_try_set_, __LINE__), target, expr)
#define OMF_TRY_NAME_(a, b) OMF_TRY_NAME2_(a, b)
#define OMF_TRY_NAME2_(a, b) a##b
#define OMF_TRY_SET_(tmp, target, expr)              \
  auto tmp = (expr);                                 \
  if (!tmp.ok()) return std::move(tmp).error();      \
  target = std::move(tmp).value()

namespace omf {

// Raised by the console break handler, polled by the tools.
extern volatile int tool_break_flag;
// Installs the console control handler that raises tool_break_flag (once per process).
void InstallBreakHandler();

}  // namespace omf

// Failure modes of the counting allocator.
// Every mode ends in the allocation answering null when it does not retry; under MEM_FAIL_MESSAGE
// and MEM_FAIL_EXIT the allocator also records status 1 (mem_end_status), with which the caller
// ends the run. The allocator itself never leaves its caller other than by returning.
enum {
  MEM_FAIL_MESSAGE = 0,  // "Fatal error: out of memory" on standard output, status 1
  MEM_FAIL_EXIT = 1,     // status 1 without a message
  MEM_FAIL_NULL = 2,     // the allocation answers null
  MEM_FAIL_HANDLER = 3,  // the handler's answer is the mode to apply next
  MEM_FAIL_RETRY = 4     // try again
};

typedef int (*mem_failure_handler)(void);

void mem_start(void);
void mem_set_failure(int mode, mem_failure_handler handler);
void* mem_get(size_t n);
void* mem_get_zeroed(size_t n);
void* mem_resize(void* block, size_t n);
void mem_release(void* block);
char* mem_copy_text(const char* text);
void mem_finish(void);
void* mem_fast_get(size_t n);
void* mem_fast_get_zeroed(size_t n);
char* mem_fast_copy_text(const char* text);
void* mem_get_or_hook(size_t n);
// The tool set's retry procedure for mem_get_or_hook: answers non-zero when it freed something.
void mem_set_retry_hook(int (*hook)(void));

// A failed consistency check of the tools' own bookkeeping: "Assertion failed: <check>, file
// <file>, line <line>" with the place of the check. In a console program it goes to standard error
// and the end the program set (omf_set_consistency_end) ends it; while failures are kept (a tool
// run inside the environment's process), or when the program set no end, the first is kept
// instead for the run to end with, and the check's caller goes on as it can.
void omf_consistency_failed(const char* check, const char* file, int line);
#define OMF_CONSISTENCY_FAILED(check) omf_consistency_failed(check, __FILE__, __LINE__)
// Sets how a console program ends after a consistency failure it does not keep (null: keep it).
// The tools' console programs set std::abort; the library itself never ends the process.
void omf_set_consistency_end(void (*end)(void));
// Starts (true) or stops keeping consistency failures; either forgets a failure kept before.
void omf_keep_consistency_failures(bool keep);
// The failure kept since keeping started, as its message ("" when none).
const char* omf_kept_consistency_failure(void);

// What the allocator counts; read by tests and the shutdown report.
extern long mem_count;
extern long mem_scount;
int mem_start_count(void);
// Makes the next `count` raw allocations fail (tests of the failure modes).
void mem_fail_next(int count);
// The status a failed allocation asked the run to end with (0: none), and its reset.
int mem_end_status(void);
void mem_clear_end_status(void);

const char* path_name_part(const char* name);
const char* path_ext_part(const char* name);
char* path_stem(const char* name);
char* path_force_ext(const char* name, const char* ext);
char* path_default_ext(const char* name, const char* ext);
char* path_join(const char* dir, const char* name);
char* path_absolute(char* name);
char* path_backup_name(const char* name);

namespace omf {

// std::string forms of the helpers above, for the tools' own code.
std::string NamePart(const std::string& name);
std::string ExtPart(const std::string& name);
std::string Stem(const std::string& name);  // name part without its extension
std::string ForceExt(const std::string& name, const char* ext);
std::string DefaultExt(const std::string& name, const char* ext);
// The directory part of a name, separator included ("" when there is none).
std::string DirPart(const std::string& name);

// Creates a new file beside `target` exclusively (it never opens an existing file), named
// `<stem><ext>` or, when that exists, `<stem>N<ext>`; answers the open descriptor (binary, write)
// and its name, or -1 with errno set.
int CreateUniqueBeside(const std::string& target, const std::string& stem, const char* ext,
                       std::string& nameOut);
// Renames `from` over `to` in one step, replacing `to`; answers false with errno set.
bool ReplaceFile(const std::string& from, const std::string& to);

// ASCII case-blind compare (the tools' rule for names).
int CompareNoCase(const char* a, const char* b);
inline bool EqualNoCase(const std::string& a, const std::string& b) {
  return CompareNoCase(a.c_str(), b.c_str()) == 0;
}

}  // namespace omf
