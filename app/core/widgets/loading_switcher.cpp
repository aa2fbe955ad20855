#include "app/core/widgets/loading_switcher.h"

#include "app/core/qml/qml_scope.h"
#include "base/time/container_clock.h"

namespace tavrel::widgets {

LoadingSwitcherModel::LoadingSwitcherModel(QObject* parent) : QObject(parent)
{ }

// Asked on each use, not once: the first flag arrives while QML still sets the properties.
Clock& LoadingSwitcherModel::clock() const
{
    return clockOf(qml::containerOf(this));
}

void LoadingSwitcherModel::setIsLoading(bool loading)
{
    if (!m_initialised) {
        // The first value decides what shows from the start, without the minimum's timer.
        m_initialised = true;
        m_isLoading = loading;
        emit isLoadingChanged();
        if (loading) {
            m_showLoading = true;
            m_startedMs = clock().monotonicMs();
            emit showLoadingChanged();
        }
        return;
    }
    const bool was = m_isLoading;
    m_isLoading = loading;
    if (was != loading) emit isLoadingChanged();
    if (loading) startLoading();
    else if (m_showLoading && was) hideAfterMinimum();
}

void LoadingSwitcherModel::setMinimumDuration(int ms)
{
    if (ms == m_minimumMs) return;
    m_minimumMs = std::max(0, ms);
    emit minimumDurationChanged();
}

void LoadingSwitcherModel::startLoading()
{
    m_pending.reset();
    if (!m_showLoading) {
        m_showLoading = true;
        m_startedMs = clock().monotonicMs();
        emit showLoadingChanged();
    } else if (!m_startedMs) {
        m_startedMs = clock().monotonicMs();
    }
}

void LoadingSwitcherModel::hideAfterMinimum()
{
    m_pending.reset();
    if (m_startedMs) {
        const qint64 elapsed = clock().monotonicMs() - *m_startedMs;
        if (elapsed < m_minimumMs) {
            // The handle dies with this object, so a late tick cannot reach a destroyed one.
            m_pending = clock().schedule(Millis(m_minimumMs - elapsed), [this] {
                m_pending.reset();
                if (!m_isLoading) hide();
            });
            return;
        }
    }
    hide();
}

void LoadingSwitcherModel::hide()
{
    if (!m_showLoading) return;
    m_showLoading = false;
    m_startedMs.reset();
    m_pending.reset();
    emit showLoadingChanged();
}

} // namespace tavrel::widgets
