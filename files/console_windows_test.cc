#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "files/console.h"

namespace {

// Cyrillic text written to a console shows as its characters, whatever the
// console's code page: it goes through the wide-character call.
TEST(ConsoleWindowsTest, WritesUtf8ToAConsoleAsCharacters) {
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console can be made here";
  HANDLE console =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, console);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) {
    CloseHandle(console);
    FreeConsole();
    // Wine without a terminal gives consoles whose screen cannot be read.
    GTEST_SKIP() << "this console's screen cannot be read back";
  }
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, console);
  SetConsoleOutputCP(437);  // A code page without Cyrillic.
  const COORD start = info.dwCursorPosition;
  const std::string text = "\xD0\x94\xD0\xB0 \xD1\x91";  // Да ё
  const bool written = WriteUtf8(TStandardStream::kOutput, text.data(), text.size());
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  wchar_t shown[5] = {};
  DWORD read = 0;
  ReadConsoleOutputCharacterW(console, shown, 4, start, &read);
  CloseHandle(console);
  FreeConsole();
  EXPECT_TRUE(written);
  EXPECT_EQ(4u, read);
  EXPECT_EQ(std::wstring(L"\u0414\u0430 \u0451"), std::wstring(shown, read));
}

}  // namespace
