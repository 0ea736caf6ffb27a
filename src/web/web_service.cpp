/*
 * Implements the page builder. It derives the web and template folders from the application
 * folder, reads page templates through its template source and fills their '#name#' keys. It also
 * maps request names to static files that must stay inside the web folder. The constructor sets
 * the folders and the product title. Reload then recomputes the folders, sets the navigation bar,
 * loads the four templates and fills their titles, in that order, since PrepareTitles works on the
 * loaded templates; the page methods only read what was prepared.
 */
#include "web/web_service.h"
#include "foundation/private_files.h"

#include "foundation/text_cipher.h"
#include "foundation/text_routines.h"
#include "web/page_html.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace fw {

namespace {

const QString kDefaultTemplate = QStringLiteral("Default");
const QString kProduct = QString::fromUtf16(kProductName);

// The product title of the pages is kept enciphered.
QString DecipheredProductTitle()
{
    static const QString kEnciphered = QStringLiteral("0F000000000000001FAA64920CF97F38F05ED80DADEFBC72");
    QString title = DecryptText(kEnciphered, QStringLiteral("Quillendor.Web"), 0);
    // Trailing NUL characters left in the deciphered text are chopped, then surrounding spaces are
    // trimmed.
    while (title.endsWith(QChar(0)))
        title.chop(1);
    return title.trimmed();
}

QString ReadResourceText(const QString &path)
{
    QFile f(path);
    // An unreadable resource gives an empty text, so the help page is filled with nothing rather
    // than failing.
    if (!OpenForReading(f))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The entry of dir whose name equals name without regard to case (an exact match first).
QString FindEntry(const QString &dir, const QString &name)
{
    // The exact name is tried first, so the folder is listed only when the case differs; if
    // several entries match without regard to case, the first in the listing wins.
    if (QFileInfo::exists(dir + u'/' + name))
        return name;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// The regular file that the segments name inside folder, or empty; its real path (symbolic links
// resolved) must stay inside the real path of boundary (the web folder, which holds both folders).
QString FindInFolder(const QString &folder, const QString &boundary, const QStringList &segments)
{
    // Both folders are resolved to canonical paths first; a folder that does not exist gives an
    // empty path and the lookup fails.
    const QString start = QFileInfo(folder).canonicalFilePath();
    const QString root = QFileInfo(boundary).canonicalFilePath();
    if (start.isEmpty() || root.isEmpty())
        return {};
    QString current = start;
    // Each segment is matched without regard to case inside the path built so far, so
    // "IMAGES/Top.PNG" finds "Images/Top.png".
    for (const QString &segment : segments) {
        const QString entry = FindEntry(current, segment);
        if (entry.isEmpty())
            return {};
        current += u'/' + entry;
    }
    const QFileInfo info(current);
    if (!info.isFile())
        return {};
    // The check runs on the fully resolved path, so a link that points outside the boundary is
    // refused. The trailing '/' keeps a sibling such as "Web2" from passing as inside "Web".
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(root + u'/'))
        return {};
    return real;
}

} // namespace

QString TFolderTemplateSource::LoadTemplate(const QString &, const QString &fileName)
{
    // The template set argument is ignored; a file name holding either slash is refused, so only a
    // file directly in the folder is read.
    if (fileName.contains(u'/') || fileName.contains(u'\\'))
        return {};
    QFile f(QDir(folder_).filePath(fileName));
    if (!OpenForReading(f))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString HtmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    AppendEscaped(out, text);
    return out;
}

QString WrapHtmlPage(const QString &title, const QString &body)
{
    // The style rules go one per line inside the page's style element, each ended with CRLF like
    // the rest of the page; title and body are inserted as given, without escaping.
    static const char *const kRules[] = {
        "body {font-family: 宋体;font-size: 9pt;LINE-HEIGHT:22px;}",
        "html {scrollbar-face-color:#f6f6f6; scrollbar-highlight-color:#fff; scrollbar-shadow-color:#eeeeee; "
        "scrollbar-3dlight-color:#eeeeee; scrollbar-arrow-color:#000; scrollbar-track-color:#fafafa; "
        "scrollbar-darkshadow-color:#fff;}",
        "A{COLOR:navy;TEXT-DECORATION: none}",
        "A:hover{color:red;TEXT-DECORATION: none}",
        "INPUT{font-family: 宋体;font-size: 9pt;height:15px;}",
        "SELECT{font-family: 宋体;font-size: 9pt;z-index:0;}",
        "TD{font-family: 宋体;font-size: 9pt;line-height:18px;}",
        "textarea{font-family: 宋体;font-size: 9pt;}",
        "table{empty-cells:show;border-collapse: collapse;margin:0 auto;}",
        "table.myTable{border:1px solid #cad9ea;}",
        "table.myTable td{border:1px solid #cad9ea;padding:0 1em 0;height:26px;text-align:center;}",
    };
    QString page = QStringLiteral("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Language\" content=\"zh-cn\">\r\n"
                                  "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n<title>")
                   + title + QStringLiteral("</title>\r\n<style type=\"text/css\">\r\n");
    for (const char *rule : kRules)
        page += QString::fromUtf8(rule) + QStringLiteral("\r\n");
    page += QStringLiteral("</style>\r\n</head>\r\n<body topmargin=5>\r\n") + body + QStringLiteral("</body>\r\n</html>");
    return page;
}

TWebService::TWebService(const QString &appFolder, const QString &templateName, ITemplateSource *source)
    : source_(source), appFolder_(appFolder), templateName_(templateName)
{
    // A trailing '/' is added so the folder names below can be built by plain concatenation; an
    // empty folder stays empty, which makes the web root the relative "Web/".
    if (!appFolder_.isEmpty() && !appFolder_.endsWith(u'/'))
        appFolder_ += u'/';
    webRoot_ = appFolder_ + QStringLiteral("Web/");
    productTitle_ = QStringLiteral("【") + DecipheredProductTitle() + QStringLiteral("】 v8.0");
    ComputeFolders();
}

TWebService::~TWebService() = default;

void TWebService::ComputeFolders()
{
    // E.g. application folder "/app/" and template name "Default" give the template folder
    // "/app/Web/Template/Default/".
    templateSubdir_ = QStringLiteral("Template/") + templateName_ + u'/';
    templateDir_ = webRoot_ + templateSubdir_;
}

void TWebService::SetTemplate()
{
    // The name is forced to the default set and the folders are recomputed, so TemplateDir follows
    // the change at once.
    templateName_ = kDefaultTemplate;
    ComputeFolders();
}

void TWebService::Reload()
{
    ComputeFolders();
    navBarOffline_ = QStringLiteral("<a href=\"/\"><img src=\"Home.gif\" Border=\"0\"></a>"
                                    "<a href=\"Help.htm\"><img src=\"Help.gif\" Border=\"0\"></a>"
                                    "<a href=\"About.htm\"><img src=\"About.gif\" Border=\"0\"></a>");
    LoadTemplates();
    PrepareTitles();
}

QString TWebService::LoadTemplate(const QString &fileName) const
{
    // Every template is requested from the default set, whatever templateName_ holds; without a
    // source each template is empty.
    return source_ ? source_->LoadTemplate(kDefaultTemplate, fileName) : QString();
}

void TWebService::LoadTemplates()
{
    testListTemplate_ = LoadTemplate(QStringLiteral("TestList.htm"));
    helpTemplate_ = LoadTemplate(QStringLiteral("Help.htm"));
    aboutTemplate_ = LoadTemplate(QStringLiteral("About.htm"));
    contentTemplate_ = LoadTemplate(QStringLiteral("RawData.htm"));
}

void TWebService::PrepareTitles()
{
    // The about page is filled once here and kept whole; the help and test-list templates get only
    // their title key replaced, which leaves their other keys for the page methods.
    aboutPage_ = FillTemplate(aboutTemplate_, {QStringLiteral("#标题#"), QStringLiteral("#用户信息#")},
                              {QStringLiteral("Fenwick软件 - ") + kProduct, productTitle_});
    ReplaceAllFast(helpTemplate_, u"#标题#", QStringLiteral("常见问题 - ") + kProduct);
    ReplaceAllFast(testListTemplate_, u"#标题#", QStringLiteral("测验库 - ") + kProduct);
}

namespace {

// A piece of a text being filled: a run of characters without '#', or one '#'.
struct TFillPiece {
    // Data points into the text being filled or into a value rather than into a copy, so those
    // strings must outlive the pieces.
    const QChar *Data;
    qsizetype Size;
    // True for a piece that is a single '#'.
    bool Hash;
};

void AppendPieces(std::vector<TFillPiece> &pieces, QStringView text)
{
    qsizetype from = 0;
    // E.g. "a#b##" gives the pieces "a", '#', "b", '#', '#'; no empty run is made between adjacent
    // '#'.
    for (qsizetype at = text.indexOf(u'#'); at >= 0; at = text.indexOf(u'#', at + 1)) {
        if (at > from)
            pieces.push_back({text.data() + from, at - from, false});
        pieces.push_back({text.data() + at, 1, true});
        from = at + 1;
    }
    if (from < text.size())
        pieces.push_back({text.data() + from, text.size() - from, false});
}

// True when the runs of pieces [first, last) spell text.
bool RunsSpell(const TFillPiece *first, const TFillPiece *last, QStringView text)
{
    qsizetype at = 0;
    for (; first != last; ++first) {
        // Each run must match the text at the running position; mid past the end gives a shorter
        // view, so the comparison fails instead of reading beyond text.
        if (QStringView(first->Data, first->Size) != text.mid(at, first->Size))
            return false;
        at += first->Size;
    }
    return at == text.size();
}

bool IsHashKey(QStringView key)
{
    // A key qualifies only as '#', a name without '#', then '#'; "##", whose name is empty,
    // qualifies too.
    return key.size() >= 2 && key.front() == u'#' && key.back() == u'#' && !key.mid(1, key.size() - 2).contains(u'#');
}

} // namespace

// Keys of the form "#name#" (the usual case) are filled in one pass over the text's pieces with
// exactly the result of replacing key by key: every '#' of the text being filled, the template's
// or a value's, is a piece, so an occurrence of a key is a '#' piece, runs that spell its name and
// the next '#' piece. Other keys take the replacement key by key.
QString TWebService::FillTemplate(const QString &text, const QStringList &keys, const QStringList &values)
{
    // Keys or values beyond the shorter list are ignored.
    const qsizetype count = std::min(keys.size(), values.size());
    // If any key is not of the '#name#' form, every key falls back to plain key-by-key
    // replacement.
    if (!std::all_of(keys.begin(), keys.begin() + count, [](const QString &k) { return IsHashKey(k); })) {
        QString out = text;
        for (qsizetype i = 0; i < count; ++i)
            ReplaceAllFast(out, keys[i], values[i]);
        return out;
    }
    std::vector<TFillPiece> pieces, next, value;
    AppendPieces(pieces, text);
    bool filled = false;
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView name = QStringView(keys[i]).mid(1, keys[i].size() - 2);
        bool valueCut = false;
        next.clear();
        next.reserve(pieces.size());
        qsizetype open = -1;   // the last '#' piece in next that may start an occurrence
        qsizetype runs = 0;    // characters since it
        for (const TFillPiece &piece : pieces) {
            // A run extends the possible name after the open '#'; runs counts its characters, so
            // the spelling is compared only when the length already equals the name's.
            if (!piece.Hash) {
                next.push_back(piece);
                runs += piece.Size;
                continue;
            }
            // A '#' that closes an occurrence: the opening '#' and the name runs are cut from next
            // and the value's pieces take their place, so this '#' is dropped too.
            if (open >= 0 && runs == name.size() && RunsSpell(next.data() + open + 1, next.data() + next.size(), name)) {
                next.resize(size_t(open));
                // The value is split once per key and reused for each occurrence. While later keys
                // remain, it is split at its '#' characters, so a '#' inside a value can open or
                // close a later key's occurrence, as key-by-key replacement would; for the last
                // key it is a single run.
                if (!valueCut) {
                    value.clear();
                    if (i + 1 < count)
                        AppendPieces(value, values[i]);
                    else if (!values[i].isEmpty())   // no later key looks into the last value
                        value.push_back({values[i].constData(), values[i].size(), false});
                    valueCut = true;
                }
                next.insert(next.end(), value.begin(), value.end());
                open = -1;   // this '#' belonged to the occurrence
                filled = true;
                continue;
            }
            // An unmatched '#' becomes the new possible opening, so in "#x#name#" the second '#'
            // ends the unmatched "#x" and opens "#name#".
            next.push_back(piece);
            open = qsizetype(next.size()) - 1;
            runs = 0;
        }
        pieces.swap(next);
    }
    // With no occurrence of any key the input is returned as it is, without building a copy.
    if (!filled)
        return text;
    // The output is sized from the pieces and each piece is copied once, from the text or from the
    // values, which all still live here.
    qsizetype size = 0;
    for (const TFillPiece &piece : pieces)
        size += piece.Size;
    QString out(size, Qt::Uninitialized);
    QChar *to = out.data();
    for (const TFillPiece &piece : pieces) {
        std::copy_n(piece.Data, piece.Size, to);
        to += piece.Size;
    }
    return out;
}

QString TWebService::MapStaticFile(const QString &name) const
{
    QString n = name;
    // A name holding a NUL character is refused before anything else.
    if (n.contains(QChar(0)))
        return {};
    // Backslashes count as separators; a leading '/' or a drive name such as "C:" makes the name
    // absolute, and it is refused.
    n.replace(u'\\', u'/');
    if (n.startsWith(u'/') || (n.size() >= 2 && n[1] == u':' && n[0].isLetter()))
        return {};
    QStringList segments;
    // Empty and "." segments are dropped, and ".." removes the previous segment; a ".." with
    // nothing before it is refused. E.g. "a/./b/../c" becomes a, c, while "../x" gives empty.
    for (const QString &s : n.split(u'/')) {
        if (s.isEmpty() || s == QStringLiteral("."))
            continue;
        if (s == QStringLiteral("..")) {
            if (segments.isEmpty())
                return {};
            segments.removeLast();
            continue;
        }
        segments << s;
    }
    if (segments.isEmpty())
        return {};
    // The template folder is searched before the web root, and both are held to the web root as
    // the boundary.
    for (const QString &folder : {templateDir_, webRoot_}) {
        const QString file = FindInFolder(folder, webRoot_, segments);
        if (!file.isEmpty())
            return file;
    }
    return {};
}

QString TWebService::ContentPage(const QString &title, const QString &subTitle, const QString &content) const
{
    // Title and subtitle are filled before the content, so '#' characters in them take part in
    // matching the later keys, as they would with key-by-key replacement.
    return FillTemplate(contentTemplate_, {QStringLiteral("#标题#"), QStringLiteral("#子标题#"), QStringLiteral("#内容#")},
                        {title, subTitle, content});
}

QString TWebService::HelpPage() const
{
    // The help body comes from a bundled Qt resource and fills the content key; PrepareTitles has
    // already replaced the title key.
    return FillTemplate(helpTemplate_, {QStringLiteral("#内容#")}, {ReadResourceText(QStringLiteral(":/web/help.html"))});
}

} // namespace fw
