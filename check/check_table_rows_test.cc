#include "check/check_table_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "table/tr_factory.h"

namespace {

TEST(CheckTableRowsTest, SentenceFitsTableAsTheWriterKeepsIt) {
  static const struct {
    const char* sentence;
    bool fits;
  } kCases[] = {
      // Plain sentences, quotes and commas inside them.
      {"Save", true},
      {"Yes, no", true},
      {"It's \"quoted\"", true},
      // Brackets that do not balance get a closing cell.
      {"Thanks :)", true},
      {"(a", true},
      // A line feed inside brackets is kept; outside them it is not.
      {"(One\nTwo)", true},
      {"One\nTwo", false},
      // An odd double quote is kept; an empty sentence is not.
      {"a \" b", true},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(c.fits, SentenceFitsTable(c.sentence, 2));
  }
}

// What collect mode does with each: the writer's warnings are the reference.
TEST(CheckTableRowsTest, AgreesWithTheWriter) {
  const char* const kSentences[] = {"Save", "Thanks :)", "One\nTwo", "(One\nTwo)", "a \" b",
                                    "C:\\", "x,\"y",     "((\n",     "a\" (\n",    "\"\n\"",
                                    ")\n(", "\\\",\n",   "a\r\nb"};
  CTrFactory* table = CTrFactory::Instance();
  for (const char* sentence : kSentences) {
    SCOPED_TRACE(sentence);
    table->ClearForTest();
    ASSERT_TRUE(table->Load("origin,en,ru\n,English,Russian\n"));
    table->AddSentence(sentence);
    String text;
    std::vector<TTableWarning> warnings;
    ASSERT_TRUE(table->Format(&text, &warnings));
    bool kept = true;
    for (const TTableWarning& w : warnings) {
      if (w.kind == TTableWarning::kSentenceNotKept) kept = false;
    }
    EXPECT_EQ(kept, SentenceFitsTable(sentence, 2));
  }
  table->ClearForTest();
}

// Every short sentence of bytes that matter to the reader, line feeds, double
// quotes and backslashes among them, against the writer.
TEST(CheckTableRowsTest, AgreesWithTheWriterOnEveryShortSentence) {
  static const char kBytes[] = "a(),' \n\"\\";
  const size_t count = sizeof kBytes - 1;
  CTrFactory* table = CTrFactory::Instance();
  size_t notKept = 0;
  for (size_t length = 1; length <= 4; ++length) {
    size_t total = 1;
    for (size_t k = 0; k < length; ++k) total *= count;
    for (size_t n = 0; n < total; ++n) {
      String sentence;
      for (size_t k = 0, rest = n; k < length; ++k, rest /= count) sentence += kBytes[rest % count];
      table->ClearForTest();
      ASSERT_TRUE(table->Load("origin,en,ru\n,English,Russian\n"));
      table->AddSentence(sentence);
      String text;
      std::vector<TTableWarning> warnings;
      ASSERT_TRUE(table->Format(&text, &warnings));
      bool kept = true;
      for (const TTableWarning& w : warnings) {
        if (w.kind == TTableWarning::kSentenceNotKept) kept = false;
      }
      notKept += kept ? 0 : 1;
      ASSERT_EQ(kept, SentenceFitsTable(sentence, 2)) << testing::PrintToString(sentence);
    }
  }
  EXPECT_GT(notKept, 0u);
  table->ClearForTest();
}

TEST(CheckTableRowsTest, RowsAtTheirLines) {
  // A row over two lines, an empty line, a row whose first cell is empty.
  const String text =
      "origin,en\n"
      ",English\n"
      "\"(a\nb)\",\"x\"\n"
      "\n"
      "\"Save\",\"\"\n"
      ",\"Open\"\n";
  std::vector<std::pair<std::string, size_t>> rows;
  ForEachTableRow(
      text, [&rows](const String& sentence, size_t line) { rows.emplace_back(sentence, line); });
  EXPECT_EQ((std::vector<std::pair<std::string, size_t>>{{"(a\nb)", 3}, {"Save", 6}, {"Open", 7}}),
            rows);
}

}  // namespace
