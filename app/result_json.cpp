#include "app/result_json.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace henflow::app {

namespace {

//! Pretty-printed JSON text as nlohmann's serializer writes it with an indent of 2: a member on
//! a line of its own, ",\n" between members, the closing bracket on the line of the opening
//! one's indent, "[]" and "{}" when empty.
class JsonText {
public:
    explicit JsonText(std::string& out) : out_(out) {}

    void open(char bracket) {
        out_ += bracket;
        ++depth_;
        empty_ = true;
    }
    void close(char bracket) {
        --depth_;
        if (!empty_) {
            newline();
        }
        out_ += bracket;
        empty_ = false;
    }
    //! Starts an array element.
    void item() {
        if (!empty_) {
            out_ += ',';
        }
        empty_ = false;
        newline();
    }
    //! Starts an object member; `name` is one of the result's own keys (plain ASCII).
    void key(const char* name) {
        item();
        out_ += '"';
        out_ += name;
        out_ += "\": ";
    }

    void null() { out_ += "null"; }
    void integer(int value) {
        char buffer[16];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        (void)ec;  // an int always fits
        out_.append(buffer, end);
    }
    //! The shortest text that reads back as the same double (the serializer's own routine);
    //! null for a value that is not finite, as the serializer writes it.
    void number(double value) {
        if (!std::isfinite(value)) {
            null();
            return;
        }
        char buffer[64];
        out_.append(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value));
    }
    void number(const std::optional<double>& value) {
        if (value) {
            number(*value);
        } else {
            null();
        }
    }
    //! A string as the serializer escapes it. Names and messages are almost always plain
    //! printable ASCII, copied as they stand; anything else (control characters, quotes,
    //! multibyte UTF-8, which the serializer checks) goes through the serializer itself.
    void string(const std::string& text) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
                out_ += nlohmann::json(text).dump();
                return;
            }
        }
        out_ += '"';
        out_ += text;
        out_ += '"';
    }

private:
    void newline() {
        out_ += '\n';
        out_.append(2 * static_cast<std::size_t>(depth_), ' ');
    }

    std::string& out_;
    int depth_ = 0;
    bool empty_ = true;  // nothing written yet in the innermost open object or array
};

// Members in the order nlohmann's objects keep them (sorted by key); to_json in results.cpp
// names the same keys.

void writeExchanger(JsonText& j, const ExchangerResult& x) {
    j.open('{');
    j.key("annualized_cost");
    j.number(x.annualizedCost);
    j.key("area");
    j.number(x.area);
    j.key("capital_cost");
    j.number(x.capitalCost);
    j.key("cold_in");
    j.number(x.coldIn);
    j.key("cold_out");
    j.number(x.coldOut);
    j.key("cross_pinch_loads");
    j.open('[');
    for (const double load : x.crossPinchLoads) {
        j.item();
        j.number(load);
    }
    j.close(']');
    j.key("duty");
    j.number(x.duty);
    j.key("ft");
    j.number(x.ft);
    j.key("hot_in");
    j.number(x.hotIn);
    j.key("hot_out");
    j.number(x.hotOut);
    j.key("kind");
    j.string(x.counterCurrent ? "counter-current" : "shell-and-tube");
    j.key("lmtd");
    j.number(x.lmtd);
    j.key("min_approach");
    j.number(x.minApproach);
    j.key("name");
    j.string(x.name);
    j.key("shells_in_parallel");
    j.number(x.shellsInParallel);
    j.key("shells_in_series");
    j.number(x.shellsInSeries);
    j.key("status");
    j.integer(x.status);
    j.key("status_text");
    j.string(x.statusText);
    j.key("total_shells");
    j.number(x.totalShells);
    j.key("u");
    j.number(x.u);
    j.close('}');
}

void writeStream(JsonText& j, const StreamResult& s) {
    j.open('{');
    j.key("duty_sum");
    j.number(s.dutySum);
    j.key("heat_load");
    j.number(s.heatLoad);
    j.key("imbalance");
    j.number(s.imbalance);
    j.key("name");
    j.string(s.name);
    j.key("segments");
    j.open('[');
    for (const auto& t : s.segments) {
        j.item();
        j.number(t);
    }
    j.close(']');
    j.close('}');
}

void writeTotals(JsonText& j, const CaseResult& result) {
    const Totals& t = result.totals;
    j.open('{');
    j.key("annualized_cost");
    j.number(t.annualizedCost);
    j.key("area");
    j.number(t.area);
    j.key("capital_cost");
    j.number(t.capitalCost);
    j.key("cold_utility");
    j.number(t.coldUtility);
    j.key("hot_utility");
    j.number(t.hotUtility);
    j.key("shells");
    j.number(t.shells);
    if (result.costs.priced) {
        j.key("total_annual_cost");
        j.number(result.costs.totalAnnualCost);
        j.key("utility_cost");
        j.number(result.costs.utilityCost);
    }
    j.close('}');
}

void writeWarning(JsonText& j, const Warning& w) {
    j.open('{');
    j.key("message");
    j.string(w.message);
    j.key("unit");
    if (w.unit.empty()) {
        j.null();
    } else {
        j.string(w.unit);
    }
    j.close('}');
}

}  // namespace

std::size_t resultJsonSizeEstimate(const CaseResult& result) {
    // An exchanger's twenty members take about 650 bytes with their indents and numbers of
    // full precision; a segment temperature about 20, a stream's other members about 150.
    std::size_t bytes = 512;
    for (const ExchangerResult& x : result.exchangers) {
        bytes += 720 + x.name.size() + x.statusText.size() + 32 * x.crossPinchLoads.size();
    }
    for (const StreamResult& s : result.streams) {
        bytes += 160 + s.name.size() + 28 * s.segments.size();
    }
    for (const Warning& w : result.warnings) {
        bytes += 64 + w.unit.size() + w.message.size();
    }
    return bytes;
}

void writeResultJson(const CaseResult& result, std::string& out) {
    out.reserve(out.size() + resultJsonSizeEstimate(result));
    JsonText j(out);
    j.open('{');
    j.key("exchangers");
    j.open('[');
    for (const ExchangerResult& x : result.exchangers) {
        j.item();
        writeExchanger(j, x);
    }
    j.close(']');
    j.key("streams");
    j.open('[');
    for (const StreamResult& s : result.streams) {
        j.item();
        writeStream(j, s);
    }
    j.close(']');
    j.key("totals");
    writeTotals(j, result);
    j.key("warnings");
    j.open('[');
    for (const Warning& w : result.warnings) {
        j.item();
        writeWarning(j, w);
    }
    j.close(']');
    j.close('}');
}

}  // namespace henflow::app
