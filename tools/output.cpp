/*
 * Builds JSON and aligned text tables and sends them, as UTF-8, to standard output. OrderedJson is
 * a tree that writes itself recursively into one shared byte buffer; TextTable stores cleaned rows
 * and lays them out to given column widths. RowWriter passes a row either to a JsonArrayWriter,
 * which prints it at once, or to a TextTable that it empties block by block. Both writers need one
 * finish() after the last item, since that closes the array or prints the rows still held. Write
 * errors are not returned along this path: they stay on the stdout stream until OutputFailed()
 * asks for them.
 */
#include "output.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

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

// A key added twice gives two members, not a replacement. The kind is not checked here: write()
// looks only at the container that m_kind names, so members belong on a value made by object() and
// items on one made by array().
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

namespace {

// Qt's own append takes a detour through insert(): these two are written
// millions of times in an export.
void appendText(QByteArray& out, std::string_view text)
{
    // The old size is where the new bytes go. data() is asked for after resize(), which may move
    // the buffer. `text` must not point into `out` for the same reason.
    const qsizetype at = out.size();
    out.resize(at + qsizetype(text.size()));
    std::memcpy(out.data() + at, text.data(), text.size());
}

void appendSpaces(QByteArray& out, qsizetype count)
{
    const qsizetype at = out.size();
    out.resize(at + count);
    std::memset(out.data() + at, ' ', size_t(count));
}

}  // namespace

void OrderedJson::write(QByteArray& out, int indent) const
{
    // Straight into `out`: an export writes millions of values.
    const qsizetype pad = indent * 4;
    // The closing bracket stands at `pad`, the contents one level deeper: at indent 1 that is 4
    // and 8 spaces. The opening bracket gets no spaces, because the caller has already written the
    // key or the indentation before it.
    const qsizetype inner = pad + 4;
    switch (m_kind) {
    case Kind::String:
        AppendJsonQuoted(out, m_string);
        return;
    case Kind::Object:
        if (m_members.empty()) {
            appendText(out, "{}");
            return;
        }
        appendText(out, "{\n");
        for (size_t i = 0; i < m_members.size(); ++i) {
            appendSpaces(out, inner);
            AppendJsonQuoted(out, m_members[i].first);
            appendText(out, ": ");
            m_members[i].second.write(out, indent + 1);
            // JSON allows no comma after the last member, so that one gets a bare line break.
            appendText(out, i + 1 < m_members.size() ? ",\n" : "\n");
        }
        appendSpaces(out, pad);
        out += '}';
        return;
    case Kind::Array:
        if (m_items.empty()) {
            appendText(out, "[]");
            return;
        }
        appendText(out, "[\n");
        for (size_t i = 0; i < m_items.size(); ++i) {
            appendSpaces(out, inner);
            m_items[i].write(out, indent + 1);
            appendText(out, i + 1 < m_items.size() ? ",\n" : "\n");
        }
        appendSpaces(out, pad);
        out += ']';
        return;
    }
}

OrderedJson JsonStrings(const QStringList& texts)
{
    OrderedJson array = OrderedJson::array();
    for (const QString& text : texts)
        array.append(OrderedJson::string(text));
    return array;
}

OrderedJson JsonRows(const QStringList& keys, const std::vector<QStringList>& rows)
{
    OrderedJson out = OrderedJson::array();
    for (const QStringList& values : rows) {
        OrderedJson row = OrderedJson::object();
        // Values are indexed directly, so a row needs at least as many values as there are keys;
        // further values are ignored. RowWriter::add is more lenient and fills in empty strings.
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
    // Written through a pointer into room for the longest form (six bytes a
    // UTF-16 unit, for a \u escape), then cut to what was written.
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size() + 2);
    // Fetched after the resize, which may move the buffer, and valid until the cut at the end
    // because nothing in between changes the size. Three units reserve 20 bytes: 18 for the text
    // and 2 for the quotes.
    char* w = out.data() + start;
    *w++ = '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    const auto escape = [&](char16_t u) {
        *w++ = '\\';
        *w++ = 'u';
        *w++ = hex[(u >> 12) & 0xf];
        *w++ = hex[(u >> 8) & 0xf];
        *w++ = hex[(u >> 4) & 0xf];
        *w++ = hex[u & 0xf];
    };
    const auto two = [&](char a, char b) {
        *w++ = a;
        *w++ = b;
    };
    while (p != end) {
        const char16_t u = *p++;
        // The branches follow the UTF-8 lengths: one byte below 0x80, two below 0x800, otherwise
        // three, or four for a surrogate pair. For example U+00E9 gives 0xc0 | 3 and 0x80 | 0x29,
        // the bytes C3 A9.
        if (u < 0x80) {
            switch (u) {
            case u'"': two('\\', '"'); break;
            case u'\\': two('\\', '\\'); break;
            case u'\b': two('\\', 'b'); break;
            case u'\f': two('\\', 'f'); break;
            case u'\n': two('\\', 'n'); break;
            case u'\r': two('\\', 'r'); break;
            case u'\t': two('\\', 't'); break;
            default:
                // U+007F is not below 0x20 and goes out as it is.
                if (u < 0x20)
                    escape(u);
                else
                    *w++ = char(u);
            }
        } else if (u < 0x800) {
            *w++ = char(0xc0 | (u >> 6));
            *w++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            // Takes the second unit too, so the loop goes on after the pair. D83D DE00 becomes
            // U+1F600 and is written as F0 9F 98 80. A high half at the very end of the text fails
            // the `p != end` test above and is escaped instead.
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *w++ = char(0xf0 | (c >> 18));
            *w++ = char(0x80 | ((c >> 12) & 0x3f));
            *w++ = char(0x80 | ((c >> 6) & 0x3f));
            *w++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            escape(u);
        } else {
            *w++ = char(0xe0 | (u >> 12));
            *w++ = char(0x80 | ((u >> 6) & 0x3f));
            *w++ = char(0x80 | (u & 0x3f));
        }
    }
    *w++ = '"';
    // The distance is measured from the start of the buffer, so it includes what `out` held before
    // the call.
    out.resize(w - out.constData());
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
    // Missing flags become false and surplus ones are cut, so line() can index m_numeric by any
    // header column.
    m_numeric.resize(size_t(m_headers.size()), false);
}

namespace {

// Tabs, line breaks and the other control characters (category Cc: U+0000 to
// U+001F and U+007F to U+009F).
bool isControl(char16_t u)
{
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

}  // namespace

QString PlainText(const QString& text, bool keepLineBreaks)
{
    // Most texts hold no control character: they are handed back as they
    // are, without a copy.
    const char16_t* begin = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = begin + text.size();
    const char16_t* first = std::find_if(begin, end, [&](char16_t u) {
        return isControl(u) && !(u == u'\n' && keepLineBreaks);
    });
    if (first == end)
        return text;
    QString out = text;
    // Replaces one unit by one unit, so the length stays the same and the scan can start at the
    // first hit. Without keepLineBreaks a CR LF pair becomes two spaces; with it, a space and the
    // line break. ESC followed by "[31m" becomes U+FFFD followed by "[31m".
    for (qsizetype i = first - begin; i < out.size(); ++i) {
        const char16_t u = out.at(i).unicode();
        if (!isControl(u) || (u == u'\n' && keepLineBreaks))
            continue;
        out[i] = (u == u'\n' || u == u'\r' || u == u'\t') ? QLatin1Char(' ')
                                                         : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

void TextTable::addRow(QStringList cells)
{
    // A line break inside a cell would tear the table apart, and an escape
    // sequence from a file would reach the terminal.
    for (QString& cell : cells)
        cell = PlainText(cell);
    // Short rows are filled up so that widths() and line() can index a cell for each header. Cells
    // beyond the headers are kept but not printed.
    while (cells.size() < m_headers.size())
        cells << QString();
    m_rows.push_back(std::move(cells));
}

// Widths are counted in UTF-16 units and start from the header: "ID" over "7" and "1234" gives 4.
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

QByteArray TextTable::line(const QStringList& cells, const std::vector<qsizetype>& widths,
                           const QByteArray& indent) const
{
    QString text;
    qsizetype length = 1;
    for (qsizetype c = 0; c < m_headers.size(); ++c)
        length += 2 + std::max(widths[size_t(c)], cells[c].size());
    text.reserve(length);
    static constexpr char spaces[] = "                                ";
    // Copies the spaces in runs as long as the literal, less its terminator. A zero or negative
    // count adds nothing.
    const auto pad = [&](qsizetype n) {
        for (; n > 0; n -= qsizetype(sizeof spaces - 1))
            text += QLatin1String(spaces, std::min(n, qsizetype(sizeof spaces - 1)));
    };
    for (qsizetype c = 0; c < m_headers.size(); ++c) {
        if (c > 0)
            text += QLatin1String("  ");
        // Negative when the cell is wider than the settled column: width 5 and a cell of 8 give
        // -3, no padding, and a line that is 3 longer.
        const qsizetype fill = widths[size_t(c)] - cells[c].size();
        if (m_numeric[size_t(c)]) {
            pad(fill);
            text += cells[c];
        } else {
            text += cells[c];
            // A left-aligned last column is not padded, which keeps trailing spaces off the line.
            if (c + 1 < m_headers.size())
                pad(fill);
        }
    }
    text += QLatin1Char('\n');
    return indent.isEmpty() ? text.toUtf8() : indent + text.toUtf8();
}

QByteArray TextTable::toText(const QByteArray& indent) const
{
    const std::vector<qsizetype> w = widths();
    QByteArray out = line(m_headers, w, indent);
    for (const QStringList& row : m_rows)
        out += line(row, w, indent);
    return out;
}

void JsonArrayWriter::add(const OrderedJson& item)
{
    // The separator goes before the item, because it is not known yet whether another one follows.
    // The item is written at depth 1 to match the four spaces here.
    QByteArray out = m_any ? ",\n    " : "[\n    ";
    item.write(out, 1);
    m_any = true;
    WriteOut(out);
}

void JsonArrayWriter::finish()
{
    // add() leaves the last item without a line break, so it comes from here.
    WriteOut(m_any ? "\n]\n" : "[]\n");
}

// m_keys is declared before m_table and so is initialised first: it copies `keys` before they are
// moved into the table. Swapping the two declarations would leave m_keys with a moved-from list.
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
    std::vector<std::pair<QString, OrderedJson>> members;
    if (!jsonKey.isEmpty())
        members.emplace_back(jsonKey, std::move(jsonValue));
    add(values, std::move(members));
}

// The other two overloads end here. Missing values become empty strings in JSON, and jsonMembers
// are dropped when a text table is written.
void RowWriter::add(const QStringList& values,
                    std::vector<std::pair<QString, OrderedJson>> jsonMembers)
{
    if (m_json) {
        OrderedJson row = OrderedJson::object();
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            row.add(m_keys[i], values.value(i));
        for (auto& [key, value] : jsonMembers)
            row.add(key, std::move(value));
        m_array.add(row);
        return;
    }
    m_table.addRow(values);
    // Rows 1 to 999 are held, the 1000th prints the block, and from then on m_widths is set and a
    // row is printed as soon as it is added.
    if (!m_widths.empty() || m_table.rows().size() >= BlockRows)
        flushBlock();
}

void RowWriter::flushBlock()
{
    QByteArray out;
    // Empty widths also mean that the header line is not out yet, so a finish() without rows still
    // prints the header.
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

bool OutputIsTerminal()
{
    // Asked once and kept for the rest of the run.
    static const bool terminal = ::isatty(::fileno(stdout)) == 1;
    return terminal;
}

void WriteOut(const QByteArray& utf8)
{
    // A short write is not reported here, but the stream keeps its error flag for OutputFailed().
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

bool OutputFailed()
{
    // The flush comes first because buffered bytes can fail only once they are really written;
    // ferror() then catches a failure from an earlier write.
    return std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
}

void WriteErr(const QString& line)
{
    // Messages quote cells and names from the input as they stand.
    const QByteArray bytes = (PlainText(line, true) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}
