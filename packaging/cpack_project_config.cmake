# Read by cpack before it builds a package.

# The tools the Debian package is built with, and the packages that have those missing, said in
# one line (CMake leaves a message's indented lines as they are).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(missing_packages)
  foreach(tool_and_package IN LISTS CPACK_QUIBEL_TOOLS)
    string(REPLACE "=" ";" tool_and_package "${tool_and_package}")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(found_tool ${tool} NO_CACHE)
    if(NOT found_tool)
      list(APPEND missing_packages ${package})
    endif()
    unset(found_tool)
  endforeach()
  if(missing_packages)
    list(JOIN missing_packages " and " missing_packages)
    message(FATAL_ERROR " Building the Debian package needs ${missing_packages}: "
                        "sh scripts/setup.sh package installs them")
  endif()
endif()

# Every file in the package carries one time, so that two builds of one commit give the same
# package: SOURCE_DATE_EPOCH when it is set, or else the last commit's, or outside a git
# checkout the date of the changelog's first entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_QUIBEL_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT commit_time MATCHES "^[0-9]+$")
    set(commit_time ${CPACK_QUIBEL_RELEASE_EPOCH})
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
endif()
