#pragma once
// A small seeded random source whose draws are the same on every machine and compiler.
//
// The standard library's distributions are implementation-defined, so a headless race run
// with a given seed could differ between builds; here the generator (xoshiro256**) and the
// range reductions are our own. The game uses one shared source (`Random::Shared()`), which
// a headless run seeds with `Random::InitState`; tests and tools may hold their own.
//
// Ranges are inclusive at both ends, as the game's rules are written: `RangeInclusive(1, 6)`
// is a die. `Range(float, float)` draws from [min, max].

#include <cstddef>
#include <cstdint>
#include <limits>

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed'ca3e'1u) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        // splitmix64 spreads any seed (0 included) over the whole state.
        for (auto& word : s_) {
            seed += 0x9e3779b97f4a7c15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            word = z ^ (z >> 31);
        }
    }

    std::uint64_t NextU64() {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

    // Uniform whole number in [lo, hi]; returns lo when hi < lo.
    std::int64_t RangeInclusive(std::int64_t lo, std::int64_t hi) {
        if (hi <= lo) return lo;
        const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
        if (span == std::numeric_limits<std::uint64_t>::max()) return static_cast<std::int64_t>(NextU64());
        const std::uint64_t n = span + 1;
        // Rejection keeps the draw unbiased for any n.
        const std::uint64_t limit =
            std::numeric_limits<std::uint64_t>::max() - (std::numeric_limits<std::uint64_t>::max() % n);
        std::uint64_t x;
        do {
            x = NextU64();
        } while (x >= limit);
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + x % n);
    }
    int RangeInclusive(int lo, int hi) {
        return static_cast<int>(RangeInclusive(static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)));
    }

    // Uniform real number in [0, 1].
    double Value01() { return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740991.0); }

    // Uniform real number in [lo, hi].
    float Range(float lo, float hi) { return lo + static_cast<float>(Value01()) * (hi - lo); }

    // Uniform index into a container of `size` elements; size must be positive.
    std::size_t Index(std::size_t size) {
        return static_cast<std::size_t>(RangeInclusive(std::int64_t{0}, static_cast<std::int64_t>(size) - 1));
    }

    // The game's shared source.
    static Random& Shared() {
        static Random instance;
        return instance;
    }
    static void InitState(std::uint64_t seed) { Shared().Seed(seed); }
    // A source for what only shows (a camel's logo, say), so that a look drawn never moves
    // the game's own sequence: a seeded race runs the same with or without it.
    static Random& Looks() {
        static Random instance(0x10'0c5'5eedu);
        return instance;
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4]{};
};
