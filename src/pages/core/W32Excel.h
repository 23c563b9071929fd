#pragma once
// A cell-by-cell CSV writer: cells row by row, assembled in memory and written at Close. Files
// are UTF-8 without a byte-order mark, written beside the target and renamed over it, so a
// failed write leaves no half file. Text cells a spreadsheet would run as a formula get a
// leading apostrophe.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <memory>

class QSaveFile;

struct CW32ExcelSheet {
    QString m_strName;
    QByteArray m_buffer;
    int m_nRow = 0;
    int m_nColumn = 0;
};

class CW32Excel {
public:
    enum Kind { XL_CSV = 0 };

    CW32Excel();
    ~CW32Excel();
    CW32Excel(const CW32Excel&) = delete;
    CW32Excel& operator=(const CW32Excel&) = delete;

    // Opens `path` with its extension set to "csv"; false when the path is empty or the file
    // cannot be created. Nothing replaces the target before Close.
    bool Open(const QString& path, int kind = XL_CSV, bool append = false);
    // Writes into an open device instead of a file (tests, standard output).
    bool Open(QIODevice* device);
    void SetSeparator(char separator, bool writeLine);
    void WriteText(const QString& text);
    void WriteInteger(int value);
    void WriteReal(double value);
    void SkipCells(int n);
    void EndRow();
    // Writes the buffered bytes and, for a file, renames it over the target. False when the
    // write or the rename failed (the target then keeps what it held before).
    bool Close();
    bool IsOpen() const { return m_pDevice != nullptr; }
    QString GetFileName() const { return m_strPath; }
    QString ErrorString() const { return m_strError; }

    // The path with the extension of its file name part replaced by "csv" (or ".csv" added).
    static QString CsvPath(const QString& path);
    // Whether a spreadsheet would take the text for a formula.
    static bool LooksLikeFormula(const QString& text);

private:
    void Reset();
    void BeginCell();
    CW32ExcelSheet& Sheet() { return m_sheets[m_nSheet]; }

    std::unique_ptr<QSaveFile> m_file;
    QIODevice* m_pDevice = nullptr;
    QString m_strPath;
    QString m_strError;
    char m_cSeparator = ',';
    QList<CW32ExcelSheet> m_sheets;
    int m_nSheet = 0;
};
