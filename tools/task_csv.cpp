#include "task_csv.h"

#include "error.h"
#include "number_text.h"

#include <QFile>
#include <QStringDecoder>

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

enum Field {
    FTaskname, FLC, FMaxWgt, FAvgWgt, FHorizOrigin, FHorizDest, FVertOrigin, FVertDest,
    FAngleOrigin, FAngleDest, FFreq, FDuration, FCoupling, FDestControl, FieldCount
};

constexpr unsigned char ParserOptions = CSV_STRICT | CSV_STRICT_FINI;

struct RawRecord {
    int line = 0;
    std::vector<QByteArray> cells;
};

// libcsv hands over fields and record ends through C callbacks; this gathers
// them into whole records and remembers on which line each record began.
struct Collector {
    std::vector<RawRecord> records;
    RawRecord current;
    bool inRecord = false;
    int line = 0;  // the physical line being fed

    void startRecordIfNeeded()
    {
        if (!inRecord) {
            inRecord = true;
            current.line = line;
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

class Reader {
public:
    explicit Reader(QString displayName) : m_name(std::move(displayName)) {}

    CsvTaskFile read(const QByteArray& content)
    {
        CsvTaskFile out;
        std::vector<RawRecord> records = parse(content);
        if (records.empty()) {
            for (const Malformed& m : m_malformed) {
                out.problems << QStringLiteral("%1:%2: column %3: %4")
                                    .arg(m_name).arg(m.line).arg(columnName(m.cellIndex), m.what);
            }
            out.problems << QStringLiteral("%1:1: the file has no header row; the first line must name "
                                           "the columns %2")
                                .arg(m_name, TaskCsvColumns().join(QStringLiteral(", ")));
            return out;
        }

        if (!readHeader(records.front())) {
            out.problems = m_problems;
            return out;
        }
        out.usable = true;
        for (size_t i = 1; i < records.size(); ++i) {
            CsvTaskRow row;
            row.line = records[i].line;
            if (readRow(records[i], row.task))
                out.rows.push_back(std::move(row));
        }
        // Problems found while parsing come with the rows they belong to.
        std::stable_sort(m_problemsByLine.begin(), m_problemsByLine.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [line, message] : m_problemsByLine)
            out.problems << message;
        out.warnings = m_warnings;
        return out;
    }

private:
    QString m_name;
    QStringList m_problems;
    QStringList m_warnings;
    std::vector<std::pair<int, QString>> m_problemsByLine;
    std::array<int, FieldCount> m_columnOf{};  // field -> cell index
    QStringList m_header;

    QString columnName(size_t index) const
    {
        if (index < size_t(m_header.size()) && !m_header[qsizetype(index)].isEmpty())
            return m_header[qsizetype(index)];
        return QStringLiteral("%1").arg(index + 1);
    }

    void problem(int line, const QString& text)
    {
        m_problemsByLine.emplace_back(line, QStringLiteral("%1:%2: %3").arg(m_name).arg(line).arg(text));
    }

    // Feeds the parser one physical line at a time so that every record knows
    // its starting line. After a malformed line the parser starts afresh on
    // the next line, so one stray quote costs one row, not the rest of the file.
    std::vector<RawRecord> parse(const QByteArray& content)
    {
        Collector c;
        csv_parser p;
        csv_init(&p, ParserOptions);

        qsizetype pos = 0;
        // A byte-order mark written by some spreadsheets is not part of the first name.
        if (content.startsWith("\xEF\xBB\xBF"))
            pos = 3;
        while (pos < content.size()) {
            ++c.line;
            qsizetype end = content.indexOf('\n', pos);
            end = end < 0 ? content.size() : end + 1;
            const char* data = content.constData() + pos;
            const size_t len = size_t(end - pos);
            if (!isBlankLine(data, qsizetype(len)))
                c.startRecordIfNeeded();
            if (csv_parse(&p, data, len, onField, onRecordEnd, &c) != len) {
                malformed(c, csv_error(&p) == CSV_EPARSE
                                 ? QStringLiteral("malformed CSV: a quote inside an unquoted cell, "
                                                  "or text after a closing quote")
                                 : QString::fromUtf8(csv_strerror(csv_error(&p))));
                csv_free(&p);
                csv_init(&p, ParserOptions);
            }
            pos = end;
        }
        if (csv_fini(&p, onField, onRecordEnd, &c) != 0) {
            malformed(c, QStringLiteral("malformed CSV: a quoted cell is not closed before the end "
                                        "of the file"));
        }
        csv_free(&p);
        return std::move(c.records);
    }

    void malformed(Collector& c, const QString& what)
    {
        const int line = c.inRecord ? c.current.line : c.line;
        const size_t index = c.current.cells.size();
        // The header is not known yet while parsing: name the column by
        // position now, and by name once the header has been read.
        m_malformed.push_back({line, index, what});
        c.current = RawRecord{};
        c.inRecord = false;
    }

    struct Malformed {
        int line;
        size_t cellIndex;
        QString what;
    };
    std::vector<Malformed> m_malformed;

    bool readHeader(const RawRecord& rec)
    {
        m_columnOf.fill(-1);
        bool ok = true;
        for (const Malformed& m : m_malformed) {
            if (m.line <= rec.line) {
                m_problems << QStringLiteral("%1:%2: column %3: %4")
                                  .arg(m_name).arg(m.line).arg(QString::number(m.cellIndex + 1), m.what);
                ok = false;
            }
        }
        const QStringList& names = TaskCsvColumns();
        for (size_t i = 0; i < rec.cells.size(); ++i) {
            const std::optional<QString> text = decodeUtf8(rec.cells[i]);
            const QString name = text ? text->trimmed() : QString();
            m_header << name;
            for (int f = 0; f < FieldCount; ++f) {
                if (name.compare(names[f], Qt::CaseInsensitive) != 0)
                    continue;
                if (m_columnOf[f] >= 0) {
                    m_problems << QStringLiteral("%1:%2: column %3: the header names this column twice")
                                      .arg(m_name).arg(rec.line).arg(names[f]);
                    ok = false;
                }
                m_columnOf[f] = int(i);
            }
        }
        if (std::all_of(m_columnOf.begin(), m_columnOf.end(), [](int c) { return c < 0; })) {
            m_problems << QStringLiteral("%1:%2: the first line names none of the columns; a header "
                                         "row is needed: %3")
                              .arg(m_name).arg(rec.line)
                              .arg(TaskCsvColumns().join(QStringLiteral(",")));
            return false;
        }
        for (int f = 0; f < FieldCount; ++f) {
            if (m_columnOf[f] < 0) {
                m_problems << QStringLiteral("%1:%2: column %3: missing from the header row")
                                  .arg(m_name).arg(rec.line).arg(names[f]);
                ok = false;
            }
        }
        for (const Malformed& m : m_malformed) {
            if (m.line > rec.line)
                problem(m.line, QStringLiteral("column %1: %2").arg(columnName(m.cellIndex), m.what));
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

        const QStringList& names = TaskCsvColumns();
        std::array<QString, FieldCount> cells;
        for (int f = 0; f < FieldCount; ++f) {
            const size_t index = size_t(m_columnOf[f]);
            if (index >= rec.cells.size()) {
                fail(names[f], QStringLiteral("missing: the row has %1 cells but the header %2")
                                   .arg(rec.cells.size()).arg(m_header.size()));
                continue;
            }
            const std::optional<QString> text = decodeUtf8(rec.cells[index]);
            if (!text) {
                fail(names[f], QStringLiteral("the cell is not valid UTF-8"));
                continue;
            }
            cells[f] = *text;
        }
        if (!ok)
            return false;

        task.setName(cells[FTaskname]);
        task.setCoupling(cells[FCoupling]);

        // A number cell may carry blanks around it in a hand-edited file;
        // anything else that is not a plain decimal number is refused.
        auto number = [&](int f, auto convert, const QString& range) {
            const QString text = cells[f].trimmed();
            try {
                return convert(text);
            } catch (const BrennockError& e) {
                if (text.isEmpty())
                    fail(names[f], QStringLiteral("the cell is empty; a number is needed"));
                else if (e.number() == ErrorNumber::Overflow)
                    fail(names[f], QStringLiteral("%1 is out of range (%2)").arg(quoted(text), range));
                else
                    fail(names[f], QStringLiteral("%1 is not a number").arg(quoted(text)));
                return decltype(convert(text)){};
            }
        };
        const QString intRange = QStringLiteral("a whole number from -32768 to 32767");
        const QString singleRange = QStringLiteral("beyond a single-precision number");
        const QString currencyRange = QStringLiteral("at most 922337203685477.5807 in size");
        task.setLC(number(FLC, TextToInteger, intRange));
        task.setMaxWgt(number(FMaxWgt, TextToSingle, singleRange));
        task.setAvgWgt(number(FAvgWgt, TextToSingle, singleRange));
        task.setHorizonOrigin(number(FHorizOrigin, TextToInteger, intRange));
        task.setHorizonDest(number(FHorizDest, TextToInteger, intRange));
        task.setVertOrigin(number(FVertOrigin, TextToInteger, intRange));
        task.setVertDest(number(FVertDest, TextToInteger, intRange));
        task.setAngleOrigin(number(FAngleOrigin, TextToInteger, intRange));
        task.setAngleDest(number(FAngleDest, TextToInteger, intRange));
        task.setFrequency(number(FFreq, TextToCurrency, currencyRange));
        task.setDuration(number(FDuration, TextToSingle, singleRange));

        const QString dest = cells[FDestControl].trimmed();
        if (dest == QLatin1String("-1") || dest.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            task.setDestControl(true);
        else if (dest == QLatin1String("0") || dest.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            task.setDestControl(false);
        else
            fail(names[FDestControl], QStringLiteral("%1 is not -1, 0, true or false").arg(quoted(dest)));

        if (ok) {
            const QString coupling = cells[FCoupling];
            if (coupling != QLatin1String("Good") && coupling != QLatin1String("Fair")
                && coupling != QLatin1String("Poor")) {
                m_warnings << QStringLiteral("%1:%2: column Coupling: %3 is not Good, Fair or Poor "
                                             "(letter case counts); the coupling multiplier is 1")
                                  .arg(m_name).arg(rec.line).arg(quoted(coupling));
            }
        }
        return ok;
    }
};

}  // namespace

const QStringList& TaskCsvColumns()
{
    static const QStringList names = {
        QStringLiteral("Taskname"),    QStringLiteral("LC"),          QStringLiteral("MaxWgt"),
        QStringLiteral("AvgWgt"),      QStringLiteral("HorizOrigin"), QStringLiteral("HorizDest"),
        QStringLiteral("VertOrigin"),  QStringLiteral("VertDest"),    QStringLiteral("AngleOrigin"),
        QStringLiteral("AngleDest"),   QStringLiteral("Freq"),        QStringLiteral("Duration"),
        QStringLiteral("Coupling"),    QStringLiteral("DestControl"),
    };
    return names;
}

CsvTaskFile ReadTaskCsv(const QByteArray& content, const QString& displayName)
{
    return Reader(displayName).read(content);
}

CsvTaskFile ReadTaskCsvFile(const QString& path)
{
    QByteArray content;
    QString name = path;
    if (path == QLatin1String("-")) {
        name = QStringLiteral("<stdin>");
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            content = in.readAll();
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            CsvTaskFile out;
            out.problems << QStringLiteral("%1: cannot read the file: %2").arg(path, file.errorString());
            return out;
        }
        content = file.readAll();
    }
    return ReadTaskCsv(content, name);
}
