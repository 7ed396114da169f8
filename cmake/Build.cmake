# Helpers shared by every folder: platform libraries, deliverables and their tests.

# ---------------------------------------------------------------------------------------------------
# Build structure (what keeps a cold build short).
#
# Unity builds: every target made after this file is included (through the functions below or with a
# plain add_library/add_executable) compiles its C++ sources in merged translation units of up to
# PF_UNITY_BATCH_SIZE sources each, so that the headers they share are read once per batch rather
# than once per source. `-DPF_UNITY_BUILD=OFF` compiles every source on its own (handy while working
# on one file). Sources of one target must therefore keep their file-local names (anonymous
# namespaces, static functions, constants, types, macros) apart.
# Opting out, with the reason beside it:
#  - a whole target:   set_target_properties(T PROPERTIES UNITY_BUILD OFF)
#  - single sources:   pf_unity_separate(T REASON "why" SOURCES a.cpp b.cpp)
#    (the sources stay in T but are compiled on their own; set from any folder).
# Sources compiled on their own today are listed in cmake/UnitySeparate.cmake, with the reason.
#
# Test programs: pf_add_test programs get a precompiled header of the test framework and <windows.h>
# when PF_TEST_PCH is ON (see pf_add_test); `NO_PCH` in a call leaves one program without it.
option(PF_UNITY_BUILD "Compile the sources of each target in merged translation units" ON)
set(PF_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per merged translation unit in unity builds")
if(PF_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${PF_UNITY_BATCH_SIZE})
  # A source merged into a unity file reads to the compiler as an included header, so a test class
  # deriving from a fixture of the source's own anonymous namespace is reported: no fault here.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
else()
  set(CMAKE_UNITY_BUILD OFF)
endif()
# Applied once every folder is configured, to every target that compiles a listed source.
function(_pf_unity_apply_separate)
  include(${CMAKE_SOURCE_DIR}/cmake/UnitySeparate.cmake)
  set(listed)
  foreach(src ${PF_UNITY_SEPARATE})
    list(APPEND listed ${CMAKE_SOURCE_DIR}/${src})
  endforeach()
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(srcs ${t} SOURCES)
      get_target_property(tdir ${t} SOURCE_DIR)
      foreach(src ${srcs})
        get_filename_component(full "${src}" ABSOLUTE BASE_DIR ${tdir})
        if(full IN_LIST listed)
          set_source_files_properties(${full} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
if(PF_UNITY_BUILD)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _pf_unity_apply_separate)
endif()

option(PF_TEST_PCH "Precompile the test framework and <windows.h> for test programs" OFF)
option(PF_TESTS_UNOPTIMISED "Compile the test programs' own sources without optimisation" ON)
option(PF_TESTS_LIGHT_SANITIZE
  "In sanitizer builds, compile the test programs' own sources with the address checks only" ON)
option(PF_TEST_PER_CASE "Run every test case as a ctest test and a process of its own" OFF)

# pf_unity_separate(TARGET REASON text SOURCES files...)
# Keeps the given sources of TARGET out of its merged translation units. Relative names are taken
# from the folder of the call.
function(pf_unity_separate target)
  cmake_parse_arguments(A "" "REASON" "SOURCES" ${ARGN})
  if(NOT A_REASON)
    message(FATAL_ERROR "pf_unity_separate(${target}): say why the sources cannot be merged (REASON)")
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  set(files)
  foreach(src ${A_SOURCES})
    get_filename_component(src "${src}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${src})
  endforeach()
  set_source_files_properties(${files} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The kernel-side areas of the platform layer (the core, strings, memory, time, threads, files,
# profiles, processes and modules) make ONE shared library, libpfkernel.so: every program needs
# most of them, and each shared library costs every start of every program a load (its symbol
# look-ups, relocations and mappings). Each area is an object library `<name>_objects` (set its
# sources' own properties there) whose objects go into `pfkernel`; its old name stays a link name
# (an alias of pfkernel), so `target_link_libraries(x PRIVATE pffile)` keeps working.
set(PF_KERNEL_AREAS pfcore pfstr pfmem pftime pfthread pffile pfprofile pfproc pfmod)

# pf_add_library(NAME SOURCES... [DEPENDS libs...])
# One library of the platform layer: a shared library of its own, or a part of pfkernel for the
# areas above. Symbols are hidden unless marked PFAPI.
function(pf_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  if(name IN_LIST PF_KERNEL_AREAS)
    # The part's compile needs only the usage requirements of the other parts it names (their
    # objects are all in pfkernel): a link to pfkernel itself would be a cycle.
    set(deps)
    foreach(dep ${A_DEPENDS})
      if(dep IN_LIST PF_KERNEL_AREAS)
        list(APPEND deps ${dep}_objects)
      else()
        list(APPEND deps ${dep})
      endif()
    endforeach()
    add_library(${name}_objects OBJECT ${A_SOURCES})
    target_link_libraries(${name}_objects PUBLIC pf_headers ${deps})
    target_link_libraries(${name}_objects PRIVATE pf_internal)
    target_compile_definitions(${name}_objects PRIVATE PF_BUILDING_LAYER=1)
    # Directly linked, the object library puts its objects into pfkernel; to pfkernel's users it
    # passes on its usage requirements only.
    target_link_libraries(pfkernel PUBLIC ${name}_objects)
    add_library(${name} ALIAS pfkernel)
    return()
  endif()
  add_library(${name} SHARED ${A_SOURCES})
  target_link_libraries(${name} PUBLIC pfcore ${A_DEPENDS})
  target_link_libraries(${name} PRIVATE pf_internal)
  target_compile_definitions(${name} PRIVATE PF_BUILDING_LAYER=1)
endfunction()

# pf_windowed_program(TARGET)
# Makes the program TARGET a windowed one (the platform's windows subsystem): it has no console of
# its own, so a console program it starts without standard handles gets a console window of the
# layer. A program without it is a console program: what it starts shares its standard handles.
function(pf_windowed_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_link_libraries(${target} PRIVATE pf_windowed)
endfunction()

# pf_add_test(NAME SOURCES... [DEPENDS libs...] [NO_PCH])
# A GoogleTest program registered with ctest; tests run in their own temporary folder.
# The launcher a test that ctest runs through a script or a tool (not a test program) starts under:
# the command gets a private tree of its own (drive C:, HOME, TMPDIR; platform/testkit/privtree.h),
# as every test program does, so that it writes nothing into the host's root or home folder.
set(PF_IN_TREE $<TARGET_FILE:pftest_tree> --)

function(pf_add_test name)
  if(NOT PF_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_PCH;PER_CASE" "SHARDS" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} pf_testkit GTest::gtest)
  if(PF_TESTS_UNOPTIMISED)
    # The test programs' own code is mostly assertion macros: optimising it costs about twice the
    # compile time and gains nothing, since the work under test runs in the optimised libraries.
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(PF_SANITIZE AND PF_TESTS_LIGHT_SANITIZE)
    # The same goes for the undefined-behaviour checks and the stack-scope checks in the test
    # programs' own code: they double its compile time (each assertion macro expands to many
    # checked temporaries) and guard only the assertions. The libraries under test keep every check,
    # and the address checks (heap, stack overflows, use after free) stay on everywhere.
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined -fno-sanitize-address-use-after-scope)
  endif()
  if(PF_TEST_PCH AND NOT A_NO_PCH)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <windows.h>)
  endif()
  # ctest runs each test program once, all its cases in one process (as GoogleTest runs them):
  # a process per case cost more than the cases themselves, most of all under the sanitizers.
  # PER_CASE keeps a process per case (named program.Suite.Case) for a program whose cases need
  # a fresh process each; PF_TEST_PER_CASE does so for every program.
  if(A_PER_CASE OR PF_TEST_PER_CASE)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  elseif(A_SHARDS)
    # SHARDS n: a program whose cases take minutes one after another runs as n processes
    # (program.0 ...), each with its share of the cases (GoogleTest's sharding), so that they share
    # the cores with each other and with the other tests.
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE 0 ${last})
      add_test(NAME ${name}.${i} COMMAND ${name})
      set_tests_properties(${name}.${i} PROPERTIES TIMEOUT 900 COST 1000
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  endif()
endfunction()
