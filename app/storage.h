// Storing a calculated flowsheet in the binary file format and recalling it.
#pragma once

#include <string>

class FlowSheet;

namespace henflow::app {

//! Writes the flowsheet into a new file at `path`. Throws CaseError naming `shownAs` when the
//! file cannot be written.
void storeFlowsheet(FlowSheet& sheet, const std::string& path, const std::string& shownAs);

//! Reads a stored flowsheet from `path` into an empty `sheet`, whose owner's design data must
//! hold the streams by name. Throws CaseError naming the path when the file cannot be read or
//! is not a complete stored flowsheet.
void recallFlowsheet(FlowSheet& sheet, const std::string& path);

}  // namespace henflow::app
