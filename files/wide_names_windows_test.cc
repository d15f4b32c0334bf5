#include "files/wide_names_windows.h"

#include <windows.h>

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(WideNamesTest, ConvertsBothWaysExactly) {
  static const struct {
    const char* utf8;
    std::wstring wide;
  } kCases[] = {
      {"", L""},
      {"a.xml", L"a.xml"},
      // Cyrillic, Chinese, and a character past the basic plane (a pair).
      {"\xD1\x84.xml", L"\x0444.xml"},
      {"\xE4\xB8\xAD", L"\x4E2D"},
      {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
      // Lone surrogates, which Windows names may hold, have a form too.
      {"\xED\xA0\x80z", std::wstring(L"\xD800z")},
      {"a\xED\xB0\x80", std::wstring(L"a\xDC00")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    std::wstring wide = L"old";
    ASSERT_TRUE(Utf8ToWide(c.utf8, &wide));
    EXPECT_EQ(c.wide, wide);
    EXPECT_EQ(c.utf8, WideToUtf8(c.wide.c_str()));
  }
}

TEST(WideNamesTest, RefusesWhatIsNotUtf8) {
  // A lone continuation byte, a byte that never starts a character, a
  // character cut short, an overlong form, past U+10FFFF, and a pair of
  // surrogates in the form of two lone ones (the pair has its own form).
  for (const char* text : {"a\x80", "\xFF.xml", "\xE2\x82", "\xC0\xAF", "\xF4\x90\x80\x80",
                           "\xED\xA0\xBD\xED\xB8\x80"}) {
    SCOPED_TRACE(text);
    std::wstring wide;
    EXPECT_FALSE(Utf8ToWide(text, &wide));
  }
}

TEST(WideNamesTest, ExtendedPathIsFullAndResolved) {
  static const struct {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* extended;
  } kCases[] = {
      // Relative names start at the current folder, in either of its forms.
      {L"a.xml", L"C:\\work", L"\\\\?\\C:\\work\\a.xml"},
      {L"nul.xml", L"C:\\work\\", L"\\\\?\\C:\\work\\nul.xml"},
      {L"./sub/../a.xml", L"C:\\work", L"\\\\?\\C:\\work\\a.xml"},
      {L".", L"C:\\work", L"\\\\?\\C:\\work"},
      {L"..\\..\\..", L"C:\\work", L"\\\\?\\C:\\"},
      {L"a.xml", L"\\\\?\\C:\\work", L"\\\\?\\C:\\work\\a.xml"},
      {L"a.xml", L"\\\\server\\share\\work", L"\\\\?\\UNC\\server\\share\\work\\a.xml"},
      {L"a.xml", L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share\\a.xml"},
      // From the root of the current folder's drive or share.
      {L"\\a.xml", L"C:\\work", L"\\\\?\\C:\\a.xml"},
      {L"/a.xml", L"\\\\server\\share\\work", L"\\\\?\\UNC\\server\\share\\a.xml"},
      // Drive-relative: the current folder on its drive, another drive's root.
      {L"c:a.xml", L"C:\\work", L"\\\\?\\C:\\work\\a.xml"},
      {L"D:a.xml", L"C:\\work", L"\\\\?\\D:\\a.xml"},
      // Full paths, whatever the current folder.
      {L"D:\\x/./y\\..\\aux.xml", L"C:\\work", L"\\\\?\\D:\\x\\aux.xml"},
      {L"\\\\srv\\sh\\x\\a.xml", L"C:\\work", L"\\\\?\\UNC\\srv\\sh\\x\\a.xml"},
      {L"//srv/sh", L"C:\\work", L"\\\\?\\UNC\\srv\\sh\\"},
      // Already in the system's own forms: as they are.
      {L"\\\\?\\C:\\a\\..\\b.xml", L"D:\\", L"\\\\?\\C:\\a\\..\\b.xml"},
      {L"\\\\?\\UNC\\srv\\sh\\a.xml", L"D:\\", L"\\\\?\\UNC\\srv\\sh\\a.xml"},
      {L"\\\\.\\pipe\\x", L"D:\\", L"\\\\.\\pipe\\x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(WideToUtf8(c.path) + " from " + WideToUtf8(c.folder));
    EXPECT_EQ(WideToUtf8(c.extended), WideToUtf8(ExtendedPath(c.path, c.folder).c_str()));
  }
}

// A drive-relative path starts at that drive's current folder, which the
// system keeps for each drive apart from the process's current folder.
TEST(WideNamesTest, DriveRelativePathsStartAtTheDrivesCurrentFolder) {
  wchar_t current[MAX_PATH];
  ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, current));
  if ((current[0] | 0x20) == L'c') GTEST_SKIP() << "the current folder is on C:";
  // Drive C:'s current folder is kept in the environment, where the system
  // looks it up; the system may take the drive's root for a folder that is
  // not there.
  ASSERT_TRUE(SetEnvironmentVariableW(L"=C:", L"C:\\Windows"));
  static const struct {
    const char* path;
    const wchar_t* extended;
  } kCases[] = {
      {"C:", L"\\\\?\\C:\\Windows"},
      {"C:a.xml", L"\\\\?\\C:\\Windows\\a.xml"},
      {"c:sub/b.xml", L"\\\\?\\C:\\Windows\\sub\\b.xml"},
      {"C:..\\c.xml", L"\\\\?\\C:\\c.xml"},
      // Full, the drive's current folder plays no part.
      {"C:\\d.xml", L"\\\\?\\C:\\d.xml"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    std::wstring name;
    ASSERT_TRUE(SystemName(c.path, &name));
    EXPECT_EQ(WideToUtf8(c.extended), WideToUtf8(name.c_str()));
  }
  SetEnvironmentVariableW(L"=C:", nullptr);
  // The current folder's own drive, written so, is the current folder.
  std::wstring name;
  ASSERT_TRUE(SystemName((WideToUtf8(std::wstring(current, 2).c_str()) + "a.xml").c_str(), &name));
  EXPECT_EQ(WideToUtf8(ExtendedPath(L"a.xml", current).c_str()), WideToUtf8(name.c_str()));
}

}  // namespace
