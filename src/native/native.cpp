// Not yet written.
#include "zlvsbase11.h"

extern "C" int32_t sb_zdbcNative(const char *, char *, uint64_t, uint64_t *) { return ST_BAD_ESCAPE; }
