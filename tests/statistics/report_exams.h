#pragma once
// Exams for the report tests: the engine's fixture (data/exam.csv, rank sections of 10) and small
// made-up exams.

#include "exam_builder.h"

namespace fw::sample {

inline std::shared_ptr<TExam> FixtureExam(const QDateTime &date = {})
{
    TStatsSettings settings = DefaultStatsSettings();
    settings.RankSectionSize = 10;
    auto exam = BuildExam(ReadCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv")), settings);
    exam->Date = date;
    exam->Compute();
    return exam;
}

// classes x students, subjects of 100 each, scores differing by class and student; extra more
// students (all 50) in 1班.
inline std::shared_ptr<TExam> SmallExam(int classes, int students, int subjects = 1, int sectionSize = 50, int extra = 0)
{
    std::vector<QStringList> rows = {{QStringLiteral("小测")},
                                     {QStringLiteral("学号"), QStringLiteral("班级"), QStringLiteral("姓名")}};
    for (int s = 0; s < subjects; ++s)
        rows[1] << QStringLiteral("科%1~100").arg(s + 1);
    for (int c = 0; c < classes; ++c)
        for (int i = 0; i < students; ++i) {
            QStringList row = {QString::number(10000 + c * 1000 + i), QStringLiteral("%1班").arg(c + 1),
                               QStringLiteral("生%1_%2").arg(c).arg(i)};
            for (int s = 0; s < subjects; ++s)
                row << QString::number((31 * i + 7 * c + s) % 101);
            rows.push_back(row);
        }
    for (int i = 0; i < extra; ++i)
        rows.push_back(QStringList{QString::number(90000 + i), QStringLiteral("1班"), QStringLiteral("插%1").arg(i)}
                       << QStringList(subjects, QStringLiteral("50")));
    TStatsSettings settings = DefaultStatsSettings();
    settings.RankSectionSize = sectionSize;
    auto exam = BuildExam(rows, settings);
    exam->Compute();
    return exam;
}

} // namespace fw::sample
