// The case layer of the command-line host: reads a case file (streams, a network of units and
// specifications, in JSON), builds the flowsheet through the engine's public interface as a host
// application does, calculates it, and collects, prints, plots and stores the results. The
// `henflow` program and the Python module are thin front ends over these functions.
//
// Usage:
//     using namespace henflow::app;
//     nlohmann::json doc = readCaseFile("case.json");              // throws CaseError
//     CaseResult result = runCase(doc, "case.json", {"out.hfs", "plots"});
//     std::cout << formatReport(result);          // or nlohmann::json(result).dump()
//
// Every error in the user's input (the case file, a stored file, an output path) is a CaseError
// whose text names the file and the field. Nothing is written on error: the stored file and the
// plots appear only after the whole run succeeded.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/results.h"

namespace henflow::app {

//! Bad input: what() is "<file>: <field>: <what is wrong>", without the program's name.
class CaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

//! Optional outputs of a run; an empty path means none.
struct RunOptions {
    std::string savePath;    //!< store the calculated flowsheet in this binary file
    std::string plotDir;     //!< write one temperature-enthalpy profile (SVG) per exchanger here
    std::string reportPath;  //!< write one self-contained HTML report of the run here
};

//! How the calculation loop ended.
struct RunInfo {
    int sweeps = 0;          //!< passes over all units in network order, the last one included
    bool converged = false;  //!< false: the bound on sweeps was reached with values still changing
};

//! The parsed case file. A file that cannot be read, or a JSON syntax error (with its line and
//! column), throws CaseError.
nlohmann::json readCaseFile(const std::string& path);

//! Validates the case, builds and calculates its flowsheet and returns its results (their JSON
//! form is the object that `henflow run --json` prints). `source` names the case in messages.
CaseResult runCase(const nlohmann::json& doc, const std::string& source,
                   const RunOptions& options = {});
//! The same, also telling how the calculation loop ended.
CaseResult runCase(const nlohmann::json& doc, const std::string& source, const RunOptions& options,
                   RunInfo* info);

//! What a run is built on besides its result: the checked case, its network plan and its
//! calculated flowsheet with the host objects behind it. Opaque; deleting it frees them.
struct RunRemains;
struct RunRemainsDeleter {
    void operator()(RunRemains* remains) const;
};
using RunRemainsPtr = std::unique_ptr<RunRemains, RunRemainsDeleter>;

//! The same run, handing the flowsheet and what it rests on to the caller instead of freeing
//! them: a program about to exit may leave a large flowsheet to the operating system rather
//! than free it node by node (the command-line program does so outside sanitizer builds).
CaseResult runCase(const nlohmann::json& doc, const std::string& source, const RunOptions& options,
                   RunInfo* info, RunRemainsPtr& remains);

//! Recalls a flowsheet stored by a run of the same case, rebinds its streams and reconnects it
//! by the case's network, and returns the stored results without recalculating: the same
//! object as the run that stored it. A stored file whose case fingerprint differs from that of
//! `doc` is refused (CaseError naming both); one without a fingerprint is shown, with a warning
//! (for the run as a whole) saying that it could not be checked.
CaseResult showStored(const std::string& storedPath, const nlohmann::json& doc,
                      const std::string& source);

//! The readable tables of a result: exchangers, streams, totals, and cross-pinch loads when the
//! case gives pinch temperatures.
std::string formatReport(const CaseResult& result);

}  // namespace henflow::app
