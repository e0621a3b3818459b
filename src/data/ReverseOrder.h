#pragma once
// The order of a statement in a back end's SQL turned round (its rows from the end first) or dropped.
#include <QString>

// The statement with each term of its ORDER BY (the last one at its outer level) turned the other way: ASC
// and DESC swap, NULLS FIRST and LAST swap, a term without a direction gets DESC. Empty when the statement
// has no such ORDER BY or something follows it there (LIMIT, OFFSET, a set operation), which a reversal
// would change the meaning of. The reversal is the mirror image of the order only when the order sets
// every row apart (it ends on a key).
QString ReversedOrderSql(const QString& sql);
// The statement without that ORDER BY (a count or a total needs no order); as it is when it has none.
QString UnorderedSql(const QString& sql);
