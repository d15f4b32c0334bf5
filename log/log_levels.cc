/*
 * Constant tables give message levels, column bits and output kinds their names, and a scan of the
 * level rows turns a level into its line prefix.
 */
#include "log/log_levels.h"

const TLogLevelRow kLogLevels[9] = {
    {0x00, "on", "on ", "   all"},        {0x10, "debug", "dbg", "   dbg"},
    {0x20, "info", "inf", "   inf"},      {0x30, "message", "msg", "   msg"},
    {0x40, "warning", "wrn", "  !wrn"},   {0x50, "error", "err", " !!err"},
    {0x60, "emergency", "emr", "!!!emr"}, {0x70, "fatal", "fat", "!!!fat"},
    {0x80, "off", "off", "   off"},
};

const TLogNamedBits kLogColumns[9] = {
    {0x001, "title"}, {0x002, "level"}, {0x004, "ts"}, {0x008, "thread"}, {0x010, "date"},
    {0x020, "time"},  {0x040, "ms"},    {0x080, "us"}, {0x100, "dt"},
};

const TLogNamedBits kLogOutputKinds[8] = {
    {0x01, "console"},    {0x02, "file"}, {0x04, "sqlite"}, {0x10, "ts"},
    {0x10, "timestamps"}, {0x08, "kos"},  {0xEF, "all"},    {0x00, "unknown"},
};

const char* LogLevelPrefix(unsigned level) {
  // Starting at 1 keeps row - 1 valid. The rows must ascend: 0x35 stops at 0x40, row 4, and yields
  // row 3.
  int row = 1;
  while (row < 9 && kLogLevels[row].value <= level) ++row;
  return kLogLevels[row - 1].prefix;
}
