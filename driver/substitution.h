#ifndef XMLTR_DRIVER_SUBSTITUTION_H_
#define XMLTR_DRIVER_SUBSTITUTION_H_

#include "files/string_helpers.h"

struct TTrLanguage;

// The language whose translations rewrite mode puts back to their sentences
// ("ru"); set by the driver before the first file.
extern TTrLanguage* rewriteLanguage;

// Replaces, in place, every quoted translation of rewriteLanguage ('T' or
// "T") by the same quotes around its sentence, pair after pair in list order.
void SubstituteTranslations(String* text);

// Replaces every occurrence of `pattern` in *text, left to right and without
// overlap, by `replacement`; inserted text is not searched again.
void ReplaceAll(String* text, const String& pattern, const String& replacement);

#endif  // XMLTR_DRIVER_SUBSTITUTION_H_
