// The XML text form's escaping and entity decoding on any value.
#include <cstring>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "xml/string_sink_testutil.h"
#include "xml/xml_text.h"

namespace {

// The bytes `text` stands for: each of the six entities read as its byte,
// left to right, everything else as it is.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned remaining = static_cast<unsigned>(text.size() - i - 1);
    const char byte = text[i] == '&' ? DecodeEntity(text.data() + i + 1, &remaining) : 0;
    if (byte == 0) {
      out += text[i];
    } else {
      out += byte;
      i += remaining;
    }
  }
  return out;
}

// "" when every entity in `text` that DecodeEntity reads is the one EntityFor
// gives for the byte it reads.
std::string EntitiesAgree(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    unsigned remaining = static_cast<unsigned>(text.size() - i - 1);
    const char byte = DecodeEntity(text.data() + i + 1, &remaining);
    if (byte == 0) continue;
    const char* entity = EntityFor(static_cast<unsigned char>(byte));
    if (entity == nullptr || text.compare(i, remaining + 1, entity) != 0) {
      return "DecodeEntity read " + Printable(text.substr(i, remaining + 1)) + " as byte " +
             std::to_string(static_cast<unsigned char>(byte));
    }
  }
  return "";
}

}  // namespace

std::string CheckXmlText(const uint8_t* data, size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  TStringSink sink;
  const int total =
      sink.PutEscaped(value.data(), static_cast<unsigned>(value.size()), XmlEscapeSet);
  const std::string& written = sink.text;
  if (total != static_cast<int>(written.size())) return "xml: total differs from the bytes put";

  // None of the five escaped bytes stands raw; an ampersand only starts an
  // entity.
  for (size_t i = 0; i < written.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(written[i]);
    if (std::strchr("\n\"&<>", byte) == nullptr || byte == 0) continue;
    unsigned remaining = static_cast<unsigned>(written.size() - i - 1);
    if (byte != '&' || DecodeEntity(written.data() + i + 1, &remaining) == 0) {
      return "xml: raw byte " + std::to_string(byte) + " at " + std::to_string(i) + " of " +
             Printable(written);
    }
  }
  // The entities of the value and of the output are EntityFor's, and reading
  // them back gives the same bytes: the escaping changes no meaning.
  std::string error = EntitiesAgree(value);
  if (error.empty()) error = EntitiesAgree(written);
  if (error.empty() && Unescape(written) != Unescape(value)) {
    error = "reads back as " + Printable(Unescape(written)) + ", not " + Printable(Unescape(value));
  }
  // Escaped text passes a second time unchanged.
  if (error.empty()) {
    TStringSink again;
    again.PutEscaped(written.data(), static_cast<unsigned>(written.size()), XmlEscapeSet);
    if (again.text != written) error = "escaped twice: " + Printable(again.text);
  }
  // Every byte with an entity is read back from it.
  for (int byte = 0; byte < 256 && error.empty(); ++byte) {
    const char* entity = EntityFor(static_cast<unsigned char>(byte));
    if (entity == nullptr) continue;
    unsigned remaining = static_cast<unsigned>(std::strlen(entity) - 1);
    const unsigned length = remaining;
    if (static_cast<unsigned char>(DecodeEntity(entity + 1, &remaining)) != byte ||
        remaining != length) {
      error = std::string("DecodeEntity does not read ") + entity;
    }
  }
  return error.empty() ? "" : "xml: " + error;
}
