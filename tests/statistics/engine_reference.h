/*
 * Compute rebuilds every figure of one TGeneralStats from its Rows in three passes that must run
 * in this order. A row pass parses each score cell and accumulates per-subject and total counts,
 * sums, extremes and line counts. A ranking pass orders the rows by total into Students and
 * records each sheet row's position there. A per-subject pass ranks the present scores, names
 * students through that row-to-position map, and derives z scores, section member texts, stem-leaf
 * leaves, median, quartile deviation and ratios. RankPlain is the ranking step shared by both
 * ranking passes.
 */
#pragma once
// The class statistics computed the plain way, to check the engine against: every score text
// parsed for each entry, every list ordered by a comparison sort, every section tested for every
// score, and the section member texts joined at once.

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "statistics/general_stats.h"

#include <algorithm>
#include <array>
#include <map>

namespace fw::reference {

// One entry per subject, holding one joined member text per section in section order, without and
// with the class cell in front of each member.
struct TSectionTexts {
    QStringList Names, NamesWithClass;
};

// Sorts descending with a stable sort, so equal values keep their input order, then gives
// competition ranks: a run of equal values shares the 1-based position of its first member and the
// next value skips past the run. Example: 90, 85, 85, 70 get ranks 1, 2, 2, 4.
inline void RankPlain(std::vector<TRankItem> &items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const TRankItem &a, const TRankItem &b) { return GreaterValue(a.Value, b.Value); });
    double reference = 0;
    int rank = 0;
    for (std::size_t p = 0; p < items.size(); ++p) {
        // Testing p == 0 starts the first run whatever value reference starts with.
        if (p == 0 || !SameValue(items[p].Value, reference)) {
            rank = int(p) + 1;
            reference = items[p].Value;
        }
        items[p].Rank = rank;
    }
}

// Fills st's figures from its Rows (RowScores unused); texts gets the section members per subject.
inline void Compute(TGeneralStats &st, const TStatsSettings &settings, std::vector<TSectionTexts> &texts)
{
    // Clamps the subject count to the declared count, with a negative count read as zero, and to
    // the number of Subjects entries, so every subject index below stays in range.
    const std::size_t subjectCount = std::min(std::size_t(std::max(st.SubjectCount, 0)), st.Subjects.size());
    // Each subject is replaced by a blank one keeping only name, teacher, full score and scheme,
    // so a repeated Compute starts from zero counts; the scheme is applied again only when its
    // index is within ScoreSchemes.
    for (TSubject &s : st.Subjects) {
        TSubject fresh;
        fresh.Name = s.Name;
        fresh.Teacher = s.Teacher;
        fresh.FullScore = s.FullScore;
        fresh.SchemeIndex = s.SchemeIndex;
        if (s.SchemeIndex >= 0 && s.SchemeIndex < int(settings.ScoreSchemes.size()))
            fresh.SetScheme(s.SchemeIndex, settings.ScoreSchemes[std::size_t(s.SchemeIndex)]);
        s = fresh;
    }
    st.Total = TSubject();
    st.Students.clear();
    st.MeanSum = 0;
    // The z-sum extremes start inverted, so the first student replaces both; with no students they
    // stay at 3 and -3.
    st.MinZSum = 3.0;
    st.MaxZSum = -3.0;
    st.StudentCount = int(st.Rows.size());
    texts.assign(subjectCount, {});
    // Any column index outside the row, including -1 for a column the sheet lacks, yields an empty
    // text.
    auto cellAt = [](const QStringList &cells, int i) { return i >= 0 && i < cells.size() ? cells.at(i) : QString(); };
    // Percentile of a rank among n scores: 100 - (100·rank - 50)/n. For n = 4 and rank 2: 100 -
    // 150/4 = 62.5.
    auto percentile = [](int rank, std::size_t n) { return 100.0 - (100.0 * rank - 50.0) / double(n); };
    auto schemeOf = [&](const TSubject &s) -> const TScoreSection * {
        if (s.SchemeIndex < 0 || s.SchemeIndex >= int(settings.ScoreSchemes.size()))
            return nullptr;
        return &settings.ScoreSchemes[std::size_t(s.SchemeIndex)];
    };
    // Total lines are fractions of the summed full score; for example 200 with a PassRatio of 0.5
    // gives a pass line of 100.
    const double lowLine = st.TotalFullScore * settings.LowRatio;
    const double passLine = st.TotalFullScore * settings.PassRatio;
    const double excellentLine = st.TotalFullScore * settings.ExcellentRatio;

    // rows holds one TScore per sheet row in sheet order; present holds, per subject, the row and
    // value of each parsed cell.
    std::vector<TScore> rows(st.Rows.size());
    std::vector<std::vector<TRankItem>> present(subjectCount);
    TSubject &total = st.Total;
    total.FullScore = st.TotalFullScore;
    for (std::size_t r = 0; r < st.Rows.size(); ++r) {
        const QStringList &cells = st.Rows[r];
        TScore &sc = rows[r];
        sc.Row = int(r);
        sc.Info = cells.mid(0, st.FirstScoreColumn);
        // -1 marks a subject with no parsed score in this row.
        sc.Scores.assign(subjectCount, -1.0);
        for (std::size_t k = 0; k < subjectCount; ++k) {
            TSubject &s = st.Subjects[k];
            // Min starts at the full score on the first row, so a subject nobody scores in keeps
            // Min at its full score.
            if (r == 0)
                s.Min = s.FullScore;
            double score;
            const QString cell = cellAt(cells, st.FirstScoreColumn + int(k));
            // An empty or unparseable cell counts for neither the subject nor the row's total and
            // leaves -1 in Scores.
            if (cell.isEmpty() || !ParseFloat(cell, score))
                continue;
            sc.Scores[k] = score;
            sc.Total += score;
            ++sc.Count;
            ++s.Count;
            s.Sum += score;
            if (GreaterValue(score, s.Max))
                s.Max = score;
            if (LessValue(score, s.Min))
                s.Min = score;
            // Line and section counts need a scheme; a subject whose index is out of range still
            // gets its count, sum, extremes and a ranking entry.
            if (const TScoreSection *scheme = schemeOf(s)) {
                if (LessValue(score, scheme->LowLine))
                    ++s.LowCount;
                if (GreaterOrSame(score, scheme->PassLine))
                    ++s.PassCount;
                if (GreaterOrSame(score, scheme->ExcellentLine))
                    ++s.ExcellentCount;
                // Stops at whichever is smaller, the scheme's section count or the subject's
                // SectionCounts size.
                for (int i = 0; i < scheme->SectionCount && i < int(s.SectionCounts.size()); ++i)
                    if (InSection(score, *scheme, i))
                        ++s.SectionCounts[std::size_t(i)];
            }
            // Rank 0 is a placeholder until RankPlain runs.
            present[k].push_back({int(r), score, 0});
        }
        // The average divides by the parsed scores of the row only, not by the subject count.
        if (sc.Count > 0)
            sc.Average = sc.Total / sc.Count;
        // Every row counts toward the total, even one with no parsed score, whose total is then 0.
        if (r == 0)
            total.Min = st.TotalFullScore;
        ++total.Count;
        if (GreaterValue(sc.Total, total.Max))
            total.Max = sc.Total;
        if (LessValue(sc.Total, total.Min))
            total.Min = sc.Total;
        if (LessValue(sc.Total, lowLine))
            ++total.LowCount;
        if (GreaterOrSame(sc.Total, passLine))
            ++total.PassCount;
        if (GreaterOrSame(sc.Total, excellentLine))
            ++total.ExcellentCount;
    }

    // Ranks every row by total; ties keep sheet order, so Students lists equal totals with the
    // earlier row first.
    std::vector<TRankItem> byTotal(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        byTotal[r] = {int(r), rows[r].Total, 0};
    RankPlain(byTotal);
    // Maps a sheet row to its index in Students, which subject scores use to name their student.
    std::vector<int> studentOfRow(rows.size());
    for (std::size_t p = 0; p < byTotal.size(); ++p) {
        studentOfRow[std::size_t(byTotal[p].Id)] = int(p);
        st.Students.push_back(rows[std::size_t(byTotal[p].Id)]);
        st.Students.back().Rank = byTotal[p].Rank;
        st.Students.back().PercentileRank = percentile(byTotal[p].Rank, byTotal.size());
    }

    for (std::size_t k = 0; k < subjectCount; ++k) {
        TSubject &s = st.Subjects[k];
        const TScoreSection *scheme = schemeOf(s);
        std::vector<TRankItem> &items = present[k];
        const std::size_t n = items.size();
        if (n > 0) {
            // Rates divide by the number of parsed scores for the subject, not by the student
            // count.
            s.Mean = s.Sum / double(n);
            s.LowRate = double(s.LowCount) / double(n);
            s.PassRate = double(s.PassCount) / double(n);
            s.ExcellentRate = double(s.ExcellentCount) / double(n);
            s.CompositeScore = fw::CompositeScore(s.Mean, s.PassRate, s.ExcellentRate);
        }
        RankPlain(items);
        std::vector<double> v(n);
        // s.Scores comes out in rank order, each entry naming its student by index into Students;
        // v holds the same values, descending.
        s.Scores.resize(n);
        for (std::size_t p = 0; p < n; ++p) {
            v[p] = items[p].Value;
            s.Scores[p] = {studentOfRow[std::size_t(items[p].Id)], items[p].Value, 0, items[p].Rank,
                           percentile(items[p].Rank, n)};
        }
        // Moments need at least two scores; with fewer, s.Moments keeps its reset values and sd
        // follows them.
        if (n >= 2)
            Moment(v, s.Moments);
        const double sd = s.Moments.StdDev;

        const int sectionCount = int(s.SectionNames.size());
        std::vector<QStringList> names(static_cast<std::size_t>(sectionCount));
        std::vector<QStringList> withClass(static_cast<std::size_t>(sectionCount));
        std::vector<std::array<int, 10>> leafDigits(std::size_t(s.StemLeaf.StemCount));
        // Walks the ranked scores backwards one tie run at a time: begin moves up while the
        // previous entry shares the rank at end - 1, the run from begin to end is handled in its
        // own order, then end jumps to begin. Ranks 1, 2, 2, 4 give the runs {4}, {2, 2}, {1}, so
        // member texts list lower scores first while equal scores keep rank order.
        for (std::size_t end = n; end > 0;) {
            std::size_t begin = end - 1;
            while (begin > 0 && s.Scores[begin - 1].Rank == s.Scores[end - 1].Rank)
                --begin;
            for (std::size_t p = begin; p < end; ++p) {
                TSubjectScore &ss = s.Scores[p];
                const double x = ss.Score;
                // With a zero standard deviation Z is not set and MinZ and MaxZ keep their
                // starting values.
                if (!IsZeroValue(sd)) {
                    ss.Z = (x - s.Mean) / sd;
                    if (GreaterValue(ss.Z, s.MaxZ))
                        s.MaxZ = ss.Z;
                    if (LessValue(ss.Z, s.MinZ))
                        s.MinZ = ss.Z;
                }
                const TScore &student = st.Students[std::size_t(ss.Student)];
                for (int i = 0; scheme && i < scheme->SectionCount && i < sectionCount; ++i) {
                    if (!InSection(x, *scheme, i))
                        continue;
                    // A member reads as the name cell followed by the score formatted with 0.# in
                    // parentheses.
                    const QString member = cellAt(student.Info, st.NameColumn) + QLatin1Char('(')
                        + FormatFloat(QStringLiteral("0.#"), x) + QLatin1Char(')');
                    names[std::size_t(i)] << member;
                    withClass[std::size_t(i)] << cellAt(student.Info, st.ClassColumn) + member;
                }
                // The score is rounded half up to a whole number; its tens give the stem and its
                // units the leaf digit, so 84.5 becomes 85, stem 8, leaf 5. Negative wholes and
                // stems past StemCount are not counted.
                const std::int64_t whole = RoundHalfUp(x);
                const std::int64_t stem = whole / 10;
                if (whole >= 0 && stem < s.StemLeaf.StemCount) {
                    ++s.StemLeaf.LeafCounts[std::size_t(stem)];
                    ++leafDigits[std::size_t(stem)][std::size_t(whole % 10)];
                }
            }
            end = begin;
        }
        for (int i = 0; i < sectionCount; ++i) {
            texts[k].Names << names[std::size_t(i)].join(QLatin1Char(','));
            // Without a class column every section's class-prefixed text is empty.
            texts[k].NamesWithClass << (st.ClassColumn != -1 ? withClass[std::size_t(i)].join(QLatin1Char(',')) : QString());
        }
        // Each stem's leaves repeat every digit by its count, in ascending order: two 3s and one 7
        // give 337.
        for (std::size_t stem = 0; stem < leafDigits.size(); ++stem) {
            QString &leaves = s.StemLeaf.Leaves[int(stem)];
            for (int digit = 0; digit < 10; ++digit)
                leaves.append(QString(leafDigits[stem][std::size_t(digit)], QLatin1Char(char('0' + digit))));
        }
        FindModes(v, s.Mode);
        if (n > 0) {
            // v is descending; an odd n takes the middle value and an even n averages the two
            // middle ones, so 90, 85, 85, 70 gives (85 + 85)/2 = 85.
            if (n % 2)
                s.Median = v[(n + 1) / 2 - 1];
            else
                s.Median = (v[n / 2 - 1] + v[n / 2]) / 2;
            // When n is not a multiple of 4, the entries at floor(n/4) and floor(3n/4) of the
            // descending list serve as quartiles: 90, 85, 70 gives (90 - 70)/2 = 10. Otherwise
            // each quartile averages two neighbours: 90, 85, 85, 70 gives q1 = 87.5, q3 = 77.5 and
            // a deviation of 5.
            if (n % 4) {
                s.QuartileDeviation = (v[std::size_t(0.25 * double(n))] - v[std::size_t(0.75 * double(n))]) / 2;
            } else {
                const double q1 = (v[n / 4 - 1] + v[n / 4]) / 2;
                const double q3 = (v[3 * n / 4 - 1] + v[3 * n / 4]) / 2;
                s.QuartileDeviation = (q1 - q3) / 2;
            }
        }
        // The coefficient and the difficulty are left at their reset values when their divisor is
        // zero or there is no scheme.
        if (!IsZeroValue(s.Mean))
            s.VariationCoefficient = sd / s.Mean;
        if (scheme && !IsZeroValue(scheme->FullScore))
            s.Difficulty = s.Mean / scheme->FullScore;
        // A subject where the student has no score adds nothing to that student's z sum.
        for (const TSubjectScore &ss : s.Scores)
            st.Students[std::size_t(ss.Student)].ZSum += ss.Z;
    }

    // The total's mean is the average of the subject means, not of the student totals, and its Sum
    // is the sum of those means.
    if (st.StudentCount > 0)
        for (std::size_t k = 0; k < subjectCount; ++k)
            st.MeanSum += st.Subjects[k].Mean;
    if (total.Count > 0) {
        total.LowRate = double(total.LowCount) / total.Count;
        total.PassRate = double(total.PassCount) / total.Count;
        total.ExcellentRate = double(total.ExcellentCount) / total.Count;
        total.Sum = st.MeanSum;
        if (st.SubjectCount > 0)
            total.Mean = st.MeanSum / st.SubjectCount;
        total.CompositeScore = fw::CompositeScore(total.Mean, total.PassRate, total.ExcellentRate);
    }
    // Scans every student's z sum, after all subjects have added theirs.
    for (const TScore &sc : st.Students) {
        if (GreaterValue(sc.ZSum, st.MaxZSum))
            st.MaxZSum = sc.ZSum;
        if (LessValue(sc.ZSum, st.MinZSum))
            st.MinZSum = sc.ZSum;
    }
}

} // namespace fw::reference
