#include "files/testutil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

// Names are UTF-8 in the tests as in the program: u8path hands them to the
// system as such on every platform.
void ScopedTempDir::CreateAndEnter(const std::string& prefix) {
  std::error_code error;
  start_dir_ = fs::current_path(error).u8string();
  const fs::path base = fs::temp_directory_path(error);
  if (error) {
    std::fprintf(stderr, "no temporary folder: %s\n", error.message().c_str());
    std::abort();
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string name = prefix + "-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    if (fs::create_directory(base / name, error)) path_ = (base / name).u8string();
  }
  if (path_.empty()) {
    std::fprintf(stderr, "cannot create a folder under %s\n", base.u8string().c_str());
    std::abort();
  }
  fs::current_path(fs::u8path(path_), error);
  if (error) {
    std::fprintf(stderr, "cannot enter %s: %s\n", path_.c_str(), error.message().c_str());
    std::abort();
  }
}

void ScopedTempDir::Cleanup() {
  if (path_.empty()) return;
  std::error_code error;
  if (!start_dir_.empty()) fs::current_path(fs::u8path(start_dir_), error);
  if (error) std::fprintf(stderr, "cannot go back to %s\n", start_dir_.c_str());
  const fs::path path = fs::u8path(path_);
  // Make everything writable again, in case a test took the rights away.
  for (auto it = fs::recursive_directory_iterator(path, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path, error);
  path_.clear();
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteTestFile(const std::string& path, const std::string& data) {
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

std::string ReadTestFile(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
