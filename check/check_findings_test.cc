#include "check/check_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/tr_factory.h"
#include "testing/cyrillic_words_testutil.h"

namespace {

TEST(CheckFindingsTest, ColumnsCountEachByteOutsideValidUtf8AsOne) {
  static const struct {
    const char* line;  // The finding's quote is at its end.
    size_t column;
  } kCases[] = {
      // ASCII, then code points of two, three and four bytes.
      {"ab'", 3},
      {"\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80'", 4},
      // Stray continuation bytes, each one column.
      {"\x80\xBF'", 3},
      {"a\xD0\xB6\x80'", 4},
      // Sequences cut short, overlong, or a surrogate: a column a byte.
      {"\xD0'", 2},
      {"\xE2\x82'", 3},
      {"\xC0\x80'", 3},
      {"\xED\xA0\x80'", 4},
      // Bytes that never start UTF-8.
      {"\xFE\xFF'", 3},
      // A tab and a carriage return count one each.
      {"\t\r'", 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const String text = String("x\n") + c.line + "tail";
    CTextPositions positions(text);
    size_t line = 0, column = 0;
    positions.At(text.find('\''), &line, &column);
    EXPECT_EQ(2u, line);
    EXPECT_EQ(c.column, column);
  }
}

TEST(CheckFindingsTest, TextPositionsCountLinesAndCodePoints) {
  // ж takes two bytes, \xFF is not UTF-8, \r counts like any character.
  const String text =
      "ab\n\xD0\xB6\xFF"
      "c\r\nd";
  static const struct {
    size_t offset;
    size_t line;
    size_t column;
  } kCases[] = {
      {0, 1, 1},
      {2, 1, 3},
      {3, 2, 1},
      {5, 2, 2},
      {6, 2, 3},
      {7, 2, 4},
      {9, 3, 1},
      // Backwards, then past the end.
      {3, 2, 1},
      {99, 3, 2},
  };
  CTextPositions positions(text);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.offset);
    size_t line = 0, column = 0;
    positions.At(c.offset, &line, &column);
    EXPECT_EQ(c.line, line);
    EXPECT_EQ(c.column, column);
  }
}

std::string Describe(const TFinding& f) {
  return std::string(f.file) + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) +
         ": " + FindingKindName(f.kind) + ": " + std::string(f.text);
}

TEST(CheckFindingsTest, FindsEachKindAtItsOpeningQuote) {
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  table->AddSentence("Known");
  const String text =
      // Double quotes; a known and a new sentence.
      "<a t=\"" PRIVET
      "\" c=\"tr('Known')\" "
      "d=\"tr('New')\"/>\n"
      // A character of two bytes first; single quotes; a call with a space
      // before its quote is both untranslated and a new sentence.
      "\xD0\xB6 <b x='\xD0\x81\xD0\xB6' y=tr( '" DA
      "')>\n"
      // A literal over two lines.
      "<c y=\"\xD0\xBE\xD0\xB4\xD0\xB8\xD0\xBD\n\xD0\xB4\xD0\xB2\xD0\xB0\"/>\n"
      // A Cyrillic sentence in tr("...") is no untranslated literal.
      "<d z=tr(\"" OTMENA
      "\")/>\n"
      "</root>\n";
  std::vector<TFinding> findings;
  FindInFile("f.xml", text, *table, &findings);
  std::vector<std::string> described;
  for (const TFinding& f : findings) described.push_back(Describe(f));
  EXPECT_EQ(
      (std::vector<std::string>{
          "f.xml:1:6: untranslated: " PRIVET,
          "f.xml:1:37: new sentence: New",
          "f.xml:2:8: untranslated: \xD0\x81\xD0\xB6",
          "f.xml:2:19: untranslated: " DA,
          "f.xml:2:19: new sentence: " DA,
          "f.xml:3:6: untranslated: \xD0\xBE\xD0\xB4\xD0\xB8\xD0\xBD\n\xD0\xB4\xD0\xB2\xD0\xB0",
          "f.xml:5:9: new sentence: " OTMENA,
      }),
      described);
  table->ClearForTest();
}

TEST(CheckFindingsTest, UntranslatedTextIsCutAtItsFirstNul) {
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  static const char kText[] = "x='\xD0\x94\0\xD0\xB0' tail";
  const String text(std::string(kText, sizeof kText - 1));
  std::vector<TFinding> findings;
  FindInFile("f.xml", text, *table, &findings);
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ("\xD0\x94", findings[0].text);
}

TEST(CheckFindingsTest, SentencesNoRowCanHoldAreUntranslatable) {
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  table->GetLanguage("en");
  table->AddSentence("Known");
  // A line feed outside brackets, then one inside them; a known sentence
  // stays silent, whatever its form.
  const String text =
      "<a t=\"tr('One\nTwo')\"/>\n"
      "<b t=\"tr('(One\nTwo)')\" u=\"tr('Known')\"/>\n";
  std::vector<TFinding> findings;
  std::vector<String> used;
  FindInFile(
      "f.xml", text, *table, [&findings](const TFinding& f) { findings.push_back(f); },
      [&used](const String& sentence) { used.push_back(sentence); });
  std::vector<std::string> described;
  for (const TFinding& f : findings) described.push_back(Describe(f));
  EXPECT_EQ((std::vector<std::string>{
                "f.xml:1:10: untranslatable: One\nTwo",
                "f.xml:3:10: new sentence: (One\nTwo)",
            }),
            described);
  EXPECT_EQ(std::vector<String>{"Known"}, used);
  table->ClearForTest();
}

TEST(CheckFindingsTest, NestedCallsComeOutInOrderOfTheirQuotes) {
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  table->GetLanguage("en");
  // Calls inside calls, and literals between them.
  const String text = "tr('(tr('(x' '\xD0\x94' tr('y')";
  std::vector<TFinding> findings;
  FindInFile("f.xml", text, *table, &findings);
  std::vector<size_t> columns;
  for (const TFinding& f : findings) columns.push_back(f.column);
  ASSERT_FALSE(columns.empty());
  for (size_t k = 1; k < columns.size(); ++k) EXPECT_LE(columns[k - 1], columns[k]) << k;
  table->ClearForTest();
}

// Once the stop query says so (the output cannot be written), no more
// findings are handed over, whichever kind would come next; before, the same
// findings in the same order.
TEST(CheckFindingsTest, StopQueryEndsTheFindingsAtOnce) {
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  table->GetLanguage("en");
  const String text = "tr('a') '\xD0\x94' tr('b') '\xD0\x96' tr('c')";
  std::vector<TFinding> all;
  FindInFile("f.xml", text, *table, &all);
  ASSERT_EQ(5u, all.size());
  for (size_t wanted = 0; wanted <= all.size(); ++wanted) {
    SCOPED_TRACE(wanted);
    std::vector<TFinding> found;
    FindInFile(
        "f.xml", text, *table, [&found](const TFinding& f) { found.push_back(f); }, nullptr,
        [&found, wanted] { return found.size() >= wanted; });
    ASSERT_EQ(wanted, found.size());
    for (size_t k = 0; k < wanted; ++k) {
      EXPECT_EQ(all[k].column, found[k].column) << k;
      EXPECT_EQ(all[k].text, found[k].text) << k;
    }
  }
  table->ClearForTest();
}

TEST(CheckFindingsTest, TableWarningsSitAtTheirLines) {
  std::vector<TFinding> findings;
  AddTableFindings("ui/tr.csv",
                   {{TTableWarning::kDuplicated, 4, "Save"}, {TTableWarning::kUnbalanced, 7, ""}},
                   &findings);
  ASSERT_EQ(2u, findings.size());
  EXPECT_EQ("ui/tr.csv:4:1: table: Duplicated item: \"Save\"", Describe(findings[0]));
  EXPECT_EQ("ui/tr.csv:7:1: table: brackets out of balance; the row is read on its own",
            Describe(findings[1]));
}

}  // namespace
