#pragma once
#include <QByteArray>
#include <QtGlobal>

namespace kolmo::test {

// The range count of the parameter index builds made while it lives (0: by the library's size),
// so that small test libraries take the threaded path too.
class ForcedRanges {
public:
    explicit ForcedRanges(int ranges) : before_(qgetenv(kVariable)), had_(qEnvironmentVariableIsSet(kVariable)) {
        qputenv(kVariable, QByteArray::number(ranges));
    }
    ~ForcedRanges() {
        if (had_)
            qputenv(kVariable, before_);
        else
            qunsetenv(kVariable);
    }
    ForcedRanges(const ForcedRanges&) = delete;
    ForcedRanges& operator=(const ForcedRanges&) = delete;

private:
    static constexpr const char* kVariable = "KOLMO_INDEX_BUILD_RANGES";
    QByteArray before_;
    bool had_;
};

} // namespace kolmo::test
