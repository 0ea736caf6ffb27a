#!/usr/bin/env python3
"""Writes the unpacked Word templates of the unit and term test analysis reports:
resources/reports/templates/UnitTestReport/ and TermTestReport/ (packed into .docx at build time).

A4, 宋体 text and 黑体 headings with East Asian language zh-CN, 451 pt of text width. What the report
writers address by number (tables, rows, columns) is fixed here:
  UnitTestReport  table 1: heading row, rows 2-4 "知识点"/"技能"/"思想方法" | placeholder.
  TermTestReport  table 1: two heading rows, row 3 "#知识点#", 7 columns (7: remark);
                  table 2: the grade's figures; table 3: borderless layout, "#分数段表#" nested
                  in its left cell, "#分数段图#" right; table 4: two heading rows, row 3 "#各班#",
                  10 columns, the grade's row below; "#题组分析#" at the top level (table 5);
                  table 6: heading row, row 2 "#各题#".

    tools/make_report_templates.py          write both folders
"""
import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "reports", "templates")

TEXT_WIDTH = 9026  # twips: A4 11906 less 1440 each side
SONG, HEI = "宋体", "黑体"
HEAD_FILL = "F1E4E4"
LABEL_FILL = "FFF0EC"


def rpr(font=SONG, size=21, bold=False):
    b = "<w:b/>" if bold else ""
    return (f'<w:rPr><w:rFonts w:ascii="{font}" w:eastAsia="{font}" w:hAnsi="{font}"/>{b}'
            f'<w:sz w:val="{size}"/><w:szCs w:val="{size}"/><w:lang w:eastAsia="zh-CN"/></w:rPr>')


def run(text, font=SONG, size=21, bold=False):
    return f'{"<w:r>"}{rpr(font, size, bold)}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def para(text="", font=SONG, size=21, bold=False, jc=None, before=0, after=0, line=None, keep=False):
    ppr = ""
    spacing = ""
    if before or after or line:
        spacing = f'<w:spacing w:before="{before}" w:after="{after}"' + (f' w:line="{line}" w:lineRule="auto"' if line else "") + "/>"
    if spacing or jc or keep:
        ppr = "<w:pPr>" + ("<w:keepNext/>" if keep else "") + spacing + (f'<w:jc w:val="{jc}"/>' if jc else "") + "</w:pPr>"
    body = run(text, font, size, bold) if text else ""
    return f"<w:p>{ppr}{body}</w:p>"


def heading(text):
    return para(text, HEI, 24, True, before=240, after=120, keep=True)


class Cell:
    def __init__(self, text="", span=1, vmerge=None, fill=None, font=SONG, bold=False, jc="center", size=21,
                 paras=None):
        self.text, self.span, self.vmerge, self.fill = text, span, vmerge, fill
        self.font, self.bold, self.jc, self.size = font, bold, jc, size
        self.paras = paras  # raw paragraphs instead of text


def head(text, span=1, vmerge=None, size=21):
    return Cell(text, span, vmerge, HEAD_FILL, HEI, size=size)


def label(text, span=1):
    return Cell(text, span, None, LABEL_FILL)


CELL_MARGINS = ('<w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="57" w:type="dxa"/>'
                '<w:bottom w:w="0" w:type="dxa"/><w:right w:w="57" w:type="dxa"/></w:tblCellMar>')


def table(widths, rows, borders=True, jc="center", heights=None):
    """heights: row index -> least height in twips."""
    assert sum(widths) <= TEXT_WIDTH, sum(widths)
    line = "single" if borders else "none"
    size = 4 if borders else 0
    edges = "".join(f'<w:{e} w:val="{line}" w:sz="{size}" w:space="0" w:color="auto"/>'
                    for e in ("top", "left", "bottom", "right", "insideH", "insideV"))
    out = [f'<w:tbl><w:tblPr><w:tblW w:w="{sum(widths)}" w:type="dxa"/><w:jc w:val="{jc}"/>'
           f'<w:tblBorders>{edges}</w:tblBorders><w:tblLayout w:type="fixed"/>{CELL_MARGINS}</w:tblPr><w:tblGrid>']
    out += [f'<w:gridCol w:w="{w}"/>' for w in widths]
    out.append("</w:tblGrid>")
    for index, cells in enumerate(rows):
        assert sum(c.span for c in cells) == len(widths), [c.text for c in cells]
        out.append("<w:tr>")
        if heights and index in heights:
            out.append(f'<w:trPr><w:trHeight w:val="{heights[index]}"/></w:trPr>')
        elif all(c.fill == HEAD_FILL for c in cells):
            out.append('<w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>')  # heading rows repeat on each page
        col = 0
        for c in cells:
            w = sum(widths[col:col + c.span])
            col += c.span
            tcpr = f'<w:tcW w:w="{w}" w:type="dxa"/>'
            if c.span > 1:
                tcpr += f'<w:gridSpan w:val="{c.span}"/>'
            if c.vmerge == "restart":
                tcpr += '<w:vMerge w:val="restart"/>'
            elif c.vmerge == "continue":
                tcpr += "<w:vMerge/>"
            if c.fill:
                tcpr += f'<w:shd w:val="clear" w:color="auto" w:fill="{c.fill}"/>'
            tcpr += '<w:vAlign w:val="center"/>'
            body = c.paras if c.paras is not None else para(c.text, c.font, c.size, c.bold, c.jc)
            out.append(f"<w:tc><w:tcPr>{tcpr}</w:tcPr>{body}</w:tc>")
        out.append("</w:tr>")
    out.append("</w:tbl>")
    return "".join(out)


def figure_rows(pairs):
    """Rows of four label/value pairs; a pair (label, value, span) lets the value span columns."""
    rows, row, used = [], [], 0
    for p in pairs:
        lab, val = p[0], p[1]
        span = p[2] if len(p) > 2 else 1
        row += [label(lab), Cell(val, span)]
        used += 1 + span
        if used == 8:
            rows.append(row)
            row, used = [], 0
    assert not row, row
    return rows


def document(body):
    sect = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="851" w:footer="992" w:gutter="0"/></w:sectPr>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            f"<w:body>{body}{sect}</w:body></w:document>")


STYLES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
          '<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
          '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="宋体" w:eastAsia="宋体" w:hAnsi="宋体" w:cs="宋体"/>'
          '<w:sz w:val="21"/><w:szCs w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="ar-SA"/></w:rPr>'
          '</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="276" w:lineRule="auto"/></w:pPr>'
          '</w:pPrDefault></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
          '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>'
          '<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/>'
          '<w:left w:w="57" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="57" w:type="dxa"/>'
          '</w:tblCellMar></w:tblPr></w:style></w:styles>')

TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '<Override PartName="/word/styles.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>')

RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')

DOC_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'styles" Target="styles.xml"/></Relationships>')


def title_block(name):
    return (para(f"#考试名称##科目#{name}", HEI, 36, True, "center", after=120)
            + para("撰写人：#撰写人#　　　　撰写时间：#撰写时间#", jc="center", after=240))


def section_layout(picture_note):
    """A borderless table: the section counts (nested table) on the left, the chart on the right."""
    left = (para("分数段人数", HEI, 21, False, "left", after=60) + para("#分数段表#", jc="left") + para())
    right = para("#分数段图#", jc="center") + para(picture_note, size=18, jc="center")
    return table([2400, 6626], [[Cell(paras=left), Cell(paras=right)]], borders=False)


def lines(n):
    return "".join(para() for _ in range(n))


def unit_body():
    b = title_block("单元测试分析报告")
    b += heading("一、本单元考查内容")
    b += table([1800, 7226], [
        [head("类别"), head("考查内容")],
        [Cell("知识点"), Cell("#知识点#", jc="left")],
        [Cell("技能"), Cell("#技能#", jc="left")],
        [Cell("思想方法"), Cell("#思想方法#", jc="left")],
    ])
    b += heading("二、成绩概况")
    pairs = [("考试名称", "#考试名称#", 3), ("科目", "#科目#"), ("分制", "#分制#"),
             ("班别", "#班别#"), ("参考人数", "#参考人数#"), ("实考人数", "#实考人数#"), ("缺考人数", "#缺考人数#"),
             ("总分", "#总分#"), ("平均分", "#平均分#"), ("最高分", "#最高分#"), ("最低分", "#最低分#"),
             ("全距", "#全距#"), ("众数", "#众数#"), ("中位数", "#中位数#"), ("难度", "#难度#"),
             ("低分人数", "#低分人数#"), ("低分率", "#低分率#"), ("及格人数", "#及格人数#"), ("及格率", "#及格率#"),
             ("优秀人数", "#优秀人数#"), ("优秀率", "#优秀率#"), ("平均差", "#平均差#"), ("标准差", "#标准差#"),
             ("方差", "#方差#"), ("偏度", "#偏度#"), ("峰度", "#峰度#"), ("差异系数", "#差异系数#")]
    rows = figure_rows(pairs)
    rows.append([label("四分差"), Cell("#四分差#"), Cell("#贡献度#　　#排名#", 6, jc="left")])
    b += table([1000, 1256] * 4, rows)
    b += heading("三、成绩分布")
    b += section_layout("分数段人数分布图")
    b += para("茎叶图", HEI, 21, False, "left", before=120, after=60, keep=True)
    b += para("#茎叶图#")
    b += heading("四、试题分析")
    b += para("试卷信度：#信度#", after=60)
    b += para("#题组分析#", jc="center")
    b += para("#难度曲线#", jc="center", before=120)
    b += para("#区分度曲线#", jc="center", before=120)
    b += heading("五、教学分析与反思")
    for t in ("1. 成绩分析：", "2. 存在的问题：", "3. 改进措施："):
        b += para(t) + lines(4)
    return b


def term_body():
    b = title_block("学期测试分析报告")
    b += heading("一、考查知识点")
    b += table([2800, 1000, 800, 1000, 1000, 1226, 1200], [
        [head("知识点", vmerge="restart"), head("考查情况", 5), head("备注", vmerge="restart")],
        [head("", vmerge="continue"), head("题号"), head("分值"), head("平均分"), head("得分率"), head("达成情况"),
         head("", vmerge="continue")],
        [Cell("#知识点#", jc="left"), Cell(), Cell(), Cell(), Cell(), Cell(), Cell()],
    ])
    b += heading("二、成绩统计")
    pairs = [("考试名称", "#考试名称#", 3), ("科目", "#科目#"), ("分制", "#分制#"),
             ("班别", "#班别#"), ("参考人数", "#参考人数#"), ("实考人数", "#实考人数#"), ("缺考人数", "#缺考人数#"),
             ("平均分", "#平均分#"), ("最高分", "#最高分#"), ("最低分", "#最低分#"), ("全距", "#全距#"),
             ("众数", "#众数#"), ("中位数", "#中位数#"), ("难度", "#难度#"), ("差异系数", "#差异系数#"),
             ("低分人数", "#低分人数#"), ("低分率", "#低分率#"), ("及格人数", "#及格人数#"), ("及格率", "#及格率#"),
             ("优秀人数", "#优秀人数#"), ("优秀率", "#优秀率#"), ("平均差", "#平均差#"), ("标准差", "#标准差#"),
             ("方差", "#方差#"), ("偏度", "#偏度#"), ("峰度", "#峰度#"), ("四分差", "#四分差#")]
    b += table([1000, 1256] * 4, figure_rows(pairs))
    b += heading("三、分数段分布")
    b += section_layout("全年级分数段人数分布图")
    b += heading("四、各班成绩对比")
    w = [900, 900, 900, 900, 900, 700, 956, 956, 956, 958]
    small = 18
    b += table(w, [
        [head("班级", vmerge="restart", size=small), head("任课教师", vmerge="restart", size=small),
         head("上次考试", 2, size=small), head("本次考试", 2, size=small), head("对比分析", 4, size=small)],
        [head("", vmerge="continue"), head("", vmerge="continue"), head("平均分", size=small),
         head("年级均分", size=small), head("平均分", size=small), head("名次", size=small), head("总体评价", size=small),
         head("进步情况", size=small), head("存在问题", size=small), head("改进措施", size=small)],
        [Cell("#各班#")] + [Cell() for _ in range(9)],
        [Cell("全年级")] + [Cell() for _ in range(3)] + [Cell("#平均分#")] + [Cell() for _ in range(5)],
    ])
    b += heading("五、试题分析")
    b += para("#题组分析#", jc="center")
    b += para("试卷信度：#信度#", before=60, after=60)
    b += para("#难度曲线#", jc="center", before=120)
    b += para("#区分度曲线#", jc="center", before=120)
    b += heading("六、逐题分析")
    b += table([900, 1300, 6826], [
        [head("题号"), head("项目"), head("分析与说明")],
        [Cell("#各题#"), Cell(), Cell(jc="left")],
    ], heights={1: 567})
    b += heading("七、教学建议")
    b += lines(6)
    return b


def write(name, body):
    folder = os.path.join(OUT, name)
    files = {
        "[Content_Types].xml": TYPES,
        "_rels/.rels": RELS,
        "word/_rels/document.xml.rels": DOC_RELS,
        "word/styles.xml": STYLES,
        "word/document.xml": document(body),
    }
    for rel, text in files.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    write("UnitTestReport", unit_body())
    write("TermTestReport", term_body())
