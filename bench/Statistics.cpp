/*
 * Sorts its own copy of the values, so the caller's order stays: {4, 1, 3, 2} gives median 2.5,
 * least 1, greatest 4.
 */
#include "bench/Statistics.h"

#include <algorithm>

Spread spreadOf(QVector<double> values)
{
    Spread spread;
    if (values.isEmpty())
        return spread;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    spread.median = values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
    spread.min = values.first();
    spread.max = values.last();
    spread.valid = true;
    return spread;
}
