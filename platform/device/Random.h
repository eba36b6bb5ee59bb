#pragma once

// Uniform random numbers in [0, 1), as the banner's choice of its first slot needs.
//
//   pv::device::SeededRandom random;           // seeded from the device
//   double u = random.next();

#include <cstdint>
#include <random>
#include <vector>

namespace pv::device {

class Random {
public:
    virtual ~Random() = default;
    /// A number u with 0 <= u < 1.
    virtual double next() = 0;
};

/// std::mt19937_64; the same seed gives the same numbers on every platform.
class SeededRandom : public Random {
public:
    SeededRandom();
    explicit SeededRandom(std::uint64_t seed);
    void seed(std::uint64_t seed);
    double next() override;

private:
    std::mt19937_64 m_engine;
};

/// Gives the numbers it was handed, in order, and starts again at the first; 0 when it has none.
/// Values are clamped into [0, 1).
class FixedRandom : public Random {
public:
    explicit FixedRandom(std::vector<double> values = {});
    void setValues(std::vector<double> values);
    double next() override;
    int calls() const { return m_calls; }

private:
    std::vector<double> m_values;
    std::size_t m_next = 0;
    int m_calls = 0;
};

} // namespace pv::device
