/*
 * Gives the entries of locations() that m_before does not hold, in the order of locations().
 */
#include "tests/support/SettingsStore.h"

QStringList SettingsStore::added() const
{
    QStringList added;
    for (const QString &location : locations()) {
        if (!m_before.contains(location))
            added << location;
    }
    return added;
}
