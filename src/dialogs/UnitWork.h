#pragma once
// One Unit operation started from the window: its report and its run, kept until the person has
// acknowledged the final status (at once when nobody is asked to). Then `ended` is signalled and
// the object goes by itself (deleteLater), never under a slot of its own.
#include "unit/ops/UnitComms.h"

#include <QObject>
#include <memory>

class CW32Progress;

class UnitWork : public QObject {
    Q_OBJECT
public:
    // Lists the Units at once (telling the person when there are none).
    UnitWork(CQ47Database& db, std::unique_ptr<CW32Progress> report);
    ~UnitWork() override;

    bool HasUnits() const { return m_comms->HasUnits(); }
    CUnitComms& Comms() { return *m_comms; }
    CW32Progress& Report() { return *m_report; }
    // Runs `operation` on a thread of its own and returns at once.
    void Start(CUnitComms::Operation operation);
    void Cancel() { m_comms->Cancel(); }

signals:
    // On the main thread; the outcome of the operation.
    void ended(bool ok);

private:
    std::unique_ptr<CW32Progress> m_report;
    std::unique_ptr<CUnitComms> m_comms; // goes before the report it reports to
};
