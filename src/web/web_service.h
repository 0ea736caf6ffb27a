#pragma once
// The page builder of the web service: web folder paths, navigation bar, page templates, the
// static-file mapping and the pages. Templates are read at every server start and stay unchanged
// while the server listens, so request threads read them without a lock.

#include <QString>
#include <QStringList>
#include <memory>

namespace fw {

class TExam;
class TSqliteDataBase;

// Where the page templates come from (name -> content). The program reads Misc.db's WebPage rows.
class ITemplateSource {
public:
    virtual ~ITemplateSource() = default;
    // The content of the template file of a template set; empty when there is none.
    virtual QString LoadTemplate(const QString &templateName, const QString &fileName) = 0;
};

// Reads templates from the files of a folder (<folder>/<fileName>); the template set is ignored.
class TFolderTemplateSource final : public ITemplateSource {
public:
    explicit TFolderTemplateSource(QString folder) : folder_(std::move(folder)) {}
    QString LoadTemplate(const QString &templateName, const QString &fileName) override;

private:
    QString folder_;
};

inline constexpr char16_t kProductName[] = u"Fenwick成绩统计";

// "&", "<", ">" and '"' as HTML entities.
QString HtmlEscape(const QString &text);
// A complete stand-alone page around a body (the frame of the not-found page).
QString WrapHtmlPage(const QString &title, const QString &body);

class TWebService {
public:
    // appFolder ends with "/"; the source outlives the service.
    TWebService(const QString &appFolder, const QString &templateName, ITemplateSource *source);
    virtual ~TWebService();
    TWebService(const TWebService &) = delete;
    TWebService &operator=(const TWebService &) = delete;

    void SetTemplate();      // the template set in use is always "Default"
    void Reload();           // folders, navigation bar, templates, titles (server not listening)
    void LoadTemplates();
    void PrepareTitles();      // the browser titles of the about, help and test-list pages
    QString LoadTemplate(const QString &fileName) const;

    // Key by key in list order, every occurrence replaced by its value.
    static QString FillTemplate(const QString &text, const QStringList &keys, const QStringList &values);

    // The file that serves a request name (the path without its leading "/"), or empty. The name
    // may not leave the template folder or the web folder (".." segments, absolute paths, drive
    // names, NUL bytes, symbolic links out); letter case is ignored; the template folder comes first.
    QString MapStaticFile(const QString &name) const;

    const QString &AppFolder() const { return appFolder_; }
    const QString &TemplateName() const { return templateName_; }
    const QString &WebRoot() const { return webRoot_; }
    const QString &TemplateSubdir() const { return templateSubdir_; }
    const QString &TemplateDir() const { return templateDir_; }
    const QString &NavBarOffline() const { return navBarOffline_; }
    const QString &ProductTitle() const { return productTitle_; }
    const QString &TestListTemplate() const { return testListTemplate_; }
    const QString &HelpTemplate() const { return helpTemplate_; }
    const QString &AboutTemplate() const { return aboutTemplate_; }
    const QString &ContentTemplate() const { return contentTemplate_; }
    const QString &AboutPage() const { return aboutPage_; }

    // The test database the saved-test pages read (through its guarded connection); it outlives
    // the service. Without one those pages show no tests.
    void SetTestData(TSqliteDataBase *db) { testData_ = db; }
    TSqliteDataBase *TestData() const { return testData_; }

    // Pages. Each runs on a connection thread and builds its text in locals; the current exam is
    // taken once, so a page shows the exam it started with.
    virtual QString HomePage() const;
    virtual QString HelpPage() const;
    virtual QString GetTablePage(int testId, int tableIndex, int classIndex, int subjectIndex) const;
    // The table page of the exam given (nullptr: no exam).
    QString TablePage(const TExam *exam, int tableIndex, int classIndex) const;
    virtual QString RawDataPage(int testId) const;
    virtual QString TestListFragment(const QString &keyword, int pageIndex, int pageSize) const;
    // The phone app's replies: a three-digit code and a JSON text. "online" tells whether the
    // request belongs to a signed-in session (the service starts none).
    static QString AppVersionJson(bool online);
    virtual QString AppExamListJson(int examGroupId, bool online) const;
    virtual QString AppStudentStatsJson(int examId, const QString &keyword1, const QString &keyword2, bool online) const;
    // The members "SubjectNames" and "SubjectFullMarks" of the exam list.
    static QString SubjectListsJson(const TExam &exam);
    // The links to an exam's statistics tables, classes eight to a row.
    static QString ExamTableLinks(const TExam &exam);
    // Page buttons and a page list calling the script function with a page number.
    static QString Pager(int current, int count, const QString &function);
    // The content frame filled with a title, a subtitle and the content.
    QString ContentPage(const QString &title, const QString &subTitle, const QString &content) const;

private:
    void ComputeFolders();

    ITemplateSource *source_;
    TSqliteDataBase *testData_ = nullptr;
    QString appFolder_;
    QString templateName_;
    QString webRoot_;
    QString templateSubdir_;
    QString templateDir_;
    QString navBarOffline_;
    QString productTitle_;
    QString testListTemplate_;
    QString helpTemplate_;
    QString aboutTemplate_;
    QString contentTemplate_;
    QString aboutPage_;
};

} // namespace fw
