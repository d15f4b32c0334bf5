# Copies a text file with CR LF line ends, as Windows editors expect:
#   cmake -DIN=<file> -DOUT=<file> -P crlf_text.cmake
# Line ends that are CR LF already stay as they are.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
