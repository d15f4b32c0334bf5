#include "scan/product_folder.h"

const char kTableFile[] = "tr.csv";
const char kMergedTableFile[] = "tr.tr.csv";
const char kRewriteLanguageName[] = "ru";

const char* CXmlFiles::First(const char* folder) {
  bool isDirectory = false;  // Not looked at: a folder named *.xml fails to read.
  return files_.First(folder, &isDirectory, "*.xml", name_);
}

const char* CXmlFiles::Next() { return files_.Next(name_); }
