#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

namespace velta {

class KdsLivePalette;
class VeltaDesktopUpdateDialogModel;
class VeltaDesktopUpdater;

// The update host around the current screen: whether the banner floats over it, its text and colours,
// and the dialog it opens. Follows the updater's notifications and the light/dark choice.
class VeltaDesktopUpdateHostModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showBanner READ showBanner NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool canDismiss READ canDismiss NOTIFY changed)
    Q_PROPERTY(QColor bannerColor READ bannerColor NOTIFY changed)
    Q_PROPERTY(QColor bannerTextColor READ bannerTextColor CONSTANT)
    Q_PROPERTY(QColor bannerDotColor READ bannerDotColor CONSTANT)
    Q_PROPERTY(QColor bannerEdgeColor READ bannerEdgeColor CONSTANT)
    Q_PROPERTY(QColor bannerShadowColor READ bannerShadowColor CONSTANT)
    Q_PROPERTY(qreal bannerLeftMargin READ bannerLeftMargin CONSTANT)
    Q_PROPERTY(qreal bannerTopMargin READ bannerTopMargin CONSTANT)
    Q_PROPERTY(velta::VeltaDesktopUpdateDialogModel* dialog READ dialog CONSTANT)

public:
    // `theme` (optional) is the application's live palette; without one the dark look is used.
    VeltaDesktopUpdateHostModel(VeltaDesktopUpdater* updater, KdsLivePalette* theme = nullptr,
                                QObject* parent = nullptr);
    ~VeltaDesktopUpdateHostModel() override;

    bool showBanner() const;
    QString bannerText() const;
    bool canDismiss() const;
    QColor bannerColor() const;
    static QColor bannerTextColor() { return Qt::white; }
    static QColor bannerDotColor() { return QColor::fromRgba(0xFF22C55E); }
    static QColor bannerEdgeColor();
    static QColor bannerShadowColor() { return QColor::fromRgba(0x59000000); }
    static qreal bannerLeftMargin() { return 12; }
    static qreal bannerTopMargin() { return 8; }
    VeltaDesktopUpdateDialogModel* dialog() const { return _dialog; }
    bool isLight() const { return _isLight; }

    // The cross of the banner.
    Q_INVOKABLE void dismiss();
    // A tap on the banner: asks the view to open the dialog.
    Q_INVOKABLE void openDialog();

    void dispose();

signals:
    void changed();
    void dialogRequested();

private:
    void _followTheme();
    void _safeNotify();

    QPointer<VeltaDesktopUpdater> _updater;
    QPointer<KdsLivePalette> _theme;
    VeltaDesktopUpdateDialogModel* _dialog = nullptr;
    bool _isLight = false;
    bool _disposed = false;
};

} // namespace velta
