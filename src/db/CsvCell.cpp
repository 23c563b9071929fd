/*
 * Spots cell texts a spreadsheet would run as formulas and puts an apostrophe before them; plain
 * signed numbers pass.
 */
#include "db/CsvCell.h"

#include <QRegularExpression>

bool CsvLooksLikeFormula(const QString& text) {
    static const QString leaders = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !leaders.contains(text[0])) return false;
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // So "-12.5" stays as it is, while "-A1" gets the apostrophe.
    return !number.match(text).hasMatch();
}

QString CsvGuarded(const QString& text) {
    return CsvLooksLikeFormula(text) ? QLatin1Char('\'') + text : text;
}
