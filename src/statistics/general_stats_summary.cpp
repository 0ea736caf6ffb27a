#include "statistics/general_stats_summary.h"

#include "foundation/number_format.h"

namespace fw {

namespace {

QString Blank(const QString &text) { return QLatin1Char(' ') + text; }

QString Whole(int n) { return FormatFloat(QStringLiteral("0"), n); }

QStringList WithBlanks(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << Blank(QString::fromUtf8(t));
    return list;
}

} // namespace

const QStringList ScoreStatsLabels = WithBlanks({"科目", "分制", "参考人数", "实考人数", "总分", "平均分", "最高分",
                                                 "最低分", "及格人数", "及格率", "优秀人数", "优秀率"});

QStringList SubjectSummary(const TGeneralStats &stats, int subject)
{
    if (subject < 0 || subject >= int(stats.Subjects.size()))
        return QStringList(ScoreStatsLabels.size(), QString());
    const TSubject &s = stats.Subjects[std::size_t(subject)];
    const QString rate = QStringLiteral("0.##%");   // the mask multiplies by 100
    return {Blank(s.Name),
            Blank(FormatGeneral(s.FullScore)),
            Blank(Whole(stats.StudentCount)),
            Blank(Whole(s.Count)),
            Blank(FormatGeneral(s.Sum)),
            Blank(FormatFloat(QStringLiteral("0.##"), s.Mean)),
            Blank(FormatGeneral(s.Max)),
            Blank(FormatGeneral(s.Min)),
            Blank(Whole(s.PassCount)),
            Blank(FormatFloat(rate, s.PassRate)),
            Blank(Whole(s.ExcellentCount)),
            Blank(FormatFloat(rate, s.ExcellentRate))};
}

std::vector<TSectionBar> SectionBars(const TStatsSettings &settings, const TSubject &subject)
{
    std::vector<TSectionBar> bars;
    if (subject.SchemeIndex < 0 || subject.SchemeIndex >= int(settings.ScoreSchemes.size()))
        return bars;
    const TScoreSection &scheme = settings.ScoreSchemes[std::size_t(subject.SchemeIndex)];
    for (int i = 0; i < scheme.SectionCount; ++i) {
        TSectionBar bar;
        bar.Label = scheme.Labels.value(i);
        bar.Count = i < int(subject.SectionCounts.size()) ? subject.SectionCounts[std::size_t(i)] : 0;
        bar.Color = i < int(scheme.Colors.size()) ? scheme.Colors[std::size_t(i)] : clNone;
        bars.push_back(bar);
    }
    return bars;
}

QString PieSliceLabel(const std::vector<TSectionBar> &bars, std::size_t bar)
{
    int total = 0;
    for (const TSectionBar &b : bars)
        total += b.Count;
    const double share = total > 0 && bar < bars.size() ? double(bars[bar].Count) / total : 0;
    return FormatFloat(QStringLiteral("##0.##%"), share);
}

QString SectionMembers(const TExam &exam, int entry, int subject, int section)
{
    if (entry < 0 || entry >= int(exam.Classes.size()))
        return QString();
    const TGeneralStats &stats = exam.Classes[std::size_t(entry)].Stats;
    if (subject < 0 || subject >= int(stats.Subjects.size()))
        return QString();
    const TSubject &s = stats.Subjects[std::size_t(subject)];
    const bool withClass = entry == 0 && exam.ClassCount > 1;
    return (withClass ? s.SectionNamesWithClass : s.SectionNames).value(section);
}

} // namespace fw
