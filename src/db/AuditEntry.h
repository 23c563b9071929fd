#pragma once
// One entry of the audit trail, the fields in the order the chain's hash takes them.
#include <QString>
#include <QtGlobal>

struct AuditEntry {
    qint64 m_nSeq = 0;
    QString m_strTime; // UTC, ISO 8601 with seconds
    QString m_strOsUser;
    QString m_strAppUser;
    QString m_strHost;
    QString m_strProgram;
    QString m_strAction;
    QString m_strTable;
    QString m_strRecordKey;
    QString m_strField;
    QString m_strOldValue;
    QString m_strNewValue;
    QString m_strReason;
    QString m_strHash;
};
