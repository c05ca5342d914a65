#pragma once

#include <QVector>

// Median, least and greatest of a set of measurements.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
    bool valid = false;
};

Spread spreadOf(QVector<double> values);
