#pragma once

namespace pv::ease {

using Fn = double (*)(double);

inline double linear(double t) {
    return t;
}
/// The default ease: 1 - (1 - t)^2.
inline double quadOut(double t) {
    return 1 - (1 - t) * (1 - t);
}
/// The app's named ease: 1 - (1 - t)^5.
inline double quintOut(double t) {
    double u = 1 - t;
    return 1 - u * u * u * u * u;
}

} // namespace pv::ease
