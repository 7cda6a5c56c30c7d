# AUTOMOC in an existing build folder does not notice a header that a GLOB picks up later, which
# ends in "undefined reference to vtable". When the globbed list changes, make the target's
# autogen step run again.
function(korvane_autogen_on_new_files target files)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.list)
  string(REPLACE ";" "\n" content "${files}")
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${list_file} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()
