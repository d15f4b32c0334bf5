#ifndef XMLTR_CHECK_REWRITE_LISTING_H_
#define XMLTR_CHECK_REWRITE_LISTING_H_

#include <vector>

#include "check/check_findings.h"
#include "text/string_helpers.h"

// Adds a kRewrite finding for each place where rewrite mode would write
// `text` differently, in order: SubstituteTranslations' places, each taken
// with the quote byte on either side (two places that share a quote byte make
// one), at the opening quote's line and column in `text`. `text` is left as
// it is.
//
// Replacing, in `text`, the finding's `text` at its place by its
// `replacement`, for every finding, gives exactly the bytes rewrite mode
// writes. Places whose bytes would stay the same are left out.
void FindRewrites(const String& file, const String& text, std::vector<TFinding>* findings);

#endif  // XMLTR_CHECK_REWRITE_LISTING_H_
