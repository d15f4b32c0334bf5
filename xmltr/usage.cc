#include "xmltr/usage.h"

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "usage: xmltr\n"
    "       xmltr ARGUMENT...\n"
    "\n"
    "Run it in the folder that holds the product's *.xml files and tr.csv.\n"
    "\n"
    "  xmltr              collect mode: adds every tr('...') sentence of the *.xml\n"
    "                     files to the table and reports quoted Cyrillic text\n"
    "                     outside tr(). Reads tr.csv and *.xml, writes tr.tr.csv.\n"
    "  xmltr ARGUMENT...  rewrite mode: puts the source sentence back in place of\n"
    "                     every quoted translation of the table's ru column.\n"
    "                     Reads tr.csv and *.xml, REWRITES EVERY *.xml IN PLACE.\n"
    "\n"
    "  xmltr --help       prints this text (also -h, -? or /?)\n"
    "  xmltr --version    prints the version\n"
    "\n"
    "Only these, each as the only argument, touch no file: any other argument\n"
    "selects rewrite mode, whatever it says, and rewrites the *.xml files in place.\n"
    "The manual: man xmltr, or xmltr.txt beside xmltr.exe.\n";

}  // namespace

bool AnswerHelpRequest(int argc, const char* const* argv) {
  if (argc != 2) return false;
  const char* argument = argv[1];
  if (std::strcmp(argument, "--version") == 0) {
    std::fputs("xmltr " XMLTR_VERSION "\n", stdout);
    return true;
  }
  static const char* const kHelp[] = {"-h", "--help", "-?", "/?"};
  for (const char* help : kHelp) {
    if (std::strcmp(argument, help) == 0) {
      std::fputs(kUsage, stdout);
      return true;
    }
  }
  return false;
}
