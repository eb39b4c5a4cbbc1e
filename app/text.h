// Small text helpers of the case layer.
#pragma once

#include <string>

namespace henflow::app {

//! A number for messages: up to ten significant digits, no trailing zeros ("150", "0.25").
std::string formatNumber(double value);

}  // namespace henflow::app
