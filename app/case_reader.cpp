// Reading a case file and checking it: every key known, every value of the right type and range,
// every name resolved, each exchanger's streams on the sides it serves.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "app/case.h"
#include "app/case_keys.h"
#include "app/case_model.h"
#include "app/text.h"

namespace henflow::app {

using nlohmann::json;

void fail(const std::string& source, const std::string& field, const std::string& message) {
    std::string text = source + ": ";
    if (!field.empty()) {
        text += field + ": ";
    }
    throw CaseError(text + message);
}

double StreamSpec::heatLoad() const {
    if (cp) {
        return *cp * std::fabs(target - supply);
    }
    return curve.empty() ? 0.0 : curve.back().second - curve.front().second;
}

int CaseModel::findStream(const std::string& name) const {
    const auto it = streamIndex.find(name);
    return it == streamIndex.end() ? -1 : it->second;
}

int CaseModel::findExchanger(const std::string& name) const {
    const auto it = exchangerIndex.find(name);
    return it == exchangerIndex.end() ? -1 : it->second;
}

namespace {

//! Every number in a case lies within this magnitude: far beyond any temperature, duty or
//! coefficient, and small enough that products of two such numbers stay finite.
constexpr double kLargestCaseNumber = 1e12;
constexpr const char* kNumberRange =
    " is out of range: numbers must be finite and at most 1e12 in magnitude";

//! The field ("streams[2].cp") at which parsing the text stopped, found by following the
//! parser's events up to the failure.
std::string fieldOfParseStop(const std::string& text) {
    struct Level {
        bool array;
        std::string key;
        std::size_t index;
    };
    std::vector<Level> levels;
    auto advance = [&levels]() {
        if (!levels.empty() && levels.back().array) {
            ++levels.back().index;
        }
    };
    const json::parser_callback_t follow = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                levels.push_back({false, "", 0});
                break;
            case json::parse_event_t::array_start:
                levels.push_back({true, "", 0});
                break;
            case json::parse_event_t::key:
                levels.back().key = parsed.get<std::string>();
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                levels.pop_back();
                advance();
                break;
            case json::parse_event_t::value:
                advance();
                break;
        }
        return true;
    };
    const json partial = json::parse(text, follow, /*allow_exceptions=*/false);
    (void)partial;
    std::string field;
    for (const Level& level : levels) {
        if (level.array) {
            field += "[" + std::to_string(level.index) + "]";
        } else {
            field += (field.empty() ? "" : ".") + level.key;
        }
    }
    return field;
}

//! Deepest nesting of arrays and objects walked: a case nests a few levels (a split's
//! branches inside a stream's path); the bound keeps the walk's recursion off the stack's end.
constexpr int kDeepestNesting = 64;

//! One step from the top of the document to a value: a key of an object, or an index.
struct PathStep {
    const std::string* key = nullptr;  //!< null: an array's element
    std::size_t index = 0;
};

//! The field a path names ("exchangers[3].duty"), made only for a message: a large case has
//! tens of thousands of values, and naming each as it is checked would cost more than the check.
std::string fieldOf(const std::vector<PathStep>& path) {
    std::string where;
    for (const PathStep& step : path) {
        if (step.key != nullptr) {
            where = where.empty() ? *step.key : where + "." + *step.key;
        } else {
            where += "[" + std::to_string(step.index) + "]";
        }
    }
    return where;
}

//! Refuses any number that is not finite or larger in magnitude than kLargestCaseNumber,
//! wherever it stands (a case given as a dict may hold NaN or infinity).
void checkNumbers(const std::string& source, const json& value, std::vector<PathStep>& path) {
    const int depth = static_cast<int>(path.size());
    if (depth > kDeepestNesting && (value.is_object() || value.is_array())) {
        fail(source, fieldOf(path),
             "nested more than " + std::to_string(kDeepestNesting) + " levels deep");
    }
    if (value.is_number()) {
        const double x = value.get<double>();
        if (!std::isfinite(x) || std::fabs(x) > kLargestCaseNumber) {
            fail(source, fieldOf(path), "the number " + formatNumber(x) + kNumberRange);
        }
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            path.push_back({&it.key(), 0});
            checkNumbers(source, it.value(), path);
            path.pop_back();
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            path.push_back({nullptr, i});
            checkNumbers(source, value[i], path);
            path.pop_back();
        }
    }
}

//! Every number of the document finite and within the case's range, and no nesting deeper
//! than the reader follows.
void checkNumbers(const std::string& source, const json& doc) {
    std::vector<PathStep> path;
    path.reserve(static_cast<std::size_t>(kDeepestNesting) + 2);
    checkNumbers(source, doc, path);
}

}  // namespace

json readCaseFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        fail(path, "", "cannot read the case file: it is a directory");
    }
    // A device or pipe could deliver without end; a case is a plain file of bounded size.
    constexpr std::uintmax_t kMaxCaseBytes = std::uintmax_t{1} << 30;
    std::uintmax_t expected = 0;  // the file's size, to read it into a string of that size
    if (std::filesystem::exists(path, ec)) {
        if (!std::filesystem::is_regular_file(path, ec)) {
            fail(path, "", "cannot read the case file: it is not a regular file");
        }
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (size > kMaxCaseBytes) {  // also when the size cannot be read (all bits set)
            fail(path, "", "cannot read the case file: it is larger than 1 GiB");
        }
        expected = ec ? 0 : size;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(path, "", std::string("cannot read the case file: ") + std::strerror(errno));
    }
    // Read in large pieces into the text, reserved to the file's size: no stream buffer copied
    // into a string copied again.
    std::string text;
    text.reserve(static_cast<std::size_t>(expected));
    char piece[1 << 16];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        text.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        fail(path, "", "cannot read the case file");
    }
    try {
        return json::parse(text);
    } catch (const json::out_of_range& e) {
        // A number beyond the range of a double ("1e400"): the parser stops at it. Parse again
        // up to it, following the keys and positions, to name the field it stands in.
        const std::string what = e.what();
        const std::size_t open = what.find('\'');
        const std::size_t close = what.rfind('\'');
        const std::string token = open != std::string::npos && close > open
                                      ? what.substr(open + 1, close - open - 1)
                                      : "";
        fail(path, fieldOfParseStop(text), "the number " + token + kNumberRange);
    } catch (const json::parse_error& e) {
        // The parser counts bytes from 1; the error lies at byte e.byte (the last one read).
        std::size_t line = 1;
        std::size_t column = 1;
        const std::size_t end = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        // Keep the parser's reason, without its own prefix and position.
        std::string reason = e.what();
        const std::size_t at = reason.find("column ");
        const std::size_t colon = at == std::string::npos ? at : reason.find(": ", at);
        if (colon != std::string::npos) {
            reason = reason.substr(colon + 2);
        }
        fail(path, "",
             "JSON syntax error at line " + std::to_string(line) + ", column "
                 + std::to_string(column) + ": " + reason);
    }
}

namespace {

//! Levenshtein distance, for suggesting the key a typo was meant to be.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string typeName(const json& value) {
    if (value.is_number()) {
        return "a number";
    }
    if (value.is_null()) {
        return "null";
    }
    const std::string name = value.type_name();
    return (name == "object" || name == "array" ? "an " : "a ") + name;
}

//! Reads the keys of one JSON object, refusing keys it does not know.
class ObjectReader {
public:
    ObjectReader(const std::string& source, const json& value, std::string where,
                 const CaseObject& keys)
        : source_(source), value_(value), where_(std::move(where)), keys_(keys) {
        if (!value.is_object()) {
            fail(source_, where_, "expected an object, got " + typeName(value));
        }
        for (const auto& item : value.items()) {
            if (keys.find(item.key()) != nullptr) {
                continue;
            }
            std::string nearest;
            std::size_t best = 3;  // suggest only close matches
            for (const CaseKey& key : keys.keys) {
                const std::size_t d = editDistance(item.key(), key.name);
                if (d < best) {
                    best = d;
                    nearest = key.name;
                }
            }
            fail(source_, field(item.key()),
                 nearest.empty() ? "unknown key"
                                 : "unknown key (did you mean \"" + nearest + "\"?)");
        }
    }

    std::string field(const std::string& key) const {
        return where_.empty() ? key : where_ + "." + key;
    }
    bool has(const char* key) const { return value_.contains(key); }
    const json& raw(const char* key) const { return value_.at(key); }
    //! The value of a key, null when the object has none: one lookup for has and at.
    const json* member(const char* key) const {
        const auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }

    //! A number in the range its key's table entry gives.
    std::optional<double> optNumber(const char* key) const {
        const CaseKey& spec = entry(key);
        const json* found = member(key);
        if (found == nullptr) {
            return std::nullopt;
        }
        const json& v = *found;
        if (!v.is_number()) {
            fail(source_, field(key), "expected a number, got " + typeName(v));
        }
        const double x = v.get<double>();
        if (!std::isfinite(x)) {
            fail(source_, field(key), "the number is out of range");
        }
        if (spec.accepts != nullptr && !spec.accepts(x)) {
            fail(source_, field(key), "must be " + spec.range + ", got " + formatNumber(x));
        }
        return x;
    }
    double number(const char* key) const {
        if (!has(key)) {
            fail(source_, field(key), "missing (a number is required)");
        }
        return *optNumber(key);
    }

    std::optional<std::string> optString(const char* key) const {
        entry(key);
        const json* found = member(key);
        if (found == nullptr) {
            return std::nullopt;
        }
        const json& v = *found;
        if (!v.is_string()) {
            fail(source_, field(key), "expected a string, got " + typeName(v));
        }
        return v.get<std::string>();
    }
    std::string string(const char* key) const {
        if (!has(key)) {
            fail(source_, field(key), "missing (a string is required)");
        }
        return *optString(key);
    }
    //! One of the words of its key's table entry; the first of them when the key is absent.
    std::string choice(const char* key) const {
        const std::vector<std::string>& words = entry(key).words;
        std::optional<std::string> word = optString(key);
        if (!word) {
            return words.at(0);
        }
        std::string list;
        for (const std::string& w : words) {
            if (*word == w) {
                return *word;
            }
            list += (list.empty() ? "\"" : ", \"") + w + "\"";
        }
        fail(source_, field(key), "expected one of " + list + ", got \"" + *word + "\"");
    }
    bool boolean(const char* key, bool fallback) const {
        entry(key);
        const json* found = member(key);
        if (found == nullptr) {
            return fallback;
        }
        const json& v = *found;
        if (!v.is_boolean()) {
            fail(source_, field(key), "expected true or false, got " + typeName(v));
        }
        return v.get<bool>();
    }

private:
    //! The table's entry of a key the reader asks for; a key missing from the table is a fault
    //! of the reader, not of the case.
    const CaseKey& entry(const char* key) const {
        const CaseKey* spec = keys_.find(key);
        if (spec == nullptr) {
            throw std::logic_error(std::string("the case reader asks for \"") + key
                                   + "\", which its key table does not list");
        }
        return *spec;
    }

    const std::string& source_;
    const json& value_;
    std::string where_;
    const CaseObject& keys_;
};

std::string index(const std::string& list, std::size_t i) {
    return list + "[" + std::to_string(i) + "]";
}

//! The unit of a temperature difference on a temperature scale: a kelvin is a degree Celsius,
//! a degree Fahrenheit a degree Rankine; for a scale it does not know, the scale's own name.
std::string differenceUnitOf(const std::string& temperature) {
    for (const char* celsius : {"°C", "C", "degC", "K"}) {
        if (temperature == celsius) {
            return "K";
        }
    }
    for (const char* fahrenheit : {"°F", "F", "degF"}) {
        if (temperature == fahrenheit) {
            return "°F";
        }
    }
    return temperature;
}

void readDesign(const std::string& source, const json& value, CaseModel& model) {
    ObjectReader design(source, value, "design", designKeys());
    if (auto ft = design.optNumber("min_ft")) {
        model.minFt = *ft;
    }
    model.wholeShells = design.choice("ft_rule") == "whole-shells";
    model.dtmin = design.optNumber("dtmin").value_or(model.dtmin);
    model.shellAndTube = design.choice("kind") == "shell-and-tube";
    if (design.has("units")) {
        ObjectReader units(source, design.raw("units"), "design.units", unitKeys());
        model.temperatureUnit = units.optString("temperature").value_or(model.temperatureUnit);
        model.differenceUnit =
            units.optString("difference").value_or(differenceUnitOf(model.temperatureUnit));
        model.dutyUnit = units.optString("duty").value_or(model.dutyUnit);
        model.areaUnit = units.optString("area").value_or(model.areaUnit);
        model.currencyUnit = units.optString("currency").value_or(model.currencyUnit);
    }
    const std::optional<std::string> targetCost = design.optString("cost_model");
    if (targetCost) {
        model.costModel = *targetCost;
    }
    if (!design.has("cost_models")) {
        if (targetCost) {
            fail(source, "design.cost_model",
                 "no cost model named \"" + *targetCost + "\" in design.cost_models");
        }
        return;
    }
    const json& models = design.raw("cost_models");
    if (!models.is_object()) {
        fail(source, "design.cost_models", "expected an object, got " + typeName(models));
    }
    for (const auto& item : models.items()) {
        ObjectReader cost(source, item.value(), "design.cost_models." + item.key(),
                          costModelKeys());
        CostModelSpec spec;
        spec.name = item.key();
        spec.a = cost.number("a");
        spec.b = cost.number("b");
        spec.c = cost.number("c");
        spec.i = cost.optNumber("i").value_or(0.0);
        spec.n = cost.optNumber("n").value_or(0.0);
        spec.basis = cost.choice("basis") == "duty" ? 1 : 0;
        model.costModels.push_back(spec);
    }
    if (targetCost
        && std::none_of(model.costModels.begin(), model.costModels.end(),
                        [&](const CostModelSpec& c) { return c.name == *targetCost; })) {
        fail(source, "design.cost_model",
             "no cost model named \"" + *targetCost + "\" in design.cost_models");
    }
}

void readCurve(const std::string& source, const std::string& where, const json& value,
               StreamSpec& stream) {
    if (!value.is_array()) {
        fail(source, where,
             "expected an array of [temperature, enthalpy] points, got " + typeName(value));
    }
    if (value.size() < 2) {
        fail(source, where, "needs at least two points");
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& point = value[i];
        if (!point.is_array() || point.size() != 2 || !point[0].is_number()
            || !point[1].is_number()) {
            fail(source, index(where, i), "expected [temperature, enthalpy], two numbers");
        }
        const double t = point[0].get<double>();
        const double h = point[1].get<double>();
        if (!std::isfinite(t) || !std::isfinite(h)) {
            fail(source, index(where, i), "the number is out of range");
        }
        if (i > 0) {
            const auto& before = stream.curve.back();
            const bool onward = stream.hot ? t < before.first : t > before.first;
            if (!onward || !(h > before.second)) {
                fail(source, index(where, i),
                     std::string("temperatures must run from supply to target (")
                         + (stream.hot ? "falling" : "rising") + ") and enthalpies rise strictly");
            }
        }
        stream.curve.emplace_back(t, h);
    }
    if (stream.curve.front().first != stream.supply || stream.curve.back().first != stream.target) {
        fail(source, where,
             "the first point must lie at the supply and the last at the target temperature");
    }
}

StreamSpec readStream(const std::string& source, const json& value, std::size_t i) {
    const std::string where = index("streams", i);
    ObjectReader in(source, value, where, streamKeys());
    StreamSpec s;
    s.where = where;
    s.name = in.string("name");
    if (s.name.empty()) {
        fail(source, in.field("name"), "must not be empty");
    }
    s.supply = in.number("supply");
    s.target = in.number("target");
    s.utility = in.boolean("utility", false);
    if (s.supply == s.target && !s.utility) {
        fail(source, in.field("target"),
             "equals the supply temperature; a process stream must be heated or cooled");
    }
    s.hot = s.supply > s.target;
    if (s.isothermal() && !(std::fabs(s.supply) <= kIsothermalLimit)) {
        // Its outlet lies kIsothermalSpan off in the flowsheet, which a double must resolve.
        fail(source, in.field("supply"),
             "an isothermal utility's temperature must lie within ±"
                 + formatNumber(kIsothermalLimit) + ", got " + formatNumber(s.supply));
    }
    if (s.utility) {
        // Each use of a utility carries exactly its unit's duty, so no one flow fits it.
        for (const char* key : {"cp", "curve"}) {
            if (in.has(key)) {
                fail(source, in.field(key),
                     "a utility's flow follows the duty of each unit it serves (cp = duty / "
                     "(supply - target)); remove this key");
            }
        }
    }
    s.cp = in.optNumber("cp");
    if (in.has("curve")) {
        if (s.cp) {
            fail(source, in.field("curve"), "give either \"cp\" or \"curve\", not both");
        }
        readCurve(source, in.field("curve"), in.raw("curve"), s);
    } else if (!s.cp && !s.utility) {
        fail(source, in.field("cp"), "missing (a stream needs \"cp\" or \"curve\")");
    }
    s.dtContribution = in.optNumber("dt_contribution");
    s.price = in.optNumber("price");
    if (s.price && !s.utility) {
        fail(source, in.field("price"), "only a utility has a price");
    }
    s.htc = in.optNumber("htc");
    const std::pair<const char*, const char*> values[] = {{"mass_flow", "MassFlow"},
                                                          {"velocity", "Velocity"}};
    for (const auto& [key, name] : values) {
        if (auto x = in.optNumber(key)) {
            s.values.emplace_back(name, *x);
        }
    }
    const std::pair<const char*, const char*> properties[] = {
        {"conductivity", "ThermalConductivity"},
        {"viscosity", "Viscosity"},
        {"specific_heat", "SpecificHeat"},
        {"density", "MassDensity"}};
    for (const auto& [key, name] : properties) {
        if (auto x = in.optNumber(key)) {
            s.properties.emplace_back(name, *x);
        }
    }
    if (in.has("path")) {
        if (!in.raw("path").is_array()) {
            fail(source, in.field("path"), "expected an array, got " + typeName(in.raw("path")));
        }
        if (s.utility) {
            fail(source, in.field("path"),
                 "a utility serves each of its units separately and takes no path");
        }
        s.hasPath = true;
        s.path = in.raw("path");
    }
    return s;
}

ExchangerSpec readExchanger(const std::string& source, const json& value, std::size_t i,
                            const CaseModel& model) {
    const std::string where = index("exchangers", i);
    ObjectReader in(source, value, where, exchangerKeys());
    ExchangerSpec x;
    x.where = where;
    x.name = in.string("name");
    if (x.name.empty()) {
        fail(source, in.field("name"), "must not be empty");
    }
    x.counterCurrent = in.choice("kind") == "counter-current";
    const std::pair<const char*, bool> sides[] = {{"hot", true}, {"cold", false}};
    for (const auto& [key, hot] : sides) {
        const std::string name = in.string(key);
        const int s = model.findStream(name);
        if (s < 0) {
            fail(source, in.field(key), "no stream named \"" + name + "\"");
        }
        const StreamSpec& stream = model.streams[static_cast<std::size_t>(s)];
        if (stream.hot != hot && !stream.isothermal()) {
            fail(source, in.field(key),
                 "stream \"" + name + "\" is " + (stream.hot ? "hot" : "cold") + " (supply "
                     + formatNumber(stream.supply) + ", target " + formatNumber(stream.target)
                     + ") and cannot serve the " + key + " side");
        }
        (hot ? x.hotStream : x.coldStream) = s;
    }
    if (model.streams[static_cast<std::size_t>(x.hotStream)].utility
        && model.streams[static_cast<std::size_t>(x.coldStream)].utility) {
        fail(source, where, "both streams are utilities; one side must be a process stream");
    }
    x.hotIn = in.optNumber("hot_in");
    x.hotOut = in.optNumber("hot_out");
    x.coldIn = in.optNumber("cold_in");
    x.coldOut = in.optNumber("cold_out");
    x.duty = in.optNumber("duty");
    x.area = in.optNumber("area");
    x.dtmin = in.optNumber("dtmin");
    x.u = in.optNumber("u");
    x.flowCorrectedU = in.choice("u_method") == "flow-corrected";
    x.fouling = in.optNumber("fouling");
    x.shellsInSeries = in.optNumber("shells_in_series");
    if (x.shellsInSeries && x.counterCurrent) {
        fail(source, in.field("shells_in_series"),
             "a counter-current exchanger has no shells; give shells only for kind "
             "\"shell-and-tube\"");
    }
    x.shellsInParallel = in.optNumber("shells_in_parallel");
    x.maxShellArea = in.optNumber("max_shell_area");
    if (auto cost = in.optString("cost_model")) {
        const bool known = std::any_of(model.costModels.begin(), model.costModels.end(),
                                       [&](const CostModelSpec& c) { return c.name == *cost; });
        if (!known) {
            fail(source, in.field("cost_model"),
                 "no cost model named \"" + *cost + "\" in design.cost_models");
        }
        x.costModel = *cost;
    }
    x.existingArea = in.optNumber("existing_area");
    x.spareArea = in.optNumber("spare_area");
    x.existingShells = in.optNumber("existing_shells");
    x.shellSideHot = in.choice("shell_side") == "hot";
    x.shellDiameter = in.optNumber("shell_diameter");
    x.tubes = in.optNumber("tubes");
    x.tubePasses = in.optNumber("tube_passes");
    return x;
}

std::vector<double> readPinchList(const std::string& source, const json& value,
                                  const std::string& where) {
    if (!value.is_array()) {
        fail(source, where, "expected an array of temperatures, got " + typeName(value));
    }
    std::vector<double> list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) {
            fail(source, index(where, i), "expected a number, got " + typeName(value[i]));
        }
        const double t = value[i].get<double>();
        if (!std::isfinite(t)) {
            fail(source, index(where, i), "the number is out of range");
        }
        if (!list.empty() && !(t < list.back())) {
            fail(source, index(where, i), "pinch temperatures must be listed highest first");
        }
        list.push_back(t);
    }
    return list;
}

}  // namespace

CaseModel validateCase(const json& doc, const std::string& source) {
    ObjectReader top(source, doc, "", topLevelKeys());
    checkNumbers(source, doc);
    CaseModel model;
    model.source = source;
    if (top.has("design")) {
        readDesign(source, top.raw("design"), model);
    }
    for (const char* key : {"streams", "exchangers"}) {
        if (!top.has(key)) {
            fail(source, key, "missing (an array is required)");
        }
        if (!top.raw(key).is_array()) {
            fail(source, key, "expected an array, got " + typeName(top.raw(key)));
        }
    }
    // Sized from the parsed arrays, which the document already holds in memory.
    const json& streams = top.raw("streams");
    const json& exchangers = top.raw("exchangers");
    model.streams.reserve(streams.size());
    model.streamIndex.reserve(streams.size());
    model.exchangers.reserve(exchangers.size());
    model.exchangerIndex.reserve(exchangers.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        StreamSpec s = readStream(source, streams[i], i);
        if (model.findStream(s.name) >= 0) {
            fail(source, index("streams", i) + ".name",
                 "a stream named \"" + s.name + "\" is already listed");
        }
        model.streamIndex.emplace(s.name, static_cast<int>(model.streams.size()));
        model.streams.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < exchangers.size(); ++i) {
        ExchangerSpec x = readExchanger(source, exchangers[i], i, model);
        if (model.findExchanger(x.name) >= 0) {
            fail(source, index("exchangers", i) + ".name",
                 "an exchanger named \"" + x.name + "\" is already listed");
        }
        model.exchangerIndex.emplace(x.name, static_cast<int>(model.exchangers.size()));
        model.exchangers.push_back(std::move(x));
    }
    model.exchangersOf.resize(model.streams.size());
    for (std::size_t e = 0; e < model.exchangers.size(); ++e) {
        const ExchangerSpec& x = model.exchangers[e];
        model.exchangersOf[static_cast<std::size_t>(x.hotStream)].push_back(static_cast<int>(e));
        model.exchangersOf[static_cast<std::size_t>(x.coldStream)].push_back(static_cast<int>(e));
    }
    if (top.has("pinch")) {
        ObjectReader pinch(source, top.raw("pinch"), "pinch", pinchKeys());
        if (!pinch.has("hot") || !pinch.has("cold")) {
            fail(source, pinch.field(pinch.has("hot") ? "cold" : "hot"),
                 "missing (an array is required)");
        }
        model.pinchHot = readPinchList(source, pinch.raw("hot"), "pinch.hot");
        model.pinchCold = readPinchList(source, pinch.raw("cold"), "pinch.cold");
        if (model.pinchHot.size() != model.pinchCold.size()) {
            fail(source, "pinch.cold",
                 "lists " + std::to_string(model.pinchCold.size()) + " temperatures, pinch.hot "
                     + std::to_string(model.pinchHot.size()) + "; they pair by position");
        }
        model.hasPinch = true;
    }
    return model;
}

}  // namespace henflow::app
