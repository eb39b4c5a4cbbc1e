// Inputs a hostile host may hand a kernel: NaN, both infinities, the largest finite magnitudes,
// the smallest subnormals and zero. With floating-point traps unmasked (ScopedFpTraps) a kernel
// that computes before it checks stops the test with SIGFPE.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace henflow::test {

inline constexpr std::array<double, 10> kExtremeInputs = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e308,
    -1e308,
    5e-324,
    -5e-324,
    0.0,
    -0.0,
    1.0,
};

//! Calls `f(args)` with `base`, then with every entry and every pair of entries of `base`
//! replaced by each extreme input.
template <std::size_t N, class F>
void forExtremeVariants(const std::array<double, N>& base, F&& f) {
    f(base);
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i; j < N; ++j) {
            for (double x : kExtremeInputs) {
                for (double y : kExtremeInputs) {
                    std::array<double, N> args = base;
                    args[i] = x;
                    if (j != i) {
                        args[j] = y;
                    }
                    f(args);
                }
            }
        }
    }
}

//! The arguments as text, for a failure message.
template <std::size_t N>
std::string describe(const std::array<double, N>& args) {
    std::string text;
    for (double x : args) {
        text += std::to_string(x) + " ";
    }
    return text;
}

}  // namespace henflow::test
