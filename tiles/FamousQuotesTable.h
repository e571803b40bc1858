#pragma once

#include <QString>

constexpr int kFamousQuoteCount = 260;
// The fixed slot of one row in the 8-bit Chinese code page (GBK), terminator included.
constexpr int kFamousQuoteSlotBytes = 200;

extern const char *const FamousQuotesTable[kFamousQuoteCount];

// The row's text; empty outside the table.
QString famousQuote(int row);
