# hw_add_resources(<target> <type> <id> <file> [<type> <id> <file> ...])
# Compiles files into <target> as resources addressed by type and numeric id
# (type RCDATA is 10, BITMAP 2, ICON 3), read back with sys::LoadResData. The files are
# embedded at build time, so generated files (region data, pictures) work too.
set(HW_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_resources.cmake")

function(hw_add_resources target)
  set(entries "")
  set(files "")
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR rem "${n} % 3")
  if(NOT rem EQUAL 0)
    message(FATAL_ERROR "hw_add_resources: arguments come in threes: type id file")
  endif()
  while(args)
    list(POP_FRONT args type id file)
    if(type STREQUAL "RCDATA")
      set(type 10)
    elseif(type STREQUAL "BITMAP")
      set(type 2)
    elseif(type STREQUAL "ICON")
      set(type 3)
    endif()
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND entries "${type}:${id}:${file}")
    list(APPEND files "${file}")
  endwhile()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  string(REPLACE ";" "|" joined "${entries}")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DENTRIES=${joined}" -P "${HW_EMBED_SCRIPT}"
    DEPENDS ${files} "${HW_EMBED_SCRIPT}"
    COMMENT "Embedding resources of ${target}" VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_link_libraries(${target} PRIVATE system)
endfunction()
