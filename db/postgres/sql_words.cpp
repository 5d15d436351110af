/*
 * Splits SQL text into upper-cased bare words and judges from them whether a statement reads,
 * writes or does something else. One forward scan skips comments, quoted text and dollar-quoted
 * bodies, so a DELETE inside a string never counts as a key word. The classifier looks at the
 * first word, then at the whole list. No state is kept between calls, and the SQL is not checked
 * for correctness.
 */
#include "sql_words.h"

namespace {

// Bytes from 0x80 up count as letters, which keeps UTF-8 names whole; the cast matters where char
// is signed.
bool wordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'
           || static_cast<unsigned char>(c) >= 0x80;
}

bool wordPart(char c)
{
    return wordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

}  // namespace

QList<QByteArray> SqlWords(const QByteArray& sql)
{
    QList<QByteArray> words;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // Block comments nest in PostgreSQL.
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == '\'' || c == '"') {
            // E'...' strings take backslash escapes; in every kind a doubled
            // quote stands for one.
            const bool escapes = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e')
                                 && (i < 2 || !wordPart(sql[i - 2]));
            ++i;
            while (i < n) {
                if (escapes && sql[i] == '\\') {
                    // After a backslash at the very end i is n + 1, so the loops test i < n, not
                    // equality.
                    i += 2;
                } else if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    ++i;
                }
            }
        } else if (c == '$' && i + 1 < n && !(sql[i + 1] >= '0' && sql[i + 1] <= '9')) {
            // $tag$ ... $tag$; a $1 is a parameter.
            qsizetype end = i + 1;
            while (end < n && sql[end] != '$' && wordPart(sql[end]))
                ++end;
            if (end < n && sql[end] == '$') {
                // The tag includes both dollar signs: for $a$ x $a$ it is $a$, and $$ is its own
                // tag. Without a closing tag the rest of the text is skipped.
                const QByteArray tag = sql.mid(i, end - i + 1);
                const qsizetype close = sql.indexOf(tag, end + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                ++i;
            }
        } else if (wordStart(c)) {
            const qsizetype start = i;
            while (i < n && wordPart(sql[i]))
                ++i;
            // E'...' is a string, not a word.
            if (i - start == 1 && (c == 'E' || c == 'e') && i < n && sql[i] == '\'')
                continue;
            words << sql.mid(start, i - start).toUpper();
        } else {
            ++i;
        }
    }
    return words;
}

SqlStatementKind ClassifySqlStatement(const QByteArray& sql)
{
    const QList<QByteArray> words = SqlWords(sql);
    if (words.isEmpty())
        return SqlStatementKind::Other;
    const QByteArray& first = words.first();
    const bool reads = first == "SELECT" || first == "VALUES" || first == "TABLE" || first == "WITH";
    const bool writes = first == "INSERT" || first == "UPDATE" || first == "DELETE" || first == "MERGE";
    if (!reads && !writes)
        return SqlStatementKind::Other;
    // The first word alone is not enough: WITH may lead to a DELETE, and SELECT may hold INTO or
    // call nextval. SELECT ... FOR UPDATE counts as Write too, by its UPDATE.
    for (const QByteArray& w : words)
        if (w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "MERGE" || w == "INTO"
            || w == "NEXTVAL" || w == "SETVAL")
            return SqlStatementKind::Write;
    return writes ? SqlStatementKind::Write : SqlStatementKind::Read;
}
