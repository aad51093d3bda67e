/* SPDX-License-Identifier: MIT */
/* The C programs' one check: expect(condition, what) reports a failed
   condition on stderr and counts it in failures. C89, as the programs that
   include it. */
#ifndef ZLV_TESTS_C_EXPECT_H
#define ZLV_TESTS_C_EXPECT_H

#include <stdio.h>

static int failures = 0;

static void expect(int condition, const char *what) {
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

#endif
