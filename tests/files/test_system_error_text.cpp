// The system's words for a failure, in Russian whatever the system's language: the one place every
// file-error text takes them from.
#include "files/file_failure_text.h"
#include "support/file_bytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace kolmo;

namespace {

// Checks the Russian words that system_error_text and os_error_of give for a failure. A table
// fixes the exact wording for common errno numbers, a sweep over 0 to 139 asks only for a Cyrillic
// letter, which in_russian looks for, and the last slot causes real failures in a temporary
// directory. The test slots are all under Q_OS_UNIX, so on other systems the class builds with
// nothing to run.
bool in_russian(const QString& text) {
    // Ё and ё are listed apart because Unicode puts them outside the range from А to я. The
    // pattern is static, so the sweep compiles it once.
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    return text.contains(cyrillic);
}

} // namespace

class TestSystemErrorText : public QObject {
    Q_OBJECT

private slots:
#ifdef Q_OS_UNIX
    void common_numbers_data() {
        QTest::addColumn<int>("code");
        // The cells are narrow literals, which Qt Test turns from UTF-8 into QString for a column
        // of this type.
        QTest::addColumn<QString>("text");
        QTest::newRow("EPERM") << EPERM << "Операция не позволена";
        QTest::newRow("ENOENT") << ENOENT << "Нет такого файла или папки";
        QTest::newRow("EIO") << EIO << "Ошибка ввода-вывода";
        QTest::newRow("EACCES") << EACCES << "Отказано в доступе";
        QTest::newRow("EBUSY") << EBUSY << "Устройство или ресурс занято";
        QTest::newRow("EEXIST") << EEXIST << "Файл существует";
        QTest::newRow("EXDEV") << EXDEV << "Файл нельзя переместить на другую файловую систему";
        QTest::newRow("ENOTDIR") << ENOTDIR << "Это не папка";
        QTest::newRow("EISDIR") << EISDIR << "Это папка";
        QTest::newRow("EMFILE") << EMFILE << "Слишком много открытых файлов";
        QTest::newRow("ETXTBSY") << ETXTBSY << "Исполняемый файл занят";
        QTest::newRow("ENOSPC") << ENOSPC << "На устройстве не осталось свободного места";
        QTest::newRow("EROFS") << EROFS << "Файловая система доступна только для чтения";
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "Слишком длинное имя файла";
        QTest::newRow("ELOOP") << ELOOP << "Слишком много уровней символических ссылок";
        QTest::newRow("EDQUOT") << EDQUOT << "Превышена дисковая квота";
        QTest::newRow("none") << 0 << "Неизвестная ошибка";
    }
    void common_numbers() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(system_error_text(code), text);
        // On Unix the generic and the system category both carry errno values, so one number must
        // read the same as a plain int and in either category.
        QCOMPARE(system_error_text(std::error_code(code, std::generic_category())), text);
        QCOMPARE(system_error_text(std::error_code(code, std::system_category())), text);
    }

    // Whatever number the system gives, the user reads Russian: a rare one is named as such, with
    // the system's own words after it.
    void every_number_is_told_in_russian() {
        for (int code = 0; code < 140; ++code)
            QVERIFY2(in_russian(system_error_text(code)), qPrintable(QString::number(code)));
        // The words inside the bracket come from the system and may differ between machines, so
        // only the beginning is compared, cut to the length of the expected prefix.
        QCOMPARE(system_error_text(EPROTO).left(QStringLiteral("Системная ошибка %1 (").arg(EPROTO).size()),
                 QStringLiteral("Системная ошибка %1 (").arg(EPROTO));
        // This code belongs to neither errno category. Its number must not be looked up among the
        // errno texts, so the message only quotes it.
        QCOMPARE(system_error_text(std::make_error_code(std::future_errc::no_state)),
                 QStringLiteral("Ошибка файловой системы (код %1)").arg(int(std::future_errc::no_state)));
    }

    // A failed call on a file tells the system's number and its Russian text; a device that failed
    // without one tells Qt's kind of failure in Russian.
    void failed_calls_are_told_in_russian() {
        QTemporaryDir dir;
        QFile missing(dir.filePath("missing/file.3ds"));
        // The folder "missing" was not created, so the open fails with ENOENT.
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        const OsError open_failure = os_error_of(missing);
        QCOMPARE(open_failure.code(), ENOENT);
        QCOMPARE(open_failure.message(), QStringLiteral("Нет такого файла или папки"));

        const QString loop = dir.filePath("loop.3ds");
        // The link's target is its own name, read relative to its folder, so following it comes
        // back to the link and the system answers ELOOP.
        QVERIFY(::symlink("loop.3ds", QFile::encodeName(loop).constData()) == 0);
        QCOMPARE(system_error_text(file_status_error(loop)), QStringLiteral("Слишком много уровней символических ссылок"));

        QBuffer buffer;
        // The failures above may have left their number in errno. A QBuffer works in memory and
        // sets none, so without this reset a stale number could be told in place of the general
        // input/output text.
        errno = 0;
        QCOMPARE(os_error_of(buffer).message(), QStringLiteral("Ошибка ввода-вывода"));
    }
#endif
};

QTEST_GUILESS_MAIN(TestSystemErrorText)
#include "test_system_error_text.moc"
