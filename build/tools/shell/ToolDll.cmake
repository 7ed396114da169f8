# pf_add_tool_dll(NAME ENTRY_PREFIX X SOURCES src... [DEPENDS libs...] [OUTPUT_NAME file]
#                 [EXPORTS ExportName=symbol ...] [CMDLINE_BETWEEN] [CONSOLE_BREAK])
#
# Makes a tool DLL from a console program: a module loaded by its Windows name ("<file>.DLL" is
# found as <file>.so, OUTPUT_NAME defaults to NAME), with the tool-DLL shell linked in.
#  - SOURCES are the program's sources. Its `main(int argc, char** argv)` is what a run calls;
#    `exit` and `atexit` in them end and extend the run instead of the process (dllshell_crt.h is
#    forced into each of them). Only they may call `exit`: the libraries in DEPENDS hand their
#    errors back to `main` and never end the process.
#  - ENTRY_PREFIX gives the tool's own export names: ENTRY_PREFIX LIB exports _LIBEntry and
#    _LIBVersion beside DllEntry, _DllEntry@12, DllVersion, _DllVersion@0, VurIrizoVersion,
#    _VurIrizoVersion@0 and _VurIrizoVersion.
#  - DEPENDS are linked in; the tool's code includes "dllshell.h" for the reporting interface.
#  - EXPORTS adds exports of the tool's own: "MyName=my_function" exports the extern "C" function
#    my_function under the name MyName.
#  - CMDLINE_BETWEEN: dllshell_cmdline puts blanks between the arguments only (the shell tool's
#    build), instead of one after each argument.
#  - CONSOLE_BREAK: a console break (Ctrl+C) while the DLL is loaded only raises the flag that
#    dllshell_break_flag() reads, instead of ending the process.
# Console output of the program (C stdio on stdout, stderr and character devices) goes to the
# run's ReportOutput callback. Every run starts with the module's static data as it was at load.
# The function is known everywhere once this file is included (build/tools/shell does that); an
# include from another folder as well does no harm.
function(pf_add_tool_dll name)
  set(PFSHELL_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(PFSHELL_WRAPPED
      printf vprintf fprintf vfprintf puts putchar fputs fputc putc fwrite perror
      __printf_chk __fprintf_chk __vprintf_chk __vfprintf_chk fopen fclose pf_fopen __cxa_atexit)
  cmake_parse_arguments(A "CMDLINE_BETWEEN;CONSOLE_BREAK" "ENTRY_PREFIX;OUTPUT_NAME" "SOURCES;DEPENDS;EXPORTS" ${ARGN})
  if(NOT A_ENTRY_PREFIX)
    message(FATAL_ERROR "pf_add_tool_dll(${name}): ENTRY_PREFIX is required")
  endif()
  set(PFSHELL_TARGET ${name})
  set(PFSHELL_PREFIX ${A_ENTRY_PREFIX})
  set(PFSHELL_CMDLINE_BETWEEN 0)
  set(PFSHELL_CONSOLE_BREAK 0)
  if(A_CMDLINE_BETWEEN)
    set(PFSHELL_CMDLINE_BETWEEN 1)
  endif()
  if(A_CONSOLE_BREAK)
    set(PFSHELL_CONSOLE_BREAK 1)
  endif()
  set(PFSHELL_EXTRA_DECLS "")
  set(PFSHELL_EXTRA_ROWS "")
  foreach(pair ${A_EXPORTS})
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 exportName)
    list(GET parts 1 symbol)
    string(APPEND PFSHELL_EXTRA_DECLS "void ${symbol}(void);\n")
    string(APPEND PFSHELL_EXTRA_ROWS "PF_EXPORT_NAME_ONLY(\"${exportName}\", ${symbol})\n")
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name}_toolexports.cpp)
  configure_file(${PFSHELL_DIR}/toolexports.cpp.in ${generated} @ONLY)

  pf_add_module(${name} SOURCES ${A_SOURCES} ${generated} DEPENDS dllshell tooliface ${A_DEPENDS})
  # The export table is compiled on its own: merged with the program's sources it would meet their
  # names for the entry procedures and the version data.
  set_source_files_properties(${generated} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  target_compile_options(${name} PRIVATE -include ${PFSHELL_DIR}/include/dllshell_crt.h)
  list(TRANSFORM PFSHELL_WRAPPED PREPEND "--wrap=" OUTPUT_VARIABLE wraps)
  list(JOIN wraps "," wrapped)
  # Binding everything at load puts the whole offset table under the read-only-after-relocation
  # part, which the shell's copy of the static data leaves alone.
  target_link_options(${name} PRIVATE "-Wl,${wrapped}" -Wl,-z,now -Wl,-z,relro)
endfunction()
