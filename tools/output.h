#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// JSON whose object keys keep the order they were added in (QJsonObject
// would sort them), written with four-space indentation.
class OrderedJson {
public:
    static OrderedJson string(const QString& value);
    static OrderedJson object();
    static OrderedJson array();

    // Object members and array items; return *this for chaining.
    OrderedJson& add(const QString& key, OrderedJson value);
    OrderedJson& add(const QString& key, const QString& value) { return add(key, string(value)); }
    OrderedJson& append(OrderedJson value);

    QByteArray toJson() const;  // UTF-8, ends with a line break
    // The value as it stands at that depth of indentation (no line break after).
    void write(QByteArray& out, int indent) const;

private:
    enum class Kind { String, Object, Array };

    Kind m_kind = Kind::String;
    QString m_string;
    std::vector<std::pair<QString, OrderedJson>> m_members;
    std::vector<OrderedJson> m_items;
};

// An array of strings.
OrderedJson JsonStrings(const QStringList& texts);

// An array with one object per row, the values under the keys in order.
OrderedJson JsonRows(const QStringList& keys, const std::vector<QStringList>& rows);

// The JSON text of one string, quotes included.
QByteArray JsonQuote(const QString& text);
void AppendJsonQuoted(QByteArray& out, const QString& text);

// A plain text table for people: columns padded to their widest cell, the
// ones marked numeric aligned to the right.
class TextTable {
public:
    TextTable(QStringList headers, std::vector<bool> numeric);
    void addRow(QStringList cells);
    // UTF-8, each line after `indent`.
    QByteArray toText(const QByteArray& indent = QByteArray()) const;

    // The widths of the columns, and one line laid out to them.
    std::vector<qsizetype> widths() const;
    QByteArray line(const QStringList& cells, const std::vector<qsizetype>& widths,
                    const QByteArray& indent = QByteArray()) const;
    const QStringList& headers() const { return m_headers; }
    const std::vector<QStringList>& rows() const { return m_rows; }
    void clearRows() { m_rows.clear(); }

private:
    QStringList m_headers;
    std::vector<bool> m_numeric;
    std::vector<QStringList> m_rows;
};

// A JSON array written to standard output one item at a time, as it comes:
// "[", the items, "]" (or "[]" for none) when finished.
class JsonArrayWriter {
public:
    void add(const OrderedJson& item);
    void finish();  // once, after the last item

private:
    bool m_any = false;
};

// Rows written to standard output as they come, as a JSON array of objects
// (the values under the keys in order) or as a text table. The table's
// column widths are taken from its first BlockRows rows, so that a file of
// any length is written without being held: a later, wider cell widens only
// its own line. Nothing is written before the first row or finish().
class RowWriter {
public:
    static constexpr size_t BlockRows = 1000;
    RowWriter(QStringList keys, std::vector<bool> numeric, bool json);
    void add(const QStringList& values);
    // A row with one more member after the keys, in JSON only (a nested list
    // has no place in the text table).
    void add(const QStringList& values, const QString& jsonKey, OrderedJson jsonValue);
    // The same with any number of members after the keys, in that order.
    void add(const QStringList& values, std::vector<std::pair<QString, OrderedJson>> jsonMembers);
    void finish();  // once, after the last row

private:
    void flushBlock();

    QStringList m_keys;
    bool m_json;
    JsonArrayWriter m_array;
    TextTable m_table;
    std::vector<qsizetype> m_widths;  // settled once the first block is out
};

// A text as it may reach a terminal: control characters (escape sequences
// among them) become U+FFFD; tabs and line breaks a space, unless
// keepLineBreaks.
QString PlainText(const QString& text, bool keepLineBreaks = false);

// Whether standard output is a terminal (where an escape sequence from a
// stored text would act) rather than a file or a pipe (where every byte
// stays as it is).
bool OutputIsTerminal();

// Writes UTF-8 text to standard output or standard error.
void WriteOut(const QByteArray& utf8);
void WriteErr(const QString& line);  // adds the line break
// Whether anything written to standard output so far was lost (a full disk,
// a file size limit, a closed pipe); flushes first.
bool OutputFailed();
