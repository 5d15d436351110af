#include "task_csv.h"

#include "error.h"
#include "number_text.h"
#include "task_checks.h"
#include "task_fields.h"

#include <QFile>
#include <QStringDecoder>

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <optional>
#include <type_traits>

namespace {

// The file's columns are the task fields, in the table's order; the
// optional ones may be left out.
constexpr int FieldCount = TaskFieldCount;

// Every column the reader knows, indexed by field.
const QStringList& knownColumns()
{
    static const QStringList names = [] {
        QStringList all;
        for (const TaskField& f : TaskFields())
            all << QLatin1String(f.csvColumn);
        return all;
    }();
    return names;
}

constexpr int column(TaskFieldId id)
{
    return int(id);
}

constexpr unsigned char ParserOptions = CSV_STRICT | CSV_STRICT_FINI;

struct RawRecord {
    int line = 0;
    std::vector<QByteArray> cells;
};

// libcsv hands over fields and record ends through C callbacks; this gathers
// them into whole records and remembers on which line each record began.
struct Collector {
    std::deque<RawRecord> records;  // complete, not yet read
    RawRecord current;
    bool inRecord = false;
    int line = 0;  // the physical line being fed
    qsizetype recordBytes = 0;  // bytes fed since the current record began

    void startRecordIfNeeded()
    {
        if (!inRecord) {
            inRecord = true;
            current.line = line;
            recordBytes = 0;
        }
    }
};

void onField(void* s, size_t len, void* data)
{
    auto* c = static_cast<Collector*>(data);
    c->startRecordIfNeeded();
    c->current.cells.emplace_back(s ? static_cast<const char*>(s) : "", qsizetype(s ? len : 0));
}

void onRecordEnd(int, void* data)
{
    auto* c = static_cast<Collector*>(data);
    c->startRecordIfNeeded();
    c->records.push_back(std::move(c->current));
    c->current = RawRecord{};
    c->inRecord = false;
}

// With tabs between the cells only the space is a blank that libcsv may
// trim; by default it takes the tab for one too and would drop empty cells.
int spaceOnly(unsigned char c)
{
    return c == ' ';
}

char separatorChar(CsvSeparator separator)
{
    switch (separator) {
    case CsvSeparator::Semicolon:
        return ';';
    case CsvSeparator::Tab:
        return '\t';
    default:
        return ',';
    }
}

QString separatorName(CsvSeparator separator)
{
    switch (separator) {
    case CsvSeparator::Semicolon:
        return QStringLiteral("semicolons (;)");
    case CsvSeparator::Tab:
        return QStringLiteral("tabs");
    default:
        return QStringLiteral("commas (,)");
    }
}

// The cells of a header line split at `sep`, quotes taken off; a quoted
// separator stays inside its cell.
QList<QByteArray> splitHeaderLine(const QByteArray& line, char sep)
{
    QList<QByteArray> cells(1);
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"')
            quoted = !quoted;
        else if (ch == sep && !quoted)
            cells.append(QByteArray());
        else if (ch != '\r' && ch != '\n')
            cells.last().append(ch);
    }
    return cells;
}

// The separator the header line uses: the one that splits it into the most
// names of task columns; when none gives a single name (no header at all,
// or another separator), the one the line holds most of, else the comma.
CsvSeparator detectSeparator(const QByteArray& line)
{
    const CsvSeparator candidates[] = {CsvSeparator::Comma, CsvSeparator::Semicolon,
                                       CsvSeparator::Tab};
    CsvSeparator best = CsvSeparator::Comma;
    qsizetype bestNames = 0;
    for (CsvSeparator candidate : candidates) {
        qsizetype names = 0;
        for (const QByteArray& cell : splitHeaderLine(line, separatorChar(candidate)))
            if (knownColumns().contains(QString::fromUtf8(cell.trimmed()), Qt::CaseInsensitive))
                ++names;
        if (names > bestNames) {
            best = candidate;
            bestNames = names;
        }
    }
    if (bestNames > 0)
        return best;
    qsizetype most = 0;
    for (CsvSeparator candidate : candidates) {
        const qsizetype n = line.count(separatorChar(candidate));
        if (n > most) {
            best = candidate;
            most = n;
        }
    }
    return best;
}

bool isBlankLine(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r' && p[i] != '\n')
            return false;
    }
    return true;
}

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

// DestControl as spreadsheets write a yes-or-no cell in English, German,
// French and Spanish, and as numbers (-1 and 1 for yes); letter case ignored.
std::optional<bool> destControlOf(const QString& cell)
{
    static const QStringList yes = {QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("true"),
                                    QStringLiteral("yes"), QStringLiteral("wahr"), QStringLiteral("vrai"),
                                    QStringLiteral("verdadero")};
    static const QStringList no = {QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"),
                                   QStringLiteral("falsch"), QStringLiteral("faux"), QStringLiteral("falso")};
    const QString word = cell.trimmed();
    if (yes.contains(word, Qt::CaseInsensitive))
        return true;
    if (no.contains(word, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

// Whether a number text has a fractional part other than zeros ("50.5",
// not "50" or "50.00").
bool hasFraction(const QString& text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return false;
    for (qsizetype i = point + 1; i < text.size(); ++i)
        if (text[i] != QLatin1Char('0'))
            return true;
    return false;
}

// The task rows of one input, read as its bytes come: physical lines are
// cut off (LF, CR LF or a lone CR) and fed to the parser one at a time, so
// that every record knows its starting line; each record is read as soon as
// it is complete and then let go.
class Reader {
public:
    Reader(QString displayName, const TaskCsvHandlers& handlers, const TaskCsvOptions& options)
        : m_name(std::move(displayName)), m_handlers(handlers), m_options(options),
          m_separator(options.separator == CsvSeparator::Detect ? CsvSeparator::Comma
                                                                : options.separator)
    {
        startParser();
    }
    ~Reader() { csv_free(&m_parser); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // False once reading has ended early; nothing more is taken then.
    bool feed(const char* data, qsizetype size)
    {
        for (qsizetype i = 0; i < size && !m_stopped; ++i) {
            const char ch = data[i];
            if (m_pendingCR) {
                m_pendingCR = false;
                if (ch == '\n') {
                    m_line += ch;
                    endLine();
                    continue;
                }
                endLine();
            }
            if (ch == '\n') {
                m_line += ch;
                endLine();
            } else if (ch == '\r') {
                m_line += ch;
                m_pendingCR = true;
            } else {
                // Plain bytes up to the next line end go in one piece.
                qsizetype j = i;
                while (j < size && data[j] != '\n' && data[j] != '\r')
                    ++j;
                m_line.append(data + i, j - i);
                i = j - 1;
                if (m_line.size() > MaxRowBytes)
                    stop(m_collector.line + 1,
                         QStringLiteral("the line is longer than %1 bytes; a task file has short "
                                        "lines (is this a CSV file of tasks?)")
                             .arg(MaxRowBytes));
            }
        }
        return !m_stopped;
    }

    TaskCsvOutcome finish()
    {
        if (!m_stopped) {
            if (m_pendingCR || !m_line.isEmpty())
                endLine();
        }
        if (!m_stopped) {
            if (csv_fini(&m_parser, onField, onRecordEnd, &m_collector) != 0)
                malformed(QStringLiteral("malformed CSV: a quoted cell is not closed before the "
                                         "end of the file"));
            readRecords();
        }
        if (!m_stopped && !m_headerRead) {
            for (const Malformed& m : m_malformed)
                tell(QStringLiteral("%1:%2: column %3: %4")
                         .arg(m_name).arg(m.line).arg(m.cellIndex + 1).arg(m.what));
            tell(QStringLiteral("%1:1: the file has no header row; the first line must name the "
                                "columns %2")
                     .arg(m_name, TaskCsvColumns().join(QStringLiteral(", "))));
        }
        return {m_usable, m_problems, m_separator};
    }

    // A failure of the input itself (it cannot be read): reading ends.
    void fail(const QString& message)
    {
        tell(message);
        m_stopped = true;
    }

private:
    struct Malformed {
        int line;
        size_t cellIndex;
        QString what;
    };

    QString m_name;
    const TaskCsvHandlers& m_handlers;
    const TaskCsvOptions& m_options;
    CsvSeparator m_separator;
    bool m_separatorChosen = false;  // the header line has been seen
    std::vector<int> m_extraColumnOf;  // extra column -> cell index, -1 when missing
    csv_parser m_parser{};
    Collector m_collector;
    QByteArray m_line;
    bool m_pendingCR = false;
    bool m_firstLine = true;
    bool m_headerRead = false;
    bool m_usable = false;
    bool m_problems = false;
    bool m_stopped = false;
    std::vector<Malformed> m_malformed;  // before the header is known
    std::array<int, FieldCount> m_columnOf{};  // field -> cell index
    std::vector<std::optional<QString>> m_extra;  // the extra cells of the row being read
    QStringList m_warnings;  // the warnings of the row being read
    QStringList m_header;
    // The text of the cells: UTF-8 until a cell is not, and no cell before it
    // held anything but ASCII (which reads alike either way); Windows-1252,
    // as spreadsheets in Western European languages save CSV files, from then
    // on, with a notice.
    bool m_windows1252 = false;
    bool m_utf8BeyondAscii = false;

    void startParser()
    {
        csv_init(&m_parser, ParserOptions);
        csv_set_delim(&m_parser, static_cast<unsigned char>(separatorChar(m_separator)));
        if (m_separator == CsvSeparator::Tab)
            csv_set_space_func(&m_parser, spaceOnly);
    }

    std::optional<QString> decode(const QByteArray& bytes)
    {
        if (!m_windows1252) {
            if (const std::optional<QString> text = decodeUtf8(bytes)) {
                m_utf8BeyondAscii = m_utf8BeyondAscii || !isAscii(bytes);
                return text;
            }
            QStringDecoder western("windows-1252", QStringDecoder::Flag::Stateless);
            if (m_utf8BeyondAscii || !western.isValid())
                return std::nullopt;
            m_windows1252 = true;
            if (m_handlers.warning)
                m_handlers.warning(QStringLiteral("%1: the file is not UTF-8 text; it is read as "
                                                  "Windows-1252 (Western European), as spreadsheets "
                                                  "save CSV files in German, French or Spanish")
                                       .arg(m_name));
        }
        QStringDecoder western("windows-1252", QStringDecoder::Flag::Stateless);
        return western.decode(bytes);
    }

    void tell(const QString& message)
    {
        m_problems = true;
        if (m_handlers.problem)
            m_handlers.problem(message);
    }

    void stop(int line, const QString& what)
    {
        tell(QStringLiteral("%1:%2: %3").arg(m_name).arg(line).arg(what));
        m_stopped = true;
        m_line.clear();
    }

    QString columnName(size_t index) const
    {
        if (index < size_t(m_header.size()) && !m_header[qsizetype(index)].isEmpty())
            return m_header[qsizetype(index)];
        return QStringLiteral("%1").arg(index + 1);
    }

    void problem(int line, const QString& text)
    {
        tell(QStringLiteral("%1:%2: %3").arg(m_name).arg(line).arg(text));
    }

    // One physical line, its line end included. After a malformed line the
    // parser starts afresh on the next line, so one stray quote costs one
    // row, not the rest of the file.
    void endLine()
    {
        Collector& c = m_collector;
        ++c.line;
        qsizetype start = 0;
        // A byte-order mark written by some spreadsheets is not part of the first name.
        if (m_firstLine && m_line.startsWith("\xEF\xBB\xBF")) {
            start = 3;
            m_utf8BeyondAscii = true;  // the mark says UTF-8
        }
        m_firstLine = false;
        const char* data = m_line.constData() + start;
        const size_t len = size_t(m_line.size() - start);
        const bool blank = isBlankLine(data, qsizetype(len));
        if (!blank && !m_separatorChosen) {
            // The first line with something on it is the header.
            m_separatorChosen = true;
            if (m_options.separator == CsvSeparator::Detect) {
                m_separator = detectSeparator(QByteArray::fromRawData(data, qsizetype(len)));
                csv_free(&m_parser);
                startParser();
            }
        }
        if (!blank)
            c.startRecordIfNeeded();
        if (c.inRecord) {
            c.recordBytes += qsizetype(len);
            if (c.recordBytes > MaxRowBytes) {
                stop(c.current.line,
                     QStringLiteral("the row that starts here is longer than %1 bytes (a quoted "
                                    "cell that is never closed?)")
                         .arg(MaxRowBytes));
                return;
            }
        }
        if (csv_parse(&m_parser, data, len, onField, onRecordEnd, &c) != len) {
            malformed(csv_error(&m_parser) == CSV_EPARSE
                          ? QStringLiteral("malformed CSV: a quote inside an unquoted cell, or text "
                                           "after a closing quote")
                          : QString::fromUtf8(csv_strerror(csv_error(&m_parser))));
            csv_free(&m_parser);
            startParser();
        }
        m_line.clear();
        readRecords();
    }

    void malformed(const QString& what)
    {
        Collector& c = m_collector;
        const int line = c.inRecord ? c.current.line : c.line;
        const size_t index = c.current.cells.size();
        c.current = RawRecord{};
        c.inRecord = false;
        // The header is not known yet while it is being parsed: name the
        // column by position then, and by name once the header has been read.
        if (!m_headerRead)
            m_malformed.push_back({line, index, what});
        else
            problem(line, QStringLiteral("column %1: %2").arg(columnName(index), what));
    }

    void readRecords()
    {
        while (!m_collector.records.empty() && !m_stopped) {
            const RawRecord rec = std::move(m_collector.records.front());
            m_collector.records.pop_front();
            if (!m_headerRead) {
                m_headerRead = true;
                m_usable = readHeader(rec);
                if (!m_usable)
                    m_stopped = true;
                continue;
            }
            CsvTaskRow row;
            row.line = rec.line;
            if (readRow(rec, row.task) && m_handlers.row) {
                row.extra = std::move(m_extra);
                row.warnings = m_warnings;
                m_handlers.row(row);
            }
        }
    }

    bool readHeader(const RawRecord& rec)
    {
        m_columnOf.fill(-1);
        bool ok = true;
        for (const Malformed& m : m_malformed) {
            tell(QStringLiteral("%1:%2: column %3: %4")
                     .arg(m_name).arg(m.line).arg(QString::number(m.cellIndex + 1), m.what));
            ok = false;
        }
        const QStringList& names = knownColumns();
        for (size_t i = 0; i < rec.cells.size(); ++i) {
            const std::optional<QString> text = decode(rec.cells[i]);
            const QString name = text ? text->trimmed() : QString();
            m_header << name;
            for (int f = 0; f < FieldCount; ++f) {
                if (name.compare(names[f], Qt::CaseInsensitive) != 0)
                    continue;
                if (m_columnOf[f] >= 0) {
                    tell(QStringLiteral("%1:%2: column %3: the header names this column twice")
                             .arg(m_name).arg(rec.line).arg(names[f]));
                    ok = false;
                }
                m_columnOf[f] = int(i);
            }
        }
        m_extraColumnOf.assign(size_t(m_options.extraColumns.size()), -1);
        for (qsizetype e = 0; e < m_options.extraColumns.size(); ++e)
            for (qsizetype i = 0; i < m_header.size(); ++i)
                if (m_header[i].compare(m_options.extraColumns[e], Qt::CaseInsensitive) == 0) {
                    if (m_extraColumnOf[size_t(e)] >= 0) {
                        tell(QStringLiteral("%1:%2: column %3: the header names this column twice")
                                 .arg(m_name).arg(rec.line).arg(m_options.extraColumns[e]));
                        ok = false;
                    }
                    m_extraColumnOf[size_t(e)] = int(i);
                }
        if (std::all_of(m_columnOf.begin(), m_columnOf.end(), [](int c) { return c < 0; })) {
            tell(QStringLiteral("%1:%2: the first line names none of the columns when split at %3; "
                                "a header row is needed that names the columns %4, separated by "
                                "commas, semicolons or tabs (--separator names the one the file "
                                "uses)")
                     .arg(m_name).arg(rec.line)
                     .arg(separatorName(m_separator), TaskCsvColumns().join(QStringLiteral(", "))));
            return false;
        }
        for (int f = 0; f < FieldCount; ++f) {
            if (m_columnOf[f] < 0 && !TaskFields()[size_t(f)].optionalColumn) {
                tell(QStringLiteral("%1:%2: column %3: missing from the header row")
                         .arg(m_name).arg(rec.line).arg(names[f]));
                ok = false;
            }
        }
        return ok;
    }

    bool readRow(const RawRecord& rec, CTask& task)
    {
        bool ok = true;
        auto fail = [&](const QString& column, const QString& what) {
            problem(rec.line, QStringLiteral("column %1: %2").arg(column, what));
            ok = false;
        };

        if (rec.cells.size() > size_t(m_header.size())) {
            fail(columnName(m_header.size()),
                 QStringLiteral("the row has %1 cells but the header only %2")
                     .arg(rec.cells.size()).arg(m_header.size()));
            return false;
        }

        const QStringList& names = knownColumns();
        std::array<QString, FieldCount> cells;
        for (int f = 0; f < FieldCount; ++f) {
            // An optional column the file leaves out reads as an empty cell.
            if (m_columnOf[f] < 0)
                continue;
            const size_t index = size_t(m_columnOf[f]);
            if (index >= rec.cells.size()) {
                fail(names[f], QStringLiteral("missing: the row has %1 cells but the header %2")
                                   .arg(rec.cells.size()).arg(m_header.size()));
                continue;
            }
            const std::optional<QString> text = decode(rec.cells[index]);
            if (!text) {
                fail(names[f], QStringLiteral("the cell is not valid UTF-8 (the file's earlier "
                                              "lines are)"));
                continue;
            }
            cells[f] = *text;
        }
        if (!ok)
            return false;
        m_extra.clear();
        for (int index : m_extraColumnOf) {
            if (index < 0 || size_t(index) >= rec.cells.size()) {
                m_extra.emplace_back(index < 0 ? std::nullopt : std::optional<QString>(QString()));
                continue;
            }
            const std::optional<QString> text = decode(rec.cells[size_t(index)]);
            if (!text) {
                fail(columnName(size_t(index)), QStringLiteral("the cell is not valid UTF-8 (the "
                                                               "file's earlier lines are)"));
                return false;
            }
            m_extra.emplace_back(*text);
        }

        // The texts first, then the numbers, then the yes-or-no fields, each
        // in the order of the columns.
        for (const TaskField& f : TaskFields()) {
            if (f.kind != TaskFieldKind::Text)
                continue;
            const int c = column(f.id);
            if (f.id != TaskFieldId::Coupling) {
                f.setValue(task, cells[c]);
                continue;
            }
            // Good, Fair and Poor in any letter case are those words; anything
            // else would count as a perfect grip (a multiplier of 1).
            if (const std::optional<QString> coupling = CouplingWord(cells[c].trimmed()))
                f.setValue(task, *coupling);
            else
                fail(names[c], QStringLiteral("%1 is not a coupling; write Good, Fair or Poor")
                                   .arg(quoted(cells[c])));
        }

        // A number cell may carry blanks around it in a hand-edited file;
        // anything else that is not a plain decimal number is refused.
        // Values the equation has no meaning for are refused like any other
        // bad cell: a negative one, or a fraction where a whole number goes.
        auto number = [&](int f, auto convert, const QString& range) {
            const QString text = CsvNumberText(cells[f], m_separator);
            using Value = decltype(convert(text));
            Value value{};
            try {
                value = convert(text);
            } catch (const BrennockError& e) {
                if (text.isEmpty())
                    fail(names[f], QStringLiteral("the cell is empty; a number is needed"));
                else if (e.number() == ErrorNumber::Overflow)
                    fail(names[f], QStringLiteral("%1 is out of range (%2)").arg(quoted(text), range));
                else
                    fail(names[f], QStringLiteral("%1 is not a number").arg(quoted(text)));
                return Value{};
            }
            if (value < Value{}) {
                fail(names[f], QStringLiteral("%1 is negative; the lifting equation has no meaning "
                                              "for it")
                                   .arg(quoted(text)));
            } else if (std::is_same_v<Value, int16_t> && hasFraction(text)) {
                fail(names[f], QStringLiteral("%1 is not a whole number").arg(quoted(text)));
            }
            return value;
        };
        const QString intRange = QStringLiteral("a whole number from -32768 to 32767");
        const QString singleRange = QStringLiteral("beyond a single-precision number");
        const QString currencyRange = QStringLiteral("at most 922337203685477.5807 in size");
        for (const TaskField& f : TaskFields()) {
            const int c = column(f.id);
            switch (f.kind) {
            case TaskFieldKind::Whole:
                f.setValue(task, number(c, TextToInteger, intRange));
                break;
            case TaskFieldKind::Single:
                f.setValue(task, number(c, TextToSingle, singleRange));
                break;
            case TaskFieldKind::Currency:
                f.setValue(task, number(c, TextToCurrency, currencyRange));
                break;
            case TaskFieldKind::Text:
            case TaskFieldKind::Boolean:
            case TaskFieldKind::Unit:
                continue;
            }
            if (f.id == TaskFieldId::LC && ok && task.LC() != 51 && task.LC() != 23)
                fail(names[c], QStringLiteral("%1 is not a load constant: 51 for pounds or 23 for "
                                              "kilograms")
                                   .arg(quoted(CsvNumberText(cells[c], m_separator))));
        }

        for (const TaskField& f : TaskFields()) {
            if (f.kind != TaskFieldKind::Boolean)
                continue;
            const int c = column(f.id);
            if (const std::optional<bool> yes = destControlOf(cells[c]))
                f.setValue(task, *yes);
            else
                fail(names[c], QStringLiteral("%1 is not one of -1, 1, true, yes, WAHR, VRAI, "
                                              "VERDADERO (control needed) or 0, false, no, "
                                              "FALSCH, FAUX, FALSO (not needed)")
                                   .arg(quoted(cells[c].trimmed())));
        }

        // The length unit: empty for inches, so that a file from before the
        // column existed reads as it always has.
        for (const TaskField& f : TaskFields()) {
            if (f.kind != TaskFieldKind::Unit)
                continue;
            const int c = column(f.id);
            const QString cell = cells[c].trimmed();
            if (cell.isEmpty())
                continue;
            if (const std::optional<LengthUnit> unit = LengthUnitFromKey(cell))
                f.setValue(task, *unit);
            else
                fail(names[c], QStringLiteral("%1 is not a length unit; write in for inches or cm for "
                                              "centimetres (an empty cell is inches)")
                                   .arg(quoted(cell)));
        }
        // Pounds with centimetres is no form of the equation. A load
        // constant that is neither 51 nor 23 has been refused already.
        if ((task.LC() == 51 || task.LC() == 23) && !UnitsAgree(task.lengthUnit(), task.LC()))
            fail(names[column(TaskFieldId::LengthUnit)],
                 UnitsDisagreement(task.lengthUnit(), task.LC())
                     + QStringLiteral("; give the weights in kg with LC 23, or the hand locations "
                                      "in inches"));

        if (ok) {
            const QString heavier = AverageAboveMaximum(task);
            if (!heavier.isEmpty())
                fail(names[column(TaskFieldId::AvgWgt)],
                     heavier + QStringLiteral("; an average cannot be heavier than the heaviest load"));
        }
        m_warnings.clear();
        if (ok) {
            const QString duration = DurationBeyondTable(task.Duration());
            if (!duration.isEmpty()) {
                m_warnings << duration;
                if (m_handlers.warning)
                    m_handlers.warning(QStringLiteral("%1:%2: column Duration: %3")
                                           .arg(m_name).arg(rec.line).arg(duration));
            }
        }
        return ok;
    }
};

}  // namespace

const QStringList& TaskCsvColumns()
{
    return TaskCsvColumnNames();
}

QStringList TaskCsvTexts(const CTask& t, QString (*singleText)(float))
{
    QStringList texts;
    for (const TaskField& f : TaskFields())
        if (!f.optionalColumn)
            texts << TaskFieldText(f.value(t), singleText);
    return texts;
}

QStringList StoredTaskCsvColumns(int layout)
{
    QStringList columns;
    for (const TaskField& f : TaskFields())
        if (f.isStoredIn(layout))
            columns << QLatin1String(f.csvColumn);
    return columns;
}

QStringList StoredTaskCsvTexts(const CTask& t, QString (*singleText)(float), int layout)
{
    QStringList texts;
    for (const TaskField& f : TaskFields())
        if (f.isStoredIn(layout))
            texts << TaskFieldText(f.value(t), singleText);
    return texts;
}

QString TasksBeyondLayout(const std::vector<CTask>& tasks, int layout)
{
    static const CTask fresh;
    for (const CTask& t : tasks) {
        for (const TaskField& f : TaskFields()) {
            if (!f.isStored() || f.isStoredIn(layout) || f.value(t) == f.value(fresh))
                continue;
            const QString holds = f.kind == TaskFieldKind::Unit
                                      ? QStringLiteral("is in centimetres")
                                      : QStringLiteral("has %1 %2").arg(QLatin1String(f.csvColumn),
                                                                         TaskFieldText(f.value(t), nullptr));
            return QStringLiteral("its task \"%1\" %2, but the job database says it has layout %3, "
                                  "which does not store the %4: its export would drop it. Its tables "
                                  "hold more than its layout number says; brennock-cli db check "
                                  "compares them with the program's.")
                .arg(t.Name(), holds)
                .arg(layout < 1 ? 1 : layout)
                .arg(f.kind == TaskFieldKind::Unit ? QStringLiteral("length unit")
                                                   : QLatin1String(f.csvColumn));
        }
    }
    return {};
}

std::optional<CsvSeparator> CsvSeparatorFromText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("comma") || text == QLatin1String(","))
        return CsvSeparator::Comma;
    if (t == QLatin1String("semicolon") || text == QLatin1String(";"))
        return CsvSeparator::Semicolon;
    if (t == QLatin1String("tab") || text == QLatin1String("\t") || text == QLatin1String("\\t"))
        return CsvSeparator::Tab;
    return std::nullopt;
}

QString CsvNumberText(const QString& cell, CsvSeparator separator)
{
    QString text = cell.trimmed();
    if (separator == CsvSeparator::Semicolon)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

TaskCsvOutcome ReadTaskCsv(const QByteArray& content, const QString& displayName,
                           const TaskCsvHandlers& handlers, const TaskCsvOptions& options)
{
    Reader reader(displayName, handlers, options);
    reader.feed(content.constData(), content.size());
    return reader.finish();
}

TaskCsvOutcome ReadTaskCsvFile(const QString& path, const TaskCsvHandlers& handlers,
                               const TaskCsvOptions& options)
{
    const bool standardInput = path == QLatin1String("-");
    Reader reader(standardInput ? QStringLiteral("<stdin>") : path, handlers, options);
    QFile file(standardInput ? QString() : path);
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                      : file.open(QIODevice::ReadOnly);
    if (!opened) {
        reader.fail(QStringLiteral("%1: cannot read the file: %2").arg(path, file.errorString()));
        return reader.finish();
    }
    // A block at a time: the file is never held whole.
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0) {
            reader.fail(QStringLiteral("%1: cannot read the file: %2").arg(path, file.errorString()));
            break;
        }
        if (n == 0 || !reader.feed(block.constData(), qsizetype(n)))
            break;
    }
    return reader.finish();
}
