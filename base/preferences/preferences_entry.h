#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "base/async/async_value.h"
#include "base/di/container.h"
#include "base/preferences/preference_store.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel {

/// A value that cannot be stored: only text, bool, int, double and lists of texts can.
class PreferenceFormatError : public std::runtime_error {
public:
    PreferenceFormatError() : std::runtime_error("Invalid Type") { }
};

/// A stored value is not of the type that was asked for.
class PreferenceTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The type's name as the preference log lines show it; specialise it for own value types.
template <class T>
struct PreferenceTypeName {
    static QString name() { return QString::fromLatin1(QMetaType::fromType<T>().name()); }
};
template <>
struct PreferenceTypeName<QString> {
    static QString name() { return QStringLiteral("String"); }
};
template <>
struct PreferenceTypeName<bool> {
    static QString name() { return QStringLiteral("bool"); }
};
template <>
struct PreferenceTypeName<int> {
    static QString name() { return QStringLiteral("int"); }
};
template <>
struct PreferenceTypeName<qint64> {
    static QString name() { return QStringLiteral("int"); }
};
template <>
struct PreferenceTypeName<double> {
    static QString name() { return QStringLiteral("double"); }
};
template <>
struct PreferenceTypeName<QStringList> {
    static QString name() { return QStringLiteral("List<String>"); }
};
template <>
struct PreferenceTypeName<QVariant> {
    static QString name() { return QStringLiteral("Object"); }
};
template <class X>
struct PreferenceTypeName<std::optional<X>> {
    static QString name() { return PreferenceTypeName<X>::name() + "?"; }
};

namespace detail {

template <class X>
struct IsOptional : std::false_type { };
template <class X>
struct IsOptional<std::optional<X>> : std::true_type { };

/// The name of a stored value's type, for type errors.
QString storedTypeName(const QVariant& v);

/// Whether X is a type a stored value can be read as without a mapping.
template <class X>
constexpr bool kReadable =
    std::is_same_v<
        X,
        QString> || std::is_same_v<X, bool> || std::is_same_v<X, int> || std::is_same_v<X, qint64> || std::is_same_v<X, double> || std::is_same_v<X, QStringList> || std::is_same_v<X, QVariant>;

[[noreturn]] void throwTypeError(const QVariant& stored, const QString& expected);

/// The stored value as X; raises PreferenceTypeError when it is of another type.
template <class X>
X storedAs(const QVariant& v)
{
    if constexpr (IsOptional<X>::value) {
        return storedAs<typename X::value_type>(v);
    } else if constexpr (std::is_same_v<X, QVariant>) {
        return v;
    } else if constexpr (std::is_same_v<X, QString>) {
        if (v.typeId() != QMetaType::QString) throwTypeError(v, PreferenceTypeName<X>::name());
        return v.toString();
    } else if constexpr (std::is_same_v<X, bool>) {
        if (v.typeId() != QMetaType::Bool) throwTypeError(v, PreferenceTypeName<X>::name());
        return v.toBool();
    } else if constexpr (std::is_same_v<X, int> || std::is_same_v<X, qint64>) {
        const int id = v.typeId();
        if (id != QMetaType::Int && id != QMetaType::LongLong) throwTypeError(v, PreferenceTypeName<X>::name());
        const qint64 n = v.toLongLong();
        if constexpr (std::is_same_v<X, int>) {
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw PreferenceTypeError("stored integer does not fit an int");
        }
        return X(n);
    } else if constexpr (std::is_same_v<X, double>) {
        if (v.typeId() != QMetaType::Double) throwTypeError(v, PreferenceTypeName<X>::name());
        return v.toDouble();
    } else if constexpr (std::is_same_v<X, QStringList>) {
        if (v.typeId() != QMetaType::QStringList) throwTypeError(v, PreferenceTypeName<X>::name());
        return v.toStringList();
    } else {
        throwTypeError(v, PreferenceTypeName<X>::name());
    }
}

/// The form the store keeps; raises PreferenceFormatError ("Invalid Type") for anything else.
template <class P>
QVariant toStored(const P& value)
{
    if constexpr (
        std::is_same_v<
            P, QString> || std::is_same_v<P, bool> || std::is_same_v<P, double> || std::is_same_v<P, QStringList>) {
        return QVariant::fromValue(value);
    } else if constexpr (std::is_same_v<P, int> || std::is_same_v<P, qint64>) {
        return QVariant::fromValue(qint64(value));
    } else if constexpr (std::is_same_v<P, QVariant>) {
        if (!isStorablePreference(value)) throw PreferenceFormatError();
        return value;
    } else if constexpr (IsOptional<P>::value) {
        if (!value) throw PreferenceFormatError();
        return toStored(*value);
    } else {
        throw PreferenceFormatError();
    }
}

/// Text for a warning line: the error's own text, never the value.
inline QString errorText(const std::exception_ptr& e)
{
    return QString::fromStdString(describeError(e));
}

} // namespace detail

/// Binds one key of the preference store to a typed value. T is the value's type, P its stored
/// type. Reading never fails (the default stands in for every problem, with a warning); values
/// never reach the log, only keys and types.
template <class T, class P = T>
class PreferencesEntry {
public:
    using MapFrom = std::function<T(const P&)>;
    using MapTo = std::function<P(const T&)>;
    using Validator = std::function<bool(const T&)>;

    PreferencesEntry(std::shared_ptr<PreferenceStore> store, QString key, T defaultValue, MapFrom mapFrom = {},
                     MapTo mapTo = {}, Validator validator = {})
        : m_store(std::move(store)), m_key(std::move(key)), m_default(std::move(defaultValue)),
          m_mapFrom(std::move(mapFrom)), m_mapTo(std::move(mapTo)), m_validator(std::move(validator)),
          m_logger(&logging::Logger::named(loggerName()))
    { }

    const QString& key() const { return m_key; }
    const T& defaultValue() const { return m_default; }
    const std::shared_ptr<PreferenceStore>& store() const { return m_store; }
    /// The class logger of entries of this type pair.
    const logging::Logger& loggy() const { return *m_logger; }

    /// The stored value, or the default when nothing usable is stored.
    T read() const
    {
        loggy().debug("getting persisted preference [" + m_key + "](" + typeName() + ")");
        try {
            T value = readStored();
            if (m_validator && !m_validator(value)) return m_default;
            return value;
        } catch (...) {
            rethrowIfAbandoned();
            loggy().log(logging::LogLevel::Warning,
                        "error getting preference[" + m_key + "]: " + detail::errorText(std::current_exception()),
                        describeError(std::current_exception()));
            return m_default;
        }
    }

    /// Stores `value`; completes with true when the store kept it.
    QCoro::Task<bool> write(T value) const { co_return writeNow(value); }

    /// Removes the key; true when the store no longer holds it. A failure is logged.
    QCoro::Task<bool> remove() const
    {
        try {
            if (!m_store->remove(m_key)) throw std::runtime_error("the preference store did not save the change");
        } catch (...) {
            rethrowIfAbandoned();
            loggy().log(logging::LogLevel::Warning,
                        "error removing preference[" + m_key + "]: " + detail::errorText(std::current_exception()),
                        describeError(std::current_exception()));
            co_return false;
        }
        co_return true;
    }

    static QString typeName() { return PreferenceTypeName<T>::name(); }

private:
    static std::string loggerName()
    {
        return ("PreferencesEntry<" + PreferenceTypeName<T>::name() + ", " + PreferenceTypeName<P>::name() + ">")
            .toStdString();
    }

    T readStored() const
    {
        const std::optional<QVariant> stored = m_store->get(m_key);
        if (m_mapFrom) {
            if (!stored) return m_default;
            return m_mapFrom(detail::storedAs<P>(*stored));
        }
        if constexpr (detail::kReadable<T> || detail::IsOptional<T>::value) {
            if (!stored) return m_default;
            return T(detail::storedAs<T>(*stored));
        } else {
            throw std::logic_error("no mapping from the stored form");
        }
    }

    bool writeNow(const T& value) const
    {
        try {
            P stored = toStoredForm(value);
            loggy().debug("updating preference [" + m_key + "](" + typeName() + ")");
            if (m_validator && !m_validator(value)) {
                // The value itself stays out of the log, like every preference value.
                loggy().warning("invalid value [***] for preference [" + m_key + "](" + typeName() + ")");
                return false;
            }
            return m_store->set(m_key, detail::toStored(stored));
        } catch (...) {
            rethrowIfAbandoned();
            loggy().log(logging::LogLevel::Warning,
                        "error updating preference[" + m_key + "]: " + detail::errorText(std::current_exception()),
                        describeError(std::current_exception()));
            return false;
        }
    }

    P toStoredForm(const T& value) const
    {
        if (m_mapTo) return m_mapTo(value);
        if constexpr (std::is_convertible_v<T, P>) {
            return P(value);
        } else {
            throw PreferenceFormatError();
        }
    }

    std::shared_ptr<PreferenceStore> m_store;
    QString m_key;
    T m_default;
    MapFrom m_mapFrom;
    MapTo m_mapTo;
    Validator m_validator;
    const logging::Logger* m_logger;
};

template <class N>
class PreferenceProvider;

/// A notifier whose state is the current value of one preference. It changes only after a
/// write succeeded, or where the caller holds a value for this run (hold()).
template <class T, class P = T>
class PreferencesNotifier : public di::Notifier<T> {
public:
    using Entry = PreferencesEntry<T, P>;
    using Provider = PreferenceProvider<PreferencesNotifier>;
    using StoreProvider = di::FutureProvider<std::shared_ptr<PreferenceStore>>;

    /// `container` and `self` let reset() replace this notifier; without them reset() only re-reads.
    PreferencesNotifier(Entry entry, di::Container* container = nullptr, const di::ProviderBase* self = nullptr)
        : di::Notifier<T>(entry.read()), m_entry(std::move(entry)), m_container(container), m_self(self)
    { }

    const Entry& entry() const { return m_entry; }

    /// Writes `value`; the state becomes `value` only when the write succeeded.
    QCoro::Task<> update(T value)
    {
        QPointer<PreferencesNotifier> self(this);
        const Entry entry = m_entry;
        const bool stored = co_await entry.write(value);
        if (self && stored) self->setState(std::move(value));
    }

    /// Writes `value` and makes it the state for this run whether or not the store kept it: what
    /// the user did holds until the program ends even where the settings file cannot be
    /// written. True when the store kept it (the next start finds it).
    QCoro::Task<bool> hold(T value)
    {
        QPointer<PreferencesNotifier> self(this);
        const Entry entry = m_entry;
        const bool stored = co_await entry.write(value);
        if (self) self->setState(std::move(value));
        co_return stored;
    }

    /// Removes the key, then drops this notifier so the next reader gets a fresh one (the default).
    /// A store that cannot take the removal (a folder that cannot be written) still loses the
    /// value here: the state becomes the default for this run, and false tells that the store
    /// keeps the value for the next start.
    QCoro::Task<bool> reset()
    {
        QPointer<PreferencesNotifier> self(this);
        const Entry entry = m_entry;
        QPointer<di::Container> container(m_container);
        const di::ProviderBase* provider = m_self;
        if (!co_await entry.remove()) {
            // Kept, not replaced: a fresh notifier would read the value back from the store.
            if (self) self->setState(entry.defaultValue());
            co_return false;
        }
        if (container && provider) {
            // Disposes this object when nobody else holds it: nothing below may touch it.
            container->invalidate(*provider);
        } else if (self) {
            self->setState(entry.read());
        }
        co_return true;
    }

    /// A kept-alive provider of a notifier over the application's store; reading it needs the
    /// store to be open already (start-up's "preferences" step).
    static Provider create(const char* key, T defaultValue, typename Entry::MapFrom mapFrom = {},
                           typename Entry::MapTo mapTo = {}, typename Entry::Validator validator = {})
    {
        return Provider(key, &sharedPreferencesProvider, true, QString::fromUtf8(key), std::move(defaultValue),
                        std::move(mapFrom), std::move(mapTo), std::move(validator));
    }

    /// The same over another package's handle on the store; `resettable` false keeps no container.
    static Provider createOn(const StoreProvider& storeProvider, bool resettable, const char* key, T defaultValue,
                             typename Entry::MapFrom mapFrom = {}, typename Entry::MapTo mapTo = {},
                             typename Entry::Validator validator = {})
    {
        return Provider(key, &storeProvider, resettable, QString::fromUtf8(key), std::move(defaultValue),
                        std::move(mapFrom), std::move(mapTo), std::move(validator));
    }

private:
    Entry m_entry;
    QPointer<di::Container> m_container;
    const di::ProviderBase* m_self;
};

/// The provider of one PreferencesNotifier; it knows its own address so reset() can replace it.
template <class N>
class PreferenceProvider : public di::NotifierProvider<N> {
public:
    using Entry = typename N::Entry;
    using StoreProvider = typename N::StoreProvider;
    using Value = typename N::State;
    /// Builds the notifier; `self` is this provider, for notifiers that can be reset.
    using Make = std::function<std::shared_ptr<N>(di::Ref& ref, const di::ProviderBase* self)>;

    /// A notifier whose entry needs more than constants (e.g. a mapping that uses a plug-in).
    PreferenceProvider(const char* name, Make make)
        : di::NotifierProvider<N>(name, [this, make](di::Ref& ref) { return make(ref, this); })
    { }

    PreferenceProvider(const char* name, const StoreProvider* storeProvider, bool resettable, QString key,
                       Value defaultValue, typename Entry::MapFrom mapFrom, typename Entry::MapTo mapTo,
                       typename Entry::Validator validator)
        : PreferenceProvider(name,
                             [storeProvider, resettable, key, defaultValue, mapFrom, mapTo,
                              validator](di::Ref& ref, const di::ProviderBase* self) {
                                 Entry entry(loadedStore(ref, *storeProvider), key, defaultValue, mapFrom, mapTo,
                                             validator);
                                 return std::make_shared<N>(std::move(entry), resettable ? &ref.container() : nullptr,
                                                            resettable ? self : nullptr);
                             })
    { }
};

} // namespace tavrel
