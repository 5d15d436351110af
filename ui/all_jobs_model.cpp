#include "all_jobs_model.h"

#include "band_look.h"
#include "job_node_band.h"
#include "number_text.h"
#include "ole_date.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <array>

namespace {

// One marker a band, drawn the first time it is shown.
const QIcon& Marker(RiskBand band)
{
    static std::array<QIcon, 4> icons;
    QIcon& icon = icons[size_t(band.level())];
    if (icon.isNull())
        icon = BandMarker(band);
    return icon;
}

// The mark of a job that has earlier revisions: a clock face, drawn once.
QIcon HistoryIcon()
{
    static const QIcon icon = [] {
        QPixmap face(16, 16);
        face.fill(Qt::transparent);
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x44, 0x55, 0x66), 1.5));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        return QIcon(face);
    }();
    return icon;
}

// A tooltip of a text the user or a file gave: plain text, never markup.
QString PlainTip(const QString& text)
{
    return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
}

// An index with its band: the marker, "2.7024  Increased" (the word goes with
// the colour; a task's index is named, "STLI 1.2046  Increased", as the
// column is the CLI's), and the band's sentence for the tooltip and for
// assistive technology. `what` names the index ("CLI", "STLI").
QVariant BandData(const QString& what, const QString& value, RiskBand band, int role, bool named)
{
    switch (role) {
    case Qt::DisplayRole:
        return (named ? what + QLatin1Char(' ') : QString()) + value + QStringLiteral("  ") + band.name();
    case Qt::DecorationRole:
        return Marker(band);
    case Qt::ToolTipRole:
        return PlainTip(BandSentence(what, value, band));
    case Qt::AccessibleDescriptionRole:
        return BandSentence(what, value, band);
    default:
        return {};
    }
}

// A job's CLI with the band it was judged to have: as BandData, and the
// tooltip also says why a CLI is no measure.
QVariant CLIBandData(const QString& value, const CLIRisk& risk, int role)
{
    switch (role) {
    case Qt::ToolTipRole:
        return PlainTip(CLISentence(value, risk));
    case Qt::AccessibleDescriptionRole:
        return CLISentence(value, risk);
    default:
        return BandData(QStringLiteral("CLI"), value, risk.band, role, false);
    }
}

const char* const ColumnNames[] = {"Job", "ID", "Date", "Analyst", "Department", "CLI"};
const char* const ColumnTips[] = {
    "The job's title; under a job, its tasks with their weights and frequency",
    "The job's number in the job database",
    "The date of the analysis",
    "Who analysed the job",
    "The department of the job",
    "The job's CLI as stored, with its risk band; under a job, each task's STLI with its band",
};

}  // namespace

std::optional<int32_t> AllJobsModel::nodeTag(const QModelIndex& index)
{
    const QVariant v = index.data(TagRole);
    if (!v.isValid())
        return std::nullopt;
    return v.value<qint32>();
}

int AllJobsModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant AllJobsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(ColumnNames[section]);
    if (role == Qt::ToolTipRole)
        return QStringLiteral("<p>%1. Click to sort the jobs by it.</p>")
            .arg(QString::fromLatin1(ColumnTips[section]));
    return {};
}

Qt::ItemFlags AllJobsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant AllJobsModel::jobCellData(const JobCell& job, int column, int role)
{
    if (role == TagRole)
        return job.tag ? QVariant::fromValue<qint32>(*job.tag) : QVariant();
    if (role == NodeTextRole)
        return job.text;
    if (role == Qt::TextAlignmentRole && column == ColID)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (column == ColCLI || (column == ColJob && role == Qt::AccessibleDescriptionRole)) {
        if (const std::optional<JobNodeRisk> shown = JobNodeBand(job.text)) {
            CLIRisk risk;
            risk.band = shown->band;
            if (job.waiting)
                return column == ColCLI && role == Qt::DisplayRole ? QVariant(shown->cli) : QVariant();
            if (job.judged)
                risk = *job.judged;
            return CLIBandData(shown->cli, risk, role);
        }
        if (column == ColCLI && role == Qt::DisplayRole && job.cli)
            return CurrencyToText(*job.cli);
        return {};
    }
    // A job with earlier revisions says so beside its title; the History
    // under the list lists them.
    if (column == ColJob && job.revisesEarlier && job.tag) {
        if (role == Qt::DecorationRole)
            return HistoryIcon();
        if (role == Qt::ToolTipRole)
            return PlainTip(QStringLiteral("%1 has earlier revisions: its History, under the list, opens them.")
                                .arg(job.label));
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case ColJob:
        return job.label;
    case ColID:
        return job.tag ? QVariant(QString::number(*job.tag)) : QVariant();
    case ColDate:
        return job.analysisDate ? QVariant(OleDateToText(*job.analysisDate)) : QVariant();
    case ColAnalyst:
        return job.analyst.isEmpty() ? QVariant() : QVariant(job.analyst);
    case ColDepartment:
        return job.department.isEmpty() ? QVariant() : QVariant(job.department);
    default:
        return {};
    }
}

QVariant AllJobsModel::taskCellData(const QString& text, const std::optional<TaskRisk>& risk, int column,
                                    int role)
{
    if (role == NodeTextRole)
        return text;
    if (column == ColCLI) {
        if (!risk)
            return {};
        return BandData(QStringLiteral("STLI"), CurrencyToText(risk->stli), risk->band, role, true);
    }
    if (column != ColJob)
        return {};
    if (role == Qt::DisplayRole)
        return text;
    if (role == Qt::ToolTipRole)
        return PlainTip(text);
    return {};
}

QVariant AllJobsModel::rootCellData(const QString& text, std::optional<int32_t> tag, int column, int role)
{
    if (role == TagRole)
        return tag ? QVariant::fromValue<qint32>(*tag) : QVariant();
    if (role == NodeTextRole || (role == Qt::DisplayRole && column == ColJob))
        return text;
    return {};
}
