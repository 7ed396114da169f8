# pf_compile_resources(TARGET target SCRIPT file.rc [INCLUDES dirs...] [DEPENDS files...] OUTPUT_VAR var)
# Compiles a resource script to a 32-bit .RES at build time with our own compiler (kilnc) and sets
# `var` to the .RES path. The compile reruns when the script, a script or file it includes by a quoted name, a listed include or an extra
# dependency changes; headers in the INCLUDES folders count as includes. Hand the result to the
# module with pf_embed_resources(target ${var}).
# The compiler takes Windows paths (an argument starting with "/" is a switch), so host paths go
# to it as C: paths: the build runs with the layer's default drive table, where C: is the host root.
function(_pf_windows_path out path)
  string(REPLACE "/" "\\" p "${path}")
  set(${out} "C:${p}" PARENT_SCOPE)
endfunction()

# Collects the scripts a script brings in with #include "name" (relative to the including file),
# recursively, so an edit to an included script recompiles the resources. A changed include list
# reconfigures the build.
function(_pf_included_scripts out script)
  set(pending ${script})
  set(seen ${script})
  while(pending)
    list(POP_FRONT pending file)
    if(NOT EXISTS ${file})
      continue()  # written by the build itself: its own rule is the dependency
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    get_filename_component(dir "${file}" DIRECTORY)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
      string(REPLACE "\\" "/" name "${name}")
      get_filename_component(found "${name}" ABSOLUTE BASE_DIR ${dir})
      if(EXISTS ${found} AND NOT found IN_LIST seen)
        list(APPEND seen ${found})
        if(found MATCHES "\\.(rc|rc2|dlg)$")
          list(APPEND pending ${found})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(pf_compile_resources)
  cmake_parse_arguments(A "" "TARGET;SCRIPT;OUTPUT_VAR" "INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(script "${A_SCRIPT}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(base "${script}" NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}_${base}.res)
  get_filename_component(scriptDir "${script}" DIRECTORY)
  _pf_windows_path(winOut "${out}")
  _pf_windows_path(winScript "${script}")
  set(args -32 -o${winOut})
  _pf_included_scripts(included ${script})
  set(deps ${included} ${A_DEPENDS})
  foreach(dir ${A_INCLUDES})
    get_filename_component(d "${dir}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    _pf_windows_path(winDir "${d}")
    list(APPEND args -I${winDir})
    file(GLOB headers CONFIGURE_DEPENDS ${d}/*.h ${d}/*.rh ${d}/*.ico ${d}/*.bmp ${d}/*.cur)
    list(APPEND deps ${headers})
  endforeach()
  file(GLOB local CONFIGURE_DEPENDS ${scriptDir}/*.h ${scriptDir}/*.rh ${scriptDir}/*.ico ${scriptDir}/*.bmp
       ${scriptDir}/*.cur ${scriptDir}/*.rc2)
  list(APPEND deps ${local})
  add_custom_command(OUTPUT ${out}
    COMMAND $<TARGET_FILE:kilnc> ${args} ${winScript}
    DEPENDS kilnc ${deps}
    COMMENT "Compiling resources ${base}.rc"
    VERBATIM)
  add_custom_target(${A_TARGET}_${base}_res DEPENDS ${out})
  if(TARGET ${A_TARGET})
    add_dependencies(${A_TARGET} ${A_TARGET}_${base}_res)
  endif()
  set(${A_OUTPUT_VAR} ${out} PARENT_SCOPE)
endfunction()
