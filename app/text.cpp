#include "app/text.h"

#include <cstdio>

namespace henflow::app {

std::string formatNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

}  // namespace henflow::app
