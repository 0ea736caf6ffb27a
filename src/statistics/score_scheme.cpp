/*
 * Defines the built-in score-section schemes and the global settings, and decides which section of
 * a scheme a score falls in. MakeScheme turns compact section rows into parallel Bounds, Labels
 * and Colors. FindScheme locates a scheme by full mark. SectionOf asks InSection about each
 * section in order and takes the first match.
 */
#include "statistics/score_scheme.h"

#include "foundation/compare.h"

#include <algorithm>

namespace fw {

namespace {

constexpr TColor kFuchsia = 0xFF00FF, kRed = 0x0000FF, kYellow = 0x00FFFF, kGreen = 0x008000,
                 kLime = 0x00FF00, kTeal = 0x808000, kBlue = 0xFF0000, kMaroon = 0x000080,
                 kNavy = 0x800000;

struct SectionDef {
    int low, high;
    const char *label;
    TColor color;
};

TScoreSection MakeScheme(int id, double full, double low, double pass, double excellent,
                         std::initializer_list<SectionDef> sections)
{
    TScoreSection s;
    s.Id = id;
    s.FullScore = full;
    s.LowLine = low;
    s.PassLine = pass;
    s.ExcellentLine = excellent;
    // Bounds, Labels and Colors stay index-aligned, one entry per section row.
    for (const SectionDef &d : sections) {
        s.Bounds.push_back({double(d.low), double(d.high)});
        s.Labels << QString::fromLatin1(d.label);
        s.Colors.push_back(d.color);
    }
    s.SectionCount = int(s.Bounds.size());
    return s;
}

} // namespace

// Filled at static initialisation; InitScoreSchemes resets it to the same defaults.
TStatsSettings StatsSettings = DefaultStatsSettings();

int TStatsSettings::FindScheme(double fullScore, int nth) const
{
    for (int i = 0; i < int(ScoreSchemes.size()); ++i)
        if (SameValue(ScoreSchemes[i].FullScore, fullScore) && --nth == 0)
            return i;
    return -1;
}

bool InSection(double score, const TScoreSection &scheme, int section)
{
    // Guards against a SectionCount larger than the stored bounds.
    const int count = std::min<int>(scheme.SectionCount, int(scheme.Bounds.size()));
    if (section < 0 || section >= count || GreaterValue(scheme.Bounds[std::size_t(section)][0], score))
        return false;
    // A lower section ends just below the next section's lower bound, so in the 100 scheme 29.5
    // falls in "0-29".
    if (section + 1 < count)
        return LessValue(score, scheme.Bounds[std::size_t(section) + 1][0]);
    // The top section reaches the full mark, so 100 is in "100" and 100.5 is in no section.
    return !GreaterValue(score, std::max(scheme.Bounds[std::size_t(section)][1], scheme.FullScore));
}

int TScoreSection::SectionOf(double score) const
{
    for (int i = 0; i < SectionCount; ++i)
        if (InSection(score, *this, i))
            return i;
    return -1;
}

TStatsSettings DefaultStatsSettings()
{
    TStatsSettings s;
    // Each scheme's lines are 20 %, 60 % and 80 % of its full mark, the same fractions as the
    // default ratios.
    s.ScoreSchemes = {
        MakeScheme(1, 100, 20, 60, 80,
                   {{0, 29, "0-29", kFuchsia}, {30, 59, "30-59", kRed}, {60, 69, "60-69", kYellow}, {70, 79, "70-79", kGreen},
                    {80, 89, "80-89", kLime}, {90, 99, "90-99", kTeal}, {100, 100, "100", kBlue}}),
        MakeScheme(2, 120, 24, 72, 96,
                   {{0, 30, "0-30", kFuchsia}, {31, 50, "31-50", kMaroon}, {51, 71, "51-71", kRed}, {72, 95, "72-95", kYellow},
                    {96, 110, "96-110", kLime}, {111, 119, "111-119", kTeal}, {120, 120, "120", kBlue}}),
        MakeScheme(3, 150, 30, 90, 120,
                   {{0, 49, "0-49", kFuchsia}, {50, 89, "50-89", kMaroon}, {90, 99, "90-99", kRed}, {100, 109, "100-109", kYellow},
                    {110, 119, "110-119", kGreen}, {120, 129, "120-129", kLime}, {130, 139, "130-139", kTeal}, {140, 149, "140-149", kNavy},
                    {150, 150, "150", kBlue}}),
    };
    return s;
}

void InitScoreSchemes()
{
    StatsSettings = DefaultStatsSettings();
}

} // namespace fw
