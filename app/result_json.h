// The JSON form of a case's results written as text straight from the typed result: the same
// bytes as nlohmann::json(result).dump(2) (keys in the same sorted order, the same shortest
// round-trip numbers, null for a value that is not known), without building the tree of
// values first. On a network of many units the tree costs more memory than the text and more
// time than the engine's sizing; the program and the benchmarks print through this.
#pragma once

#include <cstddef>
#include <string>

#include "app/results.h"

namespace henflow::app {

//! Bytes the JSON form of `result` is expected to take, from its number of units, segments and
//! warnings: the size the output buffer is given up front.
std::size_t resultJsonSizeEstimate(const CaseResult& result);

//! Appends the JSON form of `result`, indented by 2, to `out` (reserved to
//! resultJsonSizeEstimate first): byte for byte what nlohmann::json(result).dump(2) gives.
void writeResultJson(const CaseResult& result, std::string& out);

}  // namespace henflow::app
