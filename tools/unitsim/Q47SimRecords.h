#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

// Record layouts of the Unit: JSON descriptions in, bytes out (scenario and generator), and bytes
// in, decoded JSON out (state dump). The field names are the same both ways.
namespace Q47Sim {
QByteArray BuildUser(const QJsonObject& user);
QByteArray BuildProtocol(const QJsonObject& protocol);
// A result with "readings" also gives its continuation records, numbered on from "number".
QVector<QByteArray> BuildResult(const QJsonObject& result);
QByteArray BuildWorklist(const QJsonObject& entry);
void ApplyWifi(QByteArray& config, const QJsonObject& wifi);

QJsonObject DecodeIdentity(const QByteArray& record);
QJsonObject DecodeSettings(const QByteArray& record);
QJsonObject DecodeUser(const QByteArray& record);
QJsonObject DecodeProtocol(const QByteArray& record);
QJsonObject DecodeResult(const QByteArray& record);
QJsonObject DecodeContinuation(const QByteArray& record, int nReadings);
QJsonObject DecodeWorklist(const QByteArray& record);
QJsonObject DecodeWifi(const QByteArray& config);

// Unit time bytes (hour, minute, day, month, year - 2000) <-> "YYMMDDhhmm".
QString TimeText(const QByteArray& record, int nOffset);
void PutTimeText(QByteArray& record, int nOffset, const QString& text);
QString IPv4Text(const QByteArray& record, int nOffset);
void PutIPv4(QByteArray& record, int nOffset, const QString& text);
QByteArray HexOf(const QByteArray& bytes);
QByteArray FromHex(const QJsonValue& value, int nSize);
} // namespace Q47Sim
