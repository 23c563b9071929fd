/*
 * Builds the report before the comms that takes a reference to it; when the run completes, it
 * waits for the report's acknowledgement, then signals `ended` and deletes itself later.
 */
#include "dialogs/UnitWork.h"

#include "platform/W32Progress.h"

UnitWork::UnitWork(CQ47Database& db, std::unique_ptr<CW32Progress> report)
    : m_report(std::move(report)), m_comms(std::make_unique<CUnitComms>(db, *m_report)) {}

UnitWork::~UnitWork() = default;

void UnitWork::Start(CUnitComms::Operation operation) {
    m_comms->Start(std::move(operation), [this](bool ok) {
        m_report->WhenAcknowledged([this, ok] {
            emit ended(ok);
            deleteLater();
        });
    });
}
