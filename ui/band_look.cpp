/*
 * Turns a RiskBand into what the user sees: an icon, a sentence or a name broken over two lines.
 * Colours, names and guidance come from the band itself; shape and wording are decided here.
 * DrawMarker paints one pixmap and BandMarker collects its pixmaps into an icon, while CLISentence
 * falls back on BandSentence when the CLI carries no reason.
 */
#include "band_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

QPixmap DrawMarker(RiskBand band, int size, qreal ratio)
{
    // The pixmap holds device pixels, 32 by 32 for size 16 at ratio 2, while the ratio set on it
    // lets the painter below work in logical units from 0 to 16.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = ToQColor(band.colour());
    const QColor edge = ToQColor(band.text());
    painter.setPen(QPen(edge, std::max(1.0, size / 12.0)));
    painter.setBrush(fill);
    // Half the outline falls outside the path, up to 1.33 at size 32 (a pen of 2.67), so the inset
    // keeps it from being cut off at the pixmap's edge.
    const QRectF box = QRectF(0, 0, size, size).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath shape;
    switch (band.level()) {
    case RiskLevel::Low:
        shape.addEllipse(box);
        break;
    case RiskLevel::Increased:
        shape.moveTo(box.center().x(), box.top());
        shape.lineTo(box.right(), box.bottom());
        shape.lineTo(box.left(), box.bottom());
        shape.closeSubpath();
        break;
    case RiskLevel::High:
        shape.moveTo(box.center().x(), box.top());
        shape.lineTo(box.right(), box.center().y());
        shape.lineTo(box.center().x(), box.bottom());
        shape.lineTo(box.left(), box.center().y());
        shape.closeSubpath();
        break;
    case RiskLevel::OutsideRange:
        painter.setBrush(Qt::NoBrush);
        shape.addRect(box.adjusted(1, 1, -1, -1));
        break;
    }
    painter.drawPath(shape);
    return pixmap;
}

}  // namespace

QIcon BandMarker(RiskBand band)
{
    QIcon icon;
    for (int size : {12, 16, 24, 32}) {
        for (qreal ratio : {1.0, 2.0})
            icon.addPixmap(DrawMarker(band, size, ratio));
    }
    return icon;
}

QString BandSentence(const QString& what, const QString& value, RiskBand band)
{
    const QString head = value.isEmpty() ? what : what + QLatin1Char(' ') + value;
    return QStringLiteral("%1: %2. %3").arg(head, band.name(), band.guidance());
}

QString CLISentence(const QString& value, const CLIRisk& risk, bool lineBreak)
{
    if (risk.reason.isEmpty())
        return BandSentence(QStringLiteral("CLI"), value, risk.band);
    const QString head = value.isEmpty() ? QStringLiteral("CLI") : QStringLiteral("CLI ") + value;
    return QStringLiteral("%1: %2.%3%4")
        .arg(head, risk.band.name(), lineBreak ? QStringLiteral("\n") : QStringLiteral(" "),
             risk.reason);
}

QString BandWordLines(RiskBand band)
{
    const QString word = band.name();
    const QStringList parts = word.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return word;
    // The break that leaves the longer line shortest.
    int best = -1;
    qsizetype bestLength = word.size();
    // For "Outside the equation's range" (28 characters) the breaks give longer lines of 20, 16
    // and 22, so the second wins; the 1 taken off is the space the break replaces. The first break
    // always beats the whole word, so best is set after the loop.
    for (int i = 1; i < parts.size(); ++i) {
        const qsizetype first = parts.mid(0, i).join(QLatin1Char(' ')).size();
        const qsizetype longer = std::max(first, word.size() - first - 1);
        if (longer < bestLength) {
            best = i;
            bestLength = longer;
        }
    }
    return parts.mid(0, best).join(QLatin1Char(' ')) + QLatin1Char('\n')
           + parts.mid(best).join(QLatin1Char(' '));
}
