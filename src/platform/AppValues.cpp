/*
 * Gives the one process-wide instance, and fills its three OEM names from the string table.
 */
#include "platform/AppValues.h"

#include "platform/W32Strings.h"

CAppValues& CAppValues::Get() {
    static CAppValues values;
    return values;
}

bool CAppValues::LoadOemNames() {
    QString* names[] = {&m_strCompanyName, &m_strUnitName, &m_strAppName};
    // The ids step in the array's order: company, then unit, then app name.
    for (int i = 0; i < 3; ++i) {
        QString text;
        if (!W32LoadString(IDS_OEM_COMPANY + i, text)) return false;
        *names[i] = text;
    }
    return true;
}
