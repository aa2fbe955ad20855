#include "toast_overlay_model.h"

#include <cmath>

#include "app/core/qml/qml_scope.h"
#include "base/time/container_clock.h"

namespace tavrel {

namespace {

ToastOverlayModel* g_attached = nullptr;

} // namespace

ToastOverlayModel::ToastOverlayModel(QObject* parent) : QAbstractListModel(parent)
{
    // The service shares the presenter but never owns it: the overlay does.
    m_self = std::shared_ptr<ToastPresenter>(static_cast<ToastPresenter*>(this), [](ToastPresenter*) {});
    ToastService::instance().setPresenter(m_self);
    g_attached = this;
}

ToastOverlayModel::~ToastOverlayModel()
{
    if (g_attached == this) {
        g_attached = nullptr;
        ToastService::instance().setPresenter(nullptr);
    }
}

int ToastOverlayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ToastOverlayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row& row = m_rows[size_t(index.row())];
    const bool loading = row.spec.kind == ToastKind::Loading;
    switch (role) {
    case HandleRole: return row.handle;
    case KindRole: return int(row.spec.kind);
    case MessageRole: return row.spec.message;
    case LoadingRole: return loading;
    case LeavingRole: return row.leaving;
    case EntryMsRole: return loading ? kLoadingEntryMs : kMessageEntryMs;
    default: return {};
    }
}

QHash<int, QByteArray> ToastOverlayModel::roleNames() const
{
    return {{HandleRole, "handle"},   {KindRole, "kind"},       {MessageRole, "message"},
            {LoadingRole, "loading"}, {LeavingRole, "leaving"}, {EntryMsRole, "entryMs"}};
}

int ToastOverlayModel::rowOf(int handle) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].handle == handle) return int(i);
    return -1;
}

void ToastOverlayModel::show(int handle, const ToastSpec& spec)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.push_back(Row{handle, spec, false, nullptr});
    endInsertRows();
}

void ToastOverlayModel::dismiss(int handle)
{
    const int at = rowOf(handle);
    if (at < 0 || m_rows[size_t(at)].leaving) return;
    Row& row = m_rows[size_t(at)];
    row.leaving = true;
    // The exit runs on the clock of the overlay's container.
    row.removal = clockOf(qml::containerOf(this)).schedule(Millis(kExitMs), [this, handle] {
        const int gone = rowOf(handle);
        if (gone < 0) return;
        beginRemoveRows({}, gone, gone);
        m_rows.erase(m_rows.begin() + gone);
        endRemoveRows();
    });
    const QModelIndex i = index(at);
    emit dataChanged(i, i, {LeavingRole});
}

bool ToastOverlayModel::dragReleased(int handle, qreal dx, qreal width)
{
    const int at = rowOf(handle);
    if (at < 0 || m_rows[size_t(at)].spec.kind == ToastKind::Loading || width <= 0) return false;
    if (std::abs(dx) < width * kDragAwayShare) return false;
    ToastService::instance().closed(handle);
    return true;
}

} // namespace tavrel
