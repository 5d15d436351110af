#pragma once

#include "currency.h"
#include "error.h"

#include <cstdint>
#include <functional>

// Amounts in tables read as counts of ten-thousandths, so that a case states
// the exact value it expects rather than a double that rounds to it.
inline Currency C(int64_t count)
{
    return Currency::fromCount(count);
}

// The number of the failure f raises, or 0 if it raises none; a test compares
// numbers so that a failure of the wrong kind shows which one it was.
inline long failureNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const BrennockError& e) {
        return e.number();
    }
    return 0;
}
