#pragma once
#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Misbehaviour on demand. A fault is written KIND[=VALUE][@TYPE][*COUNT]: @TYPE limits it to one
// command, *COUNT to its first COUNT uses.
enum class EQ47SimFault {
    Noise,
    Short,
    Dsum,
    Delay,
    Error,
    Mute,
    SilentAfter,
    SilentOn,
    Cut,
    Http500
};

struct SQ47SimFault {
    EQ47SimFault m_eKind = EQ47SimFault::Noise;
    int m_nValue = 0;
    int m_nType = -1;  // -1: every command
    int m_nCount = -1; // -1: every time
    int m_nFired = 0;
    QString m_strText;
};

// What the faults make of one exchange.
struct SQ47SimFaultPlan {
    bool m_bSilent = false; // no answer, and the command is not carried out
    int m_nDelayMs = 0;
    int m_nNoise = 0;
    bool m_bShort = false;
    bool m_bBadDsum = false;
    int m_nError = -1;
    int m_nCut = -2; // -2: whole stream; -1: half of it; n: n bytes
    bool m_bHttp500 = false;
    QStringList m_names;

    bool Changed() const { return !m_names.isEmpty(); }
};

class CQ47SimFaults {
public:
    bool Add(const QString& strText, QString* pstrError);
    bool Add(const QJsonValue& value, QString* pstrError);
    // Decides the fate of one good request frame; counts it.
    SQ47SimFaultPlan Plan(quint16 wType);
    bool IsSilent() const { return m_bSilent; }
    QStringList Texts() const;
    bool IsEmpty() const { return m_faults.isEmpty(); }

    // The reply frame as the faults have it sent.
    static QByteArray Shape(const SQ47SimFaultPlan& plan, quint16 wType, const QByteArray& payload);
    static QByteArray Noise(int nCount);

private:
    bool Matches(SQ47SimFault& fault, quint16 wType) const;

    QVector<SQ47SimFault> m_faults;
    QMap<int, int> m_occurrences;
    int m_nExchanges = 0;
    bool m_bSilent = false;
};
