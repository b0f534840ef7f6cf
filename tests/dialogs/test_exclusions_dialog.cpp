// The exclusions dialog offscreen: its tabs, the search, moving texts both ways and the copy it
// hands back.
#include "dialogs/exclusions_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace kolmo;

namespace {

// Rows come back in the order the list shows them, so each comparison also checks the dialog's
// sorting.
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Replaces the current selection rather than adding to it. Wanted texts absent from the list are
// skipped without an error.
void select(QListWidget* list, const QStringList& wanted) {
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (wanted.contains(list->item(i)->text()))
            list->item(i)->setSelected(true);
}

// Groups, parameters, tags, in that order, with a duplicate, empty strings, a pair differing by
// case and a padded text among them.
ExclusionCandidates candidates() {
    return {{"beta", "Alpha", "", "beta", "gamma"}, {"Длина", "длина", " Ширина ", "Ёмкость", "Ячейка"}, {"L", "", "M"}};
}

} // namespace

class TestExclusionsDialog : public QObject {
    Q_OBJECT

private slots:
    void tabs_and_their_lists() {
        ReportExclusions given;
        // "gone" is not among the candidates and must still show as excluded, while "M" is one and
        // must leave the available list.
        given.tags = {"gone", "M"};
        ExclusionsDialog d(nullptr, candidates(), given);
        QCOMPARE(d.windowTitle(), QStringLiteral("Исключения из сводки"));
        QCOMPARE(d.minimumSize(), QSize(820, 520));
        QCOMPARE(d.widgets().tabs->count(), 3);
        QCOMPARE(d.widgets().tabs->tabText(0), QStringLiteral("Группы"));
        QCOMPARE(d.widgets().tabs->tabText(2), QStringLiteral("Теги"));
        QCOMPARE(d.widgets().tabs->currentIndex(), 0);
        QCOMPARE(d.widgets()._tab_tags.search->placeholderText(), QStringLiteral("Поиск: теги…"));
        // The two "beta" entries merge into one, and the empty group is kept as a choice.
        QCOMPARE(texts(d.widgets()._tab_groups.available), (QStringList{"", "Alpha", "beta", "gamma"}));
        // The order follows lower-cased code points: ё (U+0451) comes after я (U+044F), although
        // the capital Ё (U+0401) would precede every other letter here.
        QCOMPARE(texts(d.widgets()._tab_params.available), (QStringList{" Ширина ", "Длина", "длина", "Ячейка", "Ёмкость"}));
        // Unlike the groups tab, the tags tab drops the empty candidate.
        QCOMPARE(texts(d.widgets()._tab_tags.available), QStringList{"L"});
        QCOMPARE(texts(d.widgets()._tab_tags.excluded_list), (QStringList{"gone", "M"}));
    }

    void moving_texts_changes_only_the_dialogs_copy() {
        ReportExclusions given;
        ExclusionsDialog d(nullptr, candidates(), given);
        const ExclusionsDialog::ExclusionTab& tab = d.widgets()._tab_params;
        // The query is trimmed and compared without case, so both spellings match.
        tab.search->setText("  ДЛИ ");
        QCOMPARE(texts(tab.available), (QStringList{"Длина", "длина"}));
        select(tab.available, {"длина"});
        tab.add_btn->click();
        QCOMPARE(texts(tab.available), QStringList{"Длина"});
        QCOMPARE(texts(tab.excluded_list), QStringList{"длина"});
        // Moving a text leaves the search as typed, and the list stays filtered by it.
        QCOMPARE(tab.search->text(), QStringLiteral("  ДЛИ "));

        tab.search->clear();
        select(tab.available, {" Ширина ", "Ячейка"});
        tab.add_btn->click();
        // The trimmed text is excluded; the item itself stays offered.
        QCOMPARE(texts(tab.excluded_list), (QStringList{"длина", "Ширина", "Ячейка"}));
        QVERIFY(texts(tab.available).contains(" Ширина "));
        QCOMPARE(d.get_exclusions().params, (QSet<QString>{"длина", "Ширина", "Ячейка"}));
        QVERIFY(given.params.isEmpty());

        select(tab.excluded_list, {"Ячейка"});
        tab.rem_btn->click();
        QCOMPARE(texts(tab.excluded_list), (QStringList{"длина", "Ширина"}));
        // With nothing selected the remove button must change nothing.
        tab.excluded_list->clearSelection();
        tab.rem_btn->click();
        QCOMPARE(texts(tab.excluded_list).size(), 2);

        // A double click acts on the selection it made.
        select(tab.available, {"Длина"});
        // The signal is emitted by hand, so the selection a real double click would make is set
        // first.
        emit tab.available->itemDoubleClicked(tab.available->selectedItems().first());
        QCOMPARE(texts(tab.excluded_list), (QStringList{"Длина", "длина", "Ширина"}));
        select(tab.excluded_list, {"Ширина"});
        emit tab.excluded_list->itemDoubleClicked(tab.excluded_list->selectedItems().first());
        // Clearing the returned set must not reach the dialog's own set.
        ReportExclusions copy = d.get_exclusions();
        copy.params.clear();
        QCOMPARE(d.get_exclusions().params, (QSet<QString>{"Длина", "длина"}));
        QVERIFY(d.get_exclusions().groups.isEmpty() && d.get_exclusions().tags.isEmpty());
    }
};

QTEST_MAIN(TestExclusionsDialog)
#include "test_exclusions_dialog.moc"
