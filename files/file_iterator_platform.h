#ifndef XMLTR_FILES_FILE_ITERATOR_PLATFORM_H_
#define XMLTR_FILES_FILE_ITERATOR_PLATFORM_H_

// The half of CFileIterator that differs between platforms: reading one
// folder. file_iterator.cc keeps the matching rules, the order, First, Next
// and the UTF-8 iterator.

#include <string>
#include <vector>

struct TFolderEntry {
  // The bare name in UTF-8: as the system holds it on POSIX systems (UTF-8 by
  // convention), converted from UTF-16 on Windows.
  std::string name;
  bool isDirectory;  // A folder, or a link to one.
};

// Appends the entries of `directory` (a UTF-8 name) whose names match `mask`
// (see MatchesMask), "." and ".." left out, in the order the system gives.
// False when the folder cannot be opened, or reading it fails before its end.
bool ReadFolder(const char* directory, const char* mask, std::vector<TFolderEntry>* entries);

// Whether `name` matches `mask`: "*" stands for any run of bytes, ASCII
// letters match either case, every other byte only itself. The same on every
// platform, so a folder gives the same names everywhere.
bool MatchesMask(const char* name, const char* mask);

// For tests: the searches that iterators opened and have not closed yet.
int OpenSearchCount();

#endif  // XMLTR_FILES_FILE_ITERATOR_PLATFORM_H_
