/*
 * Writes CSV by gathering cells and row ends in m_pending, and sends the bytes to the device only
 * once a row ends with at least 256 KiB pending, or at Close. Open takes a path, whose extension
 * is replaced by csv and which is written through an OutputFile committed only by a successful
 * Close, or an already open writable device. Every cell, the row ends and the separator line go
 * through BeginCell and EndRow, which keep the column count for separators. A write error is kept
 * in m_strError, and the rest of the output is then dropped. Abandon or destruction without Close
 * resets the OutputFile without committing it.
 */
#include "pages/core/W32Excel.h"

#include "db/CsvCell.h"
#include "db/OutputFile.h"

#include <charconv>

namespace {
// Bytes gathered before they go to the device: few writes, little memory.
constexpr qsizetype kFlushBytes = 256 * 1024;
} // namespace

CW32Excel::CW32Excel() = default;

CW32Excel::~CW32Excel() {
    Abandon();
}

// The last dot counts only after the last slash or backslash: "out/a.txt" gives "out/a.csv",
// "out.d/a" gives "out.d/a.csv".
QString CW32Excel::CsvPath(const QString& path) {
    const qsizetype folder = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const qsizetype dot = path.lastIndexOf('.');
    if (dot > folder) return path.left(dot + 1) + QStringLiteral("csv");
    return path + QStringLiteral(".csv");
}

bool CW32Excel::Open(const QString& path) {
    Abandon();
    if (path.isEmpty()) return false;
    m_strPath = CsvPath(path);
    auto file = std::make_unique<OutputFile>(m_strPath);
    if (!file->Ok()) {
        m_strError = file->ErrorString();
        return false;
    }
    m_file = std::move(file);
    m_pDevice = m_file->Device();
    return true;
}

bool CW32Excel::Open(QIODevice* device) {
    Abandon();
    m_strPath.clear();
    if (!device || !device->isWritable()) return false;
    m_pDevice = device;
    return true;
}

void CW32Excel::SetSeparator(char separator, bool writeLine) {
    m_cSeparator = separator;
    if (!writeLine) return;
    m_pending += "sep=";
    m_pending += separator;
    EndRow();
}

void CW32Excel::BeginCell() {
    if (m_nColumn > 0) m_pending += m_cSeparator;
    ++m_nColumn;
}

// Every text cell is quoted, with inner quotes doubled, so a"b becomes "a""b".
void CW32Excel::WriteText(const QString& text) {
    BeginCell();
    QString cell = CsvGuarded(text);
    cell.replace('"', QLatin1String("\"\""));
    m_pending += '"';
    m_pending += cell.toUtf8();
    m_pending += '"';
}

void CW32Excel::WriteInteger(int value) {
    BeginCell();
    m_pending += QByteArray::number(value);
}

// Six significant digits with the letters upper-cased, so 1.5e-07 is written as 1.5E-07.
void CW32Excel::WriteReal(double value) {
    BeginCell();
    char text[64];
    // The C library's "%G", without regard to the locale's decimal mark.
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    for (char* c = text; c < result.ptr; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
    m_pending.append(text, result.ptr - text);
}

void CW32Excel::SkipCells(int n) {
    for (int i = 0; i < n; ++i)
        BeginCell();
}

void CW32Excel::EndRow() {
    m_pending += "\r\n";
    m_nColumn = 0;
    Flush(kFlushBytes);
}

// atLeast sets how much must be pending before any write. EndRow passes 256 KiB and Close passes 0
// so that everything goes out.
void CW32Excel::Flush(qsizetype atLeast) {
    if (m_pending.size() < atLeast || !m_pDevice) return;
    // A short write is followed by another, which then gives the system's reason. After a
    // failure the rest is dropped: the file is not replaced anyway.
    for (qsizetype done = 0; !Failed() && done < m_pending.size();) {
        const qint64 written =
            m_pDevice->write(m_pending.constData() + done, m_pending.size() - done);
        if (written <= 0) {
            m_strError = m_pDevice->errorString();
            if (m_strError.isEmpty()) m_strError = QStringLiteral("Nothing could be written.");
        }
        done += qMax<qint64>(written, 0);
    }
    m_pending.resize(0); // the room stays for the next rows
}

// A file is committed only when every write succeeded. The result is false when nothing was open
// or any step failed.
bool CW32Excel::Close() {
    if (!IsOpen()) return false;
    Flush(0);
    if (m_file && !Failed() && !m_file->Commit()) m_strError = m_file->ErrorString();
    const bool ok = !Failed();
    Finish();
    return ok;
}

void CW32Excel::Abandon() {
    Finish();
    m_strError.clear();
}

// Finish only drops the pointer to a device given to Open, without closing it.
void CW32Excel::Finish() {
    m_file.reset(); // an uncommitted file is removed
    m_pDevice = nullptr;
    m_pending.clear();
    m_pending.squeeze();
    m_nColumn = 0;
    m_cSeparator = ',';
}
