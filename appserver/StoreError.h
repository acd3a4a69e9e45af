#pragma once

#include <QString>

#include <stdexcept>

namespace vorpa {

/// A failure of the store or a refused request; its text is what the caller of the operation sees.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A write that lost a race with another server process's write to the same rows (a serialization
/// failure or a deadlock on PostgreSQL); Store::write runs the work again from the start.
class StoreConflict : public StoreError {
public:
    using StoreError::StoreError;
};

/// Refuses a request with a text the caller of the operation sees.
[[noreturn]] inline void refuse(const QString &text)
{
    throw StoreError(text.toStdString());
}

} // namespace vorpa
