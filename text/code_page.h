#ifndef XMLTR_TEXT_CODE_PAGE_H_
#define XMLTR_TEXT_CODE_PAGE_H_

#include <cstdint>

// Size of the caller's output buffer of both conversions.
constexpr int kCodePageBufferSize = 4096;

// Converts NUL-terminated windows-1251 text to UTF-8 into `output`, a buffer
// of kCodePageBufferSize bytes. Returns the bytes written, NUL included, or 0
// when the text does not fit (more than 4095 bytes, or a UTF-8 form of more
// than 4095 bytes); output then holds an empty text.
int Cp1251ToUtf8(const char* text, char* output);

// Converts NUL-terminated UTF-8 text to windows-1251 into `output`, a buffer
// of kCodePageBufferSize bytes. A character the code page lacks, and each
// invalid UTF-8 sequence, becomes "?"; a character past U+FFFF becomes "??",
// one for each of its UTF-16 code units, as in the system's own conversion on
// Windows. Returns the bytes written, NUL
// included, or 0 when the text does not fit (more than 4095 UTF-16 code
// units; a character past U+FFFF counts two); output then holds an empty text.
int Utf8ToCp1251(const char* text, char* output);

// Decodes the UTF-8 character at *text into *c and moves past it. False for
// an invalid sequence: *text then moves past its longest start that could
// begin a valid character (at least one byte). Surrogates (U+D800..U+DFFF in
// three bytes) are valid only when `surrogates` is set. Must not be called on
// the final NUL.
bool DecodeUtf8(const unsigned char** text, uint32_t* c, bool surrogates);

#endif  // XMLTR_TEXT_CODE_PAGE_H_
