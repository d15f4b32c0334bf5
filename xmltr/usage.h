#ifndef XMLTR_XMLTR_USAGE_H_
#define XMLTR_XMLTR_USAGE_H_

// A help request is exactly one argument, and one of "-h", "--help", "-?",
// "/?" (the usage text) or "--version" (the version). It is answered on
// standard output, as plain text, and touches no file. Any other argument
// list is no help request: any argument at all then selects rewrite mode.
//
// Returns true when the arguments are a help request, after printing the
// answer; the program then ends with status 0 without a run.
bool AnswerHelpRequest(int argc, const char* const* argv);

#endif  // XMLTR_XMLTR_USAGE_H_
