// Half-point scores on the edges of the score sections: the engine and every table built from its
// section counts (chart bars, the subject report's section sheet, the class comparison table)
// count each present score exactly once, whatever the full mark.

#include "exam_builder.h"
#include "statistics/class_comparison.h"
#include "statistics/general_stats_summary.h"
#include "statistics/subject_report.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace fw;

namespace {

// One subject of the given full mark; the scores alternate between 1班 and 2班, and one student
// of 2班 is absent.
std::shared_ptr<TExam> EdgeExam(int full, const std::vector<double> &scores)
{
    std::vector<QStringList> sheet = {{QStringLiteral("测验")},
                                      {"学号", "班级", "姓名", QStringLiteral("语文~%1").arg(full)}};
    for (std::size_t i = 0; i < scores.size(); ++i)
        sheet.push_back({QString::number(i + 1), i % 2 ? "2班" : "1班", QStringLiteral("生%1").arg(i + 1),
                         QString::number(scores[i])});
    sheet.push_back({QString::number(scores.size() + 1), "2班", QStringLiteral("缺考"), QString()});
    auto exam = sample::BuildExam(sheet, DefaultStatsSettings());
    exam->Compute();
    return exam;
}

int Sum(const std::vector<int> &v) { return std::accumulate(v.begin(), v.end(), 0); }

} // namespace

TEST(SectionEdges, EveryTableCountsEveryPresentScoreOnce)
{
    const double edges[] = {0, 49.5, 59.5, 89.5, 99.5, 149.5};
    for (const int full : {100, 120, 150}) {
        SCOPED_TRACE(full);
        std::vector<double> scores;
        for (const double x : edges)
            if (x <= full)
                scores.push_back(x);
        scores.push_back(full);
        const auto exam = EdgeExam(full, scores);
        ASSERT_EQ(exam->ClassCount, 2);
        const int sections = exam->Settings.ScoreSchemes[std::size_t(exam->Subjects[0].SchemeIndex)].SectionCount;

        for (int e = 0; e <= exam->ClassCount; ++e) {
            SCOPED_TRACE(exam->Classes[std::size_t(e)].Name.toStdString());
            const TSubject &s = exam->Classes[std::size_t(e)].Stats.Subjects[0];
            EXPECT_EQ(Sum(s.SectionCounts), s.Count);
            int members = 0, named = 0;
            for (int i = 0; i < sections; ++i) {
                members += int(s.SectionMembers[std::size_t(i)].size());
                named += int(SectionMemberList(*exam, e, 0, i).size());
            }
            EXPECT_EQ(members, s.Count);
            EXPECT_EQ(named, s.Count);
            int bars = 0;
            for (const TSectionBar &bar : SectionBars(exam->Settings, s))
                bars += bar.Count;
            EXPECT_EQ(bars, s.Count);

            TSheet report;
            BuildSubjectSections(report, *exam, e, 0, {});
            int shown = 0;
            for (int i = 0; i < sections; ++i)
                shown += report.DisplayText(i, 2).toInt();
            EXPECT_EQ(shown, s.Count);
            EXPECT_EQ(report.DisplayText(sections - 1, 4), QStringLiteral("100%"));
        }
        // The comparison table: per class row, the section columns add up to its 人数.
        TSheet table;
        SetUpComparisonSheet(table);
        BuildSubjectTable(table, *exam, 0, 0);
        for (int row = 2; row < 2 + exam->ClassCount + 1; ++row) {
            int counted = 0;
            for (int col = 2; col < 2 + sections; ++col)
                counted += table.DisplayText(col, row).toInt();
            EXPECT_EQ(counted, table.DisplayText(1, row).toInt()) << table.DisplayText(0, row).toStdString();
            EXPECT_GT(counted, 0);
        }
    }
}
