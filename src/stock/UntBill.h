#pragma once
// Numbered stock documents: their numbers, the booking of a document under a number no other till has
// taken, voiding, and the contents of a printed document.
#include "common/Currency.h"
#include "stock/BillPrint.h"
#include "stock/UntStor.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

class TDatabase;

// "RK", "CK" or "PD".
QString BillPrefix(TStorKind kind);
// The kind as the Bills table keeps it: "in", "out", "stocktake".
QString BillKindCode(TStorKind kind);
// The kind of a stored code; EAppError for a code of no kind.
TStorKind BillKindOf(const QString& code);
// "进货单", "出货单", "盘点单".
QString BillKindCaption(TStorKind kind);
// The n-th document of kind on day: "RK20261213-001" (more digits past 999).
QString BillNoOf(TStorKind kind, const QDate& day, int n);
// The number the next document of kind booked on day gets, unless another till takes it first.
QString NextBillNo(TDatabase& db, TStorKind kind, const QDate& day);

struct TBillHead {
    TStorKind Kind = TStorKind::In;
    QString Operator;
    QString Remark;
    QString VoidOf; // the document this one voids
};

// Builds a document's statements for its number. It runs inside the
// booking's transaction, so what it reads cannot change before the statements run; it may refuse by throwing.
using TBillBatch = std::function<TStorBooking(const QString& billNo)>;

// Books a document in one transaction: its Bills row and its statements. The number is today's next;
// shown (the number a window showed) is used when it is still today's and free. When another till has
// taken the number meanwhile, the booking runs again under the next one. A document without statements
// books nothing and gives the empty number.
QString BookBill(TDatabase& db, const TBillHead& head, const TBillBatch& batch, const QString& shown = {});

// A stock document on db, booked as one booking of its own (see RunBooking): a stocktake whose goods another
// till changed since the list was read books nothing and throws EStockChanged naming them; an engine failure
// throws EDBException as a batch does. Returns the number given (empty when nothing was to be booked).
QString BookStorDocument(TDatabase& db, TStorKind kind, const std::vector<TStorRow>& rows,
                         const std::vector<QString>& quantities, const QString& operatorName = {},
                         const QString& remark = {}, const QString& shown = {},
                         const std::vector<QString>& prices = {}, const QString& alsoBatch = {});
// A stock document as its window holds it, on the program's connection. Returns the number given.
QString BookStorBill(TStorKind kind, const std::vector<TStorRow>& rows,
                     const std::vector<QString>& quantities, const QString& operatorName,
                     const QString& remark, const QString& shown = {},
                     const std::vector<QString>& prices = {}, const QString& alsoBatch = {});

enum class TBillState { Normal, Voided, Void };
// "正常", "已作废", "作废单".
QString BillStateText(TBillState state);

struct TBillInfo {
    QString BillNo;
    TStorKind Kind = TStorKind::In;
    QDateTime CreateDate;
    QString Operator;
    QString Remark;
    QString VoidOf;
    QString VoidedBy;
    TBillState State() const;
};
// The document's row; EAppError when there is none.
TBillInfo LoadBill(TDatabase& db, const QString& billNo);

// Refuses (EAppError) to void a voided document or a void.
void CheckVoidable(const TBillInfo& bill);

// Voids a document: in one transaction its movements are reversed under a new number of the same kind
// (stock in and out by quantity; a stocktake sets each goods record back by the difference it made, so
// what was booked since stays) and both documents are marked. A voided document or a void is refused;
// so is a void that would leave goods below zero where the shop forbids it. Returns the new number.
QString VoidBill(TDatabase& db, const QString& billNo, const QString& operatorName);

// The printed form of a stored document; EAppError when there is none. The shop name is left to the caller.
TBillPrint BillPrintOf(TDatabase& db, const QString& billNo);
// The same on the program's connection.
TBillPrint BillPrintOf(const QString& billNo);
