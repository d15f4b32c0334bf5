#ifndef XMLTR_FILES_FILE_ITERATOR_H_
#define XMLTR_FILES_FILE_ITERATOR_H_

struct FindState;

// Lists the entries of one folder whose names match a mask such as "*.xml",
// one at a time, sorted by name so every machine walks a folder alike.
// Matching subfolders come out too; First() tells whether its entry is one.
//
// First() ends any listing still open and starts a new one; Next() goes on.
// Both return the entry's bare name, or null when nothing (more) matches,
// which is also what a folder that cannot be listed gives; Failed() tells the
// two apart. A name stays valid until the next First(), Next() or the
// iterator's destruction.
class CFileIterator {
 public:
  CFileIterator() = default;
  CFileIterator(const CFileIterator&) = delete;
  CFileIterator& operator=(const CFileIterator&) = delete;
  virtual ~CFileIterator();

  const char* First(const char* directory, bool* isDirectory, const char* mask);
  const char* Next();

  // Whether the last First() could not list the folder: it cannot be opened
  // or read to its end, or its name and the mask do not fit a pattern of
  // 4096 bytes. The whole listing is read by First(), so Next() never fails.
  bool Failed() const { return failed; }

 private:
  FindState* search = nullptr;
  bool failed = false;
};

// The same iterator for UTF-8 callers: takes the folder in UTF-8 and hands
// out each name in UTF-8, in the caller's buffer of 4096 bytes.
class CFileIteratorUtf8 : public CFileIterator {
 public:
  char* First(const char* directory, bool* isDirectory, const char* mask, char* name);
  char* Next(char* name);
};

#endif  // XMLTR_FILES_FILE_ITERATOR_H_
