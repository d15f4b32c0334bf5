#include "table/table_reader.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "table/table_contents_testutil.h"
#include "table/tr_factory.h"

namespace {

using namespace std::string_literals;

TEST(SplitTextTest, CutsAsTheTableFileNeeds) {
  static const struct {
    const char* text;
    char separator;
    bool trim;
    bool keepEmpty;
    int result;
    std::vector<String> pieces;
  } kCases[] = {
      {nullptr, ',', true, true, 0, {}},
      // Empty pieces, also after a trailing separator, count only when kept.
      {"", ',', false, true, 1, {""}},
      {"", ',', false, false, 0, {}},
      {"a,", ',', false, true, 2, {"a", ""}},
      {"\n\na\n\nb\n", '\n', false, false, 2, {"a", "b"}},
      // Trimming takes bytes up to 0x20 at both ends, and nothing inside.
      {" a b ,\t\r", ',', true, true, 2, {"a b", ""}},
      {" a ,b", ',', false, true, 2, {" a ", "b"}},
      // Parentheses, counted over the whole text, hold separators; quotes do not.
      {"f(a,b),c", ',', false, true, 2, {"f(a,b)", "c"}},
      {"a),b(,c", ',', false, true, 2, {"a),b(", "c"}},
      {"\"a,b\",c", ',', false, true, 3, {"\"a", "b\"", "c"}},
      // Out of balance at the end: the unfinished piece is dropped.
      {"a,(b,c", ',', false, true, -1, {"a"}},
      {"a\nb)\nc", '\n', false, false, -1, {"a"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
    std::vector<String> pieces{"stale"};
    EXPECT_EQ(c.result, SplitText(c.text, c.separator, c.trim, c.keepEmpty, &pieces));
    EXPECT_EQ(c.pieces, pieces);
  }
}

struct TableReaderTest : testing::Test {
  void SetUp() override { table->ClearForTest(); }
  void TearDown() override { table->ClearForTest(); }
  CTrFactory* table = CTrFactory::Instance();
};

TEST_F(TableReaderTest, Parse) {
  static const struct {
    std::string text;
    bool accepted;
    std::string dump;
  } kCases[] = {
      // Rejected: fewer than two lines, a header of one cell, caption counts
      // that differ from the header's.
      {"", false, ""},
      {"origin,en,ru", false, ""},
      {"\n\r\n\n", false, ""},
      {"origin\n,", false, ""},
      {"origin,en\n,English,", false, ""},
      {"origin,en,ru\n,English", false, ""},
      // Accepted without data rows; an empty caption stands for the name; the
      // first "en" column is the default, a quoted "en" is another name.
      {"\n\norigin,ru,\"en\",en\n,,Q,English\n\n", true, "\nru(ru):\n\"en\"(Q):\nen(English)*:"},
      // CR LF reads like LF.
      {"origin,en,ru\r\n,English,\r\n\"a\",\"x\",\"y\"\r\n \r\n\"b\",\"z\"\r\n", true,
       "[a][b]\nen(English)*: a=x b=z\nru(ru): a=y"},
      // Commas inside quotes or brackets do not cut; spaces around quotes go;
      // an unquoted cell keeps its spaces; a lone quote is empty.
      {"origin,en\n,\n\"a,b\",\"x,y\"\nf(1,2),[3,4]\n  \"s\"  ,  \"t\" \nu , v\nw,\"\n", true,
       "[a,b][f(1,2)][s][u ][w]\nen(en)*: a,b=x,y f(1,2)=[3,4] s=t u = v w="},
      // Quotes inside a value stay as they are, backslashes too.
      {"origin,en\n,\n\"say \"\"hi\"\"\",\"a\\\"b\"\n", true,
       "[say \"\"hi\"\"]\nen(en)*: say \"\"hi\"\"=a\\\"b"},
      // A row of commas adds nothing; a cell of spaces is a sentence.
      {"origin,en\n,\n,,,\n   ,x\n", true, "[   ]\nen(en)*:    =x"},
      // An empty first cell: the sentence comes from column 2, and column 3
      // goes to column 3's language.
      {"origin,en,ru\n,,\n,\"s\",\"t\"\n", true, "[s]\nen(en)*:\nru(ru): s=t"},
      // Extra cells are ignored; missing ones leave no pair; empty ones do.
      {"origin,en,ru\n,,\n\"a\",\"1\",\"2\",\"3\"\n\"b\",\"4\"\n\"c\",\"\",\n\"d\"\n", true,
       "[a][b][c][d]\nen(en)*: a=1 b=4 c=\nru(ru): a=2"},
      // A sentence twice: one sentence, the later row's cells win.
      {"origin,en,ru\n,,\n\"a\",\"1\",\"2\"\n\"b\",\"3\"\n\"a\",\"4\"\n", true,
       "[a][b]\nen(en)*: a=4 b=3\nru(ru): a=2"},
      // A line feed inside a cell's quotes or brackets, where the row's
      // parentheses do not balance yet, stays in the cell; a line whose
      // parentheses balance is unaffected.
      {"origin,en,ru\n,,\n\"f(a,\nb)\",\"x\"\nf(1,\r\n2),\"(y\n\",)\n\"f(x)\",\"g\"\n", true,
       "[f(a,\nb)][f(1,\r\n2)][f(x)]\nen(en)*: f(a,\nb)=x f(1,\r\n2)=(y\n f(x)=g\nru(ru): "
       "f(1,\r\n2)=)"},
      // The text ends at its first NUL.
      {"origin,en\n,\n\"a\",\"x\"\0\n\"b\",\"y\""s, true, "[a]\nen(en)*: a=x"},
      // One name in two columns: one language; the later column's caption
      // (empty: the name) and cells win.
      {"origin,en,en\n,E,\n\"a\",\"1\",\"2\"\n\"b\",\"3\"\n", true, "[a][b]\nen(en)*: a=2 b=3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    table->ClearForTest();
    EXPECT_EQ(c.accepted, table->Load(c.text));
    EXPECT_EQ(c.dump, Dump(*table));
  }
}

// A row whose parentheses do not balance, so that the line would run on into
// the rows after it, is read on its own, with a warning naming its line; the
// lines after it are read as if it were not there.
TEST_F(TableReaderTest, ReadsAnUnbalancedRowOnItsOwn) {
  static const struct {
    std::string text;
    std::string dump;
    std::vector<size_t> lines;  // Of the rows read on their own.
  } kCases[] = {
      // Never balanced again: the row, and every row after it.
      {"origin,en\n,\n\"a\",\"x\"\n\"Thanks :)\",\"Спасибо :)\"\n\"b\",\"y\"",
       "[a][Thanks :)][b]\nen(en)*: a=x Thanks :)=Спасибо :) b=y",
       {4}},
      // Balanced again by a later row: the rows between are not joined to it,
      // and the later row is read on its own too. Line numbers count empty
      // lines and CR LF line ends.
      {"origin,en,ru\r\n,,\r\n\r\n\"a)\",\"x\"\r\n\"b\",\"y\"\n\"(c\",\"z\"\n\"f(x)\",\"g\"\n",
       "[a)][b][(c][f(x)]\nen(en)*: a)=x b=y (c=z f(x)=g\nru(ru):",
       {4, 6}},
      {"origin,en\n,\n\"(beta\",\"x\"\n\"b\",\"y\"\n\"Sad :-)\",\"z\"",
       "[(beta][b][Sad :-)]\nen(en)*: (beta=x b=y Sad :-)=z",
       {3, 5}},
      // A line feed in a cell, then the text ends out of balance: the row is
      // read up to its first line end.
      {"origin,en\n,\n\"a(\nb\",\"x\"", "[\"a(][b\",\"x\"]\nen(en)*:", {3}},
      // An unquoted cell whose ")" has no "(" runs to the line's end.
      {"origin,en\n,\na),x\n(b,y\n", "[a),x][(b,y]\nen(en)*:", {3, 4}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    table->ClearForTest();
    std::vector<TTableWarning> warnings;
    EXPECT_TRUE(table->Load(c.text, &warnings));
    EXPECT_EQ(c.dump, Dump(*table));
    std::vector<size_t> lines;
    for (const TTableWarning& warning : warnings) {
      EXPECT_EQ(TTableWarning::kUnbalanced, warning.kind);
      lines.push_back(warning.line);
    }
    EXPECT_EQ(c.lines, lines);
  }
  const TTableWarning warning{TTableWarning::kUnbalanced, 7, String()};
  EXPECT_EQ("tr.csv:7: brackets out of balance; the row is read on its own",
            TableWarningText(warning, "tr.csv"));
}

// What older versions read well reads the same, without a warning: a row
// whose parentheses never close more than they opened, and balance at a
// line's end, is read whole, line feeds between its cells and all.
TEST_F(TableReaderTest, ReadsRowsAsOlderVersionsDid) {
  static const struct {
    std::string text;
    std::string dump;
  } kCases[] = {
      // A line feed between cells while a bracket is open.
      {"origin,en,ru\n,,\n\"Open (\",\n\"Открыть)\"\n\"b\",\"\",\"y\"",
       "[Open (][b]\nen(en)*: Open (=Открыть) b=\nru(ru): b=y"},
      {"origin,en,ru\n,,\n\"Open (\",\"\",\n\"Открыть)\"\n",
       "[Open (]\nen(en)*: Open (=\nru(ru): Open (=Открыть)"},
      // What the writer of older versions wrote for a translation with an
      // odd quote inside brackets that hold a line feed.
      {"origin,en,ru\n,,\n\"Diagonal (\nscreen)\",\"\",\"Диагональ "
       "(10\"\nэкрана)\"\n\"b\",\"\",\"y\"",
       "[Diagonal (\nscreen)][b]\nen(en)*: Diagonal (\nscreen)= b=\nru(ru): Diagonal "
       "(\nscreen)=Диагональ (10\"\nэкрана) b=y"},
      // The writer's cell that balances a row is no cell of the row.
      {"origin,en,ru\n,,\n\"Thanks :)\",\"\",\"Спасибо :)\",((\n\"b\",\"\",\"y\"",
       "[Thanks :)][b]\nen(en)*: Thanks :)= b=\nru(ru): Thanks :)=Спасибо :) b=y"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    table->ClearForTest();
    std::vector<TTableWarning> warnings;
    EXPECT_TRUE(table->Load(c.text, &warnings));
    EXPECT_EQ(c.dump, Dump(*table));
    EXPECT_EQ(0u, warnings.size());
  }
}

// A hand edit costs at most its own row, and a warning names its line.
TEST_F(TableReaderTest, HandEditCostsAtMostItsRow) {
  static const struct {
    std::string text;
    bool accepted;
    std::string dump;
    std::vector<std::string> warnings;
  } kCases[] = {
      // A line feed between two rows deleted: the second row's cells fall
      // past the last column.
      {"origin,en,ru\n,,\n\"a\",\"\",\"x\"\"b\",\"\",\"y\"\n\"c\",\"\",\"z\"",
       true,
       "[a][c]\nen(en)*: a= c=\nru(ru): a=x\"\"b c=z",
       {"tr.csv:3: more cells than languages; the cells past the last column are ignored"}},
      // A header as a spreadsheet exports it: the quotes stay in the names.
      {"origin,\"en\",ru\n,,\n\"a\",\"\",\"x\"",
       true,
       "[a]\n\"en\"(\"en\"): a=\nru(ru): a=x",
       {"tr.csv:1: language name \"en\" in quotes; the quotes are part of the name"}},
      // A stray bracket in the caption row costs the captions, not the rows
      // after it, a row with a line feed in its brackets among them.
      {"origin,en,ru\n,English,ru)\n\"a\",\"\",\"x\"\n\"f(a,\nb)\",\"\",\"g\"\n\"c\",\"\",\"z\"",
       true,
       "[a][f(a,\nb)][c]\nen(en)*: a= f(a,\nb)= c=\nru(ru): a=x f(a,\nb)=g c=z",
       {"tr.csv:2: brackets out of balance; the row is read on its own"}},
      {"origin,en,ru\n,(,\n\"a\",\"\",\"x\"\n\"c)\",\"\",\"z)\"\n\"d\",\"\",\"w\"",
       true,
       "[a][c)][d]\nen(en)*: a= c)= d=\nru(ru): a=x c)=z) d=w",
       {"tr.csv:2: brackets out of balance; the row is read on its own",
        "tr.csv:4: brackets out of balance; the row is read on its own"}},
      {"origin,en,ru\n,(,\n\"a\",\"\",\"x\"\n\"c)\",\"\",\"z\"\n\"d\",\"\",\"w\"",
       true,
       "[a][c)][d]\nen(en)*: a= c)= d=\nru(ru): a=x c)=z d=w",
       {"tr.csv:2: brackets out of balance; the row is read on its own",
        "tr.csv:4: brackets out of balance; the row is read on its own"}},
      {"origin,en,ru\n,,\"a (\",\"b\"\n\"a\",\"\",\"x\"",
       true,
       "[a]\nen(en)*: a=\nru(ru): a=x",
       {"tr.csv:2: brackets out of balance; the row is read on its own"}},
      // A header out of balance cannot be read; its line is named.
      {"origin,en,ru)\n,,\n\"a\",\"\",\"x\"\n\"b (\",\"\",\"y\"\n",
       false,
       "",
       {"tr.csv:1: brackets out of balance; the row is read on its own"}},
      // So is one that balances only on a later line, when the rows it took
      // in leave no caption row of its width.
      {"\norigin,en,ru (\n,English,Русский)\n",
       false,
       "",
       {"tr.csv:2: brackets out of balance; the row is read on its own"}},
      {"origin,en,ru (\n)\n\"a\",\"x\"\n",
       false,
       "",
       {"tr.csv:1: brackets out of balance; the row is read on its own"}},
      {"origin (\n,en)\n,\n",
       false,
       "",
       {"tr.csv:1: brackets out of balance; the row is read on its own"}},
      // One bracket of the writer's balancing cell lost, before a row with a
      // line feed in its brackets: only the damaged row is named.
      {"origin,en,ru\n,,\n\"Sad :) :)\",\"\",\"Грустно :) :)\",(\n\"f(a,\nb)\",\"\",\"g\"\n"
       "\"c\",\"\",\"z\"",
       true,
       "[Sad :) :)][f(a,\nb)][c]\nen(en)*: Sad :) :)= f(a,\nb)= c=\nru(ru): Sad :) :)=Грустно "
       ":) :) f(a,\nb)=g c=z",
       {"tr.csv:3: brackets out of balance; the row is read on its own"}},
      {"origin,en,ru\n,,\n\"Open ( (\",\"\",\"Открыть ( (\",)\n\"f(a,\nb)\",\"\",\"g\"\n"
       "\"c\",\"\",\"z\"",
       true,
       "[Open ( (][f(a,\nb)][c]\nen(en)*: Open ( (= f(a,\nb)= c=\nru(ru): Open ( (=Открыть ( "
       "( f(a,\nb)=g c=z",
       {"tr.csv:3: brackets out of balance; the row is read on its own"}},
      // A row that would balance only with the rows after it, their cells
      // falling past the last column, is read on its own as before.
      {"origin,en,ru\n,,\n\"Open (\",\"\",\"Открыть (\"\n\"b\",\"\",\"y\"\n\"c)\",\"\",\"z)\"",
       true,
       "[Open (][b][c)]\nen(en)*: Open (= b= c)=\nru(ru): Open (=Открыть ( b=y c)=z)",
       {"tr.csv:3: brackets out of balance; the row is read on its own",
        "tr.csv:5: brackets out of balance; the row is read on its own"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    table->ClearForTest();
    std::vector<TTableWarning> warnings;
    EXPECT_EQ(c.accepted, table->Load(c.text, &warnings));
    EXPECT_EQ(c.dump, Dump(*table));
    std::vector<std::string> texts;
    for (const TTableWarning& warning : warnings) {
      texts.push_back(TableWarningText(warning, "tr.csv"));
    }
    EXPECT_EQ(c.warnings, texts);
  }
}

TEST_F(TableReaderTest, CollectsCharacters) {
  static const struct {
    std::string translation;
    std::set<uint32_t> charset;
  } kCases[] = {
      {"plain", {}},
      {"Дом", {0xD094, 0xD0BE, 0xD0BC}},
      {"€ €", {0xE282AC}},
      {"\xF0\x9F\x98\x80", {0xF09F9880}},
      // A lone continuation byte is a character of its own.
      {"a\x85\xBF", {0x85, 0xBF}},
      // The lead byte says how many bytes follow, whatever they are; only
      // the low 32 bits are kept.
      {"\xC3\x41", {0xC341}},
      {"\xFF\x01\x02\x03\x04\x05\x06\x07", {0x04050607}},
      // A character cut by the value's end is not taken.
      {"\xD0\x94\xD0", {0xD094}},
      {"\xE2\x82", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.translation));
    table->ClearForTest();
    ASSERT_TRUE(table->Load("origin,ru\n,\n\"s\",\"" + c.translation + "\""));
    EXPECT_EQ(c.charset, table->front().charset);
  }
}

TEST_F(TableReaderTest, CharsetOfAllIsEmptied) {
  ASSERT_TRUE(table->Load(
      "origin,ru,de,en\n,,,\n\"Я\",\"Я\",\"Ä\",\"Ж\"\n\"_CHARSET\",\"ALL\",\"ALL \",\"AL\"\n"));
  EXPECT_EQ(std::set<uint32_t>{}, table->FindLanguage("ru")->charset);
  EXPECT_EQ(std::set<uint32_t>{0xC384}, table->FindLanguage("de")->charset);
  EXPECT_EQ(std::set<uint32_t>{0xD096}, table->FindLanguage("en")->charset);
  EXPECT_EQ("_CHARSET", table->sentences.back());
}

TEST_F(TableReaderTest, WarnsOfEachDuplicatedSentence) {
  table->AddSentence("kept");
  std::vector<TTableWarning> warnings;
  ASSERT_TRUE(
      table->Load("origin,en\n,\n\"kept\",\"1\"\n\"new\",\"2\"\n\n\"new\",\"3\"\n", &warnings));
  std::vector<std::string> texts;
  std::vector<size_t> lines;
  for (const TTableWarning& warning : warnings) {
    texts.push_back(TableWarningText(warning, "tr.csv"));
    lines.push_back(warning.line);
  }
  EXPECT_EQ((std::vector<std::string>{"Duplicated item: \"kept\"", "Duplicated item: \"new\""}),
            texts);
  EXPECT_EQ((std::vector<size_t>{3, 6}), lines);
  EXPECT_EQ((std::list<String>{"kept", "new"}), table->sentences);
}

// A file with a language named twice, a row that a later one repeats, a row
// whose brackets never balance, a sentence in a later column, and the row
// that empties a character set.
const char kAwkwardTable[] =
    "origin,en,ru,de,ru\n,English,,Deutsch,Russisch\n"
    "\"a\",\"A\",\"\u0430\",\"Ah\",\"\u0430\u0430\"\n"
    "\"b (\",\"B\",\"\u0431\",\"\",\"\"\n"
    ",\"c\",\"\u0432\"\n"
    "\"_CHARSET\",\"\",\"\",\"ALL\"\n"
    "\"a\",\"A2\",\"\",\"Ah2\"\n";

std::vector<std::string> WarningTexts(const std::vector<TTableWarning>& warnings) {
  std::vector<std::string> texts;
  for (const TTableWarning& warning : warnings)
    texts.push_back(TableWarningText(warning, "tr.csv"));
  return texts;
}

// Read in two halves, with a sentence and a language gained in between, the
// table ends as a reading in one go and the same gains leave it.
TEST_F(TableReaderTest, ReadsInTwoHalvesAsInOneGo) {
  const String text = kAwkwardTable;
  std::vector<TTableWarning> oneGoWarnings;
  ASSERT_TRUE(table->Load(text, &oneGoWarnings));
  table->AddSentence("gained");
  table->GetLanguage("xx");
  const TTableContents expected = ContentsOf(*table);
  const std::set<uint32_t> ruCharset = table->FindLanguage("ru")->charset;
  ASSERT_FALSE(ruCharset.empty());

  table->ClearForTest();
  std::vector<TTableWarning> warnings;
  ASSERT_TRUE(table->LoadSentences(text, &warnings));
  EXPECT_EQ(WarningTexts(oneGoWarnings), WarningTexts(warnings));
  EXPECT_EQ(2u, warnings.size());
  EXPECT_TRUE(table->FindLanguage("ru")->translations.empty());
  table->AddSentence("gained");
  table->GetLanguage("xx");
  table->ReadTranslations(text);
  EXPECT_EQ(Dump(expected), Dump(*table));
  EXPECT_EQ(ruCharset, table->FindLanguage("ru")->charset);
  EXPECT_TRUE(table->FindLanguage("de")->charset.empty());  // Emptied by _CHARSET.

  table->ClearForTest();
  EXPECT_FALSE(table->LoadSentences("origin\n"));
}

// Each way of reading asks the stop query before each row, and gives up,
// false, once it says so; else it reads as without it.
TEST_F(TableReaderTest, StopRequestEndsTheReadingBetweenRows) {
  const String text = "origin,en\n,English\n\"a\",\"x\"\n\"b\",\"y\"\n\"c\"\n";
  ASSERT_TRUE(table->Load(text));
  const std::string whole = Dump(*table);
  const std::function<bool(const std::function<bool()>&)> kReadings[] = {
      [&](const std::function<bool()>& stop) { return table->Load(text, nullptr, nullptr, stop); },
      [&](const std::function<bool()>& stop) { return table->LoadSentences(text, nullptr, stop); },
      [&](const std::function<bool()>& stop) {
        return table->LoadSentences(text) && table->ReadTranslations(text, stop);
      },
  };
  for (const auto& reading : kReadings) {
    for (int n = 1; n <= 3; ++n) {
      table->ClearForTest();
      int asked = 0;
      EXPECT_FALSE(reading([&] { return ++asked >= n; }));
      EXPECT_EQ(n, asked);
    }
    table->ClearForTest();
    EXPECT_TRUE(reading([] { return false; }));
  }
  EXPECT_EQ(whole, Dump(*table));
}

// Reading one language's translations: the table as a full reading leaves
// it, with the other languages' pairs left out; the same warnings.
TEST_F(TableReaderTest, ReadsOneLanguageAsAFullReadingDoes) {
  const String text = kAwkwardTable;
  std::vector<TTableWarning> fullWarnings;
  ASSERT_TRUE(table->Load(text, &fullWarnings));
  TTableContents expected = ContentsOf(*table);
  for (TTableContents::TColumn& column : expected.languages) {
    if (column.name != "ru") column.pairs.clear();
  }
  table->ClearForTest();
  std::vector<TTableWarning> warnings;
  ASSERT_TRUE(table->Load(text, &warnings, "ru"));
  EXPECT_EQ(Dump(expected), Dump(*table));
  EXPECT_EQ(WarningTexts(fullWarnings), WarningTexts(warnings));
  EXPECT_EQ(2u, warnings.size());  // The unbalanced row, the repeated one.
  EXPECT_FALSE(table->FindLanguage("ru")->charset.empty());
}

}  // namespace
