#pragma once
// Stored dates are ten digits YYMMDDhhmm; they are shown in the configured formats.
#include <QString>

enum Q47DateParts { DT_DATE = 1, DT_TIME = 2, DT_DATETIME = 3 };
enum Q47TimeFormat { TF_AMPM = 0, TF_24H = 1 };
enum Q47DateFormat { DF_YMD = 0, DF_DMY = 1, DF_MDY = 2 };

class CQ47Database;

// Any text that is not exactly ten digits is returned unchanged.
QString Q47FormatDateTime(const QString& stored, int parts, int timeFormat, int dateFormat);
// "*" for a date when the database has no settings.
QString Q47FormatDateTime(const QString& stored, int parts, const CQ47Database* db);
// A typed date in the configured format to the stored form; anything else unchanged.
QString Q47ParseDisplayDate(const QString& text, int dateFormat);
QString Q47ParseDisplayDate(const QString& text, const CQ47Database* db);
