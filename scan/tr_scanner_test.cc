#include "scan/tr_scanner.h"

#include <list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "log/log_startup.h"
#include "table/tr_factory.h"
#include "testing/log_lines_testutil.h"
#include "testing/plain_forms_testutil.h"
#include "testing/stdout_capture_testutil.h"

namespace {

using namespace std::string_literals;

struct TrScannerTest : testing::Test {
  void SetUp() override {
    StartLogging();
    CTrFactory::Instance()->ClearForTest();
    addedCount = 0;
  }

  // The sentences ScanTrCalls adds and logs, read back from the log.
  static std::vector<std::string> Scan(const std::string& text) {
    CStdoutCapture capture;
    ScanTrCalls(text);
    std::vector<std::string> sentences;
    for (const auto& line : ParseLogLines(capture.Finish())) {
      const std::string kHead = "New message: \"";
      if (line.first != kLogMessage || line.second.compare(0, kHead.size(), kHead) != 0 ||
          line.second.back() != '"') {
        sentences.push_back("<unexpected line: " + line.second + ">");
        continue;
      }
      sentences.push_back(line.second.substr(kHead.size(), line.second.size() - kHead.size() - 1));
    }
    return sentences;
  }
};

TEST_F(TrScannerTest, FindsTheLiteralOfEveryCall) {
  static const struct {
    std::string text;
    std::vector<std::string> sentences;
  } kCases[] = {
      // Either quote; white space between the bracket and the quote is skipped.
      {"tr('Hello')", {"Hello"}},
      {"tr(\"Hello\")", {"Hello"}},
      {"tr( 'Hello')", {"Hello"}},
      {"tr(\t\r\n 'Hello')", {"Hello"}},
      {"<button caption=\"tr('Save')\"/>", {"Save"}},
      // The literal must be the only argument and end right before the bracket.
      {"tr('Hello' )", {}},
      {"tr('Hello', 1)", {}},
      {"tr(name)", {}},
      {"tr('Hello'", {}},
      {"tr('Hello' + x", {}},
      // A longer name ending in tr is not a call; anything else before it is fine.
      {"str('x')", {}},
      {"Xtr('x')", {}},
      {"_tr('x')", {}},
      {"1tr('x')", {}},
      {"(tr('x'))", {"x"}},
      {"=tr('x')", {"x"}},
      {"\xD0\x96tr('x')", {"x"}},
      // The literal's bytes as they stand: quotes of the other kind, brackets,
      // backslashes and entities are plain text; it runs to the last quote.
      {"tr('')", {""}},
      {"tr(\"it's\")", {"it's"}},
      {"tr('a(b')", {"a(b"}},
      {"tr('a\\'b')", {"a\\'b"}},
      {"tr('a' + 'b')", {"a' + 'b"}},
      {"tr('&quot;x&quot;')", {"&quot;x&quot;"}},
      {"tr('\xD0\x9F\xD1\x80\xD0\xB8')", {"\xD0\x9F\xD1\x80\xD0\xB8"}},
      // Brackets outside the quotes must balance before the closing bracket.
      {"tr('a'(x)'b')", {"a'(x)'b"}},
      {"tr('a'{}'b')", {"a'{}'b"}},
      {"tr('a'[]'b')", {"a'[]'b"}},
      {"tr('a'}{'b')", {}},
      {"tr('a']['b')", {}},
      {"tr('a'('b')", {}},
      // A NUL ends the sentence.
      {"tr('a\0b')"s, {"a"}},
      // Calls inside a literal are found; one inside the bracket of another is not.
      {"tr('see tr(\"x\")')", {"see tr(\"x\")", "x"}},
      {"tr(tr('x'))", {}},
      // Every call of a text, in order, repeats included.
      {"a=tr('One'); b=tr(\"Two\"); c=tr('One');", {"One", "Two", "One"}},
      // Too short to hold a call.
      {"tr(''", {}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.sentences, Scan(c.text));
  }
}

TEST_F(TrScannerTest, AddsEachSentenceOnceAndCountsOnlyNewOnes) {
  CTrFactory* factory = CTrFactory::Instance();
  factory->AddSentence("Known");  // As if loaded from the table file.
  EXPECT_EQ((std::vector<std::string>{"New", "Known", "New"}),
            Scan("tr('New') tr('Known') tr(\"New\")"));
  EXPECT_EQ(1, addedCount);
  EXPECT_EQ((std::list<String>{"Known", "New"}), factory->sentences);

  EXPECT_EQ(std::vector<std::string>{"New"}, Scan("<a b=\"tr('New')\"/>"));
  EXPECT_EQ(1, addedCount);
  EXPECT_EQ(2u, factory->sentences.size());
}

TEST_F(TrScannerTest, EmptySentenceIsAddedLikeAnyOther) {
  EXPECT_EQ(std::vector<std::string>{""}, Scan("x = tr('');"));
  EXPECT_EQ(1, addedCount);
  EXPECT_EQ(std::list<String>{""}, CTrFactory::Instance()->sentences);
}

TEST_F(TrScannerTest, StopRequestEndsTheAddingAndTheLinesBetweenSentences) {
  CTrFactory* factory = CTrFactory::Instance();
  const String text = "tr('a') tr('b') tr('c')";
  std::vector<std::string_view> found;
  // Asked to stop once two sentences are in the table: they stay.
  EXPECT_FALSE(AddTrCalls(text, &found, [factory] { return factory->sentences.size() >= 2; }));
  EXPECT_EQ((std::vector<std::string_view>{"a", "b"}), found);
  EXPECT_EQ((std::list<String>{"a", "b"}), factory->sentences);
  EXPECT_EQ(2, addedCount);
  EXPECT_TRUE(AddTrCalls(text, &found, [] { return false; }));
  EXPECT_EQ((std::vector<std::string_view>{"a", "b", "c"}), found);
  EXPECT_EQ(3, addedCount);

  // The query is asked before each line.
  CStdoutCapture capture;
  int asked = 0;
  PrintNewMessages(found, [&asked] { return ++asked > 2; });
  EXPECT_EQ((LogLines{{kLogMessage, "New message: \"a\""}, {kLogMessage, "New message: \"b\""}}),
            ParseLogLines(capture.Finish()));
}

TEST_F(TrScannerTest, FindsWhatOneSearchPerCallFinds) {
  // Texts made of the bytes that steer the search, and of call starts; the
  // long ones, with long runs of plain bytes, hold calls that stay open far
  // beyond the next call.
  static const char* const kPieces[] = {"tr('", "tr(\"", "tr( '", "t", "r", "(", ")", "'",
                                        "\"",   "\\",    "{",     "}", "[", "]", " ", "x"};
  const std::string kNul(1, '\0');
  const std::string kPlainRun(40, 'y');
  std::mt19937 random(20201);
  for (int round = 0; round < 5000; ++round) {
    const bool isLong = round % 5 == 4;
    const size_t length = random() % (isLong ? 600 : 48);
    std::string text;
    while (text.size() < length) {
      const unsigned pick = random() % 17;
      text += pick == 0             ? kNul
              : isLong && pick == 1 ? kPlainRun
                                    : kPieces[random() % (sizeof kPieces / sizeof *kPieces)];
    }
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(PlainScan(text), Scan(text));
  }
}

}  // namespace
