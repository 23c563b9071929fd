#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for one test, with helpers to copy fixtures into it.
class CTestDir {
public:
    QString Path(const QString& name = {}) const {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }
    // The template database built by the project.
    static QString TemplatePath() {
        return qEnvironmentVariable("PQ47_TEST_BIN") + "/resources/Default.mdb";
    }
    static QString SourcePath(const QString& relative) {
        return qEnvironmentVariable("PQ47_SOURCE_DIR") + "/" + relative;
    }
    QString Copy(const QString& from, const QString& name) const {
        const QString to = Path(name);
        QFile::remove(to);
        QFile::copy(from, to);
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }

private:
    QTemporaryDir m_dir;
};
