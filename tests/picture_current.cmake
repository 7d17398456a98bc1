# Whether PICTURE is what PROGRAM draws from RUN at CAPACITIES.
execute_process(COMMAND ${PROGRAM} ${RUN} ${CAPACITIES} OUTPUT_VARIABLE drawn RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
file(READ ${PICTURE} kept)
if(NOT drawn STREQUAL kept)
  message(FATAL_ERROR "${PICTURE} is not what ${PROGRAM} draws from ${RUN}: remake it with\n  ${PROGRAM} ${RUN} ${CAPACITIES} > ${PICTURE}")
endif()
