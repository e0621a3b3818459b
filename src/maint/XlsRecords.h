#pragma once
// What freexl does not read right in a binary workbook: which sheet is the first visible one, the cells
// it leaves out or gives without their number formats (formula results, booleans, formatted-text records,
// numbers with zero padding). Read straight from the workbook's records; freexl keeps the shared strings.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct TXlsCellText {
    uint32_t row;
    uint16_t column;
    QString text;         // as a person sees it; empty for an empty result
    bool computed = true; // a formula result or a boolean, which freexl does not give at all
};

struct TXlsSheetRecords {
    QString sheetName;               // the first visible worksheet; empty when the records cannot tell
    std::vector<TXlsCellText> cells; // every value but the shared strings, sorted by row and column
    QString missingResult;           // the first formula cell without its result ("B2"); empty when none
};

// The first visible worksheet's values. Nothing (nullopt) when the file is not a compound file whose
// sectors, chains and directory can be followed to a "Workbook" stream: such a file is damaged and must
// not reach freexl, which trusts lengths it reads. A sound stream whose records cannot be followed gives
// no cells (the caller keeps what freexl read). A sheet that unpacks beyond kSheetHeldLimit raises
// ESheetTooLarge.
std::optional<TXlsSheetRecords> ReadXlsSheetRecords(const QString& path);
// The formula and boolean cells of that sheet with their texts, as above.
std::optional<std::vector<TXlsCellText>> ReadXlsFormulaCells(const QString& path);
