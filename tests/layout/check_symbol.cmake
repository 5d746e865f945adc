# Fails unless the program PROGRAM defines the symbol SYMBOL exactly when EXPECTED is ON.
#   cmake -DNM=nm -DPROGRAM=file -DSYMBOL=name -DEXPECTED=ON|OFF -P check_symbol.cmake
execute_process(COMMAND "${NM}" --defined-only "${PROGRAM}" OUTPUT_VARIABLE symbols
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${PROGRAM}")
endif()
if(symbols MATCHES "[ \t][A-Za-z][ \t]${SYMBOL}\n")
  set(found ON)
else()
  set(found OFF)
endif()
if(NOT found STREQUAL EXPECTED)
  message(FATAL_ERROR "${PROGRAM} defines ${SYMBOL}: ${found}, wanted ${EXPECTED}")
endif()
message(STATUS "${PROGRAM} defines ${SYMBOL}: ${found}")
