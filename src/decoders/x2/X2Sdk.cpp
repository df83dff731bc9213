/*
 * Holds one process-wide SDK pointer under a mutex; a caller's copy keeps its SDK alive after a
 * replacement.
 */
#include "decoders/x2/X2Sdk.h"

#include <mutex>

namespace {
std::mutex installLock;
std::shared_ptr<x2::Sdk> installed;
} // namespace

void x2::InstallSdk(std::shared_ptr<Sdk> sdk)
{
    std::lock_guard lock(installLock);
    installed = std::move(sdk);
}

std::shared_ptr<x2::Sdk> x2::InstalledSdk()
{
    std::lock_guard lock(installLock);
    return installed;
}
