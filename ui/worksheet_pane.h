#pragma once

#include "length_unit.h"
#include "risk_band.h"

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class RiskGuidePane;
class RuledGrid;

// The worksheet's controls: the task name and destination-control line, the
// ruled entry table (number boxes, coupling list, headings, weight unit), the
// framed result table, and beside and below them the places of the job area
// (grid and CLI box) and of the command buttons, which other panes supply.
// Beside it all stands the guide "What to change" (RiskGuidePane), which the
// button of the same name over the results folds away and back.
// It only builds and arranges widgets; the window gives them their meaning.
class WorksheetPane : public QWidget {
public:
    // The entry boxes by what they hold. The number is the box's place in
    // its objectName (txtTask_3); there is no box 8.
    enum Box : int {
        AvgWeightBox = 0,
        MaxWeightBox = 1,
        HorizOriginBox = 2,
        VertOriginBox = 3,
        HorizDestBox = 4,
        VertDestBox = 5,
        AngleOriginBox = 6,
        AngleDestBox = 7,
        FrequencyBox = 9,
        DurationBox = 10,
        NameBox = 11,
    };
    // The result labels by what they show, numbered as in their objectNames
    // (lblTask_11).
    enum Result : int {
        HMOResult = 0,
        VMOResult,
        HMDResult,
        VMDResult,
        AMOResult,
        AMDResult,
        FMResult,
        DMResult,
        CMResult,
        FIRWLResult,
        STRWLResult,
        FILIResult,
        STLIResult,
    };
    static bool isNumberBox(int index) { return index >= 0 && index <= 10 && index != 8; }
    static bool isBox(int index) { return isNumberBox(index) || index == NameBox; }
    // Every box, in the order of their numbers, and every result.
    static constexpr std::array<Box, 11> Boxes = {
        AvgWeightBox, MaxWeightBox,   HorizOriginBox, VertOriginBox, HorizDestBox, VertDestBox,
        AngleOriginBox, AngleDestBox, FrequencyBox,  DurationBox,   NameBox};
    static constexpr int ResultCount = STLIResult + 1;

    WorksheetPane(QWidget* jobArea, QWidget* buttons, QWidget* parent = nullptr);

    // The entry box (txtTask_3 ...) and the result label (lblTask_11 ...)
    // of that name, and all of them in the order of their numbers.
    QLineEdit* box(Box which) const { return m_boxes[which]; }
    std::vector<QLineEdit*> boxes() const;
    QLabel* result(Result which) const { return m_results[which]; }
    const std::array<QLabel*, ResultCount>& results() const { return m_results; }
    // The line under the results: "limiting" under the multipliers that hold
    // the weight limit down, the band's word under FILI and STLI.
    QLabel* resultNote(Result which) const { return m_notes[which]; }

    QComboBox* cboTask = nullptr;
    QCheckBox* chkDestControl = nullptr;
    QLabel* lblWeight = nullptr;
    // "(in)" or "(cm)" beside the hand location heading.
    QLabel* lblLength = nullptr;
    RiskGuidePane* guidePane = nullptr;
    QToolButton* cmdShowGuide = nullptr;

    // FILI or STLI in the colours of its band, with the band's word under
    // it and `tip` as the word's tooltip; nullopt shows it plain.
    void showResultBand(int index, std::optional<RiskBand> band, const QString& tip = {});
    // Multiplier 0..8 in bold with "limiting" under it (`tip` its tooltip),
    // or plain.
    void markLimiting(int index, bool limiting, const QString& tip = {});
    // Every band and mark off.
    void clearResultMarks();

    // The unit of the hand locations being entered: the unit label, and the
    // rules that the tooltips and descriptions give.
    void setLengthUnit(LengthUnit unit);

    bool guideShown() const;
    void setGuideShown(bool shown);

private:
    QWidget* buildTitleLine();
    QWidget* buildEntryTable();
    QWidget* buildResultTable();
    QWidget* buildResultTitle();

    std::array<QLineEdit*, 12> m_boxes{};  // by Box; there is no box 8
    std::array<QLabel*, ResultCount> m_results{};
    std::array<QLabel*, ResultCount> m_notes{};
    RuledGrid* m_resultTable = nullptr;
};
