#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

#include "base/time/clock.h"
#include "app/core/toast/toast.h"

namespace tavrel {

/// The toast overlay's presenter: what the toast service shows, as rows the overlay draws.
/// Created by the overlay (ToastOverlay.qml), it takes over as the service's presenter until
/// it goes. A dismissed toast stays as a leaving row for its exit animation, then goes.
class ToastOverlayModel : public QAbstractListModel, public ToastPresenter {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { HandleRole = Qt::UserRole + 1, KindRole, MessageRole, LoadingRole, LeavingRole, EntryMsRole };
    Q_ENUM(Role)

    /// Message toasts come in over 260 ms; the loading toast over the overlay's 600 ms.
    static constexpr int kMessageEntryMs = 260;
    static constexpr int kLoadingEntryMs = 600;
    /// How long a dismissed toast takes to fade out.
    static constexpr int kExitMs = 200;
    /// A drag of this share of the toast's width sends it away.
    static constexpr double kDragAwayShare = 0.4;

    explicit ToastOverlayModel(QObject* parent = nullptr);
    ~ToastOverlayModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void show(int handle, const ToastSpec& spec) override;
    void dismiss(int handle) override;

    /// The user let go of a dragged message toast `dx` pixels from its place; true when that
    /// sends it away.
    Q_INVOKABLE bool dragReleased(int handle, qreal dx, qreal width);

private:
    struct Row {
        int handle;
        ToastSpec spec;
        bool leaving = false;
        std::unique_ptr<TimerHandle> removal;
    };
    int rowOf(int handle) const;

    std::vector<Row> m_rows;
    std::shared_ptr<ToastPresenter> m_self;
};

} // namespace tavrel
