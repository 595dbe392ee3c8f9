#include "platform/random.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/random.h>

namespace {

SystemRandomSource systemSource;
std::atomic<RandomSource*> current{&systemSource};

} // namespace

void SystemRandomSource::Fill(void* buffer, std::size_t length)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        const ssize_t got = getrandom(out, length, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            qFatal("The system random source failed: %s", std::strerror(errno));
        }
        out += got;
        length -= std::size_t(got);
    }
}

void SeededRandomSource::Fill(void* buffer, std::size_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const std::size_t n = length < 8 ? length : 8;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(z >> (8 * i));
        out += n;
        length -= n;
    }
}

RandomSource& CurrentRandomSource()
{
    return *current.load();
}

RandomSource* ExchangeRandomSource(RandomSource* source)
{
    return current.exchange(source);
}
