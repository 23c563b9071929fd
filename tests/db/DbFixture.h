/*
 * Helpers that build and read SQLite files through Qt's QSQLITE driver with plain SQL, independent
 * of the table store under test. ExecSql runs statements and QueryColumn reads the first column of
 * one query, each on a named connection that lasts only for the call. MakePeople builds a People
 * table together with the Pages and ColumnInfo tables beside it.
 */
#pragma once
// A small SQLite file made with plain SQL, so the table store is tested against a file it did
// not write itself.
#include "common/TempDir.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

inline void ExecSql(const QString& path, const QStringList& statements) {
    // The connection name comes from the path, so two files get separate connections. The inner
    // scope drops the handle before removeDatabase, as Qt needs.
    const QString name = QStringLiteral("fixture-") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& sql : statements)
            ASSERT_TRUE(query.exec(sql)) << qPrintable(sql) << qPrintable(query.lastError().text());
    }
    QSqlDatabase::removeDatabase(name);
}

inline QStringList QueryColumn(const QString& path, const QString& sql) {
    // No error is checked: a failed open or query gives an empty list. Every value comes back as
    // text.
    const QString name = QStringLiteral("probe-") + path;
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(sql);
        while (query.next())
            values << query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// People (UID, Name VARCHAR, Age INTEGER-ish text, Notes LONGCHAR, Locked) with a default row.
inline QString MakePeople(const CTestDir& dir, const QString& file = QStringLiteral("people.db")) {
    // Rows go in out of UID order (0, 10, 9, 2). Bob has an empty Age and NULL Notes, and Pages
    // gives '11' as the next UID.
    const QString path = dir.Path(file);
    ExecSql(path,
            {
                "CREATE TABLE People (UID INTEGER PRIMARY KEY, Name VARCHAR(50), Age NUMERIC, "
                "Notes LONGCHAR, Locked VARCHAR(1))",
                "CREATE TABLE Pages (\"Table\" VARCHAR(64) PRIMARY KEY, NextUID VARCHAR(16))",
                "CREATE TABLE ColumnInfo (TableName VARCHAR(64), ColumnName VARCHAR(64), Remarks "
                "LONGCHAR)",
                "INSERT INTO ColumnInfo VALUES ('People', 'Name', 'Person;;;0;MAX_NAME_SIZE')",
                "INSERT INTO Pages VALUES ('People', '11')",
                "INSERT INTO People VALUES (0, 'New person', '18', '', '0')",
                "INSERT INTO People VALUES (10, 'Zed', '40', 'ten', '0')",
                "INSERT INTO People VALUES (9, 'Ann', '31', 'nine', '1')",
                "INSERT INTO People VALUES (2, 'Bob', '', NULL, '0')",
            });
    return path;
}
