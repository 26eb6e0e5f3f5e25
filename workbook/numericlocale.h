// SPDX-License-Identifier: MIT
#pragma once

// Debian's libxlsxwriter prints the numbers of a workbook with printf, in the locale of the
// thread that calls it, and QCoreApplication sets the process's locale from the environment:
// under LC_NUMERIC=de_DE.UTF-8 the cells would hold "2,5", which no spreadsheet reads. While a
// CNumericLocale lives, its thread formats numbers in the C locale; the rest of the program is
// left alone. (The Windows build's own libxlsxwriter prints numbers without the C library.)

#if !defined(_WIN32)
#include <locale.h>
#endif

class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
#if !defined(_WIN32)
    locale_t m_c = static_cast<locale_t>(0);
    locale_t m_before = static_cast<locale_t>(0);
#endif
};
