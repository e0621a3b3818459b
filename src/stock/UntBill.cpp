#include "stock/UntBill.h"

#include "common/Seams.h"
#include "common/UException.h"
#include "data/BatchText.h"
#include "data/Engine.h"
#include "data/MD.h"
#include "data/TillBooking.h"
#include "stock/UntStockRules.h"

namespace {

// Another till may take each new number first; past this many in a row something else is wrong.
constexpr int kBookingAttempts = 20;

QString DayPrefix(TStorKind kind, const QDate& day) {
    return BillPrefix(kind) + day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
}

bool NumberTaken(TDatabase& db, const QString& billNo) {
    TResultSet rs(&db);
    rs.Open(QStringLiteral("select count(*) from Bills where BillNo=?"), {billNo});
    return rs.Fields(0).AsInteger() > 0;
}

// A number as a literal of a statement: whole numbers as such, others in the shortest exact form.
QString NumberText(double value) {
    return QString::number(value, 'g', 15);
}

QString Literal(const QString& text) {
    return QLatin1Char('\'') + QuotedSql(text) + QLatin1Char('\'');
}

// The reverse of a document's movements under the void's number, and the mark on the voided document.
QString VoidBatch(TDatabase& db, const QString& billNo, const QString& voidNo) {
    const TBillInfo bill = LoadBill(db, billNo);
    // Read again inside the transaction: another till may have voided it since it was listed.
    CheckVoidable(bill);
    const QString table = MovementTable(bill.Kind);
    TResultSet rs(&db);
    rs.Open(
        QStringLiteral("select a.GUID,a.SL,%1,b.库存,b.商品编号,b.商品名称 from %2 a left join Customer b on "
                       "a.GUID=b.GUID where a.BillNo=? order by a.ID")
            .arg(bill.Kind == TStorKind::Ok ? QStringLiteral("a.Oldsl") : QStringLiteral("0"), table),
        {billNo});
    static const QString sep = QString::fromLatin1(BatchSeparator);
    std::vector<TStorRow> rows;
    std::vector<QString> takenOut;
    QString batch;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        const QString guid = Literal(rs.Text(i, 0));
        const double sl = rs.Value(i, 1).toDouble();
        // What the document added to the stock, and so what the void takes away.
        double added = sl;
        if (bill.Kind == TStorKind::Out) added = -sl;
        if (bill.Kind == TStorKind::Ok) added = sl - rs.Value(i, 2).toDouble();
        rows.push_back({rs.Text(i, 0), rs.Text(i, 4), rs.Text(i, 5), rs.Text(i, 3), {}});
        takenOut.push_back(NumberText(added));
        if (bill.Kind == TStorKind::Ok) {
            // The count is set back by its difference, so movements booked since the count are kept.
            const double stock = rs.Value(i, 3).toDouble();
            batch += sep + QStringLiteral("insert into StorOk ([GUID],SL,Oldsl,BillNo) values (%1,%2,%3,%4) ")
                               .arg(guid, NumberText(stock - added), NumberText(stock), Literal(voidNo));
        } else {
            batch += sep + QStringLiteral("insert into %1 ([GUID],SL,BillNo) values (%2,%3,%4) ")
                               .arg(table, guid, NumberText(-sl), Literal(voidNo));
        }
        batch += sep + QStringLiteral("update Customer set 库存=库存-(%1) where [GUID]=%2 ")
                           .arg(NumberText(added), guid);
    }
    rs.Close();
    if (rows.empty()) throw EAppError(QStringLiteral("单据 %1 没有商品明细，不能作废!").arg(billNo));
    CheckStockOut(rows, takenOut);
    return batch + sep +
           QStringLiteral("update Bills set VoidedBy=%1 where BillNo=%2 ")
               .arg(Literal(voidNo), Literal(billNo));
}

// The statements of a booking as its failure names them; rows written as values are named by their
// statements with ? once.
QStringList BookingText(const TStorBooking& booking) {
    QStringList text;
    if (!booking.Movements.empty()) {
        QStringList marks;
        for (qsizetype i = 0; i < booking.MovementColumns.size(); ++i)
            marks << QStringLiteral("?");
        text << QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(booking.MovementTable, booking.MovementColumns.join(QLatin1Char(',')),
                         marks.join(QLatin1Char(',')));
    }
    if (!booking.Changes.empty()) text << booking.ChangeSql;
    return text + booking.Statements;
}

} // namespace

QString BillPrefix(TStorKind kind) {
    switch (kind) {
    case TStorKind::In:
        return QStringLiteral("RK");
    case TStorKind::Out:
        return QStringLiteral("CK");
    case TStorKind::Ok:
        break;
    }
    return QStringLiteral("PD");
}

QString BillKindCode(TStorKind kind) {
    switch (kind) {
    case TStorKind::In:
        return QStringLiteral("in");
    case TStorKind::Out:
        return QStringLiteral("out");
    case TStorKind::Ok:
        break;
    }
    return QStringLiteral("stocktake");
}

TStorKind BillKindOf(const QString& code) {
    for (TStorKind kind : {TStorKind::In, TStorKind::Out, TStorKind::Ok})
        if (BillKindCode(kind) == code) return kind;
    throw EAppError(QStringLiteral("未知的单据类型“%1”!").arg(code));
}

QString BillKindCaption(TStorKind kind) {
    switch (kind) {
    case TStorKind::In:
        return QStringLiteral("进货单");
    case TStorKind::Out:
        return QStringLiteral("出货单");
    case TStorKind::Ok:
        break;
    }
    return QStringLiteral("盘点单");
}

QString BillNoOf(TStorKind kind, const QDate& day, int n) {
    return DayPrefix(kind, day) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString NextBillNo(TDatabase& db, TStorKind kind, const QDate& day) {
    const QString prefix = DayPrefix(kind, day);
    TResultSet rs(&db);
    rs.Open(QStringLiteral("select BillNo from Bills where BillNo like ?"), {prefix + QLatin1Char('%')});
    // By value, not by text: "-1000" sorts before "-999".
    int last = 0;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        const QString no = rs.Text(i, 0);
        if (!no.startsWith(prefix)) continue;
        bool ok = false;
        const int n = no.mid(prefix.size()).toInt(&ok);
        if (ok && n > last) last = n;
    }
    return BillNoOf(kind, day, last + 1);
}

QString BookBill(TDatabase& db, const TBillHead& head, const TBillBatch& batch, const QString& shown) {
    const QDateTime now = Now();
    // To the second, as the movement rows are stamped.
    const QDateTime stamp(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const bool shownFits = shown.startsWith(DayPrefix(head.Kind, stamp.date()));
    // Thrown out of the booking's transaction when the document has nothing to book.
    struct TNothingToBook {};
    for (int attempt = 1;; ++attempt) {
        // Read before the transaction: the unique number, not a lock, settles which till gets it.
        const QString no = attempt == 1 && shownFits ? shown : NextBillNo(db, head.Kind, stamp.date());
        QStringList statements;
        QStringList changedGoods;
        try {
            RunBooking(db, [&] {
                const TStorBooking booking = batch(no);
                statements = BookingText(booking);
                if (!booking.BooksAnything()) throw TNothingToBook();
                db.Execute(QStringLiteral("insert into Bills (BillNo,Kind,CreateDate,Operator,ReMark,VoidOf) "
                                          "values (?,?,?,?,?,?)"),
                           {no, BillKindCode(head.Kind), stamp, head.Operator, head.Remark,
                            head.VoidOf.isEmpty() ? QVariant() : QVariant(head.VoidOf)});
                changedGoods.clear();
                if (!booking.Movements.empty()) {
                    size_t next = 0;
                    db.BulkInsert(booking.MovementTable, booking.MovementColumns, [&](QVariantList& row) {
                        if (next == booking.Movements.size()) return false;
                        row = booking.Movements[next++];
                        return true;
                    });
                }
                // Counts are asked for only where a guard reads them: on a server each count waits for the
                // statement's answer, and the others go pipelined.
                std::vector<int64_t> changed;
                db.ExecuteRows(booking.ChangeSql, booking.Changes,
                               booking.ChangeGuards.empty() ? nullptr : &changed);
                for (const auto& [change, goods] : booking.ChangeGuards)
                    if (changed[size_t(change)] != 1) changedGoods << goods;
                changed.clear();
                db.ExecuteBatch(booking.Statements, booking.Guards.empty() ? nullptr : &changed);
                for (const auto& [statement, goods] : booking.Guards)
                    if (changed[size_t(statement)] != 1) changedGoods << goods;
                // Nothing of the document is booked: the counts were made against a list that is gone.
                if (!changedGoods.isEmpty()) throw EStockChanged(QString());
            });
            return no;
        } catch (const TNothingToBook&) {
            return QString();
        } catch (const EStockChanged&) {
            constexpr int kNamed = 10;
            QString names = QStringLiteral("商品") + changedGoods.mid(0, kNamed).join(QStringLiteral("、"));
            if (changedGoods.size() > kNamed) names += QStringLiteral("等%1种商品").arg(changedGoods.size());
            throw EStockChanged(names + QStringLiteral("的库存已被其他收银台改变，请重新盘点"));
        } catch (const EDBException&) {
            throw;
        } catch (const EAppError& e) {
            if (attempt < kBookingAttempts && NumberTaken(db, no)) continue;
            // A refusal of the document's own (nothing written yet) is told as it is.
            if (statements.isEmpty()) throw;
            throw EDBException(e.Message(), QStringLiteral("数据库操作失败！"),
                               statements.join(QLatin1String(BatchSeparator)));
        }
    }
}

QString BookStorDocument(TDatabase& db, TStorKind kind, const std::vector<TStorRow>& rows,
                         const std::vector<QString>& quantities, const QString& operatorName,
                         const QString& remark, const QString& shown, const std::vector<QString>& prices,
                         const QString& alsoBatch) {
    TBillHead head;
    head.Kind = kind;
    head.Operator = operatorName.trimmed();
    head.Remark = remark;
    return BookBill(
        db, head,
        [&](const QString& no) {
            TStorBooking booking = StorBookingRows(kind, rows, quantities, no, prices);
            // Statements that go with the document (new prices taken), only when it books anything.
            if (booking.BooksAnything())
                for (const QString& s : SplitBatch(alsoBatch, QLatin1String(BatchSeparator)))
                    if (!s.trimmed().isEmpty()) booking.Statements << s;
            return booking;
        },
        shown);
}

QString BookStorBill(TStorKind kind, const std::vector<TStorRow>& rows,
                     const std::vector<QString>& quantities, const QString& operatorName,
                     const QString& remark, const QString& shown, const std::vector<QString>& prices,
                     const QString& alsoBatch) {
    return BookStorDocument(*gDbAccess->Connection, kind, rows, quantities, operatorName, remark, shown,
                            prices, alsoBatch);
}

QString BillStateText(TBillState state) {
    switch (state) {
    case TBillState::Normal:
        return QStringLiteral("正常");
    case TBillState::Voided:
        return QStringLiteral("已作废");
    case TBillState::Void:
        break;
    }
    return QStringLiteral("作废单");
}

TBillState TBillInfo::State() const {
    if (!VoidOf.isEmpty()) return TBillState::Void;
    if (!VoidedBy.isEmpty()) return TBillState::Voided;
    return TBillState::Normal;
}

TBillInfo LoadBill(TDatabase& db, const QString& billNo) {
    TResultSet rs(&db);
    rs.Open(QStringLiteral("select BillNo,Kind,CreateDate,Operator,ReMark,VoidOf,VoidedBy from Bills where "
                           "BillNo=?"),
            {billNo});
    if (rs.RecordCount() == 0) throw EAppError(QStringLiteral("单据 %1 不存在!").arg(billNo));
    TBillInfo bill;
    bill.BillNo = rs.Text(0, 0);
    bill.Kind = BillKindOf(rs.Text(0, 1));
    bill.CreateDate = rs.Fields(2).AsDateTime();
    bill.Operator = rs.Text(0, 3);
    bill.Remark = rs.Text(0, 4);
    bill.VoidOf = rs.Text(0, 5);
    bill.VoidedBy = rs.Text(0, 6);
    return bill;
}

void CheckVoidable(const TBillInfo& bill) {
    switch (bill.State()) {
    case TBillState::Voided:
        throw EAppError(
            QStringLiteral("单据 %1 已作废（作废单 %2），不能再次作废!").arg(bill.BillNo, bill.VoidedBy));
    case TBillState::Void:
        throw EAppError(QStringLiteral("单据 %1 是作废单，不能作废!").arg(bill.BillNo));
    case TBillState::Normal:
        break;
    }
}

QString VoidBill(TDatabase& db, const QString& billNo, const QString& operatorName) {
    const TBillInfo bill = LoadBill(db, billNo);
    CheckVoidable(bill);
    TBillHead head;
    head.Kind = bill.Kind;
    head.Operator = operatorName.trimmed();
    head.Remark = QStringLiteral("作废 %1").arg(billNo);
    head.VoidOf = billNo;
    try {
        return BookBill(db, head, [&](const QString& no) {
            TStorBooking booking;
            booking.Statements = SplitBatch(VoidBatch(db, billNo, no), QLatin1String(BatchSeparator));
            booking.Statements.removeIf([](const QString& s) { return s.trimmed().isEmpty(); });
            return booking;
        });
    } catch (const EDBException&) {
        // Two tills voiding at once: the second is stopped by the one-void-per-document key; say why.
        CheckVoidable(LoadBill(db, billNo));
        throw;
    }
}
