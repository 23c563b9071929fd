#pragma once
// The template database's SQL source (resources/template, carried in the program) read as a
// list of statements. The build feeds the same files to the sqlite3 shell for Default.mdb; a
// server database is created from them through the PostgreSQL dialect: names quoted (the
// source writes them bare and mixed-case), long texts as TEXT, case-free comparisons by lower().
#include <QStringList>

enum class SqlDialect { Sqlite, Postgres };

// The statements in order, without the shell's transaction and PRAGMA lines; empty when the
// source cannot be read.
QStringList TemplateStatements(SqlDialect dialect);

// One SQL text in the dialect: `names` are quoted wherever they stand bare.
QString TranslateSql(const QString& sql, SqlDialect dialect, const QSet<QString>& names);
