#pragma once
// Matrices of scores and results, and of sheet texts.

#include <QString>
#include <vector>

namespace fw {

using Matrx2 = std::vector<std::vector<double>>;
using MatrxS2 = std::vector<std::vector<QString>>;

} // namespace fw
