#include "scan/untranslated_report.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "log/log_startup.h"
#include "testing/cyrillic_words_testutil.h"
#include "testing/log_lines_testutil.h"
#include "testing/plain_forms_testutil.h"
#include "testing/stdout_capture_testutil.h"
#include "text/code_page.h"

namespace {

using namespace std::string_literals;

// Enough bytes after a literal for its closing quote to be looked at.
#define TAIL "\n</form>\n"

struct UntranslatedReportTest : testing::Test {
  void SetUp() override {
    StartLogging();
    notTrCount = 0;
  }

  // The texts ReportUntranslated prints, each checked to be an error line.
  static std::vector<std::string> Report(const std::string& text) {
    CStdoutCapture capture;
    ReportUntranslated(text);
    std::vector<std::string> reported;
    for (const auto& line : ParseLogLines(capture.Finish())) {
      reported.push_back(line.first == kLogError ? line.second : "<not an error: " + line.second);
    }
    return reported;
  }
};

TEST_F(UntranslatedReportTest, ReportsQuotedCyrillicOutsideTrCalls) {
  static const struct {
    std::string text;
    std::vector<std::string> reported;
  } kCases[] = {
      // A Cyrillic attribute value, converted to code page 1251.
      {"<label caption=\"" PRIVET "\"/>" TAIL, {PRIVET_1251}},
      {"<label caption='" PRIVET "'/>" TAIL, {PRIVET_1251}},
      // Right after tr( it is translated; with a space between, it is not.
      {"<label caption=\"tr('" PRIVET "')\"/>" TAIL, {}},
      {"<label caption=\"tr( '" PRIVET "')\"/>" TAIL, {PRIVET_1251}},
      // Only the three bytes "tr(" right before the quote make a call.
      {"caption = tr+'" PRIVET "';" TAIL, {PRIVET_1251}},
      // A longer name ending in tr( counts as a call.
      {"x = mytr('" PRIVET "');\n", {}},
      // Element text outside quotes is not looked at.
      {"<p>" PRIVET "</p>", {}},
      // A literal is reported once, whole, from quote to quote.
      {"a=\"" PRIVET " " MIR "\"; b=\"OK " MIR "!\";" TAIL,
       {PRIVET_1251 " " MIR_1251, "OK " MIR_1251 "!"}},
      // An apostrophe in element text opens a stretch up to the next one.
      {"<p>It's " PRIVET " here</p><p>Don't</p>", {"s " PRIVET_1251 " here</p><p>Don"}},
      // A double quote closes the stretch an apostrophe opened.
      {"<p>Don't</p><a b=\"" PRIVET "\"/>" TAIL, {PRIVET_1251}},
      // A literal whose closing quote is missing, or among the last five bytes,
      // ends five bytes before the end of the text.
      {"a=\"" PRIVET "12345", {PRIVET_1251}},
      {"a=\"" PRIVET "xy\"12", {PRIVET_1251}},
      // A quote among the first three bytes has no tr( before it.
      {"'" PRIVET "' is said", {PRIVET_1251}},
      {"tr'" PRIVET "' is said", {PRIVET_1251}},
      // Latin text, and Cyrillic beyond U+0400..U+047F, are not reported.
      {"<a b=\"Hello\" c='world'/>", {}},
      {"<a b=\"\xD4\x80\xD4\x81\"/>", {}},
      // A NUL ends the printed text; the stretch goes on to the quote.
      {"a=\"" PRIVET "\0x\"/>" TAIL ""s, {PRIVET_1251}},
      // Characters code page 1251 lacks come out as "?".
      {"a=\"" PRIVET " \xE4\xB8\xAD\"/>" TAIL, {PRIVET_1251 " ?"}},
      // The last five bytes are not looked at.
      {"a='\xD0\xBCxyz", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    notTrCount = 0;
    EXPECT_EQ(c.reported, Report(c.text));
    EXPECT_EQ(static_cast<int32_t>(c.reported.size()), notTrCount);
  }
}

TEST_F(UntranslatedReportTest, CountsOverTexts) {
  Report("a=\"" PRIVET "\"/>\n");
  Report("b='" MIR "' c='" MIR "'/>\n");
  EXPECT_EQ(3, notTrCount);
}

TEST_F(UntranslatedReportTest, StopRequestEndsTheLinesMadeBetweenTwo) {
  const String text = "a='" PRIVET "' b='" MIR "' c='" PRIVET "'/>\n";
  std::vector<String> lines;
  int asked = 0;
  EXPECT_FALSE(FindUntranslated(text, &lines, [&asked] { return ++asked > 2; }));
  EXPECT_EQ((std::vector<String>{PRIVET_1251, MIR_1251}), lines);
  EXPECT_EQ(3, asked);
  EXPECT_TRUE(FindUntranslated(text, &lines, [] { return false; }));
  EXPECT_EQ(3u, lines.size());
}

TEST_F(UntranslatedReportTest, LiteralTooLongToConvertIsCutToTheBuffer) {
  std::string letters;
  for (int i = 0; i < 5000; ++i) letters += "\xD0\x9F";  // 5000 times П.
  EXPECT_EQ(std::vector<std::string>{std::string(4095, '\xCF')},
            Report("a=\"" + letters + "\"/>\n"));
  EXPECT_EQ(1, notTrCount);

  // Invalid UTF-8 that cannot be cut to fit still gives its line, empty.
  EXPECT_EQ(std::vector<std::string>{""},
            Report("a=\"\xD0" + std::string(5000, '\x80') + "\"/>\n"));
  EXPECT_EQ(2, notTrCount);
}

TEST_F(UntranslatedReportTest, ReportsWhatThePlainReadingReports) {
  // Texts of quotes, tr( calls, Cyrillic and other letters and NULs, and
  // runs of bytes near those looked for.
  static const char* const kPieces[] = {
      "'",    "\"",   "tr('", "tr(\"", "tr( '", "(",          MIR,
      "\xD0", "\xD1", "x",    " ",     "r(",    "plain text", "\xCF\xD2\xF0\x50\xA7\xA2\x26\x23"};
  const std::string kNul(1, '\0');
  std::mt19937 random(1251);
  int reported = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const size_t length = random() % 96;
    while (text.size() < length) {
      text += random() % 23 == 0 ? kNul : kPieces[random() % (sizeof kPieces / sizeof *kPieces)];
    }
    SCOPED_TRACE(testing::PrintToString(text));
    std::vector<std::string> expected;
    for (const std::string& literal : PlainUntranslated(text)) {
      char converted[kCodePageBufferSize];
      ASSERT_GT(Utf8ToCp1251(literal.c_str(), converted), 0);
      expected.push_back(converted);
    }
    notTrCount = 0;
    ASSERT_EQ(expected, Report(text));
    ASSERT_EQ(static_cast<int32_t>(expected.size()), notTrCount);
    reported += notTrCount;
  }
  EXPECT_GT(reported, 1000);  // The texts do hold reported literals.
}

}  // namespace
