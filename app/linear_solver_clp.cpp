// The COIN-OR CLP binding of the linear solver interface (Debian: coinor-libclp-dev). Built
// into the case layer when CMake finds CLP (HENFLOW_HAVE_CLP); otherwise the case layer has no
// solver and makeLinearSolver gives null.
#include "app/linear_solver.h"

#if HENFLOW_HAVE_CLP

#include <vector>

#include <ClpSimplex.hpp>

#include "app/coin_matrix.h"

namespace henflow::app {

namespace {

class ClpSolver : public LinearSolver {
public:
    std::string name() const override { return "COIN-OR CLP"; }

    LpSolution minimise(const LinearModel& model) const override {
        LpSolution solution;
        const int n = model.columns();
        const CoinPackedMatrix matrix = packedMatrix(model);
        ClpSimplex simplex;
        simplex.setLogLevel(0);
        simplex.loadProblem(matrix, model.columnLower().data(), model.columnUpper().data(),
                            model.cost().data(), model.rowLower().data(), model.rowUpper().data());
        simplex.setOptimizationDirection(1.0);
        simplex.initialSolve();
        if (simplex.isProvenOptimal()) {
            solution.status = LpStatus::Optimal;
            const double* x = simplex.primalColumnSolution();
            solution.x.assign(x, x + n);
            solution.objective = simplex.objectiveValue();
        } else if (simplex.isProvenPrimalInfeasible()) {
            solution.status = LpStatus::Infeasible;
        } else if (simplex.isProvenDualInfeasible()) {
            solution.status = LpStatus::Unbounded;
        }
        return solution;
    }
};

}  // namespace

std::unique_ptr<LinearSolver> makeLinearSolver() { return std::make_unique<ClpSolver>(); }

}  // namespace henflow::app

#else

namespace henflow::app {

std::unique_ptr<LinearSolver> makeLinearSolver() { return nullptr; }

}  // namespace henflow::app

#endif
