#include "theme_controller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

#include "app/core/qml/qml_scope.h"

namespace tavrel {

namespace {

/// Forwards the application's palette changes.
class PaletteWatch : public QObject {
public:
    PaletteWatch(QObject* parent, std::function<void()> onChange) : QObject(parent), m_onChange(std::move(onChange))
    {
        // qApp is a QGuiApplication* in this file; a process with only a QCoreApplication has
        // none, so the watch goes through the base type.
        if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) m_onChange();
        return false;
    }

private:
    std::function<void()> m_onChange;
};

} // namespace

SystemBrightness::SystemBrightness() : di::Notifier<Brightness>(current())
{
    new PaletteWatch(this, [this] { setState(current()); });
}

Brightness SystemBrightness::current()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return Brightness::light;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

const di::NotifierProvider<SystemBrightness> systemBrightnessProvider("systemBrightnessProvider", [](di::Ref&) {
    return std::make_shared<SystemBrightness>();
});

ThemeController::ThemeController(di::Container& container, QObject* parent) : QObject(parent), m_container(&container)
{
    m_to = themeFor(container.read(themePreferencesProvider), container.read(systemBrightnessProvider));
    m_from = m_to;
    show(m_to);
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& t) { show(ThemeData::lerp(m_from, m_to, t.toDouble())); });
    m_modeSubscription = container.listen(themePreferencesProvider, [this](const auto&) { retarget(); });
    m_systemSubscription = container.listen(systemBrightnessProvider, [this](const auto&) { retarget(); });
}

ThemeController* ThemeController::create(QQmlEngine* qml, QJSEngine*)
{
    auto* container = qml::containerOf(qml);
    if (!container) {
        qWarning("Theme: the QML engine has no container");
        return nullptr;
    }
    return new ThemeController(*container);
}

void ThemeController::retarget()
{
    if (!m_container) return;
    const ThemeData next =
        themeFor(m_container->read(themePreferencesProvider), m_container->read(systemBrightnessProvider));
    if (next == m_to) return;
    m_animation.stop();
    // A change in the middle of a blend starts from what is on screen.
    m_from = m_current;
    m_to = next;
    m_animation.start();
}

void ThemeController::finishAnimation()
{
    m_animation.stop();
    show(m_to);
}

void ThemeController::show(const ThemeData& theme)
{
    m_current = theme;
    m_variant = theme.toVariant();
    m_components.clear();
    for (const char* key : {"appBar", "card", "raisedButton", "outlinedButton", "textButton", "input", "navigationBar",
                            "bottomNavigationBar", "hintColor", "dividerColor"})
        m_components.insert(QString::fromLatin1(key), m_variant.value(QString::fromLatin1(key)));
    emit changed();
}

} // namespace tavrel
