// Virtual slot positions under the Itanium C++ ABI (GCC and Clang on Linux): a pointer to a
// virtual member function holds 1 + the byte offset of its entry in the vtable.
#pragma once

#include <cstddef>
#include <cstring>

namespace henflow::abi {

template <class MemberPointer>
std::ptrdiff_t slotOf(MemberPointer member) {
    static_assert(sizeof(member) >= sizeof(std::ptrdiff_t), "unexpected member pointer layout");
    std::ptrdiff_t raw = 0;
    std::memcpy(&raw, &member, sizeof raw);
    if ((raw & 1) == 0) {
        return -1;  // not virtual
    }
    return (raw - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

}  // namespace henflow::abi
