#pragma once

#include "currency.h"
#include "length_unit.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// A photo of a task as it is stored: an image the program wrote itself
// (photo/task_photo.h makes it ready), JPEG or PNG.
struct TaskPhoto {
    QByteArray bytes;
    QByteArray format;  // "jpeg" or "png"

    friend bool operator==(const TaskPhoto&, const TaskPhoto&) = default;
};

// One lifting task: fifteen variables behind plain getters and setters (no
// validation, no side effects) and fifteen computed members that apply the
// Revised NIOSH Lifting Equation afresh on every call. Nothing is cached; the
// computed members throw BrennockError on 16-bit or Currency overflow.
//
// The fifteenth variable, the length unit, says in which form of the equation
// the hand locations are given (length_unit.h): a new task is in inches and
// computes exactly as before the unit existed; a task in centimetres takes
// the metric constants, and its weight limits and indices need the kilogram
// load constant 23 (any other makes FIRWL, STRWL, FILI and STLI throw
// BrennockError with ErrorNumber::InvalidArgument, rather than compute a
// limit that means nothing).
//
// Beside its figures a task carries what the analyst wrote and saw: a note
// and up to MaxPhotos photos. No calculation reads them; they travel with
// the task wherever it is copied (into the job, out of the grid and back,
// from a stored job), and copying them costs no more than copying a text.
class CTask {
public:
    QString Name() const { return m_name; }
    void setName(const QString& strTaskname) { m_name = strTaskname; }
    int16_t LC() const { return m_lc; }
    void setLC(int16_t intLC) { m_lc = intLC; }
    float MaxWgt() const { return m_maxWgt; }
    void setMaxWgt(float sngMaxWgt) { m_maxWgt = sngMaxWgt; }
    float AvgWgt() const { return m_avgWgt; }
    void setAvgWgt(float sngAvgWgt) { m_avgWgt = sngAvgWgt; }
    int16_t HorizonOrigin() const { return m_horizonOrigin; }
    void setHorizonOrigin(int16_t intHorizonOrigin) { m_horizonOrigin = intHorizonOrigin; }
    int16_t HorizonDest() const { return m_horizonDest; }
    void setHorizonDest(int16_t intHorizonDest) { m_horizonDest = intHorizonDest; }
    int16_t VertOrigin() const { return m_vertOrigin; }
    void setVertOrigin(int16_t intVertOrigin) { m_vertOrigin = intVertOrigin; }
    int16_t VertDest() const { return m_vertDest; }
    void setVertDest(int16_t intVertDest) { m_vertDest = intVertDest; }
    int16_t AngleOrigin() const { return m_angleOrigin; }
    void setAngleOrigin(int16_t intAngleOrigin) { m_angleOrigin = intAngleOrigin; }
    int16_t AngleDest() const { return m_angleDest; }
    void setAngleDest(int16_t intAngleDest) { m_angleDest = intAngleDest; }
    Currency Frequency() const { return m_frequency; }
    void setFrequency(Currency curFrequency) { m_frequency = curFrequency; }
    float Duration() const { return m_duration; }
    void setDuration(float sngDuration) { m_duration = sngDuration; }
    QString Coupling() const { return m_coupling; }
    void setCoupling(const QString& strCoupling) { m_coupling = strCoupling; }
    bool DestControl() const { return m_destControl; }
    void setDestControl(bool blnDestControl) { m_destControl = blnDestControl; }
    LengthUnit lengthUnit() const { return m_lengthUnit; }
    void setLengthUnit(LengthUnit unit) { m_lengthUnit = unit; }

    static constexpr int MaxPhotos = 6;
    // Plain text, shown as written.
    QString note() const { return m_note; }
    void setNote(const QString& note) { m_note = note; }
    // In the order the analyst added them.
    const QList<TaskPhoto>& photos() const { return m_photos; }
    void setPhotos(const QList<TaskPhoto>& photos) { m_photos = photos; }
    // Whether the task has a note or a photo.
    bool hasNotes() const { return !m_note.isEmpty() || !m_photos.isEmpty(); }

    Currency HMO() const;
    Currency HMD() const;
    Currency VMO() const;
    Currency VMD() const;
    Currency DM() const;
    Currency AMO() const;
    Currency AMD() const;
    Currency CMO() const;
    Currency CMD() const;
    Currency CM() const;
    Currency FM() const;      // reads FMMult.dat
    Currency FIRWL() const;
    Currency STRWL() const;   // reads FMMult.dat
    Currency FILI() const;
    Currency STLI() const;    // reads FMMult.dat (twice when STRWL is not zero)

private:
    QString m_name;
    int16_t m_lc = 0;
    float m_maxWgt = 0;
    float m_avgWgt = 0;
    int16_t m_horizonOrigin = 0;
    int16_t m_horizonDest = 0;
    int16_t m_vertOrigin = 0;
    int16_t m_vertDest = 0;
    int16_t m_angleOrigin = 0;
    int16_t m_angleDest = 0;
    Currency m_frequency;
    float m_duration = 0;
    QString m_coupling;
    bool m_destControl = false;
    LengthUnit m_lengthUnit = LengthUnit::Inches;
    QString m_note;
    QList<TaskPhoto> m_photos;
};
