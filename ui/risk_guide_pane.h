#pragma once

#include "redesign_guide.h"
#include "risk_band.h"

#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// "What to change": beside the worksheet, the risk bands of the task just
// calculated with their guidance, and its redesign guide, one line per
// factor: the value now, the value that on its own brings the task's
// indices to 1.0 or below, and the indices it gives. A line's sentence is
// its tooltip and is shown in full under the list for the current line;
// "Enter this value" (or a double click) hands a line to the window, which
// puts its value into the entry row.
//
// It shows what it is given and nothing else: the window fills it at
// "Calculate Task" and clears it with the results, so it never shows a task
// that is no longer the one in the results row.
class RiskGuidePane : public QFrame {
    Q_OBJECT
public:
    enum Column { ColFactor, ColNow, ColTo, ColSTLI, ColFILI, Columns };

    explicit RiskGuidePane(QWidget* parent = nullptr);

    // The guide for the task in the results row, with the bands of its
    // STLI and FILI.
    void showGuide(const RedesignGuide& guide, RiskBand stliBand, RiskBand filiBand);
    // No guide: a line on how to get one.
    void clearGuide();
    bool hasGuide() const { return m_guide.has_value(); }
    const std::optional<RedesignGuide>& guide() const { return m_guide; }

    // The line of the list's current row, if any.
    const GuideLine* currentLine() const;
    // Makes line `row` (GuideFactor order) the current one.
    void setCurrentLine(int row);

    QToolButton* cmdFold = nullptr;
    QLabel* lblSTLIBand = nullptr;
    QLabel* lblFILIBand = nullptr;
    QLabel* lblTableNote = nullptr;
    QTreeWidget* lstGuide = nullptr;
    QLabel* lblSentence = nullptr;
    QPushButton* cmdUseValue = nullptr;

signals:
    // "Enter this value" on a line whose value is enough on its own.
    void useValue(const GuideLine& line);
    void foldRequested();

private:
    void showCurrent();
    void useCurrent();
    static void showBand(QLabel* label, const QString& what, RiskBand band);
    void keepRoomFor(QLabel* label, int lines) const;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_empty = nullptr;
    std::optional<RedesignGuide> m_guide;
};
