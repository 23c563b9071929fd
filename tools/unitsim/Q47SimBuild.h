#pragma once
#include "Q47SimFaults.h"
#include "Q47SimUnit.h"

#include <QJsonObject>
#include <memory>

// A Unit ready to run: its memory filled from the description, and how to reach it.
struct SQ47SimUnitPlan {
    std::unique_ptr<SQ47SimUnit> m_pUnit;
    CQ47SimFaults m_faults;
    bool m_bUsb = false;
    QString m_strHttpAddress;
    quint16 m_wHttpPort = 80;
    int m_nPaceBaud = 0;
};

namespace Q47Sim {
bool BuildUnit(const QJsonObject& description, SQ47SimUnitPlan* pPlan, QString* pstrError);
} // namespace Q47Sim
