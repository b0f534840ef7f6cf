#pragma once
#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kolmo::test {

// Lays symbolic links below dir, each given as "link=target" with paths below dir; "@" in a target
// stands for dir itself, so "@/x" is an absolute target. Missing folders of a link are made. A
// relative target is stored as written. False when one cannot be made.
bool lay_links(const QDir& dir, const QStringList& links);

// The target stored in each link below dir, by its path relative to dir; links to folders are not
// entered.
QMap<QString, QString> link_targets(const QDir& dir);

} // namespace kolmo::test
