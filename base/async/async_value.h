#pragma once

#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace tavrel {

/// Helper for exhaustive std::visit over a closed family.
template <class... Fs>
struct overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

/// Text of any error carried as an exception_ptr.
std::string describeError(const std::exception_ptr& error);

/// The value is still being computed.
struct AsyncLoading {
    bool operator==(const AsyncLoading&) const = default;
};
/// The computation produced a value.
template <class T>
struct AsyncData {
    T value;
    bool operator==(const AsyncData&) const = default;
};
/// The computation failed; `message` is the error's text.
struct AsyncError {
    std::exception_ptr error;
    std::string message;
    bool operator==(const AsyncError& o) const { return message == o.message; }
};

/// Loading, data or error: the state of every asynchronous provider.
template <class T>
class AsyncValue {
public:
    AsyncValue() : m_v(AsyncLoading{}) { }
    AsyncValue(AsyncData<T> d) : m_v(std::move(d)) { }
    AsyncValue(AsyncError e) : m_v(std::move(e)) { }
    static AsyncValue loading() { return {}; }
    static AsyncValue data(T v) { return AsyncData<T>{std::move(v)}; }
    static AsyncValue error(std::exception_ptr e) { return AsyncError{e, describeError(e)}; }

    bool isLoading() const { return std::holds_alternative<AsyncLoading>(m_v); }
    bool hasValue() const { return std::holds_alternative<AsyncData<T>>(m_v); }
    bool hasError() const { return std::holds_alternative<AsyncError>(m_v); }
    /// The value, or empty while loading or after an error.
    std::optional<T> valueOrNull() const
    {
        if (auto d = std::get_if<AsyncData<T>>(&m_v)) return d->value;
        return std::nullopt;
    }
    const AsyncError* errorOrNull() const { return std::get_if<AsyncError>(&m_v); }
    const std::variant<AsyncLoading, AsyncData<T>, AsyncError>& variant() const { return m_v; }

    bool operator==(const AsyncValue&) const = default;

private:
    std::variant<AsyncLoading, AsyncData<T>, AsyncError> m_v;
};

} // namespace tavrel
