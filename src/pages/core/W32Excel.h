#pragma once
// A cell-by-cell CSV writer: cells row by row, written as they come. Files are UTF-8 without a
// byte-order mark, written beside the target and renamed over it at Close, so a failed or
// stopped write leaves the target as it was. Text cells a spreadsheet would run as a formula
// get a leading apostrophe.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

class OutputFile;

class CW32Excel {
public:
    CW32Excel();
    ~CW32Excel(); // a writer not closed drops what it wrote
    CW32Excel(const CW32Excel&) = delete;
    CW32Excel& operator=(const CW32Excel&) = delete;

    // Opens `path` with its extension set to "csv"; false, with the reason in ErrorString(),
    // when the path is empty, must not be written over, or the file cannot be made. Nothing
    // replaces the target before Close.
    bool Open(const QString& path);
    // Writes into an open device instead of a file (tests, standard output).
    bool Open(QIODevice* device);
    void SetSeparator(char separator, bool writeLine);
    void WriteText(const QString& text);
    void WriteInteger(int value);
    void WriteReal(double value);
    void SkipCells(int n);
    void EndRow();
    // Writes what is pending and, for a file, renames it over the target. False when a write
    // or the rename failed (the target then keeps what it held before).
    bool Close();
    // Stops without replacing anything: the file written so far is removed.
    void Abandon();
    bool IsOpen() const { return m_pDevice != nullptr; }
    // Whether a write has failed already (the rest would be lost).
    bool Failed() const { return !m_strError.isEmpty(); }
    QString GetFileName() const { return m_strPath; }
    QString ErrorString() const { return m_strError; }

    // The path with the extension of its file name part replaced by "csv" (or ".csv" added).
    static QString CsvPath(const QString& path);

private:
    void BeginCell();
    // Hands the pending bytes to the device once there are `atLeast` of them.
    void Flush(qsizetype atLeast);
    void Finish();

    std::unique_ptr<OutputFile> m_file;
    QIODevice* m_pDevice = nullptr;
    QByteArray m_pending;
    QString m_strPath;
    QString m_strError;
    char m_cSeparator = ',';
    int m_nColumn = 0;
};
