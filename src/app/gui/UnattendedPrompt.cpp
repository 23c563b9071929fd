#include "app/gui/UnattendedPrompt.h"

#include "platform/W32Format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

CUnattendedPrompt::CUnattendedPrompt(const QString& dataDir)
    : m_strLog(QDir(dataDir.isEmpty() ? QStringLiteral(".") : dataDir).filePath(LogName())) {
    CW32Prompt::Install(this);
}

CUnattendedPrompt::~CUnattendedPrompt() {
    CW32Prompt::Install(nullptr);
}

W32Answer CUnattendedPrompt::Ask(const W32PromptRequest& request) {
    m_terminal.Ask(request);
    QFile log(m_strLog);
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) +
                             QStringLiteral(" ") + W32Printable(request.text) +
                             QStringLiteral("\n");
        log.write(line.toUtf8());
    }
    return request.preselected;
}
