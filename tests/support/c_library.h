// SPDX-License-Identifier: MIT
// The C library as the tests' oracles use it, on every target: strtod,
// strtoll and snprintf in the "C" locale whatever the process locale, and
// the environment.
//
// On glibc these are its _l functions with a "C" locale object. Windows
// has no such object; there the tests never move the process out of the
// "C" locale (the tests that need another locale skip, saying so), and the
// oracle for number text is MinGW-w64's own C99 strtod (not msvcrt's,
// which reads neither hexadecimal nor "nan"). Where C libraries read a text
// differently (the payload of "nan(...)", for one) the library gives
// glibc's answer everywhere; tests that compare such texts hold the library
// to a table of glibc's answers instead (kOracleIsGlibc tells them apart).
#pragma once

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <locale.h>
#endif

namespace testutil {

#if defined(__GLIBC__)
inline constexpr bool kOracleIsGlibc = true;
#else
inline constexpr bool kOracleIsGlibc = false;
#endif

// A not-a-number as glibc's "%G" spells it, its sign kept ("-NAN"); other
// C libraries drop the sign.
inline std::string nanText(double value) { return std::signbit(value) ? "-NAN" : "NAN"; }

// Whether the library's reading got is the oracle's: the same bits; or,
// where the oracle is not glibc's strtod, which C libraries read "nan(...)"
// each in their own way, both not-a-number with the same sign (the payloads
// glibc gives are held by a table of its answers).
inline bool sameAsOracle(double got, double oracle) {
    if (std::memcmp(&got, &oracle, sizeof got) == 0) return true;
    return !kOracleIsGlibc && std::isnan(got) && std::isnan(oracle) &&
           std::signbit(got) == std::signbit(oracle);
}

// Puts the process in a German locale, whose decimal point is a comma:
// de_DE.UTF-8 (scripts/deps.sh makes it) or, on Windows, German_Germany.
// False, the process left in "C", where there is none.
inline bool enterCommaLocale() {
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"}) {
        if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
            return true;
    }
    std::setlocale(LC_ALL, "C");
    return false;
}
inline constexpr const char *kNoCommaLocale =
    "no locale with a decimal comma here (de_DE.UTF-8: scripts/deps.sh makes it; German_Germany on Windows)";

// The oracles stay in the "C" locale while the process is in another where
// the C library has _l functions; on Windows they follow the process
// locale, so there the tests that hold oracles to a comma locale skip.
#if defined(_WIN32)
inline constexpr bool kCommaLocaleOracles = false;
inline constexpr const char *kNoCommaLocaleOracles =
    "on Windows the tests' printf and strtod follow the process locale; this runs on glibc";
#else
inline constexpr bool kCommaLocaleOracles = true;
inline constexpr const char *kNoCommaLocaleOracles = "";
#endif

#if defined(_WIN32)

// Where no number is found, C says zero; MinGW's reader keeps the sign of
// "-" then (-0.0), so the oracle answers the plain zero itself.
inline double cStrtod(const char *text, char **end = nullptr) {
    char *stop = nullptr;
    double value = __mingw_strtod(text, &stop);
    if (end) *end = stop;
    return stop == text ? 0.0 : value;
}
inline long long cStrtoll(const char *text, char **end, int base) { return std::strtoll(text, end, base); }

template <typename... Args>
std::string cFormat(const char *format, Args... args) {
    char buffer[1024];
    int n = __mingw_snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, n < 0 ? 0 : static_cast<size_t>(n));
}

inline void setEnvironment(const char *name, const char *value) { _putenv_s(name, value); }
inline void unsetEnvironment(const char *name) { _putenv_s(name, ""); }

#else

inline locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
inline double cStrtod(const char *text, char **end = nullptr) { return strtod_l(text, end, cLocale()); }
inline long long cStrtoll(const char *text, char **end, int base) {
    return strtoll_l(text, end, base, cLocale());
}

template <typename... Args>
std::string cFormat(const char *format, Args... args) {
    locale_t old = uselocale(cLocale());
    char buffer[1024];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    uselocale(old);
    return std::string(buffer, n < 0 ? 0 : static_cast<size_t>(n));
}

inline void setEnvironment(const char *name, const char *value) { setenv(name, value, 1); }
inline void unsetEnvironment(const char *name) { unsetenv(name); }

#endif

}  // namespace testutil
