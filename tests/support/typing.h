#pragma once

#include <QString>

class QWidget;

// Types `text` into `widget` key by key, as a user would; unlike QTest::keyClicks it
// accepts Chinese characters.
void typeText(QWidget *widget, const QString &text);
