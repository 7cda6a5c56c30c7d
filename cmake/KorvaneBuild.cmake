# Build speed: a compiler cache whose keys do not depend on the clone's folder, and one place that
# decides which targets share precompiled headers.

# ccache is driven through the environment (this ccache takes no key=value on its command line).
# Paths under the source folder are hashed relative to it and the working folder is left out, so a
# second clone in another folder hits the objects of the first; the debug paths are mapped to match.
# The sloppiness lets ccache cache the objects that use a precompiled header.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT KORVANE_NO_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

# Linking the many test programs of a debug build is a large share of its time; lld is much
# faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KORVANE_HAS_LLD)
if(KORVANE_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Each test program carries the debug information of every library it links; compressed, a debug
# build needs about half the disk (lld compresses on all cores).
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib KORVANE_HAS_COMPRESSED_DEBUG)
if(KORVANE_HAS_COMPRESSED_DEBUG AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_link_options(-Wl,--compress-debug-sections=zlib)
  # The objects too: their debug information is most of a debug tree's disk. gdb reads it as is.
  add_compile_options(-gz=zlib)
endif()

# korvane_use_pch(<target> [REUSE_FROM <donor>] [HEADERS <extra headers...>])
# The heavy shared headers (Qt, QCoro, nlohmann/json), compiled once for the target, or taken
# from <donor> (which must have been given the same headers and compile flags).
set(KORVANE_PCH_HEADERS
  <QString> <QObject> <QDateTime> <QPointer> <QVariant> <QList> <QHash>
  <memory> <functional> <optional> <vector> <string>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)
function(korvane_use_pch target)
  cmake_parse_arguments(P "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(P_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${KORVANE_PCH_HEADERS} ${P_HEADERS})
  endif()
endfunction()

# Debug trees (`make test`, CI) build the project's own libraries shared: every test, capture and
# benchmark program would otherwise carry its own copy of them, about 120 MB each, and relinking
# them all is most of an incremental build. Release trees (`make bench`, the shipped module) keep
# them static: the loadable module then holds everything it runs, and benchmarks measure the code
# as it ships. A shared library must resolve every symbol from its own link line (-z defs), so a
# layer that uses something it does not link fails its own link, as the static layers' whole-
# archive probes do.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_korvane_shared_default ON)
else()
  set(_korvane_shared_default OFF)
endif()
option(KORVANE_SHARED_LIBS "Build the project's libraries shared (default: Debug only)" ${_korvane_shared_default})
if(KORVANE_SHARED_LIBS)
  set(KORVANE_LIBRARY_TYPE SHARED)
else()
  set(KORVANE_LIBRARY_TYPE STATIC)
endif()

# korvane_add_library(<name> <sources...>): one of the project's libraries, of KORVANE_LIBRARY_TYPE.
option(KORVANE_UNITY_LIBS "Compile each library's files in batches" ON)
set(KORVANE_UNITY_LIB_BATCH 16 CACHE STRING "Library files compiled together in one batch")
function(korvane_add_library name)
  add_library(${name} ${KORVANE_LIBRARY_TYPE} ${ARGN})
  if(KORVANE_UNITY_LIBS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_LIB_BATCH})
    # A batch includes its files, so a type of a file's anonymous namespace no longer sits in the
    # main file, which is all this warning looks at.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(KORVANE_SHARED_LIBS)
    target_link_options(${name} PRIVATE -Wl,-z,defs)
    # No <name>_EXPORTS definition (nothing reads it): the objects compile exactly as the static
    # library's do, so either kind of tree hits the other's compiler cache.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  endif()
endfunction()
