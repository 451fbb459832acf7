#include "shell/ButtonMnemonics.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QRadioButton>
#include <QShortcutEvent>

TButtonMnemonics::TButtonMnemonics(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

TButtonMnemonics::~TButtonMnemonics() {
    qApp->removeEventFilter(this);
}

bool TButtonMnemonics::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Shortcut)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !(qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)))
        return false;
    const auto* shortcut = static_cast<const QShortcutEvent*>(event);
    // An ambiguous letter only moves the focus between its owners, as Qt does it; a key that
    // is not the button's own mnemonic is left to the button.
    if (shortcut->isAmbiguous() || shortcut->key() != button->shortcut())
        return false;
    if (button->isEnabled()) {
        if (button->focusPolicy() & Qt::TabFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        button->click();
    }
    return true;
}
