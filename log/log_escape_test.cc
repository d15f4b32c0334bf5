#include "log/log_escape.h"

#include <string>

#include "gtest/gtest.h"

namespace {

std::string Escaped(const std::string& text, TLogEncoding encoding, size_t outSize = 100) {
  std::string out(outSize, '#');
  const size_t length =
      EscapeTerminalControls(text.data(), text.size(), encoding, &out[0], outSize);
  EXPECT_EQ('\0', out[length]);
  // With room for every escape, the text changes exactly when it holds a control.
  if (outSize > 4 * text.size()) {
    EXPECT_EQ(out.compare(0, length, text) != 0,
              HoldsTerminalControls(text.data(), text.size(), encoding))
        << text;
  }
  return out.substr(0, length);
}

}  // namespace

TEST(LogEscapeTest, TerminalControlsOfTexts) {
  static const struct {
    const char* text;
    const char* utf8;    // Escaped as UTF-8 text.
    const char* cp1251;  // Escaped as windows-1251 text.
  } kCases[] = {
      // Text that drives nothing stays, line feeds, tabs and carriage returns too.
      {"", "", ""},
      {"Hello\n00001234 tr: [ !!err] Can't save\n", "Hello\n00001234 tr: [ !!err] Can't save\n",
       "Hello\n00001234 tr: [ !!err] Can't save\n"},
      {"a\tb\r\nc\\x1b", "a\tb\r\nc\\x1b", "a\tb\r\nc\\x1b"},
      {"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      // ESC and the other C0 controls; DEL drives no terminal.
      {"\x1b[1A\x1b[2K", "\\x1b[1A\\x1b[2K", "\\x1b[1A\\x1b[2K"},
      {"\x1b]2;title\a", "\\x1b]2;title\\a", "\\x1b]2;title\\a"},
      {"\x01\b\v\f\x1f\x7f", "\\x01\\b\\v\\f\\x1f\x7f", "\\x01\\b\\v\\f\\x1f\x7f"},
      // C1 controls are C2 80..C2 9F in UTF-8; in windows-1251 those bytes
      // are the letters "ВЂ" and "В›".
      {"a\xC2\x9B"
       "2Jb\xC2\x80",
       "a\\xc2\\x9b2Jb\\xc2\\x80",
       "a\xC2\x9B"
       "2Jb\xC2\x80"},
      {"\xC2\xA0\xC2\x7F\xC2", "\xC2\xA0\xC2\x7F\xC2", "\xC2\xA0\xC2\x7F\xC2"},
      // A lone byte 0x9B is no UTF-8 character, and a letter in windows-1251.
      {"\x9B\x80", "\x9B\x80", "\x9B\x80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.utf8, Escaped(c.text, TLogEncoding::kUtf8));
    EXPECT_EQ(c.cp1251, Escaped(c.text, TLogEncoding::kCp1251));
    // Escaped once, a text passes a second escaping unchanged.
    EXPECT_EQ(c.utf8, Escaped(c.utf8, TLogEncoding::kUtf8));
  }
}

TEST(LogEscapeTest, CutsBetweenEscapes) {
  // Room for 5 bytes: "ab" and one escape of three fit, the next escape not.
  EXPECT_EQ("ab\\x1b", Escaped("ab\x1b\x1b", TLogEncoding::kUtf8, 8));
  EXPECT_EQ("ab", Escaped("ab\x1b\x1b", TLogEncoding::kUtf8, 6));
  EXPECT_EQ("a", Escaped("a\xC2\x9B", TLogEncoding::kUtf8, 8));
  EXPECT_EQ("", Escaped("abc", TLogEncoding::kUtf8, 1));
}

TEST(LogEscapeTest, FileNames) {
  static const struct {
    const char* name;
    const char* shown;
  } kCases[] = {
      {"main_window.xml", "main_window.xml"},
      {"\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE.xml", "\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE.xml"},
      // Controls that move the cursor, erase a line or set the window title.
      {"b\x1b[1A\x1b[2K\r X.xml", "b\\x1b[1A\\x1b[2K\\r X.xml"},
      {"c\x1b]2;title\a.xml", "c\\x1b]2;title\\a.xml"},
      // A line feed or tab of a name would forge a line or a column.
      {"a\n00001234 tr: [ !!err] Can't save b.xml", "a\\n00001234 tr: [ !!err] Can't save b.xml"},
      {"a\tb\x01\x7f.xml", "a\\tb\\x01\\x7f.xml"},
      // C1 controls in UTF-8, and lone bytes 0x80..0x9F that start no
      // character; a continuation byte in that range belongs to its letter
      // ("П" is D0 9F).
      {"\xC2\x9B"
       "2J\xC2\x85.xml",
       "\\xc2\\x9b2J\\xc2\\x85.xml"},
      {"\x9B"
       "2J\x80\xC3.xml",
       "\\x9b2J\\x80\xC3.xml"},
      {"\xD0\x9F\xE2\x80\x9C.xml", "\xD0\x9F\xE2\x80\x9C.xml"},
      {"\xE2\x80.xml", "\xE2\\x80.xml"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shown, LogName(c.name));
    // What LogName shows holds nothing left for the channel to escape.
    const std::string shown = LogName(c.name);
    EXPECT_FALSE(HoldsTerminalControls(shown.data(), shown.size(), TLogEncoding::kUtf8));
  }
}
