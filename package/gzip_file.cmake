# Compresses a file as Debian wants it (gzip -9n: best compression, no name or
# time stamp inside, so the same input gives the same bytes):
#   cmake -DGZIP=<gzip> -DIN=<file> -DOUT=<file.gz> -P gzip_file.cmake
execute_process(COMMAND ${GZIP} -9n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${GZIP} could not compress ${IN} (${result})")
endif()
