#include "output.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

OrderedJson OrderedJson::string(const QString& value)
{
    OrderedJson j;
    j.m_kind = Kind::String;
    j.m_string = value;
    return j;
}

OrderedJson OrderedJson::object()
{
    OrderedJson j;
    j.m_kind = Kind::Object;
    return j;
}

OrderedJson OrderedJson::array()
{
    OrderedJson j;
    j.m_kind = Kind::Array;
    return j;
}

OrderedJson& OrderedJson::add(const QString& key, OrderedJson value)
{
    m_members.emplace_back(key, std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    m_items.push_back(std::move(value));
    return *this;
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out, 0);
    out += '\n';
    return out;
}

void OrderedJson::write(QByteArray& out, int indent) const
{
    // Straight into `out`: an export writes millions of values.
    const qsizetype pad = indent * 4;
    const qsizetype inner = pad + 4;
    switch (m_kind) {
    case Kind::String:
        AppendJsonQuoted(out, m_string);
        return;
    case Kind::Object:
        if (m_members.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (size_t i = 0; i < m_members.size(); ++i) {
            out.append(inner, ' ');
            AppendJsonQuoted(out, m_members[i].first);
            out += ": ";
            m_members[i].second.write(out, indent + 1);
            out += i + 1 < m_members.size() ? ",\n" : "\n";
        }
        out.append(pad, ' ');
        out += '}';
        return;
    case Kind::Array:
        if (m_items.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (size_t i = 0; i < m_items.size(); ++i) {
            out.append(inner, ' ');
            m_items[i].write(out, indent + 1);
            out += i + 1 < m_items.size() ? ",\n" : "\n";
        }
        out.append(pad, ' ');
        out += ']';
        return;
    }
}

OrderedJson JsonRows(const QStringList& keys, const std::vector<QStringList>& rows)
{
    OrderedJson out = OrderedJson::array();
    for (const QStringList& values : rows) {
        OrderedJson row = OrderedJson::object();
        for (qsizetype i = 0; i < keys.size(); ++i)
            row.add(keys[i], values[i]);
        out.append(std::move(row));
    }
    return out;
}

void AppendJsonQuoted(QByteArray& out, const QString& text)
{
    // Written as Qt's own JSON writer writes a string (a test holds the two
    // alike): quotes, backslashes and control characters escaped, everything
    // else as UTF-8, a lone surrogate as its \u escape. Done here, without a
    // document per string, because an export writes millions of them.
    static const char hex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    const auto escape = [&](char16_t u) {
        out += "\\u";
        out += hex[(u >> 12) & 0xf];
        out += hex[(u >> 8) & 0xf];
        out += hex[(u >> 4) & 0xf];
        out += hex[u & 0xf];
    };
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            switch (u) {
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            case u'\b': out += "\\b"; break;
            case u'\f': out += "\\f"; break;
            case u'\n': out += "\\n"; break;
            case u'\r': out += "\\r"; break;
            case u'\t': out += "\\t"; break;
            default:
                if (u < 0x20)
                    escape(u);
                else
                    out += char(u);
            }
        } else if (u < 0x800) {
            out += char(0xc0 | (u >> 6));
            out += char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            escape(u);
        } else {
            out += char(0xe0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3f));
            out += char(0x80 | (u & 0x3f));
        }
    }
    out += '"';
}

QByteArray JsonQuote(const QString& text)
{
    QByteArray out;
    AppendJsonQuoted(out, text);
    return out;
}

TextTable::TextTable(QStringList headers, std::vector<bool> numeric)
    : m_headers(std::move(headers)), m_numeric(std::move(numeric))
{
    m_numeric.resize(size_t(m_headers.size()), false);
}

QString PlainText(const QString& text, bool keepLineBreaks)
{
    QString out = text;
    for (QChar& ch : out) {
        if (ch == QLatin1Char('\n') && keepLineBreaks)
            continue;
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t'))
            ch = QLatin1Char(' ');
        else if (ch.category() == QChar::Other_Control)
            ch = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

void TextTable::addRow(QStringList cells)
{
    // A line break inside a cell would tear the table apart, and an escape
    // sequence from a file would reach the terminal.
    for (QString& cell : cells)
        cell = PlainText(cell);
    while (cells.size() < m_headers.size())
        cells << QString();
    m_rows.push_back(std::move(cells));
}

std::vector<qsizetype> TextTable::widths() const
{
    std::vector<qsizetype> widths;
    for (const QString& h : m_headers)
        widths.push_back(h.size());
    for (const QStringList& row : m_rows) {
        for (qsizetype c = 0; c < m_headers.size(); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], row[c].size());
    }
    return widths;
}

QByteArray TextTable::line(const QStringList& cells, const std::vector<qsizetype>& widths) const
{
    QString text;
    for (qsizetype c = 0; c < m_headers.size(); ++c) {
        if (c > 0)
            text += QStringLiteral("  ");
        const qsizetype w = widths[size_t(c)];
        const bool last = c + 1 == m_headers.size();
        if (m_numeric[size_t(c)])
            text += cells[c].rightJustified(w);
        else
            text += last ? cells[c] : cells[c].leftJustified(w);
    }
    return (text + QLatin1Char('\n')).toUtf8();
}

QByteArray TextTable::toText() const
{
    const std::vector<qsizetype> w = widths();
    QByteArray out = line(m_headers, w);
    for (const QStringList& row : m_rows)
        out += line(row, w);
    return out;
}

void JsonArrayWriter::add(const OrderedJson& item)
{
    QByteArray out = m_any ? ",\n    " : "[\n    ";
    item.write(out, 1);
    m_any = true;
    WriteOut(out);
}

void JsonArrayWriter::finish()
{
    WriteOut(m_any ? "\n]\n" : "[]\n");
}

RowWriter::RowWriter(QStringList keys, std::vector<bool> numeric, bool json)
    : m_keys(keys), m_json(json), m_table(std::move(keys), std::move(numeric))
{
}

void RowWriter::add(const QStringList& values)
{
    add(values, QString(), OrderedJson());
}

void RowWriter::add(const QStringList& values, const QString& jsonKey, OrderedJson jsonValue)
{
    if (m_json) {
        OrderedJson row = OrderedJson::object();
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            row.add(m_keys[i], values.value(i));
        if (!jsonKey.isEmpty())
            row.add(jsonKey, std::move(jsonValue));
        m_array.add(row);
        return;
    }
    m_table.addRow(values);
    if (!m_widths.empty() || m_table.rows().size() >= BlockRows)
        flushBlock();
}

void RowWriter::flushBlock()
{
    QByteArray out;
    if (m_widths.empty()) {
        m_widths = m_table.widths();
        out += m_table.line(m_table.headers(), m_widths);
    }
    for (const QStringList& row : m_table.rows())
        out += m_table.line(row, m_widths);
    m_table.clearRows();
    WriteOut(out);
}

void RowWriter::finish()
{
    if (m_json)
        m_array.finish();
    else
        flushBlock();
}

void WriteOut(const QByteArray& utf8)
{
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

bool OutputFailed()
{
    return std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
}

void WriteErr(const QString& line)
{
    // Messages quote cells and names from the input as they stand.
    const QByteArray bytes = (PlainText(line, true) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}
