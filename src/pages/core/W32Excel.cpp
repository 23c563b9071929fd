#include "pages/core/W32Excel.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <charconv>

CW32Excel::CW32Excel() {
    Reset();
}

CW32Excel::~CW32Excel() {
    if (IsOpen()) Close();
}

void CW32Excel::Reset() {
    m_sheets = {CW32ExcelSheet{QStringLiteral("Globals"), {}, 0, 0}};
    m_nSheet = 0;
    m_cSeparator = ',';
}

QString CW32Excel::CsvPath(const QString& path) {
    const qsizetype folder = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const qsizetype dot = path.lastIndexOf('.');
    if (dot > folder) return path.left(dot + 1) + QStringLiteral("csv");
    return path + QStringLiteral(".csv");
}

bool CW32Excel::LooksLikeFormula(const QString& text) {
    static const QString leaders = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !leaders.contains(text[0])) return false;
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return !number.match(text).hasMatch();
}

bool CW32Excel::Open(const QString& path, int kind, bool append) {
    if (IsOpen()) Close();
    Reset();
    m_strError.clear();
    if (path.isEmpty() || kind != XL_CSV) return false;
    m_strPath = CsvPath(path);
    auto file = std::make_unique<QSaveFile>(m_strPath);
    if (!file->open(QIODevice::WriteOnly)) {
        m_strError = file->errorString();
        return false;
    }
    if (append) {
        QFile old(m_strPath);
        if (old.open(QIODevice::ReadOnly)) Sheet().m_buffer = old.readAll();
    }
    m_file = std::move(file);
    m_pDevice = m_file.get();
    return true;
}

bool CW32Excel::Open(QIODevice* device) {
    if (IsOpen()) Close();
    Reset();
    m_strError.clear();
    m_strPath.clear();
    if (!device || !device->isWritable()) return false;
    m_pDevice = device;
    return true;
}

void CW32Excel::SetSeparator(char separator, bool writeLine) {
    m_cSeparator = separator;
    if (!writeLine) return;
    Sheet().m_buffer += "sep=";
    Sheet().m_buffer += separator;
    EndRow();
}

void CW32Excel::BeginCell() {
    CW32ExcelSheet& sheet = Sheet();
    if (sheet.m_nColumn > 0) sheet.m_buffer += m_cSeparator;
    ++sheet.m_nColumn;
}

void CW32Excel::WriteText(const QString& text) {
    BeginCell();
    QString cell = LooksLikeFormula(text) ? '\'' + text : text;
    cell.replace('"', QLatin1String("\"\""));
    QByteArray& buffer = Sheet().m_buffer;
    buffer += '"';
    buffer += cell.toUtf8();
    buffer += '"';
}

void CW32Excel::WriteInteger(int value) {
    BeginCell();
    Sheet().m_buffer += QByteArray::number(value);
}

void CW32Excel::WriteReal(double value) {
    BeginCell();
    char text[64];
    // The C library's "%G", without regard to the locale's decimal mark.
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    for (char* c = text; c < result.ptr; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
    Sheet().m_buffer.append(text, result.ptr - text);
}

void CW32Excel::SkipCells(int n) {
    for (int i = 0; i < n; ++i)
        BeginCell();
}

void CW32Excel::EndRow() {
    CW32ExcelSheet& sheet = Sheet();
    sheet.m_buffer += "\r\n";
    ++sheet.m_nRow;
    sheet.m_nColumn = 0;
}

bool CW32Excel::Close() {
    if (!IsOpen()) return false;
    bool ok = true;
    for (const CW32ExcelSheet& sheet : m_sheets)
        ok = ok && m_pDevice->write(sheet.m_buffer) == sheet.m_buffer.size();
    if (!ok) m_strError = m_pDevice->errorString();
    if (m_file) {
        if (!ok) m_file->cancelWriting();
        if (!m_file->commit() && ok) {
            ok = false;
            m_strError = m_file->errorString();
        }
        m_file.reset();
    }
    m_pDevice = nullptr;
    Reset();
    return ok;
}
