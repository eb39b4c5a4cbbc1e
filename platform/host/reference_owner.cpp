#include "platform/host/reference_owner.h"

#include <cstring>

namespace henflow {

void ReferenceOwner::flowSheetChanged() { ++changeCount_; }

int ReferenceOwner::getDesignObject(const char* name, void** out) {
    if (name == nullptr || out == nullptr) {
        return 0;
    }
    // The engine turns the pointer back into the interface type, so hand out the interface
    // pointer itself, not a pointer to the concrete class.
    void* object = nullptr;
    if (std::strcmp(name, kHenDesignName) == 0) {
        object = static_cast<IHenDesign*>(henDesign_);
    } else if (std::strcmp(name, kDVDesignName) == 0) {
        object = static_cast<IDVDesign*>(dvDesign_);
    }
    if (object == nullptr) {
        return 0;
    }
    *out = object;
    return 1;
}

}  // namespace henflow
