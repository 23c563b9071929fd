// A record's history in the audit trail and the corrective actions of a Caution or Fail result,
// as the data-list menu offers them and the Results lines show them.
#include "db/CorrectiveActions.h"
#include "pages/PageHost.h"
#include "pages/PageView.h"
#include "ui/list/Q47ListCtrl.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// A green tick: drawn here so that it looks the same under every style and theme.
QIcon TickIcon() {
    QPixmap tick(16, 16);
    tick.fill(Qt::transparent);
    QPainter painter(&tick);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x1B, 0x7F, 0x2E), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(3, 8.5);
    path.lineTo(6.5, 12);
    path.lineTo(13, 4);
    painter.drawPath(path);
    painter.end();
    return QIcon(tick);
}

bool IsResults(const CQ47DatabaseTable& table) {
    return table.m_strName == QLatin1String("Results");
}
} // namespace

QString CPageView::AuditKey(int record) const {
    const CQ47DatabaseTable& table = m_core.Table();
    if (record < 0 || record >= table.GetRecordCount() || table.GetRecord(record).m_bNew) return {};
    return CW32Database::FormatValue(table.m_fields[0], table.GetValue(record, 0));
}

QString CPageView::ActionableResult(int record) const {
    const CQ47DatabaseTable& table = m_core.Table();
    if (!IsResults(table) || AuditKey(record).isEmpty() ||
        !NeedsCorrectiveAction(table.GetValue(record, QStringLiteral("Status"))))
        return {};
    return table.GetValue(record, QStringLiteral("ResultID"));
}

void CPageView::EditCorrectiveAction(int record) {
    const QString result = ActionableResult(record);
    if (result.isEmpty()) return;
    const CQ47DatabaseTable& table = m_core.Table();
    QStringList about;
    for (const char* name : {"Status", "Location", "TimeDate"}) {
        const QString text =
            m_core.GetDisplayText(record, table.GetFieldIndex(QLatin1String(name)));
        if (!text.isEmpty()) about << text;
    }
    if (m_host.EditCorrectiveAction(result, about.join(QStringLiteral(", "))))
        m_pList->viewport()->update(); // its line shows the mark
}

QVariant CPageView::CorrectiveMark(int record, int column) const {
    if (column != 0 || !IsResults(m_core.Table())) return {};
    const QString result = ActionableResult(record);
    if (result.isEmpty() || !m_host.HasCorrectiveAction(result)) return {};
    if (m_tick.isNull()) m_tick = TickIcon();
    return m_tick;
}
