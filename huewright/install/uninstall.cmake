# Undoes the last install from this build (the `uninstall` target):
#
#   cmake -DMANIFEST=<build>/install_manifest.txt -DSTAGE_RECORD=<build>/install_destdir.txt
#         -DCOMPONENT=lib/huewright/libtessaryxml.so -DREGSVR=bin/tessary-regsvr
#         -DPRIVATE_DIR=lib/huewright -DSYSTEM_STORE=<file> -DUNUSED_STORE=unused-store.sh
#         -P uninstall.cmake
#
# The install's own list of what it wrote (the manifest) says what goes, so
# nothing else under the prefix is touched: palettes and sessions a user kept
# in the program's folder stay, and with them that folder. TessaryXml is
# unregistered first, by the installed regsvr, while it is still there; when
# that fails nothing is removed, so the registry never names a file that is
# gone. Folders left empty go too, up to the prefix's own first-level folders
# (bin, lib, share ...), which stay; a folder is only ever removed by rmdir,
# which removes none that holds anything.
#
# The manifest names each file without the DESTDIR of a staged install; the
# install wrote down the DESTDIR it went to (STAGE_RECORD), and the uninstall
# works there and nowhere else: after a staged install it removes the staged
# files alone, whether or not DESTDIR is given again, and refuses a DESTDIR
# the last install did not go to, removing nothing.

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (no install from this build)")
endif()
file(STRINGS "${MANIFEST}" installed)

# The DESTDIR of the last install, and the one asked for now, without closing slashes.
set(stage "")
if(EXISTS "${STAGE_RECORD}")
  file(READ "${STAGE_RECORD}" stage)
endif()
set(asked "$ENV{DESTDIR}")
foreach(var stage asked)
  string(REGEX REPLACE "/+$" "" ${var} "${${var}}")
endforeach()
if(NOT asked STREQUAL "" AND NOT asked STREQUAL stage)
  get_filename_component(realAsked "${asked}" REALPATH)
  get_filename_component(realStage "${stage}" REALPATH)
  if(stage STREQUAL "")
    message(FATAL_ERROR "The last install went to its prefix itself, not into the stage "
                        "${asked}: nothing was removed")
  elseif(NOT realAsked STREQUAL realStage)
    message(FATAL_ERROR "The last install was staged in ${stage}, not in ${asked}: "
                        "nothing was removed")
  endif()
endif()
set(staged "")
foreach(path IN LISTS installed)
  list(APPEND staged "${stage}${path}")
endforeach()
set(installed "${staged}")

# The prefix the install went to (with DESTDIR before it), from where the
# component was put.
set(component "")
set(prefix "")
string(LENGTH "/${COMPONENT}" tail)
foreach(path IN LISTS installed)
  string(LENGTH "${path}" length)
  if(length GREATER tail)
    math(EXPR at "${length} - ${tail}")
    string(SUBSTRING "${path}" ${at} -1 end)
    if(end STREQUAL "/${COMPONENT}")
      set(component "${path}")
      string(SUBSTRING "${path}" 0 ${at} prefix)
    endif()
  endif()
endforeach()
if(prefix STREQUAL "")
  message(FATAL_ERROR "${MANIFEST} names no ${COMPONENT}: not an install of this build")
endif()
set(regsvr "${prefix}/${REGSVR}")

# A staged install (DESTDIR) registered nothing, so there is nothing to undo.
if(stage STREQUAL "" AND EXISTS "${regsvr}" AND EXISTS "${component}")
  execute_process(COMMAND "${regsvr}" -u --system "${component}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "TessaryXml could not be unregistered, so nothing was removed: ${out}")
  endif()
  message(STATUS "Unregistered ${component}")

  # Unregistering leaves the component's "registered_dll" value and empty
  # keys. A store that holds nothing else was written by this install alone
  # and goes with it; one that holds other values stays as it is.
  set(store "${SYSTEM_STORE}")
  if(NOT "$ENV{TESSARY_REGISTRY_SYSTEM}" STREQUAL "")
    set(store "$ENV{TESSARY_REGISTRY_SYSTEM}")
  endif()
  execute_process(COMMAND sh -c ". \"$1\" && remove_unused_store \"$2\" \"$3\"" sh
                          "${UNUSED_STORE}" "${store}" "${component}"
                  OUTPUT_VARIABLE said OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT said STREQUAL "")
    message(STATUS "${said}")
    list(APPEND installed "${store}")
  endif()
endif()

set(removed 0)
set(folders "")
foreach(path IN LISTS installed)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    math(EXPR removed "${removed} + 1")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
message(STATUS "Removed ${removed} files installed under ${prefix}")

# The program's folder: its subfolders left empty, deepest first.
set(private "${prefix}/${PRIVATE_DIR}")
if(IS_DIRECTORY "${private}")
  file(GLOB_RECURSE below LIST_DIRECTORIES true "${private}/*")
  list(SORT below ORDER DESCENDING)
  foreach(path IN LISTS below)
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
      execute_process(COMMAND rmdir "${path}" OUTPUT_QUIET ERROR_QUIET)
    endif()
  endforeach()
  list(APPEND folders "${private}")
endif()

list(REMOVE_DUPLICATES folders)
# A folder already gone (the store's, say) is passed on the way up.
set(always ON)
foreach(folder IN LISTS folders)
  while(always)
    get_filename_component(parent "${folder}" DIRECTORY)
    string(FIND "${parent}/" "${prefix}/" inside)
    if(NOT inside EQUAL 0 OR parent STREQUAL prefix)
      break()
    endif()
    if(IS_DIRECTORY "${folder}")
      execute_process(COMMAND rmdir "${folder}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      if(NOT rc EQUAL 0)
        break()
      endif()
    endif()
    set(folder "${parent}")
  endwhile()
endforeach()
if(IS_DIRECTORY "${private}")
  message(STATUS "Kept ${private}: it holds files the install did not write")
endif()
