#pragma once

// The random source that keys and other unguessable values are drawn from. The program uses
// the kernel's cryptographic source (getrandom); tests install a SeededRandomSource so that
// what is drawn repeats from run to run.

#include "platform/scopedinstall.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <mutex>

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills the buffer completely. The system source ends the process when the kernel
    // cannot deliver: nothing that needs unguessable bytes may go on without them.
    virtual void Fill(void* buffer, std::size_t length) = 0;
};

class SystemRandomSource final : public RandomSource {
public:
    void Fill(void* buffer, std::size_t length) override;
};

// A fixed sequence for a seed (splitmix64); not for anything that must be unguessable.
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(std::uint64_t seed) : m_state(seed) {}
    void Fill(void* buffer, std::size_t length) override;

private:
    std::mutex m_mutex;
    std::uint64_t m_state;
};

// The source in use; the system source unless a test installed another. Any thread.
RandomSource& CurrentRandomSource();

// Makes the source the one in use and answers the one it replaces. Any thread.
RandomSource* ExchangeRandomSource(RandomSource* source);

// Installs a source for the life of the object (nothing is owned), then restores the
// previous one.
class ScopedRandomSource : public ScopedInstall<RandomSource*, ExchangeRandomSource> {
public:
    explicit ScopedRandomSource(RandomSource& source) : ScopedInstall(&source) {}
};
