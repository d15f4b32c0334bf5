#include "table/tr_factory.h"

#include <list>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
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
  std::vector<std::list<String>::const_iterator> added;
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

TEST_F(TrFactoryTest, ListsReplacedWholeStayConsistent) {
  // Replaced by a list of the same length: the index must not keep the
  // elements that went with the old one.
  table->AddSentence("a");
  table->sentences = std::list<String>{"b"};
  EXPECT_TRUE(table->AddSentence("a").second);
  EXPECT_FALSE(table->AddSentence("b").second);
  EXPECT_EQ((std::list<String>{"b", "a"}), table->sentences);
  TTrLanguage* ru = table->GetLanguage("ru");
  ru->SetTranslation("a", "1");
  ru->translations = std::list<TTrLanguage::Pair>{{"b", "2"}};
  EXPECT_EQ(nullptr, ru->FindTranslation("a"));
  ASSERT_NE(nullptr, ru->FindTranslation("b"));
  EXPECT_EQ("2", ru->FindTranslation("b")->second);
}

TEST_F(TrFactoryTest, ListsChangedDirectlyStayConsistent) {
  table->AddSentence("a");
  table->sentences.clear();
  EXPECT_TRUE(table->AddSentence("a").second);
  TTrLanguage* ru = table->GetLanguage("ru");
  ru->SetTranslation("a", "1");
  ru->translations.clear();
  EXPECT_EQ(nullptr, ru->FindTranslation("a"));
}

// Whether a list can lose one element, or have one changed in place, other
// than through the calls that keep its index in step.
template <typename List, typename = void>
struct CanErase : std::false_type {};
template <typename List>
struct CanErase<List,
                std::void_t<decltype(std::declval<List&>().erase(std::declval<List&>().begin()))>>
    : std::true_type {};
template <typename List>
constexpr bool kElementsWritable =
    !std::is_const_v<std::remove_reference_t<decltype(*std::declval<List&>().begin())>>;

TEST_F(TrFactoryTest, ListsCannotChangeBehindTheirIndexes) {
  using Sentences = decltype(table->sentences);
  using Translations = decltype(TTrLanguage::translations);
  static_assert(!CanErase<Sentences>::value && !kElementsWritable<Sentences>);
  static_assert(!CanErase<Translations>::value && !kElementsWritable<Translations>);
  static_assert(!CanErase<CTrFactory>::value);
  static_assert(!std::is_convertible_v<CTrFactory*, std::list<TTrLanguage>*>);
  // What they can do: append, and be replaced or emptied whole.
  TTrLanguage* ru = table->GetLanguage("ru");
  ru->translations.push_back({"a", "1"});
  ru->translations.push_back({"a", "2"});
  EXPECT_EQ("1", ru->FindTranslation("a")->second);  // The first of equal sentences.
  ru->translations = {{"b", "3"}, {"b", "4"}};
  EXPECT_EQ(nullptr, ru->FindTranslation("a"));
  EXPECT_EQ("3", ru->FindTranslation("b")->second);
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
