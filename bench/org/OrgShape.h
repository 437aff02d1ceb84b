#pragma once

// The shape of the large organisation the benchmarks use: 2,000 branches on five levels (5, 20, 100, 375 and 1,500),
// each branch's parent one of the level above in turn, and users spread over the branches in turn, each with a login
// "staffN", a name "员工N" and a login state 0 to 3.

#include <QString>
#include <QStringList>

namespace zambench {

struct OrgShape
{
    QStringList branchIds, parentIds, branchNames;
    QStringList logins, names, userBranchIds;
    QList<int> states;
};

inline OrgShape MakeOrgShape(int users)
{
    static constexpr int LevelSizes[] = {5, 20, 100, 375, 1500};
    OrgShape org;
    QStringList previous{QStringLiteral("0")};
    int next = 1;
    for (int size : LevelSizes) {
        QStringList level;
        for (int i = 0; i < size; ++i) {
            const QString id = QString::number(next++);
            org.branchIds << id;
            org.parentIds << previous[i % previous.size()];
            org.branchNames << QStringLiteral("部门%1").arg(org.branchIds.size() - 1);
            level << id;
        }
        previous = level;
    }
    for (int i = 0; i < users; ++i) {
        org.logins << QStringLiteral("staff%1").arg(i);
        org.names << QStringLiteral("员工%1").arg(i);
        org.userBranchIds << org.branchIds[i % org.branchIds.size()];
        org.states << i % 4;
    }
    return org;
}

} // namespace zambench
