#ifndef XMLTR_FILES_FILE_ITERATOR_H_
#define XMLTR_FILES_FILE_ITERATOR_H_

struct FindState;

// Lists the entries of one folder whose names match a mask such as "*.xml",
// one at a time, sorted by name so every machine walks a folder alike.
// Matching subfolders come out too; First() tells whether its entry is one.
//
// First() ends any listing still open and starts a new one; Next() goes on.
// Both return the entry's bare name, or null when nothing (more) matches,
// which is also what a folder that cannot be read gives. A name stays valid
// until the next First(), Next() or the iterator's destruction.
class CFileIterator {
 public:
  CFileIterator() = default;
  CFileIterator(const CFileIterator&) = delete;
  CFileIterator& operator=(const CFileIterator&) = delete;
  virtual ~CFileIterator();

  const char* First(const char* directory, bool* isDirectory, const char* mask);
  const char* Next();

 private:
  FindState* search = nullptr;
};

// The same iterator for UTF-8 callers: takes the folder in UTF-8 and hands
// out each name in UTF-8, in the caller's buffer of 4096 bytes.
class CFileIteratorUtf8 : public CFileIterator {
 public:
  char* First(const char* directory, bool* isDirectory, const char* mask, char* name);
  char* Next(char* name);
};

// Whether `directory` (UTF-8) is a folder that can be listed, which First()
// does not tell apart from a folder where nothing matches. Reached as the
// iterator reaches it: on Windows under its full "\\?\" name, so a folder
// deeper than 260 characters is one like any other.
bool FolderCanBeListed(const char* directory);

#endif  // XMLTR_FILES_FILE_ITERATOR_H_
