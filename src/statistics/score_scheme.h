#pragma once
// Score-section schemes and the statistics settings an exam is computed with.

#include "foundation/color.h"
#include "foundation/compare.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace fw {

// One score-section scheme: a full mark, its lines and its sections.
struct TScoreSection {
    int Id = 0;
    double FullScore = 0;
    double LowLine = 0;        // below it: a low score
    double PassLine = 0;       // at or above it: passes
    double ExcellentLine = 0;  // at or above it: excellent
    int SectionCount = 0;
    std::vector<std::array<double, 2>> Bounds;  // per section [lower, upper] as labelled, ascending
    QStringList Labels;
    std::vector<TColor> Colors;

    // The section a score belongs to: from its lower bound up to below the next section's lower
    // bound, the top section up to the full mark (or its upper bound when that is higher); -1 below
    // the first section or above the top. So a half point between two labels (29.5 between "0-29"
    // and "30-59") goes to the lower section.
    int SectionOf(double score) const;
};

struct TStatsSettings {
    std::vector<TScoreSection> ScoreSchemes;
    double LowRatio = 0.2;        // lines of the total as fractions of its full mark
    double PassRatio = 0.6;
    double ExcellentRatio = 0.8;
    int RankSectionSize = 50;     // ranks per rank section; 0 or less means 50

    // Index of the nth (from 1) scheme whose full mark equals fullScore, or -1.
    int FindScheme(double fullScore, int nth = 1) const;
};

// The built-in schemes of 100, 120 and 150 and the default ratios.
TStatsSettings DefaultStatsSettings();

// The program's settings: set once at start (InitScoreSchemes), then only read, from any thread.
// A new exam takes a copy of them.
extern TStatsSettings StatsSettings;
void InitScoreSchemes();

// True when the score belongs to that section of the scheme (SectionOf), by the tolerance rule.
bool InSection(double score, const TScoreSection &scheme, int section);

} // namespace fw
