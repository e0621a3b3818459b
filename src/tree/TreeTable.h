#pragma once
// The statements of a group table (SelfIndex, ParentIndex, TypeName): the stored half of a group tree.
#include <QList>
#include <QString>
#include <vector>

extern const char* const PathSeparator; // "->"

// One stored group.
struct TTreeRow {
    int SelfIndex = 0;
    int ParentIndex = 0;
    QString TypeName;
};

// Group index 0 is the root: it is never stored, and rows numbered 0 are never treated as groups. Names go to
// the table as bound values, so any text (quotes, the batch separator) is stored as typed. The table name is
// the owner's and is written into the statements exactly as given.
class TTreeTable {
public:
    explicit TTreeTable(QString tableName);
    const QString& TableName() const { return m_tableName; }

    // Every group in ascending SelfIndex, which is the order of creation.
    std::vector<TTreeRow> Rows() const;
    // The largest stored index, 0 for an empty table.
    int MaxSelfIndex() const;
    // Whether a group is stored under exactly this name (letter case and blanks count).
    bool NameExists(const QString& name) const;

    // Stores a group under parentIndex, numbered above every stored index and above atLeast (the indices a
    // caller has already handed out), and returns it. Raises "该名称已经存在，请重新输入！" for a stored
    // name.
    TTreeRow Add(int parentIndex, const QString& name, int atLeast = 0);
    // Raises "该名称已经存在，请重新输入！" for a stored name, its own included.
    void Rename(int selfIndex, const QString& name);
    // Removes the group and every group below it, all or nothing; returns the removed indices, the group's
    // first. Groups another tree added below it go too, so none is left without its parent.
    QList<int> DeleteSubtree(int selfIndex);

    // "全部商品->饮料->果汁": the root caption and the names down to the group; the root caption alone for 0.
    QString PathText(int selfIndex, const QString& rootCaption) const;

    // The indices of the group and of every group below it, the group's first.
    static QList<int> Subtree(const std::vector<TTreeRow>& rows, int selfIndex);

private:
    QString m_tableName;
};
