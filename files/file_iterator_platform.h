#ifndef XMLTR_FILES_FILE_ITERATOR_PLATFORM_H_
#define XMLTR_FILES_FILE_ITERATOR_PLATFORM_H_

// The half of CFileIterator that differs between platforms: the listing of
// one folder. file_iterator.cc keeps First, Next and the UTF-8 iterator.

struct FindState;

// Starts a listing of the entries of `directory` whose names match `mask`
// ("*" stands for any run of bytes, ASCII letters match either case; "." and
// ".." are left out), sorted bytewise by name. Null when nothing matches or
// the folder cannot be read; otherwise the search stands on its first entry
// and belongs to the caller until CloseSearch.
FindState* OpenSearch(const char* directory, const char* mask);

// Moves the search to its next entry. False at the end of the listing.
bool StepSearch(FindState* search);

// The bare name of the entry the search stands on; valid until the search
// moves or closes.
const char* EntryName(const FindState* search);

// Whether that entry is a folder (or a link to one).
bool EntryIsDirectory(const FindState* search);

void CloseSearch(FindState* search);

// Whether the platform takes and hands out names in UTF-8 (POSIX systems),
// rather than in code page 1251 (the narrow form on Windows).
bool PlatformNamesAreUtf8();

// For tests: the searches that iterators opened and have not closed yet
// (counted by file_iterator.cc).
int OpenSearchCount();

#endif  // XMLTR_FILES_FILE_ITERATOR_PLATFORM_H_
