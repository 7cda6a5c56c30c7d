# Checks, over the source tree, how the feature modules include each other:
# - a module is a folder under app/features that holds data/, domain/ or presentation/ itself
#   (modules may nest: a file belongs to the deepest one);
# - a file of one module includes from another module only that module's public face: the
#   headers under domain/ and presentation/providers/, the pages' presentation/pages/*_page.h,
#   and the headers its FACE file names (one path per line, relative to the module folder);
# - no two modules include each other, directly or through others;
# - app/core and framework include no feature.
# Usage: cmake -DSOURCE_DIR=<repository> -P module_faces.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR manquant")
endif()
set(features_dir "${SOURCE_DIR}/app/features")
set(problems "")

# Module roots, deepest first so the first prefix that matches is a file's own module.
file(GLOB_RECURSE all_dirs LIST_DIRECTORIES true RELATIVE "${features_dir}" "${features_dir}/*")
set(modules "")
foreach(d IN LISTS all_dirs)
  if(IS_DIRECTORY "${features_dir}/${d}"
     AND (IS_DIRECTORY "${features_dir}/${d}/data" OR IS_DIRECTORY "${features_dir}/${d}/domain"
          OR IS_DIRECTORY "${features_dir}/${d}/presentation"))
    list(APPEND modules "${d}")
  endif()
endforeach()
list(SORT modules)
list(REVERSE modules)

function(module_of path out)
  foreach(m IN LISTS modules)
    string(LENGTH "${m}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${m}/")
      set(${out} "${m}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Each module's FACE entries, checked to exist.
foreach(m IN LISTS modules)
  set(face_${m} "")
  if(EXISTS "${features_dir}/${m}/FACE")
    file(STRINGS "${features_dir}/${m}/FACE" lines)
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line STREQUAL "" OR line MATCHES "^#")
        continue()
      endif()
      if(NOT EXISTS "${features_dir}/${m}/${line}")
        list(APPEND problems "app/features/${m}/FACE : « ${line} » n'existe pas")
      endif()
      list(APPEND face_${m} "${line}")
    endforeach()
  endif()
  set(uses_${m} "")
endforeach()

function(in_face module relative out)
  set(${out} FALSE PARENT_SCOPE)
  if(relative MATCHES "^domain/.*\\.h$" OR relative MATCHES "^presentation/providers/.*\\.h$"
     OR relative MATCHES "^presentation/pages/[^/]*_page\\.h$")
    set(${out} TRUE PARENT_SCOPE)
  elseif(relative IN_LIST face_${module})
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(include_regex "^[ \t]*#[ \t]*include[ \t]*[\"<](app/)?features/([^\">]+)[\">]")
# A path relative to the including file would slip past the rule: includes are rooted.
set(relative_regex "^[ \t]*#[ \t]*include[ \t]*\"\\.\\.?/")

file(GLOB_RECURSE feature_files RELATIVE "${features_dir}" "${features_dir}/*.h" "${features_dir}/*.cpp")
list(SORT feature_files)
foreach(f IN LISTS feature_files)
  module_of("${f}" from)
  file(STRINGS "${features_dir}/${f}" relative_includes REGEX "${relative_regex}")
  if(relative_includes)
    list(APPEND problems "app/features/${f} : inclusion par un chemin relatif")
  endif()
  file(STRINGS "${features_dir}/${f}" includes REGEX "${include_regex}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "${include_regex}.*" "\\2" target "${line}")
    module_of("${target}" to)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    string(LENGTH "${to}/" n)
    string(SUBSTRING "${target}" ${n} -1 relative)
    in_face("${to}" "${relative}" visible)
    if(NOT visible)
      list(APPEND problems
           "app/features/${f} : inclut features/${target}, hors de la face publique du module ${to}")
    endif()
    if(NOT from STREQUAL "" AND NOT to IN_LIST uses_${from})
      list(APPEND uses_${from} "${to}")
    endif()
  endforeach()
endforeach()

# A module that reaches itself through the modules it includes.
foreach(start IN LISTS modules)
  set(seen "")
  set(queue ${uses_${start}})
  while(queue)
    list(POP_FRONT queue current)
    if(current STREQUAL start)
      string(REPLACE ";" ", " direct "${uses_${start}}")
      list(APPEND problems "module ${start} : inclus en retour par un des modules qu'il inclut (${direct})")
      break()
    endif()
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${current}")
    list(APPEND queue ${uses_${current}})
  endwhile()
endforeach()

foreach(layer app/core framework)
  file(GLOB_RECURSE layer_files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(f IN LISTS layer_files)
    file(STRINGS "${f}" includes REGEX "${include_regex}")
    if(includes)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${f}")
      list(APPEND problems "${shown} : inclut un module de app/features")
    endif()
  endforeach()
endforeach()

list(LENGTH problems count)
if(count GREATER 0)
  foreach(problem IN LISTS problems)
    message(NOTICE "${problem}")
  endforeach()
  message(FATAL_ERROR "${count} écart(s) à la règle des modules (docs/architecture.md, « Modules »)")
endif()
list(LENGTH modules module_count)
message(STATUS "Règle des modules respectée (${module_count} modules).")
