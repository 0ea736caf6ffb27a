/*
 * Turns one class entry's computed statistics into what the general statistics view shows: a
 * subject's summary values, one bar per score section with its pie-slice share, and the member
 * list of a section. Every function checks its indices first and returns an empty or blank result
 * when one is out of range, so the view can ask for a subject or section that does not exist.
 */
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
    // An out-of-range subject still yields one empty cell per label, so the column keeps as many
    // rows as ScoreStatsLabels.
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
        // The subject's counts and the scheme's colours may be shorter than SectionCount; a
        // missing count reads 0 and a missing colour reads clNone.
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
    // Example: counts 3, 1 and 0 give a total of 4, so bar 0 shows 75% and bar 2 shows 0%. An
    // empty list or a bar past the end also gives a share of 0.
    const double share = total > 0 && bar < bars.size() ? double(bars[bar].Count) / total : 0;
    return FormatFloat(QStringLiteral("##0.##%"), share);
}

QStringList SectionMemberList(const TExam &exam, int entry, int subject, int section, int withClass)
{
    QStringList list;
    if (entry < 0 || entry >= int(exam.Classes.size()))
        return list;
    const TGeneralStats &stats = exam.Classes[std::size_t(entry)].Stats;
    if (subject < 0 || subject >= int(stats.Subjects.size()))
        return list;
    const TSubject &s = stats.Subjects[std::size_t(subject)];
    if (section < 0 || section >= int(s.SectionMembers.size()))
        return list;
    // withClass -1 picks the default: the class is put before the name only for entry 0 (the
    // grade) of an exam with more than one class. In every case a class column is needed.
    const bool cls = (withClass < 0 ? entry == 0 && exam.ClassCount > 1 : withClass > 0) && stats.ClassColumn >= 0;
    const QString mask = QStringLiteral("0.#");
    // SectionMembers holds indices into Scores with the lowest score first, so the list runs from
    // the lowest score up. Each score is shown with at most one decimal.
    for (int p : s.SectionMembers[std::size_t(section)]) {
        const TSubjectScore &score = s.Scores[std::size_t(p)];
        const TScore &student = stats.StudentOf(score);
        list << (cls ? student.Info.value(stats.ClassColumn) : QString()) + student.Info.value(stats.NameColumn)
                    + QLatin1Char('(') + FormatFloat(mask, score.Score) + QLatin1Char(')');
    }
    return list;
}

QString SectionMembers(const TExam &exam, int entry, int subject, int section)
{
    return SectionMemberList(exam, entry, subject, section).join(QLatin1Char(','));
}

} // namespace fw
