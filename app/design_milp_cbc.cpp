// The COIN-OR CBC binding of the mixed-integer solver interface (Debian: coinor-libcbc-dev).
// Built into the case layer when CMake finds CBC (HENFLOW_HAVE_CBC); otherwise there is no
// solver and makeMixedIntegerSolver gives null.
#include "app/design_milp.h"

#if HENFLOW_HAVE_CBC

#include <vector>

#include <CbcModel.hpp>
#include <OsiClpSolverInterface.hpp>

#include "app/coin_matrix.h"

namespace henflow::app {

namespace {

class CbcSolver : public MixedIntegerSolver {
public:
    std::string name() const override { return "COIN-OR CBC"; }

    MilpSolution minimise(const MixedIntegerModel& model, const MilpBudget& budget) const override {
        MilpSolution solution;
        const LinearModel& lp = model.lp;
        const int n = lp.columns();
        const CoinPackedMatrix matrix = packedMatrix(lp);
        OsiClpSolverInterface osi;
        osi.messageHandler()->setLogLevel(0);
        osi.loadProblem(matrix, lp.columnLower().data(), lp.columnUpper().data(), lp.cost().data(),
                        lp.rowLower().data(), lp.rowUpper().data());
        for (int j : model.integer) {
            osi.setInteger(j);
        }
        CbcModel cbc(osi);
        cbc.setLogLevel(0);
        cbc.messageHandler()->setLogLevel(0);
        cbc.solver()->messageHandler()->setLogLevel(0);
        cbc.setMaximumNodes(budget.maxNodes);
        cbc.setMaximumSeconds(budget.maxSeconds);
        cbc.setRandomSeed(budget.seed);
        cbc.setNumberThreads(1);
        cbc.branchAndBound();
        if (cbc.bestSolution() != nullptr) {
            solution.x.assign(cbc.bestSolution(), cbc.bestSolution() + n);
            solution.objective = cbc.getObjValue();
            solution.status = cbc.isProvenOptimal() ? MilpStatus::Optimal : MilpStatus::Feasible;
        } else if (cbc.isProvenInfeasible()) {
            solution.status = MilpStatus::Infeasible;
        }
        return solution;
    }
};

}  // namespace

std::unique_ptr<MixedIntegerSolver> makeMixedIntegerSolver() {
    return std::make_unique<CbcSolver>();
}

}  // namespace henflow::app

#else

namespace henflow::app {

std::unique_ptr<MixedIntegerSolver> makeMixedIntegerSolver() { return nullptr; }

}  // namespace henflow::app

#endif
