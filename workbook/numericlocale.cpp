// SPDX-License-Identifier: MIT
#include "numericlocale.h"

#if !defined(_WIN32)

CNumericLocale::CNumericLocale() {
    // The thread's current locale with C numbers; on failure the numbers stay as they were.
    m_c = newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE));
    if (m_c)
        m_before = uselocale(m_c);
}

CNumericLocale::~CNumericLocale() {
    if (!m_c)
        return;
    uselocale(m_before);
    freelocale(m_c);
}

#else

CNumericLocale::CNumericLocale() = default;
CNumericLocale::~CNumericLocale() = default;

#endif
