#ifndef XMLTR_FILES_TESTUTIL_H_
#define XMLTR_FILES_TESTUTIL_H_

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder for one test. It is
// entered by CreateAndEnter() and left and removed, with everything in it,
// by Cleanup() (or the destructor).
class ScopedTempDir {
 public:
  ScopedTempDir() = default;
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir() { Cleanup(); }

  void CreateAndEnter(const std::string& prefix);
  void Cleanup();
  const std::string& path() const { return path_; }

 private:
  std::string start_dir_;
  std::string path_;
};

// The names in a folder, "." and ".." left out, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

// Writes `data` to `path` directly, for setting up a test.
void WriteTestFile(const std::string& path, const std::string& data);
// The bytes of `path`, or "<missing>" when it cannot be read.
std::string ReadTestFile(const std::string& path);

#endif  // XMLTR_FILES_TESTUTIL_H_
