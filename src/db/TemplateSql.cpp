/*
 * Reads the template SQL from Qt resources, splices in the files named by ".read" lines, splits it
 * into statements and, for PostgreSQL, rewrites each one token by token. One tokeniser serves both
 * splitting and translating and keeps string literals and quoted names whole, so a ';' or a name
 * inside them is never touched. The names to quote are gathered from all CREATE statements before
 * any statement is translated.
 */
#include "db/TemplateSql.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {
struct Token {
    enum Kind { Word, Text, Name, Space, Other } kind;
    QString text;
};

// Splits SQL into words, string literals, quoted names, spaces and single characters;
// comments go.
QList<Token> Tokenise(const QString& sql) {
    QList<Token> tokens;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        qsizetype end = i + 1;
        // A "--" comment up to the end of its line becomes one space; the newline itself is read
        // next as a space token.
        if (c == '-' && sql.mid(i, 2) == QLatin1String("--")) {
            end = sql.indexOf('\n', i);
            if (end < 0) end = sql.size();
            tokens.append({Token::Space, QStringLiteral(" ")});
        } else if (c == '\'' || c == '"') {
            // A doubled quote inside the literal is skipped as a pair, so 'it''s' stays one Text
            // token; a quote not followed by another ends it.
            while (end < sql.size() &&
                   !(sql[end] == c && (end + 1 >= sql.size() || sql[end + 1] != c)))
                end += sql[end] == c ? 2 : 1;
            // An unclosed literal runs to the end of the text.
            end = qMin(end + 1, sql.size());
            tokens.append({c == '\'' ? Token::Text : Token::Name, sql.mid(i, end - i)});
        } else if (c.isLetter() || c == '_') {
            while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == '_'))
                ++end;
            tokens.append({Token::Word, sql.mid(i, end - i)});
        } else if (c.isSpace()) {
            while (end < sql.size() && sql[end].isSpace())
                ++end;
            tokens.append({Token::Space, QStringLiteral(" ")});
        } else {
            tokens.append({Token::Other, QString(c)});
        }
        i = end;
    }
    return tokens;
}

// The previous token that is not a space, or -1.
qsizetype Previous(const QList<Token>& tokens, qsizetype i) {
    for (--i; i >= 0; --i)
        if (tokens[i].kind != Token::Space) return i;
    return -1;
}

QString ReadSource(const QString& name) {
    QFile file(QStringLiteral(":/template/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text;
    // Each line is kept with a newline; a line ".read NAME" is replaced by that resource file's
    // text, read the same way, and if that is missing or empty the whole result is empty.
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith(QLatin1String(".read "))) {
            const QString part = ReadSource(line.mid(6).trimmed());
            if (part.isEmpty()) return {};
            text += part + '\n';
        } else {
            text += line + '\n';
        }
    }
    return text;
}

// Statements split at ';' outside literals.
QStringList Split(const QString& sql) {
    QStringList statements;
    QString current;
    for (const Token& token : Tokenise(sql)) {
        if (token.kind == Token::Other && token.text == QLatin1String(";")) {
            // Empty statements, such as the one between two adjacent semicolons, are dropped.
            if (!current.trimmed().isEmpty()) statements << current.trimmed();
            current.clear();
        } else {
            current += token.text;
        }
    }
    if (!current.trimmed().isEmpty()) statements << current.trimmed();
    return statements;
}

// Table and column names of the CREATE TABLE statements, and index names.
QSet<QString> DeclaredNames(const QStringList& statements) {
    static const QRegularExpression table(QStringLiteral(
        "^CREATE\\s+(?:TABLE|INDEX|UNIQUE\\s+INDEX)\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"));
    // A column is a word after '(' or ',' that is followed by space and an upper-case letter, as
    // "(UID INTEGER" gives UID; constraint clauses are not taken as columns.
    static const QRegularExpression column(QStringLiteral(
        "(?:\\(|,)\\s*(?!PRIMARY\\b|UNIQUE\\b|CONSTRAINT\\b|CHECK\\b|FOREIGN\\b)(\\w+)\\s+[A-Z]"));
    QSet<QString> names;
    for (const QString& statement : statements) {
        const QRegularExpressionMatch match = table.match(statement);
        if (!match.hasMatch()) continue;
        names.insert(match.captured(1));
        // Index statements give only their own name; column names come from table statements.
        if (!statement.contains(QLatin1String("TABLE"))) continue;
        for (auto it = column.globalMatch(statement); it.hasNext();)
            names.insert(it.next().captured(1));
    }
    return names;
}
} // namespace

QString TranslateSql(const QString& sql, SqlDialect dialect, const QSet<QString>& names) {
    if (dialect == SqlDialect::Sqlite) return sql;
    QList<Token> tokens = Tokenise(sql);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Token& token = tokens[i];
        if (token.kind != Token::Word) continue;
        if (names.contains(token.text)) {
            token.text = '"' + token.text + '"';
        } else if (token.text == QLatin1String("LONGCHAR")) {
            token.text = QStringLiteral("TEXT");
        } else if (token.text == QLatin1String("COLLATE")) {
            // "x COLLATE NOCASE" compares without case: lower(x).
            const qsizetype operand = Previous(tokens, i);
            qsizetype next = i + 1;
            while (next < tokens.size() && tokens[next].kind == Token::Space)
                ++next;
            if (operand >= 0 && next < tokens.size() &&
                tokens[next].text == QLatin1String("NOCASE")) {
                // For "Name COLLATE NOCASE", with Name already quoted when it is a declared name,
                // the operand becomes lower("Name") and every token after it through NOCASE is
                // emptied.
                tokens[operand].text = QStringLiteral("lower(%1)").arg(tokens[operand].text);
                for (qsizetype k = operand + 1; k <= next; ++k)
                    tokens[k].text.clear();
            }
        }
    }
    QString out;
    for (const Token& token : tokens)
        out += token.text;
    // Runs of whitespace, including those left by emptied tokens, collapse to single spaces and
    // the ends are trimmed.
    return out.simplified();
}

QStringList TemplateStatements(SqlDialect dialect) {
    Q_INIT_RESOURCE(dbtemplate); // the resource sits in a static library
    QStringList statements;
    for (const QString& statement : Split(ReadSource(QStringLiteral("Default.sql")))) {
        // Tokenising turned every whitespace run into one space, so the first section is the
        // statement's first word.
        const QString head = statement.section(' ', 0, 0).toUpper();
        if (head == QLatin1String("PRAGMA") || head == QLatin1String("BEGIN") ||
            head == QLatin1String("COMMIT"))
            continue;
        statements << statement;
    }
    const QSet<QString> names = DeclaredNames(statements);
    for (QString& statement : statements)
        statement = TranslateSql(statement, dialect, names);
    return statements;
}
