// The readable tables of a result.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "app/case.h"

namespace henflow::app {

namespace {

using nlohmann::json;

std::string value(const json& v, int digits = 2) {
    if (!v.is_number()) {
        return "-";
    }
    const double x = v.get<double>();
    char buffer[48];
    if (x != 0.0 && (std::fabs(x) >= 1e9 || std::fabs(x) < 0.01)) {
        std::snprintf(buffer, sizeof buffer, "%.4g", x);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.*f", digits, x);
    }
    return buffer;
}

std::string whole(const json& v) {
    if (!v.is_number()) {
        return "-";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", v.get<double>());
    return buffer;
}

//! Display width of UTF-8 text (each code point counts one).
std::size_t width(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

//! Columns padded to their widest cell: numbers right-aligned, the columns of text named in
//! `textColumns` (the first one always) left-aligned.
void table(std::ostringstream& out, const std::vector<std::vector<std::string>>& rows,
           std::initializer_list<std::size_t> textColumns = {}) {
    const auto isText = [&](std::size_t c) {
        return c == 0 || std::find(textColumns.begin(), textColumns.end(), c) != textColumns.end();
    };
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], width(row[c]));
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& cell = rows[r][c];
            const std::string pad(widths[c] - width(cell), ' ');
            line += c == 0 ? "" : "  ";
            line += isText(c) ? cell + pad : pad + cell;
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << '\n';
        if (r == 0) {
            std::size_t total = 0;
            for (std::size_t w : widths) {
                total += w + 2;
            }
            out << std::string(total - 2, '-') << '\n';
        }
    }
}

}  // namespace

std::string formatReport(const json& result) {
    std::ostringstream out;
    out << "Exchangers\n";
    std::vector<std::vector<std::string>> rows = {{"name", "kind", "hot in → out", "cold in → out",
                                                   "duty", "U", "LMTD", "Ft", "shells s×p", "area",
                                                   "capital", "annualised/s", "min ΔT", "status"}};
    bool anyLoads = false;
    for (const json& x : result.at("exchangers")) {
        rows.push_back(
            {x.at("name").get<std::string>(), x.at("kind").get<std::string>(),
             value(x.at("hot_in")) + " → " + value(x.at("hot_out")),
             value(x.at("cold_in")) + " → " + value(x.at("cold_out")), value(x.at("duty")),
             value(x.at("u"), 4), value(x.at("lmtd")), value(x.at("ft"), 4),
             whole(x.at("shells_in_series")) + " × " + whole(x.at("shells_in_parallel")),
             value(x.at("area")), value(x.at("capital_cost")), value(x.at("annualized_cost")),
             value(x.at("min_approach")), x.at("status_text").get<std::string>()});
        anyLoads = anyLoads || !x.at("cross_pinch_loads").empty();
    }
    table(out, rows, {1, 13});

    out << "\nStreams\n";
    rows = {{"name", "segment temperatures in flow order", "heat load", "duty sum", "imbalance"}};
    for (const json& s : result.at("streams")) {
        std::string segments;
        for (const json& t : s.at("segments")) {
            segments += (segments.empty() ? "" : " → ") + value(t);
        }
        rows.push_back({s.at("name").get<std::string>(), segments, value(s.at("heat_load")),
                        value(s.at("duty_sum")), value(s.at("imbalance"))});
    }
    table(out, rows, {1});

    const json& t = result.at("totals");
    out << "\nTotals\n";
    table(out, {{"quantity", "value"},
                {"hot utility", value(t.at("hot_utility"))},
                {"cold utility", value(t.at("cold_utility"))},
                {"area", value(t.at("area"))},
                {"shells", whole(t.at("shells"))},
                {"capital cost", value(t.at("capital_cost"))},
                {"annualised cost per s", value(t.at("annualized_cost"))}});

    if (anyLoads) {
        out << "\nCross-pinch loads (heat carried down across each pinch, highest first)\n";
        rows = {{"exchanger", "loads"}};
        for (const json& x : result.at("exchangers")) {
            std::string loads;
            for (const json& load : x.at("cross_pinch_loads")) {
                loads += (loads.empty() ? "" : ", ") + value(load);
            }
            rows.push_back({x.at("name").get<std::string>(), loads.empty() ? "-" : loads});
        }
        table(out, rows);
    }
    return out.str();
}

}  // namespace henflow::app
