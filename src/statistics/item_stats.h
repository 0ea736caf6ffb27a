#pragma once
// Item analysis of one test: each item's mean, standard deviation, difficulty and upper-lower
// discrimination, and the test's reliability (Cronbach's alpha), with the verbal rating tables.

#include "foundation/color.h"

#include <QString>
#include <optional>
#include <vector>

namespace fw {

using TItemMatrix = std::vector<std::vector<double>>;

// Sizes of the upper and lower groups: ceil(27 % of the students), in whole numbers.
int ItemGroupSize(int students);

class TBaseStats {
public:
    // Rows 0..N-1: students by descending total, columns 0..K-1 item scores, column K the total;
    // the last row holds the items' points (and 0 under the total).
    TItemMatrix Scores;

    // Empty when alpha has no value: fewer than two items or students, or all totals equal.
    std::optional<double> Reliability;
    std::vector<double> Difficulty;
    std::vector<double> Discrimination;
    std::vector<double> Mean;
    std::vector<double> SD;
    int GroupSize = 0;

    void SetScores(TItemMatrix matrix) { Scores = std::move(matrix); }
    int StudentCount() const { return Scores.empty() ? 0 : int(Scores.size()) - 1; }
    int ItemCount() const { return Scores.empty() || Scores.front().empty() ? 0 : int(Scores.front().size()) - 1; }
    // Fills the result fields from Scores; always true.
    bool Compute();
    // The reliability in a mask ("0.00", "0.##"), or "—" when it has no value.
    QString ReliabilityText(const QString &mask) const;
};

// Colours of the shown values (tolerance rule at the thresholds).
TColor DifficultyColor(double difficulty);          // red below 0.3 or above 0.7, else green
TColor DiscriminationColor(double discrimination);  // green from 0.3, blue from 0.2, red below
TColor ReliabilityColor(const std::optional<double> &reliability);  // green/blue/red; clNone without a value

struct TExplain {
    QString Range;
    QString Rating;
};

const std::vector<TExplain> &ReliabilityRatings();
const std::vector<TExplain> &DifficultyRatings();
const std::vector<TExplain> &DiscriminationRatings();

} // namespace fw
