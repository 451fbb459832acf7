// Makes the Alt key of a check box or radio button take effect at once. Qt clicks a button
// reached by its mnemonic only after a 100 ms animation, so a typist's Alt+E, Enter would act
// before the box is ticked; a push button keeps its animated click, which shows what was
// pressed and changes no state that the next key reads. One filter on the application serves
// every dialog of the program; it lives as long as its parent and removes itself with it.
#pragma once

#include <QObject>

class TButtonMnemonics : public QObject {
public:
    explicit TButtonMnemonics(QObject* parent);
    ~TButtonMnemonics() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
