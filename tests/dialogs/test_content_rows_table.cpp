// Rows sized to their contents without laying out every cell: the heights equal what the view's
// own sizing gives, row by row, over texts that take the short way and texts that do not.
#include "dialogs/content_rows_table.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QtTest>

using namespace kolmo;

namespace {

// Rows of four cells; the same rows repeated so that the short way is taken.
QList<QStringList> rows_for(const QString& kind) {
    QList<QStringList> rows;
    for (int i = 0; i < 40; ++i) {
        const QString n = QString::number(i * 37);
        if (kind == u"one line")
            rows.append({QStringLiteral("Элемент ") + n, n + QStringLiteral(".5"), QString(), QStringLiteral("Папка/Подпапка ") + n});
        else if (kind == u"latin and digits")
            rows.append({QStringLiteral("Item ") + n, n, QStringLiteral("ok"), QStringLiteral("a/b/") + n});
        else if (kind == u"some with line breaks")
            rows.append({QStringLiteral("Элемент ") + n, i % 3 ? n : n + QStringLiteral("\nвторая строка"), QString(), n});
        else if (kind == u"some too long for their column")
            rows.append({i % 4 ? n : QStringLiteral("очень длинное название элемента, которое не помещается ") + n, n, QString(),
                         QStringLiteral("Путь")});
        else if (kind == u"other scripts and symbols")
            rows.append({i % 2 ? QStringLiteral("部件 ") + n : QStringLiteral("Ω ") + n, QStringLiteral("😀") + n,
                         QStringLiteral("\t") + n, QStringLiteral("x") + QChar(0x2028) + n});
        else if (kind == u"paths on several lines")
            rows.append({QStringLiteral("Элемент ") + n, n, QString(),
                         QStringLiteral("Библиотека_1.libx > Папка ") + n + QStringLiteral(" > Подпапка ") + n + QStringLiteral(" > Элемент ") + n});
        else if (kind == u"words near the line's end")
            rows.append({n, n, QStringLiteral("Ширина ").repeated(i % 7 + 1) + n,
                         QStringLiteral("ab ").repeated(i % 11) + QStringLiteral("слово") + QString(i % 9, u'ж') + u' ' + n});
        else if (kind == u"empty cells")
            rows.append({i % 2 ? QString() : n, QString(), QString(), QString()});
    }
    return rows;
}

void fill(QTableWidget& table, const QList<QStringList>& rows, bool icons) {
    table.setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c) {
            auto* cell = new QTableWidgetItem(rows[r][c]);
            if (icons && r % 5 == 0 && c == 1) {
                QPixmap pixmap(40, 40);
                pixmap.fill(Qt::red);
                cell->setIcon(QIcon(pixmap));
            }
            table.setItem(r, c, cell);
        }
}

void set_up(QTableWidget& table) {
    // Row numbers smaller than the cells, so that the cells decide every row's height.
    QFont small = table.font();
    small.setPointSize(5);
    table.verticalHeader()->setFont(small);
    table.verticalHeader()->setMinimumSectionSize(1);
    table.resize(700, 400);
    table.setWordWrap(true);
    table.setColumnWidth(0, 130);
    table.setColumnWidth(1, 120);
    table.setColumnWidth(2, 150);
    table.setColumnWidth(3, 150);
}

} // namespace

class ContentRowsTableTest : public QObject {
    Q_OBJECT

private slots:
    void heights_equal_the_views_own_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("icons");
        QTest::addColumn<bool>("shown");
        for (const char* kind : {"one line", "latin and digits", "some with line breaks", "some too long for their column",
                                 "other scripts and symbols", "paths on several lines", "words near the line's end", "empty cells"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << false << true;
        QTest::newRow("icons in some cells") << QStringLiteral("one line") << true << true;
        QTest::newRow("never shown") << QStringLiteral("one line") << false << false;
    }
    void heights_equal_the_views_own() {
        QFETCH(QString, kind);
        QFETCH(bool, icons);
        QFETCH(bool, shown);
        QTableWidget plain(0, 4);
        ContentRowsTable fast(0, 4);
        set_up(plain);
        set_up(fast);
        if (shown) {
            plain.show();
            fast.show();
        }
        const QList<QStringList> rows = rows_for(kind);
        fill(plain, rows, icons);
        fill(fast, rows, icons);
        // A hidden row keeps its height, and a row made tall before is measured again.
        for (QTableWidget* t : {static_cast<QTableWidget*>(&plain), static_cast<QTableWidget*>(&fast)}) {
            t->setRowHidden(3, true);
            t->setRowHeight(4, 90);
        }
        plain.resizeRowsToContents();
        fast.resize_rows_to_contents();
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(fast.rowHeight(r), plain.rowHeight(r));
        QVERIFY(fast.isRowHidden(3));
    }

    // Row numbers taller than the cells decide the heights: every number of as many digits is as
    // tall as the view's own sizing makes it, so is a section with a label, a font or an icon of
    // its own, or the one a sort indicator marks, and the header is as wide as the view's own.
    void row_numbers_decide_data() {
        QTest::addColumn<bool>("sorted");
        QTest::newRow("unsorted") << false;
        QTest::newRow("sort indicator shown") << true;
    }
    void row_numbers_decide() {
        QFETCH(bool, sorted);
        QTableWidget plain(0, 4);
        ContentRowsTable fast(0, 4);
        QList<QStringList> rows;
        for (int i = 0; i < 120; ++i)
            rows.append({QStringLiteral("Элемент ") + QString::number(i), QString::number(i), QString(), QString()});
        for (QTableWidget* t : {static_cast<QTableWidget*>(&plain), static_cast<QTableWidget*>(&fast)}) {
            set_up(*t);
            QFont big = t->font();
            big.setPointSize(22);
            t->verticalHeader()->setFont(big);
            fill(*t, rows, false);
            t->setVerticalHeaderItem(7, new QTableWidgetItem(QStringLiteral("Строка\nвторая")));
            auto* with_font = new QTableWidgetItem(QStringLiteral("12"));
            QFont huge = big;
            huge.setPointSize(40);
            with_font->setFont(huge);
            t->setVerticalHeaderItem(12, with_font);
            QPixmap pixmap(60, 60);
            pixmap.fill(Qt::blue);
            auto* with_icon = new QTableWidgetItem(QIcon(pixmap), QStringLiteral("55"));
            t->setVerticalHeaderItem(54, with_icon);
            if (sorted) {
                t->verticalHeader()->setSortIndicatorShown(true);
                t->verticalHeader()->setSortIndicator(99, Qt::AscendingOrder);
            }
            t->show();
        }
        plain.resizeRowsToContents();
        fast.resize_rows_to_contents();
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(fast.rowHeight(r), plain.rowHeight(r));
        QVERIFY(fast.rowHeight(20) > fast.rowHeight(0) / 2);
        QVERIFY(fast.rowHeight(12) > fast.rowHeight(11));
        QCOMPARE(fast.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
    }

    // Texts of words wrapped at many column widths, so that many words end a line within a pixel
    // of its edge: every row as tall as the view's own sizing makes it.
    void wrapped_words_at_every_width() {
        const QStringList words{QStringLiteral("Папка"), QStringLiteral(">"), QStringLiteral("Элемент_12.libx"), QStringLiteral("ab"),
                                QStringLiteral("Подпапка"), QStringLiteral("W"), QStringLiteral("1507"), QStringLiteral("жжж.x")};
        QList<QStringList> rows;
        for (int i = 0; i < 120; ++i) {
            QStringList text;
            for (int k = 0; k < 3 + i % 9; ++k)
                text << words[(i * 7 + k * (i % 5 + 1)) % words.size()];
            rows.append({text.join(u' '), QString(), QString(), QString()});
        }
        for (int width = 40; width <= 260; width += 3) {
            QTableWidget plain(0, 4);
            ContentRowsTable fast(0, 4);
            for (QTableWidget* t : {&plain, static_cast<QTableWidget*>(&fast)}) {
                set_up(*t);
                t->setColumnWidth(0, width);
                fill(*t, rows, false);
            }
            plain.resizeRowsToContents();
            fast.resize_rows_to_contents();
            for (int r = 0; r < rows.size(); ++r)
                QVERIFY2(fast.rowHeight(r) == plain.rowHeight(r), qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(rows[r][0])));
        }
    }

    void outside_the_sizing_cells_are_measured() {
        // After a sizing, the view's own sizing measures every cell again: a cell that grew a line
        // since is not given the one-line size.
        QTableWidget plain(0, 4);
        ContentRowsTable fast(0, 4);
        set_up(plain);
        set_up(fast);
        fill(plain, rows_for(QStringLiteral("one line")), false);
        fill(fast, rows_for(QStringLiteral("one line")), false);
        fast.resize_rows_to_contents();
        for (QTableWidget* t : {&plain, static_cast<QTableWidget*>(&fast)}) {
            t->item(0, 1)->setText(QStringLiteral("1\n2\n3"));
            t->resizeRowsToContents();
        }
        QVERIFY(fast.rowHeight(0) > fast.rowHeight(1));
        for (int r = 0; r < plain.rowCount(); ++r)
            QCOMPARE(fast.rowHeight(r), plain.rowHeight(r));
    }
};

QTEST_MAIN(ContentRowsTableTest)
#include "test_content_rows_table.moc"
