#pragma once
// The test-sample generator: an item template (item numbers, full scores, kinds), the settings of a
// run, the simulated examinees and the sample sheet they are written to.

#include "foundation/random.h"
#include "sheet/sheet.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace fw {

enum TItemKind { ikSingleChoice = 1, ikMultipleChoice = 2, ikSubjective = 3 };

struct TSampleData {
    int Count = 0;
    QString Prefix;
    int ItemCount = 0;
    std::vector<int> FullScores;
    std::vector<int> Kinds;
    std::array<double, 4> Difficulty{};   // overall, single choice, multiple choice, subjective
    bool Sorted = true;
};

struct TResultData {
    std::vector<int> Scores;
    std::int64_t Total = 0;
};

// What the settings panel holds when a run starts.
struct TSampleInput {
    QString CountText;
    QString Prefix;
    std::array<int, 4> Positions{};   // slider positions 0..100
    bool Sorted = true;
};

inline constexpr int kMaxSampleCount = 100000;
inline constexpr std::int64_t kMaxSampleCells = 3000000;

// The built-in template "150分25题模板": 16 single-choice items of 3 points, then 9 subjective items.
void LoadBuiltInTemplate(TSheet &sheet);

// True when every cell of the sheet holds, once trimmed, a non-empty run of digits.
bool TemplateCellsAreDigits(const TSheet &sheet);

// Checks the template and the settings; on success fills settings. Bad cells turn red (the red of
// an earlier check is removed first) and are all listed; message is the trimmed text to show.
bool ValidateTemplate(TSheet &sheet, const TSampleInput &input, TSampleData &settings, QString &message);

// One examinee: a draw decides the branch, then one or two draws per item.
TResultData GenerateExaminee(const TSampleData &settings, IUniformRandom &random);
// Every examinee in output order: highest total first (equal totals in generation order) when
// sorted, else generation order.
std::vector<TResultData> GenerateSample(const TSampleData &settings, IUniformRandom &random);

// The sample sheet: "考号" and "n~s" headings in row 0, the prefixed labels in column 0.
void WriteSampleSheet(TSheet &sheet, const TSampleData &settings, const std::vector<TResultData> &sample);

} // namespace fw
