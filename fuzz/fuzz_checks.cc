#include "fuzz/fuzz_checks.h"

#include <cstdio>

const TFuzzTarget kFuzzTargets[] = {
    {"scanner", CheckScanner},           {"untranslated", CheckUntranslated},
    {"substitution", CheckSubstitution}, {"table", CheckTable},
    {"code_page", CheckCodePages},       {"xml_text", CheckXmlText},
    {"check_output", CheckCheckOutput},  {"baseline", CheckBaseline},
};
const size_t kFuzzTargetCount = sizeof kFuzzTargets / sizeof *kFuzzTargets;

std::string Printable(const std::string& text, size_t limit) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  if (text.size() > limit) out += "...(" + std::to_string(text.size()) + " bytes)";
  return out;
}
