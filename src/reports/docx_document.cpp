/*
 * Edits the main document part of a Word package in memory with pugixml. Placeholders are found as
 * text that may span several runs, and are replaced by values, tables or pictures; table cells can
 * also be filled, added and merged. Every edit goes through TImpl, which holds the parsed XML, a
 * dirty flag, the w:t elements earlier values wrote, and counters for new relationship, media and
 * drawing ids. Load must succeed before any edit, because edits work on the parsed body. Save
 * writes the XML back only when dirty, adds new picture relationships and the png content type,
 * and then saves the package.
 */
#include "reports/docx_document.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <pugixml.hpp>
#include <unordered_set>

namespace fw {

namespace {

// Relationship type given to every picture relationship Save writes from newRels.
const char *const kRelImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// parse_ws_pcdata keeps text nodes that hold only whitespace, such as a w:t of spaces.
// parse_declaration keeps the XML declaration, so saving writes it back.
const unsigned kParse = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;

// A null node never matches, so callers can test the result of child() or previous_sibling()
// directly.
bool Is(pugi::xml_node n, const char *name) { return n && std::strcmp(n.name(), name) == 0; }

// Overwrites the attribute when present; otherwise appends it.
void SetAttr(pugi::xml_node n, const char *name, const char *value)
{
    pugi::xml_attribute a = n.attribute(name);
    (a ? a : n.append_attribute(name)).set_value(value);
}

// Child orders of the schema for the property elements this code writes into.
const std::vector<const char *> kPPrOrder = {
    "w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr", "w:widowControl", "w:numPr",
    "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens", "w:kinsoku", "w:wordWrap",
    "w:overflowPunct", "w:topLinePunct", "w:autoSpaceDE", "w:autoSpaceDN", "w:bidi", "w:adjustRightInd",
    "w:snapToGrid", "w:spacing", "w:ind", "w:contextualSpacing", "w:mirrorIndents", "w:suppressOverlap", "w:jc",
    "w:textDirection", "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl", "w:divId", "w:cnfStyle",
    "w:rPr", "w:sectPr", "w:pPrChange"};
// Schema order for cell properties. MergeCells uses it through Child to place w:gridSpan, w:tcW
// and w:vMerge.
const std::vector<const char *> kTcPrOrder = {"w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge",
                                              "w:tcBorders", "w:shd", "w:noWrap", "w:tcMar", "w:textDirection",
                                              "w:tcFitText", "w:vAlign", "w:hideMark"};

// The child `name` of parent, created at its place in `order` when missing.
pugi::xml_node Child(pugi::xml_node parent, const char *name, const std::vector<const char *> &order)
{
    // An existing child is returned as it is, wherever it stands.
    if (pugi::xml_node found = parent.child(name))
        return found;
    // Names missing from order rank after every listed name, so an unknown new child is appended
    // at the end.
    const auto rank = [&](const char *n) {
        for (size_t i = 0; i < order.size(); ++i)
            if (std::strcmp(order[i], n) == 0)
                return int(i);
        return int(order.size());
    };
    const int mine = rank(name);
    // Example: adding w:jc (rank 26) to a w:pPr holding w:spacing (21) and w:rPr (33) skips
    // w:spacing and inserts w:jc before w:rPr.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && rank(c.name()) > mine)
            return parent.insert_child_before(name, c);
    return parent.append_child(name);
}

// The first child of a paragraph, run or cell that is its properties element, created first.
pugi::xml_node Props(pugi::xml_node owner, const char *name)
{
    if (pugi::xml_node p = owner.child(name))
        return p;
    // Prepending keeps the properties element first, where the schema expects it.
    return owner.prepend_child(name);
}

// What a value may hold: XML 1.0 characters only.
QString XmlSafe(const QString &s)
{
    // Surrogate pairs are kept, lone surrogates are dropped, and U+FFFE and U+FFFF are dropped.
    // Control characters below 0x20 other than tab, LF and CR are dropped too. For example, a\x01b
    // becomes ab.
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(s[++i]);
        } else if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            continue;
        } else if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
            continue;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString Text(pugi::xml_node t) { return QString::fromUtf8(t.text().get()); }

void SetText(pugi::xml_node t, const QString &s)
{
    t.text().set(s.toUtf8().constData());
    // xml:space="preserve" keeps the leading and trailing spaces of the text.
    SetAttr(t, "xml:space", "preserve");
}

// Elements a search does not enter.
bool Skipped(pugi::xml_node n)
{
    // Property elements, deleted and moved-from text, text-box content, alternate content and
    // content-control properties are never searched. Matches therefore come only from the text of
    // the paragraph's own runs.
    static const char *const names[] = {"w:pPr", "w:rPr", "w:del", "w:moveFrom", "w:txbxContent", "w:tblPr",
                                        "w:trPr", "w:tcPr", "w:tblGrid", "w:sectPr", "w:customXmlDelRangeStart",
                                        "mc:AlternateContent", "w:sdtPr", "w:sdtEndPr"};
    for (const char *name : names)
        if (Is(n, name))
            return true;
    return false;
}

// Run children that end a match.
bool Breaks(pugi::xml_node n)
{
    // Each of these adds one kStop to the searchable text, so no match can run across a tab, a
    // break, a field character, a drawing and so on.
    static const char *const names[] = {"w:tab", "w:br", "w:cr", "w:drawing", "w:pict", "w:object", "w:sym",
                                        "w:fldChar", "w:ptab", "w:noBreakHyphen", "w:footnoteReference",
                                        "w:endnoteReference", "mc:AlternateContent"};
    for (const char *name : names)
        if (Is(n, name))
            return true;
    return false;
}

constexpr char16_t kStop = 0xFFFF;   // never part of a placeholder

} // namespace

// Holds the state of one loaded document. Load replaces it completely.
struct TDocxDocument::TImpl {
    TOoxmlPackage package;
    QString mainPart;
    // The main part's bytes as read. MainXml returns them unchanged while dirty is false.
    QByteArray original;
    pugi::xml_document doc;
    bool dirty = false;
    bool loaded = false;
    // Keyed by pugixml's internal node pointer. Because of this, text a replacement wrote is never
    // matched again. Without it, ReplaceAll would keep matching its own output when the value
    // contains the placeholder.
    std::unordered_set<const void *> filled;   // w:t elements a value wrote
    // These counters stay 0 until PrepareIds first runs. After that, each picture takes the next
    // value of each one.
    int nextDocPr = 0;
    int nextRel = 0;
    int nextMedia = 0;
    struct TNewRel {
        QString id, target;
    };
    // Picture relationships waiting for Save to write them into the main part's rels file.
    std::vector<TNewRel> newRels;

    // One paragraph's searchable text: every character with its w:t element and offset.
    struct TChar {
        pugi::xml_node t;
        // Character index inside the w:t text. It is -1 for a kStop entry that stands for a whole
        // element.
        int offset;
    };
    struct TPara {
        pugi::xml_node p;
        QString text;
        std::vector<TChar> chars;
    };

    // The w:body of the document element. Load rejects a document without one.
    pugi::xml_node Body() const { return doc.document_element().child("w:body"); }

    void CollectRun(pugi::xml_node r, TPara &para) const
    {
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (Is(c, "w:t")) {
                // A filled w:t counts as a single kStop, so an earlier value blocks a match across
                // it.
                if (filled.count(c.internal_object())) {
                    para.text.append(QChar(kStop));
                    para.chars.push_back({c, -1});
                    continue;
                }
                const QString s = Text(c);
                for (int i = 0; i < s.size(); ++i) {
                    para.text.append(s[i]);
                    para.chars.push_back({c, i});
                }
            } else if (Breaks(c)) {
                para.text.append(QChar(kStop));
                para.chars.push_back({c, -1});
            }
        }
    }

    void CollectInline(pugi::xml_node n, TPara &para) const
    {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            // Nested paragraphs and tables are left to EachParagraph. Any other element, such as a
            // hyperlink, is searched for its runs.
            if (c.type() != pugi::node_element || Skipped(c) || Is(c, "w:p") || Is(c, "w:tbl"))
                continue;
            if (Is(c, "w:r"))
                CollectRun(c, para);
            else
                CollectInline(c, para);
        }
    }

    // Calls f for every paragraph of the main text in document order; f returns false to stop.
    bool EachParagraph(pugi::xml_node n, const std::function<bool(pugi::xml_node)> &f) const
    {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || Skipped(c))
                continue;
            if (Is(c, "w:p")) {
                if (!f(c))
                    return false;
            } else if (!Is(c, "w:r") && !EachParagraph(c, f)) {
                return false;
            }
        }
        return true;
    }

    TPara Paragraph(pugi::xml_node p) const
    {
        TPara para;
        para.p = p;
        CollectInline(p, para);
        return para;
    }

    // The first occurrence of text from the document start: paragraph and character index.
    bool Find(const QString &text, TPara &para, int &at) const
    {
        // An empty text never matches.
        if (text.isEmpty())
            return false;
        bool found = false;
        // Each paragraph is rebuilt into a TPara, and the search stops at the first paragraph
        // whose text contains the match.
        EachParagraph(Body(), [&](pugi::xml_node p) {
            TPara candidate = Paragraph(p);
            const qsizetype i = candidate.text.indexOf(text);
            if (i < 0)
                return true;
            para = std::move(candidate);
            at = int(i);
            found = true;
            return false;
        });
        return found;
    }

    // Removes the matched characters [at, at + length) of para; returns the w:r that held the first
    // one and the element after which new content goes (the null node: at the run's start).
    pugi::xml_node Cut(const TPara &para, int at, int length, pugi::xml_node &after)
    {
        dirty = true;
        const TChar first = para.chars[size_t(at)];
        const TChar last = para.chars[size_t(at + length - 1)];
        pugi::xml_node run = first.t.parent();
        const QString firstText = Text(first.t);
        const QString prefix = firstText.left(first.offset);
        QString suffix;
        if (first.t == last.t) {
            suffix = firstText.mid(last.offset + 1);
        } else {
            const QString lastText = Text(last.t);
            const QString rest = lastText.mid(last.offset + 1);
            // Collects, once each, the w:t elements lying wholly inside the match, between its
            // first and last element.
            std::vector<pugi::xml_node> middle;
            for (int i = at; i < at + length; ++i) {
                pugi::xml_node t = para.chars[size_t(i)].t;
                if (t != first.t && t != last.t && (middle.empty() || middle.back() != t))
                    middle.push_back(t);
            }
            std::vector<pugi::xml_node> runs;
            // Their runs are remembered so that runs left with only properties can be removed. The
            // first run is always kept, because the new content goes into it.
            for (pugi::xml_node t : middle) {
                runs.push_back(t.parent());
                t.parent().remove_child(t);
            }
            // The last w:t is removed when the match ends at its end; otherwise it keeps the text
            // that follows the match.
            if (rest.isEmpty()) {
                runs.push_back(last.t.parent());
                last.t.parent().remove_child(last.t);
            } else {
                SetText(last.t, rest);
            }
            for (pugi::xml_node r : runs)
                RemoveIfEmpty(r, run);
        }
        // The first w:t keeps the prefix; a suffix in the same element moves behind the new content.
        if (prefix.isEmpty()) {
            // With no prefix, the first w:t goes away. The insertion point becomes its previous
            // sibling, or the null node at the start of the run.
            after = first.t.previous_sibling();
            if (Is(after, "w:rPr") || !after)
                after = Is(after, "w:rPr") ? after : pugi::xml_node();
            run.remove_child(first.t);
        } else {
            SetText(first.t, prefix);
            after = first.t;
        }
        if (!suffix.isEmpty()) {
            // A suffix in the same w:t is placed right after the insertion point. Later content
            // inserted after `after` therefore lands in front of it, so the value comes before the
            // suffix.
            pugi::xml_node t = after ? run.insert_child_after("w:t", after) : InsertFirst(run, "w:t");
            SetText(t, suffix);
            suffixNode = t;
        } else {
            suffixNode = pugi::xml_node();
        }
        return run;
    }
    pugi::xml_node suffixNode;   // the w:t holding the text after the match in the first run, if any

    // New content goes after w:rPr when there is one, so the properties stay first in the run.
    static pugi::xml_node InsertFirst(pugi::xml_node run, const char *name)
    {
        pugi::xml_node rpr = run.child("w:rPr");
        return rpr ? run.insert_child_after(name, rpr) : run.prepend_child(name);
    }

    // A run whose only element children are w:rPr is removed, unless it is keep.
    static void RemoveIfEmpty(pugi::xml_node r, pugi::xml_node keep)
    {
        if (r == keep)
            return;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && !Is(c, "w:rPr"))
                return;
        r.parent().remove_child(r);
    }

    // Writes value into run after `after` (null: at the run's start); returns the last element.
    pugi::xml_node WriteValue(pugi::xml_node run, pugi::xml_node after, const QString &value)
    {
        const QString safe = XmlSafe(value);
        QString piece;
        auto add = [&](const char *name) {
            pugi::xml_node n = after ? run.insert_child_after(name, after) : InsertFirst(run, name);
            after = n;
            return n;
        };
        auto flush = [&] {
            if (piece.isEmpty())
                return;
            pugi::xml_node t = add("w:t");
            SetText(t, piece);
            filled.insert(t.internal_object());
            piece.clear();
        };
        for (qsizetype i = 0; i < safe.size(); ++i) {
            const QChar c = safe[i];
            if (c == u'\t') {
                flush();
                add("w:tab");
            } else if (c == u'\n' || c == u'\r') {
                if (c == u'\r' && i + 1 < safe.size() && safe[i + 1] == u'\n')
                    ++i;
                flush();
                add("w:br");
            } else {
                piece.append(c);
            }
        }
        flush();
        return after;
    }

    void Replace(const TPara &para, int at, int length, const QString &value)
    {
        pugi::xml_node after;
        pugi::xml_node run = Cut(para, at, length, after);
        WriteValue(run, after, value);
        // An empty value can leave the run without content. In that case the run is removed.
        RemoveIfEmpty(run, pugi::xml_node());
    }

    // Each paragraph is rebuilt after every replacement, because Cut changes its elements and
    // offsets. filled keeps this loop from matching text the value wrote.
    int ReplaceCount(const QString &text, const QString &value, int most)
    {
        if (text.isEmpty())
            return 0;
        int done = 0;
        EachParagraph(Body(), [&](pugi::xml_node p) {
            while (done < most) {
                TPara para = Paragraph(p);
                const qsizetype i = para.text.indexOf(text);
                if (i < 0)
                    break;
                Replace(para, int(i), int(text.size()), value);
                ++done;
            }
            // Returning false stops EachParagraph once most replacements are done. ReplaceFirst
            // passes 1 as most.
            return done < most;
        });
        return done;
    }

    // Splits the paragraph at the first occurrence of text, the occurrence removed: the part
    // before stays in p (removed when it holds nothing), the rest goes to a new paragraph after
    // it. Returns p's properties and the first run's as they were; rest receives the new paragraph.
    bool SplitAt(const QString &text, pugi::xml_node &before, pugi::xml_node &rest, pugi::xml_node &rPr)
    {
        TPara para;
        int at = 0;
        if (!Find(text, para, at))
            return false;
        pugi::xml_node after;
        pugi::xml_node run = Cut(para, at, int(text.size()), after);
        pugi::xml_node p = para.p;
        // The run's own character formatting, returned to the caller as the formatting of the
        // placeholder.
        rPr = run.child("w:rPr");
        // The run's content after the cut goes to a run of its own.
        pugi::xml_node tail = p.parent().insert_child_after("w:r", p);   // scratch, moved below
        if (rPr)
            tail.append_copy(rPr);
        // Moving starts after the insertion point; with none, after w:rPr; with neither, at the
        // run's first child.
        for (pugi::xml_node c = after ? after.next_sibling() : (rPr ? rPr.next_sibling() : run.first_child()); c;) {
            pugi::xml_node next = c.next_sibling();
            tail.append_move(c);
            c = next;
        }
        // The element of p holding run, and everything after it.
        pugi::xml_node top = run;
        while (top.parent() != p)
            top = top.parent();
        // The new paragraph gets a copy of p's properties, so both halves keep the paragraph
        // formatting.
        pugi::xml_node np = p.parent().insert_child_after("w:p", tail);
        if (pugi::xml_node ppr = p.child("w:pPr"))
            np.append_copy(ppr);
        np.append_move(tail);
        // The tail run is removed when nothing came after the cut.
        RemoveIfEmpty(np.last_child(), pugi::xml_node());
        for (pugi::xml_node c = top.next_sibling(); c;) {
            pugi::xml_node next = c.next_sibling();
            np.append_move(c);
            c = next;
        }
        RemoveIfEmpty(run, pugi::xml_node());
        // A section break belongs to the paragraph that ends the section: the second half.
        if (pugi::xml_node ppr = p.child("w:pPr"))
            ppr.remove_child("w:sectPr");
        rest = np;
        before = p;
        return true;
    }

    // True when a paragraph holds no element other than its properties.
    static bool HoldsNothing(pugi::xml_node p)
    {
        for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && !Is(c, "w:pPr"))
                return false;
        return true;
    }

    // The width (twips) that text has where node stands: its cell's, else the page's.
    int TextWidth(pugi::xml_node node) const
    {
        for (pugi::xml_node n = node.parent(); n; n = n.parent())
            if (Is(n, "w:tc")) {
                const int w = n.child("w:tcPr").child("w:tcW").attribute("w:w").as_int();
                if (w > 0 && QLatin1StringView(n.child("w:tcPr").child("w:tcW").attribute("w:type").value()) ==
                                 QLatin1StringView("dxa"))
                    return std::max(w - 216, 200);
                break;
            }
        pugi::xml_node sect = Body().child("w:sectPr");
        const int page = sect.child("w:pgSz").attribute("w:w").as_int(11906);
        const int left = sect.child("w:pgMar").attribute("w:left").as_int(1800);
        const int right = sect.child("w:pgMar").attribute("w:right").as_int(1800);
        return std::max(page - left - right, 1000);
    }

    // Only tables that are direct children of the body are listed. Tables nested in cells or
    // inside other containers are not counted.
    std::vector<pugi::xml_node> Tables() const
    {
        std::vector<pugi::xml_node> out;
        for (pugi::xml_node c : Body().children("w:tbl"))
            out.push_back(c);
        return out;
    }

    // Tables are numbered from 1. Any other number throws EWordOperation with a message.
    pugi::xml_node Table(int n) const
    {
        const std::vector<pugi::xml_node> all = Tables();
        if (n < 1 || n > int(all.size()))
            throw EWordOperation(QStringLiteral("模板中没有第 %1 个表格").arg(n));
        return all[size_t(n - 1)];
    }

    static std::vector<pugi::xml_node> Rows(pugi::xml_node tbl)
    {
        std::vector<pugi::xml_node> out;
        for (pugi::xml_node r : tbl.children("w:tr"))
            out.push_back(r);
        return out;
    }
    static std::vector<pugi::xml_node> Cells(pugi::xml_node tr)
    {
        std::vector<pugi::xml_node> out;
        for (pugi::xml_node c : tr.children("w:tc"))
            out.push_back(c);
        return out;
    }

    // Rows and columns are numbered from 1. Columns count w:tc elements in the row, not grid
    // columns, so a spanned cell counts once.
    pugi::xml_node Cell(int table, int row, int col) const
    {
        pugi::xml_node tbl = Table(table);
        const std::vector<pugi::xml_node> rows = Rows(tbl);
        if (row >= 1 && row <= int(rows.size())) {
            const std::vector<pugi::xml_node> cells = Cells(rows[size_t(row - 1)]);
            if (col >= 1 && col <= int(cells.size()))
                return cells[size_t(col - 1)];
        }
        throw EWordOperation(QStringLiteral("第 %1 个表格没有第 %2 行第 %3 列").arg(table).arg(row).arg(col));
    }

    // Empties a cell but its properties and gives it one paragraph with the properties pPr (which
    // may lie inside the cell); returns that paragraph.
    static pugi::xml_node ClearCell(pugi::xml_node tc, pugi::xml_node pPr)
    {
        // pPr is copied into a scratch document first, because it may belong to a paragraph that
        // the loop below removes.
        pugi::xml_document keep;
        pugi::xml_node pPrCopy = pPr ? keep.append_copy(pPr) : pugi::xml_node();
        for (pugi::xml_node c = tc.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (!Is(c, "w:tcPr"))
                tc.remove_child(c);
            c = next;
        }
        pugi::xml_node p = tc.append_child("w:p");
        if (pPrCopy)
            p.append_copy(pPrCopy);
        return p;
    }

    // The character formatting of a paragraph's first run that has any.
    static pugi::xml_node RunProps(pugi::xml_node p)
    {
        for (pugi::xml_node r = p.child("w:r"); r; r = r.next_sibling("w:r"))
            if (pugi::xml_node rPr = r.child("w:rPr"))
                return rPr;
        return {};
    }

    // Replaces a cell's content by one paragraph holding text, in the cell's first paragraph and
    // run formatting.
    void FillCell(pugi::xml_node tc, const QString &text, pugi::xml_node pPr, pugi::xml_node rPr, int jc)
    {
        dirty = true;
        // Holds the copy of rPr, which may sit inside a paragraph that ClearCell removes.
        pugi::xml_document keep;
        pugi::xml_node first = tc.child("w:p");
        if (!pPr && first)
            pPr = first.child("w:pPr");
        if (!rPr && first)
            rPr = RunProps(first);
        pugi::xml_node rPrCopy = rPr ? keep.append_copy(rPr) : pugi::xml_node();
        pugi::xml_node p = ClearCell(tc, pPr);
        if (jc >= 0) {
            pugi::xml_node ppr = Props(p, "w:pPr");
            // A section break must not end up inside a cell paragraph.
            ppr.remove_child("w:sectPr");
            SetAttr(Child(ppr, "w:jc", kPPrOrder), "w:val", jc == 1 ? "center" : "left");
        }
        // An empty text leaves one paragraph with no run.
        if (text.isEmpty())
            return;
        pugi::xml_node r = p.append_child("w:r");
        if (rPrCopy)
            r.append_copy(rPrCopy);
        WriteValue(r, r.child("w:rPr"), text);
    }

    // A relationship id, media name and drawing id no part of the package uses yet.
    void PrepareIds()
    {
        if (nextRel)
            return;
        nextRel = 1;
        std::vector<TOoxmlRelationship> rels;
        package.Relationships(mainPart, rels, nullptr);
        static const QRegularExpression num(QStringLiteral("(\\d+)$"));
        for (const TOoxmlRelationship &r : rels) {
            const QRegularExpressionMatch m = num.match(r.Id);
            if (m.hasMatch())
                nextRel = std::max(nextRel, m.captured(1).toInt() + 1);
        }
        nextMedia = 1;
        for (const QString &name : package.PartNames())
            if (name.startsWith(QStringLiteral("word/media/")))
                ++nextMedia;
        nextDocPr = 1;
        for (pugi::xpath_node n : doc.select_nodes("//*[local-name()='docPr']"))
            nextDocPr = std::max(nextDocPr, n.node().attribute("id").as_int() + 1);
    }
};

TDocxDocument::TDocxDocument() : d(std::make_unique<TImpl>()) {}
TDocxDocument::~TDocxDocument() = default;

bool TDocxDocument::Loaded() const { return d->loaded; }

bool TDocxDocument::Load(const QString &path, QString *error)
{
    // A fresh TImpl drops every edit and id from a document loaded earlier, even if this load
    // fails.
    d = std::make_unique<TImpl>();
    if (!d->package.Open(path, error))
        return false;
    const QString damaged = QStringLiteral("文件“%1”已损坏或不是有效的 Word 文档。").arg(QFileInfo(path).fileName());
    std::vector<TOoxmlRelationship> rels;
    if (!d->package.Relationships(QString(), rels, error))
        return false;
    // The main part is the target of the package relationship that Find matches with
    // /officeDocument. Without one, the file is reported as damaged.
    const TOoxmlRelationship *main = TOoxmlPackage::Find(rels, QStringLiteral("/officeDocument"));
    if (!main) {
        if (error)
            *error = damaged;
        return false;
    }
    d->mainPart = main->Target;
    if (!d->package.Read(d->mainPart, d->original, error))
        return false;
    // The file is also reported as damaged when the XML does not parse or has no w:body. Errors
    // from the package calls themselves pass through unchanged.
    if (!d->doc.load_buffer(d->original.constData(), size_t(d->original.size()), kParse) || !d->Body()) {
        if (error)
            *error = damaged;
        return false;
    }
    d->loaded = true;
    return true;
}

// format_raw writes no added indentation, so the text of w:t elements is not touched.
QByteArray TDocxDocument::MainXml() const
{
    if (!d->dirty)
        return d->original;
    struct TWriter : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } writer;
    d->doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.out;
}

bool TDocxDocument::Save(const QString &path, QString *error)
{
    if (d->dirty)
        d->package.Write(d->mainPart, MainXml());
    if (!d->newRels.empty()) {
        // The rels part sits beside the main part. word/document.xml gives
        // word/_rels/document.xml.rels.
        const int slash = int(d->mainPart.lastIndexOf(u'/'));
        const QString relsName = d->mainPart.left(slash + 1) + QStringLiteral("_rels/") +
                                 d->mainPart.mid(slash + 1) + QStringLiteral(".rels");
        pugi::xml_document rels;
        QByteArray bytes;
        if (d->package.Has(relsName) && d->package.Read(relsName, bytes, error))
            rels.load_buffer(bytes.constData(), size_t(bytes.size()), kParse);
        // A missing or unparsable rels part is replaced by an empty Relationships root before the
        // new entries are appended.
        if (!rels.document_element()) {
            rels.reset();
            pugi::xml_node decl = rels.append_child(pugi::node_declaration);
            decl.append_attribute("version") = "1.0";
            decl.append_attribute("encoding") = "UTF-8";
            decl.append_attribute("standalone") = "yes";
            rels.append_child("Relationships").append_attribute("xmlns") =
                "http://schemas.openxmlformats.org/package/2006/relationships";
        }
        for (const TImpl::TNewRel &r : d->newRels) {
            pugi::xml_node rel = rels.document_element().append_child("Relationship");
            rel.append_attribute("Id") = r.id.toUtf8().constData();
            rel.append_attribute("Type") = kRelImage;
            rel.append_attribute("Target") = r.target.toUtf8().constData();
        }
        // Cleared after writing, so a second Save does not add the same relationships again.
        d->newRels.clear();
        std::ostringstream s;
        rels.save(s, "", pugi::format_raw, pugi::encoding_utf8);
        d->package.Write(relsName, QByteArray::fromStdString(s.str()));

        const QString typesName = QStringLiteral("[Content_Types].xml");
        QByteArray typesBytes;
        if (!d->package.Read(typesName, typesBytes, error))
            return false;
        pugi::xml_document types;
        if (!types.load_buffer(typesBytes.constData(), size_t(typesBytes.size()), kParse))
            return false;
        // A Default entry for png is added, before any other Default, only when no extension
        // matches png case-insensitively.
        bool hasPng = false;
        for (pugi::xml_node n : types.document_element().children("Default"))
            if (QString::fromUtf8(n.attribute("Extension").value()).compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0)
                hasPng = true;
        if (!hasPng) {
            pugi::xml_node first = types.document_element().child("Default");
            pugi::xml_node def = first ? types.document_element().insert_child_before("Default", first)
                                       : types.document_element().prepend_child("Default");
            def.append_attribute("Extension") = "png";
            def.append_attribute("ContentType") = "image/png";
            std::ostringstream t;
            types.save(t, "", pugi::format_raw, pugi::encoding_utf8);
            d->package.Write(typesName, QByteArray::fromStdString(t.str()));
        }
    }
    return d->package.Save(path, error);
}

bool TDocxDocument::Contains(const QString &text) const
{
    TImpl::TPara para;
    int at = 0;
    return d->Find(text, para, at);
}

// Returns 0 or 1.
int TDocxDocument::ReplaceFirst(const QString &text, const QString &value) { return d->ReplaceCount(text, value, 1); }

int TDocxDocument::ReplaceAll(const QString &text, const QString &value)
{
    return d->ReplaceCount(text, value, std::numeric_limits<int>::max());
}

// The placeholder's paragraph is split where the match is, and the new table goes between the two
// halves. The first half is removed when it is left empty. Cells take the placeholder's paragraph
// and run formatting.
bool TDocxDocument::InsertTable(const QString &text, const MatrxS2 &cells, const std::vector<float> &widths,
                                int alignment, int insideLineStyle, int outsideLineStyle)
{
    pugi::xml_node before, rest, rPr;
    pugi::xml_document scratch;
    TImpl::TPara para;
    int at = 0;
    if (!d->Find(text, para, at))
        return false;
    // The placeholder's paragraph and run formatting, before the split changes them.
    pugi::xml_node pPr = para.p.child("w:pPr") ? scratch.append_copy(para.p.child("w:pPr")) : pugi::xml_node();
    // Without its section break, the copied pPr can go into every cell.
    if (pPr)
        pPr.remove_child("w:sectPr");
    if (!d->SplitAt(text, before, rest, rPr))
        return false;
    pugi::xml_node rPrCopy = rPr ? scratch.append_copy(rPr) : pugi::xml_node();
    // The first row sets the column count. Shorter rows get empty cells, and values past that
    // count are not written.
    const int columns = cells.empty() ? 0 : int(cells[0].size());
    const int rows = int(cells.size());

    // Column widths in twips; columns without a width share what is left.
    std::vector<int> twips(size_t(std::max(columns, 0)), 0);
    int fixed = 0, open = 0;
    for (int c = 0; c < columns; ++c) {
        const float w = c < int(widths.size()) ? widths[size_t(c)] : 0.0f;
        if (w > 0) {
            // A width of w is multiplied by 20, giving twips. Example: widths {100, 0, 0} at a
            // text width of 8306 give 2000 fixed. Each of the other two columns gets (8306 - 2000)
            // / 2 = 3153, with a floor of 200.
            twips[size_t(c)] = int(std::lround(double(w) * 20));
            fixed += twips[size_t(c)];
        } else {
            ++open;
        }
    }
    const int total = d->TextWidth(before);
    const int share = open ? std::max((total - fixed) / open, 200) : 0;
    int sum = 0;
    for (int &w : twips) {
        if (w == 0)
            w = share;
        sum += w;
    }

    pugi::xml_node tbl = before.parent().insert_child_after("w:tbl", before);
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    pugi::xml_node tblW = tblPr.append_child("w:tblW");
    tblW.append_attribute("w:w") = sum;
    tblW.append_attribute("w:type") = "dxa";
    pugi::xml_node borders = tblPr.append_child("w:tblBorders");
    // Style 1 is single, 2 is dotted and anything else is none. The size is 0 for style 0 and 4
    // for any other style.
    const auto style = [](int s) { return s == 1 ? "single" : s == 2 ? "dotted" : "none"; };
    for (const char *edge : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        const bool inner = std::strncmp(edge, "w:inside", 8) == 0;
        const int s = inner ? insideLineStyle : outsideLineStyle;
        pugi::xml_node b = borders.append_child(edge);
        b.append_attribute("w:val") = style(s);
        b.append_attribute("w:sz") = s == 0 ? 0 : 4;
        b.append_attribute("w:space") = 0;
        b.append_attribute("w:color") = "auto";
    }
    // Fixed layout makes Word keep the given column widths instead of fitting them to the content.
    tblPr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int w : twips)
        grid.append_child("w:gridCol").append_attribute("w:w") = w;
    for (int r = 0; r < rows; ++r) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (int c = 0; c < columns; ++c) {
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node tcW = tc.append_child("w:tcPr").append_child("w:tcW");
            tcW.append_attribute("w:w") = twips[size_t(c)];
            tcW.append_attribute("w:type") = "dxa";
            const QString value = c < int(cells[size_t(r)].size()) ? cells[size_t(r)][size_t(c)] : QString();
            // Alignment 1 centres each cell; any other value aligns left.
            d->FillCell(tc, value, pPr, rPrCopy, alignment == 1 ? 1 : 0);
        }
    }
    if (TImpl::HoldsNothing(before))
        before.parent().remove_child(before);
    d->dirty = true;
    return true;
}

// Puts a PNG at the first occurrence of text, inline in the placeholder's run. The package data
// and the relationship are written when Save runs.
bool TDocxDocument::InsertPicture(const QString &text, const QByteArray &png, int widthPx, int heightPx)
{
    TImpl::TPara para;
    int at = 0;
    if (!d->Find(text, para, at))
        return false;
    d->PrepareIds();
    // Pixels become EMU at 9525 per pixel. When the picture is wider than the text width, it is
    // scaled to fit. Example: 800 x 600 at 8306 twips gives room 5274310, so cx becomes 5274310
    // and cy 3955733.
    qint64 cx = qint64(std::max(widthPx, 1)) * 9525;
    qint64 cy = qint64(std::max(heightPx, 1)) * 9525;
    const qint64 room = qint64(d->TextWidth(para.p)) * 635;   // twips to EMU
    if (cx > room) {
        cy = qint64(std::llround(double(cy) * double(room) / double(cx)));
        cx = room;
    }
    QString media;
    // Names already present in the package are skipped, even though PrepareIds counted the media
    // parts.
    do {
        media = QStringLiteral("media/fwimage%1.png").arg(d->nextMedia++);
    } while (d->package.Has(QStringLiteral("word/") + media));
    const QString rid = QStringLiteral("rId%1").arg(d->nextRel++);
    const int id = d->nextDocPr++;
    const int slash = int(d->mainPart.lastIndexOf(u'/'));
    // The media path is resolved against the main part's folder. The relationship stores it
    // relative to that folder.
    d->package.Write(d->mainPart.left(slash + 1) + media, png);
    d->newRels.push_back({rid, media});

    pugi::xml_node after;
    pugi::xml_node run = d->Cut(para, at, int(text.size()), after);
    // The drawing goes where the placeholder was cut out, so it stands in the run in front of any
    // suffix.
    pugi::xml_node drawing = after ? run.insert_child_after("w:drawing", after) : TImpl::InsertFirst(run, "w:drawing");
    const QString xml =
        QStringLiteral(
            "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
            "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
            "<wp:docPr id=\"%3\" name=\"Picture %3\"/>"
            "<wp:cNvGraphicFramePr><a:graphicFrameLocks "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" noChangeAspect=\"1\"/>"
            "</wp:cNvGraphicFramePr>"
            "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
            "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"fwimage%3.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
            "<pic:blipFill><a:blip r:embed=\"%4\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
            "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
            "</wp:inline>")
            .arg(cx)
            .arg(cy)
            .arg(id)
            .arg(rid);
    const QByteArray bytes = xml.toUtf8();
    drawing.append_buffer(bytes.constData(), size_t(bytes.size()));
    d->dirty = true;
    return true;
}

int TDocxDocument::TableCount() const { return int(d->Tables().size()); }

// Keeps the cell's alignment and the formatting of its first paragraph and run.
void TDocxDocument::SetCellText(int table, int row, int column, const QString &text)
{
    d->FillCell(d->Cell(table, row, column), text, pugi::xml_node(), pugi::xml_node(), -1);
}

// Copies the source row's attributes, its row properties and its exception properties. Each cell
// keeps its properties without vertical merging, plus its first paragraph's properties. Returns
// the index of the last new row: row 2 with count 3 adds rows 3 to 5 and returns 5, and a count of
// 0 returns row.
int TDocxDocument::InsertRowsBelow(int table, int row, int count)
{
    pugi::xml_node tbl = d->Table(table);
    const std::vector<pugi::xml_node> rows = TImpl::Rows(tbl);
    if (row < 1 || row > int(rows.size()))
        throw EWordOperation(QStringLiteral("第 %1 个表格没有第 %2 行").arg(table).arg(row));
    pugi::xml_node source = rows[size_t(row - 1)];
    pugi::xml_node after = source;
    // A cell without run formatting of its own takes the row's first.
    pugi::xml_node rowRPr;
    for (pugi::xml_node tc : TImpl::Cells(source))
        if ((rowRPr = TImpl::RunProps(tc.child("w:p"))))
            break;
    for (int i = 0; i < count; ++i) {
        pugi::xml_node tr = tbl.insert_child_after("w:tr", after);
        for (pugi::xml_attribute a : source.attributes())
            tr.append_attribute(a.name()) = a.value();
        if (pugi::xml_node trPr = source.child("w:trPr"))
            tr.append_copy(trPr);
        // Prepended because the schema puts w:tblPrEx before w:trPr.
        if (pugi::xml_node tblPrEx = source.child("w:tblPrEx"))
            tr.prepend_copy(tblPrEx);
        for (pugi::xml_node tc : TImpl::Cells(source)) {
            pugi::xml_node cell = tr.append_child("w:tc");
            if (pugi::xml_node tcPr = tc.child("w:tcPr")) {
                pugi::xml_node copy = cell.append_copy(tcPr);
                // Dropping w:vMerge keeps the new rows out of any vertical merge of the source
                // row.
                copy.remove_child("w:vMerge");
            }
            pugi::xml_node p = cell.append_child("w:p");
            if (pugi::xml_node pPr = tc.child("w:p").child("w:pPr"))
                p.append_copy(pPr);
            // An empty run keeps the character formatting for the text written into the cell.
            pugi::xml_node rPr = TImpl::RunProps(tc.child("w:p"));
            if (!rPr)
                rPr = rowRPr;
            if (rPr)
                p.append_child("w:r").append_copy(rPr);
        }
        after = tr;
    }
    d->dirty = true;
    return row + count;
}

// Merges the rectangle of cells between the two corners, given as row and cell indices from 1, in
// either order. Throws EWordOperation when a corner does not exist or when the rectangle would cut
// a cell that is already merged.
void TDocxDocument::MergeCells(int table, int row1, int col1, int row2, int col2)
{
    if (row2 < row1)
        std::swap(row1, row2);
    if (col2 < col1)
        std::swap(col1, col2);
    // Both corners must exist.
    d->Cell(table, row1, col1);
    d->Cell(table, row2, col2);
    pugi::xml_node tbl = d->Table(table);
    const std::vector<pugi::xml_node> rows = TImpl::Rows(tbl);
    const QString cuts = QStringLiteral("第 %1 个表格中第 %2 行第 %3 列至第 %4 行第 %5 列的区域切开了合并的单元格")
                             .arg(table).arg(row1).arg(col1).arg(row2).arg(col2);
    // A missing or non-positive gridSpan counts as 1.
    const auto span = [](pugi::xml_node tc) { return std::max(tc.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1), 1); };
    const auto vmerge = [](pugi::xml_node tc) -> int {   // 0 none, 1 restart, 2 continue
        pugi::xml_node v = tc.child("w:tcPr").child("w:vMerge");
        if (!v)
            return 0;
        return QLatin1StringView(v.attribute("w:val").value()) == QLatin1StringView("restart") ? 1 : 2;
    };
    // The grid columns that the rectangle covers must be the same in every row.
    int gridStart = -1, gridEnd = -1;
    std::vector<std::vector<pugi::xml_node>> picked;
    for (int r = row1; r <= row2; ++r) {
        const std::vector<pugi::xml_node> cells = TImpl::Cells(rows[size_t(r - 1)]);
        if (col2 > int(cells.size()))
            throw EWordOperation(QStringLiteral("第 %1 个表格没有第 %2 行第 %3 列").arg(table).arg(r).arg(col2));
        // Example: a row with spans 1, 2, 1 and columns 2 to 3 gives a grid start g = 1 and an end
        // e = 1 + 2 + 1 = 4.
        int g = 0;
        for (int c = 1; c < col1; ++c)
            g += span(cells[size_t(c - 1)]);
        int e = g;
        for (int c = col1; c <= col2; ++c)
            e += span(cells[size_t(c - 1)]);
        if (gridStart >= 0 && (g != gridStart || e != gridEnd))
            throw EWordOperation(cuts);
        gridStart = g;
        gridEnd = e;
        picked.emplace_back(cells.begin() + (col1 - 1), cells.begin() + col2);
    }
    // A vertical merge must not run across the top or bottom edge.
    for (pugi::xml_node tc : picked.front())
        if (vmerge(tc) == 2)
            throw EWordOperation(cuts);
    // A cell in the row below that continues a merge inside the grid range would be cut off from
    // its start.
    if (row2 < int(rows.size())) {
        const std::vector<pugi::xml_node> below = TImpl::Cells(rows[size_t(row2)]);
        int g = 0;
        for (pugi::xml_node tc : below) {
            if (g >= gridStart && g < gridEnd && vmerge(tc) == 2)
                throw EWordOperation(cuts);
            g += span(tc);
        }
    }

    // The top-left cell keeps the merged content. Non-blank paragraphs, including those holding a
    // drawing, and tables from the other cells are copied into it.
    pugi::xml_node keeper = picked.front().front();
    const auto nonBlank = [](pugi::xml_node p) {
        for (const pugi::xpath_node &t : p.select_nodes(".//w:t"))
            if (!QString::fromUtf8(t.node().text().get()).trimmed().isEmpty())
                return true;
        return bool(p.select_node(".//w:drawing"));
    };
    const auto absorb = [&](pugi::xml_node into, pugi::xml_node from) {
        for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling())
            if ((Is(c, "w:p") && nonBlank(c)) || Is(c, "w:tbl"))
                into.append_copy(c);
    };
    // In each row, the cells after the first are absorbed and removed. The first cell then gets
    // the summed grid span and the summed width.
    for (size_t r = 0; r < picked.size(); ++r) {
        pugi::xml_node first = picked[r].front();
        int gridSpan = 0, width = 0;
        for (size_t c = 0; c < picked[r].size(); ++c) {
            pugi::xml_node tc = picked[r][c];
            gridSpan += span(tc);
            width += tc.child("w:tcPr").child("w:tcW").attribute("w:w").as_int();
            if (c > 0) {
                absorb(keeper, tc);
                tc.parent().remove_child(tc);
            }
        }
        // The first cell of each lower row stays in place as the continuation of the vertical
        // merge.
        if (r > 0 && first != keeper) {
            absorb(keeper, first);
            // A continued cell holds one empty paragraph.
            TImpl::ClearCell(first, first.child("w:p").child("w:pPr"));
        }
        pugi::xml_node tcPr = Props(first, "w:tcPr");
        if (picked[r].size() > 1) {
            SetAttr(Child(tcPr, "w:gridSpan", kTcPrOrder), "w:val", QByteArray::number(gridSpan).constData());
            if (width > 0) {
                pugi::xml_node tcW = Child(tcPr, "w:tcW", kTcPrOrder);
                SetAttr(tcW, "w:w", QByteArray::number(width).constData());
                SetAttr(tcW, "w:type", "dxa");
            }
        }
        // A w:vMerge with no value continues the merge. The top row gets restart.
        if (picked.size() > 1) {
            pugi::xml_node v = Child(tcPr, "w:vMerge", kTcPrOrder);
            v.remove_attribute("w:val");
            if (r == 0)
                v.append_attribute("w:val") = "restart";
        }
    }
    // A cell ends with a paragraph.
    if (!Is(keeper.last_child(), "w:p"))
        keeper.append_child("w:p");
    d->dirty = true;
}

// Finds the first occurrence of text and gives the table and row that hold it, both numbered from
// 1. The walk keeps the last w:tr it meets on the way up, so a nested table reports its outer row.
// False when the body's child holding the paragraph is not a table.
bool TDocxDocument::FindRow(const QString &text, int &table, int &row) const
{
    TImpl::TPara para;
    int at = 0;
    if (!d->Find(text, para, at))
        return false;
    pugi::xml_node tr;
    pugi::xml_node top = para.p;
    while (top && top.parent() != d->Body()) {
        if (Is(top, "w:tr"))
            tr = top;
        top = top.parent();
    }
    if (!Is(top, "w:tbl") || !tr)
        return false;
    const std::vector<pugi::xml_node> tables = d->Tables();
    table = int(std::find(tables.begin(), tables.end(), top) - tables.begin()) + 1;
    const std::vector<pugi::xml_node> rows = TImpl::Rows(top);
    row = int(std::find(rows.begin(), rows.end(), tr) - rows.begin()) + 1;
    return true;
}

} // namespace fw
