#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/feature/feedback/model/feedback_models.h"
#include "base/di/container.h"

namespace tavrel::feedback {

/// The state of one submission at a time.
class FeedbackNotifier : public di::Notifier<FeedbackState> {
public:
    explicit FeedbackNotifier(di::Container& container) : m_container(&container) { }

    /// `submitting`, then `success` or `error` with the failure.
    QCoro::Task<> submitFeedback(QString content, FeedbackType type);
    /// Back to `initial`.
    void reset() { setState(FeedbackInitial{}); }

private:
    QPointer<di::Container> m_container;
};

/// Dropped when nothing listens; a new visit starts at `initial`.
extern const di::NotifierProvider<FeedbackNotifier> feedbackNotifierProvider;

/// The earlier reports of the signed-in user.
class FeedbackListNotifier : public di::Notifier<FeedbackListState> {
public:
    explicit FeedbackListNotifier(di::Container& container) : m_container(&container) { }

    /// `loading`, then `success` or `error`. When loads overlap, only the one started last sets
    /// its outcome, so an older answer never replaces a newer one.
    QCoro::Task<> loadFeedbackList();
    /// A pull to refresh: one load, awaited.
    QCoro::Task<> refresh() { return loadFeedbackList(); }

private:
    QPointer<di::Container> m_container;
    quint64 m_generation = 0;
};

/// Dropped when the list page goes; nothing is kept between visits.
extern const di::NotifierProvider<FeedbackListNotifier> feedbackListNotifierProvider;

} // namespace tavrel::feedback
