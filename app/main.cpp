// henflow: the command-line host. Parses the command line and hands over to the case layer.
//
//     henflow run CASE.json [--json] [--save FILE] [--plot DIR] [--report FILE.html]
//     henflow show FILE --case CASE.json [--json]
//     henflow target CASE.json [--json] [--plot DIR] [--dtmin X] [--sweep LO:HI[:STEP]]
//     henflow design CASE.json [--method pinch|superstructure] [--out NETWORK.json] [--json]
//                    [--report FILE.html] [--time-limit S]
//
// Exit status: 0 success; 3 finished with warnings (a unit not balanced and feasible, a
// calculation that stopped at its bound), every output still written; 2 bad input (case file,
// stored file, command line); 1 internal failure. On 1 and 2 nothing is written.
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "app/case.h"
#include "app/design.h"
#include "app/result_json.h"
#include "app/targets.h"

#ifndef HENFLOW_VERSION
#define HENFLOW_VERSION "unknown"
#endif

namespace {

constexpr int kFinishedWithWarnings = 3;
constexpr int kBadInput = 2;
constexpr int kInternalFailure = 1;

constexpr const char* kExitCodes =
    "Exit status: 0 done; 3 done with warnings (a unit not balanced and feasible, each named\n"
    "on standard error; every output is still written); 2 bad input (case file, stored file,\n"
    "command line; nothing written); 1 internal failure (nothing written).\n"
    "The case file format: docs/case-format.md.";

// Freeing at exit. A run's flowsheet, its parsed case and its result are freed node by node
// when their owners go; at the end of the program that is pure cost (about a seventh of a large
// run's time, most of it in the allocator's free), as the operating system takes the whole
// address space back at once. The program therefore leaves them to it (leaveToExit). Builds
// with the sanitizers (HENFLOW_SANITIZE, HENFLOW_FUZZ with clang), whose leak check would
// report them, set HENFLOW_FREE_AT_EXIT and free everything, as every library caller of
// runCase (the Python module, the tests) does.
#ifndef HENFLOW_FREE_AT_EXIT
#define HENFLOW_FREE_AT_EXIT 0
#endif
constexpr bool kFreeAtExit = HENFLOW_FREE_AT_EXIT != 0;

//! Lets go of what the owners hold without freeing it, unless the build frees at exit.
template <class... Owners>
void leaveToExit(Owners&... owners) {
    if constexpr (!kFreeAtExit) {
        (static_cast<void>(owners.release()), ...);
    }
}

void print(const henflow::app::CaseResult& result, bool asJson) {
    if (asJson) {
        // Written as text from the typed result into one buffer sized from the number of
        // units, and handed over in one write.
        std::string text;
        henflow::app::writeResultJson(result, text);
        text += '\n';
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    } else {
        std::cout << henflow::app::formatReport(result);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace henflow::app;
    CLI::App app{"henflow: design and rate a heat exchanger network from a case file"};
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("henflow ") + HENFLOW_VERSION);
    app.require_subcommand(1);

    std::string casePath;
    bool runJson = false;
    RunOptions options;
    CLI::App* run = app.add_subcommand("run", "Build and calculate a case and report it");
    run->add_option("CASE", casePath, "Case file (JSON)")->required();
    run->add_flag("--json", runJson, "Print one JSON object instead of tables");
    run->add_option("--save", options.savePath, "Store the calculated flowsheet in FILE")
        ->option_text("FILE");
    run->add_option("--plot", options.plotDir,
                    "Write each exchanger's temperature-enthalpy profile (SVG) and the grid "
                    "diagram of the network (grid.svg) into DIR")
        ->option_text("DIR");
    run->add_option("--report", options.reportPath,
                    "Write one self-contained HTML report (grid diagram, tables, profiles) to FILE")
        ->option_text("FILE");
    run->footer(kExitCodes);

    std::string storedPath;
    std::string showCase;
    bool showJson = false;
    CLI::App* show =
        app.add_subcommand("show", "Print the results of a stored flowsheet without recalculating");
    show->add_option("FILE", storedPath, "Stored flowsheet (from run --save)")->required();
    show->add_option("--case", showCase, "The case file the flowsheet was calculated from")
        ->required();
    show->add_flag("--json", showJson, "Print one JSON object instead of tables");
    show->footer(kExitCodes);

    std::string targetPath, sweepText;
    bool targetJson = false;
    std::optional<double> targetDtmin;
    TargetOptions targetOptions;
    CLI::App* target = app.add_subcommand(
        "target", "Targets from the stream data: utilities, pinches, curves, area, units, cost");
    target->add_option("CASE", targetPath, "Case file (JSON); it needs no exchangers")->required();
    target->add_flag("--json", targetJson, "Print one JSON object instead of tables");
    target->add_option("--plot", targetOptions.plotDir,
                       "Write the composite curves, the grand composite curve and (with --sweep) "
                       "the cost against ΔTmin (SVG) into DIR");
    target->add_option("--dtmin", targetDtmin, "Minimum approach, instead of design.dtmin");
    target->add_option("--sweep", sweepText,
                       "Total annual cost over ΔTmin from LO to HI in steps of STEP (1 K by "
                       "default), with its optimum");

    std::string designPath, designOut, designMethod = "superstructure";
    bool designJsonOut = false;
    DesignOptions designOptions;
    CLI::App* design = app.add_subcommand(
        "design", "Synthesise a network for the case's streams, certified by the engine");
    design->add_option("CASE", designPath, "Case file (JSON); it needs no exchangers")->required();
    design->add_option("--method", designMethod, "pinch or superstructure (the default)")
        ->check(CLI::IsMember({"pinch", "superstructure"}));
    design->add_option("--out", designOut, "Write the network as a case file to NETWORK.json");
    design->add_flag("--json", designJsonOut, "Print one JSON object instead of tables");
    design->add_option("--report", designOptions.reportPath,
                       "Write the HTML report of the network's run to FILE.html");
    design
        ->add_option("--time-limit", designOptions.timeLimit,
                     "Safety stop in seconds (default 120); budgets decide the result")
        ->check(CLI::PositiveNumber);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kBadInput;
    }

    try {
        if (target->parsed()) {
            targetOptions.dtmin = targetDtmin;
            if (!sweepText.empty()) {
                targetOptions.sweep = parseSweep(sweepText, "--sweep");
            }
            const nlohmann::json result =
                targetCase(readCaseFile(targetPath), targetPath, targetOptions);
            for (const auto& warning : result["warnings"]) {
                std::cerr << "henflow: warning: " << targetPath << ": "
                          << warning.get<std::string>() << '\n';
            }
            if (targetJson) {
                std::cout << result.dump(2) << '\n';
            } else {
                std::cout << formatTargetReport(result);
            }
        } else if (design->parsed()) {
            designOptions.method =
                designMethod == "pinch" ? DesignMethod::Pinch : DesignMethod::Superstructure;
            designOptions.progress = true;
            const DesignOutcome outcome =
                designCase(readCaseFile(designPath), designPath, designOptions);
            if (!designOut.empty()) {
                writeDesignFile(designOut, outcome.network);
            }
            if (designJsonOut) {
                std::cout << designJson(outcome).dump(2) << '\n';
            } else {
                std::cout << formatDesignReport(outcome);
            }
        } else {
            const std::string& source = run->parsed() ? casePath : storedPath;
            // On the heap, to be left to the operating system at exit (leaveToExit).
            auto doc =
                std::make_unique<nlohmann::json>(readCaseFile(run->parsed() ? casePath : showCase));
            RunRemainsPtr remains;
            auto result = std::make_unique<CaseResult>(
                run->parsed() ? runCase(*doc, casePath, options, nullptr, remains)
                              : showStored(storedPath, *doc, showCase));
            print(*result, run->parsed() ? runJson : showJson);
            for (const Warning& w : result->warnings) {
                std::cerr << "henflow: warning: " << source << ": "
                          << (w.unit.empty() ? "" : w.unit + ": ") << w.message << '\n';
            }
            const bool warned = !result->warnings.empty();
            leaveToExit(doc, remains, result);
            if (warned) {
                return kFinishedWithWarnings;
            }
        }
    } catch (const CaseError& e) {
        std::cerr << "henflow: " << e.what() << '\n';
        return kBadInput;
    } catch (const std::exception& e) {
        std::cerr << "henflow: internal error: " << e.what() << '\n';
        return kInternalFailure;
    }
    return 0;
}
