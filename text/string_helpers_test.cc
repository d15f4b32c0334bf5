#include "text/string_helpers.h"

#include <clocale>
#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace {

TEST(StringHelpersTest, NullTextGivesEmptyString) {
  const char* null = nullptr;
  EXPECT_EQ("", String(null));
  EXPECT_EQ("", String(null, 5));
  String text = "kept";
  EXPECT_EQ("kept", text);
  text = null;
  EXPECT_EQ("", text);
  text = "again";
  EXPECT_EQ("again", text);
}

TEST(StringHelpersTest, AssignBoundedStopsAtLengthOrNul) {
  static const struct {
    const char* text;
    int32_t length;
    std::string expected;
  } kCases[] = {
      {"ab\0cd", 5, "ab"}, {"abcd", 2, "ab"}, {"abcd", 4, "abcd"},     {"\0abc", 4, ""},
      {"abcd", 0, ""},     {"abcd", -1, ""},  {"abcd", INT32_MIN, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    String text = "old";
    EXPECT_EQ(c.expected, text.AssignBounded(c.text, c.length));
    EXPECT_EQ(c.expected, String(c.text, c.length));
  }
}

TEST(StringHelpersTest, AssignBoundedReadsNoBytePastLength) {
  // No NUL in the buffer: a read past its end shows under AddressSanitizer.
  std::unique_ptr<char[]> buffer(new char[3]{'x', 'y', 'z'});
  EXPECT_EQ("xyz", String(buffer.get(), 3));
}

TEST(StringHelpersTest, AppendFormatAppendsTheWholePiece) {
  String row = "a";
  row.AppendFormat(",\"%s\"", "x");
  EXPECT_EQ("a,\"x\"", row);
  EXPECT_EQ(5u, row.size());
  // Pieces up to the stack buffer's 8095 bytes, and longer ones, come out
  // whole, with every value in its place.
  for (size_t length : {8094u, 8095u, 8096u, 100000u}) {
    SCOPED_TRACE(length);
    const std::string piece(length - 4, 'p');
    String text = "<";
    text.AppendFormat("\n\"%s\"%d", piece.c_str(), 7);
    EXPECT_EQ("<\n\"" + piece + "\"7", text);
    EXPECT_EQ(length + 1, text.size());
  }
}

TEST(StringHelpersTest, AppendFormatStopsAtANulItFormatted) {
  // A NUL from %c ends the piece, in the stack buffer and beyond it.
  for (size_t length : {0u, 8000u, 9000u}) {
    SCOPED_TRACE(length);
    const std::string piece(length, 'p');
    String text = "<";
    text.AppendFormat("%s%cafter", piece.c_str(), '\0');
    EXPECT_TRUE(text == "<" + piece) << "size " << text.size();
  }
}

TEST(StringHelpersTest, AppendFormatThatFailsAppendsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "The Windows C runtime writes nothing for a wide character it cannot "
                  "convert instead of failing: this way to make the formatting fail is glibc's.";
#endif
  // A wide character the "C" locale cannot convert makes the formatting fail.
  ASSERT_STREQ("C", std::setlocale(LC_CTYPE, nullptr));
  String text = "kept";
  text.AppendFormat("%s%ls", "lost", L"\u0436");
  EXPECT_EQ("kept", text);
}

}  // namespace
