/*
 * Parses fault specifications, given as text or JSON, into a list, and turns each request into a
 * plan of what goes wrong with its reply. Add reads KIND[=VALUE][@TYPE][*COUNT] against a table of
 * kind names and defaults. Plan is called once per good request: it advances the counters, decides
 * whether the Unit has gone silent for good, and otherwise merges every matching fault into one
 * plan. Shape then builds the reply frame from that plan.
 */
#include "Q47SimFaults.h"

#include "Q47SimFrame.h"

#include <QJsonObject>

namespace {
struct SKindName {
    EQ47SimFault m_eKind;
    const char* m_pszName;
    int m_nDefault;
};
// Defaults apply when a fault gives no =VALUE: plain "delay" waits 3000 ms, "error" sends error 1,
// and "cut" keeps -1, which the plan reads as half the stream.
const SKindName s_aKinds[] = {
    {EQ47SimFault::Noise, "noise", 4},
    {EQ47SimFault::Short, "short", 0},
    {EQ47SimFault::Dsum, "dsum", 0},
    {EQ47SimFault::Delay, "delay", 3000},
    {EQ47SimFault::Error, "error", 1},
    {EQ47SimFault::Mute, "mute", 0},
    {EQ47SimFault::SilentAfter, "silent-after", 0},
    {EQ47SimFault::SilentOn, "silent-on", 1},
    {EQ47SimFault::Cut, "cut", -1},
    {EQ47SimFault::Http500, "http500", 0},
};

// Base 0 accepts both decimal and 0x-prefixed hex; a negative number is refused and leaves
// *pnValue untouched.
bool ParseInt(const QString& text, int* pnValue) {
    bool bOk = false;
    const int nValue = text.trimmed().toInt(&bOk, 0);
    if (bOk && nValue >= 0) *pnValue = nValue;
    return bOk && nValue >= 0;
}

bool ParseType(const QString& text, int* pnType) {
    int nType = 0;
    if (!ParseInt(text, &nType) || nType > 0xFFFF) return false;
    *pnType = nType;
    return true;
}
} // namespace

bool CQ47SimFaults::Add(const QString& strText, QString* pstrError) {
    SQ47SimFault fault;
    fault.m_strText = strText;
    QString strRest = strText.trimmed();
    auto fail = [&](const QString& why) {
        *pstrError = QStringLiteral("bad fault \"%1\": %2").arg(strText, why);
        return false;
    };
    // Suffixes are peeled from the right, COUNT first and then TYPE, so "delay=500@0x0401*2"
    // yields count 2, type 0x0401, and then kind "delay" with value 500.
    if (const int nStar = strRest.lastIndexOf('*'); nStar >= 0) {
        if (!ParseInt(strRest.mid(nStar + 1), &fault.m_nCount) || fault.m_nCount == 0)
            return fail("count must be a positive number");
        strRest.truncate(nStar);
    }
    if (const int nAt = strRest.indexOf('@'); nAt >= 0) {
        if (!ParseType(strRest.mid(nAt + 1), &fault.m_nType))
            return fail("TYPE must be a 16-bit number such as 0x0401");
        strRest.truncate(nAt);
    }
    const int nEq = strRest.indexOf('=');
    const QString strKind = (nEq < 0 ? strRest : strRest.left(nEq)).trimmed().toLower();
    const QString strValue = nEq < 0 ? QString() : strRest.mid(nEq + 1);
    const SKindName* pKind = nullptr;
    for (const auto& kind : s_aKinds)
        if (strKind == QLatin1String(kind.m_pszName)) pKind = &kind;
    if (!pKind) return fail("unknown kind");
    fault.m_eKind = pKind->m_eKind;
    fault.m_nValue = pKind->m_nDefault;
    // For silent-on the TYPE sits in the value, and K, the occurrence that silences, goes into
    // m_nValue, staying 1 when omitted: "silent-on=0x0401:3" silences the third request of that
    // type.
    if (fault.m_eKind == EQ47SimFault::SilentOn) {
        // silent-on=TYPE[:K]
        const QStringList parts = strValue.split(':');
        if (strValue.isEmpty() || parts.size() > 2 || !ParseType(parts[0], &fault.m_nType) ||
            (parts.size() == 2 && (!ParseInt(parts[1], &fault.m_nValue) || fault.m_nValue == 0)))
            return fail("expected silent-on=TYPE[:K] with K from 1");
    } else if (!strValue.isEmpty() && !ParseInt(strValue, &fault.m_nValue)) {
        return fail("value must be a number");
    } else if (strValue.isEmpty() && fault.m_eKind == EQ47SimFault::SilentAfter) {
        return fail("expected silent-after=N");
    }
    // Limited to a byte because Shape sends it as the low byte of TYPE 0xFF00 | n.
    if (fault.m_eKind == EQ47SimFault::Error && fault.m_nValue > 0xFF)
        return fail("error number must fit a byte");
    m_faults.append(fault);
    return true;
}

// A JSON fault is rewritten into the text form and parsed by the other overload, so both forms
// share every check and m_strText holds the composed text.
bool CQ47SimFaults::Add(const QJsonValue& value, QString* pstrError) {
    if (value.isString()) return Add(value.toString(), pstrError);
    const QJsonObject o = value.toObject();
    if (!value.isObject() || !o.value("kind").isString()) {
        *pstrError = QStringLiteral("a fault is a text or an object with \"kind\"");
        return false;
    }
    QString strText = o.value("kind").toString();
    const auto number = [](const QJsonValue& v) {
        return v.isString() ? v.toString() : QString::number(v.toInteger());
    };
    // For silent-on, "type" and "occurrence" become =TYPE:K; for example, type 1025 with
    // occurrence 2 gives "silent-on=1025:2". For other kinds, "type" becomes the @TYPE filter.
    if (strText == QLatin1String("silent-on")) {
        strText += '=' + number(o.value("type"));
        if (o.contains("occurrence")) strText += ':' + number(o.value("occurrence"));
    } else {
        if (o.contains("value")) strText += '=' + number(o.value("value"));
        if (o.contains("type")) strText += '@' + number(o.value("type"));
    }
    if (o.contains("count")) strText += '*' + number(o.value("count"));
    return Add(strText, pstrError);
}

QStringList CQ47SimFaults::Texts() const {
    QStringList texts;
    for (const auto& fault : m_faults)
        texts.append(fault.m_strText);
    return texts;
}

bool CQ47SimFaults::Matches(SQ47SimFault& fault, quint16 wType) const {
    if (fault.m_nType >= 0 && fault.m_nType != wType) return false;
    return fault.m_nCount < 0 || fault.m_nFired < fault.m_nCount;
}

SQ47SimFaultPlan CQ47SimFaults::Plan(quint16 wType) {
    SQ47SimFaultPlan plan;
    // Both counters advance before the silence checks, so they include the request being planned:
    // with silent-after=3, exchanges 1 to 3 are answered and the 4th, at m_nExchanges 4, is not.
    ++m_nExchanges;
    const int nOccurrence = ++m_occurrences[wType];
    for (auto& fault : m_faults) {
        if (fault.m_eKind == EQ47SimFault::SilentAfter && m_nExchanges > fault.m_nValue)
            m_bSilent = true;
        if (fault.m_eKind == EQ47SimFault::SilentOn && fault.m_nType == wType &&
            nOccurrence >= fault.m_nValue)
            m_bSilent = true;
    }
    // m_bSilent is never cleared here, so every later request is silent too; returning early means
    // no other fault fires or uses up its count.
    if (m_bSilent) {
        plan.m_bSilent = true;
        plan.m_names.append("silent");
        return plan;
    }
    // Silence kinds were handled above. Every other matching fault fires and is counted; when two
    // faults of one kind match, the later one in the list sets the value.
    for (auto& fault : m_faults) {
        if (fault.m_eKind == EQ47SimFault::SilentAfter || fault.m_eKind == EQ47SimFault::SilentOn ||
            !Matches(fault, wType))
            continue;
        ++fault.m_nFired;
        plan.m_names.append(fault.m_strText);
        switch (fault.m_eKind) {
        case EQ47SimFault::Noise:
            plan.m_nNoise = fault.m_nValue;
            break;
        case EQ47SimFault::Short:
            plan.m_bShort = true;
            break;
        case EQ47SimFault::Dsum:
            plan.m_bBadDsum = true;
            break;
        case EQ47SimFault::Delay:
            plan.m_nDelayMs = fault.m_nValue;
            break;
        case EQ47SimFault::Error:
            plan.m_nError = fault.m_nValue;
            break;
        case EQ47SimFault::Mute:
            plan.m_bSilent = true;
            break;
        case EQ47SimFault::Cut:
            plan.m_nCut = fault.m_nValue;
            break;
        case EQ47SimFault::Http500:
            plan.m_bHttp500 = true;
            break;
        default:
            break;
        }
    }
    return plan;
}

QByteArray CQ47SimFaults::Noise(int nCount) {
    QByteArray noise;
    for (int i = 0; i < nCount; ++i)
        noise += static_cast<char>(i % 2 ? 0xA5 : 0x00 + (i * 37) % 0x5A);
    return noise;
}

QByteArray CQ47SimFaults::Shape(const SQ47SimFaultPlan& plan, quint16 wType,
                                const QByteArray& payload) {
    // An error reply replaces TYPE with 0xFF00 | error and zeroes the payload while keeping its
    // length.
    QByteArray frame = plan.m_nError >= 0
                           ? Q47Sim::EncodeFrame(static_cast<quint16>(0xFF00 | plan.m_nError),
                                                 QByteArray(payload.size(), '\0'))
                           : Q47Sim::EncodeFrame(wType, payload);
    // DSUM is spoiled but HSUM is recomputed over the altered header, so the header still passes
    // and only the payload check fails.
    if (plan.m_bBadDsum) {
        frame[6] = static_cast<char>(frame[6] ^ 0x5A);
        frame[7] = static_cast<char>(Q47Sim::Checksum(frame.constData() + 2, 5));
    }
    if (plan.m_bShort) frame.chop(1);
    return Noise(plan.m_nNoise) + frame;
}
