# The project as a packager or a new user builds it, `cmake -S . -B build && cmake --build build`,
# in a fresh TREE on a machine without GoogleTest, Google Benchmark and Emscripten: CMake's own
# searches for them are disabled.
#   cmake -DSOURCE=dir -DTREE=dir -DJOBS=n [-DWEB=ON] -P plain_build.cmake
# Without WEB: the configuration says in one line each that the tests, the figure cycle's
# benchmark and the page are not built, and the build makes the program and the render tool and
# nothing of those. With WEB=ON, the page asked for: the configuration stops and says why.
file(REMOVE_RECURSE "${TREE}")
set(hidden -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
           -DCMAKE_DISABLE_FIND_PACKAGE_Emscripten=ON)
if(WEB)
  list(APPEND hidden -DQUIBEL_BUILD_WEB=ON)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${TREE}" ${hidden}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)

if(WEB)
  if(status EQUAL 0)
    message(FATAL_ERROR "configured with the page asked for and no Emscripten:\n${out}${err}")
  endif()
  if(NOT err MATCHES "QUIBEL_BUILD_WEB is ON, but Emscripten is missing")
    message(FATAL_ERROR "stopped for another reason:\n${err}")
  endif()
  file(REMOVE_RECURSE "${TREE}")
  message(STATUS "the page asked for without Emscripten: ${CMAKE_MATCH_0}")
  return()
endif()

if(NOT status EQUAL 0)
  message(FATAL_ERROR "the plain configuration failed:\n${out}${err}")
endif()
foreach(notice "GoogleTest not found: the tests are not built"
               "Google Benchmark not found: the figure cycle's benchmark is not built"
               "Emscripten not found: the page for browsers is not built")
  string(FIND "${err}" "${notice}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no notice '${notice}' in:\n${err}")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${TREE}" --parallel ${JOBS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the plain build failed:\n${out}${err}")
endif()
foreach(made hosts/quibel-tanvor tools/render/quibel-tanvor-render)
  if(NOT EXISTS "${TREE}/${made}")
    message(FATAL_ERROR "the plain build made no ${made}")
  endif()
endforeach()
foreach(left_out tests bench/figure_cycle_bench site)
  if(EXISTS "${TREE}/${left_out}")
    message(FATAL_ERROR "the plain build made ${left_out}, which needs what it lacks")
  endif()
endforeach()
file(REMOVE_RECURSE "${TREE}")
message(STATUS "the plain build made the program and the render tool")
