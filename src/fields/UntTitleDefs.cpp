/*
 * Reads field definitions from AppTitle. LoadTitleDefs runs the one query, and each other function
 * here calls it and filters or reshapes its rows. Each call therefore reads the table anew, and
 * the results always follow stored order.
 */
#include "data/MD.h"
#include "fields/UntTitle.h"

QString TitleOrderSql() {
    return QStringLiteral("order by _rowid_");
}

QVector<TTitleDef> LoadTitleDefs() {
    TResultSet rs(gDbAccess->Connection);
    gDbAccess->OpenInto(&rs, QStringLiteral("select TitleName,TitleType,TitleValues,Titlebt,Titlewy from "
                                            "AppTitle ") +
                                 TitleOrderSql());
    QVector<TTitleDef> defs;
    // RecordCount only sizes the reservation; the loop itself reads until Eof.
    defs.reserve(rs.RecordCount());
    for (rs.First(); !rs.Eof(); rs.Next()) {
        TTitleDef def;
        def.Name = rs.Fields(0).AsString();
        def.Type = rs.Fields(1).AsInteger();
        def.Values = rs.Fields(2).AsString();
        def.Required = rs.Fields(3).AsBoolean();
        def.Unique = rs.Fields(4).AsBoolean();
        defs << def;
    }
    return defs;
}

bool LoadTitle(const QString& name, TTitleDef& def) {
    // The name must match exactly, case included, and the first row in stored order wins.
    for (const TTitleDef& stored : LoadTitleDefs()) {
        if (stored.Name == name) {
            def = stored;
            return true;
        }
    }
    return false;
}

QStringList TitleNames() {
    QStringList names;
    for (const TTitleDef& def : LoadTitleDefs())
        names << def.Name;
    return names;
}

QStringList NumberTitleNames() {
    QStringList names;
    for (const TTitleDef& def : LoadTitleDefs())
        if (def.Type == tkNumber) names << def.Name;
    return names;
}

TFieldCellKinds TitleCellKinds() {
    TFieldCellKinds kinds;
    for (const TTitleDef& def : LoadTitleDefs()) {
        // Only number and date fields get an entry; text and list fields are left out of the map.
        if (def.Type == tkNumber)
            kinds[def.Name] = TCellKind::Number;
        else if (def.Type == tkDate)
            kinds[def.Name] = TCellKind::Date;
    }
    return kinds;
}

QString TitleNameList() {
    return TitleNames().join(QLatin1Char(','));
}
