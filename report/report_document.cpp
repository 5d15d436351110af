#include "report_document.h"

#include "brennock_version.h"
#include "held_files.h"
#include "job_grid.h"
#include "job_report.h"
#include "combined_change.h"
#include "job_guide.h"
#include "job_risk.h"
#include "lifting_index_chart.h"
#include "limiting_factor.h"
#include "number_text.h"
#include "ole_date.h"
#include "program_title.h"
#include "redesign_guide.h"
#include "risk_band.h"
#include "task_photo.h"
#include "length_unit.h"

#include <QAbstractTextDocumentLayout>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextOption>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sizes in points; the document is laid out for the device it is painted on.
constexpr double BodyPt = 9;
// TablePt is also the base for smaller print in the tables: band words and units beneath a limit
// use TablePt - 1, and the multipliers TablePt - 0.5, so changing it moves those with it.
constexpr double TablePt = 7.5;
constexpr double HeadingCellPt = 7;
constexpr double HeadingPt = 12;
constexpr double TitlePt = 17;
constexpr double RunningPt = 7.5;
constexpr double HeadBandPt = 24;  // running head above the text, rule included
// The running foot below the text, rule included. PaintRunningText uses a line of 7.5 × 1.6 = 12
// pt and a rule 2 pt above it, 14 pt in all, so 8 pt stay free under the body. A larger RunningPt
// eats into that space and into the 10 pt left under the head.
constexpr double FootBandPt = 22;

// The report's own colours, independent of the desktop's theme. Ink is also set as the palette's
// text colour when the pages are drawn, for text that carries no colour of its own.
const QColor Ink(0x1a, 0x1a, 0x1a);
const QColor Quiet(0x55, 0x55, 0x55);
const QColor Rule(0x99, 0x99, 0x99);
const QColor HeadingFill(0xe8, 0xec, 0xf0);

// Each chart of the report is an object type of its own, from this one up.
const int ChartObjectType = QTextFormat::UserObject + 1;
// Marks a heading block that must stand on the same page as what follows it.
const int KeepWithNext = QTextFormat::UserProperty + 1;

// Tried in this order. Line breaks and row heights depend on the font that is found, so the same
// report can take a different number of pages on a machine with other fonts.
QStringList Families()
{
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
}

// The size is in points, so the document's paint device decides how many pixels it becomes. The
// style hint gives Qt a sans serif to fall back on when none of the families is installed.
QFont Font(double points, bool bold = false)
{
    QFont font;
    font.setFamilies(Families());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QColor ToColor(Rgb rgb)
{
    return QColor::fromRgb(rgb.r, rgb.g, rgb.b);
}

// A computed value as the window writes it, or a dash where the calculation
// fails on the task's figures.
QString Value(const std::function<Currency()>& member)
{
    // The member is called inside the try, which is why callers pass a function and not a value: a
    // calculation that throws costs its own cell and leaves the rest of the row intact.
    try {
        return CurrencyToText(member());
    } catch (const std::exception&) {
        return QStringLiteral("\u2014");
    }
}

// Draws the chart into the page as vector graphics wherever the document
// holds the chart's object character.
class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    ChartObject(std::vector<ChartBar> bars, QSizeF pixels, QString title)
        : m_bars(std::move(bars)), m_pixels(pixels), m_title(std::move(title))
    {
    }

    // The chart is designed in 96 dpi pixels and scaled to the device.
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat&) override
    {
        // The layout works in the units of its paint device. A chart 680 pixels wide on a 1200 dpi
        // device takes 680 × 1200 / 96 = 8500 units, the same width on paper. Without a device the
        // chart's pixels are taken as they are.
        const QPaintDevice* device = doc->documentLayout()->paintDevice();
        const double dpi = device ? device->logicalDpiX() : 96.0;
        return m_pixels * (dpi / 96.0);
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat&) override
    {
        // A page draws every block that reaches into it, and the block of a
        // chart moved to the next page begins on this one; but Qt Charts
        // sets clips of its own, which would let the band edges run below
        // this page's foot. The chart is drawn on its own page only (a page
        // that it merely touches at its edge, by a rounding, is not its own).
        if (painter->hasClipping() && painter->clipBoundingRect().intersected(rect).height() < 1.0)
            return;
        QGraphicsScene scene;
        QChart* chart = MakeLiftingIndexChart(m_bars, m_pixels.width(), m_title);
        scene.addItem(chart);  // the scene owns it from here
        chart->setGeometry(QRectF(QPointF(0, 0), m_pixels));
        scene.setSceneRect(QRectF(QPointF(0, 0), m_pixels));
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
        painter->setRenderHint(QPainter::Antialiasing);
        scene.render(painter, rect, scene.sceneRect(), Qt::IgnoreAspectRatio);
        painter->restore();
    }

private:
    std::vector<ChartBar> m_bars;
    QSizeF m_pixels;
    QString m_title;
};

// `percent` is a share of the table's width. The columns of each table built here add up to 100,
// so widening one means narrowing another.
struct Column {
    QString heading;
    double percent;
    bool numeric;
};

// Builds the report's text, block by block, with a cursor.
class Builder {
public:
    // Only references to the document and the report are kept, so both must outlive the builder.
    // The body's size is in points, already without the bands for the running head and foot.
    Builder(QTextDocument& doc, const JobReport& report, double bodyWidthPt, double bodyHeightPt)
        : m_doc(doc), m_report(report), m_cursor(&doc), m_bodyWidthPt(bodyWidthPt),
          m_bodyHeightPt(bodyHeightPt)
    {
    }

    void build();
    std::vector<std::unique_ptr<ChartObject>> takeCharts() { return std::move(m_charts); }

private:
    void title();
    void headerTable();
    void cliSummary();
    void findings();
    void entriesTable();
    void resultsTable();
    void working();
    void chart();
    void taskNotes();
    // One photo of a task into a table cell, as wide as the cell and never
    // taller than 0.4 of the page, so that its row (which never runs over
    // two pages) keeps it whole.
    void photoCell(QTextTable* t, int row, int col, const TaskPhoto& photo, double widthPt);
    void beforeAndAfter();
    void whichTaskFirst();
    void redesign();
    void limits();
    // A chart of the bars, the text wide, as an object of the document.
    void insertChart(const std::vector<ChartBar>& bars, const QString& title);

    void heading(const QString& text, double points = HeadingPt);
    void paragraph(const QString& text, const QTextCharFormat& format, double spaceAfterPt = 4,
                   double indentPt = 0);
    void paragraph(const QString& text) { paragraph(text, textFormat(BodyPt)); }
    void bullets(const QStringList& items, double points = BodyPt);
    QTextTable* table(int rows, const std::vector<Column>& columns, int headerRows);
    void cell(QTextTable* t, int row, int col, const QString& text, bool numeric,
              const QTextCharFormat& format);
    void headingCell(QTextTable* t, int row, int col, const QString& text, int rowSpan = 1,
                     int colSpan = 1, const QString& note = {});
    void bandCell(QTextTable* t, int row, int col, const QString& value, RiskBand band);
    void afterTable();
    // The block just written stands on the same page as what follows it.
    void keepWithNext();
    // The band of the job's CLI and why it is no measure, from the one rule
    // every view of a CLI follows; outside the equation's range too when
    // the CLI text cannot be read.
    CLIRisk cliRisk() const;
    // Whether the tasks differ in their weight unit: each weight then
    // carries its own.
    bool mixedUnits() const;
    // A weight or weight limit as the report prints it: with the task's unit
    // beside it where the tasks' units differ.
    QString weight(const QString& value, const CTask& task) const;

    // The same for the unit of the hand locations: inches, or centimetres for
    // a task of the metric form.
    bool mixedLengths() const;
    bool anyCentimetres() const;
    // A hand location as the report prints it: with the task's unit beside
    // it where the tasks' length units differ.
    QString length(int value, LengthUnit unit) const;

    QTextCharFormat textFormat(double points, bool bold = false, QColor colour = Ink) const;
    QString weightUnitHeading() const;
    QString weightUnitLine() const;
    QString lengthUnitHeading() const;

    QTextDocument& m_doc;
    const JobReport& m_report;
    QTextCursor m_cursor;
    double m_bodyWidthPt;
    double m_bodyHeightPt;
    std::vector<std::unique_ptr<ChartObject>> m_charts;
    int m_photos = 0;  // photos put into the document so far
};

QTextCharFormat Builder::textFormat(double points, bool bold, QColor colour) const
{
    QTextCharFormat f;
    f.setFont(Font(points, bold));
    f.setForeground(colour);
    return f;
}

// The margins follow the type size: a 12 pt heading gets 10.8 above and 4.2 below. The
// KeepWithNext property has no effect on Qt's layout; KeepHeadingsWithNext reads it after the
// document is built.
void Builder::heading(const QString& text, double points)
{
    QTextBlockFormat block;
    block.setTopMargin(points * 0.9);
    block.setBottomMargin(points * 0.35);
    block.setProperty(KeepWithNext, true);
    m_cursor.insertBlock(block, textFormat(points, true));
    m_cursor.insertText(text);
}

// Starts a new block before the text and not after it, so the cursor stays at the end of this
// paragraph and no empty block is left behind.
void Builder::paragraph(const QString& text, const QTextCharFormat& format, double spaceAfterPt,
                        double indentPt)
{
    QTextBlockFormat block;
    block.setBottomMargin(spaceAfterPt);
    block.setLeftMargin(indentPt);
    m_cursor.insertBlock(block, format);
    m_cursor.insertText(text);
}

void Builder::bullets(const QStringList& items, double points)
{
    // Without this an empty list would still leave one bullet with no text.
    if (items.isEmpty())
        return;
    QTextBlockFormat block;
    block.setBottomMargin(1.5);
    // The list is made from the block the cursor stands in, so the first item's block must exist
    // before createList(). That is also why the loop below inserts blocks only from the second
    // item on.
    m_cursor.insertBlock(block, textFormat(points));
    QTextListFormat list;
    list.setStyle(QTextListFormat::ListDisc);
    list.setIndent(1);
    m_cursor.createList(list);
    for (int i = 0; i < items.size(); ++i) {
        // A new block with the current block's format stays in the list.
        if (i > 0)
            m_cursor.insertBlock(m_cursor.blockFormat(), textFormat(points));
        m_cursor.insertText(items[i]);
    }
    // What follows stands outside the list.
    m_cursor.insertBlock(QTextBlockFormat(), textFormat(2));
}

// Inserts an empty table and leaves the cursor in its first cell. The caller fills the cells
// through cell(), headingCell() or bandCell(), which use cursors of their own, and then has to
// call afterTable().
QTextTable* Builder::table(int rows, const std::vector<Column>& columns, int headerRows)
{
    QTextTableFormat format;
    // Qt repeats these rows at the top of each page the table runs on to. KeepRowsTogether reads
    // the same count to leave the heading rows alone.
    format.setHeaderRowCount(headerRows);
    format.setCellPadding(2.5);
    format.setCellSpacing(0);
    format.setBorder(0.6);
    format.setBorderBrush(Rule);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setTopMargin(2);
    format.setBottomMargin(4);
    QList<QTextLength> widths;
    for (const Column& c : columns)
        widths << QTextLength(QTextLength::PercentageLength, c.percent);
    // There must be one width for each column, in order. With fixed shares a long task name wraps
    // inside its column and does not squeeze the numbers beside it.
    format.setColumnWidthConstraints(widths);
    QTextTable* t = m_cursor.insertTable(rows, static_cast<int>(columns.size()), format);
    return t;
}

// Meant for a cell that is still empty: the text goes in at the cell's start, so a second call
// would put its text before the first. Numbers are set to the right and kept on one line; other
// text may wrap.
void Builder::cell(QTextTable* t, int row, int col, const QString& text, bool numeric,
                   const QTextCharFormat& format)
{
    QTextCursor c = t->cellAt(row, col).firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(numeric ? Qt::AlignRight : Qt::AlignLeft);
    block.setNonBreakableLines(numeric);
    c.setBlockFormat(block);
    c.insertText(text, format);
}

void Builder::headingCell(QTextTable* t, int row, int col, const QString& text, int rowSpan,
                          int colSpan, const QString& note)
{
    // Merging comes first, so that the format and the text below go to the merged cell. For a
    // merged heading, row and col name its top left cell.
    if (rowSpan > 1 || colSpan > 1)
        t->mergeCells(row, col, rowSpan, colSpan);
    QTextTableCell c = t->cellAt(row, col);
    QTextTableCellFormat f = c.format().toTableCellFormat();
    f.setBackground(HeadingFill);
    f.setVerticalAlignment(QTextCharFormat::AlignBottom);
    c.setFormat(f);
    QTextCursor cursor = c.firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignCenter);
    // A heading of one word ("CMD") is never split between its letters.
    block.setNonBreakableLines(!text.contains(QLatin1Char(' ')));
    cursor.setBlockFormat(block);
    cursor.insertText(text, textFormat(HeadingCellPt, true));
    // The note, such as a unit, gets a block of its own under the heading. It may wrap even where
    // the heading may not, since notes such as "share of the CLI" have several words.
    if (!note.isEmpty()) {
        block.setNonBreakableLines(false);
        cursor.insertBlock(block);
        cursor.insertText(note, textFormat(HeadingCellPt - 0.5, false, Quiet));
    }
}

// The index with its band word beneath, on the band's tint: the word makes
// the band readable without colour and in black and white print.
void Builder::bandCell(QTextTable* t, int row, int col, const QString& value, RiskBand band)
{
    QTextTableCell c = t->cellAt(row, col);
    // The cell's present format is read and changed, so properties it already has are carried
    // along with the new background.
    QTextTableCellFormat f = c.format().toTableCellFormat();
    f.setBackground(ToColor(band.background()));
    c.setFormat(f);
    QTextCursor cursor = c.firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignRight);
    // A number never breaks across lines, however long (an index from a
    // zero weight limit has nine digits).
    block.setNonBreakableLines(true);
    cursor.setBlockFormat(block);
    cursor.insertText(value, textFormat(TablePt, true, ToColor(band.text())));
    // The band word gets a fresh block format without the number's ban on line breaks, so that a
    // long band name can wrap in a narrow column.
    QTextBlockFormat word;
    word.setAlignment(Qt::AlignRight);
    cursor.insertBlock(word);
    cursor.insertText(band.name(), textFormat(TablePt - 1, false, ToColor(band.text())));
}

void Builder::afterTable()
{
    // insertTable() leaves the cursor in the table's first cell. Without this step the next
    // section would be inserted inside the table.
    m_cursor.movePosition(QTextCursor::End);
}

void Builder::keepWithNext()
{
    QTextBlockFormat f = m_cursor.blockFormat();
    f.setProperty(KeepWithNext, true);
    m_cursor.setBlockFormat(f);
}

CLIRisk Builder::cliRisk() const
{
    try {
        // The text of the CLI is parsed on each call. cliSummary() and working() both come through
        // here, so the box at the top and the result under the working show the same band and
        // reason.
        return CLIBandAndReason(m_report.working, m_report.tasks, TextToCurrency(m_report.cli));
    } catch (const std::exception&) {
        CLIRisk risk;
        risk.band = RiskBand::of(RiskLevel::OutsideRange);
        return risk;
    }
}

bool Builder::mixedUnits() const
{
    bool lb = false;
    bool kg = false;
    // One pass sets the flag of each unit that occurs; anything other than "kg" counts as pounds.
    // A job with no tasks, or with one unit throughout, is not mixed.
    for (const CTask& t : m_report.tasks)
        (WeightUnit(t) == QLatin1String("kg") ? kg : lb) = true;
    return lb && kg;
}

QString Builder::weight(const QString& value, const CTask& task) const
{
    // A dash stands for a value that could not be computed, so it gets no unit.
    if (!mixedUnits() || value == QStringLiteral("\u2014"))
        return value;
    // The no-break space keeps number and unit together on one line.
    return value + QChar(0x00a0) + WeightUnit(task);
}

bool Builder::mixedLengths() const
{
    bool inches = false;
    bool centimetres = false;
    for (const CTask& t : m_report.tasks)
        (t.lengthUnit() == LengthUnit::Centimetres ? centimetres : inches) = true;
    return inches && centimetres;
}

bool Builder::anyCentimetres() const
{
    for (const CTask& t : m_report.tasks) {
        if (t.lengthUnit() == LengthUnit::Centimetres)
            return true;
    }
    return false;
}

QString Builder::length(int value, LengthUnit unit) const
{
    if (!mixedLengths())
        return IntegerToText(static_cast<int16_t>(value));
    return QString::number(value) + QChar(0x00a0) + LengthUnitKey(unit);
}

QString Builder::lengthUnitHeading() const
{
    if (mixedLengths())
        return QStringLiteral("each task's unit");
    return anyCentimetres() ? QStringLiteral("cm") : QStringLiteral("in");
}

QString Builder::weightUnitHeading() const
{
    if (mixedUnits())
        return QStringLiteral("each task's unit");
    // Reached only when the units agree, so the first task in kilograms speaks for all of them. A
    // job without tasks falls through to pounds.
    for (const CTask& t : m_report.tasks) {
        if (WeightUnit(t) == QLatin1String("kg"))
            return QStringLiteral("kg");
    }
    return QStringLiteral("lb");
}

QString Builder::weightUnitLine() const
{
    if (mixedUnits())
        return QStringLiteral("Each task its own, beside its weights: lb (LC 51) or kg (LC 23)");
    // mixedUnits() has to be asked first: for mixed units the heading is a phrase and not a unit,
    // and this comparison would then end in the pounds line.
    if (weightUnitHeading() == QLatin1String("kg"))
        return QStringLiteral("Kilograms (kg), load constant 23");
    return QStringLiteral("Pounds (lb), load constant 51");
}

void Builder::build()
{
    // One edit block: the document is laid out once, at its end, instead of
    // after every insertion.
    m_cursor.beginEditBlock();
    title();
    headerTable();
    cliSummary();
    findings();
    beforeAndAfter();
    entriesTable();
    resultsTable();
    working();
    chart();
    taskNotes();
    whichTaskFirst();
    redesign();
    limits();
    m_cursor.endEditBlock();
}

void Builder::title()
{
    // The document starts with one empty block. The first line is written straight into it, since
    // inserting a block here would leave a blank line at the top of page one.
    m_cursor.setCharFormat(textFormat(RunningPt, false, Quiet));
    m_cursor.insertText(QStringLiteral("JOB REPORT \u00b7 REVISED NIOSH LIFTING EQUATION, MULTI-TASK JOB"));
    // A title of spaces alone counts as none, but a title that is used is printed as it was
    // entered, untrimmed.
    const QString jobTitle = m_report.header.jobTitle.trimmed().isEmpty()
                                 ? QStringLiteral("(job without a title)")
                                 : m_report.header.jobTitle;
    QTextBlockFormat block;
    block.setTopMargin(2);
    block.setBottomMargin(6);
    m_cursor.insertBlock(block, textFormat(TitlePt, true));
    m_cursor.insertText(jobTitle);
}

void Builder::headerTable()
{
    const ReportHeader& h = m_report.header;
    QTextTable* t = table(4, {{QString(), 15, false}, {QString(), 35, false},
                              {QString(), 15, false}, {QString(), 35, false}},
                          0);
    const QTextCharFormat label = textFormat(BodyPt - 0.5, true, Quiet);
    const QTextCharFormat value = textFormat(BodyPt);
    const struct {
        int row, col;
        const char* label;
        QString value;
    } fields[] = {
        {0, 0, "Department", h.department},
        {0, 2, "Analysis Date", h.analysisDate},
        {1, 0, "Job Title", h.jobTitle},
        // With a task in centimetres the line names the hand locations' unit too.
        {1, 2, anyCentimetres() ? "Units" : "Weight unit",
         !anyCentimetres() ? weightUnitLine()
         : mixedLengths()
             ? weightUnitLine() + QStringLiteral("; beside its hand locations: in, or cm by "
                                                 "the metric form of the equation")
             : weightUnitLine() + QStringLiteral("; hand locations in centimetres (cm), by the "
                                                 "metric form of the equation")},
        {2, 0, "Analyst", h.analyst},
        {2, 2, "Tasks", QString::number(m_report.tasks.size())},
    };
    for (const auto& f : fields) {
        cell(t, f.row, f.col, QString::fromLatin1(f.label), false, label);
        cell(t, f.row, f.col + 1, f.value, false, value);
    }
    t->mergeCells(3, 1, 1, 3);
    cell(t, 3, 0, QStringLiteral("Job Description"), false, label);
    // Line breaks of the description are kept as the analyst typed them.
    QTextCursor c = t->cellAt(3, 1).firstCursorPosition();
    const QStringList lines = h.jobDescription.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            c.insertBlock();
        c.insertText(lines[i], value);
    }
    afterTable();
}

void Builder::cliSummary()
{
    QTextTable* t = table(1, {{QString(), 100, false}}, 0);
    QTextTableCell c = t->cellAt(0, 0);
    QTextCursor cursor = c.firstCursorPosition();
    // Without a current CLI the box stays untinted, because a band colour would suggest a result.
    // The section named in the text is the heading that working() writes, so the two wordings must
    // stay alike.
    if (m_report.cliState != CliState::Current) {
        cursor.insertText(QStringLiteral("Composite Lifting Index (CLI): not calculated for these tasks. "),
                          textFormat(BodyPt + 1, true));
        cursor.insertText(QStringLiteral("See \u201cComposite Lifting Index\u201d below."),
                          textFormat(BodyPt));
        afterTable();
        return;
    }
    const CLIRisk risk = cliRisk();
    const RiskBand band = risk.band;
    // The tint is set only after the state has been checked, and the ink comes from the same band
    // so that text and background match.
    QTextTableCellFormat f = c.format().toTableCellFormat();
    f.setBackground(ToColor(band.background()));
    f.setPadding(5);
    c.setFormat(f);
    const QColor ink = ToColor(band.text());
    cursor.insertText(QStringLiteral("Composite Lifting Index (CLI): "), textFormat(BodyPt + 2, true, ink));
    cursor.insertText(m_report.cli, textFormat(BodyPt + 4, true, ink));
    cursor.insertText(QStringLiteral("   ") + band.name(), textFormat(BodyPt + 2, true, ink));
    cursor.insertBlock();
    // Why a CLI is no measure says more than the band's general word.
    cursor.insertText(risk.reason.isEmpty() ? band.guidance() : risk.reason,
                      textFormat(BodyPt, false, ink));
    afterTable();
}

// The analyst's findings as written: plain text, its lines kept.
void Builder::findings()
{
    const QString text = m_report.findings.trimmed();
    if (text.isEmpty())
        return;
    heading(QStringLiteral("Findings and recommendations"));
    for (const QString& line : text.split(QLatin1Char('\n')))
        paragraph(line, textFormat(BodyPt), line.trimmed().isEmpty() ? 2 : 3);
}

void Builder::entriesTable()
{
    heading(QStringLiteral("Task entries"));
    const QString unit = weightUnitHeading();
    // Hand locations that carry their unit ("110 cm") take wider columns.
    const double name = mixedLengths() ? 17 : 20;
    const double hand = mixedLengths() ? 6 : 5;
    const double duration = mixedLengths() ? 7 : 8;
    const std::vector<Column> columns = {
        {QString(), name, false}, {QString(), 6, true},   {QString(), 6, true},
        {QString(), hand, true},  {QString(), hand, true}, {QString(), hand, true},
        {QString(), hand, true},  {QString(), 6.5, true}, {QString(), 6.5, true},
        {QString(), 7, true},     {QString(), duration, true}, {QString(), 8, false},
        {QString(), 7, false},    {QString(), 5, true},
    };
    const int n = static_cast<int>(m_report.tasks.size());
    QTextTable* t = table(n + 2, columns, 2);
    headingCell(t, 0, 0, QStringLiteral("Task"), 2, 1);
    headingCell(t, 0, 1, QStringLiteral("Weight"), 1, 2, unit);
    headingCell(t, 1, 1, QStringLiteral("Avg"));
    headingCell(t, 1, 2, QStringLiteral("Max"));
    const QString lengthUnit = lengthUnitHeading();
    headingCell(t, 0, 3, QStringLiteral("Origin"), 1, 2, lengthUnit);
    headingCell(t, 1, 3, QStringLiteral("H"));
    headingCell(t, 1, 4, QStringLiteral("V"));
    headingCell(t, 0, 5, QStringLiteral("Destination"), 1, 2, lengthUnit);
    headingCell(t, 1, 5, QStringLiteral("H"));
    headingCell(t, 1, 6, QStringLiteral("V"));
    headingCell(t, 0, 7, QStringLiteral("Asymmetry angle"), 1, 2, QStringLiteral("degrees"));
    headingCell(t, 1, 7, QStringLiteral("Origin"));
    headingCell(t, 1, 8, QStringLiteral("Dest."));
    headingCell(t, 0, 9, QStringLiteral("Freq."), 2, 1, QStringLiteral("lifts/min"));
    headingCell(t, 0, 10, QStringLiteral("Duration"), 2, 1, QStringLiteral("hours"));
    headingCell(t, 0, 11, QStringLiteral("Coupling"), 2, 1);
    headingCell(t, 0, 12, QStringLiteral("Control"), 2, 1, QStringLiteral("at dest."));
    headingCell(t, 0, 13, QStringLiteral("LC"), 2, 1,
                mixedUnits() ? QString() : unit == QLatin1String("kg") ? unit : QStringLiteral("lb"));
    const QTextCharFormat text = textFormat(TablePt);
    for (int i = 0; i < n; ++i) {
        const CTask& task = m_report.tasks[static_cast<size_t>(i)];
        const int r = i + 2;
        const QString values[] = {
            weight(SingleToText(task.AvgWgt()), task), weight(SingleToText(task.MaxWgt()), task),
            length(task.HorizonOrigin(), task.lengthUnit()),
            length(task.VertOrigin(), task.lengthUnit()),
            length(task.HorizonDest(), task.lengthUnit()),
            length(task.VertDest(), task.lengthUnit()),
            IntegerToText(task.AngleOrigin()),  IntegerToText(task.AngleDest()),
            CurrencyToText(task.Frequency()),   SingleToText(task.Duration()),
        };
        cell(t, r, 0, task.Name(), false, textFormat(TablePt, true));
        for (int c = 0; c < 10; ++c)
            cell(t, r, c + 1, values[c], true, text);
        cell(t, r, 11, task.Coupling(), false, text);
        cell(t, r, 12, task.DestControl() ? QStringLiteral("Yes") : QStringLiteral("No"), false, text);
        cell(t, r, 13, IntegerToText(task.LC()), true, text);
    }
    afterTable();
}

void Builder::resultsTable()
{
    heading(QStringLiteral("Multipliers, weight limits and lifting indices"));
    const QString unit = weightUnitHeading();
    // The window's values, with CMO and CMD in place of CM, their smaller:
    // each limit takes its own end's coupling multiplier, so a check by hand
    // needs both.
    constexpr int Multipliers = 10;
    std::vector<Column> columns;
    columns.push_back({QString(), 16.0, false});
    for (int i = 0; i < Multipliers; ++i)
        columns.push_back({QString(), 5.3, true});
    columns.push_back({QString(), 7.0, true});
    columns.push_back({QString(), 7.0, true});
    columns.push_back({QString(), 8.5, true});
    columns.push_back({QString(), 8.5, true});
    const int n = static_cast<int>(m_report.tasks.size());
    QTextTable* t = table(n + 2, columns, 2);
    // Sixteen columns: a narrower padding leaves the headings room.
    QTextTableFormat narrow = t->format();
    narrow.setCellPadding(1.0);
    t->setFormat(narrow);
    headingCell(t, 0, 0, QStringLiteral("Task"), 2, 1);
    headingCell(t, 0, 1, QStringLiteral("Multipliers"), 1, Multipliers);
    static const char* const multipliers[] = {"HMO", "VMO", "HMD", "VMD", "AMO",
                                              "AMD", "FM",  "DM",  "CMO", "CMD"};
    for (int i = 0; i < Multipliers; ++i)
        headingCell(t, 1, i + 1, QString::fromLatin1(multipliers[i]));
    const int limits = Multipliers + 1;
    headingCell(t, 0, limits, QStringLiteral("Weight limits"), 1, 2, unit);
    headingCell(t, 1, limits, QStringLiteral("FIRWL"));
    headingCell(t, 1, limits + 1, QStringLiteral("STRWL"));
    headingCell(t, 0, limits + 2, QStringLiteral("Lifting indices"), 1, 2, QStringLiteral("and their bands"));
    headingCell(t, 1, limits + 2, QStringLiteral("FILI"));
    headingCell(t, 1, limits + 3, QStringLiteral("STLI"));

    const QTextCharFormat text = textFormat(TablePt);
    for (int i = 0; i < n; ++i) {
        const CTask& task = m_report.tasks[static_cast<size_t>(i)];
        const int r = i + 2;
        const QString values[] = {
            Value([&] { return task.HMO(); }),   Value([&] { return task.VMO(); }),
            Value([&] { return task.HMD(); }),   Value([&] { return task.VMD(); }),
            Value([&] { return task.AMO(); }),   Value([&] { return task.AMD(); }),
            Value([&] { return task.FM(); }),    Value([&] { return task.DM(); }),
            Value([&] { return task.CMO(); }),   Value([&] { return task.CMD(); }),
            Value([&] { return task.FIRWL(); }),
            Value([&] { return task.STRWL(); }),
        };
        cell(t, r, 0, task.Name(), false, textFormat(TablePt, true));
        const QTextCharFormat multiplier = textFormat(TablePt - 0.5);
        for (int c = 0; c < Multipliers + 2; ++c)
            cell(t, r, c + 1, values[c], true, c < Multipliers ? multiplier : text);
        // Where the tasks' units differ, each limit names its own beneath.
        if (mixedUnits()) {
            for (int c = limits; c <= limits + 1; ++c) {
                QTextCursor below = t->cellAt(r, c).lastCursorPosition();
                below.insertBlock(below.blockFormat());
                below.insertText(WeightUnit(task), textFormat(TablePt - 1, false, Quiet));
            }
        }
        try {
            bandCell(t, r, limits + 2, CurrencyToText(task.FILI()), RiskBand::forFILI(task));
        } catch (const std::exception&) {
            cell(t, r, limits + 2, QStringLiteral("\u2014"), true, text);
        }
        try {
            bandCell(t, r, limits + 3, CurrencyToText(task.STLI()), RiskBand::forSTLI(task));
        } catch (const std::exception&) {
            cell(t, r, limits + 3, QStringLiteral("\u2014"), true, text);
        }
    }
    afterTable();
    paragraph(QStringLiteral("The weight limit at the origin uses CMO, the limit at the destination "
                             "CMD; the window's CM is the smaller of the two. Bands: Low, 1.0 or below; "
                             "Increased, above 1.0 up to 3.0; High, above 3.0; Outside the "
                             "equation's range, an index from a weight limit of 0 (shown as the "
                             "weight times 10,000,000), which is no measure."),
              textFormat(TablePt, false, Quiet));
    if (anyCentimetres())
        paragraph(QStringLiteral("Tasks in centimetres are computed by NIOSH's metric form of the "
                                 "equation, whose constants are its own (the two forms do not "
                                 "convert exactly): load constant 23 kg; HM = 25 / H, 1 up to "
                                 "25 cm, 0 above 63 cm; VM = 1 − 0.003 × |V − 75|, "
                                 "0 above 175 cm; DM = 0.82 + 4.5 / D, 1 below 25 cm, 0 above "
                                 "175 cm; Fair coupling 0.95 with the hands below 75 cm; the "
                                 "frequency table's columns split at 75 cm."),
                  textFormat(TablePt, false, Quiet));
}

void Builder::working()
{
    heading(QStringLiteral("Composite Lifting Index"));
    switch (m_report.cliState) {
    case CliState::Current:
        break;
    case CliState::NotCalculated:
        paragraph(QStringLiteral("The CLI has not been calculated for these tasks. Choose Calculate "
                                 "Job in the window, then print again."));
        return;
    case CliState::Changed:
        paragraph(QStringLiteral("Tasks have been added to the job or taken out of it since the last "
                                 "Calculate Job, which gave a CLI of %1 for the tasks of that time. "
                                 "Choose Calculate Job, then print again for the CLI of these tasks.")
                      .arg(m_report.cli));
        return;
    case CliState::Failed:
        paragraph(QStringLiteral("Calculate Job cannot compute the CLI of these tasks: there is an "
                                 "error in the data in the job grid. Check the figures of the tasks."));
        return;
    }

    paragraph(QStringLiteral("The tasks in order of decreasing STLI (then frequency), as Calculate Job "
                             "works them out: CLI = STLI(1) + the sum over tasks i = 2..n of "
                             "FILI(i) \u00d7 (1 / FM(cumulative frequency i) \u2212 1 / FM(cumulative "
                             "frequency i\u22121)). Each share is shown rounded to four decimals, "
                             "as it is added up."),
              textFormat(BodyPt - 0.5));
    const std::vector<Column> columns = {
        {QString(), 4, true},   {QString(), 26, false}, {QString(), 8, true},
        {QString(), 8, true},   {QString(), 7.5, true}, {QString(), 6.5, true},
        {QString(), 6, true},   {QString(), 9, true},   {QString(), 9, true},
        {QString(), 16, true},
    };
    const int n = static_cast<int>(m_report.working.size());
    QTextTable* t = table(n + 1, columns, 1);
    // The job grid's own column names, each with what it holds.
    const char* const headings[][2] = {
        {"#", ""},           {"TASK NAME", ""},        {"FILI", ""},
        {"STLI", ""},        {"Freq", "lifts/min"},    {"Dur", "hours"},
        {"Vert", ""},        {"CumF", "cumulative frequency"},
        {"CumFM", "FM at CumF"}, {"SubCLI", "share of the CLI"},
    };
    const QString lengthUnit = lengthUnitHeading();
    for (int c = 0; c < 10; ++c)
        headingCell(t, 0, c, QString::fromLatin1(headings[c][0]), 1, 1,
                    c == 6 ? lengthUnit : QString::fromLatin1(headings[c][1]));
    const QTextCharFormat text = textFormat(TablePt);
    for (int i = 0; i < n; ++i) {
        const auto& row = m_report.working[static_cast<size_t>(i)];
        cell(t, i + 1, 0, QString::number(i + 1), true, text);
        cell(t, i + 1, 1, row[0], false, textFormat(TablePt, true));
        for (int c = 1; c < 8; ++c) {
            QString value = row[static_cast<size_t>(c)];
            // The grid's Vert cell names a unit other than inches ("74 cm"):
            // the report writes it as its other lengths, under the heading's unit.
            if (c == JobGrid::ColVert - JobGrid::ColName) {
                try {
                    const GridVert v = TextToVert(value);
                    value = length(v.value, v.unit);
                } catch (const std::exception&) {
                }
            }
            cell(t, i + 1, c + 1, value, true, text);
        }
        // The share as it enters the sum: four decimals, not the fifteen
        // digits the grid works with.
        QString share = row[8];
        try {
            share = CurrencyToText(TextToCurrency(share));
        } catch (const std::exception&) {
        }
        cell(t, i + 1, 9, share, true, text);
    }
    afterTable();

    const CLIRisk risk = cliRisk();
    const RiskBand band = risk.band;
    QTextTable* result = table(1, {{QString(), 100, false}}, 0);
    QTextTableCell c = result->cellAt(0, 0);
    QTextTableCellFormat f = c.format().toTableCellFormat();
    f.setBackground(ToColor(band.background()));
    c.setFormat(f);
    QTextCursor cursor = c.firstCursorPosition();
    const QColor ink = ToColor(band.text());
    cursor.insertText(QStringLiteral("CLI = %1   %2").arg(m_report.cli, band.name()),
                      textFormat(BodyPt + 1, true, ink));
    cursor.insertText(QStringLiteral("   ") + (risk.reason.isEmpty() ? band.guidance() : risk.reason),
                      textFormat(BodyPt, false, ink));
    afterTable();
}

void Builder::chart()
{
    const std::vector<ChartBar> bars = ChartBars(m_report);
    if (bars.empty())
        return;
    heading(QStringLiteral("Lifting indices at a glance"));
    insertChart(bars, LiftingIndexChartTitle());
}

void Builder::insertChart(const std::vector<ChartBar>& bars, const QString& title)
{
    // The chart fills the text width; it never grows beyond most of a page.
    const double widthPx = m_bodyWidthPt * 96.0 / 72.0;
    const double heightPx = std::min(LiftingIndexChartHeight(static_cast<int>(bars.size())),
                                     m_bodyHeightPt * 0.85 * 96.0 / 72.0);
    const int type = ChartObjectType + static_cast<int>(m_charts.size());
    m_charts.push_back(std::make_unique<ChartObject>(bars, QSizeF(widthPx, heightPx), title));
    m_doc.documentLayout()->registerHandler(type, m_charts.back().get());
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignCenter);
    block.setBottomMargin(4);
    QTextCharFormat object;
    object.setObjectType(type);
    m_cursor.insertBlock(block, textFormat(BodyPt));
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
}

// Which task to change first: every task with its share of the CLI, the
// CLI with its best change and without it, in the job guide's ranking.
void Builder::whichTaskFirst()
{
    if (m_report.cliState != CliState::Current)
        return;
    const std::optional<JobGuide> guide = JobGuideFor(m_report.tasks);
    // The guide starts from the CLI of these tasks, which the report shows.
    if (!guide || guide->cliText != m_report.cli || guide->entries.empty())
        return;
    heading(QStringLiteral("Which task first"));
    paragraph(guide->summary, textFormat(BodyPt, true));
    keepWithNext();
    const std::vector<Column> columns = {
        {QString(), 4, true},   {QString(), 26, false}, {QString(), 12, true},
        {QString(), 32, false}, {QString(), 13, true},  {QString(), 13, true},
    };
    const int n = static_cast<int>(guide->entries.size());
    QTextTable* t = table(n + 1, columns, 1);
    headingCell(t, 0, 0, QStringLiteral("#"));
    headingCell(t, 0, 1, QStringLiteral("Task"));
    headingCell(t, 0, 2, QStringLiteral("Share of the CLI"), 1, 1, QStringLiteral("its SubCLI"));
    headingCell(t, 0, 3, QStringLiteral("Its best change"), 1, 1, QStringLiteral("from its own guide"));
    headingCell(t, 0, 4, QStringLiteral("CLI with it"));
    headingCell(t, 0, 5, QStringLiteral("CLI without the task"));
    const QTextCharFormat text = textFormat(TablePt);
    for (int i = 0; i < n; ++i) {
        const JobGuideEntry& e = guide->entries[static_cast<size_t>(i)];
        cell(t, i + 1, 0, QString::number(i + 1), true, text);
        cell(t, i + 1, 1, e.task, false, textFormat(TablePt, true));
        cell(t, i + 1, 2, CurrencyToText(e.share), true, text);
        cell(t, i + 1, 3,
             e.changes.empty() ? (e.overOne ? QStringLiteral("none in its guide")
                                            : QStringLiteral("none needed: 1.0 or below"))
                               : ChangesText(e.changes),
             false, text);
        // A CLI that is the artefact of a zero weight limit or of
        // frequencies beyond the table is named, not quoted.
        const QString outside = QStringLiteral("outside the range");
        cell(t, i + 1, 4, e.cliOutside ? outside : e.cliText, !e.cliOutside, text);
        cell(t, i + 1, 5,
             !e.cliWithout ? QStringLiteral("\u2014") : e.cliWithoutOutside ? outside : e.cliWithoutText,
             !e.cliWithoutOutside, text);
    }
    afterTable();
    paragraph(QStringLiteral("Each CLI is what Calculate Job gives for the job with that one task changed, "
                             "or without it; the changes of different tasks are not added up. A task's "
                             "best change is the proposal of its own guide (below) that brings the CLI "
                             "lowest."),
              textFormat(TablePt, false, Quiet));
    if (guide->tableFailed)
        paragraph(QStringLiteral("The frequency table could not be read: the frequency multipliers were "
                                 "taken as 0."),
                  textFormat(BodyPt));
}

// Each task that has a note or photos: its values beside its note, and its
// photos under the note, two to a row.
void Builder::taskNotes()
{
    bool any = false;
    for (const CTask& task : m_report.tasks)
        any = any || task.hasNotes();
    if (!any)
        return;
    heading(QStringLiteral("Notes and photos of the tasks"));
    const std::vector<Column> columns = {{QString(), 30, false}, {QString(), 35, false}, {QString(), 35, false}};
    const QTextCharFormat text = textFormat(TablePt);
    const QTextCharFormat quiet = textFormat(TablePt - 0.5, false, Quiet);
    for (const CTask& task : m_report.tasks) {
        if (!task.hasNotes())
            continue;
        const int photoRows = static_cast<int>((task.photos().size() + 1) / 2);
        QTextTable* t = table(1 + photoRows, columns, 0);
        t->mergeCells(0, 1, 1, 2);

        QTextCursor values = t->cellAt(0, 0).firstCursorPosition();
        values.insertText(task.Name(), textFormat(TablePt + 0.5, true));
        const auto index = [&](const QString& what, const std::function<Currency()>& member,
                               const std::function<RiskBand()>& band) {
            QTextBlockFormat line;
            values.insertBlock(line);
            try {
                const RiskBand b = band();
                QTextCharFormat f = textFormat(TablePt, true, ToColor(b.text()));
                f.setBackground(ToColor(b.background()));
                values.insertText(QStringLiteral("%1 %2 %3").arg(what, CurrencyToText(member()), b.name()), f);
            } catch (const std::exception&) {
                values.insertText(what + QStringLiteral(" \u2014"), text);
            }
        };
        index(QStringLiteral("FILI"), [&] { return task.FILI(); }, [&] { return RiskBand::forFILI(task); });
        index(QStringLiteral("STLI"), [&] { return task.STLI(); }, [&] { return RiskBand::forSTLI(task); });
        const QString unit = WeightUnit(task);
        const QString lengths = LengthUnitKey(task.lengthUnit());
        const QStringList entries = {
            QStringLiteral("Weight %1 / %2 %3 (avg / max)").arg(SingleToText(task.AvgWgt()), SingleToText(task.MaxWgt()), unit),
            QStringLiteral("Origin H %1, V %2 %3").arg(IntegerToText(task.HorizonOrigin()), IntegerToText(task.VertOrigin()), lengths),
            QStringLiteral("Destination H %1, V %2 %3").arg(IntegerToText(task.HorizonDest()), IntegerToText(task.VertDest()), lengths),
            QStringLiteral("Angles %1° / %2°").arg(IntegerToText(task.AngleOrigin()), IntegerToText(task.AngleDest())),
            QStringLiteral("%1 lifts/min for %2 h").arg(CurrencyToText(task.Frequency()), SingleToText(task.Duration())),
            QStringLiteral("%1 coupling%2").arg(task.Coupling(), task.DestControl() ? QStringLiteral(", control at the destination") : QString()),
        };
        for (const QString& e : entries) {
            values.insertBlock(QTextBlockFormat());
            values.insertText(e, quiet);
        }

        QTextCursor note = t->cellAt(0, 1).firstCursorPosition();
        if (task.note().trimmed().isEmpty())
            note.insertText(QStringLiteral("(no note)"), quiet);
        else
            note.insertText(task.note().trimmed(), text);

        const double photoWidthPt = m_bodyWidthPt * 0.35 - 8;
        for (qsizetype i = 0; i < task.photos().size(); ++i)
            photoCell(t, 1 + int(i / 2), 1 + int(i % 2), task.photos()[i], photoWidthPt);
        afterTable();
    }
}

void Builder::photoCell(QTextTable* t, int row, int col, const TaskPhoto& photo, double widthPt)
{
    QTextCursor cursor = t->cellAt(row, col).firstCursorPosition();
    const StoredPhotoImage decoded = ReadStoredPhoto(photo.bytes);
    if (decoded.image.isNull()) {
        cursor.insertText(QStringLiteral("This photo cannot be shown. ") + decoded.error,
                          textFormat(TablePt - 0.5, false, Quiet));
        return;
    }
    const QImage& image = decoded.image;
    double w = widthPt;
    double h = w * image.height() / std::max(1, image.width());
    const double tallest = m_bodyHeightPt * 0.4;
    if (h > tallest) {
        w *= tallest / h;
        h = tallest;
    }
    // Kept at 200 dots an inch of the printed size: sharp on paper, and the
    // file keeps its size small.
    const QSize keep(std::max(1, int(w / 72.0 * 200)), std::max(1, int(h / 72.0 * 200)));
    const QImage printed = image.width() > keep.width()
                               ? image.scaled(keep, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : image;
    const QUrl name(QStringLiteral("brennock-photo:%1").arg(++m_photos));
    m_doc.addResource(QTextDocument::ImageResource, name, printed);
    // An image's size is given in pixels of 96 an inch, which the layout
    // scales to the device it is painted on.
    QTextImageFormat f;
    f.setName(name.toString());
    f.setWidth(w * 96.0 / 72.0);
    f.setHeight(h * 96.0 / 72.0);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignCenter);
    cursor.setBlockFormat(block);
    cursor.insertImage(f);
}

// This job after, beside the job it is compared with: the CLIs, the header
// fields that differ, every task before and after, and the two jobs' STLIs
// side by side.
void Builder::beforeAndAfter()
{
    if (!m_report.comparison)
        return;
    const JobComparison& c = *m_report.comparison;
    heading(QStringLiteral("Before and after"));
    paragraph(QStringLiteral("This job (after), compared with %1 (before). Both CLIs are calculated afresh "
                             "from each job's tasks.")
                  .arg(m_report.comparedWith));

    QTextTable* clis = table(1, {{QString(), 36, false}, {QString(), 36, false}, {QString(), 28, false}}, 0);
    const auto cliCell = [&](int col, const QString& label, const ComparedCli& cli) {
        QTextTableCell cellAt = clis->cellAt(0, col);
        QTextCursor cursor = cellAt.firstCursorPosition();
        if (!cli.calculated) {
            cursor.insertText(label + QStringLiteral(": cannot be calculated from its tasks"), textFormat(BodyPt));
            return;
        }
        QTextTableCellFormat f = cellAt.format().toTableCellFormat();
        f.setBackground(ToColor(cli.risk.band.background()));
        f.setPadding(4);
        cellAt.setFormat(f);
        const QColor ink = ToColor(cli.risk.band.text());
        cursor.insertText(label + QStringLiteral(": "), textFormat(BodyPt + 1, true, ink));
        cursor.insertText(cli.text, textFormat(BodyPt + 3, true, ink));
        cursor.insertBlock();
        cursor.insertText(cli.risk.band.name(), textFormat(BodyPt, false, ink));
    };
    cliCell(0, QStringLiteral("CLI before"), c.before);
    cliCell(1, QStringLiteral("CLI after"), c.after);
    QTextCursor difference = clis->cellAt(0, 2).firstCursorPosition();
    if (c.difference) {
        difference.insertText(QStringLiteral("Difference: "), textFormat(BodyPt + 1, true));
        difference.insertText(c.differenceText, textFormat(BodyPt + 3, true));
    } else {
        difference.insertText(QStringLiteral("No difference is given: a CLI outside the equation's range "
                                             "is no measure."),
                              textFormat(BodyPt - 0.5));
    }
    afterTable();
    // Why the CLI before is no measure; the report says it for this job's own
    // CLI above.
    if (c.before.calculated && !c.before.risk.reason.isEmpty())
        paragraph(QStringLiteral("Before: ") + c.before.risk.reason, textFormat(BodyPt - 0.5, false, Quiet));

    if (!c.header.empty()) {
        paragraph(QStringLiteral("The header fields that differ:"), textFormat(BodyPt), 1);
        QStringList fields;
        for (const FieldChange& f : c.header)
            fields << FieldChangeText(f);
        bullets(fields);
    }

    const std::vector<Column> columns = {
        {QString(), 22, false}, {QString(), 9, false}, {QString(), 9, true}, {QString(), 9, true},
        {QString(), 9, true},   {QString(), 9, true},  {QString(), 33, false},
    };
    const int n = static_cast<int>(c.tasks.size());
    QTextTable* t = table(n + 2, columns, 2);
    headingCell(t, 0, 0, QStringLiteral("Task"), 2, 1);
    headingCell(t, 0, 1, QStringLiteral("Status"), 2, 1);
    headingCell(t, 0, 2, QStringLiteral("Before"), 1, 2);
    headingCell(t, 1, 2, QStringLiteral("FILI"));
    headingCell(t, 1, 3, QStringLiteral("STLI"));
    headingCell(t, 0, 4, QStringLiteral("After"), 1, 2);
    headingCell(t, 1, 4, QStringLiteral("FILI"));
    headingCell(t, 1, 5, QStringLiteral("STLI"));
    headingCell(t, 0, 6, QStringLiteral("What changed"), 2, 1, QStringLiteral("before -> after"));
    const QTextCharFormat text = textFormat(TablePt);
    const auto indices = [&](int row, int col, const std::optional<ComparedIndices>& side) {
        if (!side) {
            cell(t, row, col, QStringLiteral("\u2014"), true, textFormat(TablePt, false, Quiet));
            cell(t, row, col + 1, QStringLiteral("\u2014"), true, textFormat(TablePt, false, Quiet));
        } else if (!side->computed) {
            cell(t, row, col, QStringLiteral("\u2014"), true, text);
            cell(t, row, col + 1, QStringLiteral("\u2014"), true, text);
        } else {
            bandCell(t, row, col, side->fili, side->filiBand);
            bandCell(t, row, col + 1, side->stli, side->stliBand);
        }
    };
    for (int i = 0; i < n; ++i) {
        const ComparedTask& task = c.tasks[static_cast<size_t>(i)];
        const int r = i + 2;
        cell(t, r, 0, task.name, false, textFormat(TablePt, true));
        cell(t, r, 1, TaskStatusKey(task.status), false, text);
        indices(r, 2, task.before);
        indices(r, 4, task.after);
        QStringList changes;
        for (const FieldChange& f : task.fields)
            changes << FieldChangeText(f);
        cell(t, r, 6,
             task.status == TaskStatus::Added     ? QStringLiteral("new in this job")
             : task.status == TaskStatus::Removed ? QStringLiteral("not in this job")
                                                  : changes.join(QLatin1Char('\n')),
             false, text);
    }
    afterTable();

    // The chart: each task's STLI before and after, one bar beneath the other.
    std::vector<ChartBar> bars;
    const auto bar = [&](const QString& label, const QString& note, const QString& value, RiskBand band,
                         bool isCli) {
        try {
            ChartBar b;
            b.label = label;
            b.note = note;
            b.value = value;
            b.index = TextToCurrency(value);
            b.band = band;
            b.isCli = isCli;
            bars.push_back(b);
        } catch (const std::exception&) {
        }
    };
    if (c.before.calculated)
        bar(QStringLiteral("CLI"), QStringLiteral("before"), c.before.text, c.before.risk.band, true);
    if (c.after.calculated)
        bar(QStringLiteral("CLI"), QStringLiteral("after"), c.after.text, c.after.risk.band, true);
    for (const ComparedTask& task : c.tasks) {
        if (task.before && task.before->computed)
            bar(task.name, QStringLiteral("before"), task.before->stli, task.before->stliBand, false);
        if (task.after && task.after->computed)
            bar(task.name, QStringLiteral("after"), task.after->stli, task.after->stliBand, false);
    }
    if (!bars.empty())
        insertChart(bars, QStringLiteral("STLI of each task and the CLI, before and after"));
}

void Builder::redesign()
{
    heading(QStringLiteral("What to change"));
    bool any = false;
    const QTextCharFormat body = textFormat(BodyPt);
    for (const CTask& task : m_report.tasks) {
        Currency stli;
        Currency fili;
        try {
            stli = task.STLI();
            fili = task.FILI();
        } catch (const std::exception&) {
            continue;
        }
        const Currency one = Currency::fromInteger(1);
        if (stli <= one && fili <= one)
            continue;
        any = true;
        // An index from a zero weight limit is named for what it is.
        const auto index = [](Currency value, RiskBand band) {
            return band.level() == RiskLevel::OutsideRange && value > Currency()
                       ? QStringLiteral("outside the equation's range")
                       : CurrencyToText(value);
        };
        heading(QStringLiteral("%1: STLI %2, FILI %3")
                    .arg(task.Name(), index(stli, RiskBand::forSTLI(task)),
                         index(fili, RiskBand::forFILI(task))),
                BodyPt + 1);
        try {
            QStringList holding;
            for (const MultiplierNote& note : LimitingFactors(task)) {
                if (note.limiting)
                    holding << note.text;
            }
            if (!holding.isEmpty())
                paragraph(QStringLiteral("Held down most by ") + holding.join(QStringLiteral("; ")) + QLatin1Char('.'),
                          textFormat(BodyPt - 0.5, false, Quiet));
        } catch (const std::exception&) {
        }
        try {
            const RedesignGuide guide = GuideFor(task);
            QStringList reached;
            QStringList notEnough;
            // One line a change that reaches 1.0, and one a factor that
            // cannot; a factor that has nothing better than its present
            // value to offer is no change at all and is left out.
            for (const GuideLine& line : guide.lines) {
                if (line.status == GuideStatus::Reached)
                    reached << line.sentence;
                else if (line.status == GuideStatus::NotReachable && line.needed != line.now)
                    notEnough << line.sentence;
            }
            if (!reached.isEmpty()) {
                paragraph(QStringLiteral("Each of these changes on its own brings the index it names to 1.0 or below:"),
                          body, 1);
                bullets(reached);
            }
            if (!notEnough.isEmpty()) {
                paragraph(QStringLiteral("Not enough on their own:"), body, 1);
                bullets(notEnough);
            }
            if (guide.combined && guide.combined->found) {
                paragraph(QStringLiteral("No change on its own brings both indices to 1.0 or below; "
                                         "the smallest two together that do:"),
                          body, 1);
                bullets({guide.combined->sentence});
            } else if (guide.combined) {
                paragraph(guide.combined->sentence, body);
            }
            if (guide.tableFailed)
                paragraph(QStringLiteral("The frequency table could not be read: the frequency "
                                         "multipliers above were taken as 0."),
                          body);
        } catch (const std::exception&) {
            paragraph(QStringLiteral("No guide: the calculation fails on this task's figures."), body);
        }
    }
    if (!any)
        paragraph(QStringLiteral("Every task's FILI and STLI are 1.0 or below: nothing needs to change."));
}

// Fixed text that does not depend on the job or on the state of its CLI, so it closes each report,
// including one whose CLI has not been calculated.
void Builder::limits()
{
    heading(QStringLiteral("Reading a lifting index: the limits of the equation"));
    bullets({QStringLiteral("1.0 or below: nearly all healthy workers should be able to do the task "
                            "without an increased risk of lifting-related low back pain; NIOSH's aim is "
                            "to design tasks to this level."),
             QStringLiteral("Above 1.0: the task poses an increased risk for some workers, and the "
                            "higher the index, the larger the share of workers at risk. Above 3.0, many "
                            "if not most workers are at increased risk: redesign first."),
             QStringLiteral("A lifting index is a screening measure of the physical stress of a lift, "
                            "not a diagnosis, and not a limit that is safe or unsafe for a given person."),
             QStringLiteral("The equation is meant for smooth, two-handed lifting while standing on good "
                            "footing. It does not cover one-handed lifting, seated or kneeling work, "
                            "carrying, pushing or pulling, unstable loads, jerky or very fast lifts, "
                            "slippery floors or hot and humid workplaces."),
             QStringLiteral("An index from a weight limit of 0 (a factor beyond the equation's range) is "
                            "shown as the weight times 10,000,000: read it as \u201coutside the range "
                            "the equation covers\u201d, not as a measure."),
             QStringLiteral("See the NIOSH Applications Manual for the Revised NIOSH Lifting Equation "
                            "for these limits and for how to measure the task variables.")},
            BodyPt - 0.5);
}

// The page a document position falls on, for pages `pageHeight` high.
int PageOf(double y, double pageHeight)
{
    // Pages are counted from 0. The small addition guards against rounding: a position that should
    // be exactly 2 pages down but comes out as 1.9999999999 still counts as page 2.
    return static_cast<int>(std::floor(y / pageHeight + 1e-9));
}

// Puts `b` at the top of the next page, and with it the blocks before it
// that stand with what follows them (a heading, the line under it): the
// page break goes before the first of them, and none stays between them,
// which would part them again. They stand together from now on.
void BreakBefore(const QTextBlock& b)
{
    QTextBlock start = b;
    for (QTextBlock p = b.previous(); p.isValid() && p.blockFormat().boolProperty(KeepWithNext); p = p.previous())
        start = p;
    for (QTextBlock c = start; c.isValid(); c = c.next()) {
        QTextCursor cursor(c);
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(c == start ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
        f.setProperty(KeepWithNext, false);
        cursor.setBlockFormat(f);
        if (c == b)
            break;
    }
}

// A heading must not stand alone at the foot of a page: where what follows
// it begins on a later page, the heading moves to that page too. Moving one
// heading can move others, so this repeats until nothing moves. True when
// a heading moved.
bool KeepHeadingsWithNext(QTextDocument& doc)
{
    bool any = false;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const double pageHeight = doc.pageSize().height();
    for (int pass = 0; pass < 20; ++pass) {
        bool moved = false;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (!b.blockFormat().boolProperty(KeepWithNext))
                continue;
            const QTextBlock next = b.next();
            if (!next.isValid())
                continue;
            const double headTop = layout->blockBoundingRect(b).top();
            // Where the text that follows really begins: its first line, which
            // may have moved to the next page while its block starts on this one.
            double followingTop = layout->blockBoundingRect(next).top();
            if (next.layout() && next.layout()->lineCount() > 0)
                followingTop += next.layout()->lineAt(0).y();
            if (PageOf(headTop, pageHeight) != PageOf(followingTop + 1, pageHeight)) {
                BreakBefore(b);
                moved = true;
                any = true;
                break;  // the layout below has changed
            }
        }
        if (!moved)
            return any;
        doc.pageCount();  // lays the document out again
    }
    return any;
}

// Where a table row's text begins and ends in the document: the first line
// of its cells and the last.
std::pair<double, double> RowExtent(QAbstractTextDocumentLayout* layout, QTextTable* table, int row)
{
    // The two start values are the wrong way round on purpose. When the row has no laid out line
    // they stay so, and the caller sees top > bottom and skips the row.
    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::lowest();
    for (int col = 0; col < table->columns(); ++col) {
        const QTextTableCell cell = table->cellAt(row, col);
        // For a merged cell cellAt() returns the same cell at each position it covers. Only its
        // own top left position counts, so its text is not measured for other rows.
        if (cell.row() != row || cell.column() != col)
            continue;  // a cell merged from another row or column
        for (QTextBlock b = cell.firstCursorPosition().block();
             b.isValid() && b.position() <= cell.lastCursorPosition().position(); b = b.next()) {
            const QRectF box = layout->blockBoundingRect(b);
            const QTextLayout* lines = b.layout();
            if (!lines || lines->lineCount() == 0)
                continue;
            // Measured from the lines of text and not from the block's box, because a line can be
            // pushed to the next page while its block begins on this one.
            top = std::min(top, box.top() + lines->lineAt(0).y());
            const QTextLine last = lines->lineAt(lines->lineCount() - 1);
            bottom = std::max(bottom, box.top() + last.y() + last.height());
        }
    }
    return {top, bottom};
}

// A table row never runs over two pages: a row that would is moved to the
// next page whole (below the table's heading rows, which Qt repeats there).
// Moving one row moves those after it, so this repeats until nothing moves.
// True when a row moved.
bool KeepRowsTogether(QTextDocument& doc)
{
    bool any = false;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const double pageHeight = doc.pageSize().height();
    QList<QTextTable*> tables;
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables << table;
    for (int pass = 0; pass < 200; ++pass) {
        bool moved = false;
        for (QTextTable* table : tables) {
            const int first = table->format().headerRowCount();
            for (int row = first; row < table->rows() && !moved; ++row) {
                const auto [top, bottom] = RowExtent(layout, table, row);
                if (top > bottom)
                    continue;
                // A row taller than a page cannot be helped.
                if (PageOf(top, pageHeight) == PageOf(bottom - 1, pageHeight) || bottom - top >= pageHeight * 0.9)
                    continue;
                // The first row after the heading rows does not leave them
                // (Qt would move only its first cell): the table goes to the
                // next page with what stands before it, and its rows moved
                // for where it stood are looked at anew.
                if (row == first) {
                    const QTextBlock before = table->cellAt(0, 0).firstCursorPosition().block().previous();
                    if (!before.isValid() || (before.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
                        continue;
                    BreakBefore(before);
                    for (int r = first + 1; r < table->rows(); ++r) {
                        QTextCursor c = table->cellAt(r, 0).firstCursorPosition();
                        QTextBlockFormat f = c.blockFormat();
                        f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
                        c.setBlockFormat(f);
                    }
                    moved = true;
                    any = true;
                    continue;
                }
                QTextCursor c = table->cellAt(row, 0).firstCursorPosition();
                QTextBlockFormat f = c.blockFormat();
                if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                    continue;
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                c.setBlockFormat(f);
                moved = true;
                any = true;
            }
            if (moved)
                break;
        }
        if (!moved)
            return any;
        doc.pageCount();  // lays the document out again
    }
    return any;
}

// Draws what stands outside the document on one page, in the page's coordinates and not the
// document's, so it has to be called after the translation for the body has been undone.
void PaintRunningText(QPainter& painter, const QRectF& page, double dpi, const JobReport& report,
                      const ReportPrintOptions& options, int pageNumber, int pageCount)
{
    const auto px = [dpi](double pt) { return pt * dpi / 72.0; };
    painter.save();
    painter.setFont(Font(RunningPt));
    painter.setPen(Quiet);
    // Height of the head and foot lines: 7.5 × 1.6 = 12 pt, which is 200 pixels at 1200 dpi.
    const double line = px(RunningPt * 1.6);

    const QRectF head(page.left(), page.top(), page.width(), line);
    const QString title = report.header.jobTitle.trimmed().isEmpty()
                              ? QStringLiteral("Job report")
                              : QStringLiteral("Job report: ") + report.header.jobTitle.simplified();
    // The time to the minute, in the locale's own form.
    QString timeFormat = options.locale.timeFormat(QLocale::ShortFormat);
    // Some locales have seconds in their short form: "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP"
    // keeps its AM or PM mark. A format without seconds is unchanged.
    timeFormat.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    const QString printed = QStringLiteral("Printed %1 %2")
                                .arg(OleDateToText(DateToOle(options.printedAt.date()), options.locale),
                                     options.locale.toString(options.printedAt.time(), timeFormat));
    // Measured for the painter's own device, since widths for a screen would not fit the pixels of
    // a printer or PDF page.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double printedWidth = metrics.horizontalAdvance(printed);
    // The date is drawn whole and the title gets what is left, less a gap of 12 pt. A long title
    // ends in an ellipsis and does not run into the date.
    painter.drawText(QRectF(head.left(), head.top(), head.width() - printedWidth - px(12), head.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(title, Qt::ElideRight, head.width() - printedWidth - px(12)));
    painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, printed);
    painter.setPen(QPen(Rule, px(0.5)));
    painter.drawLine(QPointF(page.left(), head.bottom() + px(2)), QPointF(page.right(), head.bottom() + px(2)));

    const QRectF foot(page.left(), page.bottom() - line, page.width(), line);
    painter.drawLine(QPointF(page.left(), foot.top() - px(2)), QPointF(page.right(), foot.top() - px(2)));
    painter.setPen(Quiet);
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, ReportProgramName());
    painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Page %1 of %2").arg(pageNumber).arg(pageCount));
    painter.restore();
}

}  // namespace

// One source for the name and version, used in the foot of each page and as the creator entry of
// the PDF.
QString ReportProgramName()
{
    return QStringLiteral("%1 %2").arg(ProgramTitle(), QStringLiteral(BRENNOCK_VERSION));
}

// Letter for the territories listed, A4 for the others, including a locale that names no
// territory. It looks only at the locale and not at what a printer has loaded.
QPageSize::PageSizeId PaperFor(const QLocale& locale)
{
    switch (locale.territory()) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Philippines:
    case QLocale::PuertoRico:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::Venezuela:
    case QLocale::CostaRica:
    case QLocale::Guatemala:
    case QLocale::Panama:
    case QLocale::DominicanRepublic:
    case QLocale::ElSalvador:
    case QLocale::Nicaragua:
    case QLocale::Honduras:
        return QPageSize::Letter;
    default:
        return QPageSize::A4;
    }
}

int PaintJobReport(const JobReport& report, QPagedPaintDevice& device, const ReportPrintOptions& options)
{
    const QPageLayout pageLayout = device.pageLayout();
    const int resolution = device.logicalDpiY();
    const QRect paint = pageLayout.paintRectPixels(resolution);
    const double dpi = resolution;
    const auto px = [dpi](double pt) { return pt * dpi / 72.0; };
    const QRectF page(0, 0, paint.width(), paint.height());
    const QRectF body(0, px(HeadBandPt), page.width(), page.height() - px(HeadBandPt) - px(FootBandPt));
    if (body.height() <= px(72) || body.width() <= px(144))
        return 0;  // no room to lay a report out

    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDefaultFont(Font(BodyPt));
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    root.setBorder(0);
    doc.rootFrame()->setFrameFormat(root);
    doc.setPageSize(body.size());
    // A long name without a break (a code, a path) wraps within its cell too.
    QTextOption wrap = doc.defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(wrap);

    Builder builder(doc, report, body.width() * 72.0 / dpi, body.height() * 72.0 / dpi);
    builder.build();
    const std::vector<std::unique_ptr<ChartObject>> charts = builder.takeCharts();
    // Each can move what the other has placed.
    for (int round = 0; round < 5; ++round) {
        const bool rows = KeepRowsTogether(doc);
        if (!KeepHeadingsWithNext(doc) && !rows)
            break;
    }

    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const int pages = doc.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !device.newPage()) {
            painter.end();
            return 0;
        }
        painter.save();
        const QRectF view(0, p * body.height(), body.width(), body.height());
        painter.translate(body.left(), body.top() - view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Ink);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        PaintRunningText(painter, page, dpi, report, options, p + 1, pages);
    }
    painter.end();
    return pages;
}

namespace {

bool mayWrite(const QByteArray& path, int& error)
{
    // Asks the system and does not work it out from the mode bits, so a read-only disk and access
    // lists count too. AT_EACCESS tests the effective user, the one that files are opened as.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0)
        return true;
    // Kept at once, before another call can change errno. The caller tells a read-only disk
    // (EROFS) from missing permission by it.
    error = errno;
    return false;
}

// Why the report may not be written to `path`, in the user's words; empty
// when it may. It goes to a new name, or in place of a regular file that the
// user may replace: `target`, the file that a symbolic link names. Nothing
// else is ever replaced: a device, a pipe, a folder, the job database in use.
QString targetProblem(const QString& path, QString& target)
{
    target = path;
    const QByteArray name = QFile::encodeName(path);
    const QString onlyFiles = QStringLiteral("; a report is written only to a file, or under a new name");
    struct stat st {};
    // lstat() looks at a link itself, where stat() would follow it. A name that cannot be looked
    // up counts as new, and the checks of its folder below still apply.
    const bool exists = ::lstat(name.constData(), &st) == 0;
    if (exists) {
        if (S_ISLNK(st.st_mode)) {
            // stat() overwrites `st` with the file the link leads to, so the tests of type and
            // owner below are about that file and not the link.
            if (::stat(name.constData(), &st) != 0)
                return QStringLiteral("is a symbolic link to %1, which does not exist")
                    .arg(QDir::toNativeSeparators(QFileInfo(path).symLinkTarget()));
            // With the resolved name the report replaces the file behind the link, and the link
            // itself stays.
            target = QFileInfo(path).canonicalFilePath();
        }
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("is a folder, not a file name");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return QStringLiteral("is a device, not a file") + onlyFiles;
        if (S_ISFIFO(st.st_mode))
            return QStringLiteral("is a pipe (FIFO), not a file") + onlyFiles;
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("is not a regular file") + onlyFiles;
        // Asked with the resolved name, so a link that leads to the open database is refused as
        // well.
        if (const std::optional<QString> held = HeldFileName(target))
            return QStringLiteral("is the job database %1, which is open: a report never takes its "
                                  "place")
                .arg(QDir::toNativeSeparators(*held));
        int error = 0;
        // Putting a new file in place of an old one needs permission on the folder only, so
        // without this test a file marked read-only would be replaced without a word.
        if (!mayWrite(QFile::encodeName(target), error))
            return error == EROFS ? QStringLiteral("cannot be replaced: it is on a read-only disk")
                                  : QStringLiteral("cannot be replaced: you may only read it (it is "
                                                   "read-only, or belongs to another user)");
    }
    // The folder of the resolved target, which for a link may differ from the folder in the path
    // the user gave. The temporary file is made there.
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat fs {};
    if (::stat(folderName.constData(), &fs) != 0)
        return QStringLiteral("cannot be written: the folder %1 does not exist")
            .arg(QDir::toNativeSeparators(folder));
    if (!S_ISDIR(fs.st_mode))
        return QStringLiteral("cannot be written: %1 is not a folder").arg(QDir::toNativeSeparators(folder));
    int error = 0;
    if (!mayWrite(folderName, error))
        return error == EROFS
                   ? QStringLiteral("cannot be written: the folder %1 is on a read-only disk")
                         .arg(QDir::toNativeSeparators(folder))
                   : QStringLiteral("cannot be written: you may not make files in the folder %1 "
                                    "(the report is written there under a temporary name first, "
                                    "and takes its name once complete); choose another folder")
                         .arg(QDir::toNativeSeparators(folder));
    // In a shared folder (the sticky bit, as /tmp has) only the owner of a
    // file may put another in its place.
    const uid_t me = ::geteuid();
    // The file's owner, the folder's owner and root may replace it, so the refusal needs all three
    // to fail. In a sticky folder owned by root, user 1001 is refused a file of user 1000 but may
    // replace one of their own. A new name is not affected.
    if (exists && (fs.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && fs.st_uid != me)
        return QStringLiteral("cannot be replaced: it belongs to another user, and in the folder "
                              "%1 only a file's owner may replace it; choose another name")
            .arg(QDir::toNativeSeparators(folder));
    return {};
}

}  // namespace

bool WriteJobReportPdf(const JobReport& report, const QString& path, QPageSize::PageSizeId paper,
                       QString* error, const ReportPrintOptions& options)
{
    // Messages name the path the user gave, even when a link led to another file. `error` may be
    // null, in which case only the result tells of the failure.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    QString target;
    if (const QString problem = targetProblem(path, target); !problem.isEmpty())
        return fail(problem);
    // The temporary file stands beside the target, so the rename at the end
    // never crosses file systems and a failure leaves the target as it was.
    QSaveFile file(target);
    // With the fallback, Qt would write straight into the target when it cannot make a temporary
    // file, and a failure halfway would leave the old file spoiled. Without it, open() fails and
    // the target is untouched.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot be written (%1)").arg(file.errorString()));
    int pages = 0;
    {
        // The inner block ends the writer's life before commit(), so the writer is finished with
        // the file by the time it is closed and renamed.
        QPdfWriter writer(&file);
        writer.setCreator(ReportProgramName());
        writer.setTitle(report.header.jobTitle.trimmed().isEmpty()
                            ? QStringLiteral("Job report")
                            : QStringLiteral("Job report: ") + report.header.jobTitle.simplified());
        // Margins are left, top, right and bottom in millimetres. On A4 they leave 210 − 30 = 180
        // mm of width, about 510 pt. PaintJobReport reads this layout, so it must be set before
        // the call.
        writer.setPageLayout(QPageLayout(QPageSize(paper), QPageLayout::Portrait,
                                         QMarginsF(15, 12, 15, 10), QPageLayout::Millimeter));
        pages = PaintJobReport(report, writer, options);
    }
    if (pages == 0) {
        // Drops what has been written so far, so that a partial PDF does not take the target's
        // name.
        file.cancelWriting();
        return fail(QStringLiteral("the report could not be laid out on the page"));
    }
    // The report appears under its name only here. Write errors that were held back, such as a
    // full disk, also come out at this point, so the result has to be checked.
    if (!file.commit())
        return fail(QStringLiteral("cannot be written (%1)").arg(file.errorString()));
    return true;
}

#include "report_document.moc"
