/*
 * Writes one or more sheets to an .xlsx workbook through libxlsxwriter. ExportXlsx opens the
 * workbook on a hidden temporary file next to the target. For each sheet it picks a unique name
 * with MakeSheetName and has TXlsxWriter::WriteSheet write, in order, the column widths, the row
 * heights, the merged ranges and then each stored cell. Cell formats are built from a TFormatSpec
 * and shared through a per-writer map keyed by TFormatSpec::Key, with a per-sheet cache indexed by
 * style entry in front of it. Only after workbook_close succeeds is the temporary file renamed
 * onto the target and given its permissions, so a failed export leaves an existing target as it
 * was.
 */
#include "sheet/xlsx_export.h"
#include "foundation/error_text.h"
#include "foundation/private_files.h"

#include "foundation/number_format.h"
#include "foundation/scope_exit.h"
#include "sheet/file_util.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace fw {

namespace {

// Excel's limit on sheet names; MakeSheetName counts it in Unicode code points.
constexpr int kMaxSheetNameLength = 31;

lxw_color_t LxwColor(TColor c)
{
    const std::uint32_t rgb = ColorToRgb(c);
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);   // 0 means "no colour" to libxlsxwriter
}

// Any style without its own case, including None, is written as no border.
uint8_t LxwBorder(TLineStyle s)
{
    switch (s) {
    case TLineStyle::Thin: return LXW_BORDER_THIN;
    case TLineStyle::Medium: return LXW_BORDER_MEDIUM;
    case TLineStyle::Thick: return LXW_BORDER_THICK;
    case TLineStyle::None: break;
    }
    return LXW_BORDER_NONE;
}

// Excel shows "0.##" as "5." for 5; a number under such a mask is written rounded as shown, in
// the general form. Masks with only fixed digits go to Excel as they are.
QString ExcelMask(const QString &mask, double &value)
{
    // Excel's General shows 12 or more digits in E notation; long whole numbers (student numbers)
    // keep their digits as we show them.
    if (mask.isEmpty())
        return std::fabs(value) >= 1e11 && std::fabs(value) < 1e15 && value == std::floor(value) ? QStringLiteral("0")
                                                                                                  : QString();
    // The empty mask was handled above: e.g. 123456789012 (whole, between 1e11 and 1e15) gets "0",
    // while 1.5 or 1e15 get the general format. A mask without '#', such as "0.00", goes to Excel
    // unchanged.
    if (!mask.contains(u'#'))
        return mask;
    // Only the '#' after the point become '0': "#,##0.##" becomes "#,##0.00", and the integer part
    // stays as it is.
    const qsizetype point = mask.indexOf(u'.');
    QString fixed = mask;
    if (point >= 0)
        fixed = mask.left(point) + mask.mid(point).replace(u'#', u'0');
    // Percent masks always use the fixed form, and the value is left unchanged.
    if (mask.contains(u'%'))
        return fixed;
    double shown = 0;
    // Otherwise the text our mask shows is parsed back; on success the value becomes exactly that
    // shown number and is written under the general format, so Excel never shows a trailing point.
    if (ParseFloat(FormatFloat(mask, value), shown)) {
        value = shown;
        return QString();
    }
    return fixed;
}

// The address a cell's link gets in the workbook: web and mail addresses only (what the grid
// opens too); anything else stays plain text.
QByteArray LinkOf(const QString &hyperlink)
{
    const QString address = hyperlink.trimmed();
    const QString lower = address.toLower();
    if (address.size() > 2079 || !(lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")) ||
                                   lower.startsWith(QLatin1String("mailto:"))))
        return {};
    return address.toUtf8();
}

// What a cell's Excel format is made of; equal keys share one format.
struct TFormatSpec {
    TFont Font;
    // clNone means no fill; only cells with a set fill get a solid pattern in Format.
    TColor Fill = clNone;
    std::array<TBorder, 4> Borders{};
    TBorder DiagonalUp;
    TBorder DiagonalDown;
    THAlign HAlign = THAlign::General;
    TVAlign VAlign = TVAlign::Center;
    QString NumFormat;
    bool Wrap = false;

    // The two strings end in '\0' and the numbers follow as raw int bytes, so equal specs give
    // equal keys within this process. The flag word packs bold=1, italic=2, underline=4, strike=8
    // and wrap=16, so bold with wrap is 17.
    QByteArray Key() const
    {
        QByteArray k = Font.Name.toUtf8();
        k += '\0';
        k += NumFormat.toUtf8();
        k += '\0';
        const int ints[] = {Font.Size,
                            int(Font.Bold) | int(Font.Italic) << 1 | int(Font.Underline) << 2 | int(Font.StrikeOut) << 3 |
                                int(Wrap) << 4,
                            int(Font.Color), int(Fill), int(HAlign), int(VAlign)};
        k.append(reinterpret_cast<const char *>(ints), sizeof ints);
        for (const TBorder &b : Borders) {
            const int pair[] = {int(b.Style), int(b.Color)};
            k.append(reinterpret_cast<const char *>(pair), sizeof pair);
        }
        for (const TBorder &b : {DiagonalUp, DiagonalDown}) {
            const int pair[] = {int(b.Style), int(b.Color)};
            k.append(reinterpret_cast<const char *>(pair), sizeof pair);
        }
        return k;
    }
};

class TXlsxWriter {
public:
    // options_ is kept by reference, so the TXlsxOptions must outlive the writer, as it does in
    // ExportXlsx.
    TXlsxWriter(lxw_workbook *wb, const TXlsxOptions &options) : wb_(wb), options_(options) {}

    // Makes one lxw_format per distinct key in this workbook. The formats belong to the workbook
    // and are never freed here.
    lxw_format *Format(const TFormatSpec &spec)
    {
        const QByteArray key = spec.Key();
        if (lxw_format *f = formats_.value(key))
            return f;
        lxw_format *f = workbook_add_format(wb_);
        format_set_font_name(f, spec.Font.Name.toUtf8().constData());
        format_set_font_size(f, spec.Font.Size);
        if (spec.Font.Bold)
            format_set_bold(f);
        if (spec.Font.Italic)
            format_set_italic(f);
        if (spec.Font.Underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (spec.Font.StrikeOut)
            format_set_font_strikeout(f);
        // Colours and borders are set only when present, so an unset part keeps libxlsxwriter's
        // default.
        if (spec.Font.Color != clNone)
            format_set_font_color(f, LxwColor(spec.Font.Color));
        if (spec.Fill != clNone) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, LxwColor(spec.Fill));
        }
        const TBorder &l = spec.Borders[sdLeft], &t = spec.Borders[sdTop], &r = spec.Borders[sdRight],
                      &b = spec.Borders[sdBottom];
        if (l.Style != TLineStyle::None) {
            format_set_left(f, LxwBorder(l.Style));
            format_set_left_color(f, LxwColor(l.Color));
        }
        if (t.Style != TLineStyle::None) {
            format_set_top(f, LxwBorder(t.Style));
            format_set_top_color(f, LxwColor(t.Color));
        }
        if (r.Style != TLineStyle::None) {
            format_set_right(f, LxwBorder(r.Style));
            format_set_right_color(f, LxwColor(r.Color));
        }
        if (b.Style != TLineStyle::None) {
            format_set_bottom(f, LxwBorder(b.Style));
            format_set_bottom_color(f, LxwColor(b.Color));
        }
        // Excel keeps one line for both diagonals: the rising one's when both are set.
        const bool up = spec.DiagonalUp.Style != TLineStyle::None, down = spec.DiagonalDown.Style != TLineStyle::None;
        if (up || down) {
            const TBorder &line = up ? spec.DiagonalUp : spec.DiagonalDown;
            format_set_diag_type(f, up && down ? LXW_DIAGONAL_BORDER_UP_DOWN
                                    : up       ? LXW_DIAGONAL_BORDER_UP
                                               : LXW_DIAGONAL_BORDER_DOWN);
            format_set_diag_border(f, LxwBorder(line.Style));
            // A diagonal with no colour is drawn black.
            format_set_diag_color(f, LxwColor(line.Color == clNone ? clBlack : line.Color));
        }
        switch (spec.HAlign) {
        case THAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case THAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case THAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case THAlign::General: break;
        }
        switch (spec.VAlign) {
        case TVAlign::Top: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
        case TVAlign::Center: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
        case TVAlign::Bottom: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
        }
        if (!spec.NumFormat.isEmpty())
            format_set_num_format(f, spec.NumFormat.toUtf8().constData());
        if (spec.Wrap)
            format_set_text_wrap(f);
        formats_.insert(key, f);
        return f;
    }

    // In Quick mode every cell gets the default look, centred horizontally; otherwise the cell's
    // style is copied. Wrap and NumFormat are always left for the caller to set.
    TFormatSpec SpecOf(const TCellStyle &cell) const
    {
        TFormatSpec spec;
        if (options_.Quick) {
            spec.HAlign = THAlign::Center;
            return spec;
        }
        spec.Font = cell.Font;
        spec.Fill = cell.Fill;
        spec.Borders = cell.Borders;
        spec.DiagonalUp = cell.DiagonalUp;
        spec.DiagonalDown = cell.DiagonalDown;
        spec.HAlign = cell.HAlign;
        spec.VAlign = cell.VAlign;
        return spec;
    }

    // The formats of one sheet's format-table entry, by what the cell holds.
    struct TStyleFormats {
        lxw_format *Blank = nullptr;
        lxw_format *Text = nullptr;
        lxw_format *WrappedText = nullptr;
        lxw_format *Number = nullptr;   // under the general number format
        QString LastMask;
        lxw_format *LastMasked = nullptr;
    };

    // slot picks a fixed entry; a null slot selects the masked-number path keyed by numFormat.
    lxw_format *CachedFormat(std::vector<TStyleFormats> &cache, const TStoredCell &cell, lxw_format *TStyleFormats::*slot,
                             bool wrap, const QString &numFormat)
    {
        auto make = [&] {
            TFormatSpec spec = SpecOf(*cell.Style);
            spec.Wrap = wrap;
            spec.NumFormat = numFormat;
            return Format(spec);
        };
        // Without a table entry the per-sheet cache is skipped, but Format's map still prevents
        // duplicate formats.
        if (cell.StyleIndex < 0)   // a cell open for writing: no table entry to cache by
            return make();
        // StyleIndex must be below the sheet's StyleCount, the size the cache was given.
        TStyleFormats &entry = cache[size_t(cell.StyleIndex)];
        if (slot) {
            lxw_format *&f = entry.*slot;
            if (!f)
                f = make();
            return f;
        }
        if (!entry.LastMasked || entry.LastMask != numFormat) {
            entry.LastMasked = make();
            entry.LastMask = numFormat;
        }
        return entry.LastMasked;
    }

    // Returns the first error of libxlsxwriter, or LXW_NO_ERROR.
    lxw_error WriteSheet(lxw_worksheet *ws, const TSheet &s, IProgress *progress)
    {
        // keep records only the first error; later calls still run, so one bad call does not stop
        // the rest of the sheet.
        lxw_error err = LXW_NO_ERROR;
        auto keep = [&err](lxw_error e) {
            if (err == LXW_NO_ERROR && e != LXW_NO_ERROR)
                err = e;
        };
        // Pixels to points at 0.75: a 20 px default row becomes 15 pt.
        worksheet_set_default_row(ws, s.DefaultRowHeight() * 0.75, LXW_FALSE);
        for (int c = 0; c < s.ColCount(); ++c) {
            // The hidden flag set, with outline level 0 and not collapsed; the options are passed
            // only for hidden columns or rows.
            lxw_row_col_options hidden{1, 0, 0};
            keep(worksheet_set_column_pixels_opt(ws, lxw_col_t(c), lxw_col_t(c), uint32_t(s.ColWidth(c)), nullptr,
                                                 s.ColHidden(c) ? &hidden : nullptr));
        }
        auto setRowPixels = [&](int r, int pixels) {
            lxw_row_col_options hidden{1, 0, 0};
            keep(worksheet_set_row_pixels_opt(ws, lxw_row_t(r), uint32_t(pixels), nullptr,
                                              s.RowHidden(r) ? &hidden : nullptr));
        };
        // Only rows that differ from the default, or are hidden, get a row record of their own.
        for (int r = 0; r < s.RowCount(); ++r)
            if (s.RowHeight(r) != s.DefaultRowHeight() || s.RowHidden(r))
                setRowPixels(r, s.RowHeight(r));

        // Merges first: every cell of a merged range takes the format of its first cell, so its
        // fill and outer borders cover the whole range.
        for (TCellRange span : s.Spans()) {
            // Negative corners are clamped to 0; a range left empty by that, or a single cell, is
            // not merged.
            span.Left = std::max(span.Left, 0);
            span.Top = std::max(span.Top, 0);
            if (span.Right < span.Left || span.Bottom < span.Top || span.IsSingle())
                continue;
            keep(worksheet_merge_range(ws, lxw_row_t(span.Top), lxw_col_t(span.Left), lxw_row_t(span.Bottom),
                                       lxw_col_t(span.Right), "", Format(SpecOf(s.StyleAt(span.Left, span.Top)))));
        }

        // Sized per sheet, because style indices belong to the sheet.
        std::vector<TStyleFormats> cache(size_t(s.StyleCount()));
        int lastRow = -1;
        s.ForEachStored([&](const TStoredCell &cell) {
            const int c = cell.Col, r = cell.Row;
            if (c < 0 || r < 0)
                return;
            // Steps ColCount each time the row changes from the previous cell, so rows with no
            // stored cells add nothing here.
            if (progress && r != lastRow) {
                progress->Step(s.ColCount());
                lastRow = r;
            }
            const lxw_row_t row = lxw_row_t(r);
            const lxw_col_t col = lxw_col_t(c);
            const TPicture &picture = cell.Style->Picture;
            // A picture cell gets a blank with its format (none in Quick mode) and the image
            // placed at it. A single-row picture also sets its row to the picture's height.
            if (!picture.IsNull()) {
                keep(worksheet_write_blank(ws, row, col,
                                           options_.Quick ? nullptr : CachedFormat(cache, cell, &TStyleFormats::Blank, false, {})));
                keep(worksheet_insert_image_buffer(ws, row, col, reinterpret_cast<const unsigned char *>(picture.Data.constData()),
                                                   size_t(picture.Data.size())));
                if (s.SpanAt(c, r).Height() == 1 && picture.Height > 0)
                    setRowPixels(r, picture.Height);
                return;
            }
            const QByteArray link = LinkOf(cell.Style->Hyperlink);
            if (!link.isEmpty() && cell.Kind != TCellKind::Empty) {
                // The cell keeps its own look; the link opens what the grid opens.
                QString text = cell.Kind == TCellKind::Text ? *cell.Text : cell.DisplayText();
                // Line ends are normalised: "a\r\nb" becomes "a\nb" and a lone '\r' becomes '\n';
                // any '\n' then turns wrapping on.
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
                const bool wrap = text.contains(u'\n');
                lxw_format *f = CachedFormat(cache, cell, wrap ? &TStyleFormats::WrappedText : &TStyleFormats::Text, wrap,
                                             options_.TextFormat);
                keep(worksheet_write_url_opt(ws, row, col, link.constData(), f, text.toUtf8().constData(), nullptr));
                // A finite number is then written to the same cell under its number or mask
                // format.
                if (cell.Kind == TCellKind::Number && std::isfinite(cell.Number)) {
                    double value = cell.Number;
                    const QString mask = options_.Quick ? QString() : ExcelMask(cell.Style->Format, value);
                    keep(worksheet_write_number(ws, row, col, value,
                                                mask.isEmpty() ? CachedFormat(cache, cell, &TStyleFormats::Number, false, {})
                                                               : CachedFormat(cache, cell, nullptr, false, mask)));
                }
                return;
            }
            switch (cell.Kind) {
            case TCellKind::Text: {
                QString text = *cell.Text;
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
                const bool wrap = text.contains(u'\n');
                lxw_format *f = CachedFormat(cache, cell, wrap ? &TStyleFormats::WrappedText : &TStyleFormats::Text, wrap,
                                             options_.TextFormat);
                keep(worksheet_write_string(ws, row, col, text.toUtf8().constData(), f));
                break;
            }
            case TCellKind::Number: {
                double value = cell.Number;
                // NaN or an infinity has no Excel number, so its display text is written as a
                // string under the blank format.
                if (!std::isfinite(value)) {
                    keep(worksheet_write_string(ws, row, col, cell.DisplayText().toUtf8().constData(),
                                                CachedFormat(cache, cell, &TStyleFormats::Blank, false, {})));
                    break;
                }
                const QString mask = options_.Quick ? QString() : ExcelMask(cell.Style->Format, value);
                lxw_format *f = mask.isEmpty() ? CachedFormat(cache, cell, &TStyleFormats::Number, false, {})
                                               : CachedFormat(cache, cell, nullptr, false, mask);
                keep(worksheet_write_number(ws, row, col, value, f));
                break;
            }
            case TCellKind::Empty:
                // Empty cells are written only when styled and not covered by a merge, since
                // covered cells already got the merge's format.
                if (!options_.Quick && !(*cell.Style == TCellStyle()) && !s.IsCovered(c, r))
                    keep(worksheet_write_blank(ws, row, col, CachedFormat(cache, cell, &TStyleFormats::Blank, false, {})));
                break;
            }
        });
        return err;
    }

private:
    lxw_workbook *wb_;
    const TXlsxOptions &options_;
    QHash<QByteArray, lxw_format *> formats_;
};

// The reason for a failed libxlsxwriter call, in Chinese; a file operation's is errno's.
QString WriterReason(lxw_error err, int errnum)
{
    // For file errors the caller's errno gives the reason, and an errno of 0 becomes EIO; memory
    // errors map to ENOMEM and anything else shows the library's code.
    switch (err) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return SystemErrorText(ENOMEM);
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return errnum != 0 ? SystemErrorText(errnum) : SystemErrorText(EIO);
    default:
        return QStringLiteral("生成 Excel 文件的内容出错（代码 %1）").arg(int(err));
    }
}

QString ExportFailed(const QString &path, const QString &why)
{
    return QStringLiteral("导出 Excel 文件“%1”失败：%2").arg(QFileInfo(path).fileName(), why);
}

} // namespace

// Example: "Q1/Q2" becomes "Q1_Q2", "'Plan'" becomes "Plan", and a blank name becomes fallback
// (which is not cleaned). If "Data" is already used, in any case, the result is "Data (2)", then
// "Data (3)". Names are cut by code points, so a surrogate pair is never split, and room is kept
// for the suffix: 27 code points plus " (2)". Each result is added to used.
QString MakeSheetName(const QString &wanted, QStringList &used, const QString &fallback)
{
    QString name = wanted;
    for (QChar &ch : name)
        if (QStringLiteral("[]:*?/\\").contains(ch) || ch.unicode() < 0x20)
            ch = u'_';
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    if (name.trimmed().isEmpty())
        name = fallback;
    auto cut = [](const QString &s, int length) {
        const QList<uint> codes = s.toUcs4();
        return codes.size() <= length ? s : QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), length);
    };
    auto taken = [&used](const QString &s) { return used.contains(s, Qt::CaseInsensitive); };
    QString result = cut(name, kMaxSheetNameLength);
    for (int n = 2; taken(result); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        result = cut(name, kMaxSheetNameLength - int(suffix.size())) + suffix;
    }
    used.append(result);
    return result;
}

bool ExportXlsx(const std::vector<TXlsxSheet> &sheets, const QString &path, const TXlsxOptions &options,
                QString *error, IProgress *progress)
{
    const QFileInfo target(path);
    // The temporary file sits in the target's directory, with a leading dot, so the final rename
    // stays within one file system.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return SetError(error, ExportFailed(path, FileErrorText(path, errno)));
    // Only the name is kept; the file is closed so libxlsxwriter writes it by name, and on any
    // early return temp's destructor removes it.
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    temp.close();

    // The progress total is every sheet's rows times columns plus one step per sheet, capped at
    // INT32_MAX.
    qint64 cells = 0;
    for (const TXlsxSheet &s : sheets)
        cells += qint64(s.Sheet->RowCount()) * s.Sheet->ColCount();
    if (progress)
        progress->Start(QStringLiteral("正在导出 Excel 文件..."),
                        int(std::min<qint64>(cells + qint64(sheets.size()), INT32_MAX)));

    lxw_workbook_options wbOptions{};
    lxw_workbook *wb = workbook_new_opt(tempName.constData(), &wbOptions);
    if (!wb) {
        if (progress)
            progress->Finish();
        return SetError(error, ExportFailed(path, QStringLiteral("内存不足")));
    }
    // An exception on the way (memory running out) leaves the workbook unwritten, not open.
    bool closed = false;
    // Frees the workbook only when workbook_close was never reached, for example after an
    // exception.
    const TScopeExit freeUnclosed([&] {
        if (!closed)
            lxw_workbook_free(wb);
    });
    TXlsxWriter writer(wb, options);
    QStringList used;
    lxw_error err = LXW_NO_ERROR;
    int index = 0;
    qint64 done = 0;
    for (const TXlsxSheet &s : sheets) {
        ++index;
        const QString name = MakeSheetName(s.Name.isEmpty() ? s.Sheet->Name() : s.Name, used,
                                           QStringLiteral("Sheet%1").arg(index));
        // The count is the sheets still to go, this one included: with 3 sheets the first call
        // gets 3 and the last gets 1.
        if (options.SheetStarted)
            options.SheetStarted(int(sheets.size()) - index + 1, name);
        // A worksheet that cannot be added is reported as a name already in use.
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.toUtf8().constData());
        if (!ws) {
            err = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        err = writer.WriteSheet(ws, *s.Sheet, progress);
        if (err != LXW_NO_ERROR)
            break;
        // Rows without cells were not stepped: the finished worksheet puts the bar where it belongs.
        done += qint64(s.Sheet->RowCount()) * s.Sheet->ColCount() + 1;
        if (progress)
            progress->SetPosition(int(std::min<qint64>(done, INT32_MAX)));
    }
    // The workbook is closed even after a sheet error, which writes out and frees it; the sheet's
    // error takes precedence over the close error.
    const lxw_error closeErr = workbook_close(wb);
    closed = true;
    if (progress)
        progress->Finish();
    if (err == LXW_NO_ERROR)
        err = closeErr;
    if (err != LXW_NO_ERROR)
        return SetError(error, ExportFailed(path, WriterReason(err, errno)));
    // rename replaces any existing target in one step.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return SetError(error, ExportFailed(path, FileErrorText(path, errno)));
    // The temporary file is 0600; the workbook gets the mode of any file written there.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // 0600 in private places, 0644 elsewhere.
    QFile::setPermissions(target.absoluteFilePath(),
                          IsPrivatePath(target.absoluteFilePath()) ? owner : owner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

bool ExportXlsx(const TSheet &sheet, const QString &path, const TXlsxOptions &options, QString *error,
                IProgress *progress)
{
    // An empty name makes the workbook use the sheet's own name.
    return ExportXlsx(std::vector<TXlsxSheet>{{&sheet, QString()}}, path, options, error, progress);
}

} // namespace fw
