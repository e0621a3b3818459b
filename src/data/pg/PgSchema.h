#pragma once
// The schema's steps as a server database takes them (the server's own SQL, names in lower case). Each
// step of the list in Schema.cpp names its form here.
#include <QString>

QString PgFirstFormat();
QString PgGoodsIndexes();
QString PgNothingToDo();
QString PgRootGroup();
QString PgNoNegative();
QString PgMinStock();
QString PgBarCodeField();
// Prices on goods and movements, numbered documents, booking ids, the paper settings.
QString PgPrices();
QString PgBills();
QString PgBatchIds();
QString PgPaper();
// The field definitions' order as a column.
QString PgTitleOrder();
// The movement and group indexes that also hold what the report sums.
QString PgSumIndexes();
