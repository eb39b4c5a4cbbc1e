// Planning the flowsheet of a case: segments along each stream's path, splits and mixes, the
// connections in flow order, the specified temperatures and split fractions of the segments,
// and the order in which the host calculates the units.
#include "app/network.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/case_keys.h"
#include "app/text.h"
#include "eng/flowsheet/node_registry.h"

namespace henflow::app {

namespace {

using nlohmann::json;

//! The registered node class a case names by `caseName`.
const char* classOfCaseName(const char* caseName) {
    const NodeClass* c = findNodeClassByCaseName(caseName);
    if (c == nullptr) {
        throw std::logic_error(std::string("no node class for \"") + caseName + "\"");
    }
    return c->className;
}

std::string indexed(const std::string& list, std::size_t i) {
    return list + "[" + std::to_string(i) + "]";
}

class Planner {
public:
    explicit Planner(const CaseModel& model) : m_(model) {
        plan_.ends.resize(m_.exchangers.size());
        plan_.streamSegments.resize(m_.streams.size());
        // The nodes and links of a network without splits, counted exactly: a process stream
        // is a start, an end and a segment before and after each of its exchangers, linked in
        // and out of each; a utility is a start, an inlet, an outlet and an end for each unit
        // it serves. A split adds its own (its segments, links and two units) as it comes.
        std::size_t segments = 0, terminals = 0, links = 0;
        for (std::size_t s = 0; s < m_.streams.size(); ++s) {
            const std::size_t uses = m_.exchangersOf[s].size();
            if (m_.streams[s].utility) {
                segments += 2 * uses;
                terminals += 2 * uses;
                links += 4 * uses;
            } else {
                segments += 1 + uses;
                terminals += 2;
                links += 2 + 2 * uses;
            }
            plan_.streamSegments[s].reserve(m_.streams[s].utility ? 2 * uses : 1 + uses);
        }
        plan_.segments.reserve(segments);
        plan_.terminals.reserve(terminals);
        plan_.links.reserve(links);
        plan_.units.reserve(m_.exchangers.size());
        plan_.order.reserve(m_.exchangers.size());
        names_.reserve(segments + terminals + m_.exchangers.size());
        for (std::size_t e = 0; e < m_.exchangers.size(); ++e) {
            const ExchangerSpec& x = m_.exchangers[e];
            plan_.units.push_back(
                {x.name, UnitKind::Exchanger, static_cast<int>(e), x.where + ".name",
                 classOfCaseName(x.counterCurrent ? "counter-current" : "shell-and-tube")});
            claim(x.name, plan_.units.back().where, static_cast<int>(e));
        }
    }

    NetworkPlan run() {
        for (std::size_t s = 0; s < m_.streams.size(); ++s) {
            if (m_.streams[s].utility) {
                planUtility(static_cast<int>(s));
            } else {
                planProcess(static_cast<int>(s));
            }
        }
        specifyExchangerTemperatures();
        orderUnits();
        return std::move(plan_);
    }

private:
    // ---- names -----------------------------------------------------------------------------

    //! The field that named a registered node: its unit's, none for a node the host made.
    std::string fieldOf(int unit) const {
        return unit >= 0 ? plan_.units[static_cast<std::size_t>(unit)].where : std::string();
    }

    //! Registers the name of unit `unit` (its index in the plan), given in the case at
    //! `where`; two units of one name are refused.
    void claim(const std::string& name, const std::string& where, int unit) {
        auto [it, added] = names_.emplace(name, unit);
        if (!added) {
            fail(m_.source, where,
                 "\"" + name + "\" is already the name of a unit (" + fieldOf(it->second) + ")");
        }
    }
    //! Registers a node name the host makes for stream `s`.
    void claimGenerated(const std::string& name, int s) {
        auto [it, added] = names_.emplace(name, kGenerated);
        if (!added) {
            const std::string& field = it->second == kGenerated
                                           ? m_.streams[static_cast<std::size_t>(s)].where + ".name"
                                           : fieldOf(it->second);
            fail(m_.source, field,
                 "\"" + name + "\" is also the name of a node the host makes for stream \""
                     + m_.streams[static_cast<std::size_t>(s)].name + "\"; choose another name");
        }
    }

    // ---- building blocks -------------------------------------------------------------------

    int addSegment(int s, const std::string& name, std::optional<double> splitFraction) {
        claimGenerated(name, s);
        SegmentPlan segment;
        segment.node = name;
        segment.stream = s;
        segment.splitFraction = splitFraction;
        plan_.segments.push_back(std::move(segment));
        const int index = static_cast<int>(plan_.segments.size()) - 1;
        plan_.streamSegments[static_cast<std::size_t>(s)].push_back(index);
        return index;
    }
    void addTerminal(int s, const std::string& name, bool start) {
        claimGenerated(name, s);
        plan_.terminals.push_back({name, s, start});
    }
    void linkInto(int segment, int unit) {
        plan_.links.push_back({seg(segment).node, plan_.units[static_cast<std::size_t>(unit)].name,
                               unit, true, segment});
        seg(segment).consumer = unit;
    }
    void linkOutOf(int unit, int segment) {
        plan_.links.push_back({plan_.units[static_cast<std::size_t>(unit)].name, seg(segment).node,
                               unit, false, segment});
        seg(segment).producer = unit;
    }
    SegmentPlan& seg(int index) { return plan_.segments[static_cast<std::size_t>(index)]; }

    //! Passes stream `s` through exchanger `e` from segment `in`; returns the outlet segment.
    int throughExchanger(int s, int e, int in, const std::string& outName,
                         std::optional<double> splitFraction) {
        linkInto(in, e);
        const int out = addSegment(s, outName, splitFraction);
        linkOutOf(e, out);
        ExchangerEnds& ends = plan_.ends[static_cast<std::size_t>(e)];
        if (m_.exchangers[static_cast<std::size_t>(e)].hotStream == s) {
            ends.hotIn = in;
            ends.hotOut = out;
        } else {
            ends.coldIn = in;
            ends.coldOut = out;
        }
        return out;
    }

    //! Gives a segment a temperature; a different value already given is an error. Status 1
    //! counts as one of the exchanger's specifications; status 2 (a stream's target) is known
    //! to the exchanger's balance without being counted, so that the balance checks it against
    //! the duty instead of reporting the exchanger over-specified.
    void specify(int segment, double temperature, const std::string& from, char status = 1) {
        SegmentPlan& target = seg(segment);
        if (target.temperature) {
            const double scale =
                std::max({1.0, std::fabs(*target.temperature), std::fabs(temperature)});
            if (std::fabs(*target.temperature - temperature) > 1e-9 * scale) {
                fail(m_.source, from,
                     formatNumber(temperature) + " conflicts with "
                         + formatNumber(*target.temperature) + " from " + target.temperatureFrom
                         + " (the same stream segment, \"" + target.node + "\")");
            }
            target.temperatureStatus = std::min(target.temperatureStatus, status);
            return;
        }
        target.temperature = temperature;
        target.temperatureFrom = from;
        target.temperatureStatus = status;
    }

    // ---- streams ---------------------------------------------------------------------------

    void planUtility(int s) {
        const StreamSpec& stream = m_.streams[static_cast<std::size_t>(s)];
        for (int e : m_.exchangersOf[static_cast<std::size_t>(s)]) {
            const ExchangerSpec& x = m_.exchangers[static_cast<std::size_t>(e)];
            const std::string base = stream.name + "." + x.name;
            addTerminal(s, base + ".start", true);
            plan_.terminals.back().use = e;
            const int in = addSegment(s, base + ".in", 1.0);
            seg(in).use = e;
            plan_.links.push_back({base + ".start", seg(in).node, -1, false});
            const int out = throughExchanger(s, e, in, base + ".out", 1.0);
            seg(out).use = e;
            addTerminal(s, base + ".end", false);
            plan_.terminals.back().use = e;
            plan_.links.push_back({seg(out).node, base + ".end", -1, true});
            specify(in, stream.supply, stream.where + ".supply");
            specify(out, stream.flowsheetTarget(x.hotStream == s), stream.where + ".target", 2);
        }
    }

    void planProcess(int s) {
        const StreamSpec& stream = m_.streams[static_cast<std::size_t>(s)];
        std::unordered_set<int> onPath;  // exchangers placed on the path so far
        int count = 0;
        auto nextName = [&] { return stream.name + "." + std::to_string(count++); };

        addTerminal(s, stream.name + ".start", true);
        int current = addSegment(s, nextName(), 1.0);
        plan_.links.push_back({stream.name + ".start", seg(current).node, -1, false});

        const std::string pathField = stream.where + ".path";
        const std::vector<int>& users = m_.exchangersOf[static_cast<std::size_t>(s)];
        if (users.empty()) {
            fail(m_.source, stream.where, "no exchanger uses stream \"" + stream.name + "\"");
        }
        if (!stream.hasPath) {
            for (int e : users) {
                current = throughExchanger(s, e, current, nextName(), 1.0);
            }
        } else {
            const json& path = stream.path;
            for (std::size_t k = 0; k < path.size(); ++k) {
                const std::string where = indexed(pathField, k);
                if (path[k].is_string()) {
                    const int e = exchangerOnPath(s, path[k].get<std::string>(), where, onPath);
                    current = throughExchanger(s, e, current, nextName(), 1.0);
                } else if (path[k].is_object()) {
                    current = planSplit(s, path[k], where, current, onPath, nextName);
                } else {
                    fail(m_.source, where, "expected a unit name or a split object");
                }
            }
        }
        for (int e : users) {
            if (stream.hasPath && onPath.count(e) == 0) {
                fail(m_.source, pathField,
                     "exchanger \"" + m_.exchangers[static_cast<std::size_t>(e)].name
                         + "\" uses stream \"" + stream.name + "\" but is not on its path");
            }
        }
        addTerminal(s, stream.name + ".end", false);
        plan_.links.push_back({seg(current).node, stream.name + ".end", -1, true});
        const std::vector<int>& segments = plan_.streamSegments[static_cast<std::size_t>(s)];
        specify(segments.front(), stream.supply, stream.where + ".supply");
        specify(current, stream.target, stream.where + ".target", 2);
    }

    //! The exchanger a path element names, checked against the stream and the path so far.
    int exchangerOnPath(int s, const std::string& name, const std::string& where,
                        std::unordered_set<int>& onPath) {
        const StreamSpec& stream = m_.streams[static_cast<std::size_t>(s)];
        const int e = m_.findExchanger(name);
        if (e < 0) {
            fail(m_.source, where, "no exchanger named \"" + name + "\"");
        }
        const ExchangerSpec& x = m_.exchangers[static_cast<std::size_t>(e)];
        if (x.hotStream != s && x.coldStream != s) {
            fail(m_.source, where,
                 "exchanger \"" + name + "\" does not use stream \"" + stream.name
                     + "\" (its hot side is \""
                     + m_.streams[static_cast<std::size_t>(x.hotStream)].name
                     + "\", its cold side \""
                     + m_.streams[static_cast<std::size_t>(x.coldStream)].name + "\")");
        }
        if (!onPath.insert(e).second) {
            fail(m_.source, where, "exchanger \"" + name + "\" is already on this path");
        }
        return e;
    }

    int planSplit(int s, const json& split, const std::string& where, int current,
                  std::unordered_set<int>& onPath, const std::function<std::string()>& nextName) {
        for (const auto& item : split.items()) {
            if (pathSplitKeys().find(item.key()) == nullptr) {
                fail(m_.source, where + "." + item.key(), "unknown key");
            }
        }
        for (const char* key : {"split", "mix"}) {
            if (!split.contains(key) || !split.at(key).is_string()
                || split.at(key).get<std::string>().empty()) {
                fail(m_.source, where + "." + key, "missing (a unit name is required)");
            }
        }
        const json& branches = split.value("branches", json());
        if (!branches.is_array() || branches.size() < 2) {
            fail(m_.source, where + ".branches",
                 "expected an array of at least two branches, each a list of unit names");
        }
        const json& fractions = split.value("fractions", json());
        if (!fractions.is_array() || fractions.size() != branches.size()) {
            fail(m_.source, where + ".fractions",
                 "expected one fraction (a number or null) per branch");
        }
        double given = 0.0;
        int open = 0;
        for (std::size_t b = 0; b < fractions.size(); ++b) {
            const json& f = fractions[b];
            if (f.is_null()) {
                ++open;
            } else if (!f.is_number() || !(f.get<double>() >= 0.0 && f.get<double>() <= 1.0)) {
                fail(m_.source, indexed(where + ".fractions", b),
                     "expected a number from 0 to 1, or null");
            } else {
                given += f.get<double>();
            }
        }
        if (open > 1) {
            fail(m_.source, where + ".fractions",
                 "at most one fraction may be null (the splitter completes it)");
        }
        if (given > 1.0 + 1e-9 || (open == 0 && std::fabs(given - 1.0) > 1e-9)) {
            fail(m_.source, where + ".fractions",
                 "the fractions add up to " + formatNumber(given)
                     + (open == 0 ? "; they must add up to 1" : "; they may add up to at most 1"));
        }

        const int splitter =
            addUnit(split.at("split").get<std::string>(), UnitKind::Splitter, where + ".split");
        const int mixer =
            addUnit(split.at("mix").get<std::string>(), UnitKind::Mixer, where + ".mix");
        linkInto(current, splitter);
        for (std::size_t b = 0; b < branches.size(); ++b) {
            const std::string branchWhere = indexed(where + ".branches", b);
            const json& branch = branches[b];
            if (!branch.is_array()) {
                fail(m_.source, branchWhere, "expected a list of unit names");
            }
            std::optional<double> fraction;
            if (!fractions[b].is_null()) {
                fraction = fractions[b].get<double>();
            }
            int segment = addSegment(s, nextName(), fraction);
            std::vector<int> onBranch = {segment};
            linkOutOf(splitter, segment);
            std::string label;
            for (std::size_t k = 0; k < branch.size(); ++k) {
                if (!branch[k].is_string()) {
                    fail(m_.source, indexed(branchWhere, k), "expected a unit name");
                }
                const int e = exchangerOnPath(s, branch[k].get<std::string>(),
                                              indexed(branchWhere, k), onPath);
                segment = throughExchanger(s, e, segment, nextName(), std::nullopt);
                onBranch.push_back(segment);
                label += (label.empty() ? "" : ", ") + branch[k].get<std::string>();
            }
            for (int on : onBranch) {
                seg(on).split = plan_.units[static_cast<std::size_t>(splitter)].name;
                seg(on).branch = label.empty() ? "bypass" : label;
            }
            linkInto(segment, mixer);
        }
        const int out = addSegment(s, nextName(), 1.0);
        linkOutOf(mixer, out);
        return out;
    }

    int addUnit(const std::string& name, UnitKind kind, const std::string& where) {
        claim(name, where, static_cast<int>(plan_.units.size()));
        plan_.units.push_back(
            {name, kind, -1, where, classOfCaseName(kind == UnitKind::Splitter ? "split" : "mix")});
        return static_cast<int>(plan_.units.size()) - 1;
    }

    void specifyExchangerTemperatures() {
        for (std::size_t e = 0; e < m_.exchangers.size(); ++e) {
            const ExchangerSpec& x = m_.exchangers[e];
            const ExchangerEnds& ends = plan_.ends[e];
            const std::pair<const std::optional<double>&, int> given[] = {
                {x.hotIn, ends.hotIn},
                {x.hotOut, ends.hotOut},
                {x.coldIn, ends.coldIn},
                {x.coldOut, ends.coldOut}};
            const char* keys[] = {"hot_in", "hot_out", "cold_in", "cold_out"};
            for (std::size_t k = 0; k < 4; ++k) {
                if (given[k].first) {
                    specify(given[k].second, *given[k].first, x.where + "." + keys[k]);
                }
            }
        }
    }

    //! Units in flow order: a unit comes after the units that feed it, ties in case order; in a
    //! loop of units the first listed is taken first.
    void orderUnits() {
        const std::size_t n = plan_.units.size();
        std::vector<std::vector<int>> next(n);
        std::vector<int> waiting(n, 0);
        for (const SegmentPlan& segment : plan_.segments) {
            if (segment.producer >= 0 && segment.consumer >= 0) {
                next[static_cast<std::size_t>(segment.producer)].push_back(segment.consumer);
                ++waiting[static_cast<std::size_t>(segment.consumer)];
            }
        }
        std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
        for (std::size_t u = 0; u < n; ++u) {
            if (waiting[u] == 0) {
                ready.push(static_cast<int>(u));
            }
        }
        std::vector<bool> done(n, false);
        std::size_t scan = 0;  // first unit that may still be undone, for breaking loops
        while (plan_.order.size() < n) {
            int u = -1;
            while (!ready.empty() && u < 0) {
                const int candidate = ready.top();
                ready.pop();
                if (!done[static_cast<std::size_t>(candidate)]) {
                    u = candidate;
                }
            }
            if (u < 0) {
                while (done[scan]) {
                    ++scan;
                }
                u = static_cast<int>(scan);
            }
            done[static_cast<std::size_t>(u)] = true;
            plan_.order.push_back(u);
            for (int v : next[static_cast<std::size_t>(u)]) {
                if (--waiting[static_cast<std::size_t>(v)] == 0) {
                    ready.push(v);
                }
            }
        }
    }

    const CaseModel& m_;
    NetworkPlan plan_;
    // Node name → the unit of that name (index into plan_.units, whose `where` is the field
    // that named it), or kGenerated for a node the host makes.
    static constexpr int kGenerated = -1;
    std::unordered_map<std::string, int> names_;
};

}  // namespace

NetworkPlan planNetwork(const CaseModel& model) { return Planner(model).run(); }

}  // namespace henflow::app
