/*
 * Keeps every line of the file as read, each tagged with the section it falls under and, for
 * "key=value" lines, its trimmed key. Reads and writes work on that list alone, so comments, blank
 * lines and unknown keys pass through Save unchanged. Parse or Load must run before reads find
 * anything. A write edits a key's line in place or inserts a new one, and Save rewrites the file
 * only when all the bytes went out.
 */
#include "shell/ini_file.h"
#include "foundation/private_files.h"

#include <QFile>
#include <QSaveFile>

namespace fw {

namespace {

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// "[name]" -> name; empty optional when the line is not a section header.
std::optional<QString> SectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return std::nullopt;
}

bool IsComment(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

} // namespace

bool TIniFile::Load()
{
    FLines.clear();
    QFile f(FFileName);
    if (!OpenForReading(f))
        return false;
    Parse(QString::fromUtf8(f.readAll()));
    return true;
}

void TIniFile::Parse(const QString &text)
{
    FLines.clear();
    QString body = text;
    // A leading byte-order mark is dropped so the first header or key still matches.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    QStringList lines = body.split(QLatin1Char('\n'));
    // The empty piece after a final newline is dropped; Text() adds one newline per line, so
    // parsing and then writing does not grow a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString section;
    for (QString line : lines) {
        // CRLF lines lose the '\r' here, and Save writes them back with '\n' only.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Lines before any header belong to the empty section.
        TLine l{line, section, {}};
        if (auto s = SectionOf(line)) {
            section = *s;
            l.section = section;
        } else if (!IsComment(line.trimmed())) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // eq > 0 means a line beginning with '=' gets no key and is never found.
            if (eq > 0)
                l.key = line.left(eq).trimmed();
        }
        FLines.push_back(l);
    }
}

QString TIniFile::Text() const
{
    QString out;
    for (const TLine &l : FLines) {
        out += l.text;
        out += QLatin1Char('\n');
    }
    return out;
}

bool TIniFile::Save() const
{
    QSaveFile f(FFileName);
    if (!OpenForWriting(f))
        return false;
    const QByteArray bytes = Text().toUtf8();
    if (f.write(bytes) != bytes.size()) {
        // A short write discards the temporary file and leaves the old file as it was.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

int TIniFile::FindKey(const QString &section, const QString &key) const
{
    // When a key appears twice in a section, the first one wins for both reading and writing.
    for (int i = 0; i < int(FLines.size()); ++i)
        if (!FLines[i].key.isEmpty() && SameName(FLines[i].section, section) && SameName(FLines[i].key, key))
            return i;
    return -1;
}

int TIniFile::SectionEnd(const QString &section) const
{
    // The end is set at the section's first header, then moved past each later non-blank line of
    // it. For "[A]", "x=1", "", "[B]" the end of A is 2, so a new key lands before the blank gap.
    int end = -1;
    for (int i = 0; i < int(FLines.size()); ++i) {
        if (!SameName(FLines[i].section, section))
            continue;
        const bool header = SectionOf(FLines[i].text).has_value();
        if (header && end < 0)
            end = i + 1;
        else if (end >= 0 && !FLines[i].text.trimmed().isEmpty())
            end = i + 1;
    }
    return end;
}

std::optional<QString> TIniFile::Value(const QString &section, const QString &key) const
{
    const int i = FindKey(section, key);
    if (i < 0)
        return std::nullopt;
    const QString &t = FLines[i].text;
    // Everything after the first '=' is the value, so "a=b=c" reads as "b=c".
    return t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return Value(section, key).value_or(defaultValue);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const auto v = Value(section, key);
    if (!v)
        return defaultValue;
    bool ok = false;
    const int n = v->toInt(&ok, 10);
    // Text that is not a number, or that overflows an int, gives the default.
    return ok ? n : defaultValue;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + QLatin1Char('=') + value;
    const int i = FindKey(section, key);
    if (i >= 0) {
        // The stored trimmed key is reused, so " Port = 80" is rewritten as "Port=value".
        FLines[i].text = FLines[i].key + QLatin1Char('=') + value;
        return;
    }
    int end = SectionEnd(section);
    if (end < 0) {
        // A blank line keeps the new section apart from a non-blank last line.
        if (!FLines.empty() && !FLines.back().text.trimmed().isEmpty())
            FLines.push_back({QString(), FLines.back().section, {}});
        FLines.push_back({QLatin1Char('[') + section + QLatin1Char(']'), section, {}});
        end = int(FLines.size());
    }
    FLines.insert(FLines.begin() + end, TLine{line, section, key});
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

} // namespace fw
