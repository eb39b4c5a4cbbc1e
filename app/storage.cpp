#include "app/storage.h"

#include <stdexcept>

#include "app/case_model.h"

namespace henflow::app {

// The engine's flowsheet records and a disk file for them are being added; until they are,
// a run that asks to store or show a flowsheet stops with an internal error.
void storeFlowsheet(FlowSheet& sheet, const std::string& path) {
    (void)sheet;
    (void)path;
    throw std::runtime_error("storing a flowsheet is not available in this build yet");
}

void recallFlowsheet(FlowSheet& sheet, const std::string& path) {
    (void)sheet;
    (void)path;
    throw std::runtime_error("recalling a flowsheet is not available in this build yet");
}

}  // namespace henflow::app
