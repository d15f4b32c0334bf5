#ifndef XMLTR_XML_STRING_SINK_TESTUTIL_H_
#define XMLTR_XML_STRING_SINK_TESTUTIL_H_

// An output sink that keeps what the writer puts, for tests.

#include <string>
#include <vector>

#include "xml/xml_text.h"

// Keeps the bytes and each piece; reports `count` per piece, or the piece's
// length when count is negative.
class TStringSink : public CXmlOutput {
 public:
  explicit TStringSink(int count = -1) : count_(count) {}
  int Put(const void* data, unsigned length) override {
    pieces.emplace_back(static_cast<const char*>(data), length);
    text += pieces.back();
    return count_ < 0 ? static_cast<int>(length) : count_;
  }

  std::string text;
  std::vector<std::string> pieces;

 private:
  int count_;
};

#endif  // XMLTR_XML_STRING_SINK_TESTUTIL_H_
