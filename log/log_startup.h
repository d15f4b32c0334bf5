#ifndef XMLTR_LOG_LOG_STARTUP_H_
#define XMLTR_LOG_LOG_STARTUP_H_

// Configures every log channel once at the start of a run: saves their
// defaults the first time, then applies their settings. After it the channel
// "tr" prints messages of level 0x30 and above to standard output.
void StartLogging();

#endif  // XMLTR_LOG_LOG_STARTUP_H_
