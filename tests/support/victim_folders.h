#pragma once
#include <QByteArray>
#include <QString>

namespace kolmo::test {

// For a test that writes as the ordinary user (see ordinary_user.h): the service folder and the
// temporary folder moved below root into folders of that user's for the scope, so that backups and
// private work folders can be made there; both are set back after.
class VictimFolders {
public:
    explicit VictimFolders(const QString& root);
    ~VictimFolders();
    VictimFolders(const VictimFolders&) = delete;
    VictimFolders& operator=(const VictimFolders&) = delete;
    bool ok() const { return ok_; }

private:
    QByteArray data_, tmp_;
    bool had_data_, had_tmp_;
    bool ok_ = false;
};

// Turns the link at path to lead to target instead, in one step as another program would.
bool turn_link(const QString& path, const QString& target);

} // namespace kolmo::test
