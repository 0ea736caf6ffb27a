#include "statistics/general_stats.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"

#include <algorithm>
#include <array>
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
    if (s.SchemeIndex >= 0 && s.SchemeIndex < int(settings.ScoreSchemes.size()))
        fresh.SetScheme(s.SchemeIndex, settings.ScoreSchemes[std::size_t(s.SchemeIndex)]);
    return fresh;
}

double PercentileRank(int rank, std::size_t n)
{
    return 100.0 - (100.0 * rank - 50.0) / double(n);
}

// Cell i of a row, or an empty text past its end (no copy, no reference count).
const QString &CellAt(const QStringList &cells, int i)
{
    static const QString empty;
    return i >= 0 && i < cells.size() ? cells.at(i) : empty;
}

// One member of a score section: class name, student name and the score's text.
struct TMember {
    const QString *cls, *name, *score;
};

// Each member as name(score), with withClass preceded by its class name, joined by "," in one
// allocation.
QString JoinMembers(const std::vector<TMember> &members, bool withClass)
{
    if (members.empty())
        return QString();
    qsizetype length = qsizetype(members.size()) - 1;
    for (const TMember &m : members)
        length += m.name->size() + m.score->size() + 2 + (withClass ? m.cls->size() : 0);
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    auto put = [&out](const QString &part) { out = std::copy(part.cbegin(), part.cend(), out); };
    for (std::size_t i = 0; i < members.size(); ++i) {
        const TMember &m = members[i];
        if (i > 0)
            *out++ = QLatin1Char(',');
        if (withClass)
            put(*m.cls);
        put(*m.name);
        *out++ = QLatin1Char('(');
        put(*m.score);
        *out++ = QLatin1Char(')');
    }
    return text;
}

// Median and quartile deviation of values sorted highest first.
void Quantiles(const std::vector<double> &v, double &median, double &quartileDeviation)
{
    const std::size_t n = v.size();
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
    SectionCounts.assign(std::size_t(scheme.SectionCount), 0);
    SectionNames = QStringList(scheme.SectionCount, QString());
    SectionNamesWithClass = QStringList(scheme.SectionCount, QString());
    SectionMembers.assign(std::size_t(scheme.SectionCount), {});
    StemLeaf.StemCount = int(scheme.FullScore) / 10 + 1;
    StemLeaf.LeafCounts.assign(std::size_t(StemLeaf.StemCount), 0);
    StemLeaf.Leaves = QStringList(StemLeaf.StemCount, QString());
}

void TGeneralStats::SetSubjectCount(int n)
{
    SubjectCount = n;
    Subjects.assign(std::size_t(n), TSubject());
}

void TGeneralStats::Compute(const TStatsSettings &settings)
{
    for (TSubject &s : Subjects)
        s = FreshSubject(s, settings);
    Total = TSubject();
    Students.clear();
    RankSectionCounts.clear();
    MeanSum = 0;
    MinZSum = 3.0;
    MaxZSum = -3.0;
    StudentCount = int(Rows.size());
    const std::size_t subjectCount = std::min(std::size_t(std::max(SubjectCount, 0)), Subjects.size());

    const double lowLine = TotalFullScore * settings.LowRatio;
    const double passLine = TotalFullScore * settings.PassRatio;
    const double excellentLine = TotalFullScore * settings.ExcellentRatio;
    auto schemeOf = [&](const TSubject &s) -> const TScoreSection * {
        if (s.SchemeIndex < 0 || s.SchemeIndex >= int(settings.ScoreSchemes.size()))
            return nullptr;
        return &settings.ScoreSchemes[std::size_t(s.SchemeIndex)];
    };

    // One pass over the rows, in sheet order.
    std::vector<TScore> rows(Rows.size());
    std::vector<std::vector<TRankItem>> present(subjectCount);  // per subject: (row, score)
    Total.FullScore = TotalFullScore;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const QStringList &cells = Rows[r];
        TScore &st = rows[r];
        st.Row = int(r);
        st.Info = cells.mid(0, FirstScoreColumn);
        st.Scores.assign(subjectCount, -1.0);
        for (std::size_t k = 0; k < subjectCount; ++k) {
            TSubject &s = Subjects[k];
            if (r == 0)
                s.Min = s.FullScore;
            double score;
            const QString &cell = CellAt(cells, FirstScoreColumn + int(k));
            if (cell.isEmpty() || !ParseFloat(cell, score))
                continue;
            st.Scores[k] = score;
            st.Total += score;
            ++st.Count;
            ++s.Count;
            s.Sum += score;
            if (GreaterValue(score, s.Max))
                s.Max = score;
            if (LessValue(score, s.Min))
                s.Min = score;
            if (const TScoreSection *scheme = schemeOf(s)) {
                if (LessValue(score, scheme->LowLine))
                    ++s.LowCount;
                if (GreaterOrSame(score, scheme->PassLine))
                    ++s.PassCount;
                if (GreaterOrSame(score, scheme->ExcellentLine))
                    ++s.ExcellentCount;
                for (int i = 0; i < scheme->SectionCount && i < int(s.SectionCounts.size()); ++i)
                    if (InSection(score, scheme->Bounds[std::size_t(i)][0], scheme->Bounds[std::size_t(i)][1]))
                        ++s.SectionCounts[std::size_t(i)];
            }
            present[k].push_back({int(r), score, 0});
        }
        if (st.Count > 0)
            st.Average = st.Total / st.Count;
        if (r == 0)
            Total.Min = TotalFullScore;
        ++Total.Count;
        if (GreaterValue(st.Total, Total.Max))
            Total.Max = st.Total;
        if (LessValue(st.Total, Total.Min))
            Total.Min = st.Total;
        if (LessValue(st.Total, lowLine))
            ++Total.LowCount;
        if (GreaterOrSame(st.Total, passLine))
            ++Total.PassCount;
        if (GreaterOrSame(st.Total, excellentLine))
            ++Total.ExcellentCount;
    }

    // Students by total, highest first; ties keep the sheet order.
    std::vector<TRankItem> byTotal(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        byTotal[r] = {int(r), rows[r].Total, 0};
    RankDescending(byTotal);
    std::vector<int> studentOfRow(rows.size());
    Students.reserve(rows.size());
    for (std::size_t p = 0; p < byTotal.size(); ++p) {
        studentOfRow[std::size_t(byTotal[p].Id)] = int(p);
        Students.push_back(std::move(rows[std::size_t(byTotal[p].Id)]));
        TScore &st = Students.back();
        st.Rank = byTotal[p].Rank;
        st.PercentileRank = PercentileRank(st.Rank, byTotal.size());
    }

    const QString scoreMask = QStringLiteral("0.#");
    std::unordered_map<double, QString> scoreTexts;  // "0.#" of each distinct score (stable addresses)
    for (std::size_t k = 0; k < subjectCount; ++k) {
        TSubject &s = Subjects[k];
        const TScoreSection *scheme = schemeOf(s);
        std::vector<TRankItem> &items = present[k];
        const std::size_t n = items.size();
        if (n > 0) {
            s.Mean = s.Sum / double(n);
            s.LowRate = double(s.LowCount) / double(n);
            s.PassRate = double(s.PassCount) / double(n);
            s.ExcellentRate = double(s.ExcellentCount) / double(n);
            s.CompositeScore = fw::CompositeScore(s.Mean, s.PassRate, s.ExcellentRate);
        }
        RankDescending(items);
        std::vector<double> v(n);
        s.Scores.resize(n);
        for (std::size_t p = 0; p < n; ++p) {
            v[p] = items[p].Value;
            s.Scores[p] = {studentOfRow[std::size_t(items[p].Id)], items[p].Value, 0, items[p].Rank,
                           PercentileRank(items[p].Rank, n)};
        }
        if (n >= 2)
            Moment(v, s.Moments);
        const double sd = s.Moments.StdDev;

        // Ascending walk: groups of equal scores from the lowest up, each group in sheet order.
        std::vector<std::vector<TMember>> members(std::size_t(s.SectionNames.size()));
        s.SectionMembers.assign(std::size_t(s.SectionNames.size()), {});
        std::vector<std::array<int, 10>> leafDigits(std::size_t(s.StemLeaf.StemCount));
        for (std::size_t end = n; end > 0;) {
            std::size_t begin = end - 1;
            while (begin > 0 && s.Scores[begin - 1].Rank == s.Scores[end - 1].Rank)
                --begin;
            for (std::size_t p = begin; p < end; ++p) {
                TSubjectScore &ss = s.Scores[p];
                const double x = ss.Score;
                if (!IsZeroValue(sd)) {
                    ss.Z = (x - s.Mean) / sd;
                    if (GreaterValue(ss.Z, s.MaxZ))
                        s.MaxZ = ss.Z;
                    if (LessValue(ss.Z, s.MinZ))
                        s.MinZ = ss.Z;
                }
                const TScore &st = Students[std::size_t(ss.Student)];
                for (int i = 0; scheme && i < scheme->SectionCount && i < s.SectionNames.size(); ++i) {
                    if (!InSection(x, scheme->Bounds[std::size_t(i)][0], scheme->Bounds[std::size_t(i)][1]))
                        continue;
                    auto text = scoreTexts.find(x);
                    if (text == scoreTexts.end())
                        text = scoreTexts.emplace(x, FormatFloat(scoreMask, x)).first;
                    members[std::size_t(i)].push_back(
                        {&CellAt(st.Info, ClassColumn), &CellAt(st.Info, NameColumn), &text->second});
                    s.SectionMembers[std::size_t(i)].push_back(int(p));
                }
                const std::int64_t whole = RoundHalfUp(x);
                const std::int64_t stem = whole / 10;
                if (whole >= 0 && stem < s.StemLeaf.StemCount) {
                    ++s.StemLeaf.LeafCounts[std::size_t(stem)];
                    ++leafDigits[std::size_t(stem)][std::size_t(whole % 10)];
                }
            }
            end = begin;
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            s.SectionNames[int(i)] = JoinMembers(members[i], false);
            if (ClassColumn != -1)
                s.SectionNamesWithClass[int(i)] = JoinMembers(members[i], true);
        }
        // The walk is ascending, so each stem's leaves are its digits in ascending order.
        for (std::size_t stem = 0; stem < leafDigits.size(); ++stem) {
            QString &leaves = s.StemLeaf.Leaves[int(stem)];
            leaves.reserve(s.StemLeaf.LeafCounts[stem]);
            for (int digit = 0; digit < 10; ++digit)
                leaves.append(QString(leafDigits[stem][std::size_t(digit)], QLatin1Char(char('0' + digit))));
        }

        FindModes(v, s.Mode);
        if (n > 0)
            Quantiles(v, s.Median, s.QuartileDeviation);
        if (!IsZeroValue(s.Mean))
            s.VariationCoefficient = sd / s.Mean;
        if (scheme && !IsZeroValue(scheme->FullScore))
            s.Difficulty = s.Mean / scheme->FullScore;

        // Standard-score sums, subject by subject (absent scores add nothing).
        for (const TSubjectScore &ss : s.Scores)
            Students[std::size_t(ss.Student)].ZSum += ss.Z;
    }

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

} // namespace fw
