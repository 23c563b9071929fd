#pragma once
// The rows of the trend and failures tables made from read records, for the reports' own
// statements and the pack's one read alike.
#include <QList>
#include <QStringList>

class CW32DatabaseRecord;

// The trend's columns; a row from the record's ResultID, TimeDate, Site, Location, Protocol,
// Result, Units, Status, Band, LLimit and ULimit as stored, from column `first` on.
QStringList TrendHeaders();
QStringList TrendCells(const CW32DatabaseRecord& row, int first = 0);

// The failures' columns; a row from the record's ResultID, TimeDate, Site, Location, Protocol,
// Result and Band at the columns `result` (in that order), and its follow-up (NextID,
// NextTime, NextStatus, Closed) from column `next` on.
QStringList FailureHeaders();
QStringList FailureCells(const CW32DatabaseRecord& row, const QList<int>& result, int next);
