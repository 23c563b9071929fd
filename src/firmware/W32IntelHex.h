#pragma once
// A firmware memory image read from Intel HEX text: a buffer the size of the target's flash,
// filled with 0xFF and then with the data records.
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <vector>

class CW32Progress;

// Firmware images carried by the program (the Wi-Fi module package is resource 175).
enum { IDR_PQ47ROM_FILE = 173, IDR_PQ47RDR_FILE = 174 };

// File name of a carried image, the same among the resources (":/firmware/") and in the
// program's firmware folder on disk; empty for an unknown number.
QString W32FirmwareFileName(int id);

class CW32IntelHex {
public:
    CW32IntelHex();
    virtual ~CW32IntelHex() = default;

    void Clear();
    // Failures are worded in ErrorText(). A failed parse keeps what it stored so far; a file or
    // resource that cannot be read leaves the image empty. Records may repeat bytes, but two
    // records that put different data at one address are refused.
    bool LoadHexFile(const QString& path, qsizetype size);
    bool LoadHexResource(int id, qsizetype size);
    bool LoadHexResource(const QString& resourcePath, qsizetype size);
    bool ParseHex(QByteArrayView text, qsizetype size);

    // Appends the fill byte until the image holds size bytes; the sums stay as parsed.
    void PadImage(qsizetype size, quint8 fill);
    // Makes the eight vector words add up to 0 (NXP LPC valid-code rule) by rewriting the word
    // at offset, a multiple of 4 below 32. False, with nothing changed, for another offset or
    // an image shorter than the vectors.
    bool SetVectorChecksum(int offset);

    // The parser moves this bar of the report while it reads; none by default.
    void SetProgress(CW32Progress* progress, int bar = 0);

    const std::vector<quint8>& Image() const { return m_image; }
    quint32 FileChecksum() const { return m_dwFileCsum; }
    quint32 ImageChecksum() const { return m_dwImageCsum; }
    qint32 FirstUsedAddress() const { return m_nFirstAddress; }
    qint32 LastUsedAddress() const { return m_nLastAddress; }
    const QString& ErrorText() const { return m_strError; }

protected:
    CW32Progress* m_pProgress = nullptr;
    int m_nProgressBar = 0;
    std::vector<quint8> m_image;
    quint32 m_dwFileCsum = 0;  // data bytes of every data record, in file order
    quint32 m_dwImageCsum = 0; // every image byte, the 0xFF fill included
    qint32 m_nFirstAddress = 0;
    qint32 m_nLastAddress = 0;
    QString m_strError;

private:
    struct SRecord;
    // Where each data record went, to tell which earlier record a conflicting byte came from.
    struct SSpan {
        quint64 start, end; // end: one past the last byte
        long line;
    };
    // A failed open leaves no stale image behind whose sums a caller could mistake.
    bool LoadHexDevice(const QString& path, qsizetype size, const QString& failure,
                       bool allowEmpty);
    bool ApplyRecord(const SRecord& record, quint64& base, long line);
    bool StoreData(const SRecord& record, quint64 base, long line);
    bool Overlap(quint64 start, quint64 address, long line);
    bool Finish(qsizetype length);
    void FindUsedAddresses();
    void ForgetRecords();
    bool Fail(const QString& text);
    void MoveProgress(qsizetype pos);

    std::vector<bool> m_written; // per image byte: stored by a data record
    std::vector<SSpan> m_spans;
};
