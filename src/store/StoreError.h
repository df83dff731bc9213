#pragma once
// What a failed query raises; the caller decides whether one bad event may
// stop what it is doing.

#include <stdexcept>

class StoreError : public std::runtime_error {
public:
    enum Cause { Refused, ConnectionLost };
    explicit StoreError(const std::string &what, Cause cause = Refused) : std::runtime_error(what), cause_(cause) {}
    // The database server could not be reached: the statement never ran,
    // or ran in a transaction that died with its connection. Anything else
    // is the database refusing the statement.
    bool connectionLost() const { return cause_ == ConnectionLost; }

private:
    Cause cause_;
};
