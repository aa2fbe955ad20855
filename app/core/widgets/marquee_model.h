#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// The timing of a one-line text that scrolls sideways when it does not fit: constant speed
/// with a short speed-up and slow-down in each pass, a blank stretch before the text repeats,
/// and a pause after each pass.
class MarqueeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The text's width on one line.
    Q_PROPERTY(double textWidth READ textWidth WRITE setTextWidth NOTIFY changed)
    /// The width the text may take.
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    /// True when the text is wider than its room and scrolls.
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
    /// Distance of one pass: the text and the blank stretch after it.
    Q_PROPERTY(double passDistance READ passDistance NOTIFY changed)
    /// One pass and its pause, in milliseconds.
    Q_PROPERTY(int cycleMs READ cycleMs NOTIFY changed)
public:
    static constexpr double kSpeed = 36; // pixels per second
    static constexpr double kBlank = 56; // pixels between the end and the repetition
    static constexpr int kPauseMs = 1200; // after each pass
    static constexpr int kRampMs = 300; // speed-up at the start, slow-down at the end

    explicit MarqueeModel(QObject* parent = nullptr) : QObject(parent) { }

    double textWidth() const { return m_textWidth; }
    void setTextWidth(double width);
    double availableWidth() const { return m_available; }
    void setAvailableWidth(double width);

    bool scrolls() const { return m_textWidth > m_available && m_available > 0; }
    double passDistance() const { return m_textWidth + kBlank; }
    /// Moving time of one pass: cruising at full speed, plus half of each ramp.
    int passMs() const;
    int cycleMs() const { return scrolls() ? passMs() + kPauseMs : 0; }
    /// How far the text has moved left `ms` into a cycle (0 during the pause's end).
    Q_INVOKABLE double offsetAt(double ms) const;

signals:
    void changed();

private:
    double m_textWidth = 0;
    double m_available = 0;
};

} // namespace tavrel::widgets
