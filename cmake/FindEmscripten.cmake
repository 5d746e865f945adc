# Finds Debian's Emscripten, which builds the page for browsers: em++, and the CMake toolchain file
# under the root that em-config names.
#   Emscripten_FOUND, Emscripten_EMXX, Emscripten_TOOLCHAIN_FILE
# Hidden, as any package, by CMAKE_DISABLE_FIND_PACKAGE_Emscripten.
find_program(Emscripten_EMXX em++)
if(Emscripten_EMXX AND NOT Emscripten_TOOLCHAIN_FILE)
  get_filename_component(emscripten_bin "${Emscripten_EMXX}" DIRECTORY)
  find_program(Emscripten_CONFIG em-config HINTS "${emscripten_bin}")
  if(Emscripten_CONFIG)
    execute_process(COMMAND "${Emscripten_CONFIG}" EMSCRIPTEN_ROOT
                    OUTPUT_VARIABLE emscripten_root OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE emscripten_status ERROR_QUIET)
    set(toolchain "${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
    if(emscripten_status EQUAL 0 AND EXISTS "${toolchain}")
      set(Emscripten_TOOLCHAIN_FILE "${toolchain}" CACHE FILEPATH "Emscripten's CMake toolchain")
    endif()
  endif()
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Emscripten REQUIRED_VARS Emscripten_EMXX Emscripten_TOOLCHAIN_FILE)
mark_as_advanced(Emscripten_EMXX Emscripten_CONFIG Emscripten_TOOLCHAIN_FILE)
