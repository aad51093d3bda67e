// Not yet written.
#include "scan/scan.h"

namespace zlv {

// Each function here returns one fixed result, reading none of its input and writing through none
// of its output pointers: the scans give ST_SYNTAX, the conversions 0.0 and the checks
// ST_BAD_DATETIME.
int32_t scanDate(const char *, DateRecord *, const char **) { return ST_SYNTAX; }
int32_t scanTime(const char *, TimeRecord *) { return ST_SYNTAX; }
int32_t scanTimestamp(const char *, DateRecord *, TimeRecord *) { return ST_SYNTAX; }
int32_t scanNumber(const char *, int16_t *, uint16_t *, uint16_t *, int16_t *) { return ST_SYNTAX; }

}  // namespace zlv

extern "C" double sb_ascToDouble(const char *) { return 0.0; }
extern "C" double sb_wcsToDouble(const char16_t *) { return 0.0; }
extern "C" int32_t sb_checkDate(const DateRecord *) { return ST_BAD_DATETIME; }
extern "C" int32_t sb_checkTime(const TimeRecord *) { return ST_BAD_DATETIME; }
