#include "check/rewrite_listing.h"

#include "rewrite/substitution.h"

void FindRewrites(const String& file, const String& text, std::vector<TFinding>* findings) {
  String result = text;
  std::vector<TTextChange> changes;
  SubstituteTranslations(&result, &changes);
  // The places that differ, each with the quotes around it, which the
  // substitution keeps; places that share a quote ('T'T' with both replaced)
  // become one.
  std::vector<TTextChange> places;
  for (const TTextChange& change : changes) {
    if (text.compare(change.start, change.end - change.start, result, change.resultStart,
                     change.resultEnd - change.resultStart) == 0) {
      continue;
    }
    const TTextChange quoted = {change.start - 1, change.end + 1, change.resultStart - 1,
                                change.resultEnd + 1};
    if (!places.empty() && places.back().end > quoted.start) {
      places.back().end = quoted.end;
      places.back().resultEnd = quoted.resultEnd;
    } else {
      places.push_back(quoted);
    }
  }
  CTextPositions positions(text);
  for (const TTextChange& place : places) {
    // Two that became one may undo each other: one added a quote at its end
    // that the other took from its start.
    if (text.compare(place.start, place.end - place.start, result, place.resultStart,
                     place.resultEnd - place.resultStart) == 0) {
      continue;
    }
    TFinding finding{file,
                     0,
                     0,
                     TFindingKind::kRewrite,
                     text.substr(place.start, place.end - place.start),
                     result.substr(place.resultStart, place.resultEnd - place.resultStart)};
    positions.At(place.start, &finding.line, &finding.column);
    findings->push_back(std::move(finding));
  }
}
