#include "check/check_output.h"

#include <cstdint>
#include <cstdio>
#include <set>

#include "text/code_page.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

// Calls `plain(start, size)` for each run of valid UTF-8 without control
// characters, double quotes or backslashes, `special(byte, valid)` for each
// of those in ASCII (valid) and each byte that is not part of valid UTF-8
// (not valid), and `c1(code)` for each C1 control character (U+0080 to
// U+009F, which some terminals take as escape sequences).
template <typename Plain, typename Special, typename C1>
void WalkUtf8(std::string_view bytes, Plain plain, Special special, C1 c1) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = data + bytes.size();
  const unsigned char* run = data;
  const unsigned char* at = data;
  while (at < end) {
    const unsigned char c = *at;
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
        plain(run, at - run);
        special(c, true);
        run = ++at;
      } else {
        ++at;
      }
      continue;
    }
    // DecodeUtf8 reads up to the NUL that ends a sequence, so decode from a
    // copy of at most four bytes.
    unsigned char sequence[5] = {};
    const size_t available = static_cast<size_t>(end - at) < 4 ? end - at : 4;
    for (size_t i = 0; i < available; ++i) sequence[i] = at[i];
    const unsigned char* cursor = sequence;
    uint32_t code = 0;
    const bool valid = DecodeUtf8(&cursor, &code, false);
    const size_t length = cursor - sequence;
    if (valid && code <= 0x9F) {
      plain(run, at - run);
      c1(code);
      at += length;
      run = at;
      continue;
    }
    if (valid) {
      at += length;
      continue;
    }
    plain(run, at - run);
    for (size_t i = 0; i < length; ++i) special(at[i], false);
    at += length;
    run = at;
  }
  plain(run, at - run);
}

}  // namespace

String EscapeForLine(std::string_view bytes, bool escapeDoubleQuote) {
  String out;
  out.reserve(bytes.size());
  WalkUtf8(
      bytes,
      [&out](const unsigned char* run, size_t size) {
        out.append(reinterpret_cast<const char*>(run), size);
      },
      [&out, escapeDoubleQuote](unsigned char c, bool valid) {
        if (valid && c == '"' && !escapeDoubleQuote) {
          out.push_back('"');
        } else if (valid && (c == '"' || c == '\\')) {
          out.push_back('\\');
          out.push_back(static_cast<char>(c));
        } else if (valid && c == '\n') {
          out.append("\\n");
        } else if (valid && c == '\r') {
          out.append("\\r");
        } else if (valid && c == '\t') {
          out.append("\\t");
        } else {
          out.append("\\x");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        }
      },
      [&out](uint32_t code) {
        // Its two bytes, as they would read back.
        out.append("\\xC2\\x");
        out.push_back(kHex[code >> 4]);
        out.push_back(kHex[code & 15]);
      });
  return out;
}

namespace {

// A line may start with a letter, a digit, "_" or any character past ASCII
// (escaped text holds only valid UTF-8 there); with `path`, with ".", "/" or
// "\\" too. Workflow commands and the like start with ASCII punctuation.
bool IsSafeStart(unsigned char c, bool path) {
  return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || (path && (c == '.' || c == '/' || c == '\\'));
}

// The columns of `bytes` as CTextPositions counts them, and whether they hold
// a line feed.
size_t Columns(std::string_view bytes, bool* multiline) {
  const String text(bytes.data(), bytes.size());
  CTextPositions positions(text);
  size_t line = 0;
  size_t column = 0;
  positions.At(text.size(), &line, &column);
  *multiline = line != 1;
  return column - 1;
}

// GitHub's escaping of a workflow command's message, and with `property` of
// a property's value.
String GithubEscape(std::string_view bytes, bool property) {
  String out;
  for (char c : bytes) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else if (property && c == ':') {
      out += "%3A";
    } else if (property && c == ',') {
      out += "%2C";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

String LineName(std::string_view path) {
  String name = EscapeForLine(path, false);
  // Decided on the name's own first byte: an escape starts with a backslash.
  if (path.empty() || !IsSafeStart(static_cast<unsigned char>(name[0]), true) ||
      (name[0] == '\\' && path[0] != '\\')) {
    name.insert(0, "./");
  }
  return name;
}

String FindingLine(const TFinding& finding) {
  char place[64];
  std::snprintf(place, sizeof place, ":%zu:%zu: ", finding.line, finding.column);
  String line = LineName(finding.file);
  line.append(place);
  if (finding.kind == TFindingKind::kRewrite) {
    line.append(EscapeForLine(finding.text, false));
    line.append(" -> ");
    line.append(EscapeForLine(finding.replacement, false));
  } else {
    line.append(FindingKindName(finding.kind));
    line.append(": \"");
    line.append(EscapeForLine(finding.text, true));
    line.push_back('"');
  }
  line.push_back('\n');
  return line;
}

String JsonString(std::string_view bytes) {
  String out = "\"";
  WalkUtf8(
      bytes,
      [&out](const unsigned char* run, size_t size) {
        out.append(reinterpret_cast<const char*>(run), size);
      },
      [&out](unsigned char c, bool valid) {
        if (!valid) {
          out.append("\xEF\xBF\xBD");  // U+FFFD
        } else if (c == '"' || c == '\\') {
          out.push_back('\\');
          out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
          out.append("\\n");
        } else if (c == '\r') {
          out.append("\\r");
        } else if (c == '\t') {
          out.append("\\t");
        } else {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        }
      },
      [&out](uint32_t code) {
        out.append("\\u00");
        out.push_back(kHex[code >> 4]);
        out.push_back(kHex[code & 15]);
      });
  out.push_back('"');
  return out;
}

String FindingJson(const TFinding& finding) {
  char place[96];
  std::snprintf(place, sizeof place, ", \"line\": %zu, \"column\": %zu, \"kind\": ", finding.line,
                finding.column);
  String object = "{\"file\": " + JsonString(finding.file) + place +
                  JsonString(FindingKindName(finding.kind)) +
                  ", \"text\": " + JsonString(finding.text);
  if (finding.kind == TFindingKind::kRewrite) {
    object += ", \"replacement\": " + JsonString(finding.replacement);
  }
  object.push_back('}');
  return object;
}

bool IsAdvisory(TFindingKind kind) {
  return kind != TFindingKind::kUntranslated && kind != TFindingKind::kNewSentence;
}

size_t EndColumn(const TFinding& finding) {
  if (finding.kind == TFindingKind::kTable || finding.kind == TFindingKind::kUnused) return 0;
  bool multiline = false;
  const size_t columns = Columns(finding.text, &multiline);
  if (multiline) return 0;
  // The quotes around the text, which kRewrite's text holds already.
  return finding.column + columns + (finding.kind == TFindingKind::kRewrite ? 0 : 2);
}

String FindingGithub(const TFinding& finding) {
  char place[96];
  std::snprintf(place, sizeof place, ",line=%zu,col=%zu", finding.line, finding.column);
  String command = IsAdvisory(finding.kind) ? "::warning file=" : "::error file=";
  command += GithubEscape(EscapeForLine(finding.file, false), true);
  command += place;
  const size_t end = EndColumn(finding);
  if (end != 0) command += ",endColumn=" + std::to_string(end - 1);
  command += ",title=";
  command += GithubEscape(String("xmltr-check ") + FindingKindName(finding.kind), true);
  command += "::";
  if (finding.kind == TFindingKind::kRewrite) {
    command += GithubEscape(
        EscapeForLine(finding.text, false) + " -> " + EscapeForLine(finding.replacement, false),
        false);
  } else {
    command += GithubEscape('"' + EscapeForLine(finding.text, true) + '"', false);
  }
  command += '\n';
  return command;
}

String StatsLines(const TCheckStats& stats) {
  String lines;
  char figures[96];
  for (const TCheckStats::TLanguage& language : stats.languages) {
    String name = EscapeForLine(language.name, true);
    if (name.empty() || !IsSafeStart(static_cast<unsigned char>(name[0]), false) ||
        name[0] != language.name[0]) {
      name = '"' + name + '"';
    }
    std::snprintf(figures, sizeof figures, ": %zu/%zu translated\n", language.translated,
                  stats.sentences);
    lines += name + figures;
  }
  std::snprintf(figures, sizeof figures, "unused: %zu/%zu\n", stats.unused, stats.sentences);
  return lines + figures;
}

String StatsJson(const TCheckStats& stats) {
  String objects;
  char figures[96];
  for (const TCheckStats::TLanguage& language : stats.languages) {
    std::snprintf(figures, sizeof figures, ", \"translated\": %zu, \"sentences\": %zu}",
                  language.translated, stats.sentences);
    objects += ",\n  {\"kind\": \"stats\", \"language\": " + JsonString(language.name) + figures;
  }
  std::snprintf(figures, sizeof figures,
                ",\n  {\"kind\": \"stats\", \"unused\": %zu, \"sentences\": %zu}", stats.unused,
                stats.sentences);
  return objects + figures;
}

void TFindingCounts::CountKind(TFindingKind kind) {
  switch (kind) {
    case TFindingKind::kUntranslated:
      ++untranslated;
      break;
    case TFindingKind::kNewSentence:
      ++newSentences;
      break;
    case TFindingKind::kUntranslatable:
      ++untranslatable;
      break;
    case TFindingKind::kTable:
      ++table;
      break;
    case TFindingKind::kUnused:
      ++unused;
      break;
    case TFindingKind::kRewrite:
      ++rewrites;
      break;
  }
}

void TFindingCounts::Count(const TFinding& finding) {
  CountKind(finding.kind);
  // A file's findings mostly come together.
  if (finding.file == lastFile_) return;
  lastFile_ = finding.file;
  if (filesSeen_.insert(finding.file).second) ++files;
}

void TFindingCounts::Add(const std::vector<TFinding>& findingsOfOneFile) {
  for (const TFinding& finding : findingsOfOneFile) CountKind(finding.kind);
  if (!findingsOfOneFile.empty()) ++files;
}

namespace {

String Counted(size_t count, const char* one, const char* many) {
  char text[64];
  std::snprintf(text, sizeof text, "%zu %s", count, count == 1 ? one : many);
  return text;
}

}  // namespace

String CheckSummary(const TFindingCounts& counts) {
  String summary = Counted(counts.untranslated, "untranslated", "untranslated") + ", " +
                   Counted(counts.newSentences, "new sentence", "new sentences");
  if (counts.untranslatable > 0) {
    summary += ", " + Counted(counts.untranslatable, "untranslatable", "untranslatable");
  }
  if (counts.table > 0) summary += ", " + Counted(counts.table, "table warning", "table warnings");
  if (counts.unused > 0) summary += ", " + Counted(counts.unused, "unused", "unused");
  summary += " in " + Counted(counts.files, "file", "files");
  if (counts.baseline > 0) summary += "; " + std::to_string(counts.baseline) + " in the baseline";
  return summary + "\n";
}

String RewriteSummary(const TFindingCounts& counts) {
  return Counted(counts.rewrites, "place", "places") + " in " +
         Counted(counts.files, "file", "files") + " would change\n";
}
