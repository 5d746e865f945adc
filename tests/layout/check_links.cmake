# Fails when the link list in the file LINKS names a library matching FORBIDDEN.
#   cmake -DLINKS=file -DFORBIDDEN=regex -P check_links.cmake
file(READ "${LINKS}" links)
if(links STREQUAL "")
  message(FATAL_ERROR "${LINKS} lists no library at all")
endif()
foreach(link IN LISTS links)
  if(link MATCHES "${FORBIDDEN}")
    message(FATAL_ERROR "${LINKS}: links ${link}; all it links: ${links}")
  endif()
endforeach()
message(STATUS "links only ${links}")
