#include "platform/device/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pv::device {

SeededRandom::SeededRandom()
    : m_engine(std::random_device{}()) {}

SeededRandom::SeededRandom(std::uint64_t seed)
    : m_engine(seed) {}

void SeededRandom::seed(std::uint64_t seed) {
    m_engine.seed(seed);
}

double SeededRandom::next() {
    // The top 53 bits as a fraction: exactly uniform on the doubles k / 2^53, never 1. (The
    // library's uniform_real_distribution may round up to 1.)
    return static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
}

FixedRandom::FixedRandom(std::vector<double> values)
    : m_values(std::move(values)) {}

void FixedRandom::setValues(std::vector<double> values) {
    m_values = std::move(values);
    m_next = 0;
}

double FixedRandom::next() {
    ++m_calls;
    if (m_values.empty()) {
        return 0;
    }
    double v = m_values[m_next];
    m_next = (m_next + 1) % m_values.size();
    if (!(v >= 0)) {
        return 0;
    }
    return std::min(v, std::nextafter(1.0, 0.0));
}

} // namespace pv::device
