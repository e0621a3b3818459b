#pragma once
// The order of text wherever the program sorts it: Chinese by pinyin, Latin letters without regard to case,
// as a Chinese user expects a list to read.
#include <QStringView>

// The name of the collation a back end registers on its connections ("order by" terms are given it).
extern const char* const kTextCollation;

// < 0, 0 or > 0 as a sorts before, with or after b. Texts that differ only in letter case keep a fixed order
// between them (by their characters' codes), so the order is total.
int CompareText(QStringView a, QStringView b);

// The same comparison on UTF-8 text, as the engine hands it over.
int CompareTextUtf8(const char* a, int aLength, const char* b, int bLength);

// The comparison without its quick way for plain ASCII texts; for checking that way against the full one.
int CompareTextFully(QStringView a, QStringView b);

// Builds the collator, so that a connection that registers the collation has it before its first statement.
void PrepareTextOrder();
