#include "all_jobs_pane.h"

#include "band_look.h"
#include "error.h"
#include "job_node_band.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int TagRole = Qt::UserRole;

// A job node's risk band as a marker before its text, which stays as it is;
// the band's word is in the tooltip and the accessible description.
void MarkJobNode(QTreeWidgetItem* item)
{
    const std::optional<JobNodeRisk> risk = JobNodeBand(item->text(0));
    if (!risk)
        return;
    item->setIcon(0, BandMarker(risk->band));
    const QString sentence = BandSentence(QStringLiteral("CLI"), risk->cli, risk->band);
    item->setToolTip(0, QStringLiteral("<p>%1</p>").arg(sentence.toHtmlEscaped()));
    item->setData(0, Qt::AccessibleDescriptionRole, sentence);
}

}  // namespace

AllJobsPane::AllJobsPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allJobsPane"));
    tvwJobs = new QTreeWidget(this);
    tvwJobs->setObjectName(QStringLiteral("tvwJobs"));
    tvwJobs->setColumnCount(1);
    tvwJobs->setHeaderHidden(true);
    tvwJobs->setRootIsDecorated(true);
    tvwJobs->setUniformRowHeights(true);
    tvwJobs->setSelectionMode(QAbstractItemView::SingleSelection);
    tvwJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Node texts are long (title, CLI and date; weights and frequency): let
    // the view scroll sideways instead of eliding them.
    tvwJobs->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvwJobs->header()->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvwJobs);

    connect(tvwJobs, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { tvwJobs_NodeClick(item); });
    // Enter on a node opens it as a click does; a double click already
    // produced its click, so activation by the mouse is left alone.
    connect(tvwJobs, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        if (QApplication::mouseButtons() == Qt::NoButton)
            tvwJobs_NodeClick(item);
    });
}

void AllJobsPane::clearNodes()
{
    m_nodes.clear();
    tvwJobs->clear();
}

void AllJobsPane::addNode(const QString& parentKey, const QString& key, const QString& text,
                          std::optional<int32_t> tag)
{
    QTreeWidgetItem* parentItem = nullptr;
    if (!parentKey.isEmpty()) {
        parentItem = m_nodes.value(parentKey, nullptr);
        if (!parentItem)
            throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("tvwJobs"),
                                QStringLiteral("The All Jobs tree has no node \"%1\" to add \"%2\" under.")
                                    .arg(parentKey, text));
    }
    if (!key.isEmpty() && m_nodes.contains(key))
        throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("tvwJobs"),
                            QStringLiteral("The All Jobs tree already has a node \"%1\".").arg(key));

    auto* item = new QTreeWidgetItem(QStringList{text});
    if (tag) {
        item->setData(0, TagRole, QVariant::fromValue<qint32>(*tag));
        MarkJobNode(item);
    }
    if (parentItem) {
        parentItem->addChild(item);
    } else {
        tvwJobs->addTopLevelItem(item);
        // Only the root is opened, so that the jobs are in sight at once
        // while their tasks stay folded until asked for.
        item->setExpanded(true);
    }
    if (!key.isEmpty())
        m_nodes.insert(key, item);
}

std::optional<int32_t> AllJobsPane::nodeTag(const QTreeWidgetItem* item)
{
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, TagRole);
    if (!v.isValid())
        return std::nullopt;
    return v.value<qint32>();
}

void AllJobsPane::tvwJobs_NodeClick(QTreeWidgetItem* Node)
{
    if (const auto tag = nodeTag(Node))
        emit jobNodeClicked(*tag);
}
