/*
 * Ties a transaction to a scope; Commit clears engine_ first, so the destructor skips Rollback
 * even when committing raises.
 */
#include "store/StoreTransaction.h"

#include "store/SqlEngine.h"

StoreTransaction::StoreTransaction(StoreEngine *engine) : engine_(engine)
{
    engine_->Begin();
}

StoreTransaction::~StoreTransaction()
{
    if (engine_)
        engine_->Rollback();
}

void StoreTransaction::Commit()
{
    StoreEngine *engine = std::exchange(engine_, nullptr);
    engine->Commit();
}
