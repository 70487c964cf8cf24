// Results that cannot be missed: a value or an Error, in the manner of
// std::expected. Nothing is thrown across the library's C++ API; a host that
// prefers exceptions calls value(), which throws mifdriver::Exception when
// the result holds an error.
#ifndef MIFDRIVER_RESULT_H
#define MIFDRIVER_RESULT_H

#include "mifdriver/export.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace mifdriver {

// What went wrong, in the user's words, and where: the file, and for faults
// in a file's text the 1-based line and column (0 when not known).
class Error {
  public:
    Error() = default;
    explicit Error(std::string message, std::string path = {}, long line = 0, long column = 0)
        : m_Message(std::move(message)), m_Path(std::move(path)), m_lLine(line), m_lColumn(column) {
    }

    const std::string& message() const { return m_Message; }
    const std::string& path() const { return m_Path; }
    long line() const { return m_lLine; }
    long column() const { return m_lColumn; }
    // "path:line:column: message", leaving out what is not known.
    std::string to_string() const {
        std::string out;
        if (!m_Path.empty()) out += m_Path + ":";
        if (m_lLine > 0) out += std::to_string(m_lLine) + ":";
        if (m_lLine > 0 && m_lColumn > 0) out += std::to_string(m_lColumn) + ":";
        if (!out.empty()) out += " ";
        return out + m_Message;
    }

  private:
    std::string m_Message;
    std::string m_Path;
    long m_lLine = 0;
    long m_lColumn = 0;
};

// Thrown only by Result::value() on a result that holds an error.
class Exception : public std::runtime_error {
  public:
    explicit Exception(Error error)
        : std::runtime_error(error.to_string()), m_Error(std::move(error)) {}
    const Error& error() const { return m_Error; }

  private:
    Error m_Error;
};

template <class T>
class Result {
  public:
    Result(T value) : m_Value(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_Value(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_Value.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; undefined behaviour when the result holds an error (check first).
    T& operator*() & { return *std::get_if<0>(&m_Value); }
    const T& operator*() const& { return *std::get_if<0>(&m_Value); }
    T* operator->() { return std::get_if<0>(&m_Value); }
    const T* operator->() const { return std::get_if<0>(&m_Value); }
    // The value, or mifdriver::Exception with the error.
    T& value() & {
        if (!ok()) throw Exception(error());
        return **this;
    }
    const T& value() const& {
        if (!ok()) throw Exception(error());
        return **this;
    }
    T&& value() && {
        if (!ok()) throw Exception(error());
        return std::move(**this);
    }
    // The error; an empty Error when the result holds a value.
    const Error& error() const {
        static const Error none;
        const Error* e = std::get_if<1>(&m_Value);
        return e != nullptr ? *e : none;
    }

  private:
    std::variant<T, Error> m_Value;
};

template <>
class Result<void> {
  public:
    Result() = default;
    Result(Error error) : m_Error(std::move(error)) {}

    bool ok() const { return !m_Error.has_value(); }
    explicit operator bool() const { return ok(); }
    // Throws mifdriver::Exception when the result holds an error.
    void value() const {
        if (!ok()) throw Exception(*m_Error);
    }
    const Error& error() const {
        static const Error none;
        return m_Error ? *m_Error : none;
    }

  private:
    std::optional<Error> m_Error;
};

} // namespace mifdriver

#endif
