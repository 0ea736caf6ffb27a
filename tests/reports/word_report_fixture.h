#pragma once
// What the report-writer tests share: a filler writing into a temporary folder, a progress that
// counts, chart pictures, item analyses and reading a written report's tables back.

#include "docx_fixture.h"
#include "item_sheet_sample.h"
#include "foundation/files.h"
#include "foundation/prompt.h"
#include "reports/term_report.h"
#include "reports/unit_report.h"
#include "reports/word_export.h"
#include "statistics/item_sheet.h"
#include "statistics/report_exams.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>

inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace fw::test {

struct TCountingProgress : IProgress {
    int maximum = 0, steps = 0;
    bool finished = false;
    void Start(const QString &, int m) override
    {
        maximum = m;
        steps = 0;
        finished = false;
    }
    void SetCaption(const QString &) override {}
    void SetMaximum(int m) override { maximum = m; }
    void Step(int by) override { steps += by; }
    void SetPosition(int p) override { steps = p; }
    bool Cancelled() const override { return false; }
    void Finish() override { finished = true; }
};

inline const QString kAuthor = QStringLiteral("李文");

// A filler whose reports go to `folder` and whose writer is kAuthor.
inline std::unique_ptr<TWordExport> MakeWordExport(const QString &folder)
{
    return std::make_unique<TWordExport>(TWordExport::TServices{
        [folder](QString *error) { return EnsurePrivateFolder(folder, error) ? folder : QString(); },
        [](const QUrl &) { return true; }, [] { return kAuthor; }, {}});
}

// A chart picture: a filled frame with a diagonal, so pictures of the same size still differ.
inline QByteArray ChartPng(int w, int h, QRgb fill)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(1, 1, w - 3, h - 3);
    painter.drawLine(0, h - 1, w - 1, 0);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The item analysis of an item sheet of `items` items ("1~p" ... with points 2..5) and 24 students.
inline std::shared_ptr<TItemAnalysisResult> ItemAnalysis(int items)
{
    QString message;
    auto result = sample::AnalyseItems(sample::ItemScoreSheet(items, 24, 3), message);
    EXPECT_TRUE(result != nullptr) << message.toStdString();
    return result;
}

inline int EntryNamed(const TExam &exam, const QString &name)
{
    for (int i = 0; i < int(exam.Classes.size()); ++i)
        if (exam.Classes[size_t(i)].Name == name)
            return i;
    return -1;
}

inline int SubjectNamed(const TExam &exam, const QString &name)
{
    for (int i = 0; i < int(exam.Subjects.size()); ++i)
        if (exam.Subjects[size_t(i)].Name == name)
            return i;
    return -1;
}

// The section bars (400 x 280) and the two curves (555 x 206).
inline TReportPicture SectionBars() { return {ChartPng(400, 280, 0xff88aadd), {400, 280}}; }
inline TReportPicture DifficultyCurve() { return {ChartPng(555, 206, 0xfffaf0ed), {555, 206}}; }
inline TReportPicture DiscriminationCurve() { return {ChartPng(555, 206, 0xffebebd8), {555, 206}}; }

// What both report inputs take alike: the section bars, the item results with their two curves,
// and 2026-04-20 as the day of writing.
template <class TInput>
void SetPicturesAndDate(TInput &in, const TItemAnalysisResult *items)
{
    in.SectionPicture = SectionBars();
    in.Items = items;
    in.DifficultyCurve = DifficultyCurve();
    in.DiscriminationCurve = DiscriminationCurve();
    in.Today = QDate(2026, 4, 20);
}

// The unit report of 2班/数学 of the engine's fixture, its teacher 王老师, with lists of 3, 2 and 1
// points and the given item results, written on 2026-04-20.
inline TUnitReportInput ClassUnitReport(TExam &exam, const TItemAnalysisResult *items)
{
    const int entry = EntryNamed(exam, QStringLiteral("2班"));
    const int subject = SubjectNamed(exam, QStringLiteral("数学"));
    exam.Classes[size_t(entry)].Stats.Subjects[size_t(subject)].Teacher = QStringLiteral("王老师");
    TUnitReportInput in;
    in.TemplatePath = QStringLiteral(FW_TEMPLATE_DIR "/UnitTestReport.docx");
    in.KnowledgePoints = {QStringLiteral("函数概念"), QStringLiteral("函数单调性"), QStringLiteral("函数奇偶性")};
    in.Skills = {QStringLiteral("运算求解"), QStringLiteral("数形结合")};
    in.Methods = {QStringLiteral("分类讨论")};
    in.Exam = &exam;
    in.Entry = entry;
    in.Subject = subject;
    SetPicturesAndDate(in, items);
    return in;
}

// The term report of `subject` with four knowledge points, written on 2026-04-20.
inline TTermReportInput TermReportInput(const TExam *exam, const QString &subject, const TItemAnalysisResult *items)
{
    TTermReportInput in;
    in.TemplatePath = QStringLiteral(FW_TEMPLATE_DIR "/TermTestReport.docx");
    in.KnowledgePoints = {QStringLiteral("集合"), QStringLiteral("函数"), QStringLiteral("数列"), QStringLiteral("三角")};
    in.Exam = exam;
    in.SubjectText = subject;
    SetPicturesAndDate(in, items);
    return in;
}

// A written report's main part, parsed.
struct TWrittenReport {
    pugi::xml_document Xml;
    QByteArray Main;

    bool Load(const QString &path)
    {
        Main = ReadPart(path, QStringLiteral("word/document.xml"));
        return !Main.isEmpty() &&
               Xml.load_buffer(Main.constData(), size_t(Main.size()), pugi::parse_default | pugi::parse_ws_pcdata);
    }
    pugi::xml_node Body() const { return Xml.document_element().child("w:body"); }
    // Top-level table n, counted from 1.
    pugi::xml_node Table(int n) const
    {
        pugi::xml_node tbl = Body().child("w:tbl");
        for (int i = 1; i < n && tbl; ++i)
            tbl = tbl.next_sibling("w:tbl");
        return tbl;
    }
    int TableCount() const
    {
        int n = 0;
        for (pugi::xml_node t = Body().child("w:tbl"); t; t = t.next_sibling("w:tbl"))
            ++n;
        return n;
    }
    static std::vector<pugi::xml_node> Rows(pugi::xml_node tbl)
    {
        std::vector<pugi::xml_node> rows;
        for (pugi::xml_node tr : tbl.children("w:tr"))
            rows.push_back(tr);
        return rows;
    }
    std::vector<pugi::xml_node> Rows(int table) const { return Rows(Table(table)); }
    // Cell col (from 1) of a row, counted by its cells.
    static pugi::xml_node Cell(pugi::xml_node tr, int col)
    {
        pugi::xml_node tc = tr.child("w:tc");
        for (int i = 1; i < col && tc; ++i)
            tc = tc.next_sibling("w:tc");
        return tc;
    }
    static QString Text(pugi::xml_node node)
    {
        QString s;
        for (const pugi::xpath_node &t : node.select_nodes(".//w:t"))
            s += QString::fromUtf8(t.node().text().get());
        return s;
    }
    static QString CellText(pugi::xml_node tr, int col) { return Text(Cell(tr, col)); }
    // The East Asian font and size of the run that holds a cell's text, as "宋体/21".
    static QString CellFont(pugi::xml_node tr, int col)
    {
        const pugi::xml_node rPr = Cell(tr, col).select_node(".//w:r[w:t]").node().child("w:rPr");
        return QString::fromUtf8(rPr.child("w:rFonts").attribute("w:eastAsia").value()) + u'/'
               + QString::fromUtf8(rPr.child("w:sz").attribute("w:val").value());
    }
    // "restart", "continue" or "" for a cell not vertically merged.
    static QString VMerge(pugi::xml_node tr, int col)
    {
        pugi::xml_node v = Cell(tr, col).child("w:tcPr").child("w:vMerge");
        if (!v)
            return {};
        return QString::fromUtf8(v.attribute("w:val").value()) == QStringLiteral("restart") ? QStringLiteral("restart")
                                                                                           : QStringLiteral("continue");
    }
    QString AllText() const { return Text(Body()); }
    int Pictures() const { return int(Body().select_nodes(".//w:drawing").size()); }
};

// Runs a report writer (write(&error)), checks that the progress took exactly `steps` steps and
// finished, and reads the written report back: no placeholder left.
template <class TWrite>
TWrittenReport WriteAndRead(TWordExport &word, TCountingProgress &progress, int steps, TWrite write)
{
    QString error;
    EXPECT_TRUE(write(&error)) << error.toStdString();
    EXPECT_EQ(progress.maximum, steps);
    EXPECT_EQ(progress.steps, progress.maximum);
    EXPECT_TRUE(progress.finished);
    EXPECT_FALSE(word.DocumentOpen());
    TWrittenReport report;
    EXPECT_TRUE(report.Load(word.ResultPath()));
    EXPECT_FALSE(report.AllText().contains(u'#')) << report.AllText().toStdString();
    return report;
}

// A report-writer test: a filler writing into a temporary folder, a counting progress, the
// engine's fixture exam and an item analysis of `Items` items.
template <int Items>
class TReportWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString out = dir.filePath(QStringLiteral("out"));
    std::unique_ptr<TWordExport> word = MakeWordExport(out);
    TCountingProgress progress;
    std::shared_ptr<TExam> exam = sample::FixtureExam();
    std::shared_ptr<TItemAnalysisResult> items = ItemAnalysis(Items);

    // Writes in with the writer, checks its progress and reads the report back.
    template <class TInput>
    TWrittenReport WriteWith(int (*steps)(const TInput &),
                             bool (*writer)(TWordExport &, const TInput &, IProgress &, QString *), const TInput &in)
    {
        return WriteAndRead(*word, progress, steps(in), [&](QString *error) { return writer(*word, in, progress, error); });
    }
};

} // namespace fw::test
