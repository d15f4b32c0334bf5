/*
 * Checks the finding output against exact expected text: escaped strings first, then whole
 * findings, then summary lines made from counts. JSON output also goes through CJsonReader, which
 * takes an array of objects and fills one record of member names and texts for each. One test
 * hands that reader malformed input, since parsing back proves little with a reader that accepts
 * anything. Cyrillic is spelled as UTF-8 bytes, so the cases do not depend on the encoding of the
 * source.
 */
#include "driver/check_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/json_testutil.h"

namespace {

TEST(CheckOutputTest, EscapeForLine) {
  // The case "\xD0" "A" is written as two literals because a hex escape takes in every hex digit
  // after it: "\xD0A" would be one escape, not the byte D0 and a letter.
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
    // Kept apart from `bytes` because the way back can lose something: in the last case FF goes in
    // and the three bytes of U+FFFD come out.
    const char* parsed;
  } kCases[] = {
      {"", "\"\"", ""},
      {"a\"b\\c/", "\"a\\\"b\\\\c/\"", "a\"b\\c/"},
      {"1\n2\r3\t4\x01", "\"1\\n2\\r3\\t4\\u0001\"", "1\n2\r3\t4\x01"},
      {"\xD0\x94\xD0\xB0 \xF0\x9F\x98\x80", "\"\xD0\x94\xD0\xB0 \xF0\x9F\x98\x80\"",
       "\xD0\x94\xD0\xB0 \xF0\x9F\x98\x80"},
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

// The reader is stricter than JSON in one case: an object without members, [{}], is expected to be
// refused too.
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
  const TFinding rewrite{"a.xml",
                         1,
                         2,
                         TFindingKind::kRewrite,
                         "'\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C'",
                         "'Open'"};
  // No quotes are added around a rewrite's two texts: the finding already carries them.
  EXPECT_EQ("a.xml:1:2: '\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C' -> 'Open'\n",
            FindingLine(rewrite));

  std::vector<JsonRecord> records;
  ASSERT_TRUE(CJsonReader::Read(
      "[" + FindingJson(untranslated) + ",\n" + FindingJson(rewrite) + "]", &records));
  ASSERT_EQ(2u, records.size());
  // Comparing the whole record also proves that a finding of another kind than kRewrite has no
  // replacement member.
  EXPECT_EQ((JsonRecord{{"file", "dir/a.xml"},
                        {"line", "3"},
                        {"column", "7"},
                        {"kind", "untranslated"},
                        {"text", "\xD0\xBE\xD0\xB4\n\"x\""}}),
            records[0]);
  EXPECT_EQ("rewrite", records[1]["kind"]);
  EXPECT_EQ("'Open'", records[1]["replacement"]);
}

TEST(CheckOutputTest, Summaries) {
  TFindingCounts counts;
  const TFinding one{"a.xml", 1, 1, TFindingKind::kUntranslated, "", ""};
  const TFinding fresh{"a.xml", 1, 1, TFindingKind::kNewSentence, "", ""};
  // Files are counted by calls of Add with at least one finding, not by path. Here 2 untranslated
  // and 1 new sentence make file 1, the empty list changes nothing, and the last call makes 3
  // untranslated and file 2, though both name a.xml.
  counts.Add({one, one, fresh});
  counts.Add({});
  counts.Add({one});
  EXPECT_EQ("3 untranslated, 1 new sentence in 2 files\n", CheckSummary(counts));
  counts = TFindingCounts();
  // Two paths in one call still count as one file. The table part shows up only now that its count
  // is not zero.
  counts.Add({fresh, fresh, {"tr.csv", 2, 1, TFindingKind::kTable, "", ""}});
  EXPECT_EQ("0 untranslated, 2 new sentences, 1 table warning in 1 file\n", CheckSummary(counts));
  counts = TFindingCounts();
  EXPECT_EQ("0 untranslated, 0 new sentences in 0 files\n", CheckSummary(counts));
  counts.Add({{"a.xml", 1, 1, TFindingKind::kRewrite, "'x'", "'y'"}});
  EXPECT_EQ("1 place in 1 file would change\n", RewriteSummary(counts));
}

}  // namespace
