// Packs a template kept unpacked as XML files into a .docx: pack_docx <folder> <out.docx>.

#include "sheet/ooxml_package.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_docx <folder> <out.docx>\n");
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    const QDir root(folder);
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();   // a stable order; the content types go first anyway
    fw::TOoxmlPackage package;
    for (const QString &name : files) {
        QFile f(root.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "pack_docx: cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        package.Write(name, f.readAll());
    }
    QString error;
    if (!QDir().mkpath(QFileInfo(QFile::decodeName(argv[2])).path()) || !package.Save(QFile::decodeName(argv[2]), &error)) {
        std::fprintf(stderr, "pack_docx: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
