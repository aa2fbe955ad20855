#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::platform {
class SingleInstance;
}

namespace tavrel {

/// Hands the chosen root application to the UI engine, inside `scope`.
using RootPresenter = std::function<void(bool faceIsB, di::Container& scope)>;

/// The application's start-up: every step in order, with its limit and log lines, then the root.
class AppBootstrap {
public:
    /// `overrides` come after the two environment overrides (tests replace services here,
    /// the clock among them: start-up and the process-wide services run on the container's).
    AppBootstrap(RootPresenter present, std::vector<di::Override> overrides = {});
    ~AppBootstrap();

    /// Runs the sequence; fails with a required step's failure, in which case no root is shown.
    QCoro::Task<> lazyBootstrap();

    /// Once the first frame is on screen: starts what face B runs in the background from then
    /// on (the usage recording). Nothing for face A or before the root is presented.
    void startUsageRecording();

    /// Once the first frame is on screen: tells the user, once, what start-up found wrong with
    /// the stored data (a data folder that cannot be written, settings reset).
    void showStorageNotice();

    /// The container, once created.
    di::Container* container() const { return m_container.get(); }
    /// The scope the root runs in, once presented.
    di::Container* scope() const { return m_scope.get(); }
    /// Set when another instance runs on the same data folder: start-up stopped before its
    /// first step, and the process ends with this code (0: that instance shows its window).
    std::optional<int> exitCode() const { return m_exitCode; }

private:
    RootPresenter m_present;
    bool m_faceIsB = false;
    std::vector<di::Override> m_overrides;
    std::unique_ptr<di::Container> m_container;
    std::unique_ptr<di::Container> m_scope;
    std::unique_ptr<platform::SingleInstance> m_instance;
    std::optional<int> m_exitCode;
    QString m_storageNotice;
    /// Set once the start-up's notice had its turn: later news of the stored data is a toast.
    bool m_noticeShown = false;
    /// Set once a failed change of the settings file was said in the window.
    bool m_unsavedSaid = false;
    /// That toast, waiting for the end of the turn it was found in.
    std::unique_ptr<TimerHandle> m_unsavedNotice;
};

/// What the user is told about the stored data: the data folder `unwritableFolder` (empty when
/// it can be written) and preferences that were unreadable and reset. Empty when neither.
QString storageNoticeText(const QString& unwritableFolder, bool settingsReset);
/// What the user is told, once, when a change of the settings in `settingsFile` cannot be
/// written: neither the settings changed nor a sign-in made in this run outlast it.
QString unsavedSettingsText(const QString& settingsFile);

} // namespace tavrel
