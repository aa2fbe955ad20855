#pragma once

// What an end-to-end suite around the real program sets up before its first scenario: the
// service stand-in, a home folder of its own, the stored session of a signed-in (or signed-out)
// user, the one run of the program that serves every scenario in order, and the short names the
// scenarios use of its window. A suite derives from `ProgramSuite` and adds its own scenarios.

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/fixtures/backend_fixture.h"
#include "tests/support/busy_machine.h"
#include "tests/support/program_window.h"
#include "tests/support/qml_items.h"

namespace tavrel::test {

/// Why the program cannot start its helper here (it does so directly only as root, and on free
/// fixed ports); null when it can.
inline const char* whyNoHelper()
{
    if (::geteuid() != 0) return "the helper starts directly only as root";
    if (portOpen(kHelperPort) || portOpen(kEngineProxyPort)) return "the helper or engine ports are taken";
    return nullptr;
}

/// Skips the test function when the program cannot start its helper here.
#define TAVREL_SKIP_WITHOUT_HELPER()                                                                                   \
    do {                                                                                                               \
        if (const char* why = ::tavrel::test::whyNoHelper()) QSKIP(why);                                               \
    } while (false)

class ProgramSuite : public QObject {
protected:
    /// A home folder of the suite's own, or the one named by the environment variable
    /// `homeVariable` (to look at what a run left, or to start from it again).
    explicit ProgramSuite(const char* homeVariable = nullptr)
        : m_home(homeVariable ? qEnvironmentVariable(homeVariable, m_ownHome.path()) : m_ownHome.path())
    { }

    /// Starts the service stand-in, once; false when it did not come up.
    bool startService() { return m_backend.running() || m_backend.start(); }

    /// Stores, under the home folder, the session of a user signed in with `token` as `userId`
    /// (both empty: signed out), the service at the stand-in and the tools at `toolEndpoints`.
    /// The program's data folder; empty when a file could not be written.
    QString storeSession(const QString& token, const QString& userId = QStringLiteral("7"),
                         const nlohmann::ordered_json& toolEndpoints = nlohmann::ordered_json::object())
    {
        return prepareSignedInHome(m_home, m_backend.apiBaseUrls(), m_backend.caFile(), token, userId, toolEndpoints);
    }

    /// Starts the stand-in and stores the session of user `userId`, signed in with a token the
    /// stand-in issued. The program's data folder; empty when something failed.
    QString startSignedIn(int userId = 7,
                          const nlohmann::ordered_json& toolEndpoints = nlohmann::ordered_json::object())
    {
        if (!startService()) return {};
        return storeSession(m_backend.issueToken(userId), QString::number(userId), toolEndpoints);
    }

    /// Opens the program once, on the signed-in home page with the start-up's gift offer out of
    /// the way (on a busy machine it comes before the first click, and lies over the page).
    bool openProgram()
    {
        if (m_program.window()) return true;
        return m_program.openOnHome([&] { return m_backend.count("/api/free_member_claim_status") >= 1; });
    }

    /// Closes the program and ends the helper it started.
    void endProgram()
    {
        m_program.close();
        shutDownHelper(m_home);
    }

    // What the scenarios use of the window, by short names.
    QQuickWindow* window() const { return m_program.window(); }
    QQuickItem* root() const { return m_program.root(); }
    bool waitForText(const QString& text, int timeoutMs = kSettleLimitMs, bool partial = false) const
    {
        return m_program.waitForText(text, timeoutMs, partial);
    }
    /// Waits until no shown item has `text`.
    bool gone(const QString& text, int timeoutMs = kSettleLimitMs) const
    {
        return QTest::qWaitFor([&] { return m_program.itemsWithText(text).isEmpty(); }, timeoutMs);
    }
    bool shows(const QString& text) const { return !m_program.itemsWithText(text).isEmpty(); }
    QString allTexts() const { return m_program.allTexts(); }
    bool click(const QString& text, bool partial = false) { return m_program.click(text, partial); }
    /// A shown item named `name`.
    QQuickItem* named(const QString& name) const
    {
        const auto items =
            findItems(root(), [&](QQuickItem* i) { return i->objectName() == name && ProgramWindow::shown(i); });
        return items.isEmpty() ? nullptr : items.first();
    }
    /// The text of the shown item named `name`; empty when there is none.
    QString textOf(const QString& name) const
    {
        QQuickItem* item = named(name);
        return item ? item->property("text").toString() : QString();
    }
    /// Clicks the shown field named `field`, empties it and types `text` into it key by key.
    void type(const QString& field, const QString& text)
    {
        QVERIFY2(m_program.clickNamed(field), qPrintable(field));
        QQuickItem* item = named(field);
        QVERIFY(item);
        item->setProperty("text", QString());
        for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
        QTRY_COMPARE(item->property("text").toString(), text);
    }
    /// Waits until a toast on screen says `text`.
    bool waitForToast(const QString& text, int timeoutMs = kSettleLimitMs) const
    {
        return QTest::qWaitFor([&] { return m_program.toastTexts().join('\n').contains(text); }, timeoutMs);
    }

    BackendFixture m_backend;
    QTemporaryDir m_ownHome;
    const QString m_home;
    ProgramWindow m_program;
};

} // namespace tavrel::test
