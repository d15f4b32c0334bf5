#ifndef XMLTR_SCAN_PRODUCT_FOLDER_H_
#define XMLTR_SCAN_PRODUCT_FOLDER_H_

// A product folder holds the product's user-interface description files,
// every `*.xml` file directly in it (subfolders are not walked), and its
// translation table tr.csv. Collect mode writes the merged table beside it
// as tr.tr.csv; rewrite mode puts the source sentence back where the
// translation into kRewriteLanguageName stands.

#include "files/file_iterator.h"
#include "text/code_page.h"

extern const char kTableFile[];            // "tr.csv"
extern const char kMergedTableFile[];      // "tr.tr.csv"
extern const char kRewriteLanguageName[];  // "ru"

// Walks the `*.xml` names of one folder, in the order of CFileIterator
// (sorted by name). A folder whose name matches comes out too: reading it
// fails. First() starts again; both return the bare name in UTF-8, or null
// after the last one, which is also what a folder that cannot be listed
// gives: Failed() tells the two apart (CFileIterator::Failed). A name stays
// valid until the next First() or Next().
class CXmlFiles {
 public:
  const char* First(const char* folder);
  const char* Next();
  bool Failed() const { return files_.Failed(); }

 private:
  CFileIteratorUtf8 files_;
  char name_[kCodePageBufferSize];
};

#endif  // XMLTR_SCAN_PRODUCT_FOLDER_H_
