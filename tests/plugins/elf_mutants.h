/*
 * Builds mutants of a 64-bit little-endian shared object, each a full copy of the file with a
 * single field overwritten. It reads the ELF header, then walks the program headers, the section
 * headers, and each entry of the dynamic, dynamic-symbol and RELA sections. For each chosen field
 * it makes an all-zero and an all-ones version, plus a few targeted values, and drops any copy
 * that comes out identical to the input. Fatal is set only on four of the targeted kinds: the
 * first PT_LOAD retyped as PT_NOTE, a zeroed DT_INIT, an imported function's name pointed past its
 * string table, and a relocation type set to 0x7f.
 */
#pragma once
// Single-field mutants of a shared object (64-bit, little-endian): its header tables stay whole,
// so only the dynamic loader or the plug-in's own code can find them broken.

#include <QByteArray>
#include <QString>

#include <cstring>
#include <elf.h>
#include <initializer_list>
#include <tuple>
#include <vector>

namespace fw::test {

// The whole shared object with one field of a header, a segment, a dynamic entry, a dynamic
// symbol or a relocation replaced.
struct TMutant {
    // Built from the place and the value written, for example "ph0_type_0".
    QString Name;
    QByteArray Bytes;
    bool Fatal = false;   // of the kinds found ending the program when loaded there
};

inline std::vector<TMutant> SingleFieldMutants(const QByteArray &whole)
{
    std::vector<TMutant> mutants;
    // Copies the whole object and writes the low size bytes of value at offset; a field that
    // already holds the value makes no mutant.
    auto field = [&](const QString &name, size_t offset, size_t size, quint64 value, bool fatal = false) {
        QByteArray bytes = whole;
        std::memcpy(bytes.data() + offset, &value, size);   // little-endian: the low bytes of value
        if (bytes != whole)
            mutants.push_back({name, bytes, fatal});
    };
    auto zeroAndOnes = [&](const QString &name, size_t offset, size_t size) {
        field(name + QStringLiteral("_0"), offset, size, 0);
        field(name + QStringLiteral("_ff"), offset, size, ~quint64(0));
    };
// Offset of the member inside the struct that starts at base, combined with the member's own size.
#define FW_FIELD(type, base, member, name) zeroAndOnes(name, (base) + offsetof(type, member), sizeof(type::member))
    Elf64_Ehdr header;
    // whole must hold at least an ELF header, and the tables it points to must lie inside whole as
    // well.
    std::memcpy(&header, whole.constData(), sizeof header);
    // Only these eight header fields are mutated; e_ident, e_type, e_machine, e_version and the
    // entry sizes are left alone.
    for (const auto &[member, size, name] : std::initializer_list<std::tuple<size_t, size_t, const char *>>{
             {offsetof(Elf64_Ehdr, e_entry), 8, "entry"}, {offsetof(Elf64_Ehdr, e_phoff), 8, "phoff"},
             {offsetof(Elf64_Ehdr, e_shoff), 8, "shoff"}, {offsetof(Elf64_Ehdr, e_flags), 4, "flags"},
             {offsetof(Elf64_Ehdr, e_ehsize), 2, "ehsize"}, {offsetof(Elf64_Ehdr, e_phnum), 2, "phnum"},
             {offsetof(Elf64_Ehdr, e_shnum), 2, "shnum"}, {offsetof(Elf64_Ehdr, e_shstrndx), 2, "shstrndx"}})
        zeroAndOnes(QStringLiteral("ehdr_") + QLatin1String(name), member, size);
    // Stays true until the first PT_LOAD has been seen, so only retyping that segment is marked
    // fatal.
    bool firstLoad = true;
    for (int i = 0; i < header.e_phnum; ++i) {
        // Program headers are stepped by sizeof(Elf64_Phdr) from e_phoff, not by e_phentsize.
        const size_t at = header.e_phoff + i * sizeof(Elf64_Phdr);
        Elf64_Phdr segment;
        std::memcpy(&segment, whole.constData() + at, sizeof segment);
        const QString n = QStringLiteral("ph%1_").arg(i);
        FW_FIELD(Elf64_Phdr, at, p_type, n + "type");
        FW_FIELD(Elf64_Phdr, at, p_flags, n + "flags");
        FW_FIELD(Elf64_Phdr, at, p_offset, n + "offset");
        FW_FIELD(Elf64_Phdr, at, p_vaddr, n + "vaddr");
        FW_FIELD(Elf64_Phdr, at, p_filesz, n + "filesz");
        FW_FIELD(Elf64_Phdr, at, p_memsz, n + "memsz");
        FW_FIELD(Elf64_Phdr, at, p_align, n + "align");
        field(n + "type_note", at + offsetof(Elf64_Phdr, p_type), 4, PT_NOTE, segment.p_type == PT_LOAD && firstLoad);
        firstLoad = firstLoad && segment.p_type != PT_LOAD;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    // All the section headers are read in one copy from e_shoff.
    std::memcpy(sections.data(), whole.constData() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr &section : sections) {
        // An entry size of 0 marks a section without a table and avoids dividing by zero; for
        // example, 0x180 bytes of 0x18-byte entries give 16 entries.
        const size_t count = section.sh_entsize ? section.sh_size / section.sh_entsize : 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t at = section.sh_offset + i * section.sh_entsize;
            if (section.sh_type == SHT_DYNAMIC) {
                Elf64_Dyn entry;
                std::memcpy(&entry, whole.constData() + at, sizeof entry);
                // Entries after the DT_NULL terminator are not mutated.
                if (entry.d_tag == DT_NULL)
                    break;
                // The name uses the tag number, so repeated tags share a name.
                const QString n = QStringLiteral("dyn%1_").arg(entry.d_tag);
                FW_FIELD(Elf64_Dyn, at, d_tag, n + "tag");
                FW_FIELD(Elf64_Dyn, at, d_un.d_val, n + "val");
                // A zeroed DT_INIT is flagged fatal.
                if (entry.d_tag == DT_INIT)
                    field(n + "init_0", at + offsetof(Elf64_Dyn, d_un), 8, 0, true);
            } else if (section.sh_type == SHT_DYNSYM) {
                const QString n = QStringLiteral("sym%1_").arg(i);
                // sh_link of the symbol table selects the section that holds its names.
                const Elf64_Shdr &names = sections[section.sh_link];
                Elf64_Sym symbol;
                std::memcpy(&symbol, whole.constData() + at, sizeof symbol);
                FW_FIELD(Elf64_Sym, at, st_name, n + "name");
                // Points the name 0x100000 bytes past the end of the string table; this is fatal
                // only for an undefined global function.
                field(n + "name_past", at + offsetof(Elf64_Sym, st_name), 4, names.sh_size + 0x100000,
                      symbol.st_shndx == SHN_UNDEF && ELF64_ST_BIND(symbol.st_info) == STB_GLOBAL &&
                          ELF64_ST_TYPE(symbol.st_info) == STT_FUNC);   // an imported function
                FW_FIELD(Elf64_Sym, at, st_info, n + "info");
                FW_FIELD(Elf64_Sym, at, st_shndx, n + "shndx");
                FW_FIELD(Elf64_Sym, at, st_value, n + "value");
            } else if (section.sh_type == SHT_RELA) {
                // Named by section offset and index, because several RELA sections can share entry
                // indices.
                const QString n = QStringLiteral("rela%1_%2_").arg(section.sh_offset).arg(i);
                FW_FIELD(Elf64_Rela, at, r_offset, n + "offset");
                FW_FIELD(Elf64_Rela, at, r_info, n + "info");
                // Writes 0x7f into the low four bytes of r_info, which hold the relocation type,
                // and marks that mutant fatal.
                field(n + "type_unknown", at + offsetof(Elf64_Rela, r_info), 4, 0x7f, true);
            }
        }
    }
#undef FW_FIELD
    // Mutants come out in file order: header, segments, then section entries.
    return mutants;
}

} // namespace fw::test
