/*
 * Runs the quoted-translation substitution on a copy of the text and appends a finding for each
 * change that alters bytes.
 */
#include "driver/rewrite_listing.h"

#include "driver/substitution.h"

void FindRewrites(const String& file, const String& text, std::vector<TFinding>* findings) {
  String result = text;
  std::vector<TTextChange> changes;
  SubstituteTranslations(&result, &changes);
  CTextPositions positions(text);
  // start and end index text, resultStart and resultEnd index result; the offsets drift apart once
  // lengths differ.
  for (const TTextChange& change : changes) {
    if (text.compare(change.start, change.end - change.start, result, change.resultStart,
                     change.resultEnd - change.resultStart) == 0) {
      continue;
    }
    // With the quotes, which the substitution keeps, on either side.
    TFinding finding{
        file,
        0,
        0,
        TFindingKind::kRewrite,
        text.substr(change.start - 1, change.end - change.start + 2),
        result.substr(change.resultStart - 1, change.resultEnd - change.resultStart + 2)};
    // Locates the opening quote: with start 11, offset 10.
    positions.At(change.start - 1, &finding.line, &finding.column);
    findings->push_back(std::move(finding));
  }
}
