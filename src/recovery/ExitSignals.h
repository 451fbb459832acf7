// The signals that ask a program to end (SIGTERM when the session ends or a user kills it,
// SIGHUP when its terminal goes, SIGINT for Ctrl+C): instead of dying at once, the program
// hears of them in its event loop and ends on its own, keeping its unsaved work.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class TExitSignals : public QObject {
    Q_OBJECT
public:
    // onSignal(signal) is called on this thread, from the event loop, once per signal.
    explicit TExitSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    // Gives the signals their former handling back.
    ~TExitSignals() override;
    TExitSignals(const TExitSignals&) = delete;
    TExitSignals& operator=(const TExitSignals&) = delete;

private:
    std::function<void(int)> FOnSignal;
    QSocketNotifier* FNotifier = nullptr;
};
