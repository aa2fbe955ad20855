#include "session_end_barrier.h"

#include <QPointer>

#include "app/core/api/signed_in_session.h"

namespace tavrel::widgets {

void SessionEndBarrier::attach()
{
    QPointer<SessionEndBarrier> self(this);
    m_watch = container()->read(api::sessionEndingProvider)->watch([self] {
        if (self) self->update();
    });
    update();
}

void SessionEndBarrier::update()
{
    const bool active = container() && container()->read(api::sessionEndingProvider)->active();
    if (active == m_active) return;
    m_active = active;
    emit activeChanged();
}

} // namespace tavrel::widgets
