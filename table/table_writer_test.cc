#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "files/testutil.h"
#include "gtest/gtest.h"
#include "table/table_contents_testutil.h"
#include "table/tr_factory.h"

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
       {"say \"hi\", ok", "100%s\n%d"},
       {{"en", "say \"hi\", ok", "\"x\""}, {"en", "100%s\n%d", "%n"}},
       "origin,en\n,e,n\n\"say \"hi\", ok\",\"\"x\"\"\n\"100%s\n%d\",\"%n\""},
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
