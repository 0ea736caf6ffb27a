#pragma once
// An OOXML package (.xlsx, .docx): a zip of XML parts tied together by relationship parts.
// Entries larger than kMaxInputBytes are refused, so a zip bomb stops early. Parts can be
// replaced or added and the whole saved to a new file; untouched parts keep their bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

struct zip;

namespace fw {

struct TOoxmlRelationship {
    QString Id;
    QString Type;     // the full type URI; compare its end (e.g. "/worksheet")
    QString Target;   // a part name inside the package ("xl/worksheets/sheet1.xml"), or the URL when external
    bool External = false;
};

class TOoxmlPackage {
public:
    TOoxmlPackage() = default;
    ~TOoxmlPackage();
    TOoxmlPackage(const TOoxmlPackage &) = delete;
    TOoxmlPackage &operator=(const TOoxmlPackage &) = delete;

    // Fails for a missing, truncated or non-zip file.
    bool Open(const QString &path, QString *error);
    void Close();
    bool Has(const QString &partName) const;
    // Reads a part (names without a leading "/"; matched without regard to case).
    bool Read(const QString &partName, QByteArray &bytes, QString *error) const;
    // The relationships of a part ("" for the package's own "_rels/.rels"); a part without a
    // relationship part has none.
    bool Relationships(const QString &partName, std::vector<TOoxmlRelationship> &rels, QString *error) const;
    // The first relationship whose type ends with typeSuffix, or nullptr.
    static const TOoxmlRelationship *Find(const std::vector<TOoxmlRelationship> &rels, const QString &typeSuffix);

    // The part names in package order (file entries only), replaced and added parts included.
    QStringList PartNames() const;
    // Replaces a part or adds a new one; a package that was never opened starts empty.
    void Write(const QString &partName, const QByteArray &bytes);
    // Writes the package to path: "[Content_Types].xml" first, file entries only, through a
    // temporary file in the target folder and a rename. A failed save leaves no file and says why.
    bool Save(const QString &path, QString *error) const;

private:
    zip *zip_ = nullptr;
    QString path_;
    std::map<QString, QByteArray> written_;   // replaced and added parts
    QStringList added_;                       // names of added parts, in order
};

} // namespace fw
