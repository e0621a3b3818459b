/*
 * Lets a test override only the calls it wants to break or observe, such as Commit or Prepare,
 * while every other call goes unchanged to an inner object the wrapper owns through a unique_ptr.
 * TForwardingBackend makes its inner back end from the location, so the same test runs against a
 * data file or a server database. An overridden Prepare can wrap the real statement in a
 * TForwardingStatement subclass that replaces one call, such as Step. Subclasses reach the wrapped
 * objects through the protected m_inner members.
 */
#pragma once
// A back end and a statement that hand every call to the real ones, for tests that count or break one call
// and leave the rest as they are.
#include "data/DbBackend.h"
#include "data/Engine.h"

#include <exception>
#include <memory>

class TForwardingStatement : public IDbStatement {
public:
    // Takes ownership of the real statement, so the real statement is destroyed together with the
    // wrapper.
    explicit TForwardingStatement(std::unique_ptr<IDbStatement> inner) : m_inner(std::move(inner)) {}
    int ParamCount() const override { return m_inner->ParamCount(); }
    void Bind(int index, const QVariant& value) override { m_inner->Bind(index, value); }
    void BindText(int index, const QString& text) override { m_inner->BindText(index, text); }
    void BindInt(int index, int64_t value) override { m_inner->BindInt(index, value); }
    void BindReal(int index, double value) override { m_inner->BindReal(index, value); }
    bool Step() override { return m_inner->Step(); }
    void Reset() override { m_inner->Reset(); }
    int ColumnCount() const override { return m_inner->ColumnCount(); }
    QString ColumnName(int column) const override { return m_inner->ColumnName(column); }
    TFieldKind ColumnKind(int column) const override { return m_inner->ColumnKind(column); }
    QString ColumnTable(int column) const override { return m_inner->ColumnTable(column); }
    QString ColumnOrigin(int column) const override { return m_inner->ColumnOrigin(column); }
    // The cells and the arena are filled by the inner statement as they are, with nothing copied
    // or changed on the way.
    void ReadRow(std::vector<TCell>& cells, std::string& arena) const override {
        m_inner->ReadRow(cells, arena);
    }
    int64_t RowsChanged() const override { return m_inner->RowsChanged(); }

protected:
    std::unique_ptr<IDbStatement> m_inner;
};

// Over the back end of a database location (a data file or a server database).
class TForwardingBackend : public IDbBackend {
public:
    // Only makes the back end for the location; nothing is connected until Open or OpenForReading
    // is called on the wrapper.
    explicit TForwardingBackend(const QString& location) : m_inner(MakeBackendFor(location)) {}
    void Open(const QString& l, const QString& p, bool c) override { m_inner->Open(l, p, c); }
    void OpenForReading(const QString& l, const QString& p) override { m_inner->OpenForReading(l, p); }
    void Close() override { m_inner->Close(); }
    bool Connected() const override { return m_inner->Connected(); }
    QString Location() const override { return m_inner->Location(); }
    std::unique_ptr<IDbStatement> Prepare(const QString& sql) override { return m_inner->Prepare(sql); }
    void Begin() override { m_inner->Begin(); }
    void Commit() override { m_inner->Commit(); }
    void Rollback() override { m_inner->Rollback(); }
    bool InTransaction() const override { return m_inner->InTransaction(); }
    const ISqlDialect& Dialect() const override { return m_inner->Dialect(); }
    ICatalog& Catalog() override { return m_inner->Catalog(); }
    // The row callback is passed on as it is, so the inner back end still pulls each row from the
    // caller until next returns false.
    int BulkInsert(const QString& t, const QStringList& c,
                   const std::function<bool(QVariantList& row)>& next) override {
        return m_inner->BulkInsert(t, c, next);
    }
    void CheckUnchanged() override { m_inner->CheckUnchanged(); }
    bool Lost() const override { return m_inner->Lost(); }
    QString RescueFile() const override { return m_inner->RescueFile(); }
    void AcceptAsIs() override { m_inner->AcceptAsIs(); }
    void Checkpoint() override { m_inner->Checkpoint(); }
    void CompactInto(const QString& d) override { m_inner->CompactInto(d); }
    void BackupTo(const QString& d, const QString& p) override { m_inner->BackupTo(d, p); }
    uint64_t ChangeStamp() override { return m_inner->ChangeStamp(); }
    bool TryExclusive() override { return m_inner->TryExclusive(); }
    void EndExclusive() override { m_inner->EndExclusive(); }
    bool ChangedElsewhere() override { return m_inner->ChangedElsewhere(); }
    [[noreturn]] void Fail() const override {
        m_inner->Fail();
        std::terminate(); // Fail throws; the compiler cannot see it through the interface
    }

protected:
    // Protected so a subclass can still reach the real back end around a fault it raises, for
    // example committing or rolling back before it throws a lost connection.
    std::unique_ptr<IDbBackend> m_inner;
};
