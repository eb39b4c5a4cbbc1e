// The stage-wise superstructure of Yee & Grossmann (1990) with isothermal mixing: in each of
// S stages every hot stream may meet every cold stream (split over its matches, the branches
// leaving at one temperature), coolers on the hot streams' cold ends and heaters on the cold
// streams' hot ends. Stage temperatures, loads and the binaries of the matches form a
// mixed-integer linear model once the area cost of a match is linearised about an estimate of
// its driving force: the cost law a + b·A^c is replaced by its tangent at the estimated area,
// A = q/(U·ΔT̂) with ΔT̂ the match's Ft·LMTD estimated from the stage temperatures of the last
// solution (successive linearisation; the first pass takes temperatures spread evenly over the
// stages). Energy balances, approach temperatures and utility bounds are exact in that model, so
// its solution is a feasible network; its loads are then refined on the exact total annual cost
// (exact LMTD, shells by the minimum-Ft rule) by a deterministic pattern search (see
// docs/design.md), the estimates updated from the refined network, and an integer cut sends the
// next solve to a topology not yet visited.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

#include "app/design.h"
#include "app/design_milp.h"

namespace henflow::app {

namespace {

using Clock = std::chrono::steady_clock;

double logMean(double a, double b) {
    if (std::abs(a - b) <= 1e-9 * std::max(a, b)) {
        return 0.5 * (a + b);
    }
    return (a - b) / std::log(a / b);
}

//! A stage-wise network: loads of the matches (hot i, cold j, stage k), utilities follow.
struct StageNetwork {
    int stages = 1;
    std::vector<double> q;  //!< [(i·NC + j)·S + k]
};

class Superstructure {
public:
    Superstructure(const DesignProblem& p, int stages)
        : p_(p),
          nh_(static_cast<int>(p.hot.size())),
          nc_(static_cast<int>(p.cold.size())),
          s_(stages) {}

    int index(int i, int j, int k) const { return (i * nc_ + j) * s_ + k; }
    int matches() const { return nh_ * nc_ * s_; }
    int stages() const { return s_; }

    //! Temperatures of a stage network: hot [i][0..S], cold [j][0..S] (location 0 the hot end).
    struct Temperatures {
        std::vector<std::vector<double>> hot, cold;
        std::vector<double> cooler, heater;  //!< utility loads
    };
    Temperatures temperatures(const std::vector<double>& q) const {
        Temperatures t;
        t.hot.assign(static_cast<std::size_t>(nh_), std::vector<double>(s_ + 1));
        t.cold.assign(static_cast<std::size_t>(nc_), std::vector<double>(s_ + 1));
        t.cooler.assign(static_cast<std::size_t>(nh_), 0.0);
        t.heater.assign(static_cast<std::size_t>(nc_), 0.0);
        for (int i = 0; i < nh_; ++i) {
            const DesignStream& h = p_.hot[static_cast<std::size_t>(i)];
            auto& th = t.hot[static_cast<std::size_t>(i)];
            th[0] = h.supply;
            double left = h.heat();
            for (int k = 0; k < s_; ++k) {
                double sum = 0.0;
                for (int j = 0; j < nc_; ++j) {
                    sum += q[static_cast<std::size_t>(index(i, j, k))];
                }
                left -= sum;
                th[static_cast<std::size_t>(k + 1)] = h.target + left / h.cp;
            }
            t.cooler[static_cast<std::size_t>(i)] = left;
        }
        for (int j = 0; j < nc_; ++j) {
            const DesignStream& c = p_.cold[static_cast<std::size_t>(j)];
            auto& tc = t.cold[static_cast<std::size_t>(j)];
            tc[static_cast<std::size_t>(s_)] = c.supply;
            double got = 0.0;
            for (int k = s_ - 1; k >= 0; --k) {
                double sum = 0.0;
                for (int i = 0; i < nh_; ++i) {
                    sum += q[static_cast<std::size_t>(index(i, j, k))];
                }
                got += sum;
                tc[static_cast<std::size_t>(k)] = c.supply + got / c.cp;
            }
            t.heater[static_cast<std::size_t>(j)] = c.heat() - got;
        }
        return t;
    }

    //! The exact total annual cost of a stage network, +inf where it is infeasible.
    double cost(const std::vector<double>& q) const {
        const Temperatures t = temperatures(q);
        const double tol = 1e-9;
        double total = 0.0;
        for (int i = 0; i < nh_; ++i) {
            const double load = t.cooler[static_cast<std::size_t>(i)];
            const DesignStream& h = p_.hot[static_cast<std::size_t>(i)];
            if (load < -tol * std::max(1.0, h.heat())) {
                return kInfeasible;
            }
            if (load > unitFloor(h.heat())) {
                const DesignUtility& u = p_.utilities[static_cast<std::size_t>(h.utility)];
                const UnitSizing s = sizeUnit(
                    p_, load, t.hot[static_cast<std::size_t>(i)][static_cast<std::size_t>(s_)],
                    h.target, u.supply, u.target, h.htc, u.htc);
                if (!s.feasible) {
                    return kInfeasible;
                }
                total += load * u.price + s.capital * p_.recovery;
            }
        }
        for (int j = 0; j < nc_; ++j) {
            const double load = t.heater[static_cast<std::size_t>(j)];
            const DesignStream& c = p_.cold[static_cast<std::size_t>(j)];
            if (load < -tol * std::max(1.0, c.heat())) {
                return kInfeasible;
            }
            if (load > unitFloor(c.heat())) {
                const DesignUtility& u = p_.utilities[static_cast<std::size_t>(c.utility)];
                const UnitSizing s =
                    sizeUnit(p_, load, u.supply, u.target, t.cold[static_cast<std::size_t>(j)][0],
                             c.target, u.htc, c.htc);
                if (!s.feasible) {
                    return kInfeasible;
                }
                total += load * u.price + s.capital * p_.recovery;
            }
        }
        for (int i = 0; i < nh_; ++i) {
            for (int j = 0; j < nc_; ++j) {
                for (int k = 0; k < s_; ++k) {
                    const double load = q[static_cast<std::size_t>(index(i, j, k))];
                    if (load < 0.0) {
                        return kInfeasible;
                    }
                    if (load <= 0.0) {
                        continue;
                    }
                    const auto& th = t.hot[static_cast<std::size_t>(i)];
                    const auto& tc = t.cold[static_cast<std::size_t>(j)];
                    const UnitSizing s = sizeUnit(
                        p_, load, th[static_cast<std::size_t>(k)],
                        th[static_cast<std::size_t>(k + 1)], tc[static_cast<std::size_t>(k + 1)],
                        tc[static_cast<std::size_t>(k)], p_.hot[static_cast<std::size_t>(i)].htc,
                        p_.cold[static_cast<std::size_t>(j)].htc);
                    if (!s.feasible) {
                        return kInfeasible;
                    }
                    total += s.capital * p_.recovery;
                }
            }
        }
        return std::isfinite(total) ? total : kInfeasible;
    }

    //! A utility load this small (relative to the stream's heat) is no unit at all.
    static double unitFloor(double heat) { return 1e-7 * std::max(1.0, heat); }

    //! The stage network as units on paths.
    DesignNetwork network(const std::vector<double>& q) const {
        const Temperatures t = temperatures(q);
        DesignNetwork n;
        n.hotPaths.resize(static_cast<std::size_t>(nh_));
        n.coldPaths.resize(static_cast<std::size_t>(nc_));
        std::vector<int> unitOf(static_cast<std::size_t>(matches()), -1);
        for (int i = 0; i < nh_; ++i) {
            for (int k = 0; k < s_; ++k) {
                for (int j = 0; j < nc_; ++j) {
                    const double load = q[static_cast<std::size_t>(index(i, j, k))];
                    if (load > 0.0) {
                        unitOf[static_cast<std::size_t>(index(i, j, k))] =
                            static_cast<int>(n.units.size());
                        n.units.push_back({i, j, load});
                    }
                }
            }
        }
        const auto element = [&](const std::vector<int>& units, const std::vector<double>& loads) {
            PathElement e;
            double sum = 0.0;
            for (double l : loads) {
                sum += l;
            }
            for (std::size_t b = 0; b < units.size(); ++b) {
                e.branches.push_back({units[b]});
                e.fractions.push_back(units.size() == 1 ? 1.0 : loads[b] / sum);
            }
            return e;
        };
        for (int i = 0; i < nh_; ++i) {
            for (int k = 0; k < s_; ++k) {
                std::vector<int> units;
                std::vector<double> loads;
                for (int j = 0; j < nc_; ++j) {
                    const int u = unitOf[static_cast<std::size_t>(index(i, j, k))];
                    if (u >= 0) {
                        units.push_back(u);
                        loads.push_back(n.units[static_cast<std::size_t>(u)].duty);
                    }
                }
                if (!units.empty()) {
                    n.hotPaths[static_cast<std::size_t>(i)].push_back(element(units, loads));
                }
            }
        }
        for (int j = 0; j < nc_; ++j) {
            for (int k = s_ - 1; k >= 0; --k) {
                std::vector<int> units;
                std::vector<double> loads;
                for (int i = 0; i < nh_; ++i) {
                    const int u = unitOf[static_cast<std::size_t>(index(i, j, k))];
                    if (u >= 0) {
                        units.push_back(u);
                        loads.push_back(n.units[static_cast<std::size_t>(u)].duty);
                    }
                }
                if (!units.empty()) {
                    n.coldPaths[static_cast<std::size_t>(j)].push_back(element(units, loads));
                }
            }
        }
        for (int i = 0; i < nh_; ++i) {
            const double load = t.cooler[static_cast<std::size_t>(i)];
            if (load > unitFloor(p_.hot[static_cast<std::size_t>(i)].heat())) {
                n.hotPaths[static_cast<std::size_t>(i)].push_back(
                    {{{static_cast<int>(n.units.size())}}, {1.0}});
                n.units.push_back({i, -1, load});
            }
        }
        for (int j = 0; j < nc_; ++j) {
            const double load = t.heater[static_cast<std::size_t>(j)];
            if (load > unitFloor(p_.cold[static_cast<std::size_t>(j)].heat())) {
                n.coldPaths[static_cast<std::size_t>(j)].push_back(
                    {{{static_cast<int>(n.units.size())}}, {1.0}});
                n.units.push_back({-1, j, load});
            }
        }
        return n;
    }

    static constexpr double kInfeasible = std::numeric_limits<double>::infinity();

private:
    const DesignProblem& p_;
    int nh_, nc_, s_;
};

//! The driving-force estimates of the linearised model: per match (Ft·LMTD) and per utility
//! unit, with the area each was estimated at (the tangent point of the cost law).
struct Estimates {
    std::vector<double> match, matchArea;
    std::vector<double> cooler, coolerArea, heater, heaterArea;
};

//! Estimates from a network's temperatures: the driving force each match would have at its
//! stage, floored at design ΔTmin; a match that exists keeps its exact Ft·LMTD.
Estimates estimatesFrom(const DesignProblem& p, const Superstructure& ss,
                        const Superstructure::Temperatures& t, const std::vector<double>& q,
                        const Estimates* previous) {
    const int nh = static_cast<int>(p.hot.size()), nc = static_cast<int>(p.cold.size());
    const int s = ss.stages();
    Estimates e;
    e.match.assign(static_cast<std::size_t>(ss.matches()), p.dtmin);
    e.matchArea.assign(static_cast<std::size_t>(ss.matches()), 0.0);
    const auto sz = [](int x) { return static_cast<std::size_t>(x); };
    for (int i = 0; i < nh; ++i) {
        for (int j = 0; j < nc; ++j) {
            const double u = DesignProblem::overallU(p.hot[sz(i)].htc, p.cold[sz(j)].htc);
            const double scale = std::min(p.hot[sz(i)].heat(), p.cold[sz(j)].heat()) / s;
            for (int k = 0; k < s; ++k) {
                const int m = ss.index(i, j, k);
                const double d1 = t.hot[sz(i)][sz(k)] - t.cold[sz(j)][sz(k)];
                const double d2 = t.hot[sz(i)][sz(k + 1)] - t.cold[sz(j)][sz(k + 1)];
                double force = p.dtmin;
                if (d1 > p.dtmin && d2 > p.dtmin) {
                    force = logMean(d1, d2);
                }
                double load = scale;
                if (!q.empty() && q[sz(m)] > 0.0) {
                    const UnitSizing us =
                        sizeUnit(p, q[sz(m)], t.hot[sz(i)][sz(k)], t.hot[sz(i)][sz(k + 1)],
                                 t.cold[sz(j)][sz(k + 1)], t.cold[sz(j)][sz(k)], p.hot[sz(i)].htc,
                                 p.cold[sz(j)].htc);
                    if (us.feasible && us.area > 0.0) {
                        force = q[sz(m)] / (u * us.area);
                    }
                    load = q[sz(m)];
                } else if (previous != nullptr) {
                    // A match not in the network keeps half of its old estimate's weight, so
                    // that the estimates settle instead of jumping between passes.
                    force = 0.5 * (force + previous->match[sz(m)]);
                }
                e.match[sz(m)] = force;
                e.matchArea[sz(m)] = load / (u * force);
            }
        }
    }
    e.cooler.assign(sz(nh), p.dtmin);
    e.coolerArea.assign(sz(nh), 0.0);
    for (int i = 0; i < nh; ++i) {
        const DesignStream& h = p.hot[sz(i)];
        const DesignUtility& ut = p.utilities[sz(h.utility)];
        const double inlet = std::max(t.hot[sz(i)][sz(s)], h.target + 1e-3);
        const double d1 = inlet - ut.target, d2 = h.target - ut.supply;
        e.cooler[sz(i)] = d1 > 0.0 && d2 > 0.0 ? logMean(d1, d2) : p.dtmin;
        const double load = t.cooler[sz(i)] > 0.0 ? t.cooler[sz(i)] : 0.1 * h.heat();
        e.coolerArea[sz(i)] = load / (DesignProblem::overallU(h.htc, ut.htc) * e.cooler[sz(i)]);
    }
    e.heater.assign(sz(nc), p.dtmin);
    e.heaterArea.assign(sz(nc), 0.0);
    for (int j = 0; j < nc; ++j) {
        const DesignStream& c = p.cold[sz(j)];
        const DesignUtility& ut = p.utilities[sz(c.utility)];
        const double inlet = std::min(t.cold[sz(j)][0], c.target - 1e-3);
        const double d1 = ut.supply - c.target, d2 = ut.target - inlet;
        e.heater[sz(j)] = d1 > 0.0 && d2 > 0.0 ? logMean(d1, d2) : p.dtmin;
        const double load = t.heater[sz(j)] > 0.0 ? t.heater[sz(j)] : 0.1 * c.heat();
        e.heaterArea[sz(j)] = load / (DesignProblem::overallU(ut.htc, c.htc) * e.heater[sz(j)]);
    }
    return e;
}

//! Fixed charge and slope per unit of duty of the cost law's tangent at area A0 for a unit
//! with coefficient U and driving force F: cost(q) ≈ fixed + slope·q, annualised.
std::pair<double, double> tangent(const DesignProblem& p, double u, double force, double area0) {
    const double a = p.cost.a, b = p.cost.b, c = p.cost.c;
    const double perDuty = 1.0 / (u * force);
    if (c == 1.0 || area0 <= 0.0) {
        return {a * p.recovery, b * perDuty * p.recovery};
    }
    const double size = b * std::pow(area0, c);
    const double slope = c * b * std::pow(area0, c - 1.0);
    return {(a + size - slope * area0) * p.recovery, slope * perDuty * p.recovery};
}

//! The deterministic budget of one mixed-integer solve.
constexpr int kNodesPerSolve = 3000;

struct MilpLayout {
    int q0 = 0, z0 = 0, cu0 = 0, zcu0 = 0, hu0 = 0, zhu0 = 0, th0 = 0, tc0 = 0;
};

MixedIntegerModel buildModel(const DesignProblem& p, const Superstructure& ss, const Estimates& est,
                             const std::vector<std::vector<int>>& cuts, MilpLayout& at) {
    const int nh = static_cast<int>(p.hot.size()), nc = static_cast<int>(p.cold.size());
    const int s = ss.stages();
    const auto sz = [](int x) { return static_cast<std::size_t>(x); };
    MixedIntegerModel m;
    LinearModel& lp = m.lp;
    // Each match: a duty column priced by its cost tangent's slope, and an on/off column carrying
    // the tangent's fixed part (held at 0 for a forbidden pair).
    std::vector<std::pair<double, double>> matchTangent(est.match.size());
    for (int i = 0; i < nh; ++i) {
        for (int j = 0; j < nc; ++j) {
            const double u = DesignProblem::overallU(p.hot[sz(i)].htc, p.cold[sz(j)].htc);
            for (int k = 0; k < s; ++k) {
                const int mm = ss.index(i, j, k);
                matchTangent[sz(mm)] = tangent(p, u, est.match[sz(mm)], est.matchArea[sz(mm)]);
            }
        }
    }
    at.q0 = lp.columns();
    for (int i = 0; i < nh; ++i) {
        for (int j = 0; j < nc; ++j) {
            for (int k = 0; k < s; ++k) {
                lp.addColumn(matchTangent[sz(ss.index(i, j, k))].second, 0.0, kLpInfinity);
            }
        }
    }
    at.z0 = lp.columns();
    for (int i = 0; i < nh; ++i) {
        for (int j = 0; j < nc; ++j) {
            for (int k = 0; k < s; ++k) {
                const int col = lp.addColumn(matchTangent[sz(ss.index(i, j, k))].first, 0.0,
                                             p.forbidden[sz(i)][sz(j)] ? 0.0 : 1.0);
                m.integer.push_back(col);
            }
        }
    }
    // Each cooler and heater: a duty column priced by its cost tangent's slope and the utility,
    // and an on/off column carrying the tangent's fixed part.
    std::vector<std::pair<double, double>> coolerTangent(sz(nh)), heaterTangent(sz(nc));
    for (int i = 0; i < nh; ++i) {
        const DesignStream& h = p.hot[sz(i)];
        coolerTangent[sz(i)] =
            tangent(p, DesignProblem::overallU(h.htc, p.utilities[sz(h.utility)].htc),
                    est.cooler[sz(i)], est.coolerArea[sz(i)]);
    }
    for (int j = 0; j < nc; ++j) {
        const DesignStream& c = p.cold[sz(j)];
        heaterTangent[sz(j)] =
            tangent(p, DesignProblem::overallU(p.utilities[sz(c.utility)].htc, c.htc),
                    est.heater[sz(j)], est.heaterArea[sz(j)]);
    }
    at.cu0 = lp.columns();
    for (int i = 0; i < nh; ++i) {
        const double price = p.utilities[sz(p.hot[sz(i)].utility)].price;
        lp.addColumn(coolerTangent[sz(i)].second + price, 0.0, kLpInfinity);
    }
    at.zcu0 = lp.columns();
    for (int i = 0; i < nh; ++i) {
        m.integer.push_back(lp.addColumn(coolerTangent[sz(i)].first, 0.0, 1.0));
    }
    at.hu0 = lp.columns();
    for (int j = 0; j < nc; ++j) {
        const double price = p.utilities[sz(p.cold[sz(j)].utility)].price;
        lp.addColumn(heaterTangent[sz(j)].second + price, 0.0, kLpInfinity);
    }
    at.zhu0 = lp.columns();
    for (int j = 0; j < nc; ++j) {
        m.integer.push_back(lp.addColumn(heaterTangent[sz(j)].first, 0.0, 1.0));
    }
    // Stage temperatures, location 0 the hot end; the supply ends fixed by their bounds.
    at.th0 = lp.columns();
    for (int i = 0; i < nh; ++i) {
        const DesignStream& h = p.hot[sz(i)];
        for (int k = 0; k <= s; ++k) {
            const double lo = k == 0 ? h.supply : h.target;
            lp.addColumn(0.0, lo, h.supply);
        }
    }
    at.tc0 = lp.columns();
    for (int j = 0; j < nc; ++j) {
        const DesignStream& c = p.cold[sz(j)];
        for (int k = 0; k <= s; ++k) {
            const double hi = k == s ? c.supply : c.target;
            lp.addColumn(0.0, c.supply, hi);
        }
    }
    const auto q = [&](int i, int j, int k) { return at.q0 + ss.index(i, j, k); };
    const auto z = [&](int i, int j, int k) { return at.z0 + ss.index(i, j, k); };
    const auto th = [&](int i, int k) { return at.th0 + i * (s + 1) + k; };
    const auto tc = [&](int j, int k) { return at.tc0 + j * (s + 1) + k; };
    for (int i = 0; i < nh; ++i) {
        const DesignStream& h = p.hot[sz(i)];
        for (int k = 0; k < s; ++k) {
            // cp·(t_k − t_k+1) = Σ_j q_ijk, and the temperatures fall along the stream
            const int row = lp.addRow(0.0, 0.0);
            lp.setCoefficient(row, th(i, k), h.cp);
            lp.setCoefficient(row, th(i, k + 1), -h.cp);
            for (int j = 0; j < nc; ++j) {
                lp.setCoefficient(row, q(i, j, k), -1.0);
            }
        }
        // cooler: cp·(t_S − target) = q_cu, and its inlet above the utility's outlet
        const int row = lp.addRow(h.cp * h.target, h.cp * h.target);
        lp.setCoefficient(row, th(i, s), h.cp);
        lp.setCoefficient(row, at.cu0 + i, -1.0);
        const DesignUtility& ut = p.utilities[sz(h.utility)];
        const double gamma = std::max(0.0, ut.target + p.dtmin - h.target);
        const int approach = lp.addRow(ut.target + p.dtmin - gamma, kLpInfinity);
        lp.setCoefficient(approach, th(i, s), 1.0);
        lp.setCoefficient(approach, at.zcu0 + i, -gamma);
        const int bound = lp.addRow(-kLpInfinity, 0.0);
        lp.setCoefficient(bound, at.cu0 + i, 1.0);
        lp.setCoefficient(bound, at.zcu0 + i, -h.heat());
    }
    for (int j = 0; j < nc; ++j) {
        const DesignStream& c = p.cold[sz(j)];
        for (int k = 0; k < s; ++k) {
            const int row = lp.addRow(0.0, 0.0);
            lp.setCoefficient(row, tc(j, k), c.cp);
            lp.setCoefficient(row, tc(j, k + 1), -c.cp);
            for (int i = 0; i < nh; ++i) {
                lp.setCoefficient(row, q(i, j, k), -1.0);
            }
        }
        const int row = lp.addRow(c.cp * c.target, c.cp * c.target);
        lp.setCoefficient(row, tc(j, 0), c.cp);
        lp.setCoefficient(row, at.hu0 + j, 1.0);
        const DesignUtility& ut = p.utilities[sz(c.utility)];
        // heater: its cold inlet at least ΔTmin below the utility's outlet
        const double gamma = std::max(0.0, c.target - (ut.target - p.dtmin));
        const int approach = lp.addRow(-kLpInfinity, ut.target - p.dtmin + gamma);
        lp.setCoefficient(approach, tc(j, 0), 1.0);
        lp.setCoefficient(approach, at.zhu0 + j, gamma);
        const int bound = lp.addRow(-kLpInfinity, 0.0);
        lp.setCoefficient(bound, at.hu0 + j, 1.0);
        lp.setCoefficient(bound, at.zhu0 + j, -c.heat());
    }
    for (int i = 0; i < nh; ++i) {
        for (int k = 0; k < s; ++k) {
            const int row = lp.addRow(0.0, kLpInfinity);
            lp.setCoefficient(row, th(i, k), 1.0);
            lp.setCoefficient(row, th(i, k + 1), -1.0);
        }
    }
    for (int j = 0; j < nc; ++j) {
        for (int k = 0; k < s; ++k) {
            const int row = lp.addRow(0.0, kLpInfinity);
            lp.setCoefficient(row, tc(j, k), 1.0);
            lp.setCoefficient(row, tc(j, k + 1), -1.0);
        }
    }
    for (int i = 0; i < nh; ++i) {
        for (int j = 0; j < nc; ++j) {
            const double omega = std::min(p.hot[sz(i)].heat(), p.cold[sz(j)].heat());
            for (int k = 0; k < s; ++k) {
                const int bound = lp.addRow(-kLpInfinity, 0.0);
                lp.setCoefficient(bound, q(i, j, k), 1.0);
                lp.setCoefficient(bound, z(i, j, k), -omega);
                // approach at both ends of the stage when the match exists; the big-M is the
                // largest shortfall the temperatures' bounds allow (hot at its target, cold at
                // its target), the tightest that cuts off nothing
                const double gamma =
                    std::max(0.0, p.dtmin + p.cold[sz(j)].target - p.hot[sz(i)].target);
                for (int end : {k, k + 1}) {
                    const int row = lp.addRow(p.dtmin - gamma, kLpInfinity);
                    lp.setCoefficient(row, th(i, end), 1.0);
                    lp.setCoefficient(row, tc(j, end), -1.0);
                    lp.setCoefficient(row, z(i, j, k), -gamma);
                }
            }
        }
    }
    // Integer cuts: no topology already visited (its binaries set, all others clear).
    const int binaries = static_cast<int>(m.integer.size());
    for (const std::vector<int>& cut : cuts) {
        int ones = 0;
        for (int b = 0; b < binaries; ++b) {
            ones += cut[sz(b)];
        }
        const int row = lp.addRow(-kLpInfinity, ones - 1.0);
        for (int b = 0; b < binaries; ++b) {
            lp.setCoefficient(row, m.integer[sz(b)], cut[sz(b)] != 0 ? 1.0 : -1.0);
        }
    }
    return m;
}

//! Deterministic pattern search over the loads of a topology's matches on the exact cost
//! (extreme barrier: an infeasible point is never accepted): coordinate moves, moves of one
//! load against another (the stage balances couple them), the moves that close a utility or
//! drop a match, step halving.
std::vector<double> refineLoads(const DesignProblem& p, const Superstructure& ss,
                                std::vector<double> q, int budget, int& evaluations) {
    std::vector<int> active;
    for (int m = 0; m < ss.matches(); ++m) {
        if (q[static_cast<std::size_t>(m)] > 0.0) {
            active.push_back(m);
        }
    }
    double best = ss.cost(q);
    ++evaluations;
    if (!std::isfinite(best) || active.empty()) {
        return q;
    }
    double scale = 0.0;
    for (const DesignStream& h : p.hot) {
        scale = std::max(scale, h.heat());
    }
    double step = 0.05 * scale;
    const double stop = 1e-7 * scale;
    int used = 0;
    const auto tryPoint = [&](std::vector<double>& x) {
        ++used;
        ++evaluations;
        const double c = ss.cost(x);
        if (c < best - 1e-9 * std::abs(best)) {
            best = c;
            q = x;
            return true;
        }
        return false;
    };
    const int nh = static_cast<int>(p.hot.size()), nc = static_cast<int>(p.cold.size());
    const int s = ss.stages();
    while (step > stop && used < budget) {
        bool improved = false;
        // Structural moves: drop a match, or set it so that one of its utilities closes.
        for (int m : active) {
            if (q[static_cast<std::size_t>(m)] <= 0.0) {
                continue;
            }
            std::vector<double> x = q;
            x[static_cast<std::size_t>(m)] = 0.0;
            improved = tryPoint(x) || improved;
            const Superstructure::Temperatures t = ss.temperatures(q);
            const int i = m / (nc * s), j = (m / s) % nc;
            (void)nh;
            for (double left :
                 {t.cooler[static_cast<std::size_t>(i)], t.heater[static_cast<std::size_t>(j)]}) {
                if (left > 0.0) {
                    std::vector<double> y = q;
                    y[static_cast<std::size_t>(m)] += left;
                    improved = tryPoint(y) || improved;
                }
            }
        }
        for (int m : active) {
            for (double sign : {1.0, -1.0}) {
                std::vector<double> x = q;
                x[static_cast<std::size_t>(m)] =
                    std::max(0.0, x[static_cast<std::size_t>(m)] + sign * step);
                improved = tryPoint(x) || improved;
            }
        }
        for (std::size_t a = 0; a < active.size(); ++a) {
            for (std::size_t b = 0; b < active.size(); ++b) {
                if (a == b) {
                    continue;
                }
                std::vector<double> x = q;
                const auto ia = static_cast<std::size_t>(active[a]);
                const auto ib = static_cast<std::size_t>(active[b]);
                x[ia] += step;
                x[ib] = std::max(0.0, x[ib] - step);
                improved = tryPoint(x) || improved;
                std::vector<double> y = q;
                y[ia] += step;
                y[ib] += step;
                improved = tryPoint(y) || improved;
            }
        }
        if (!improved) {
            step *= 0.5;
        }
    }
    return q;
}

std::vector<int> topologyOf(const MilpSolution& s, const MixedIntegerModel& m) {
    std::vector<int> t;
    for (int col : m.integer) {
        t.push_back(s.x[static_cast<std::size_t>(col)] > 0.5 ? 1 : 0);
    }
    return t;
}

}  // namespace

std::vector<DesignNetwork> superstructureDesign(const DesignProblem& p,
                                                const DesignOptions& options, SolverStats& stats) {
    const std::unique_ptr<MixedIntegerSolver> solver = makeMixedIntegerSolver();
    if (!solver) {
        fail(p.source, "--method",
             std::string("the superstructure method is unavailable: this build has no "
                         "mixed-integer solver (Debian package ")
                 + kMilpPackage + ")");
    }
    const auto start = Clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const int nh = static_cast<int>(p.hot.size()), nc = static_cast<int>(p.cold.size());
    const Superstructure ss(p, std::max(nh, nc));
    const bool show = options.progress && ::isatty(2) != 0;

    // First pass: each stream's temperatures spread evenly over the stages.
    Superstructure::Temperatures even;
    even.hot.resize(static_cast<std::size_t>(nh));
    even.cold.resize(static_cast<std::size_t>(nc));
    even.cooler.assign(static_cast<std::size_t>(nh), 0.0);
    even.heater.assign(static_cast<std::size_t>(nc), 0.0);
    const int s = ss.stages();
    for (int i = 0; i < nh; ++i) {
        const DesignStream& h = p.hot[static_cast<std::size_t>(i)];
        for (int k = 0; k <= s; ++k) {
            even.hot[static_cast<std::size_t>(i)].push_back(h.supply
                                                            - (h.supply - h.target) * k / s);
        }
    }
    for (int j = 0; j < nc; ++j) {
        const DesignStream& c = p.cold[static_cast<std::size_t>(j)];
        for (int k = 0; k <= s; ++k) {
            even.cold[static_cast<std::size_t>(j)].push_back(c.target
                                                             - (c.target - c.supply) * k / s);
        }
    }
    Estimates est = estimatesFrom(p, ss, even, {}, nullptr);

    // The deterministic budget: topologies visited, nodes per solve, evaluations per
    // refinement. The time limit only stops a run that would exceed it.
    const int maxTopologies = 40;
    const int stallLimit = 8;  // passes in a row that improve nothing end the search
    int stalled = 0;
    double bestSoFar = std::numeric_limits<double>::infinity();
    const int refineBudget = 200000;
    struct Found {
        double cost;
        std::vector<double> q;
    };
    std::vector<Found> found;
    std::vector<std::vector<int>> cuts;
    for (int pass = 0; pass < maxTopologies; ++pass) {
        const double left = options.timeLimit - elapsed();
        if (left <= 0.0) {
            break;
        }
        MilpLayout at;
        const MixedIntegerModel model = buildModel(p, ss, est, cuts, at);
        MilpBudget budget;
        budget.maxNodes = kNodesPerSolve;
        budget.maxSeconds = left;
        const double milpStart = elapsed();
        const MilpSolution sol = solver->minimise(model, budget);
        const double milpSeconds = elapsed() - milpStart;
        ++stats.calls;
        if (sol.status != MilpStatus::Optimal && sol.status != MilpStatus::Feasible) {
            break;
        }
        cuts.push_back(topologyOf(sol, model));
        std::vector<double> q(static_cast<std::size_t>(ss.matches()), 0.0);
        for (int m = 0; m < ss.matches(); ++m) {
            const double v = sol.x[static_cast<std::size_t>(at.q0 + m)];
            const bool on = sol.x[static_cast<std::size_t>(at.z0 + m)] > 0.5;
            q[static_cast<std::size_t>(m)] = on && v > 1e-9 ? v : 0.0;
        }
        q = refineLoads(p, ss, q, refineBudget, stats.evaluations);
        // Restarted from where it stopped with its first step again, the search leaves a
        // point where the approach constraints had caught its small steps; a few restarts
        // while they still gain.
        for (int restart = 0; restart < 3; ++restart) {
            const double before = ss.cost(q);
            q = refineLoads(p, ss, q, refineBudget, stats.evaluations);
            if (!(ss.cost(q) < before * (1.0 - 1e-6))) {
                break;
            }
        }
        ++stats.topologies;
        const double c = ss.cost(q);
        stalled = c < bestSoFar * (1.0 - 1e-9) ? 0 : stalled + 1;
        bestSoFar = std::min(bestSoFar, c);
        if (std::isfinite(c)) {
            found.push_back({c, q});
            est = estimatesFrom(p, ss, ss.temperatures(q), q, &est);
        }
        if (std::getenv("HENFLOW_DESIGN_DEBUG") != nullptr) {
            std::fprintf(stderr, "pass %d: MILP %.1f (%s, %.2f s), refined %.1f, %.2f s\n", pass,
                         sol.objective, sol.status == MilpStatus::Optimal ? "optimal" : "feasible",
                         milpSeconds, c, elapsed());
        }
        if (show) {
            double best = std::numeric_limits<double>::infinity();
            for (const Found& f : found) {
                best = std::min(best, f.cost);
            }
            std::fprintf(stderr, "\rsuperstructure: %d topologies, best %.0f, %.0f s left   ",
                         stats.topologies, best, std::max(0.0, options.timeLimit - elapsed()));
        }
        if (stalled >= stallLimit) {
            break;
        }
    }
    if (show) {
        std::fprintf(stderr, "\n");
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.cost < b.cost; });
    std::vector<DesignNetwork> networks;
    for (const Found& f : found) {
        networks.push_back(ss.network(f.q));
    }
    return networks;
}

}  // namespace henflow::app
