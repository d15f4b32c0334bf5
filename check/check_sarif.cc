/*
 * Builds a SARIF log in three pieces that make valid JSON only when joined in order: SarifStart, a
 * SarifResult for each finding, then SarifEnd. The start declares a rule for each kind in kKinds
 * and leaves the results array open; each result refers to its rule by the id from RuleId. The end
 * closes the array, the run and the log, with the statistics as run properties when given.
 */
#include "check/check_sarif.h"

#include <cstdio>

namespace {

// SarifStart declares rules from this list alone, so a kind left out would give results whose
// ruleId has no rule.
const TFindingKind kKinds[] = {
    TFindingKind::kUntranslated, TFindingKind::kNewSentence, TFindingKind::kUntranslatable,
    TFindingKind::kTable,        TFindingKind::kUnused,      TFindingKind::kRewrite,
};

const char* KindDescription(TFindingKind kind) {
  switch (kind) {
    case TFindingKind::kUntranslated:
      return "A quoted Cyrillic literal outside tr().";
    case TFindingKind::kNewSentence:
      return "A tr() sentence that tr.csv does not hold.";
    case TFindingKind::kUntranslatable:
      return "A tr() sentence that no row of tr.csv can hold.";
    case TFindingKind::kTable:
      return "What the table reader says about a row of tr.csv.";
    case TFindingKind::kUnused:
      return "A row of tr.csv whose sentence no *.xml file calls.";
    case TFindingKind::kRewrite:
      return "A place that xmltr's rewrite mode would change.";
  }
  return "";
}

// A rule's id: the kind's name with a hyphen for its space.
String RuleId(TFindingKind kind) {
  String id = FindingKindName(kind);
  for (char& c : id) {
    if (c == ' ') c = '-';
  }
  return id;
}

// Percent-encodes byte by byte, so a two-byte Cyrillic letter becomes two escapes and "a b%.xml"
// becomes "a%20b%25.xml". A colon is escaped too, which keeps "a:b.xml" from reading as a URI with
// a scheme.
String UriOf(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  String uri;
  for (char c : path) {
    // Where char is signed, a byte past ASCII would be negative and b >> 4 would index before
    // kHex.
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~' || b == '/') {
      uri.push_back(c);
    } else if (b == '\\') {
      uri.push_back('/');
    } else {
      uri.push_back('%');
      uri.push_back(kHex[b >> 4]);
      uri.push_back(kHex[b & 15]);
    }
  }
  return uri;
}

}  // namespace

String SarifStart() {
  String log =
      "{\n"
      "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
      "  \"version\": \"2.1.0\",\n"
      "  \"runs\": [{\n"
      "    \"tool\": {\"driver\": {\n"
      "      \"name\": \"xmltr-check\",\n"
      "      \"version\": \"" XMLTR_VERSION
      "\",\n"
      "      \"rules\": [";
  bool first = true;
  for (TFindingKind kind : kKinds) {
    log += first ? "\n        " : ",\n        ";
    first = false;
    log += "{\"id\": " + JsonString(RuleId(kind)) +
           ", \"name\": " + JsonString(FindingKindName(kind)) +
           ", \"shortDescription\": {\"text\": " + JsonString(KindDescription(kind)) +
           "}, \"defaultConfiguration\": {\"level\": \"" +
           (IsAdvisory(kind) ? "warning" : "error") + "\"}}";
  }
  // Declares that columns count code points, so the finding's columns must count characters, not
  // UTF-8 bytes.
  log +=
      "\n      ]\n"
      "    }},\n"
      "    \"columnKind\": \"unicodeCodePoints\",\n"
      "    \"results\": [";
  return log;
}

String SarifResult(const TFinding& finding, std::string_view relative, bool first) {
  String message;
  if (finding.kind == TFindingKind::kRewrite) {
    // The message is escaped twice: a line feed becomes \n here, and JsonString then doubles the
    // backslash, so a reader of the log sees the two characters and not a line break.
    message =
        EscapeForLine(finding.text, false) + " -> " + EscapeForLine(finding.replacement, false);
  } else {
    message =
        String(FindingKindName(finding.kind)) + ": \"" + EscapeForLine(finding.text, true) + "\"";
  }
  // Three 20-digit numbers and the fixed text take 108 bytes with the terminator, so the region is
  // not cut short.
  char region[128];
  // SARIF's endColumn is exclusive, so the value goes in unchanged: "New" quoted at column 2 ends
  // at 7. Zero means no extent on the line, and endColumn is left out.
  const size_t end = EndColumn(finding);
  if (end != 0) {
    std::snprintf(region, sizeof region,
                  "{\"startLine\": %zu, \"startColumn\": %zu, \"endColumn\": %zu}", finding.line,
                  finding.column, end);
  } else {
    std::snprintf(region, sizeof region, "{\"startLine\": %zu, \"startColumn\": %zu}", finding.line,
                  finding.column);
  }
  return String(first ? "\n      " : ",\n      ") +
         "{\"ruleId\": " + JsonString(RuleId(finding.kind)) + ", \"level\": \"" +
         (IsAdvisory(finding.kind) ? "warning" : "error") +
         "\", \"message\": {\"text\": " + JsonString(message) +
         "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " +
         JsonString(UriOf(relative)) + "}, \"region\": " + region + "}}]}";
}

String SarifEnd(const TCheckStats* stats) {
  String end = "\n    ]";
  if (stats != nullptr) {
    char figures[96];
    std::snprintf(figures, sizeof figures, "\"sentences\": %zu, \"unused\": %zu", stats->sentences,
                  stats->unused);
    end += ",\n    \"properties\": {";
    end += figures;
    end += ", \"languages\": [";
    bool first = true;
    for (const TCheckStats::TLanguage& language : stats->languages) {
      if (!first) end += ", ";
      first = false;
      std::snprintf(figures, sizeof figures, ", \"translated\": %zu}", language.translated);
      // The name is appended to the string and not formatted into figures, so its length has no
      // bound to keep.
      end += "{\"language\": " + JsonString(language.name) + figures;
    }
    end += "]}";
  }
  return end + "\n  }]\n}\n";
}
