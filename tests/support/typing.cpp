/*
 * Sends each character to a widget as a key event: printable ASCII other than space goes through
 * QTest::keyClick, and anything else is sent as a press and a release that carry the character as
 * text.
 */
#include "support/typing.h"

#include <QTest>

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80 && ch.isPrint() && ch != QLatin1Char(' ')) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            const Qt::Key key = ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
        }
    }
}
