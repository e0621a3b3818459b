#pragma once
// What freexl leaves out of a binary workbook's first sheet: the results of formulas and the booleans
// (which it gives as numbers). Read straight from the workbook's records.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct TXlsCellText {
    uint32_t row;
    uint16_t column;
    QString text; // as a person sees it; empty for an empty result
};

// The formula and boolean cells of the first worksheet with their texts. Nothing (nullopt) when the file
// is not a compound file whose sectors, chains and directory can be followed to a "Workbook" stream: such
// a file is damaged and must not reach freexl, which trusts lengths it reads. A sound stream whose records
// cannot be followed gives no cells (the caller keeps what freexl read).
std::optional<std::vector<TXlsCellText>> ReadXlsFormulaCells(const QString& path);
