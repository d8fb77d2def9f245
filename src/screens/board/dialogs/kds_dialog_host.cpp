#include "screens/board/dialogs/kds_dialog_host.h"

#include "screens/board/dialogs/kds_dialog_model.h"
#include "ui/kds_live_palette.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

namespace velta {

KdsDialogSession::KdsDialogSession(KdsDialogModel* model, QObject* popup) {
    QObject::connect(model, &KdsDialogModel::dialogClosed, this, &KdsDialogSession::_finish);
    QObject::connect(popup, &QObject::destroyed, this, &KdsDialogSession::_finish);
}

void KdsDialogSession::_finish() {
    if (_finished) {
        return;
    }
    _finished = true;
    emit finished();
}

namespace {

Q_LOGGING_CATEGORY(lcDialogs, "velta.board.dialogs")

// Made outside the coroutine's waits: the component (which holds the engine) is gone before the first
// suspension, so an engine torn down while the dialog is open leaves nothing dangling here.
QObject* createPopup(QQuickItem* context, const QString& component, KdsDialogModel* model,
                     KdsLivePalette* palette) {
    QQmlEngine* engine = qmlEngine(context);
    QQmlContext* parentContext = qmlContext(context);
    if (engine == nullptr || parentContext == nullptr) {
        qCDebug(lcDialogs).noquote() << "[KdsDialogs] No QML engine for the screen; dialog" << component
                                     << "not shown";
        return nullptr;
    }
    QQmlComponent maker(engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Velta/Board/qml/") +
                                     component + QStringLiteral(".qml")));
    if (maker.isError()) {
        qCWarning(lcDialogs).noquote() << "[KdsDialogs]" << maker.errorString();
        return nullptr;
    }
    const QVariantMap properties{
        {QStringLiteral("parent"), QVariant::fromValue(context)},
        {QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(model))},
        {QStringLiteral("theme"), QVariant::fromValue(static_cast<QObject*>(palette))},
    };
    QObject* popup = maker.createWithInitialProperties(properties, parentContext);
    if (popup == nullptr) {
        qCWarning(lcDialogs).noquote() << "[KdsDialogs]" << maker.errorString();
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(popup, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    popup->setParent(context);
    model->setParent(popup);
    return popup;
}

} // namespace

QCoro::Task<void> runKdsDialog(QQuickItem* context, QString component, KdsDialogModel* model,
                               KdsLivePalette* palette) {
    if (model == nullptr) {
        co_return;
    }
    QObject* made =
        context != nullptr && palette != nullptr ? createPopup(context, component, model, palette) : nullptr;
    if (made == nullptr) {
        delete model;
        co_return;
    }
    QPointer<QObject> popup(made);
    // Deleted only later by the event loop, so that the wait below never resumes inside a signal of an
    // object this coroutine then destroys.
    auto* session = new KdsDialogSession(model, made);
    QMetaObject::invokeMethod(made, "open");
    if (!session->isFinished()) {
        co_await qCoro(session, &KdsDialogSession::finished);
    }
    session->deleteLater();
    if (popup != nullptr) {
        popup->deleteLater(); // takes the model with it
    }
}

} // namespace velta
