#pragma once
// The rules every report shares: a result's class from its status, its time from TimeDate, and
// how periods, dates and rates are written (the same under every locale).
#include "reports/core/ReportTable.h"

#include <QDate>
#include <QString>

// The stored status codes of the three graded classes: Good is Pass, Uncertain is Caution, Bad
// is Fail; every other status (None, Flagged, Invalid, unknown) is Other.
inline constexpr const char* kPassStatus = "1";
inline constexpr const char* kCautionStatus = "2";
inline constexpr const char* kFailStatus = "3";

// Whether a stored status is the code, spaces around it aside (as the statements' TRIM).
bool HasStatus(const QString& status, const char* code);
// "Good", "Bad", ...; the stored text itself when it is no known status.
QString StatusName(const QString& status);

// Whether a stored TimeDate is ten digits (YYMMDDhhmm, years from 2000).
bool IsValidTimeDate(const QString& timeDate);
// "2026-03-14 09:05"; empty for an empty TimeDate.
QString FormatTimeDate(const QString& timeDate);
// The first and last stored TimeDate of a day range, for comparing with stored texts; a null
// date gives the open end.
QString TimeDateFloor(const QDate& from);
QString TimeDateCeiling(const QDate& to);

// How many leading TimeDate characters a period groups by (week: by day, folded later).
int PeriodPrefixLength(ReportPeriod period);
// The period's label from that prefix: "2026-03-14", "2026-W09", "2026-03", "2026", "all".
QString PeriodLabel(ReportPeriod period, const QString& prefix);

// 100 × part / whole with one decimal and '.'; empty when whole is 0.
QString RateText(qint64 part, qint64 whole);
