# Renders a manual page as plain text with groff, failing on any warning:
#   cmake -DGROFF=<groff> -DPAGE=<page> -DTEXT=<text file> -P render_manual.cmake
execute_process(COMMAND ${GROFF} -ww -man -Tascii -P-cbou ${PAGE}
                OUTPUT_FILE ${TEXT} ERROR_VARIABLE warnings RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  file(REMOVE ${TEXT})
  message(FATAL_ERROR "groff did not render ${PAGE} cleanly (${result}):\n${warnings}")
endif()
