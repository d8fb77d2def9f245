#pragma once

// Puts a dialog's QML popup on screen over a screen item and waits for it to go away.

#include <QCoroTask>
#include <QObject>
#include <QString>

class QQuickItem;

namespace velta {

class KdsDialogModel;
class KdsLivePalette;

// Finishes once, when the dialog's model reports it closed or when its popup is destroyed (the screen
// it was opened over went away).
class KdsDialogSession : public QObject {
    Q_OBJECT

public:
    KdsDialogSession(KdsDialogModel* model, QObject* popup);
    bool isFinished() const { return _finished; }

signals:
    void finished();

private:
    void _finish();

    bool _finished = false;
};

// Creates the popup <component>.qml of the Velta.Board module with `model` and `palette` over
// `context`, opens it, and completes when it has closed; then the popup and the model are released.
// The popup belongs to `context`: when the screen is destroyed the dialog goes with it. Takes the model
// over (deleted when no popup can be made).
QCoro::Task<void> runKdsDialog(QQuickItem* context, QString component, KdsDialogModel* model,
                               KdsLivePalette* palette);

} // namespace velta
