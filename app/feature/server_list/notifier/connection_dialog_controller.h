#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app/feature/server_list/model/server_list_models.h"
#include "base/di/container.h"

namespace tavrel::server_list {

/// The demonstration connection dialog: its three steps, the attempt and the outcome, on the
/// container's clock. It starts when the dialog is created and says `closed(result)` once.
class ConnectionDialogController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The figures row's values, set by the dialog.
    Q_PROPERTY(int ping READ ping WRITE setPing NOTIFY argumentsChanged)
    Q_PROPERTY(int load READ load WRITE setLoad NOTIFY argumentsChanged)
    /// The palette roles that write the figures, by their bands.
    Q_PROPERTY(QString pingInk READ pingInk NOTIFY argumentsChanged)
    Q_PROPERTY(QString loadInk READ loadInk NOTIFY argumentsChanged)
    /// The status line.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    /// The progress bar's value, 0 to 1.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    /// The sequence runs ("取消" shows).
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    /// The attempt succeeded (the picture comes alive; no buttons).
    Q_PROPERTY(bool success READ success NOTIFY changed)
    /// The error line; empty when none.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
public:
    explicit ConnectionDialogController(QObject* parent = nullptr);
    ~ConnectionDialogController() override;

    int ping() const { return m_ping; }
    void setPing(int ping);
    int load() const { return m_load; }
    void setLoad(int load);
    QString pingInk() const;
    QString loadInk() const;
    QString status() const;
    double progress() const;
    bool connecting() const;
    bool success() const;
    QString errorMessage() const;

    /// "取消" and "关闭".
    Q_INVOKABLE void cancel();
    /// "重试".
    Q_INVOKABLE void retry();

    void classBegin() override { }
    void componentComplete() override;
    /// For tests without QML: starts the sequence on `container`'s clock.
    void attach(di::Container* container);

signals:
    void argumentsChanged();
    void changed();
    /// The dialog closes with `result`: true after a success, false after "取消" or "关闭".
    void closed(bool result);

private:
    int m_ping = 0;
    int m_load = 0;
    std::unique_ptr<ConnectionDialogModel> m_model;
};

} // namespace tavrel::server_list
