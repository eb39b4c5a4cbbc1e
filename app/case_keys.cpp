#include "app/case_keys.h"

#include <cmath>

#include "app/text.h"
#include "kernels/correction_factor.h"

namespace henflow::app {

namespace {

bool positive(double x) { return x > 0.0; }
bool notNegative(double x) { return x >= 0.0; }
bool wholePositive(double x) { return x >= 1.0 && x <= 1e6 && std::floor(x) == x; }
bool wholeNotNegative(double x) { return x >= 0.0 && x <= 1e6 && std::floor(x) == x; }
bool minFtInRange(double x) { return x >= smallestMinFt() && x <= 1.0; }

// Each kind of value once, so that a type text and the range checked with it cannot part.
CaseKey plain(const char* name, const char* type) { return {name, type, nullptr, "", {}}; }
CaseKey anyNumber(const char* name) { return plain(name, "number"); }
CaseKey positiveNumber(const char* name) { return {name, "number > 0", positive, "positive", {}}; }
CaseKey notNegativeNumber(const char* name) {
    return {name, "number ≥ 0", notNegative, "zero or positive", {}};
}
CaseKey wholeFromOne(const char* name) {
    return {name, "whole number ≥ 1", wholePositive, "a whole number from 1", {}};
}
CaseKey wholeFromZero(const char* name) {
    return {name, "whole number ≥ 0", wholeNotNegative, "a whole number from 0", {}};
}
CaseKey choice(const char* name, const char* first, const char* second) {
    return {name,
            std::string("`\"") + first + "\"` or `\"" + second + "\"`",
            nullptr,
            "",
            {first, second}};
}

}  // namespace

const CaseKey* CaseObject::find(std::string_view name) const {
    for (const CaseKey& key : keys) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

double smallestMinFt() {
    // The shell rule lets each shell reach the share X_P(min_ft) of one shell's limit; X_P
    // grows as min_ft falls and reaches 1 (the limit itself, where Ft is 0) near 0.5742.
    // Found by bisection on the kernel's own X_P over 0.5 ... 0.75, where it falls steadily
    // through 1, and rounded up to four decimals so that the bound as printed is accepted.
    static const double bound = [] {
        double below = 0.5;   // X_P > 1
        double above = 0.75;  // X_P < 1
        for (int i = 0; i < 60; ++i) {
            const double middle = 0.5 * (below + above);
            (kernels::shellEffectivenessFraction(middle) > 1.0 ? below : above) = middle;
        }
        return std::ceil(above * 1e4) / 1e4;
    }();
    return bound;
}

const CaseObject& topLevelKeys() {
    static const CaseObject keys{
        "## Top level",
        {plain("design", "object"), plain("streams", "array of objects"),
         plain("exchangers", "array of objects"), plain("pinch", "object")}};
    return keys;
}

const CaseObject& designKeys() {
    static const CaseObject keys{"## `design`",
                                 {{"min_ft",
                                   "number, " + formatNumber(smallestMinFt()) + " ≤ x ≤ 1",
                                   minFtInRange,
                                   "from " + formatNumber(smallestMinFt())
                                       + " to 1, the range where the shell rule is defined",
                                   {}},
                                  choice("ft_rule", "whole-shells", "design-limit"),
                                  plain("cost_models", "object: name → model"),
                                  plain("units", "object"),
                                  positiveNumber("dtmin"),
                                  plain("cost_model", "name in `design.cost_models`"),
                                  choice("kind", "counter-current", "shell-and-tube"),
                                  plain("forbidden", "array of [hot, cold] stream names")}};
    return keys;
}

const CaseObject& unitKeys() {
    static const CaseObject keys{
        "The unit names, `design.units`:",
        {plain("temperature", "string"), plain("difference", "string"), plain("duty", "string"),
         plain("area", "string"), plain("currency", "string")}};
    return keys;
}

const CaseObject& costModelKeys() {
    static const CaseObject keys{
        "A cost model:",
        {anyNumber("a"), anyNumber("b"), anyNumber("c"), notNegativeNumber("i"),
         notNegativeNumber("n"), choice("basis", "area", "duty")}};
    return keys;
}

const CaseObject& streamKeys() {
    static const CaseObject keys{
        "## `streams[i]`",
        {plain("name", "string"), anyNumber("supply"), anyNumber("target"), positiveNumber("cp"),
         plain("curve", "array of [temperature, enthalpy]"), positiveNumber("htc"),
         plain("utility", "boolean"), notNegativeNumber("mass_flow"), notNegativeNumber("velocity"),
         notNegativeNumber("conductivity"), notNegativeNumber("viscosity"),
         notNegativeNumber("specific_heat"), notNegativeNumber("density"), plain("path", "array"),
         notNegativeNumber("dt_contribution"), notNegativeNumber("price")}};
    return keys;
}

const CaseObject& pathSplitKeys() {
    static const CaseObject keys{"### `path`",
                                 {plain("split", "string"), plain("mix", "string"),
                                  plain("branches", "array of arrays of exchanger names"),
                                  plain("fractions", "array of numbers or null")}};
    return keys;
}

const CaseObject& exchangerKeys() {
    static const CaseObject keys{"## `exchangers[i]`",
                                 {plain("name", "string"),
                                  choice("kind", "shell-and-tube", "counter-current"),
                                  plain("hot", "stream name"),
                                  plain("cold", "stream name"),
                                  anyNumber("hot_in"),
                                  anyNumber("hot_out"),
                                  anyNumber("cold_in"),
                                  anyNumber("cold_out"),
                                  anyNumber("duty"),
                                  positiveNumber("area"),
                                  notNegativeNumber("dtmin"),
                                  positiveNumber("u"),
                                  choice("u_method", "stream", "flow-corrected"),
                                  notNegativeNumber("fouling"),
                                  wholeFromOne("shells_in_series"),
                                  wholeFromOne("shells_in_parallel"),
                                  positiveNumber("max_shell_area"),
                                  plain("cost_model", "name in `design.cost_models`"),
                                  notNegativeNumber("existing_area"),
                                  notNegativeNumber("spare_area"),
                                  wholeFromZero("existing_shells"),
                                  choice("shell_side", "hot", "cold"),
                                  positiveNumber("shell_diameter"),
                                  wholeFromOne("tubes"),
                                  wholeFromOne("tube_passes")}};
    return keys;
}

const CaseObject& pinchKeys() {
    static const CaseObject keys{"## `pinch`",
                                 {plain("hot", "array of numbers, highest first"),
                                  plain("cold", "array of numbers, highest first")}};
    return keys;
}

std::vector<const CaseObject*> caseObjects() {
    return {&topLevelKeys(), &designKeys(),    &unitKeys(),      &costModelKeys(),
            &streamKeys(),   &pathSplitKeys(), &exchangerKeys(), &pinchKeys()};
}

}  // namespace henflow::app
