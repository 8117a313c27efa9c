# Builds the headless link program and runs it: a core module that refers to a widget symbol
# fails the link, and one whose static initialisation needs a widget application fails the run.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target TavrelHeadlessLink
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "The core modules do not link without Qt Widgets")
endif()
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "The headless program linked from the core modules failed: ${ran}")
endif()
