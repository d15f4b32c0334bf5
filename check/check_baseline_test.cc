#include "check/check_baseline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_output.h"
#include "testing/cyrillic_words_testutil.h"

namespace {

TFinding At(const char* file, size_t line, TFindingKind kind, const char* text) {
  return {file, line, 1, kind, text, ""};
}

TEST(CheckBaselineTest, CoversRecordedFindingsByFileKindAndTextAsOftenAsRecorded) {
  const TFinding untranslated = At("a.xml", 3, TFindingKind::kUntranslated, DA);
  const TFinding fresh = At("a.xml", 5, TFindingKind::kNewSentence, "New\n\"x\"\x01");
  // The baseline as --format=json writes it, figures of --stats included.
  const String json = "[\n  " + FindingJson(untranslated) + ",\n  " + FindingJson(untranslated) +
                      ",\n  " + FindingJson(fresh) +
                      ",\n  {\"kind\": \"stats\", \"unused\": 1, \"sentences\": 2}\n]\n";
  static const struct {
    TFinding finding;
    bool covered;
  } kCases[] = {
      // Another line: still covered, twice as recorded, then no more.
      {At("a.xml", 9, TFindingKind::kUntranslated, DA), true},
      {At("a.xml", 1, TFindingKind::kUntranslated, DA), true},
      {At("a.xml", 3, TFindingKind::kUntranslated, DA), false},
      // Escaped bytes read back to the same text.
      {At("a.xml", 5, TFindingKind::kNewSentence, "New\n\"x\"\x01"), true},
      // Another file, kind or text is not covered.
      {At("b.xml", 3, TFindingKind::kUntranslated, DA), false},
      {At("a.xml", 3, TFindingKind::kNewSentence, DA), false},
      {At("a.xml", 3, TFindingKind::kUntranslated, "\xD0\x94"), false},
  };
  CBaseline baseline;
  ASSERT_TRUE(baseline.Read(json));
  EXPECT_EQ(3u, baseline.Size());
  for (const auto& c : kCases) {
    SCOPED_TRACE(FindingLine(c.finding));
    EXPECT_EQ(c.covered, baseline.Covers(c.finding));
  }
}

TEST(CheckBaselineTest, RefusesWhatIsNotAnArrayOfObjects) {
  static const char* const kTexts[] = {
      "",
      "{}",
      "[",
      "[{]",
      "[{\"file\": }]",
      "[1]",
      "[{\"a\": \"b\"}] x",
      "[{\"a\": \"\\q\"}]",
      "[{\"a\": \"\\ud800\"}]",
      "[{\"a\": \"\x01\"}]",
      // A finding, then an error: nothing of it is kept.
      "[{\"file\": \"a.xml\", \"kind\": \"untranslated\", \"text\": \"x\"}, 1]",
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    CBaseline baseline;
    ASSERT_TRUE(
        baseline.Read("[{\"file\": \"b.xml\", \"kind\": \"untranslated\", \"text\": \"y\"}]"));
    EXPECT_FALSE(baseline.Read(text));
    EXPECT_EQ(0u, baseline.Size());
    EXPECT_TRUE(baseline.Recorded().empty());
    EXPECT_FALSE(baseline.Covers(At("a.xml", 1, TFindingKind::kUntranslated, "x")));
  }
  CBaseline empty;
  EXPECT_TRUE(empty.Read(" [ ] \n"));
  EXPECT_FALSE(empty.Covers(At("a.xml", 1, TFindingKind::kUntranslated, "x")));
}

}  // namespace
