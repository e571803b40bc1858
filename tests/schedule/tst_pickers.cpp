/*
 * Sends pointer and wheel input to the number wheel, the time picker and the open-time list, and
 * checks their values and the signals they emit. The wheel is tested alone first, because the time
 * picker combines an hour wheel and a minute wheel and relies on the same stepping. Signal spies
 * are attached after the setup, or just before it where the setup itself must stay silent, so
 * their counts cover the input under test. No cloud or dialog is involved.
 */
#include "schedule/ItemOpenFileTime.h"
#include "schedule/NumberSelectWidget.h"
#include "schedule/PopupSelectOpenFileTime.h"
#include "schedule/TimeSelectWidget.h"
#include "support/PointerInput.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The hour wheel on its own (0 to 23, 200 pixels high: rows of 40, half a row 20), the time picker
// and the courseware open-time list, driven by pointer and wheel input.
class TestPickers : public QObject
{
    Q_OBJECT

    std::unique_ptr<NumberSelectWidget> m_wheel;

    // Builds a fresh wheel and destroys the one before it. The test class keeps ownership, so the
    // returned pointer is valid until the next call or cleanup(). The object name matters because
    // the wheel sends it along with each value change.
    NumberSelectWidget *hourWheel(int value)
    {
        m_wheel = std::make_unique<NumberSelectWidget>();
        m_wheel->setObjectName(QStringLiteral("hourSelect"));
        m_wheel->resize(120, 200);
        m_wheel->setRange(0, 23);
        m_wheel->setValue(value);
        m_wheel->setColor(QColor(QStringLiteral("#333333")), 3);
        m_wheel->setColor(QColor(QStringLiteral("#999999")), 4);
        m_wheel->show();
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // pointer; qFatal stops the run instead.
        if (!QTest::qWaitForWindowExposed(m_wheel.get()))
            qFatal("wheel not shown");
        return m_wheel.get();
    }

private Q_SLOTS:
    void cleanup() { m_wheel.reset(); }

    // No range is set here, so there is nothing to choose from. A drag of 80 pixels, which is two
    // rows, and a full notch both leave the value at 0 without a report.
    void singleValueRangeIsInert()
    {
        NumberSelectWidget wheel;
        wheel.resize(120, 200);
        wheel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wheel));
        QSignalSpy changes(&wheel, &NumberSelectWidget::signal_currentValueChange);
        PointerInput::drag(&wheel, QPoint(60, 100), QPoint(60, 180));
        PointerInput::wheel(&wheel, 120);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(wheel.currentValue(), 0);
        QVERIFY(wheel.visibleNumbers().isEmpty());
    }

    void drag_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("expected");
        // Dragging down brings the smaller numbers from above.
        QTest::newRow("40% down rests") << 10 << 16 << 10;
        // The step happens past half a row: 16 pixels of 40 fall back to 10, while 24 pixels move
        // on to 9.
        QTest::newRow("60% down steps") << 10 << 24 << 9;
        QTest::newRow("40% up rests") << 10 << -16 << 10;
        QTest::newRow("60% up steps") << 10 << -24 << 11;
        QTest::newRow("down at 0") << 0 << 60 << 0;
        QTest::newRow("up at 23") << 23 << -60 << 23;
        QTest::newRow("down from 23") << 23 << 24 << 22;
        QTest::newRow("up from 0") << 0 << -24 << 1;
        // Whole rows count first, then the rest is rounded. 130 is three rows and 10 pixels, which
        // gives 7; 150 is three rows and 30 pixels, which gives 6. The last row covers four and a
        // half rows but stops after two steps, at 0.
        QTest::newRow("three rows and a bit") << 10 << 130 << 7;
        QTest::newRow("three rows and most of one") << 10 << 150 << 6;
        QTest::newRow("past the top end") << 2 << 180 << 0;
    }

    void drag()
    {
        QFETCH(int, start);
        QFETCH(int, dy);
        QFETCH(int, expected);
        NumberSelectWidget *wheel = hourWheel(start);
        QSignalSpy changes(wheel, &NumberSelectWidget::signal_currentValueChange);
        // An upward drag starts lower by its own length, so both ends stay inside the 200 pixels:
        // -60 runs from 70 to 10, and 180 runs from 10 to 190.
        PointerInput::drag(wheel, QPoint(60, 10 + qMax(0, -dy)), QPoint(60, 10 + qMax(0, -dy) + dy));
        QCOMPARE(wheel->currentValue(), expected);
        // After the release the wheel must sit exactly on a row, even where the drag ended between
        // two.
        QCOMPARE(wheel->currentOffset(), 0);
        // One report per step, each with the new value and the wheel's name.
        QCOMPARE(changes.count(), qAbs(expected - start));
        if (!changes.isEmpty()) {
            QCOMPARE(changes.last().at(0).toInt(), expected);
            QCOMPARE(changes.last().at(1).toString(), QStringLiteral("hourSelect"));
        }
    }

    // Press, move and release are separate so that the state can be read in the middle of a drag.
    // Twelve pixels are less than half a row, so the value stays, yet the middle number already
    // takes the second colour. Releasing returns the wheel to rest and brings the first colour
    // back.
    void middleNumberColourFollowsRest()
    {
        NumberSelectWidget *wheel = hourWheel(10);
        QCOMPARE(wheel->middleTextColor(), QColor(QStringLiteral("#333333")));
        PointerInput::press(wheel, QPoint(60, 100));
        PointerInput::moveTo(wheel, QPoint(60, 112));
        QCOMPARE(wheel->currentOffset(), 12);
        QCOMPARE(wheel->middleTextColor(), QColor(QStringLiteral("#999999")));
        PointerInput::release(wheel, QPoint(60, 112));
        QCOMPARE(wheel->middleTextColor(), QColor(QStringLiteral("#333333")));
    }

    // A notch is a delta of 120, and positive deltas lower the value: 240 takes 10 to 8. Half a
    // notch does nothing, and 600 would be five steps but stops at 0.
    void wheelNotches_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("one notch away lowers") << 10 << 120 << 9;
        QTest::newRow("one notch towards raises") << 10 << -120 << 11;
        QTest::newRow("touchpad half notch") << 10 << 60 << 10;
        QTest::newRow("two notches") << 10 << 240 << 8;
        QTest::newRow("at 0") << 0 << 120 << 0;
        QTest::newRow("at 23") << 23 << -120 << 23;
        QTest::newRow("five notches from 2") << 2 << 600 << 0;
    }

    void wheelNotches()
    {
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(int, expected);
        NumberSelectWidget *wheel = hourWheel(start);
        QSignalSpy changes(wheel, &NumberSelectWidget::signal_currentValueChange);
        PointerInput::wheel(wheel, delta);
        QCOMPARE(wheel->currentValue(), expected);
        // Unlike a drag, which reports step by step, one wheel movement reports once with the
        // final value, even for two notches.
        QCOMPARE(changes.count(), expected == start ? 0 : 1);
    }

    // Five rows fit, with the value in the middle and up to two neighbours on each side. Near an
    // end the outer rows stay empty and do not wrap round: 23 shows 21, 22 and 23.
    void onlyNumbersInRangeShow_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("0") << 0 << QList<int>{0, 1, 2};
        QTest::newRow("1") << 1 << QList<int>{0, 1, 2, 3};
        QTest::newRow("12") << 12 << QList<int>{10, 11, 12, 13, 14};
        QTest::newRow("23") << 23 << QList<int>{21, 22, 23};
    }

    void onlyNumbersInRangeShow()
    {
        QFETCH(int, value);
        QFETCH(QList<int>, shown);
        QCOMPARE(hourWheel(value)->visibleNumbers(), shown);
    }

    // Setting a value does not check it against the range; setting a range does. So -3 stays until
    // setRange() is called again and moves it to 0, just as 70 became 59.
    void setRangeClamps()
    {
        NumberSelectWidget wheel;
        wheel.setValue(70);
        wheel.setRange(0, 59);
        QCOMPARE(wheel.currentValue(), 59);
        wheel.setValue(-3);
        QCOMPARE(wheel.currentValue(), -3);
        wheel.setRange(0, 59);
        QCOMPARE(wheel.currentValue(), 0);
    }

    // Either wheel makes the picker report its own object name with the full time, hour and minute
    // together. The name lets a receiver tell a start picker from an end picker.
    void timePickerReportsItsName()
    {
        TimeSelectWidget picker;
        picker.setObjectName(QStringLiteral("timeSelectEnd"));
        picker.resize(730, 220);
        QSignalSpy times(&picker, &TimeSelectWidget::signalSelectTime);
        picker.setTime(QTime(7, 30));
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(times.count(), 0); // neither setting the time nor showing the picker reports
        QVERIFY(!picker.findChild<QPushButton *>(QStringLiteral("btnConfirm"))->isVisible());

        auto *hours = picker.findChild<NumberSelectWidget *>(QStringLiteral("hourSelect"));
        auto *minutes = picker.findChild<NumberSelectWidget *>(QStringLiteral("minuteSelect"));
        QVERIFY(hours && minutes);
        // The picker's layout decides how high its wheels are, so the row height is asked for and
        // not assumed.
        const int row = hours->rowHeight();
        // Down by 60% of a row is one step lower, from 7 to 6. Multiplying before dividing matters
        // in whole numbers, since 6 / 10 alone would be 0.
        PointerInput::drag(hours, QPoint(100, 20), QPoint(100, 20 + row * 6 / 10));
        QCOMPARE(times.count(), 1);
        QCOMPARE(times.last(), (QList<QVariant>{QStringLiteral("timeSelectEnd"), 6, 30}));
        // Two notches towards the user raise the minutes from 30 to 32.
        PointerInput::wheel(minutes, -240);
        QCOMPARE(times.last(), (QList<QVariant>{QStringLiteral("timeSelectEnd"), 6, 32}));
        QCOMPARE(picker.time(), QTime(6, 32));
        // A drag that starts on the colon still turns the wheel below it (the minutes, at its centre).
        auto *colon = picker.findChild<QWidget *>(QStringLiteral("tlPoint"));
        const QPoint onColon = colon->rect().center();
        PointerInput::drag(colon, onColon, onColon - QPoint(0, row * 6 / 10));
        QCOMPARE(picker.time(), QTime(6, 33));
    }

    void openTimeChoices()
    {
        PopupSelectOpenFileTime popup;
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QCOMPARE(popup.choiceTexts(),
                 (QStringList{QStringLiteral("上课时"), QStringLiteral("3分钟"), QStringLiteral("5分钟"),
                              QStringLiteral("10分钟")}));
        // The list marks its first entry when built on its own; the preset of 5 minutes seen in
        // the course dialog is not its own default.
        QCOMPARE(popup.markedIndex(), 0);

        QSignalSpy chosen(&popup, &PopupSelectOpenFileTime::signalSelectOpenFileTime);
        const QList<ItemOpenFileTime *> entries = popup.entries();
        QCOMPARE(entries.size(), 4);
        for (int pick : {3, 1, 1, 0}) {
            QTest::mouseClick(entries.at(pick)->findChild<QPushButton *>(QStringLiteral("btnSelectOpenTime")),
                              Qt::LeftButton);
            QCOMPARE(chosen.last(), (QList<QVariant>{popup.choiceTexts().at(pick), pick}));
            // Checks all entries after each pick, so a mark left on the previous entry would be
            // noticed.
            for (ItemOpenFileTime *e : entries)
                QCOMPARE(e->isSelected(), e->index() == pick);
        }
        QCOMPARE(chosen.count(), 4); // choosing the marked entry again reports again

        // Calling the slot directly marks and reports just as a click does, which makes five
        // reports in all.
        popup.onSelectOpenFileTimeItem(3);
        QCOMPARE(chosen.last(), (QList<QVariant>{QStringLiteral("10分钟"), 3}));
        // An index just past either end is ignored: no sixth report comes, and entry 3 stays
        // marked.
        for (int outside : {4, -1}) {
            popup.onSelectOpenFileTimeItem(outside);
            QCOMPARE(chosen.count(), 5);
            QCOMPARE(popup.markedIndex(), 3);
        }
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
