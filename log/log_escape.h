#ifndef XMLTR_LOG_LOG_ESCAPE_H_
#define XMLTR_LOG_LOG_ESCAPE_H_

// What keeps a log line one line on the reader's screen: the bytes that would
// drive a terminal, or start a line of their own, are written as escapes.
//
// An escape is a C escape (\a \b \t \n \v \f \r) or \xHH with two lowercase
// hex digits per byte: ESC is \x1b, U+009B is \xc2\x9b. Escapes are printable
// ASCII, so text escaped once passes a second escaping unchanged. Backslashes
// themselves are left alone.

#include <cstddef>
#include <string>

// Every message is escaped on its way out (CKoLog::Print): its terminal
// controls are ESC, every other C0 control but TAB, CR and LF (a sentence or
// literal keeps its line feeds), and, in UTF-8 text, the C1 controls U+0080
// to U+009F (C2 80 to C2 9F). In windows-1251 text, bytes 0x80 to 0x9F are
// letters and signs, and stay.
enum class TLogEncoding { kUtf8, kCp1251 };

// Escapes the terminal controls of [text, text + size) into `out`, a buffer of
// `outSize` bytes (at least 1), and returns the length written before the NUL
// that always ends it. What does not fit is left out, never half an escape.
size_t EscapeTerminalControls(const char* text, size_t size, TLogEncoding encoding, char* out,
                              size_t outSize);

// Whether EscapeTerminalControls would change the text.
bool HoldsTerminalControls(const char* text, size_t size, TLogEncoding encoding);

// A file name as a log line shows it: every C0 control (line feeds and tabs
// too), DEL and the C1 range escaped. The C1 range is U+0080 to U+009F in
// UTF-8, and a byte 0x80 to 0x9F that no valid UTF-8 sequence holds. Callers
// pass names through this before they go into a message:
//   LogPrint(trLog, kLogMessage, "Process %s", LogName(path).c_str());
std::string LogName(const char* name);

#endif  // XMLTR_LOG_LOG_ESCAPE_H_
