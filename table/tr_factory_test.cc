#include "table/tr_factory.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

struct TrFactoryTest : testing::Test {
  void SetUp() override { table->ClearForTest(); }
  void TearDown() override { table->ClearForTest(); }
  CTrFactory* table = CTrFactory::Instance();
};

TEST_F(TrFactoryTest, AddSentenceAppendsOnlyNewSentences) {
  auto first = table->AddSentence("Hello");
  EXPECT_TRUE(first.second);
  // Exact bytes: no case folding, no trimming; the empty sentence is one too.
  for (const char* other : {"hello", "Hello ", " Hello", "", "Hell"}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(table->AddSentence(other).second);
  }
  auto again = table->AddSentence("Hello");
  EXPECT_FALSE(again.second);
  EXPECT_EQ(first.first, again.first);
  EXPECT_EQ((std::list<String>{"Hello", "hello", "Hello ", " Hello", "", "Hell"}),
            table->sentences);
}

TEST_F(TrFactoryTest, ManySentencesKeepOrderAndAreFoundAgain) {
  std::vector<std::list<String>::iterator> added;
  for (int i = 0; i < 5000; ++i) {
    auto result = table->AddSentence(String(std::to_string(i * 7919 % 5000)));
    ASSERT_TRUE(result.second);
    added.push_back(result.first);
  }
  for (int i = 0; i < 5000; ++i) {
    auto result = table->AddSentence(String(std::to_string(i * 7919 % 5000)));
    ASSERT_FALSE(result.second);
    ASSERT_EQ(added[i], result.first);
  }
  EXPECT_EQ(5000u, table->sentences.size());
  EXPECT_EQ("0", table->sentences.front());
  EXPECT_EQ(std::to_string(4999 * 7919 % 5000), table->sentences.back());
}

TEST_F(TrFactoryTest, GetLanguageAppendsOnlyAbsentNames) {
  TTrLanguage* en = table->GetLanguage("en");
  TTrLanguage* ru = table->GetLanguage("ru");
  EXPECT_EQ(en, table->GetLanguage("en"));
  EXPECT_EQ(2u, table->size());
  EXPECT_EQ(ru, &table->back());
  EXPECT_EQ("ru", ru->caption);
  EXPECT_EQ(en, table->FindLanguage("en"));
  EXPECT_EQ(nullptr, table->FindLanguage("EN"));
}

TEST_F(TrFactoryTest, SetTranslationReplacesInPlace) {
  TTrLanguage* ru = table->GetLanguage("ru");
  ru->SetTranslation("a", "A1");
  ru->SetTranslation("b", "B");
  ru->SetTranslation("a", "A2");
  ru->SetTranslation("c", "");
  EXPECT_EQ((std::list<TTrLanguage::Pair>{{"a", "A2"}, {"b", "B"}, {"c", ""}}), ru->translations);
  ASSERT_NE(nullptr, ru->FindTranslation("c"));
  EXPECT_EQ(&ru->translations.back(), ru->FindTranslation("c"));
  EXPECT_EQ(nullptr, ru->FindTranslation("A"));
}

TEST_F(TrFactoryTest, CopiedOrMovedLanguageFindsItsOwnPairs) {
  TTrLanguage original;
  original.SetTranslation("a", "1");
  TTrLanguage copy = original;
  copy.SetTranslation("a", "2");
  copy.SetTranslation("b", "3");
  EXPECT_EQ("1", original.FindTranslation("a")->second);
  EXPECT_EQ(nullptr, original.FindTranslation("b"));
  EXPECT_EQ(&copy.translations.front(), copy.FindTranslation("a"));
  original = copy;
  EXPECT_EQ(&original.translations.back(), original.FindTranslation("b"));
  TTrLanguage moved = std::move(copy);
  EXPECT_EQ(&moved.translations.back(), moved.FindTranslation("b"));
}

TEST_F(TrFactoryTest, ListsChangedDirectlyStayConsistent) {
  table->AddSentence("a");
  table->sentences.clear();
  EXPECT_TRUE(table->AddSentence("a").second);
  TTrLanguage* ru = table->GetLanguage("ru");
  ru->SetTranslation("a", "1");
  ru->translations.clear();
  EXPECT_EQ(nullptr, ru->FindTranslation("a"));
  table->clear();
  EXPECT_EQ(nullptr, table->FindLanguage("ru"));
}

TEST_F(TrFactoryTest, LoadDropsLanguagesAndKeepsSentences) {
  table->AddSentence("kept");
  table->GetLanguage("de");
  ASSERT_TRUE(table->Load("origin,en\n,\n\"new\",\"x\""));
  EXPECT_EQ((std::list<String>{"kept", "new"}), table->sentences);
  ASSERT_EQ(1u, table->size());
  EXPECT_EQ(table->FindLanguage("en"), table->defaultLanguage);
  EXPECT_EQ(nullptr, table->FindLanguage("de"));
  EXPECT_FALSE(table->Load("origin,ru"));
  EXPECT_TRUE(table->empty());
  EXPECT_EQ(nullptr, table->defaultLanguage);
  EXPECT_EQ(2u, table->sentences.size());
}

TEST(TrFactoryInstanceTest, ThreadsAskingAtOnceGetOneTable) {
  std::vector<CTrFactory*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = CTrFactory::Instance(); });
  for (auto& thread : threads) thread.join();
  for (CTrFactory* factory : seen) EXPECT_EQ(CTrFactory::Instance(), factory);
  EXPECT_NE(nullptr, CTrFactory::Instance());
}

}  // namespace
