#include "foundation/ui/font_substitutes.h"

#include <QFont>

namespace fw {

namespace {

const QString kSerif = QStringLiteral("Noto Serif CJK SC");
const QString kSans = QStringLiteral("Noto Sans CJK SC");

struct TFace {
    const char16_t *Name;
    bool Sans;
};

// Song, Fang Song, Kai and Li faces have strokes of varying weight: the serif face is the nearer;
// Hei, Yuan and YaHei faces are even-stroked.
constexpr TFace kFaces[] = {
    {u"宋体", false},     {u"新宋体", false},   {u"SimSun", false}, {u"NSimSun", false},
    {u"仿宋", false},     {u"仿宋_GB2312", false}, {u"FangSong", false},
    {u"楷体", false},     {u"楷体_GB2312", false}, {u"KaiTi", false},
    {u"隶书", false},     {u"LiSu", false},
    {u"黑体", true},      {u"SimHei", true},
    {u"幼圆", true},      {u"YouYuan", true},
    {u"微软雅黑", true},  {u"Microsoft YaHei", true},
};

} // namespace

QStringList CjkSubstitutes(const QString &family)
{
    for (const TFace &face : kFaces)
        if (family.compare(QString::fromUtf16(face.Name), Qt::CaseInsensitive) == 0)
            return face.Sans ? QStringList{kSans, kSerif} : QStringList{kSerif, kSans};
    return {};
}

void InstallFontSubstitutes()
{
    for (const TFace &face : kFaces) {
        const QString name = QString::fromUtf16(face.Name);
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, CjkSubstitutes(name));
    }
}

} // namespace fw
