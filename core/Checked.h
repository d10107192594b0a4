// A value that passed its check, or the message of the check it failed: one
// of core/Messages.h, the words OK or the command shows for it. A dialog's
// settings that OK would refuse, or an operation that refuses its settings,
// can so say why before anyone asks.
#pragma once

#include <optional>
#include <utility>

template <class T>
class Checked {
public:
    Checked(T value) : value_(std::move(value)) {}
    // No value, and reason (never null) says why.
    static Checked Refused(const char* reason)
    {
        Checked refused;
        refused.refusal_ = reason;
        return refused;
    }

    bool Ok() const { return value_.has_value(); }
    // The value; only when Ok().
    const T& Value() const& { return *value_; }
    T&& Value() && { return std::move(*value_); }
    // The message; null when Ok().
    const char* Refusal() const { return refusal_; }

private:
    Checked() = default;

    std::optional<T> value_;
    const char* refusal_ = nullptr;
};
