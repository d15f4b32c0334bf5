#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "files/testutil.h"
#include "gtest/gtest.h"
#include "table/table_contents_testutil.h"
#include "table/tr_factory.h"
#include "testing/stop_query_testutil.h"

namespace {

struct TableWriterTest : testing::Test {
  void SetUp() override {
    table->ClearForTest();
    dir.CreateAndEnter("xmltr-table-writer");
  }
  void TearDown() override {
    dir.Cleanup();
    table->ClearForTest();
  }
  // The bytes Save writes, or "<failed>".
  std::string Saved() {
    if (!table->Save("tr.tr.csv")) return "<failed>";
    return ReadTestFile("tr.tr.csv");
  }
  CTrFactory* table = CTrFactory::Instance();
  ScopedTempDir dir;
};

TEST_F(TableWriterTest, WritesTheTableFileFormat) {
  static const struct {
    std::vector<std::pair<const char*, const char*>> languages;  // Name, caption.
    std::vector<const char*> sentences;
    std::vector<std::tuple<const char*, const char*, const char*>> pairs;  // Language, pair.
    std::string expected;
  } kCases[] = {
      // One pair: the other language's cell is empty; no line feed at the end.
      {{{"en", "en"}, {"ru", "ru"}},
       {"s"},
       {{"ru", "s", "t"}},
       "origin,en,ru\n,en,ru\n\"s\",\"\",\"t\""},
      // A cell that repeats its sentence is written empty.
      {{{"en", "English"}}, {"s"}, {{"en", "s", "s"}}, "origin,en\n,English\n\"s\",\"\""},
      // Sentences without any pair come after the others, even from the front;
      // an empty translation is a pair.
      {{{"en", "en"}, {"ru", "ru"}},
       {"a", "b", "c", "d"},
       {{"en", "b", "x"}, {"ru", "c", ""}},
       "origin,en,ru\n,en,ru\n\"b\",\"x\",\"\"\n\"c\",\"\",\"\"\n\"a\",\"\",\"\"\n\"d\",\"\",\"\""},
      // Without sentences the caption row ends the file.
      {{{"en", "English"}, {"de", "Deutsch"}}, {}, {}, "origin,en,de\n,English,Deutsch"},
      {{}, {"s"}, {}, "origin\n\n\"s\""},
      // Nothing is escaped, and no byte is taken as a format.
      {{{"en", "e,n"}},
       {"say \"hi\", ok", "100%s %d"},
       {{"en", "say \"hi\", ok", "\"x\""}, {"en", "100%s %d", "%n"}},
       "origin,en\n,e,n\n\"say \"hi\", ok\",\"\"x\"\"\n\"100%s %d\",\"%n\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    table->ClearForTest();
    for (const auto& language : c.languages)
      table->GetLanguage(language.first)->caption = language.second;
    for (const char* sentence : c.sentences) table->AddSentence(sentence);
    for (const auto& pair : c.pairs) {
      table->FindLanguage(std::get<0>(pair))->SetTranslation(std::get<1>(pair), std::get<2>(pair));
    }
    EXPECT_EQ(c.expected, Saved());
  }
}

TEST_F(TableWriterTest, LanguageAndSentencesAddedAfterLoadingComeLast) {
  ASSERT_TRUE(table->Load("origin,en\n,English\n\"a\",\"x\"\n\"b\"\n"));
  table->GetLanguage("ru");
  table->AddSentence("new");
  EXPECT_EQ("origin,en,ru\n,English,ru\n\"a\",\"x\",\"\"\n\"b\",\"\",\"\"\n\"new\",\"\",\"\"",
            Saved());
}

TEST_F(TableWriterTest, WritesLongTextWhole) {
  std::string sentence;
  while (sentence.size() < 10000) sentence += "Длинный текст, ";
  sentence.resize(10000);
  const std::string translation(12000, 't');
  table->GetLanguage("ru")->SetTranslation(sentence, translation);
  table->AddSentence(sentence);
  EXPECT_EQ("origin,ru\n,ru\n\"" + sentence + "\",\"" + translation + "\"", Saved());
}

TEST_F(TableWriterTest, StopRequestEndsTheFormattingBetweenRows) {
  table->GetLanguage("ru")->SetTranslation("a", "x");
  for (const char* sentence : {"a", "b", "c"}) table->AddSentence(sentence);
  String whole;
  ASSERT_TRUE(table->Format(&whole));
  // Asked to stop at the n-th question; the work is done before the tenth.
  const int n = RunsUntilNotStopped(
      [&](const std::function<bool()>& stop) {
        String text;
        if (!table->Format(&text, nullptr, stop)) return false;
        EXPECT_EQ(whole, text);
        return true;
      },
      9);
  // A question a row at least.
  EXPECT_GT(n, 3);
}

TEST_F(TableWriterTest, ReportsAFailedWrite) {
  table->AddSentence("s");
  EXPECT_FALSE(table->Save("missing/tr.tr.csv"));
  EXPECT_EQ(std::vector<std::string>{}, FolderNames("."));
}

TEST_F(TableWriterTest, RefusesTextHoldingANul) {
  // A reader of the file stops at its first NUL, and a sentence or a cell
  // formatted with %s would end there: such a table is not written at all.
  const String withNul(std::string("a\0b", 3));
  static const char* const kPlaces[] = {"sentence", "translation", "name", "caption"};
  for (const std::string place : kPlaces) {
    SCOPED_TRACE(place);
    table->ClearForTest();
    TTrLanguage* language = table->GetLanguage(place == "name" ? withNul : String("en"));
    if (place == "caption") language->caption = withNul;
    const String sentence = place == "sentence" ? withNul : String("s");
    table->AddSentence(sentence);
    language->SetTranslation(sentence, place == "translation" ? withNul : String("t"));
    WriteTestFile("tr.tr.csv", "old");
    EXPECT_FALSE(table->Save("tr.tr.csv"));
    EXPECT_EQ("old", ReadTestFile("tr.tr.csv"));
    EXPECT_EQ(std::vector<std::string>{"tr.tr.csv"}, FolderNames("."));
  }
}

// Sentences and translations that the plain form of a row does not carry:
// each is written in a form the reader takes back unchanged, or, where none
// exists, left out with a warning; every other row stays as it was.
TEST_F(TableWriterTest, KeepsAwkwardTextOrSaysWhy) {
  static const struct {
    const char* sentence;
    const char* en;  // Null: no pair.
    const char* ru;
    TTableWarning::Kind warning;  // kDuplicated: none.
    const char* readEn;           // The pairs read back; null: none.
    const char* readRu;
  } kRows[] = {
      // The parentheses balanced by a cell past the last column.
      {"1) Choose a file", "", "1) Выберите файл", TTableWarning::kDuplicated, "",
       "1) Выберите файл"},
      {"Thanks :-))", nullptr, "Спасибо :)", TTableWarning::kDuplicated, "", "Спасибо :)"},
      {"Sad :-( face", nullptr, nullptr, TTableWarning::kDuplicated, "", ""},
      {"(beta", "(beta", "(бета", TTableWarning::kDuplicated, "", "(бета"},
      // A line feed inside the sentence's own brackets; CR, quotes, brackets
      // and commas.
      {"f(a,\nb)", "", "ф(а,\nб)", TTableWarning::kDuplicated, "", "ф(а,\nб)"},
      {"Say \"hi\", [x] {y}\r", "it's", "Скажи \"привет\"", TTableWarning::kDuplicated, "it's",
       "Скажи \"привет\""},
      // A cell ending in a backslash, unquoted; an odd quote in the last
      // non-empty cell, which then ends the row.
      {"Path", "C:\\", "Путь", TTableWarning::kDuplicated, "C:\\", "Путь"},
      {"Size", "5\"", "", TTableWarning::kDuplicated, "5\"", nullptr},
      // An odd quote after a backslash does not open a quoted stretch, so its
      // row is whole.
      {"5\\\" wide", "", "5\\\" шириной", TTableWarning::kDuplicated, "", "5\\\" шириной"},
      // An odd quote in the sentence: the sentence alone, after every other
      // row (the translated ones first), and its translations lost.
      {"5\" floppy", nullptr, nullptr, TTableWarning::kDuplicated, nullptr, nullptr},
      {"3\" disk", "", "3\" диск", TTableWarning::kTranslationsNotKept, nullptr, nullptr},
      // Three odd quotes: the sentence alone, without quotes, which the
      // reader then takes whole.
      {"Choose 5\", 7\" or 10\"", "", "Выберите 5\", 7\" или 10\"",
       TTableWarning::kTranslationsNotKept, nullptr, nullptr},
      {"Pick 1\", 2\" or 3\"", nullptr, nullptr, TTableWarning::kDuplicated, nullptr, nullptr},
      // A line feed outside brackets ends a line: a translation holding one
      // is lost (the others stay), a sentence holding one has no row, nor
      // has one with an odd quote and a lone bracket, nor the empty one.
      {"Two lines", "", "Строка\nстрока", TTableWarning::kTranslationsNotKept, "", ""},
      {"Hello", "Hi\nthere", "Привет", TTableWarning::kTranslationsNotKept, "", "Привет"},
      {"Line one\r\nLine two", nullptr, nullptr, TTableWarning::kSentenceNotKept, nullptr, nullptr},
      {"5\" (approx", nullptr, nullptr, TTableWarning::kSentenceNotKept, nullptr, nullptr},
      {"", nullptr, nullptr, TTableWarning::kSentenceNotKept, nullptr, nullptr},
      {"Plain", "", "Просто", TTableWarning::kDuplicated, "", "Просто"},
  };
  table->GetLanguage("en");
  table->GetLanguage("ru");
  for (const auto& row : kRows) {
    table->AddSentence(row.sentence);
    if (row.en != nullptr) table->FindLanguage("en")->SetTranslation(row.sentence, row.en);
    if (row.ru != nullptr) table->FindLanguage("ru")->SetTranslation(row.sentence, row.ru);
  }
  String text;
  std::vector<TTableWarning> warnings;
  ASSERT_TRUE(table->Format(&text, &warnings));
  EXPECT_EQ(
      "origin,en,ru\n,en,ru\n"
      "\"1) Choose a file\",\"\",\"1) Выберите файл\",((\n"
      "\"Thanks :-))\",\"\",\"Спасибо :)\",(((\n"
      "\"(beta\",\"\",\"(бета\",))\n"
      "\"f(a,\nb)\",\"\",\"ф(а,\nб)\"\n"
      "\"Say \"hi\", [x] {y}\r\",\"it's\",\"Скажи \"привет\"\"\n"
      "\"Path\",C:\\,\"Путь\"\n"
      "\"Size\",\"5\"\"\n"
      "\"5\\\" wide\",\"\",\"5\\\" шириной\"\n"
      "\"Two lines\",\"\",\"\"\n"
      "\"Hello\",\"\",\"Привет\"\n"
      "\"Plain\",\"\",\"Просто\"\n"
      "\"Sad :-( face\",\"\",\"\",)\n"
      "\"3\" disk\"\n"
      "Choose 5\", 7\" or 10\"\n"
      "\"5\" floppy\"\n"
      "Pick 1\", 2\" or 3\"",
      std::string(text));
  std::vector<std::pair<TTableWarning::Kind, String>> said;
  for (const TTableWarning& warning : warnings) said.emplace_back(warning.kind, warning.sentence);
  std::vector<std::pair<TTableWarning::Kind, String>> expected;
  for (const auto& row : kRows) {
    if (row.warning != TTableWarning::kDuplicated) expected.emplace_back(row.warning, row.sentence);
  }
  EXPECT_EQ(expected, said);
  EXPECT_EQ("Can't keep \"a\nb\" in tr.tr.csv",
            TableWarningText({TTableWarning::kSentenceNotKept, 0, "a\nb"}, "tr.tr.csv"));
  EXPECT_EQ("Can't keep the translations of \"a\" in tr.tr.csv",
            TableWarningText({TTableWarning::kTranslationsNotKept, 0, "a"}, "tr.tr.csv"));

  // Read back, every row kept holds its sentence and cells; written again,
  // the text is the same, without warnings.
  table->ClearForTest();
  std::vector<TTableWarning> readWarnings;
  ASSERT_TRUE(table->Load(text, &readWarnings));
  EXPECT_EQ(0u, readWarnings.size());
  size_t kept = 0;
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.sentence);
    if (row.warning == TTableWarning::kSentenceNotKept) continue;
    ++kept;
    EXPECT_TRUE(table->sentences.Find(row.sentence) != nullptr);
    for (const char* name : {"en", "ru"}) {
      const char* read = std::string(name) == "en" ? row.readEn : row.readRu;
      const TTrLanguage::Pair* pair = table->FindLanguage(name)->FindTranslation(row.sentence);
      EXPECT_EQ(read == nullptr ? "<none>" : read, pair == nullptr ? "<none>" : pair->second)
          << name;
    }
  }
  EXPECT_EQ(kept, table->sentences.size());
  String again;
  warnings.clear();
  ASSERT_TRUE(table->Format(&again, &warnings));
  EXPECT_EQ(text, again);
  EXPECT_EQ(0u, warnings.size());
}

// A language read without a caption shows its name, which the caption row
// then repeats. Where a name brings into that row a line feed within brackets
// and another caption a ")" before its "(", or the other way round, the row
// would be read on its own line only: those captions are written empty, as
// they were read. Elsewhere the caption row repeats the names.
TEST_F(TableWriterTest, WritesACaptionRowThatReadsBack) {
  static const struct {
    const char* read;
    const char* written;
  } kCases[] = {
      // A name with a line feed, then a caption that closes first.
      {"origin,(a\nb),x\n,,)(\n\"s\",\"t\",\"u\"", "origin,(a\nb),x\n,,)(\n\"s\",\"t\",\"u\""},
      {"origin,(a\nb),x,y\n,,)(,\n\"s\"", "origin,(a\nb),x,y\n,,)(,\n\"s\",\"\",\"\",\"\""},
      // A name that closes first, then a caption with a line feed.
      {"origin,)(,y\n,,(c\nd)\n\"s\"", "origin,)(,y\n,,(c\nd)\n\"s\",\"\",\"\""},
      // Either alone reads back with the names repeated.
      {"origin,(a\nb),x\n,,X", "origin,(a\nb),x\n,(a\nb),X"},
      {"origin,)(,y\n,,\n\"s\"", "origin,)(,y\n,)(,y\n\"s\",\"\",\"\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.read);
    table->ClearForTest();
    std::vector<TTableWarning> warnings;
    ASSERT_TRUE(table->Load(c.read, &warnings));
    ASSERT_EQ(0u, warnings.size());
    const TTableContents expected = WrittenContentsOf(*table);
    String text;
    ASSERT_TRUE(table->Format(&text, &warnings));
    EXPECT_EQ(c.written, std::string(text));
    EXPECT_EQ(0u, warnings.size());
    table->ClearForTest();
    ASSERT_TRUE(table->Load(text, &warnings));
    EXPECT_EQ(0u, warnings.size());
    EXPECT_TRUE(expected == ContentsOf(*table)) << Dump(expected) << "\n---\n" << Dump(*table);
  }
}

// Text the format carries unchanged: no line feed, double quote or
// unbalanced parenthesis, no backslash at the end, not empty.
String RandomText(std::mt19937* random) {
  static const char* const kPieces[] = {"a", "Z",  "7",  " ", ",", "'", "(x)",      "[",
                                        "}", "\\", "\t", "Я", "ё", "€", "_CHARSET", "%s"};
  String text;
  int length = 1 + static_cast<int>((*random)() % 12);
  for (int i = 0; i < length; ++i) text += kPieces[(*random)() % 16];
  if (text.back() == '\\') text += "b";
  return text;
}

TEST_F(TableWriterTest, ReadsBackWhatItWrote) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    table->ClearForTest();
    const char* const kNames[] = {"en", "ru", "de", "ru"};  // A name twice: one language.
    for (int k = 0; k < 1 + static_cast<int>(seed % 4); ++k) {
      table->GetLanguage(kNames[k])->caption = String("Caption ") + kNames[k];
    }
    for (int i = 0; i < 200; ++i) {
      String sentence = RandomText(&random);
      table->AddSentence(sentence);
      for (TTrLanguage& language : *table) {
        switch (random() % 4) {
          case 0:
            break;  // No pair.
          case 1:
            language.SetTranslation(sentence, "");
            break;
          case 2:
            language.SetTranslation(sentence, sentence);
            break;
          default:
            language.SetTranslation(sentence, RandomText(&random));
            break;
        }
      }
    }
    const TTableContents expected = WrittenContentsOf(*table);
    const std::string written = Saved();
    ASSERT_NE("<failed>", written);

    table->ClearForTest();
    ASSERT_TRUE(table->Load(written));
    for (const TTableContents::TColumn& language : expected.languages) {
      EXPECT_EQ("Caption " + language.name, language.caption);
    }
    EXPECT_TRUE(expected == ContentsOf(*table)) << Dump(expected) << "\n---\n" << Dump(*table);
    EXPECT_EQ(written, Saved());  // Written again, byte for byte.
  }
}

}  // namespace
