// A run of a case from start to end, and the showing of a stored one.
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/engine.h"
#include "app/grid.h"
#include "app/html_report.h"
#include "app/output.h"
#include "app/plot.h"
#include "app/storage.h"
#include "app/targets.h"

namespace henflow::app {

using nlohmann::json;

CaseResult runCase(const json& doc, const std::string& source, const RunOptions& options) {
    return runCase(doc, source, options, nullptr);
}

struct RunRemains {
    CaseModel model;
    NetworkPlan plan;
    SolvedCase solved;  // refers to the model: destroyed first
};

void RunRemainsDeleter::operator()(RunRemains* remains) const { delete remains; }

CaseResult runCase(const json& doc, const std::string& source, const RunOptions& options,
                   RunInfo* info) {
    RunRemainsPtr remains;
    return runCase(doc, source, options, info, remains);
}

CaseResult runCase(const json& doc, const std::string& source, const RunOptions& options,
                   RunInfo* info, RunRemainsPtr& remains) {
    remains.reset(new RunRemains{validateCase(doc, source), {}, {}});
    CaseModel& model = remains->model;
    if (!model.hasPinch) {
        adoptTargetPinches(model);
    }
    remains->plan = planNetwork(model);
    const NetworkPlan& plan = remains->plan;
    remains->solved = solveCase(model, plan);
    SolvedCase& solved = remains->solved;
    CaseSheet& built = *solved.built;
    calculateCrossPinchLoads(built.sheet, model, plan);
    CaseResult result = collectResults(built.nodes, model, plan);
    result.warnings = std::move(solved.warnings);
    explainUnits(result, built.sheet, model, plan);
    addCostTotals(result, model);
    addTargetComparison(result, model);
    if (!solved.info.converged) {
        result.warnings.push_back({"", "the calculation stopped after "
                                           + std::to_string(solved.info.sweeps)
                                           + " sweeps with values still changing"});
    }

    // Outputs last, all or nothing.
    // A plot folder this run creates goes again if the run fails: destroyed after `outputs`,
    // which removes the staged files in it first.
    struct FolderOfThisRun {
        std::string path;
        ~FolderOfThisRun() {
            if (!path.empty()) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);  // only when left empty
            }
        }
    } createdFolder;
    PendingOutputs outputs;
    if (!options.plotDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(options.plotDir, ec)) {
            createdFolder.path = options.plotDir;
        }
        std::filesystem::create_directories(options.plotDir, ec);
        if (!std::filesystem::is_directory(options.plotDir)) {
            fail(options.plotDir, "",
                 "cannot create the plot directory" + (ec ? ": " + ec.message() : std::string()));
        }
        // The grid diagram of the whole network, then one profile per exchanger; two names may
        // make one file name ("E/1", "E_1"), and an exchanger named "grid" must not replace the
        // diagram.
        std::set<std::string> used = {"grid.svg"};
        outputs.stageText((std::filesystem::path(options.plotDir) / "grid.svg").string(),
                          gridDiagram(model, plan, result, casePinches(model)).svg);
        for (const ExchangerResult& x : result.exchangers) {
            std::string name = plotFileName(x.name);
            for (int n = 2; !used.insert(name).second; ++n) {
                name = plotFileName(x.name + "_" + std::to_string(n));
            }
            const std::filesystem::path file = std::filesystem::path(options.plotDir) / name;
            outputs.stageText(file.string(), profileSvg(x, {model.temperatureUnit,
                                                            model.differenceUnit, model.dutyUnit}));
        }
    }
    if (!options.reportPath.empty()) {
        ReportInput report;
        report.model = &model;
        report.plan = &plan;
        report.result = &result;
        outputs.stageText(options.reportPath, htmlReport(report));
    }
    if (!options.savePath.empty()) {
        storeFlowsheet(built.sheet, outputs.stage(options.savePath), options.savePath,
                       {true, caseFingerprint(doc), source});
    }
    outputs.commit();
    createdFolder.path.clear();
    if (info != nullptr) {
        *info = solved.info;
    }
    return result;
}

CaseResult showStored(const std::string& storedPath, const json& doc, const std::string& source) {
    const CaseModel model = validateCase(doc, source);
    const NetworkPlan plan = planNetwork(model);
    CaseSheet built(model);
    const CaseStamp stamp = recallFlowsheet(built.sheet, storedPath);

    // Stored results belong to the case they were calculated from, and to no other.
    const std::string fingerprint = caseFingerprint(doc);
    if (stamp.present && stamp.fingerprint != fingerprint) {
        fail(storedPath, "",
             "was calculated from another case than " + source + ": it was saved from \""
                 + stamp.caseName + "\" (case fingerprint " + stamp.fingerprint + ", " + source
                 + " has " + fingerprint + ")");
    }

    // The stored flowsheet must be the one this case builds, node for node.
    std::size_t expected = plan.segments.size() + plan.terminals.size() + plan.units.size();
    auto require = [&](const std::string& name) {
        if (built.sheet.getNode(name.c_str()) == nullptr) {
            fail(storedPath, "",
                 "does not hold the flowsheet of " + source + ": no node named \"" + name + "\"");
        }
    };
    for (const SegmentPlan& s : plan.segments) {
        require(s.node);
    }
    for (const TerminalPlan& t : plan.terminals) {
        require(t.node);
    }
    for (const UnitPlan& u : plan.units) {
        require(u.name);
    }
    if (built.sheet.getNumberOfNodes() != expected) {
        fail(storedPath, "",
             "does not hold the flowsheet of " + source + ": it has "
                 + std::to_string(built.sheet.getNumberOfNodes()) + " nodes, the case "
                 + std::to_string(expected));
    }
    built.nodes = findPlanNodes(built.sheet, plan);
    if (const LinkPlan* refused = connectNodes(built.sheet, plan, built.nodes)) {
        fail(storedPath, "",
             "does not hold the flowsheet of " + source + ": \"" + refused->from
                 + "\" cannot be connected to \"" + refused->to + "\"");
    }
    CaseResult result = collectResults(built.nodes, model, plan);
    explainUnits(result, built.sheet, model, plan);
    addCostTotals(result, model);
    addTargetComparison(result, model);
    if (!stamp.present) {
        result.warnings.push_back(
            {"",
             "holds no fingerprint of its case (stored by an older henflow); it cannot be "
             "checked against "
                 + source});
    }
    return result;
}

}  // namespace henflow::app
