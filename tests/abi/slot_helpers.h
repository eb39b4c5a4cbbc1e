// Virtual slot positions under the Itanium C++ ABI (GCC and Clang on Linux and macOS).
//
// A pointer to member function is {ptr, adj}. Generic Itanium: for a virtual function ptr is
// 1 + the byte offset of its entry in the vtable. The ARM variant keeps the byte offset in ptr
// and flags a virtual function in bit 0 of adj.
#pragma once

#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

namespace henflow::abi {

#if defined(__GNUC__) && !defined(_WIN32)
constexpr bool kItaniumAbi = true;

//! The vtable slot of a virtual member function; -1 for one that is not virtual.
template <class MemberPointer>
std::ptrdiff_t slotOf(MemberPointer member) {
    static_assert(sizeof(MemberPointer) == 2 * sizeof(std::ptrdiff_t),
                  "Itanium member pointer layout");
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof words);
#if defined(__arm__) || defined(__aarch64__)
    if ((words[1] & 1) == 0) {
        return -1;
    }
    return words[0] / static_cast<std::ptrdiff_t>(sizeof(void*));
#else
    if ((words[0] & 1) == 0) {
        return -1;
    }
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
#endif
}
#else
constexpr bool kItaniumAbi = false;
template <class MemberPointer>
std::ptrdiff_t slotOf(MemberPointer) {
    return -1;
}
#endif

// Calls the entry at `slot` of an object's vtable with the object as its first argument, as a
// host that knows only the positions does. A deliberate call through a plain function pointer;
// clang's function-type sanitizer would flag the member-function entry.
#if defined(__clang__)
#define HENFLOW_NO_SANITIZE_FUNCTION __attribute__((no_sanitize("function")))
#else
#define HENFLOW_NO_SANITIZE_FUNCTION
#endif

template <class R, class... A, class T>
HENFLOW_NO_SANITIZE_FUNCTION R callSlot(T* object, std::size_t slot, A... args) {
    using Fn = R (*)(T*, A...);
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<Fn>(table[slot])(object, args...);
}

}  // namespace henflow::abi

#define SKIP_WITHOUT_ITANIUM_ABI()                                       \
    if (!henflow::abi::kItaniumAbi) {                                    \
        GTEST_SKIP() << "slot positions are checked on the Itanium ABI"; \
    }
