#pragma once
#include <QJsonObject>

class CQ47SimDevice;

// The whole state of a Unit as JSON: every record as hex and decoded, plus the command log.
namespace Q47Sim {
QJsonObject StateOf(const CQ47SimDevice& device);
} // namespace Q47Sim
