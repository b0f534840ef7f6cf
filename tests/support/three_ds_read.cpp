/*
 * Runs the 3DS reader with standard output captured, so that a test can check the model or the
 * error text together with the printed lines.
 */
#include "support/three_ds_read.h"

#include "app/error.h"
#include "support/stdout_capture.h"

namespace kolmo::test {

ThreeDsRead read_3ds_capturing(const QByteArray& bytes) {
    ThreeDsRead out;
    StdoutCapture capture;
    try {
        out.model = read_3ds(bytes, TEST_DEFAULT_RGB);
    } catch (const Error& e) {
        out.error = e.message();
    }
    // Reached after a caught Error too, so lines printed before a failure are kept.
    out.lines = capture.finish();
    return out;
}

QStringList lines_starting(const QStringList& lines, const QString& prefix) {
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(prefix))
            out.append(l);
    return out;
}

} // namespace kolmo::test
