/*
 * Builds the JSON texts the phone app asks for and turns them into GBK bytes. Each reply text
 * starts with a three-digit code, then a JSON object opened by ServerObject and filled by
 * AddMember and AddScoreObject, whose last member closes the object. Student figures come from the
 * exam's stats entries: entry 0 holds the whole grade, and a class entry is matched to the student
 * by its class name, with the student's row matched by equal cells and scores. ToGbkOr converts a
 * text in one go and falls back to one character at a time only when that fails; ToGbkJson writes
 * the characters GBK lacks as JSON escapes.
 */
#include "web/app_replies.h"

#include "foundation/number_format.h"
#include "foundation/text_codec.h"
#include "foundation/text_routines.h"
#include "statistics/exam.h"
#include "web/pinyin.h"
#include "web/web_service.h"

namespace fw {

namespace {

QString Esc(const QString &text)
{
    return EscapeForScript(text, true);
}
QString Round2(double value)
{
    return FormatFloat(QStringLiteral("0.##"), value);
}
QString ServerObject(bool online)
{
    // The outer object is left open, so callers append their own members and the closing brace;
    // the error replies close it at once with "}".
    return QStringLiteral("{\"server\":{\"online\":\"") + (online ? u'1' : u'0') + QStringLiteral("\"}");
}
const QString &Cell(const QStringList &info, int column)
{
    // A static empty string lets the function return a reference for a missing column, such as a
    // column index of -1.
    static const QString empty;
    return column >= 0 && column < info.size() ? info[column] : empty;
}

// One student's figures in one subject of one class entry; zeros when absent.
struct TFigures {
    double Score = 0, Z = 0, PR = 0;
    int Rank = 0;
};
TFigures FiguresOf(const TSubject &subject, int student)
{
    // The first score whose Student equals the index wins; a student with no score in the subject
    // gets all zeros.
    for (const TSubjectScore &s : subject.Scores)
        if (s.Student == student)
            return {s.Score, s.Z, s.PercentileRank, s.Rank};
    return {};
}

// The index in an entry of the student shown by a row of the grade (the same cells and scores).
int SameStudent(const TGeneralStats &entry, const TScore &student)
{
    // A student's index in a class entry need not match the grade's, so rows are compared by their
    // cells and scores; the first equal row is taken, -1 if none.
    for (std::size_t k = 0; k < entry.Students.size(); ++k)
        if (entry.Students[k].Info == student.Info && entry.Students[k].Scores == student.Scores)
            return int(k);
    return -1;
}

// value goes in as it stands, so callers escape text with Esc first. AddMember(out, "ExamID", "7")
// appends "ExamID":"7", and with last set it appends "ExamID":"7"} instead.
void AddMember(QString &out, const char *name, const QString &value, bool last = false)
{
    out += u'"';
    out += QLatin1String(name);
    out += QStringLiteral("\":\"");
    out += value;
    out += last ? QStringLiteral("\"}") : QStringLiteral("\",");
}

// One object of the score list: a subject or the total.
struct TScoreObject {
    QString Name, FullMark, ClassAverage, GradeAverage, Score;
    double ClassStandard, GradeStandard, ClassPR, GradePR;
    int ClassRank, GradeRank, ClassActNum, GradeActNum;
};
// Writes one object of thirteen string members, the last closing it; the caller puts the commas
// between objects.
void AddScoreObject(QString &out, const TScoreObject &o)
{
    out += u'{';
    AddMember(out, "SubjectName", o.Name);
    AddMember(out, "FullMark", o.FullMark);
    AddMember(out, "ClassAverage", o.ClassAverage);
    AddMember(out, "GradeAverage", o.GradeAverage);
    AddMember(out, "Score", o.Score);
    AddMember(out, "ClassStandard", Round2(o.ClassStandard));
    AddMember(out, "GradeStandard", Round2(o.GradeStandard));
    AddMember(out, "ClassPR", Round2(o.ClassPR));
    AddMember(out, "GradePR", Round2(o.GradePR));
    AddMember(out, "ClassRank", QString::number(o.ClassRank));
    AddMember(out, "GradeRank", QString::number(o.GradeRank));
    AddMember(out, "ClassActNum", QString::number(o.ClassActNum));
    AddMember(out, "GradeActNum", QString::number(o.GradeActNum), true);
}

} // namespace

QByteArray ToGbkOr(const QString &text, const std::function<void(QStringView, QByteArray &)> &missing)
{
    QByteArray bytes;
    // Whole-text conversion first; the per-character pass runs only when some character fails.
    if (ToGbkStrict(text, bytes))
        return bytes;
    bytes.clear();
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate takes the next unit with it, so a character outside the basic plane
        // reaches missing as its two units together; a high surrogate at the very end goes alone.
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray one;
        if (ToGbkStrict(text.mid(i, len), one))
            bytes += one;
        else
            missing(QStringView(text).mid(i, len), bytes);
        i += len;
    }
    return bytes;
}

QByteArray ToGbkJson(const QString &text)
{
    return ToGbkOr(text, [](QStringView units, QByteArray &out) {
        for (const QChar u : units)
            out += "\\u" + QByteArray::number(u.unicode(), 16).toUpper().rightJustified(4, '0');
    });
}

QString TWebService::AppVersionJson(bool online)
{
    // A fixed reply; only the online flag varies.
    return QStringLiteral("105{\"server\":{\"id\":\"Quillendor\",\"online\":\"") + (online ? u'1' : u'0')
           + QStringLiteral("\",\"advanced\":\"0\",\"version\":\"免费版 V8.0\"}}");
}

QString TWebService::SubjectListsJson(const TExam &exam)
{
    QStringList names, marks;
    // The loop stops at the smaller of SubjectCount and the vector's size.
    for (int j = 0; j < exam.SubjectCount && j < int(exam.Subjects.size()); ++j) {
        names << Esc(exam.Subjects[std::size_t(j)].Name);
        marks << FormatGeneral(exam.Subjects[std::size_t(j)].FullScore);
    }
    // Names and full marks each go into one comma-joined string member; no comma follows, so the
    // caller closes the object.
    return QStringLiteral("\"SubjectNames\":\"") + names.join(u',') + QStringLiteral("\",\"SubjectFullMarks\":\"")
           + marks.join(u',') + u'"';
}

QString TWebService::AppExamListJson(int examGroupId, bool online) const
{
    const std::shared_ptr<const TExam> exam = CurrentExam();
    QString out = QStringLiteral("102") + ServerObject(online) + QStringLiteral(",\"examgroups\":[],\"exams\":[");
    // Only group 0 lists an exam, the current one; any other group, or no exam, gives an empty
    // list.
    if (exam && examGroupId == 0) {
        out += QStringLiteral("{\"Group\":\"0\",");
        AddMember(out, "ExamID", exam->IDText());
        AddMember(out, "ExamName", Esc(exam->Name));
        AddMember(out, "ClassCount", QString::number(exam->ClassCount));
        AddMember(out, "SubjectCount", QString::number(exam->SubjectCount));
        AddMember(out, "ExamDate", exam->Date.toString(QStringLiteral("yyyy-MM-dd")));
        out += SubjectListsJson(*exam) + u'}';
    }
    return out + QStringLiteral("]}");
}

// The exam ID parameter is not read: the current exam is the one searched.
QString TWebService::AppStudentStatsJson(int, const QString &keyword1, const QString &keyword2, bool online) const
{
    const std::shared_ptr<const TExam> exam = CurrentExam();
    if (!exam || exam->Classes.empty())
        return QStringLiteral("200") + ServerObject(online) + u'}';
    const TGeneralStats &grade = exam->Classes[0].Stats;
    int found = -1;
    // Both keywords are needed; with either empty the search is skipped and the reply is 232.
    if (!keyword1.isEmpty() && !keyword2.isEmpty()) {
        const QByteArray key2 = keyword2.toUtf8();
        // Lowest total first: the lists run highest first.
        for (int k = int(grade.Students.size()) - 1; k >= 0 && found < 0; --k) {
            const QStringList &info = grade.Students[std::size_t(k)].Info;
            // keyword1 must equal the number cell exactly; keyword2 may be part of the name or of
            // its initials, which NameInitials gives as bytes, hence the UTF-8 key.
            if (Cell(info, grade.NumberColumn) != keyword1)
                continue;
            const QString &name = Cell(info, grade.NameColumn);
            if (name.contains(keyword2) || NameInitials(name).contains(key2))
                found = k;
        }
    }
    if (found < 0)
        return QStringLiteral("232") + ServerObject(online) + u'}';

    const TScore &student = grade.Students[std::size_t(found)];
    const QString &className = Cell(student.Info, grade.ClassColumn);
    std::size_t entry = 0;
    // With fewer than two classes the grade entry also serves as the class; otherwise the first
    // class entry whose name equals the student's class cell is used, and the grade when none
    // matches.
    if (exam->ClassCount >= 2)
        for (int c = 1; c <= exam->ClassCount && c < int(exam->Classes.size()); ++c)
            if (exam->Classes[std::size_t(c)].Name == className) {
                entry = std::size_t(c);
                break;
            }
    const TGeneralStats &cls = exam->Classes[entry].Stats;
    // In the grade entry the search's own index is used; in a class entry the row is matched by
    // content.
    const int inClass = entry == 0 ? found : SameStudent(cls, student);
    const TScore noStudent;
    // noStudent is a default TScore, so a student missing from the class gets its default figures
    // in the class fields of the total.
    const TScore &classStudent = inClass >= 0 ? cls.Students[std::size_t(inClass)] : noStudent;

    QString out = QStringLiteral("230") + ServerObject(online) + QStringLiteral(",\"student\":{");
    AddMember(out, "examid", exam->IDText());
    AddMember(out, "examname", Esc(exam->Name));
    AddMember(out, "subjectcount", QString::number(exam->SubjectCount));
    AddMember(out, "classcount", QString::number(exam->ClassCount));
    AddMember(out, "classname", Esc(className));
    AddMember(out, "studentname", Esc(Cell(student.Info, grade.NameColumn)));
    AddMember(out, "studentid", Esc(keyword1), true);
    out += QStringLiteral(",\"scores\":[");
    // The smallest of the three counts bounds the loop, so no vector is read past its end.
    const int subjects = std::min({exam->SubjectCount, int(grade.Subjects.size()), int(cls.Subjects.size())});
    for (int j = 0; j < subjects; ++j) {
        const TSubject &gs = grade.Subjects[std::size_t(j)];
        const TSubject &cs = cls.Subjects[std::size_t(j)];
        const TFigures g = FiguresOf(gs, found);
        const TFigures c = inClass >= 0 ? FiguresOf(cs, inClass) : TFigures();
        AddScoreObject(out, {Esc(exam->Subjects[std::size_t(j)].Name), FormatGeneral(exam->Subjects[std::size_t(j)].FullScore),
                             Round2(cs.Mean), Round2(gs.Mean), FormatGeneral(g.Score), c.Z, g.Z, c.PR, g.PR, c.Rank,
                             g.Rank, cs.Count, gs.Count});
        // A comma follows every subject but the last, and the last too when a total object
        // follows: with 3 subjects all three get one, with 1 there is none and no total.
        if (j + 1 < subjects || subjects >= 2)
            out += u',';
    }
    // The total object appears only for two or more subjects; its figures come from the student
    // rows (ZSum, PercentileRank, Rank) rather than from a subject.
    if (subjects >= 2) {
        AddScoreObject(out, {QStringLiteral("汇总"), FormatGeneral(grade.TotalFullScore), Round2(cls.MeanSum),
                             Round2(grade.MeanSum), FormatGeneral(student.Total), classStudent.ZSum, student.ZSum,
                             classStudent.PercentileRank, student.PercentileRank, classStudent.Rank, student.Rank,
                             cls.Total.Count, grade.Total.Count});
    }
    return out + QStringLiteral("]}");
}

} // namespace fw
