#include "toast.h"

#include "base/time/container_clock.h"

#include <vector>

namespace tavrel {

ToastService& ToastService::instance()
{
    static ToastService service;
    return service;
}

void ToastService::setPresenter(std::shared_ptr<ToastPresenter> presenter)
{
    m_presenter = std::move(presenter);
}

void ToastService::dismiss(int handle)
{
    if (m_message == handle) m_message.reset();
    if (m_loading == handle) m_loading.reset();
    if (m_live.erase(handle) && m_presenter) m_presenter->dismiss(handle);
}

int ToastService::showMessage(ToastKind kind, const QString& message, Millis duration)
{
    if (m_message) dismiss(*m_message);
    const int handle = ++m_next;
    m_live[handle] = processClock().schedule(duration, [this, handle]() { closed(handle); });
    m_message = handle;
    if (m_presenter) m_presenter->show(handle, {kind, message, duration});
    return handle;
}

void ToastService::showLoading(const QString& message)
{
    if (m_message) dismiss(*m_message);
    if (m_loading) dismiss(*m_loading);
    const int handle = ++m_next;
    m_live[handle] = nullptr;
    m_loading = handle;
    if (m_presenter) m_presenter->show(handle, {ToastKind::Loading, message, std::nullopt});
}

void ToastService::hide()
{
    if (m_loading) dismiss(*m_loading);
    if (m_message) dismiss(*m_message);
    std::vector<int> rest;
    for (const auto& [handle, timer] : m_live) rest.push_back(handle);
    for (int handle : rest) dismiss(handle);
}

void ToastService::closed(int handle)
{
    dismiss(handle);
}

int Toast::error(const QString& m, Millis d)
{
    return ToastService::instance().showMessage(ToastKind::Error, m, d);
}
int Toast::success(const QString& m, Millis d)
{
    return ToastService::instance().showMessage(ToastKind::Success, m, d);
}
int Toast::info(const QString& m, Millis d)
{
    return ToastService::instance().showMessage(ToastKind::Info, m, d);
}
int Toast::warning(const QString& m, Millis d)
{
    return ToastService::instance().showMessage(ToastKind::Warning, m, d);
}
void Toast::loading(const QString& m)
{
    ToastService::instance().showLoading(m);
}
void Toast::hide()
{
    ToastService::instance().hide();
}

} // namespace tavrel
