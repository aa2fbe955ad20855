#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "base/time/clock.h"

namespace tavrel::widgets {

/// Decides what `BrandLoadingSwitcher` shows: the loading view stays for at least the minimum
/// once it has appeared, so that fast loads do not flicker.
class LoadingSwitcherModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The caller's own loading flag.
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    /// True while the loading view is shown instead of the content.
    Q_PROPERTY(bool showLoading READ showLoading NOTIFY showLoadingChanged)
    /// How long the loading view stays at least, in milliseconds.
    Q_PROPERTY(int minimumDuration READ minimumDuration WRITE setMinimumDuration NOTIFY minimumDurationChanged)
public:
    static constexpr int kMinimumMs = 1000;

    explicit LoadingSwitcherModel(QObject* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading);
    bool showLoading() const { return m_showLoading; }
    int minimumDuration() const { return m_minimumMs; }
    void setMinimumDuration(int ms);

signals:
    void isLoadingChanged();
    void showLoadingChanged();
    void minimumDurationChanged();

private:
    void startLoading();
    void hideAfterMinimum();
    void hide();
    /// The minimum runs on the clock of the model's container.
    Clock& clock() const;

    bool m_initialised = false;
    bool m_isLoading = false;
    bool m_showLoading = false;
    int m_minimumMs = kMinimumMs;
    std::optional<qint64> m_startedMs;
    std::unique_ptr<TimerHandle> m_pending;
};

} // namespace tavrel::widgets
