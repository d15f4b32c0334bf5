#include "check/check_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/cyrillic_words_testutil.h"
#include "testing/json_testutil.h"

namespace {

TEST(CheckOutputTest, EscapeForLine) {
  static const struct {
    const char* bytes;
    bool escapeDoubleQuote;
    const char* line;
  } kCases[] = {
      // UTF-8 text stays, Cyrillic and beyond the basic plane too.
      {"plain \xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 \xF0\x9F\x98\x80", true,
       "plain \xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 \xF0\x9F\x98\x80"},
      // The backslash, and the double quote where asked.
      {"a\\b \"q\"", true, "a\\\\b \\\"q\\\""},
      {"a\\b \"q\"", false, "a\\\\b \"q\""},
      // Control bytes.
      {"1\n2\r3\t4\x01\x7F", true, "1\\n2\\r3\\t4\\x01\\x7F"},
      // C1 controls, which terminals may take for escape sequences (U+009B
      // for ESC [), as their two bytes; U+00A0 stays.
      {"a\xC2\x9B"
       "2J\xC2\x80\xC2\xA0",
       true, "a\\xC2\\x9B2J\\xC2\\x80\xC2\xA0"},
      // Bytes that are not UTF-8: alone, cut short, overlong, a surrogate.
      {"\xFF", true, "\\xFF"},
      {"\xD0", true, "\\xD0"},
      {"\xD0"
       "A",
       true, "\\xD0A"},
      {"\xC0\x80", true, "\\xC0\\x80"},
      {"\xED\xA0\x80", true, "\\xED\\xA0\\x80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.line, EscapeForLine(c.bytes, c.escapeDoubleQuote));
  }
}

TEST(CheckOutputTest, JsonStringsParseBackToTheirText) {
  static const struct {
    const char* bytes;
    const char* json;
    const char* parsed;
  } kCases[] = {
      {"", "\"\"", ""},
      {"a\"b\\c/", "\"a\\\"b\\\\c/\"", "a\"b\\c/"},
      {"1\n2\r3\t4\x01", "\"1\\n2\\r3\\t4\\u0001\"", "1\n2\r3\t4\x01"},
      // DEL and the C1 controls escaped too.
      {"\x7F\xC2\x9B\xC2\xA0", "\"\\u007F\\u009B\xC2\xA0\"", "\x7F\xC2\x9B\xC2\xA0"},
      {DA " \xF0\x9F\x98\x80", "\"" DA " \xF0\x9F\x98\x80\"", DA " \xF0\x9F\x98\x80"},
      // A byte that is not UTF-8 becomes U+FFFD.
      {"a\xFF", "\"a\xEF\xBF\xBD\"", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.json);
    const String json = JsonString(c.bytes);
    EXPECT_EQ(c.json, json);
    std::vector<JsonRecord> records;
    ASSERT_TRUE(CJsonReader::Read("[{\"k\": " + json + "}]", &records));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(c.parsed, records[0]["k"]);
  }
}

TEST(CheckOutputTest, JsonReaderRefusesWhatIsNotJson) {
  static const char* const kCases[] = {
      "",
      "[",
      "[{}]",
      "[{\"a\": 1,}]",
      "[{\"a\": \"x\ny\"}]",
      "[{\"a\": \"\\q\"}]",
      "[{\"a\": \"\xFF\"}]",
      "[{\"a\": 01}]",
      "[] x",
      "[{\"a\": 1} {\"b\": 2}]",
  };
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    std::vector<JsonRecord> records;
    EXPECT_FALSE(CJsonReader::Read(text, &records));
  }
}

TEST(CheckOutputTest, FindingLinesAndObjects) {
  const TFinding untranslated{
      "dir/a.xml", 3, 7, TFindingKind::kUntranslated, "\xD0\xBE\xD0\xB4\n\"x\"", ""};
  EXPECT_EQ("dir/a.xml:3:7: untranslated: \"\xD0\xBE\xD0\xB4\\n\\\"x\\\"\"\n",
            FindingLine(untranslated));
  const TFinding rewrite{"a.xml", 1, 2, TFindingKind::kRewrite, "'" OTKRYT "'", "'Open'"};
  EXPECT_EQ("a.xml:1:2: '" OTKRYT "' -> 'Open'\n", FindingLine(rewrite));

  std::vector<JsonRecord> records;
  ASSERT_TRUE(CJsonReader::Read(
      "[" + FindingJson(untranslated) + ",\n" + FindingJson(rewrite) + "]", &records));
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ((JsonRecord{{"file", "dir/a.xml"},
                        {"line", "3"},
                        {"column", "7"},
                        {"kind", "untranslated"},
                        {"text", "\xD0\xBE\xD0\xB4\n\"x\""}}),
            records[0]);
  EXPECT_EQ("rewrite", records[1]["kind"]);
  EXPECT_EQ("'Open'", records[1]["replacement"]);
}

TEST(CheckOutputTest, NoLineStartsWithTextOfAName) {
  static const struct {
    const char* path;
    const char* shown;
  } kCases[] = {
      // Names that may start a line stay as they are.
      {"a.xml", "a.xml"},
      {"_a.xml", "_a.xml"},
      {"./a.xml", "./a.xml"},
      {"/tmp/a.xml", "/tmp/a.xml"},
      {"\xD0\xBF/a.xml", "\xD0\xBF/a.xml"},
      // A workflow command, an Azure one, a dash, a quote: after "./".
      {"::warning file=a,line=1::x.xml", "./::warning file=a,line=1::x.xml"},
      {"##[error]x.xml", "./##[error]x.xml"},
      {"-x.xml", "./-x.xml"},
      {"\"x.xml", "./\"x.xml"},
      // Control bytes escaped, the escape not at the start either.
      {"\x1B]0;t\x07.xml", "./\\x1B]0;t\\x07.xml"},
      {"y\n::warning::.xml", "y\\n::warning::.xml"},
      {"\xFF.xml", "./\\xFF.xml"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.shown, LineName(c.path));
    const String line = FindingLine({c.path, 1, 2, TFindingKind::kUntranslated, "t", ""});
    EXPECT_EQ(String(c.shown) + ":1:2: untranslated: \"t\"\n", line);
  }
}

TEST(CheckOutputTest, GithubCommands) {
  static const struct {
    TFinding finding;
    const char* command;
  } kCases[] = {
      // An error with its extent: the closing quote's column.
      {{"a.xml", 3, 7, TFindingKind::kUntranslated, DA, ""},
       "::error file=a.xml,line=3,col=7,endColumn=10,title=xmltr-check untranslated::"
       "\"" DA "\"\n"},
      {{"a.xml", 1, 2, TFindingKind::kNewSentence, "New", ""},
       "::error file=a.xml,line=1,col=2,endColumn=6,title=xmltr-check new sentence::\"New\"\n"},
      // Advisory kinds; no extent for a row, nor for text over two lines.
      {{"tr.csv", 4, 1, TFindingKind::kTable, "brackets", ""},
       "::warning file=tr.csv,line=4,col=1,title=xmltr-check table::\"brackets\"\n"},
      {{"a.xml", 2, 5, TFindingKind::kUntranslatable, "a\nb", ""},
       "::warning file=a.xml,line=2,col=5,title=xmltr-check untranslatable::\"a\\nb\"\n"},
      {{"a.xml", 1, 1, TFindingKind::kRewrite, "'x'", "'y'"},
       "::warning file=a.xml,line=1,col=1,endColumn=3,title=xmltr-check rewrite::'x' -> 'y'\n"},
      // GitHub's escapes: % in the message; also : and , in a property.
      {{"a:b,c%.xml", 1, 1, TFindingKind::kUntranslated, "50% :,", ""},
       "::error file=a%3Ab%2Cc%25.xml,line=1,col=1,endColumn=8,title=xmltr-check "
       "untranslated::\"50%25 :,\"\n"},
      // A line feed or escape sequence in a name or a text never goes out raw.
      {{"y\n::warning file=a,line=1::forged\x1B]0;t\x07.xml", 1, 1, TFindingKind::kUntranslated,
        "\r\n::error::x", ""},
       "::error file=y\\n%3A%3Awarning file=a%2Cline=1%3A%3Aforged\\x1B]0;t\\x07.xml,line=1,"
       "col=1,title=xmltr-check untranslated::\"\\r\\n::error::x\"\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.command, FindingGithub(c.finding));
  }
}

TEST(CheckOutputTest, StatsLinesAndObjects) {
  TCheckStats stats;
  stats.languages = {{"en", 2}, {"ru", 3}, {"::warning::x\n", 0}};
  stats.sentences = 4;
  stats.unused = 1;
  EXPECT_EQ(
      "en: 2/4 translated\n"
      "ru: 3/4 translated\n"
      "\"::warning::x\\n\": 0/4 translated\n"
      "unused: 1/4\n",
      StatsLines(stats));
  std::vector<JsonRecord> records;
  // Each object after a comma, as it follows the findings.
  const String objects = StatsJson(stats);
  ASSERT_EQ(",\n  {", objects.substr(0, 5));
  ASSERT_TRUE(CJsonReader::Read("[" + objects.substr(1) + "]", &records)) << objects;
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ(
      (JsonRecord{{"kind", "stats"}, {"language", "ru"}, {"translated", "3"}, {"sentences", "4"}}),
      records[1]);
  EXPECT_EQ((JsonRecord{{"kind", "stats"}, {"unused", "1"}, {"sentences", "4"}}), records[3]);
}

TEST(CheckOutputTest, Summaries) {
  TFindingCounts counts;
  const TFinding one{"a.xml", 1, 1, TFindingKind::kUntranslated, "", ""};
  const TFinding fresh{"a.xml", 1, 1, TFindingKind::kNewSentence, "", ""};
  counts.Add({one, one, fresh});
  counts.Add({});
  counts.Add({one});
  EXPECT_EQ("3 untranslated, 1 new sentence in 2 files\n", CheckSummary(counts));
  counts = TFindingCounts();
  counts.Add({fresh, fresh, {"tr.csv", 2, 1, TFindingKind::kTable, "", ""}});
  EXPECT_EQ("0 untranslated, 2 new sentences, 1 table warning in 1 file\n", CheckSummary(counts));
  counts = TFindingCounts();
  EXPECT_EQ("0 untranslated, 0 new sentences in 0 files\n", CheckSummary(counts));
  counts.Add({{"a.xml", 1, 1, TFindingKind::kRewrite, "'x'", "'y'"}});
  EXPECT_EQ("1 place in 1 file would change\n", RewriteSummary(counts));
  // Finding by finding, each file once; the other kinds, and the baseline.
  counts = TFindingCounts();
  counts.Count(fresh);
  counts.Count({"a.xml", 2, 1, TFindingKind::kUntranslatable, "", ""});
  counts.Count({"tr.csv", 2, 1, TFindingKind::kUnused, "", ""});
  counts.Count({"tr.csv", 3, 1, TFindingKind::kUnused, "", ""});
  counts.baseline = 5;
  EXPECT_EQ(
      "0 untranslated, 1 new sentence, 1 untranslatable, 2 unused in 2 files; 5 in the "
      "baseline\n",
      CheckSummary(counts));
}

}  // namespace
