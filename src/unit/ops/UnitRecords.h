#pragma once
// The records a Unit exchanges, as pure functions over bytes and tables: the test results it
// sends (decoded into Results row fields) and the configuration it receives (built from rows).
// Integers are little-endian; texts are 8-bit, at most n characters and a NUL in n + 1 bytes.
#include "unit/protocol/Q47Frame.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CW32DatabaseTable;

// The record sizes of the command set, under the names the record code uses.
enum Q47RecordSize {
    REC_IDENTITY = kQ47IdentitySize,
    REC_UNIT_SETTINGS = kQ47UnitSettingsSize,
    REC_USER = kQ47UserSize,
    REC_PROTOCOL = kQ47ProtocolSize,
    REC_RESULT = kQ47ResultSize,
    REC_WORKLIST = kQ47WorklistSize,
    REC_WIFI = kQ47WifiBlockSize,
    REC_TIME = 7, // the SET_TIME request
};

// Byte access that never reads or writes outside the record.
quint32 Q47Get32(const QByteArray& rec, int offset);
quint16 Q47Get16(const QByteArray& rec, int offset);
quint8 Q47Get8(const QByteArray& rec, int offset);
float Q47GetFloat(const QByteArray& rec, int offset);
QString Q47GetText(const QByteArray& rec, int offset, int maxChars);
void Q47Put32(QByteArray& rec, int offset, quint32 value);
void Q47Put16(QByteArray& rec, int offset, quint16 value);
void Q47Put8(QByteArray& rec, int offset, quint8 value);
void Q47Put64(QByteArray& rec, int offset, qint64 value);
void Q47PutFloat(QByteArray& rec, int offset, float value);
// Clears the maxChars + 1 bytes of the field, then copies at most maxChars characters.
void Q47PutText(QByteArray& rec, int offset, const QString& text, int maxChars);
// The values of database rows that the records built on this thread had to cut to their field's
// size since the last call, one line each naming the table, record and field; then forgets them.
QStringList Q47TakeCutValues();

// Unit date and time (hour, minute, day, month, year - 2000) as stored text YYMMDDhhmm.
QString Q47StoredTime(const quint8 time[5]);
void Q47UnitTime(const QDateTime& when, quint8 time[5]);

// ---- test results ----------------------------------------------------------------------

struct CQ47ResultRecord {
    qint32 m_nNumber = 0; // 0: no record at or after the number asked for
    quint8 m_byType = 0;  // sample type; 192 + j marks continuation j
    quint16 m_wKinetic = 0;
    quint8 m_byRepeat = 0;
    quint32 m_dwProtocol = 0;
    quint32 m_dwUser = 0;
    quint8 m_time[5] = {};
    QString m_strPatient;
    QString m_strSample;
    float m_fTube = 0;
    float m_fPercent = 0;
    float m_fResult = 0;
    quint8 m_byDecimals = 0;
    QString m_strUnits;
    quint8 m_byBand = 0;
    float m_fLower = 0;
    float m_fUpper = 0;
    quint8 m_byStatus = 0;
    QString m_strNotes;
    quint32 m_dwLocation = 0;
    qint64 m_llWorkList = 0;

    // False when the record is not 127 bytes.
    bool Decode(const QByteArray& record);
};

enum { KINETIC_FIRST_TYPE = 192, KINETIC_PER_RECORD = 30 };

// Takes readings from a continuation record (offset 5 on) until `wanted` are held.
void Q47TakeKinetic(const QByteArray& record, QList<float>& readings, int wanted);

// Where a result's row takes its texts from besides the record itself.
struct CQ47ResultContext {
    QString m_strSerial;                     // unit serial text, six digits
    const QByteArray* m_pUser = nullptr;     // user record, when known
    const QByteArray* m_pProtocol = nullptr; // protocol record, when known
    const CW32DatabaseTable* m_pLocations = nullptr;
    const CW32DatabaseTable* m_pSites = nullptr; // with its UID index built
};

void Q47FillResultRow(CW32DatabaseTable& table, int row, const CQ47ResultRecord& result,
                      const CQ47ResultContext& context);
void Q47FillKinetic(CW32DatabaseTable& table, int row, const QList<float>& readings,
                    const QByteArray* protocol);

// ---- configuration sent to the Unit -------------------------------------------------------

QByteArray Q47BuildTimeRecord(const QDateTime& when, int timeFormat, int dateFormat);
// Sets the OEM byte; true when it changed.
bool Q47SetIdentityOem(QByteArray& identity, quint8 oem);
void Q47SetIdentitySerial(QByteArray& identity, quint32 serial);
// connectivity < 0 leaves the Unit's own value.
void Q47PatchUnitSettings(QByteArray& settings, const QString& name, int login, int timeout,
                          int connectivity);
// The Units row's Address list into the Wi-Fi block (password unscrambled with key).
void Q47PatchWifiBlock(QByteArray& block, const QString& address, quint8 key);
quint32 Q47ParseIPv4(const QString& text); // first octet in the low byte; 0 when invalid

// The router password as stored: scrambled bytes in upper-case hex. The rule is its own
// inverse; Q47ScramblePassword is what the settings dialog stores.
QByteArray Q47UnscramblePassword(const QString& stored, quint8 key);
QString Q47ScramblePassword(const QByteArray& clear, quint8 key);
// The scrambling key: per-user setting "PasswordKey", default kQ47PasswordKey.
inline constexpr quint8 kQ47PasswordKey = 0x5C;
quint8 Q47PasswordKey();

// A Protocols row with its Assays row (assayRow) as the 767-byte protocol record.
QByteArray Q47BuildProtocol(const CW32DatabaseTable& protocols, int row,
                            const CW32DatabaseTable& assays, int assayRow);
struct CQ47Band {
    float m_fValue = 0;
    QString m_strName;
    quint8 m_byColour = 0;
    quint8 m_byStatus = 0;
};
QList<CQ47Band> Q47ParseBands(const QString& text);
int Q47ColourIndex(const QString& name);
int Q47StatusIndex(const QString& name);

QByteArray Q47BuildUser(const CW32DatabaseTable& users, int row);
quint32 Q47RestrictionBits(const QString& list);
// Copies the bytes the Unit keeps for itself (35..38, 43..48) from `kept`.
void Q47KeepUserBytes(QByteArray& user, const QByteArray& kept);
QString Q47UserId(const QByteArray& user);

QByteArray Q47BuildWorkList(const CW32DatabaseTable& worklist, int row);
