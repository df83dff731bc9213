#pragma once
// What a failed query raises; the caller decides whether one bad event may
// stop what it is doing.

#include <stdexcept>

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
