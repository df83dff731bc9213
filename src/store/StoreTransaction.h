#pragma once
// Several writes that stand or fall together:
//     StoreTransaction t(engine);  ...writes...;  t.Commit();
// A transaction left without Commit (a write raised) is rolled back.

#include <utility>

class StoreEngine;

class StoreTransaction {
public:
    explicit StoreTransaction(StoreEngine *engine); // raises StoreError when it cannot begin
    StoreTransaction(StoreTransaction &&other) noexcept : engine_(std::exchange(other.engine_, nullptr)) {}
    StoreTransaction(const StoreTransaction &) = delete;
    ~StoreTransaction();
    void Commit(); // raises StoreError when the commit fails

private:
    StoreEngine *engine_;
};
