/*
 * Returns build-defined macro values as strings; nothing is read at run time.
 */
#include "platform/W32Version.h"

QString W32ProductVersion() {
    return QStringLiteral(PQ47_PRODUCT_VERSION);
}

QString W32CompanyName() {
    return QStringLiteral(PQ47_COMPANY_NAME);
}

QString W32LegalCopyright() {
    return QStringLiteral(PQ47_LEGAL_COPYRIGHT);
}
