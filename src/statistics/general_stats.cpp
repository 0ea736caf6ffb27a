/*
 * Computes one entry's statistics (the whole grade or one class) from its sheet rows. The score
 * cells are parsed into a row-major grid, each row is totalled, and students are ranked by total.
 * Each subject's present scores are then ranked, given standard scores, and counted against the
 * scheme's lines, sections and stems. Compute needs its steps in order: BeginCompute fills the
 * buffers (row totals, ByTotal, StudentOfRow, an empty row copy, RowZ), FillStudents and the
 * subjects read them, and EndCompute sums RowZ into each student. Section members are kept as walk
 * places and ranges in shared data, joined into text only when first asked for.
 */
#include "statistics/general_stats.h"

#include "foundation/compare.h"
#include "foundation/large_blocks.h"
#include "foundation/number_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

namespace fw {

namespace {

// The statistics of a subject dropped, its identity kept.
TSubject FreshSubject(const TSubject &s, const TStatsSettings &settings)
{
    TSubject fresh;
    fresh.Name = s.Name;
    fresh.Teacher = s.Teacher;
    fresh.FullScore = s.FullScore;
    fresh.SchemeIndex = s.SchemeIndex;
    // An index outside the settings' schemes leaves the subject with no sections or stems, and
    // ComputeSubject then finds no scheme for it.
    if (s.SchemeIndex >= 0 && s.SchemeIndex < int(settings.ScoreSchemes.size()))
        fresh.SetScheme(s.SchemeIndex, settings.ScoreSchemes[std::size_t(s.SchemeIndex)]);
    return fresh;
}

double PercentileRank(int rank, std::size_t n)
{
    // Midpoint percentile: with n = 100, rank 1 gives 100 - 50/100 = 99.5 and rank 100 gives 0.5.
    // Callers pass n > 0.
    return 100.0 - (100.0 * rank - 50.0) / double(n);
}

// Cell i of a row, or an empty text past its end (no copy, no reference count).
const QString &CellAt(const QStringList &cells, int i)
{
    // Returned by reference, so the empty text must outlive the call; a static does.
    static const QString empty;
    return i >= 0 && i < cells.size() ? cells.at(i) : empty;
}

// Info cell i of a row: an empty text for a column from the first subject on.
const QString &InfoAt(const QStringList &cells, int i, int infoColumns)
{
    static const QString empty;
    // infoColumns is FirstScoreColumn, so a name or class column set at or past the first subject
    // reads as empty.
    return i < infoColumns ? CellAt(cells, i) : empty;
}

// The score at place p of the walk: the run holding p, found from run (the run of an earlier place).
double WalkScore(const TSectionMembers::TData &d, int p, std::size_t &run)
{
    // WalkRuns holds (first walk place, score) pairs in walk order. The search resumes from the
    // cached run and only resets when p lies before it, so increasing places cost one forward
    // scan. Example: runs {(0,50),(3,60),(5,70)} with p = 4 give run 1 and score 60.
    if (run >= d.WalkRuns.size() || d.WalkRuns[run].first > p)
        run = 0;
    while (run + 1 < d.WalkRuns.size() && d.WalkRuns[run + 1].first <= p)
        ++run;
    return d.WalkRuns[run].second;
}

// The members of one section, each as name(score) (withClass: preceded by its class name), joined
// by "," in one allocation.
QString JoinMembers(const TSectionMembers::TData &d, const std::vector<std::pair<int, int>> &ranges,
                    bool withClass, std::unordered_map<double, QString> &scoreTexts)
{
    static const QString scoreMask = QStringLiteral("0.#");
    const std::vector<QStringList> &rows = *d.Rows;
    // Each member adds its parts plus 3 characters ("(", ")" and ","); starting at -1 drops the
    // comma the first member lacks. "Li(90),Wang(85.5)" measures (2+2+3) + (4+4+3) - 1 = 17. With
    // no members the length stays -1.
    qsizetype length = -1;
    std::size_t run = 0;
    for (const auto &[begin, end] : ranges) {
        for (int p = begin; p < end; ++p) {
            const double score = WalkScore(d, p, run);
            const QStringList &cells = rows[std::size_t(d.WalkRows[std::size_t(p)])];
            // Each distinct score is formatted once and cached across every section of the call,
            // so the second pass's find always hits.
            auto text = scoreTexts.find(score);
            if (text == scoreTexts.end())
                text = scoreTexts.emplace(score, FormatFloat(scoreMask, score)).first;
            length += InfoAt(cells, d.NameColumn, d.InfoColumns).size() + text->second.size() + 3
                + (withClass ? InfoAt(cells, d.ClassColumn, d.InfoColumns).size() : 0);
        }
    }
    if (length <= 0)
        return QString();
    // Filled exactly by the second pass, which writes the same parts that the first pass measured.
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    auto put = [&out](const QString &part) { out = std::copy(part.cbegin(), part.cend(), out); };
    bool first = true;
    run = 0;
    for (const auto &[begin, end] : ranges) {
        for (int p = begin; p < end; ++p) {
            const double score = WalkScore(d, p, run);
            const QStringList &cells = rows[std::size_t(d.WalkRows[std::size_t(p)])];
            if (!first)
                *out++ = QLatin1Char(',');
            first = false;
            if (withClass)
                put(InfoAt(cells, d.ClassColumn, d.InfoColumns));
            put(InfoAt(cells, d.NameColumn, d.InfoColumns));
            *out++ = QLatin1Char('(');
            put(scoreTexts.find(score)->second);
            *out++ = QLatin1Char(')');
        }
    }
    return text;
}

// Median and quartile deviation of values sorted highest first.
void Quantiles(const std::vector<double> &v, double &median, double &quartileDeviation)
{
    const std::size_t n = v.size();
    // v is sorted highest first, so q1 below is the upper quartile and the deviation is not
    // negative. For n = 8, q1 = (v[1]+v[2])/2 and q3 = (v[5]+v[6])/2. For n = 10, v[2] and v[7]
    // are used. With n = 1 it is 0. n must be above 0.
    median = n % 2 ? v[(n + 1) / 2 - 1] : (v[n / 2 - 1] + v[n / 2]) / 2;
    if (n % 4) {
        quartileDeviation = (v[std::size_t(0.25 * double(n))] - v[std::size_t(0.75 * double(n))]) / 2;
    } else {
        const double q1 = (v[n / 4 - 1] + v[n / 4]) / 2;
        const double q3 = (v[3 * n / 4 - 1] + v[3 * n / 4]) / 2;
        quartileDeviation = (q1 - q3) / 2;
    }
}

} // namespace

void TSubject::SetScheme(int index, const TScoreSection &scheme)
{
    SchemeIndex = index;
    // Counts restart at zero, and both member views share one fresh data block with no rows, so
    // their texts are empty until a compute. Stems cover whole tens: a full score of 150 gives 16
    // stems, 0 to 15.
    SectionCounts.assign(std::size_t(scheme.SectionCount), 0);
    auto members = std::make_shared<TSectionMembers::TData>();
    members->SectionCount = scheme.SectionCount;
    SectionNames = TSectionMembers(members, false);
    SectionNamesWithClass = TSectionMembers(members, true);
    SectionMembers.assign(std::size_t(scheme.SectionCount), {});
    StemLeaf.StemCount = int(scheme.FullScore) / 10 + 1;
    StemLeaf.LeafCounts.assign(std::size_t(StemLeaf.StemCount), 0);
    StemLeaf.Leaves = QStringList(StemLeaf.StemCount, QString());
}

void TGeneralStats::SetSubjectCount(int n)
{
    SubjectCount = n;
    // Every subject is replaced by a default one, names and schemes included.
    Subjects.assign(std::size_t(n), TSubject());
}

void TGeneralStats::ReadScores()
{
    // Row r's subject k is at r * stride + k. A missing or unparsable cell is NaN, which marks the
    // score as absent everywhere below. A negative SubjectCount gives an empty grid.
    const std::size_t stride = std::size_t(std::max(SubjectCount, 0));
    RowScores.assign(Rows.size() * stride, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t r = 0; r < Rows.size(); ++r)
        for (std::size_t k = 0; k < stride; ++k)
            RowScores[r * stride + k] = ScoreOfText(CellAt(Rows[r], FirstScoreColumn + int(k)));
}

void TGeneralStats::Compute(const TStatsSettings &settings)
{
    // Fresh buffers on each call; the other overload lets a caller reuse their allocations.
    TComputeBuffers buffers;
    Compute(settings, buffers);
}

void TGeneralStats::Compute(const TStatsSettings &settings, TComputeBuffers &buffers)
{
    // FillStudents needs ByTotal and Totals from BeginCompute. ShareRows fills the row copy whose
    // pointer every subject's member data keeps. EndCompute needs RowZ from every subject, then
    // drops the buffer's own hold on the rows.
    BeginCompute(settings, buffers);
    MakeStudents();
    FillStudents(0, Students.size(), buffers);
    ShareRows(buffers);
    for (std::size_t k = 0; k < ComputedSubjects(); ++k)
        ComputeSubject(k, settings, buffers.Subject, buffers);
    EndCompute(buffers);
}

std::size_t TGeneralStats::ComputedSubjects() const
{
    // Guards against SubjectCount and the Subjects vector disagreeing.
    return std::min(std::size_t(std::max(SubjectCount, 0)), Subjects.size());
}

void TGeneralStats::BeginCompute(const TStatsSettings &settings, TComputeBuffers &buffers)
{
    for (TSubject &s : Subjects)
        s = FreshSubject(s, settings);
    Total = TSubject();
    RankSectionCounts.clear();
    MeanSum = 0;
    // Starting bounds; EndCompute moves each one only where some student's ZSum lies beyond it.
    MinZSum = 3.0;
    MaxZSum = -3.0;
    StudentCount = int(Rows.size());
    const std::size_t stride = std::size_t(std::max(SubjectCount, 0));
    const std::size_t subjectCount = std::min(stride, Subjects.size());
    // The grid is parsed only when its size does not fit the rows, so scores already read for
    // these rows are kept.
    if (RowScores.size() != Rows.size() * stride)
        ReadScores();

    // Example: a total full score of 750 and a PassRatio of 0.6 put the pass line at 450.
    const double lowLine = TotalFullScore * settings.LowRatio;
    const double passLine = TotalFullScore * settings.PassRatio;
    const double excellentLine = TotalFullScore * settings.ExcellentRatio;

    // One pass over the rows, in sheet order: the subjects' sums and extremes and each row's total.
    std::vector<std::pair<double, int>> &totals = buffers.Totals;
    ReserveLarge(totals, Rows.size());
    totals.assign(Rows.size(), {0.0, 0});
    Total.FullScore = TotalFullScore;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        auto &[rowTotal, rowCount] = totals[r];
        const double *rowScores = RowScores.data() + r * stride;
        for (std::size_t k = 0; k < subjectCount; ++k) {
            TSubject &s = Subjects[k];
            // Minima start at the full score on the first row so that any lower present score
            // replaces them.
            if (r == 0)
                s.Min = s.FullScore;
            const double score = rowScores[k];
            if (std::isnan(score))
                continue;
            rowTotal += score;
            ++rowCount;
            ++s.Count;
            s.Sum += score;
            if (GreaterValue(score, s.Max))
                s.Max = score;
            if (LessValue(score, s.Min))
                s.Min = score;
        }
        // Every row counts toward the total's figures, even one with no present score (its total
        // is 0).
        if (r == 0)
            Total.Min = TotalFullScore;
        ++Total.Count;
        if (GreaterValue(rowTotal, Total.Max))
            Total.Max = rowTotal;
        if (LessValue(rowTotal, Total.Min))
            Total.Min = rowTotal;
        if (LessValue(rowTotal, lowLine))
            ++Total.LowCount;
        if (GreaterOrSame(rowTotal, passLine))
            ++Total.PassCount;
        if (GreaterOrSame(rowTotal, excellentLine))
            ++Total.ExcellentCount;
    }

    // Students by total, highest first; ties keep the sheet order.
    std::vector<TRankItem> &byTotal = buffers.ByTotal;
    ReserveLarge(byTotal, Rows.size());
    byTotal.resize(Rows.size());
    // Id is the sheet row and Value its total. After ranking, StudentOfRow maps a row to its place
    // in ByTotal, which is also its index in Students.
    for (std::size_t r = 0; r < Rows.size(); ++r)
        byTotal[r] = {int(r), totals[r].first, 0};
    RankDescending(byTotal, buffers.Scratch);
    std::vector<int> &studentOfRow = buffers.StudentOfRow;
    ReserveLarge(studentOfRow, Rows.size());
    studentOfRow.resize(Rows.size());
    for (std::size_t p = 0; p < byTotal.size(); ++p)
        studentOfRow[std::size_t(byTotal[p].Id)] = int(p);
    // A new copy each compute, so member data from an earlier compute keep the rows they were
    // built on.
    buffers.SharedRows = std::make_shared<std::vector<QStringList>>();
    buffers.RowZ.resize(subjectCount);
}

void TGeneralStats::MakeStudents()
{
    // Cleared first, so every student starts from a default TScore.
    Students.clear();
    Students.resize(Rows.size());
}

void TGeneralStats::FillStudents(std::size_t from, std::size_t to, const TComputeBuffers &buffers)
{
    const std::size_t stride = std::size_t(std::max(SubjectCount, 0));
    const std::size_t subjectCount = ComputedSubjects();
    const std::vector<TRankItem> &byTotal = buffers.ByTotal;
    const std::vector<std::pair<double, int>> &totals = buffers.Totals;
    // Fills places [from, to) from read-only inputs, so disjoint ranges can be filled apart.
    // Students[p] is the p-th highest total. An absent score is stored as -1, and the average is
    // left as is when the row has no present score.
    to = std::min(to, Students.size());
    for (std::size_t p = from; p < to; ++p) {
        const std::size_t r = std::size_t(byTotal[p].Id);
        TScore &st = Students[p];
        st.Row = int(r);
        st.Info = Rows[r];
        st.Scores.assign(subjectCount, -1.0);
        const double *rowScores = RowScores.data() + r * stride;
        for (std::size_t k = 0; k < subjectCount; ++k)
            if (!std::isnan(rowScores[k]))
                st.Scores[k] = rowScores[k];
        st.Total = totals[r].first;
        st.Count = totals[r].second;
        if (st.Count > 0)
            st.Average = st.Total / st.Count;
        st.Rank = byTotal[p].Rank;
        st.PercentileRank = PercentileRank(st.Rank, byTotal.size());
    }
}

void TGeneralStats::ShareRows(TComputeBuffers &buffers) const
{
    ReserveLarge(*buffers.SharedRows, Rows.size());
    buffers.SharedRows->assign(Rows.begin(), Rows.end());
}

void TGeneralStats::EndCompute(TComputeBuffers &buffers)
{
    const std::size_t subjectCount = ComputedSubjects();
    const std::size_t rows = Rows.size();
    // Standard-score sums, subject by subject (absent scores add nothing).
    for (std::size_t r = 0; r < rows; ++r) {
        double sum = 0;
        for (std::size_t k = 0; k < subjectCount; ++k) {
            // Rows absent in a subject keep NaN there and add nothing.
            const double z = buffers.RowZ[k][r];
            if (!std::isnan(z))
                sum += z;
        }
        Students[std::size_t(buffers.StudentOfRow[r])].ZSum = sum;
    }
    buffers.SharedRows.reset();

    // MeanSum adds the subject means, so Total.Mean is their average, not the mean row total:
    // means 80, 70 and 90 give a MeanSum of 240 and a Total.Mean of 80.
    if (StudentCount > 0)
        for (std::size_t k = 0; k < subjectCount; ++k)
            MeanSum += Subjects[k].Mean;
    if (Total.Count > 0) {
        Total.LowRate = double(Total.LowCount) / Total.Count;
        Total.PassRate = double(Total.PassCount) / Total.Count;
        Total.ExcellentRate = double(Total.ExcellentCount) / Total.Count;
        Total.Sum = MeanSum;
        if (SubjectCount > 0)
            Total.Mean = MeanSum / SubjectCount;
        Total.CompositeScore = fw::CompositeScore(Total.Mean, Total.PassRate, Total.ExcellentRate);
    }
    for (const TScore &st : Students) {
        if (GreaterValue(st.ZSum, MaxZSum))
            MaxZSum = st.ZSum;
        if (LessValue(st.ZSum, MinZSum))
            MinZSum = st.ZSum;
    }
}

void TGeneralStats::ComputeSubject(std::size_t k, const TStatsSettings &settings, TSubjectBuffers &buffers,
                                   TComputeBuffers &entry)
{
    const std::vector<int> &studentOfRow = entry.StudentOfRow;
    std::vector<double> &rowZ = entry.RowZ[k];
    ReserveLarge(rowZ, Rows.size());
    // NaN stays for rows without this subject's score; EndCompute skips them.
    rowZ.assign(Rows.size(), std::numeric_limits<double>::quiet_NaN());
    TSubject &s = Subjects[k];
    const TScoreSection *scheme = s.SchemeIndex >= 0 && s.SchemeIndex < int(settings.ScoreSchemes.size())
        ? &settings.ScoreSchemes[std::size_t(s.SchemeIndex)]
        : nullptr;
    // Safe without the max in BeginCompute because k is below ComputedSubjects.
    const std::size_t stride = std::size_t(SubjectCount);

    // The subject's present scores in sheet order, ranked.
    std::vector<TRankItem> &items = buffers.Items;
    items.clear();
    // s.Count, from BeginCompute, is the number of present scores and so the size items reach.
    ReserveLarge(items, std::size_t(s.Count));
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const double score = RowScores[r * stride + k];
        if (!std::isnan(score))
            items.push_back({int(r), score, 0});
    }
    const std::size_t n = items.size();
    RankDescending(items, buffers.Scratch);
    std::vector<double> &v = buffers.Values;
    ReserveLarge(v, n);
    v.resize(n);
    ReserveLarge(s.Scores, n);
    s.Scores.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        v[p] = items[p].Value;
        // Each entry names the student through StudentOfRow, so s.Scores refers to Students, not
        // to sheet rows.
        s.Scores[p] = {studentOfRow[std::size_t(items[p].Id)], items[p].Value, 0, items[p].Rank,
                       PercentileRank(items[p].Rank, n)};
    }
    if (n > 0) {
        s.Mean = s.Sum / double(n);
        // With fewer than two scores the moments keep the values FreshSubject left them.
        if (n >= 2)
            Moment(v, s.Moments);
    }
    const double sd = s.Moments.StdDev;

    // Ascending walk: groups of equal scores from the lowest up, each group in sheet order. Lines,
    // sections and stems are tested once for each run of one score.
    const int sections = scheme ? std::min<int>(scheme->SectionCount, int(s.SectionCounts.size())) : 0;
    auto members = std::make_shared<TSectionMembers::TData>();
    members->SectionCount = int(s.SectionNames.size());
    members->ClassColumn = ClassColumn;
    members->NameColumn = NameColumn;
    members->InfoColumns = FirstScoreColumn;
    members->Rows = entry.SharedRows;
    std::vector<int> &walkRows = members->WalkRows;
    ReserveLarge(walkRows, n);
    members->Ranges.resize(std::size_t(members->SectionCount));
    const int memberSections = std::min(sections, members->SectionCount);
    std::vector<std::array<int, 3>> &runs = buffers.Runs;
    runs.clear();
    const double mean = s.Mean;
    double minZ = s.MinZ, maxZ = s.MaxZ;
    // The walk takes rank groups from the end of the descending list, so lowest first. Inside a
    // group it goes forward, and runs split wherever the exact score changes. Scores 90, 85, 85,
    // 70 (ranks 1, 2, 2, 4) give runs {3,4,0}, {1,3,1} and {0,1,3}: 70 at walk place 0, the two
    // 85s at 1 and 2, 90 at 3.
    for (std::size_t end = n; end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && s.Scores[begin - 1].Rank == s.Scores[end - 1].Rank)
            --begin;
        for (std::size_t p = begin; p < end;) {
            const double x = s.Scores[p].Score;
            std::size_t q = p + 1;
            while (q < end && s.Scores[q].Score == x)
                ++q;
            runs.push_back({int(p), int(q), int(walkRows.size())});
            members->WalkRuns.emplace_back(int(walkRows.size()), x);
            for (std::size_t i = p; i < q; ++i) {
                TSubjectScore &ss = s.Scores[i];
                // With a zero deviation, Z keeps the value it was given when s.Scores was filled.
                // Otherwise, with a mean of 70 and a deviation of 10, a score of 85 gets z = 1.5.
                if (!IsZeroValue(sd)) {
                    const double z = (x - mean) / sd;
                    ss.Z = z;
                    if (GreaterValue(z, maxZ))
                        maxZ = z;
                    if (LessValue(z, minZ))
                        minZ = z;
                }
                const int row = items[i].Id;
                rowZ[row] = ss.Z;
                walkRows.push_back(row);
            }
            p = q;
        }
        end = begin;
    }
    s.MinZ = minZ;
    s.MaxZ = maxZ;

    // Per stem, how many scores end in each digit; the leaf texts are built from this below.
    buffers.LeafDigits.assign(std::size_t(std::max(s.StemLeaf.StemCount, 0)), {});
    std::vector<std::array<int, 10>> &leafDigits = buffers.LeafDigits;
    // Per run, the section it belongs to (-1: none).
    std::vector<int> &runSections = buffers.RunSections;
    runSections.assign(runs.size(), -1);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto &[p, q, walkBegin] = runs[r];
        const double x = s.Scores[std::size_t(p)].Score;
        const int runLength = q - p;
        if (scheme) {
            // Lines are tested once per run and the whole run is counted.
            if (LessValue(x, scheme->LowLine))
                s.LowCount += runLength;
            if (GreaterOrSame(x, scheme->PassLine))
                s.PassCount += runLength;
            if (GreaterOrSame(x, scheme->ExcellentLine))
                s.ExcellentCount += runLength;
        }
        if (const int i = scheme ? scheme->SectionOf(x) : -1; i >= 0 && i < sections) {
            s.SectionCounts[std::size_t(i)] += runLength;
            runSections[r] = i;
            if (i < memberSections) {
                auto &ranges = members->Ranges[std::size_t(i)];
                // Runs of one section that follow each other in the walk merge: places [0,2) and
                // then [2,5) become one range [0,5).
                if (!ranges.empty() && ranges.back().second == walkBegin)
                    ranges.back().second += runLength;
                else
                    ranges.emplace_back(walkBegin, walkBegin + runLength);
            }
        }
        // Rounded half up: 87.5 becomes 88, which is stem 8 with leaf 8. Negative scores, and
        // scores past the last stem, go in no stem.
        const std::int64_t whole = RoundHalfUp(x);
        const std::int64_t stem = whole / 10;
        if (whole >= 0 && stem < s.StemLeaf.StemCount) {
            s.StemLeaf.LeafCounts[std::size_t(stem)] += runLength;
            leafDigits[std::size_t(stem)][std::size_t(whole % 10)] += runLength;
        }
    }
    // Each section's members, lowest score first: its runs in walk order.
    s.SectionMembers.assign(std::size_t(members->SectionCount), {});
    const int listed = std::min(sections, int(s.SectionMembers.size()));
    std::vector<int *> &out = buffers.MemberOut;
    out.resize(std::size_t(std::max(listed, 0)));
    for (int i = 0; i < listed; ++i) {
        std::vector<int> &list = s.SectionMembers[std::size_t(i)];
        ReserveLarge(list, std::size_t(s.SectionCounts[std::size_t(i)]));
        list.resize(std::size_t(s.SectionCounts[std::size_t(i)]));
        out[std::size_t(i)] = list.data();
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const int i = runSections[r];
        if (i < 0 || i >= listed)
            continue;
        const int p = runs[r][0], q = runs[r][1];
        int *&next = out[std::size_t(i)];
        std::iota(next, next + (q - p), p);
        next += q - p;
    }
    // New views over the new data; the joined texts are built on first use.
    s.SectionNames = TSectionMembers(members, false);
    s.SectionNamesWithClass = TSectionMembers(members, true);
    // The walk is ascending, so each stem's leaves are its digits in ascending order.
    for (int stem = 0; stem < s.StemLeaf.StemCount; ++stem) {
        const int count = s.StemLeaf.LeafCounts[std::size_t(stem)];
        if (count == 0)
            continue;
        // The string's length is the stem's count. Scores 81, 85 and 85 give stem 8 the leaves
        // "155".
        QString leaves(count, Qt::Uninitialized);
        QChar *out = leaves.data();
        for (int digit = 0; digit < 10; ++digit)
            out = std::fill_n(out, leafDigits[std::size_t(stem)][std::size_t(digit)], QLatin1Char(char('0' + digit)));
        s.StemLeaf.Leaves[stem] = std::move(leaves);
    }
    if (n > 0) {
        // Rates are shares of the present scores, not of all rows.
        s.LowRate = double(s.LowCount) / double(n);
        s.PassRate = double(s.PassCount) / double(n);
        s.ExcellentRate = double(s.ExcellentCount) / double(n);
        s.CompositeScore = fw::CompositeScore(s.Mean, s.PassRate, s.ExcellentRate);
    }

    FindModes(v, s.Mode);
    if (n > 0)
        Quantiles(v, s.Median, s.QuartileDeviation);
    if (!IsZeroValue(s.Mean))
        s.VariationCoefficient = sd / s.Mean;
    // Difficulty divides by the scheme's full score, not the subject's.
    if (scheme && !IsZeroValue(scheme->FullScore))
        s.Difficulty = s.Mean / scheme->FullScore;
}

// Score lists and section members.

TScoreList::TScoreList(std::initializer_list<double> values)
{
    // A list is stored inline up to kInline values and in a heap block past that.
    Reserve(values.size());
    for (double v : values)
        push_back(v);
}

TScoreList &TScoreList::operator=(const TScoreList &other)
{
    if (this == &other)
        return *this;
    // Reserve only grows, so copying a shorter list keeps the larger block.
    Reserve(other.Size);
    std::copy(other.begin(), other.end(), data());
    Size = other.Size;
    return *this;
}

TScoreList &TScoreList::operator=(TScoreList &&other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    // A heap block is taken over and other falls back to inline storage; inline values are copied.
    if (other.OnHeap()) {
        Heap = other.Heap;
        Capacity = other.Capacity;
        other.Capacity = kInline;
    } else {
        std::copy(other.Inline, other.Inline + other.Size, Inline);
    }
    Size = other.Size;
    other.Size = 0;
    return *this;
}

void TScoreList::Reserve(std::size_t n)
{
    if (n <= Capacity)
        return;
    // The new block holds exactly n values. The old values are copied before Release frees the old
    // block.
    double *block = new double[n];
    std::copy(begin(), end(), block);
    Release();
    Heap = block;
    Capacity = std::uint32_t(n);
}

void TScoreList::Release()
{
    if (OnHeap())
        delete[] Heap;
    Capacity = kInline;
}

void TScoreList::assign(std::size_t n, double value)
{
    Reserve(n);
    std::fill_n(data(), n, value);
    Size = std::uint32_t(n);
}

void TScoreList::push_back(double value)
{
    if (Size == Capacity)
        Reserve(std::size_t(Capacity) * 2);
    data()[Size++] = value;
}

TRankSectionCounts::TRankSectionCounts(std::initializer_list<int> counts)
{
    // Only nonzero counts are stored, as (section, count) pairs in section order; Size is the
    // logical length.
    for (int c : counts) {
        if (c != 0)
            Filled.emplace_back(int(Size), c);
        ++Size;
    }
}

void TRankSectionCounts::assign(std::size_t n, int zero)
{
    Filled.clear();
    // With zero == 0 nothing is stored, since absent sections read as 0.
    if (zero != 0)
        for (std::size_t i = 0; i < n; ++i)
            Filled.emplace_back(int(i), zero);
    Size = n;
}

// Where section i's entry is or would go; students come in section order, so the last entry
// is tried first.
std::size_t TRankSectionCounts::Locate(std::size_t i) const
{
    // Filled {(2,5),(7,1)} gives Locate(7) = 1 and Locate(9) = 2 through the fast path, and
    // Locate(4) = 1 through the binary search.
    if (!Filled.empty() && std::size_t(Filled.back().first) <= i)
        return Filled.size() - (std::size_t(Filled.back().first) == i ? 1 : 0);
    return std::size_t(std::lower_bound(Filled.begin(), Filled.end(), int(i),
                                        [](const std::pair<int, int> &f, int section) { return f.first < section; })
                       - Filled.begin());
}

void TRankSectionCounts::Add(std::size_t i)
{
    const std::size_t at = Locate(i);
    // Insertion at Locate's place keeps Filled in section order.
    if (at < Filled.size() && std::size_t(Filled[at].first) == i)
        ++Filled[at].second;
    else
        Filled.insert(Filled.begin() + std::ptrdiff_t(at), {int(i), 1});
}

int TRankSectionCounts::operator[](std::size_t i) const
{
    const std::size_t at = Locate(i);
    // An unstored section reads as 0; only at checks i against Size.
    return at < Filled.size() && std::size_t(Filled[at].first) == i ? Filled[at].second : 0;
}

int TRankSectionCounts::at(std::size_t i) const
{
    if (i >= Size)
        throw std::out_of_range("TRankSectionCounts::at");
    return (*this)[i];
}

qsizetype TSectionMembers::size() const
{
    // A view with no data has no sections.
    return Data ? Data->SectionCount : 0;
}

const QString &TSectionMembers::at(qsizetype i) const
{
    return Texts().at(i);
}

const QStringList &TSectionMembers::Texts() const
{
    static const QStringList none;
    if (!Data)
        return none;
    TData &d = *Data;
    const int which = WithClass ? 1 : 0;
    // Each form (0 plain, 1 with the class) is built once, even when several threads ask first at
    // the same time. Later calls return the stored list.
    std::call_once(d.Made[which], [&d, which] {
        QStringList texts(d.SectionCount, QString());
        // Without rows, or without a class column for form 1, every section's text is empty.
        if (d.Rows && (which == 0 || d.ClassColumn != -1)) {
            std::unordered_map<double, QString> scoreTexts;  // "0.#" of each distinct score
            for (int i = 0; i < d.SectionCount && i < int(d.Ranges.size()); ++i)
                texts[i] = JoinMembers(d, d.Ranges[std::size_t(i)], which == 1, scoreTexts);
        }
        d.Texts[which] = std::move(texts);
    });
    return d.Texts[which];
}

double ScoreOfText(const QString &trimmed)
{
    double score;
    // Empty or unparsable text counts as an absent score.
    if (trimmed.isEmpty() || !ParseFloat(trimmed, score))
        return std::numeric_limits<double>::quiet_NaN();
    return score;
}

double ScoreOfNumber(double x)
{
    // A non-finite number counts as absent.
    if (!std::isfinite(x))
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 0)
        return 0.0;   // "0", also for -0
    // A whole or half number of fewer than 14 digits is written exactly and reads back as itself.
    if (std::fabs(x) < 1e13 && std::trunc(x * 2) == x * 2)
        return x;
    // Other values go through their general text form, so a score from a number equals the score
    // from that number written out.
    return ScoreOfText(FormatGeneral(x));
}

} // namespace fw
