#pragma once
// A small ini file: sections and keys compared without regard to letter case, lines it does not
// understand and keys it does not know kept as they were, saved in UTF-8 through an atomic rename.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace fw {

class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(const QString &fileName) : FFileName(fileName) {}

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &fileName) { FFileName = fileName; }

    // Reads the file; a missing or unreadable file gives an empty ini. True when the file was read.
    bool Load();
    // Writes every line to the file through a temporary file and a rename. True on success.
    bool Save() const;

    void Parse(const QString &text);
    QString Text() const;

    std::optional<QString> Value(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The value as a whole number when it is one (blanks around it allowed), else the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);

private:
    struct TLine {
        QString text;     // the raw line as read or written
        QString section;  // the section this line belongs to
        QString key;      // empty unless the line is "key=value"
    };
    int FindKey(const QString &section, const QString &key) const;
    int SectionEnd(const QString &section) const;   // index after the section's last line, -1 when absent

    QString FFileName;
    std::vector<TLine> FLines;
};

} // namespace fw
