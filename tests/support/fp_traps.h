// Unmasks the invalid-operation and divide-by-zero floating-point traps for one scope, as a host
// may do in the control word it gives the engine's threads, and restores the previous trap mask
// and flags on leaving. Inside the scope an invalid operation (0/0, inf − inf, log of a negative
// number, …) or a division by zero stops the test with SIGFPE: a trap means a guard is missing.
#pragma once

#include <cfenv>

namespace henflow::test {

class ScopedFpTraps {
public:
    ScopedFpTraps() : previous_(fegetexcept()) {
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_INVALID | FE_DIVBYZERO);
    }
    ~ScopedFpTraps() {
        fedisableexcept(FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(previous_);
    }
    ScopedFpTraps(const ScopedFpTraps&) = delete;
    ScopedFpTraps& operator=(const ScopedFpTraps&) = delete;

private:
    int previous_;  //!< the trap mask in force before the scope (fegetexcept's bits)
};

}  // namespace henflow::test
