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

private:
    enum class Kind { String, Object, Array };
    void write(QByteArray& out, int indent) const;

    Kind m_kind = Kind::String;
    QString m_string;
    std::vector<std::pair<QString, OrderedJson>> m_members;
    std::vector<OrderedJson> m_items;
};

// An array with one object per row, the values under the keys in order.
OrderedJson JsonRows(const QStringList& keys, const std::vector<QStringList>& rows);

// The JSON text of one string, quotes included.
QByteArray JsonQuote(const QString& text);

// A plain text table for people: columns padded to their widest cell, the
// ones marked numeric aligned to the right.
class TextTable {
public:
    TextTable(QStringList headers, std::vector<bool> numeric);
    void addRow(QStringList cells);
    QByteArray toText() const;  // UTF-8

private:
    QStringList m_headers;
    std::vector<bool> m_numeric;
    std::vector<QStringList> m_rows;
};

// Writes UTF-8 text to standard output or standard error.
void WriteOut(const QByteArray& utf8);
void WriteErr(const QString& line);  // adds the line break
