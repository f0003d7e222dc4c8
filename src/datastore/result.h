#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace larkspan::datastore {

// A failure as the error report shows it: the failing component's number
// (negative for a database engine code, as the report expects) and its text.
struct Error
{
    int number = 0;
    QString description;
};

// A tiny expected<T, Error>; GCC 12 in C++20 mode has no std::expected.
template <class T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}                 // NOLINT(google-explicit-constructor)
    Result(Error error) : m_value(std::move(error)) {}             // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    T &operator*() { return std::get<T>(m_value); }
    const T &operator*() const { return std::get<T>(m_value); }
    T *operator->() { return &std::get<T>(m_value); }
    const T *operator->() const { return &std::get<T>(m_value); }
    const Error &error() const { return std::get<Error>(m_value); }
    T valueOr(T fallback) const { return ok() ? std::get<T>(m_value) : std::move(fallback); }

private:
    std::variant<T, Error> m_value;
};

template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error) : m_failed(true), m_error(std::move(error)) {}   // NOLINT(google-explicit-constructor)

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }

private:
    bool m_failed = false;
    Error m_error;
};

} // namespace larkspan::datastore
