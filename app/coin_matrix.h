// The constraint matrix of a linear model in the column-ordered form the COIN-OR solvers load.
// Only the solver adapters include this header (it needs CoinUtils).
#pragma once

#include <map>
#include <utility>
#include <vector>

#include <CoinPackedMatrix.hpp>

#include "app/linear_solver.h"

namespace henflow::app {

//! The model's coefficients as a packed matrix of rows() × columns(). A coefficient set twice
//! is the sum of both, as setCoefficient promises.
inline CoinPackedMatrix packedMatrix(const LinearModel& model) {
    std::map<std::pair<int, int>, double> summed;
    for (const LinearModel::Entry& e : model.entries()) {
        summed[{e.column, e.row}] += e.value;
    }
    std::vector<int> rows, columns;
    std::vector<double> values;
    for (const auto& [at, value] : summed) {
        columns.push_back(at.first);
        rows.push_back(at.second);
        values.push_back(value);
    }
    CoinPackedMatrix matrix(true, rows.data(), columns.data(), values.data(),
                            static_cast<CoinBigIndex>(values.size()));
    matrix.setDimensions(model.rows(), model.columns());
    return matrix;
}

}  // namespace henflow::app
